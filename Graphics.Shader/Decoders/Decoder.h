#pragma once

#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/Decoders/InstOp.h"

#include <cstdint>
#include <memory>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::Translation {
class ShaderDefinitions;
} // namespace Shader::Translation

namespace Shader::Decoders {

class DecodedProgram;

// Discovers the functions and basic blocks of a Maxwell program: calls, branches, the pairing of
// synchronization-stack pushes with their pops, and jump tables of indirect branches.
class Decoder {
public:
    // Which push a pop consumes.
    enum class MergeType : std::uint8_t {
        Brk = 0,  // PBK with BRK
        Cont = 1, // PCNT with CONT
        Sync = 2, // SSY with SYNC
        Ret = 3,  // PRET with RET
    };

    // Decodes the program whose code starts at startAddress; addresses inside the program are
    // byte offsets from there. The definitions receive the attribute-indexing flags. Creates
    // local-variable operands, so the translation's IR arena scope must be open.
    static std::unique_ptr<DecodedProgram> Decode(Translation::ShaderDefinitions& definitions,
                                                  IGpuAccessor& gpuAccessor, std::uint64_t startAddress);

    // BRK, CONT and SYNC.
    static bool IsPopBranch(InstName name) noexcept;
    // The pops and RET, which takes the newest PRET target before it returns to the caller.
    static bool PopsFlowStack(InstName name) noexcept;
    static MergeType GetMergeTypeFromPush(InstName name) noexcept;
    static MergeType GetMergeTypeFromPop(InstName name) noexcept;

    // Guarded by the plain always-true predicate, and for BRA and EXIT also testing the
    // always-true condition code.
    static bool IsUnconditional(const InstOp& op) noexcept;
    static bool IsUnconditionalBranch(const InstOp& op) noexcept;
};

} // namespace Shader::Decoders
