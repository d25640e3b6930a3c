#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"

namespace Shader::IR {

bool InstructionExtensions::IsAtomic(Instruction inst) noexcept {
    inst &= Instruction::Mask;
    return inst >= Instruction::AtomicAdd && inst <= Instruction::AtomicXor;
}

bool InstructionExtensions::IsComparison(Instruction inst) noexcept {
    inst &= Instruction::Mask;
    return inst >= Instruction::CompareEqual && inst <= Instruction::CompareNotEqual;
}

bool InstructionExtensions::IsTextureQuery(Instruction inst) noexcept {
    inst &= Instruction::Mask;
    return inst == Instruction::Lod || inst == Instruction::TextureQuerySamples ||
           inst == Instruction::TextureQuerySize;
}

bool InstructionExtensions::IsImage(Instruction inst) noexcept {
    inst &= Instruction::Mask;
    return inst == Instruction::ImageLoad || inst == Instruction::ImageStore || inst == Instruction::ImageAtomic;
}

bool InstructionExtensions::IsImageStore(Instruction inst) noexcept {
    inst &= Instruction::Mask;
    return inst == Instruction::ImageStore || inst == Instruction::ImageAtomic;
}

bool InstructionExtensions::IsCompareAndSwap64(Instruction inst, std::int32_t index) noexcept {
    return (inst & Instruction::Mask) == Instruction::AtomicCompareAndSwap && index == CompareAndSwap64Index;
}

} // namespace Shader::IR
