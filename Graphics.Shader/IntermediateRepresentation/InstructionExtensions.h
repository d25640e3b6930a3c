#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Shader::IR {

// Instruction tests on the opcode (the type flags are masked off).
class InstructionExtensions {
public:
    static bool IsAtomic(Instruction inst) noexcept;
    static bool IsComparison(Instruction inst) noexcept;
    static bool IsTextureQuery(Instruction inst) noexcept;
    static bool IsImage(Instruction inst) noexcept;
    static bool IsImageStore(Instruction inst) noexcept;
};

} // namespace Shader::IR
