#pragma once

#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/SamplerType.h"

#include <array>
#include <cstdint>
#include <string>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::Decoders {
struct InstOp;
}

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// The workers that more than one emitter family calls, or that the tests reach directly; every
// other worker stays in its family's file. The entry points are declared in InstEmitters.h.
class InstEmit {
public:
    // Whether the condition-code test holds over the flags Z, N, C and V, as an IR boolean;
    // defaultCond (a constant) for the codes without an expression.
    static IR::Operand* GetCondition(Translation::EmitterContext& context, Decoders::Ccc cond, int defaultCond);

    // An IR boolean; the video comparisons use it too.
    static IR::Operand* GetIntComparison(Translation::EmitterContext& context, Decoders::IComp cmp, IR::Operand* a,
                                         IR::Operand* b, bool isSigned);

    // Compares the next-higher words of two multi-word values through the flags Z and C that the
    // lower words left.
    static IR::Operand* GetIntComparisonExtended(Translation::EmitterContext& context, Decoders::IComp cmp,
                                                 IR::Operand* a, IR::Operand* b, bool isSigned);

    // The condition as an IR boolean; T and F are constants and append nothing.
    static IR::Operand* GetFPComparison(Translation::EmitterContext& context, Decoders::FComp condition, IR::Operand* a,
                                        IR::Operand* b, IR::Instruction fpType);

    // Which scalar instruction EmitTexs is emitting.
    enum class TexsType : std::int32_t {
        Texs = 0,
        Tlds = 1,
        Tld4s = 2,
    };

    // Component masks (bit 0 x to bit 3 w) of the scalar forms by their 3-bit write mask: row 0
    // when the second destination is RZ, row 1 when it is a register.
    static constexpr std::array<std::array<std::int32_t, 8>, 2> TexsComponentMasks = {{
        {1, 2, 4, 8, 3, 9, 10, 12},
        {7, 11, 13, 14, 15, 0, 0, 0},
    }};

    // TEXS and TLDS take their target, TLD4S its depth compare, offset and component bits from
    // the current instruction.
    static void EmitTexs(Translation::EmitterContext& context, TexsType texsType, int handle, int writeMask, int ra,
                         int rb, int rd, int rd2, bool isF16);

    // An unknown dimension fails with ArgumentException; targets without a sampler give None.
    static SamplerType ConvertSamplerType(Decoders::TexDim dimensions);
    static SamplerType ConvertSamplerType(Decoders::TexsTarget target);
    static SamplerType ConvertSamplerType(Decoders::TldsTarget target);

    // The lane id as the program reads it (S2R SR_LANEID): the host lane within a warp of 32.
    static IR::Operand* LoadLaneId(Translation::EmitterContext& context);

    // Whether the attribute at that byte offset is read per vertex of the input primitive.
    static bool HasPrimitiveVertex(std::int32_t attr);

    // At the start of a function whose PRET targets some RET takes: its return stack starts empty.
    static void ClearReturnTargets(Translation::EmitterContext& context);

    // Passes to the log that the current instruction was left out of the program, and why
    // (`reason` completes "... is left out: ").
    static void LogLeftOut(Translation::EmitterContext& context, const std::string& reason);
    // The same for an instruction that a later stage of the translation leaves out.
    static void LogLeftOut(IGpuAccessor& gpuAccessor, const Decoders::InstOp& op, const std::string& reason);
};

} // namespace Shader::Instructions
