#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Spv {
class Instruction;
}

namespace Shader::StructuredIr {
class AstBlock;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::Translation {
struct CodeGenParameters;
}

namespace Shader::CodeGen::Spirv {

class CodeGenContext;

// Writes a structured program as a SPIR-V 1.3 module. The builder's instruction and literal pools
// are the only state kept from one module to the next: each call borrows one of each under a
// lock and hands them back once the module's bytes exist; a call that fails keeps them, and the
// next call builds new ones.
class SpirvGenerator {
public:
    // The whole module. With SwizzleAdd in use, the SubgroupLaneId input is added to the
    // program's inputs and outputs.
    static std::vector<std::uint8_t> Generate(StructuredIr::StructuredProgramInfo& info,
                                              const Translation::CodeGenParameters& parameters);

    // Idle generator pools held for the next call (at most one of each kind).
    static std::size_t IdleInstructionPoolCount();
    static std::size_t IdleLiteralPoolCount();

private:
    // One function's body; for function 0 also the entry point and execution modes.
    static void Generate(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info, std::int32_t funcIndex);
    // The statements and nested blocks of a function's main block.
    static void Generate(CodeGenContext& context, StructuredIr::AstBlock* block);

    static void AddCapabilitiesAndExtensions(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info);
    static void AddExecutionModes(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info,
                                  Spv::Instruction* function);
};

} // namespace Shader::CodeGen::Spirv
