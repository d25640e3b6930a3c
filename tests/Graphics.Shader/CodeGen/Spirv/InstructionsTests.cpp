/*
 * Calls the instruction table and the generator shapes for unary, binary, ternary, boolean and
 * bitfield operations directly, without generating a whole program. A test makes a context, builds
 * an operation with Op and hands it to a shape together with the delegates that emit its opcodes.
 * It keeps the id of the returned value, ends the module with context.Generate and parses the
 * bytes, so that the id leads back to the emitted instruction. Expected errors are compared as
 * text through FailureOf.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::CodeGen::Spirv::CodeGenContext;
using Shader::CodeGen::Spirv::Instructions;
using Shader::CodeGen::Spirv::OperationResult;
using Shader::CodeGen::Spirv::SpirvDelegates;
using Shader::IR::Instruction;
using Shader::Translation::AggregateType;
using SpirvTests::SpvModule;

namespace {

class InstructionsTest : public SpirvTests::SpirvGeneratorTest {};

TEST_F(InstructionsTest, TheTableLeavesControlFlowAndCopiesToTheBlockWalk) {
    std::int32_t filled = 0;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(Instruction::Count); index++) {
        // Counts the entries that have a generator. The total checked below has to change whenever
        // an instruction gains or loses one.
        filled += Instructions::GetGenerator(index) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(filled, 125);

    // The holder owns the context, so the reference taken from it is valid only as long as the
    // holder lives.
    auto holder = MakeContext();
    CodeGenContext& context = holder->Context;
    struct Case {
        Instruction inst;
        std::string failure;
    };
    // Two kinds of failure. An index inside the table without a generator reports the instruction
    // by name, or by number when the value has no name, as with 0. A value beyond the table, such
    // as 131 or 0xFFFF, fails as an index error.
    std::vector<Case> cases = {
        {Instruction::Branch, "NotImplementedException: Branch"},
        {Instruction::BranchIfFalse, "NotImplementedException: BranchIfFalse"},
        {Instruction::BranchIfTrue, "NotImplementedException: BranchIfTrue"},
        {Instruction::Copy, "NotImplementedException: Copy"},
        {Instruction::MarkLabel, "NotImplementedException: MarkLabel"},
        {static_cast<Instruction>(0), "NotImplementedException: 0"},
        {static_cast<Instruction>(131), "IndexOutOfRangeException: Index was outside the bounds of the array."},
        {static_cast<Instruction>(0xFFFF), "IndexOutOfRangeException: Index was outside the bounds of the array."},
    };
    for (const Case& test : cases) {
        // No sources are given, because the lookup of the generator is what should fail.
        AstOperation* operation = Op(test.inst, {});
        EXPECT_EQ(SpirvTests::FailureOf([&] { Instructions::Generate(context, *operation); }), test.failure);
    }
}

TEST_F(InstructionsTest, FloatFormsFollowTheFlagsAndTheContractionRule) {
    struct Case {
        Instruction inst;
        bool reduced;
        bool precise;
        AggregateType type;
        spv::Op opcode;
        bool noContraction;
    };
    const Instruction fp32 = Instruction::Add | Instruction::FP32;
    const Instruction fp64 = Instruction::Add | Instruction::FP64;
    // The decoration is expected when the form is a float one and the host is not reduced or the
    // operation is precise. The integer Add therefore stays undecorated even on a host without
    // reduced precision.
    std::vector<Case> cases = {
        {fp32, false, false, AggregateType::FP32, spv::Op::OpFAdd, true},
        {fp32, true, false, AggregateType::FP32, spv::Op::OpFAdd, false},
        {fp32, true, true, AggregateType::FP32, spv::Op::OpFAdd, true},
        {fp64, false, false, AggregateType::FP64, spv::Op::OpFAdd, true},
        // Both flags: FP64 wins.
        {fp32 | Instruction::FP64, true, false, AggregateType::FP64, spv::Op::OpFAdd, false},
        {Instruction::Add, false, false, AggregateType::S32, spv::Op::OpIAdd, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(IR::ToString(test.inst) + (test.reduced ? " reduced" : "") + (test.precise ? " precise" : ""));
        // Set before MakeContext, so that every case gets a context of its own under its own host
        // setting.
        reducedPrecision = test.reduced;
        auto holder = MakeContext();
        CodeGenContext& context = holder->Context;
        // As FP32 bit patterns the two constants are 1.0 and 2.0; the integer form takes the same
        // bits as plain numbers.
        AstOperation* operation =
            Op(test.inst, IR::StorageKind::None, {Const(0x3F800000), Const(0x40000000)}, test.precise);
        // Both delegates are always passed. The flags of the operation decide which one emits and
        // which type is returned.
        OperationResult result =
            Instructions::GenerateBinary(context, *operation, context.Delegates().FAdd, context.Delegates().IAdd);
        EXPECT_EQ(result.Type, test.type);
        // The id connects the returned value with the parsed module, where the opcode and the
        // decoration are looked up.
        std::uint32_t id = result.Value->ResultId();
        SpvModule module(context.Generate());
        EXPECT_EQ(module.Def(id)->Opcode, test.opcode);
        EXPECT_EQ(module.Decoration(id, spv::Decoration::NoContraction).has_value(), test.noContraction);
    }
}

TEST_F(InstructionsTest, SingleTypeShapesFetchAtTheirTypesAndNeverDecorate) {
    auto holder = MakeContext();
    CodeGenContext& context = holder->Context;
    const SpirvDelegates& emit = context.Delegates();

    AstOperation* negate = Op(Instruction::Negate | Instruction::FP32, {ConstF(1.0f)});
    OperationResult negated = Instructions::GenerateUnary(context, *negate, emit.FNegate, emit.SNegate);
    // Value, offset and count: 8 bits starting at bit 4.
    AstOperation* extract = Op(Instruction::BitfieldExtractS32, {Const(-1), Const(4), Const(8)});
    OperationResult extracted = Instructions::GenerateBitfieldExtractS32(context, *extract, emit.BitFieldSExtract);
    AstOperation* insert = Op(Instruction::BitfieldInsert, {Const(1), Const(2), Const(3), Const(4)});
    OperationResult inserted = Instructions::GenerateBitfieldInsert(context, *insert, emit.BitFieldInsert);
    AstOperation* logical = Op(Instruction::LogicalAnd, {Const(1), Const(0)});
    OperationResult anded = Instructions::GenerateBinaryBool(context, *logical, emit.LogicalAnd);
    AstOperation* clamp = Op(Instruction::Clamp | Instruction::FP32, {ConstF(1.0f), ConstF(0.0f), ConstF(2.0f)});
    OperationResult clamped = Instructions::GenerateTernary(context, *clamp, emit.GlslFClamp, emit.GlslSClamp);
    // SPIR-V allows each scalar type to be declared only once, so these are the same ids that the
    // operands of the extraction refer to.
    std::uint32_t s32 = context.TypeS32()->ResultId();
    std::uint32_t u32 = context.TypeU32()->ResultId();
    // Everything above was emitted into one context, so a single module holds all five results.
    SpvModule module(context.Generate());

    EXPECT_EQ(negated.Type, AggregateType::FP32);
    EXPECT_FALSE(module.Decoration(negated.Value->ResultId(), spv::Decoration::NoContraction));
    EXPECT_EQ(extracted.Type, AggregateType::S32);
    // Words 2 to 4 of the extraction are the ids of value, offset and count. Word 0 of the
    // instruction defining each of them is its type.
    const SpirvTests::SpvInstruction* bfe = module.Def(extracted.Value->ResultId());
    // Value as S32, offset and count as U32.
    EXPECT_EQ(module.Def(bfe->Word(2))->Word(0), s32);
    EXPECT_EQ(module.Def(bfe->Word(3))->Word(0), u32);
    EXPECT_EQ(module.Def(bfe->Word(4))->Word(0), u32);
    EXPECT_EQ(inserted.Type, AggregateType::U32);
    EXPECT_EQ(anded.Type, AggregateType::Bool);
    EXPECT_EQ(clamped.Type, AggregateType::FP32);
    // The float form with three sources does carry the decoration here, unlike the float negation
    // with its one source.
    EXPECT_TRUE(module.Decoration(clamped.Value->ResultId(), spv::Decoration::NoContraction));
}

TEST_F(InstructionsTest, ShapesNeedTheirSources) {
    auto holder = MakeContext();
    CodeGenContext& context = holder->Context;
    // One source where the binary shape reads two, so fetching the second runs past the end of the
    // list.
    AstOperation* operation = Op(Instruction::Add | Instruction::FP32, {ConstF(1.0f)});
    EXPECT_EQ(SpirvTests::FailureOf([&] {
                  Instructions::GenerateBinary(context, *operation, context.Delegates().FAdd, context.Delegates().IAdd);
              }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

} // namespace
