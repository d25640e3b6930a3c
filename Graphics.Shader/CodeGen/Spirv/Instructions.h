#pragma once

#include "Graphics.Shader/CodeGen/Spirv/OperationResult.h"
#include "Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Spv {
class Instruction;
}

namespace Shader::StructuredIr {
class AstOperation;
class AstTextureOperation;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Spirv {

class CodeGenContext;
struct SamplerDeclaration;

// One generator per IR instruction, reached through a table indexed by the instruction's low 16
// bits, and the shapes most generators are written in: fetch the sources at fixed types, apply
// one emit operation, return the value with its type. The generators live in several files by
// family; this header declares them all, the per-opcode ones from Instructions.def.
class Instructions {
public:
    using Generator = OperationResult (*)(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Dispatch. An instruction without a generator (control flow and copies, which the block walk
    // handles itself) fails with NotImplementedException naming it.
    static OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // The generator of an instruction (low 16 bits), or null when it has none.
    static Generator GetGenerator(std::int32_t index);

    // Shapes. The float-or-integer shapes pick FP64, then FP32 by the type flags, else S32; the
    // float forms of the binary and ternary shapes carry NoContraction unless the host may reduce
    // precision and the operation is not marked precise.
    static OperationResult GenerateUnary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                         SpirvDelegates::Unary emitF, SpirvDelegates::Unary emitI);
    static OperationResult GenerateUnaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Unary emitB);
    static OperationResult GenerateUnaryFP32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Unary emit);
    static OperationResult GenerateUnaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                            SpirvDelegates::Unary emitS);
    static OperationResult GenerateBinary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                          SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI);
    static OperationResult GenerateBinaryBool(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Binary emitB);
    static OperationResult GenerateBinaryS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Binary emitS);
    static OperationResult GenerateBinaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                             SpirvDelegates::Binary emitU);
    static OperationResult GenerateTernary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           SpirvDelegates::Ternary emitF, SpirvDelegates::Ternary emitI);
    static OperationResult GenerateTernaryU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Ternary emitU);
    static OperationResult GenerateBitfieldExtractS32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                      SpirvDelegates::Ternary emitS);
    static OperationResult GenerateBitfieldInsert(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                  SpirvDelegates::Quaternary emitS);

    // Comparison shapes (float or signed, and unsigned).
    static OperationResult GenerateCompare(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                           SpirvDelegates::Binary emitF, SpirvDelegates::Binary emitI);
    static OperationResult GenerateCompareU32(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                              SpirvDelegates::Binary emitU);

    // Memory access: the pointer a load, store or atomic addresses, and the shapes on it.
    static Spv::Instruction* GetStoragePointer(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                               Translation::AggregateType& elemType);
    static OperationResult GenerateLoadOrStore(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                               bool isStore);
    static OperationResult GenerateAtomicMemoryBinary(CodeGenContext& context, StructuredIr::AstOperation& operation,
                                                      SpirvDelegates::Atomic emitU);
    static OperationResult GenerateAtomicMemoryCas(CodeGenContext& context, StructuredIr::AstOperation& operation);
    // The compare-and-swap on 64 bits that AtomicCompareAndSwap's generator hands its 64-bit form to.
    static OperationResult GenerateAtomicCompareAndSwap64(CodeGenContext& context,
                                                          StructuredIr::AstOperation& operation);
    static bool IsShadowSpread(CodeGenContext& context, StructuredIr::AstOperation& operation);

    // Texture helpers shared by sampling, images and queries.
    static Spv::Instruction* GenerateSampledImageLoad(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                                      const SamplerDeclaration& declaration, std::int32_t& srcIndex);
    static Spv::Instruction* GetSwizzledResult(CodeGenContext& context, Spv::Instruction* value,
                                               Translation::AggregateType swizzledResultType, std::int32_t mask);
    static void MarkNonUniform(CodeGenContext& context, Spv::Instruction* value);
    // Whether an access of an array of length elements picks each invocation's element itself
    // (ElementSwitch): its index may differ between invocations and the host cannot be told so.
    static bool PicksPerElement(CodeGenContext& context, const StructuredIr::AstTextureOperation& texOp, bool isIndexed,
                                std::int32_t length);
    // For such an access of a texture: its index, then the index of its separate sampler when the
    // sampler is indexed too (else null), read from the sources in their order.
    static Spv::Instruction* ReadElementIndex(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                              std::int32_t& srcIndex, Spv::Instruction*& samplerIndex);
    // Element `element` (a constant) of an indexed texture as a sampled image, with its separate
    // sampler at samplerIndex when that one is indexed.
    static Spv::Instruction* LoadSampledImageElement(CodeGenContext& context, StructuredIr::AstTextureOperation& texOp,
                                                     const SamplerDeclaration& declaration, Spv::Instruction* element,
                                                     Spv::Instruction* samplerIndex);
    // Soft-shadow filtered depth comparison of a 2D shadow array at an explicit level.
    static Spv::Instruction* GeneratePcssSample(CodeGenContext& context, const SamplerDeclaration& declaration,
                                                Spv::Instruction* sampledImage, Spv::Instruction* coordinates,
                                                Spv::Instruction* dRef, Spv::Instruction* lod);

    // Loads the built-in input of a variable (declared under location 0, component 0).
    static Spv::Instruction* GetScalarInput(CodeGenContext& context, IR::IoVariable ioVariable);

    // One generator per opcode that has one, named in the Spirv column of Instructions.def; the
    // bodies live in the InstGen*.cpp files of their family.
#define MORVANE_SPIRV_DECLARE(...)                                                                                     \
    __VA_OPT__(static OperationResult __VA_ARGS__(CodeGenContext& context, StructuredIr::AstOperation& operation);)
#define MORVANE_IR_INSTRUCTION(name, value, result, sources, typing, effect, group, glsl, spirv)                       \
    MORVANE_SPIRV_DECLARE(spirv)
#include "Graphics.Shader/IntermediateRepresentation/Instructions.def"
#undef MORVANE_SPIRV_DECLARE
};

} // namespace Shader::CodeGen::Spirv
