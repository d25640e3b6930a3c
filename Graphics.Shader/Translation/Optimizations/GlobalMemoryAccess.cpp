/*
 * Answers questions about a memory operation from its storage kind, instruction and index alone,
 * without keeping state or changing anything. GlobalToStorage uses the answers to find the
 * accesses to rewrite, check their source count and choose how to rewrite them.
 */
#include "Graphics.Shader/Translation/Optimizations/GlobalMemoryAccess.h"

#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Shader::Translation::Optimizations {

using IR::Instruction;
using IR::InstructionExtensions;
using IR::StorageKind;

bool GlobalMemoryAccess::IsGlobalMemory(StorageKind kind) {
    return kind == StorageKind::GlobalMemory || kind == StorageKind::GlobalMemoryS8 ||
           kind == StorageKind::GlobalMemoryS16 || kind == StorageKind::GlobalMemoryU8 ||
           kind == StorageKind::GlobalMemoryU16;
}

bool GlobalMemoryAccess::IsSmallGlobalMemory(StorageKind kind) {
    return kind == StorageKind::GlobalMemoryS8 || kind == StorageKind::GlobalMemoryS16 ||
           kind == StorageKind::GlobalMemoryU8 || kind == StorageKind::GlobalMemoryU16;
}

bool GlobalMemoryAccess::IsWrite(Instruction inst) {
    // An atomic counts as a write even when the program only wants the value it returns, because
    // it changes memory.
    return inst == Instruction::Store || InstructionExtensions::IsAtomic(inst);
}

bool GlobalMemoryAccess::IsWide(const IR::Operation* operation) {
    return InstructionExtensions::IsCompareAndSwap64(operation->Inst(), operation->Index());
}

std::int32_t GlobalMemoryAccess::DataSourceCount(const IR::Operation* operation) {
    // The 64-bit form is tested first: two values of two words make 4. With the two address words,
    // GlobalToStorage then requires at least 6 sources.
    if (IsWide(operation)) {
        return 4;
    }
    if (operation->Inst() == Instruction::AtomicCompareAndSwap) {
        return 2;
    }
    return IsWrite(operation->Inst()) ? 1 : 0;
}

} // namespace Shader::Translation::Optimizations
