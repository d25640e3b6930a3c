#pragma once

#include "Graphics.Shader/Translation/TransformContext.h"

#include <cstddef>
#include <string_view>

namespace Shader::Translation {
class AttributeUsage;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// What every pass of the list gets: the function's transform context, and the few facts of the
// program that a pass beyond the transform context needs.
struct PassContext : TransformContext {
    // The program's, updated by a pass that adds an output.
    Translation::AttributeUsage& AttributeUsage;
    // The function's position in the program; 0 is the entry.
    std::size_t FunctionIndex;
};

// One entry of the pass list: a plain function, so that running the list allocates nothing, and
// the name the verifier gives when the IR is broken after it.
struct Pass {
    std::string_view Name;
    void (*Run)(PassContext& context);
};

} // namespace Shader::Translation::Transforms
