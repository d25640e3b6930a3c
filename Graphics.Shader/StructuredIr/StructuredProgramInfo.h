#pragma once

#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"

#include <vector>

namespace Shader::StructuredIr {

class StructuredFunction;

// The whole input of a code generator. The functions and their trees live in the translation's
// arena; the info itself is a plain value.
struct StructuredProgramInfo {
    // Indexed by function id; function 0 is the entry point.
    std::vector<StructuredFunction*> Functions;
    // The inputs and outputs the program touches, in first-use order.
    Common::InsertionOrderedSet<IoDefinition> IoDefinitions;
    HelperFunctionUsage HelperFunctionsMask = HelperFunctionUsage::None;
};

} // namespace Shader::StructuredIr
