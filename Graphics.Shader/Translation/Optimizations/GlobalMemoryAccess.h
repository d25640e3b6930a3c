#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// The shape of a global memory access as GlobalToStorage finds it: two address words (low, high)
// first, then the data the access writes.
class GlobalMemoryAccess {
public:
    static bool IsGlobalMemory(IR::StorageKind kind);
    // The 8- and 16-bit kinds, which reach only part of a word.
    static bool IsSmallGlobalMemory(IR::StorageKind kind);
    static bool IsWrite(IR::Instruction inst);
    // A 64-bit compare-and-swap: two destinations, two words for each data value.
    static bool IsWide(const IR::Operation* operation);
    // The sources after the two address words: the value of a store or atomic, the compare and new
    // values of a compare-and-swap (two words each on 64 bits), nothing for a load.
    static std::int32_t DataSourceCount(const IR::Operation* operation);
};

} // namespace Shader::Translation::Optimizations
