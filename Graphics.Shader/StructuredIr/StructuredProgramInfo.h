#pragma once

#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"

#include <cstdint>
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
    // The storage buffer bindings that a 64-bit compare-and-swap works on, in first-use order:
    // each gets a second, 64-bit view of the same buffer.
    Common::InsertionOrderedSet<std::int32_t> StorageBuffers64;
};

} // namespace Shader::StructuredIr
