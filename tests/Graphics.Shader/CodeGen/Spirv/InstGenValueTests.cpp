/*
 * Feeds single value instructions through the SPIR-V generator and checks what comes out between
 * the loads of the sources and the store of the result. Most cases are rows of a table:
 * GenerateOne builds the operation in the entry function and returns the validated module, then
 * Emitted and Names reduce it to a list of opcode names that is compared with the row. The
 * remaining tests look at the operands, types and decorations behind those names, and at index
 * errors. Tests that generate more than once share one entry function and empty it with ClearMain
 * in between.
 */
#include "SpirvTestSupport.h"

#include "Spv.Generator/OpcodeNames.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

// Each is a scalar type. A row forms a vector by combining one with a size flag, as in F |
// AggregateType::Vector4 for four floats.
constexpr AggregateType B = AggregateType::Bool;
constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType D = AggregateType::FP64;
constexpr AggregateType S = AggregateType::S32;
constexpr AggregateType U = AggregateType::U32;
// These two are type flags, not operations. They are combined with an instruction to select its
// float form: Add alone expects IAdd, Add | FP32 expects FAdd.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// Must spell an extended instruction exactly as Names does, since the two are compared as strings.
// GLSLstd450FAbs is number 4 of its set, so it becomes "Glsl.4".
std::string Ext(GLSLstd450 instruction) {
    return "Glsl." + std::to_string(static_cast<int>(instruction));
}

// One value instruction: the types of the locals fed to it, the type of the local its result is
// stored in, and what the generator must emit between the loads of the sources and the store of
// the result. Every source and the result are at the types the generator asks for, so an
// unexpected conversion shows up as an extra instruction.
struct ValueCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only characters GoogleTest accepts there: no spaces or punctuation.
    const char* Name;
    // Includes the FP32 or FP64 flag where the float form is meant.
    Instruction Inst;
    std::vector<AggregateType> Sources;
    AggregateType Result;
    // The complete list in module order: opcode names without their "Op" prefix, and extended
    // instructions in the form that Ext gives.
    std::vector<std::string> Emitted;
    // On a host without reduced precision.
    bool NoContraction = false;
    // Which component of a result with several parts is kept, for example word 0 or 1 of a 64-bit
    // integer.
    std::int32_t Index = 0;
    // Set for the derivative rows, whose opcodes core SPIR-V ties to the fragment stage.
    bool Fragment = false;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside ValueCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.Name;
}

// Holds the helpers that the plain tests and both parameterised fixtures share. The latter derive
// from it and add only their parameter.
class InstGenValueTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // Stores Op(inst, locals of the source types) into a local of the result type and returns the
    // validated module.
    SpvModule GenerateOne(Instruction inst, const std::vector<AggregateType>& sourceTypes, AggregateType result,
                          std::int32_t index = 0, bool forcePrecise = false) {
        // One local per source, in operand order: {B, F, F} gives the condition first, then the
        // two values to choose from.
        std::vector<IAstNode*> sources;
        for (AggregateType type : sourceTypes) {
            sources.push_back(Local(type));
        }
        // The number of sources is known only at run time, so they are handed over as pointer and
        // length, with the length repeated as a signed count.
        AstOperation* operation = IR::IrArena::New<AstOperation>(inst, IR::StorageKind::None, forcePrecise,
                                                                 AstOperation::Sources(sources.data(), sources.size()),
                                                                 static_cast<std::int32_t>(sources.size()));
        operation->SetIndex(index);
        Fill(Main(), {Assign(Local(result), operation)});
        return GenerateValid();
    }

    // Empties the entry function for the next case of a loop.
    void ClearMain() {
        // Copied first because Remove changes the block, and walking the block itself while
        // removing from it would rely on iterators into a changing list.
        std::vector<IAstNode*> nodes(Main()->begin(), Main()->end());
        for (IAstNode* node : nodes) {
            Main()->Remove(node);
        }
    }

    // The instructions of the function body other than the frame, the local variables and their
    // loads and stores; extended instructions as "Glsl.<number>".
    static std::vector<const SpvInstruction*> Emitted(const SpvModule& module) {
        // The pointers refer into module.Instructions, so the module must outlive the returned
        // list. That is why the callers keep the module in a named variable.
        std::vector<const SpvInstruction*> emitted;
        // Stays true from the first OpFunction to the end of the module. Everything before it,
        // such as capabilities, decorations, types and constants, is skipped, so a constant
        // operand adds nothing to the list.
        bool inCode = false;
        for (const SpvInstruction& instruction : module.Instructions) {
            if (instruction.Opcode == spv::Op::OpFunction) {
                inCode = true;
            }
            if (!inCode) {
                continue;
            }
            switch (instruction.Opcode) {
            // Only these opcodes are dropped. Whatever else the generator adds, such as a Bitcast
            // or an access chain, lands in the list and makes an exact comparison fail.
            case spv::Op::OpFunction:
            case spv::Op::OpFunctionEnd:
            case spv::Op::OpLabel:
            case spv::Op::OpVariable:
            case spv::Op::OpLoad:
            case spv::Op::OpStore:
            case spv::Op::OpReturn:
                break;
            default:
                emitted.push_back(&instruction);
            }
        }
        return emitted;
    }

    static std::vector<std::string> Names(const std::vector<const SpvInstruction*>& instructions) {
        std::vector<std::string> names;
        for (const SpvInstruction* instruction : instructions) {
            if (instruction->Opcode == spv::Op::OpExtInst) {
                // Word counts operands after the opcode: 0 is the result type, 1 the result id, 2
                // the instruction set and 3 the number within that set.
                names.push_back("Glsl." + std::to_string(instruction->Word(3)));
            } else {
                // Drops the leading "Op", so OpFAdd is listed as "FAdd".
                names.push_back(Spv::OpcodeNames::Get(instruction->Opcode).substr(2));
            }
        }
        return names;
    }

    // True as soon as one instruction is decorated. Word(1) is read as the result id, which holds
    // for instructions with a result type and a result, the kind the table expects; one without a
    // result would have another operand looked up instead.
    static bool AnyNoContraction(const SpvModule& module, const std::vector<const SpvInstruction*>& instructions) {
        for (const SpvInstruction* instruction : instructions) {
            if (module.Decoration(instruction->Word(1), spv::Decoration::NoContraction).has_value()) {
                return true;
            }
        }
        return false;
    }
};

class InstGenValueTableTest : public InstGenValueTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(InstGenValueTableTest, EmitsItsInstructionsAtItsTypes) {
    const ValueCase& c = GetParam();
    // The stage has to be set before GenerateOne, which builds the operation and generates the
    // module in one step.
    if (c.Fragment) {
        UseGraphics(ShaderStage::Fragment);
    }
    SpvModule module = GenerateOne(c.Inst, c.Sources, c.Result, c.Index);
    std::vector<const SpvInstruction*> emitted = Emitted(module);
    // Compares the whole list in order, so a missing, extra or swapped instruction fails the row.
    EXPECT_EQ(Names(emitted), c.Emitted);
    // Checked for the rows that expect false as well, so a decoration on an integer, comparison or
    // conversion row is also a failure.
    EXPECT_EQ(AnyNoContraction(module, emitted), c.NoContraction);
}

// Fields are positional, so a row that needs Index 1 must first state false for NoContraction, and
// a derivative row ends in false, 0, true. In AddIFromUnsigned two U32 locals meet an addition
// that works on S32: each is bitcast, then comes one IAdd, and the S32 result is stored as it is.
// In ConvertFP32ToU64 the float becomes one 64-bit integer, the bitcast splits it into two words
// with the low one first, and Index 1 extracts the high word.
const ValueCase ValueCases[] = {
    {"AbsoluteF", Instruction::Absolute | FP32, {F}, F, {Ext(GLSLstd450FAbs)}},
    {"AbsoluteI", Instruction::Absolute, {S}, S, {Ext(GLSLstd450SAbs)}},
    {"AddF", Instruction::Add | FP32, {F, F}, F, {"FAdd"}, true},
    {"AddD", Instruction::Add | FP64, {D, D}, D, {"FAdd"}, true},
    {"AddBothFlagsIsDouble", Instruction::Add | FP32 | FP64, {D, D}, D, {"FAdd"}, true},
    {"AddI", Instruction::Add, {S, S}, S, {"IAdd"}},
    {"AddIFromUnsigned", Instruction::Add, {U, U}, S, {"Bitcast", "Bitcast", "IAdd"}},
    {"BitCount", Instruction::BitCount, {S}, S, {"BitCount"}},
    {"BitfieldExtractS32", Instruction::BitfieldExtractS32, {S, U, U}, S, {"BitFieldSExtract"}},
    {"BitfieldExtractU32", Instruction::BitfieldExtractU32, {U, U, U}, U, {"BitFieldUExtract"}},
    {"BitfieldInsert", Instruction::BitfieldInsert, {U, U, U, U}, U, {"BitFieldInsert"}},
    {"BitfieldReverse", Instruction::BitfieldReverse, {S}, S, {"BitReverse"}},
    {"BitwiseAnd", Instruction::BitwiseAnd, {S, S}, S, {"BitwiseAnd"}},
    {"BitwiseExclusiveOr", Instruction::BitwiseExclusiveOr, {S, S}, S, {"BitwiseXor"}},
    {"BitwiseNot", Instruction::BitwiseNot, {S}, S, {"Not"}},
    {"BitwiseOr", Instruction::BitwiseOr, {S, S}, S, {"BitwiseOr"}},
    {"Ceiling", Instruction::Ceiling | FP32, {F}, F, {Ext(GLSLstd450Ceil)}},
    {"ClampF", Instruction::Clamp | FP32, {F, F, F}, F, {Ext(GLSLstd450FClamp)}, true},
    {"ClampI", Instruction::Clamp, {S, S, S}, S, {Ext(GLSLstd450SClamp)}},
    {"ClampU32", Instruction::ClampU32, {U, U, U}, U, {Ext(GLSLstd450UClamp)}},
    {"CompareEqualF", Instruction::CompareEqual | FP32, {F, F}, B, {"FOrdEqual"}},
    {"CompareEqualD", Instruction::CompareEqual | FP64, {D, D}, B, {"FOrdEqual"}},
    {"CompareEqualI", Instruction::CompareEqual, {S, S}, B, {"IEqual"}},
    {"CompareGreaterF", Instruction::CompareGreater | FP32, {F, F}, B, {"FOrdGreaterThan"}},
    {"CompareGreaterI", Instruction::CompareGreater, {S, S}, B, {"SGreaterThan"}},
    {"CompareGreaterOrEqualF", Instruction::CompareGreaterOrEqual | FP32, {F, F}, B, {"FOrdGreaterThanEqual"}},
    {"CompareGreaterOrEqualI", Instruction::CompareGreaterOrEqual, {S, S}, B, {"SGreaterThanEqual"}},
    {"CompareGreaterOrEqualU32", Instruction::CompareGreaterOrEqualU32, {U, U}, B, {"UGreaterThanEqual"}},
    {"CompareGreaterU32", Instruction::CompareGreaterU32, {U, U}, B, {"UGreaterThan"}},
    {"CompareLessF", Instruction::CompareLess | FP32, {F, F}, B, {"FOrdLessThan"}},
    {"CompareLessI", Instruction::CompareLess, {S, S}, B, {"SLessThan"}},
    {"CompareLessOrEqualF", Instruction::CompareLessOrEqual | FP32, {F, F}, B, {"FOrdLessThanEqual"}},
    {"CompareLessOrEqualI", Instruction::CompareLessOrEqual, {S, S}, B, {"SLessThanEqual"}},
    {"CompareLessOrEqualU32", Instruction::CompareLessOrEqualU32, {U, U}, B, {"ULessThanEqual"}},
    {"CompareLessU32", Instruction::CompareLessU32, {U, U}, B, {"ULessThan"}},
    // Ordered: false when either side is NaN, like every other float comparison.
    {"CompareNotEqualF", Instruction::CompareNotEqual | FP32, {F, F}, B, {"FOrdNotEqual"}},
    {"CompareNotEqualI", Instruction::CompareNotEqual, {S, S}, B, {"INotEqual"}},
    {"ConditionalSelectF", Instruction::ConditionalSelect | FP32, {B, F, F}, F, {"Select"}},
    {"ConditionalSelectD", Instruction::ConditionalSelect | FP64, {B, D, D}, D, {"Select"}},
    {"ConditionalSelectI", Instruction::ConditionalSelect, {B, S, S}, S, {"Select"}},
    // Boolean values are selected as S32: each becomes -1 or 0 first.
    {"ConditionalSelectOfBooleans", Instruction::ConditionalSelect, {B, B, B}, S, {"Select", "Select", "Select"}},
    {"ConvertFP32ToFP64", Instruction::ConvertFP32ToFP64, {F}, D, {"FConvert"}},
    {"ConvertFP64ToFP32", Instruction::ConvertFP64ToFP32, {D}, F, {"FConvert"}},
    {"ConvertFP32ToS32", Instruction::ConvertFP32ToS32, {F}, S, {"ConvertFToS"}},
    {"ConvertFP32ToU32", Instruction::ConvertFP32ToU32, {F}, U, {"ConvertFToU"}},
    {"ConvertFP64ToS32", Instruction::ConvertFP64ToS32, {D}, S, {"ConvertFToS"}},
    {"ConvertFP64ToU32", Instruction::ConvertFP64ToU32, {D}, U, {"ConvertFToU"}},
    {"ConvertS32ToFP32", Instruction::ConvertS32ToFP32, {S}, F, {"ConvertSToF"}},
    {"ConvertS32ToFP64", Instruction::ConvertS32ToFP64, {S}, D, {"ConvertSToF"}},
    {"ConvertU32ToFP32", Instruction::ConvertU32ToFP32, {U}, F, {"ConvertUToF"}},
    {"ConvertU32ToFP64", Instruction::ConvertU32ToFP64, {U}, D, {"ConvertUToF"}},
    // A 64-bit integer travels as two words: converted, then split or joined by a bitcast.
    {"ConvertFP32ToS64", Instruction::ConvertFP32ToS64, {F}, U, {"ConvertFToS", "Bitcast", "CompositeExtract"}},
    {"ConvertFP32ToU64",
     Instruction::ConvertFP32ToU64,
     {F},
     U,
     {"ConvertFToU", "Bitcast", "CompositeExtract"},
     false,
     1},
    {"ConvertFP64ToS64",
     Instruction::ConvertFP64ToS64,
     {D},
     U,
     {"ConvertFToS", "Bitcast", "CompositeExtract"},
     false,
     1},
    {"ConvertFP64ToU64", Instruction::ConvertFP64ToU64, {D}, U, {"ConvertFToU", "Bitcast", "CompositeExtract"}},
    {"ConvertS64ToFP32", Instruction::ConvertS64ToFP32, {U, U}, F, {"CompositeConstruct", "Bitcast", "ConvertSToF"}},
    {"ConvertS64ToFP64", Instruction::ConvertS64ToFP64, {U, U}, D, {"CompositeConstruct", "Bitcast", "ConvertSToF"}},
    {"ConvertU64ToFP32", Instruction::ConvertU64ToFP32, {U, U}, F, {"CompositeConstruct", "Bitcast", "ConvertUToF"}},
    {"ConvertU64ToFP64", Instruction::ConvertU64ToFP64, {U, U}, D, {"CompositeConstruct", "Bitcast", "ConvertUToF"}},
    {"Cosine", Instruction::Cosine | FP32, {F}, F, {Ext(GLSLstd450Cos)}},
    {"Ddx", Instruction::Ddx | FP32, {F}, F, {"DPdxFine"}, false, 0, true},
    {"DdyWithoutFlag", Instruction::Ddy, {F}, F, {"DPdyFine"}, false, 0, true},
    {"DivideF", Instruction::Divide | FP32, {F, F}, F, {"FDiv"}, true},
    {"DivideI", Instruction::Divide, {S, S}, S, {"SDiv"}},
    {"ExponentB2", Instruction::ExponentB2 | FP32, {F}, F, {Ext(GLSLstd450Exp2)}},
    {"FindLSB", Instruction::FindLSB, {U}, U, {Ext(GLSLstd450FindILsb)}},
    {"FindMSBS32", Instruction::FindMSBS32, {S}, U, {Ext(GLSLstd450FindSMsb)}},
    {"FindMSBU32", Instruction::FindMSBU32, {U}, U, {Ext(GLSLstd450FindUMsb)}},
    {"Floor", Instruction::Floor | FP32, {F}, F, {Ext(GLSLstd450Floor)}},
    {"FloorD", Instruction::Floor | FP64, {D}, D, {Ext(GLSLstd450Floor)}},
    {"FusedMultiplyAdd", Instruction::FusedMultiplyAdd | FP32, {F, F, F}, F, {Ext(GLSLstd450Fma)}, true},
    {"IsNanF", Instruction::IsNan | FP32, {F}, B, {"IsNan"}},
    {"IsNanD", Instruction::IsNan | FP64, {D}, B, {"IsNan"}},
    {"LogarithmB2", Instruction::LogarithmB2 | FP32, {F}, F, {Ext(GLSLstd450Log2)}},
    {"LogicalAnd", Instruction::LogicalAnd, {B, B}, B, {"LogicalAnd"}},
    {"LogicalExclusiveOr", Instruction::LogicalExclusiveOr, {B, B}, B, {"LogicalNotEqual"}},
    {"LogicalNot", Instruction::LogicalNot, {B}, B, {"LogicalNot"}},
    {"LogicalOr", Instruction::LogicalOr, {B, B}, B, {"LogicalOr"}},
    {"MaximumF", Instruction::Maximum | FP32, {F, F}, F, {Ext(GLSLstd450NMax)}, true},
    {"MaximumI", Instruction::Maximum, {S, S}, S, {Ext(GLSLstd450SMax)}},
    {"MaximumU32", Instruction::MaximumU32, {U, U}, U, {Ext(GLSLstd450UMax)}},
    {"MinimumF", Instruction::Minimum | FP32, {F, F}, F, {Ext(GLSLstd450NMin)}, true},
    {"MinimumI", Instruction::Minimum, {S, S}, S, {Ext(GLSLstd450SMin)}},
    {"MinimumU32", Instruction::MinimumU32, {U, U}, U, {Ext(GLSLstd450UMin)}},
    {"Modulo", Instruction::Modulo | FP32, {F, F}, F, {"FMod"}, true},
    {"MultiplyF", Instruction::Multiply | FP32, {F, F}, F, {"FMul"}, true},
    {"MultiplyI", Instruction::Multiply, {S, S}, S, {"IMul"}},
    {"MultiplyHighS32", Instruction::MultiplyHighS32, {S, S}, S, {"SMulExtended", "CompositeExtract"}},
    {"MultiplyHighU32", Instruction::MultiplyHighU32, {U, U}, U, {"UMulExtended", "CompositeExtract"}},
    // Unary float forms never carry NoContraction.
    {"NegateF", Instruction::Negate | FP32, {F}, F, {"FNegate"}},
    {"NegateI", Instruction::Negate, {S}, S, {"SNegate"}},
    {"PackDouble2x32", Instruction::PackDouble2x32, {U, U}, D, {"CompositeConstruct", Ext(GLSLstd450PackDouble2x32)}},
    {"PackHalf2x16", Instruction::PackHalf2x16, {F, F}, U, {"CompositeConstruct", Ext(GLSLstd450PackHalf2x16)}},
    {"ReciprocalSquareRoot", Instruction::ReciprocalSquareRoot | FP32, {F}, F, {Ext(GLSLstd450InverseSqrt)}},
    {"Round", Instruction::Round | FP32, {F}, F, {Ext(GLSLstd450RoundEven)}},
    {"ShiftLeft", Instruction::ShiftLeft, {S, S}, S, {"ShiftLeftLogical"}},
    {"ShiftRightS32", Instruction::ShiftRightS32, {S, S}, S, {"ShiftRightArithmetic"}},
    // Zeros shifted in, yet still an S32 result.
    {"ShiftRightU32", Instruction::ShiftRightU32, {S, S}, S, {"ShiftRightLogical"}},
    {"Sine", Instruction::Sine | FP32, {F}, F, {Ext(GLSLstd450Sin)}},
    {"SquareRoot", Instruction::SquareRoot | FP32, {F}, F, {Ext(GLSLstd450Sqrt)}},
    {"SubtractF", Instruction::Subtract | FP32, {F, F}, F, {"FSub"}, true},
    {"SubtractI", Instruction::Subtract, {S, S}, S, {"ISub"}},
    {"Truncate", Instruction::Truncate | FP32, {F}, F, {Ext(GLSLstd450Trunc)}},
    {"UnpackDouble2x32",
     Instruction::UnpackDouble2x32,
     {D},
     U,
     {Ext(GLSLstd450UnpackDouble2x32), "CompositeExtract"},
     false,
     1},
    {"UnpackHalf2x16",
     Instruction::UnpackHalf2x16,
     {U},
     F,
     {Ext(GLSLstd450UnpackHalf2x16), "CompositeExtract"},
     false,
     1},
    {"VectorExtractDynamic", Instruction::VectorExtract, {F | AggregateType::Vector4, S}, F, {"VectorExtractDynamic"}},
    {"VectorExtractOfUnsigned",
     Instruction::VectorExtract,
     {U | AggregateType::Vector2, S},
     U,
     {"VectorExtractDynamic"}},
};

// The table holds vectors and strings and is filled at start-up. It must stay above this line in
// the same file, so that it is complete when ValuesIn copies it.
INSTANTIATE_TEST_SUITE_P(Instructions, InstGenValueTableTest, ::testing::ValuesIn(ValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.Name); });

// The expected decoration equals !ReducedPrecision || ForcePrecise. The four cases given to the
// suite are the whole truth table, and only a reduced host without a precise operation yields
// false.
struct PrecisionCase {
    // What the host allows, applied to the whole module.
    bool ReducedPrecision;
    // What the program asks for on the single operation.
    bool ForcePrecise;
    bool NoContraction;
};

class InstGenPrecisionTest : public InstGenValueTest, public ::testing::WithParamInterface<PrecisionCase> {};

// A host that may reduce precision keeps contraction off only where the program asks for it.
TEST_P(InstGenPrecisionTest, FloatAddCarriesNoContractionUnlessTheHostMayReducePrecision) {
    const PrecisionCase& c = GetParam();
    // Must be set before GenerateOne, because the module is generated inside that call.
    reducedPrecision = c.ReducedPrecision;
    // Add becomes a core opcode and FusedMultiplyAdd an extended instruction, so the rule is
    // checked on both ways of emitting an operation.
    for (Instruction inst : {Instruction::Add | FP32, Instruction::FusedMultiplyAdd | FP32}) {
        // The mask strips the type flag, so the trace shows the operation alone.
        SCOPED_TRACE(IR::ToString(inst & Instruction::Mask));
        // Count and value: two FP32 sources for Add, three for FusedMultiplyAdd.
        std::vector<AggregateType> sources(inst == (Instruction::Add | FP32) ? 2 : 3, F);
        SpvModule module = GenerateOne(inst, sources, F, 0, c.ForcePrecise);
        std::vector<const SpvInstruction*> emitted = Emitted(module);
        // With exactly one instruction, the decoration found or missed below can only be that of
        // the operation itself.
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(AnyNoContraction(module, emitted), c.NoContraction);
        ClearMain();
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, InstGenPrecisionTest,
                         ::testing::Values(PrecisionCase{false, false, true}, PrecisionCase{false, true, true},
                                           PrecisionCase{true, false, false}, PrecisionCase{true, true, true}));

TEST_F(InstGenValueTest, VectorExtractWithAConstantIndexUsesALiteral) {
    AstOperand* vector = Local(F | AggregateType::Vector4);
    AstOperand* result = Local(F);
    // The index is a constant here, while the VectorExtract rows of the table take it from a
    // local. The constant lets the generator use CompositeExtract, whose index is part of the
    // instruction, in place of VectorExtractDynamic, which takes the id of a value.
    Fill(Main(), {Assign(result, Op(Instruction::VectorExtract, {vector, Const(2)}))});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> emitted = Emitted(module);
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(Names(emitted), std::vector<std::string>{"CompositeExtract"});
    // Result type, result, composite, then the literal 2 itself.
    ASSERT_EQ(emitted[0]->Words.size(), 4u);
    EXPECT_EQ(emitted[0]->Word(3), 2u);
}

TEST_F(InstGenValueTest, UnpackSelectsTheHalfGivenByTheIndex) {
    for (std::int32_t index : {0, 1}) {
        SpvModule module = GenerateOne(Instruction::UnpackHalf2x16, {U}, F, index);
        std::vector<const SpvInstruction*> emitted = Emitted(module);
        // First the unpack, which yields a vector of two floats, then the extraction of one of
        // them.
        ASSERT_EQ(emitted.size(), 2u);
        // Word 3 of CompositeExtract is the literal component. Component 0 comes from the low 16
        // bits of the source, component 1 from the high 16.
        EXPECT_EQ(emitted[1]->Word(3), static_cast<std::uint32_t>(index));
        ClearMain();
    }
}

// Int64 is optional on the host: only a module that converts to or from a 64-bit integer declares
// it, and the word an index names is the one extracted.
TEST_F(InstGenValueTest, SixtyFourBitConversionsAloneDeclareInt64) {
    auto hasInt64 = [](const SpvModule& module) {
        // Kept in one local so that begin and end belong to the same container.
        const std::vector<spv::Capability> capabilities = module.Capabilities();
        return std::find(capabilities.begin(), capabilities.end(), spv::Capability::Int64) != capabilities.end();
    };
    // The control case: if every module declared Int64, the positive checks below would pass
    // without proving anything.
    EXPECT_FALSE(hasInt64(GenerateOne(Instruction::ConvertFP32ToS32, {F}, S)));
    ClearMain();
    // Covers the direction from two words to a float; the loop below covers the direction from a
    // float to two words.
    EXPECT_TRUE(hasInt64(GenerateOne(Instruction::ConvertS64ToFP32, {U, U}, F)));
    ClearMain();
    for (std::int32_t index : {0, 1}) {
        SpvModule module = GenerateOne(Instruction::ConvertFP32ToU64, {F}, U, index);
        EXPECT_TRUE(hasInt64(module));
        std::vector<const SpvInstruction*> emitted = Emitted(module);
        ASSERT_EQ(emitted.size(), 3u);
        // The third instruction is the CompositeExtract that follows the conversion and the
        // bitcast. Its literal must be the index set on the operation.
        EXPECT_EQ(emitted[2]->Word(3), static_cast<std::uint32_t>(index));
        ClearMain();
    }
}

TEST_F(InstGenValueTest, MultiplyHighTakesTheSecondMemberOfTheExtendedProduct) {
    SpvModule module = GenerateOne(Instruction::MultiplyHighU32, {U, U}, U);
    std::vector<const SpvInstruction*> emitted = Emitted(module);
    ASSERT_EQ(emitted.size(), 2u);
    // Word 0 is the result type. The extended multiplication returns a structure holding both
    // halves of the 64-bit product.
    const SpvInstruction* structType = module.Def(emitted[0]->Word(0));
    ASSERT_NE(structType, nullptr);
    EXPECT_EQ(structType->Opcode, spv::Op::OpTypeStruct);
    // The structure's own id and its two member types.
    EXPECT_EQ(structType->Words.size(), 3u);
    // The extraction must read the product made just before it.
    EXPECT_EQ(emitted[1]->Word(2), emitted[0]->Word(1));
    // Member 0 holds the low 32 bits and member 1 the high ones. For 0x80000000 * 4 the product is
    // 0x200000000, so member 0 is 0 and member 1 is 2.
    EXPECT_EQ(emitted[1]->Word(3), 1u);
}

TEST_F(InstGenValueTest, ComponentIndexesOutsideTheValueFailAsIndexErrors) {
    const std::string indexError = "IndexOutOfRangeException: Index was outside the bounds of the array.";

    // A Vector2 has components 0 and 1, which makes 2 the first index outside it.
    Fill(Main(), {Assign(Local(F), Op(Instruction::VectorExtract, {Local(F | AggregateType::Vector2), Const(2)}))});
    // Only the generation runs inside FailureOf, so the error must come from there and not from
    // building the tree. No module results, hence Generate and not GenerateValid.
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), indexError);
    // Both halves of this test expect the same message, so the first faulty assignment must be
    // gone before the second is tried; otherwise it could raise the error in its place.
    ClearMain();

    AstOperation* unpack = Op(Instruction::UnpackHalf2x16, {Local(U)});
    // Unpacking gives two halves, 0 and 1, so 2 is again the first index outside.
    unpack->SetIndex(2);
    Fill(Main(), {Assign(Local(F), unpack)});
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), indexError);
}

} // namespace
