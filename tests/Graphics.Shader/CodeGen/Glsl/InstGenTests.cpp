/*
 * Checks how single expression trees are printed as GLSL: parentheses, casts between types, memory
 * references and the table of instruction forms behind them. A test builds a tree from locals and
 * constants, renders it in a fresh context and compares the exact text. Locals are numbered in the
 * order they are created, so temp_0 is the first one a test makes, and adding a local in the
 * middle renumbers those after it. Failures are compared as text too, with the exception type in
 * front of the message.
 */
#include "GlslTestSupport.h"

#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Graphics.Shader/CodeGen/Glsl/TypeConversion.h"
#include "Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/MemoryDefinition.h"

#include <set>

namespace GlslTests {
namespace {

using namespace Shader;
using namespace Shader::StructuredIr;
using I = Shader::IR::Instruction;
using Shader::Translation::AggregateType;

// Asks for the entry function in its constructor, so that a test can create locals in its first
// statement and rendering finds function 0.
class GlslExpressionTest : public GlslGeneratorTest {
public:
    GlslExpressionTest() { Main(); }
    // The string is only a label for the reader and is ignored. The printed name comes from the
    // order of creation, so the second local is temp_1 whatever label it was given.
    AstOperand* S(const char*) { return Local(AggregateType::S32); }
    AstOperand* F(const char*) { return Local(AggregateType::FP32); }
    // Locals get their names when declared; declare all of the entry function's.
    std::string Render(IAstNode* node) {
        // Each call makes a new context and declares the locals again in the same order, so a
        // local keeps its name over all the renderings of a test. Buffers or other properties
        // added between two calls are seen by the later one.
        auto holder = MakeContext();
        for (AstOperand* local : info.Functions[0]->Locals()) {
            holder->Context.Operands().DeclareLocal(local);
        }
        return CodeGen::Glsl::Instructions::InstGen::GetExpression(holder->Context, node);
    }
};

// The rendering table against itself and against the type table that the generic forms read.
TEST(GlslRenderingTableTest, EveryOpcodeIsRenderedAndItsGenericFormFindsItsSourceTypes) {
    using Shader::CodeGen::Glsl::Instructions::InstGenHelper;
    using Shader::CodeGen::Glsl::Instructions::InstInfo;
    using Shader::CodeGen::Glsl::Instructions::InstType;
    // These opcodes are expected to have an empty form in the table. An opcode that moves between
    // the block printer and the expression printer has to move in or out of this set as well.
    const std::set<I> writtenByTheBlockPrinter = {I::Branch,  I::BranchIfFalse, I::BranchIfTrue,
                                                  I::Comment, I::Copy,          I::MarkLabel};
    auto has = [](InstType form, InstType flag) { return (form & flag) != static_cast<InstType>(0); };
    // The walk covers every value from 1 up to, but not including, Count, so a newly added opcode
    // is checked without touching the test.
    for (std::int32_t value = 1; value < static_cast<std::int32_t>(I::Count); value++) {
        I inst = static_cast<I>(value);
        // Adds the opcode's name to each failure inside the loop, which otherwise could not tell
        // the rows apart.
        SCOPED_TRACE(Shader::IR::ToString(inst));
        const InstInfo& info = InstGenHelper::GetInstructionInfo(inst);
        if (writtenByTheBlockPrinter.contains(inst)) {
            EXPECT_EQ(static_cast<std::int32_t>(info.Form), 0);
            continue;
        }
        // An assertion ends the whole test rather than this round, so the first opcode without a
        // form hides the results of those after it.
        ASSERT_NE(static_cast<std::int32_t>(info.Form), 0);
        // A special form carries no text of its own, and the checks on precedence and source types
        // below do not apply to it.
        if (has(info.Form, InstType::Special)) {
            EXPECT_EQ(info.Text, nullptr);
            continue;
        }
        ASSERT_NE(info.Text, nullptr);
        // The operand count is packed into the form next to the flags, and the mask takes it out.
        // A count of 3 makes the loop below ask for the types of sources 0, 1 and 2.
        std::int32_t arity = static_cast<std::int32_t>(info.Form & InstType::ArityMask);
        // Only binary and ternary operators bind at a level.
        EXPECT_EQ(info.Precedence != 0, has(info.Form, InstType::Op) && arity >= 2);
        // Atomics render their data sources by the storage they address, not by the row.
        if (!has(info.Form, InstType::Atomic)) {
            for (std::int32_t index = 0; index < arity; index++) {
                EXPECT_NO_THROW(InstructionInfo::GetSrcVarType(inst, index)) << index;
            }
        }
    }
    // Count is one past the last opcode, so this is the nearest value outside the table. It must
    // fail with an exception instead of reading beyond the end.
    EXPECT_EQ(GlslTests::FailureOf([] { InstGenHelper::GetInstructionInfo(I::Count); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

// A left child at the same level needs no parentheses because GLSL groups from the left. A right
// child at that level keeps them unless both nodes are the same integer operation and regrouping
// cannot change the result.
TEST_F(GlslExpressionTest, ParenthesesFollowPrecedenceAndAssociativity) {
    AstOperand* a = S("a"); // temp_0
    AstOperand* b = S("b"); // temp_1
    AstOperand* c = S("c"); // temp_2
    EXPECT_EQ(Render(Op(I::Subtract, {Op(I::Subtract, {a, b}), c})), "temp_0 - temp_1 - temp_2");
    // With 10, 4 and 3 the tree means 10 - (4 - 3) = 9, while the text without parentheses would
    // give 10 - 4 - 3 = 3.
    EXPECT_EQ(Render(Op(I::Subtract, {a, Op(I::Subtract, {b, c})})), "temp_0 - (temp_1 - temp_2)");
    // Integer addition wraps around, so either grouping gives the same bits and the parentheses
    // can go. The product below follows the same rule.
    EXPECT_EQ(Render(Op(I::Add, {a, Op(I::Add, {b, c})})), "temp_0 + temp_1 + temp_2");
    EXPECT_EQ(Render(Op(I::Multiply, {a, Op(I::Multiply, {b, c})})), "temp_0 * temp_1 * temp_2");
    // Multiply and divide share a level but integer division truncates: 5 * (7 / 2) is 15, whereas
    // 5 * 7 / 2 is 17.
    EXPECT_EQ(Render(Op(I::Multiply, {a, Op(I::Divide, {b, c})})), "temp_0 * (temp_1 / temp_2)");
    EXPECT_EQ(Render(Op(I::Multiply, {Op(I::Add, {a, b}), c})), "(temp_0 + temp_1) * temp_2");
    // In GLSL, as in C, == binds tighter than &, so without the parentheses this would compare
    // temp_1 with temp_2 first.
    EXPECT_EQ(Render(Op(I::CompareEqual, {Op(I::BitwiseAnd, {a, b}), c})), "(temp_0 & temp_1) == temp_2");
    EXPECT_EQ(Render(Op(I::LogicalNot, {Op(I::CompareLess, {a, b})})), "!(temp_0 < temp_1)");
    // A constant under a unary operator is wrapped too, which keeps the operator apart from the
    // minus sign of a negative literal.
    EXPECT_EQ(Render(Op(I::BitwiseNot, {Const(-1)})), "~(-1)");
    // The operand is read as a boolean, so the constant prints as a boolean literal: -1 is not
    // zero and becomes true.
    EXPECT_EQ(Render(Op(I::LogicalNot, {Const(-1)})), "!(true)");
    // A binary operator leaves the negative literal bare. The space between the two minus signs
    // keeps them from being read as a decrement.
    EXPECT_EQ(Render(Op(I::Subtract, {a, Const(-1)})), "temp_0 - -1");
    AstOperand* p = Local(AggregateType::Bool); // temp_3
    AstOperand* q = Local(AggregateType::Bool); // temp_4
    // A conditional nested in the middle of another one is wrapped, so the inner ? and : stay
    // visibly together.
    EXPECT_EQ(Render(Op(I::ConditionalSelect, {p, Op(I::ConditionalSelect, {q, a, b}), c})),
              "temp_3 ? (temp_4 ? temp_0 : temp_1) : temp_2");
    // The parentheses of a call already delimit its argument, so a sum inside gets no second pair.
    EXPECT_EQ(Render(Op(I::Absolute, {Op(I::Add, {a, b})})), "abs(temp_0 + temp_1)");
    EXPECT_EQ(Render(Op(I::Clamp, {a, b, c})), "clamp(temp_0, temp_1, temp_2)");
    EXPECT_EQ(Render(Op(I::Barrier, {})), "barrier()");
}

// Float sums and products round at every step, so a right-hand child of the same operation keeps
// its parentheses; the left-hand one is evaluated first anyway.
TEST_F(GlslExpressionTest, FloatChainsKeepTheirGrouping) {
    AstOperand* x = F("x");                     // temp_0
    AstOperand* y = F("y");                     // temp_1
    AstOperand* z = F("z");                     // temp_2
    AstOperand* u = Local(AggregateType::FP64); // temp_3
    AstOperand* v = Local(AggregateType::FP64); // temp_4
    AstOperand* w = Local(AggregateType::FP64); // temp_5
    AstOperand* i = Local(AggregateType::S32);  // temp_6
    AstOperand* j = Local(AggregateType::S32);  // temp_7
    AstOperand* k = Local(AggregateType::S32);  // temp_8
    // Locals 0 to 2 are FP32, 3 to 5 FP64 and 6 to 8 S32. Regrouping floats changes results: in
    // FP32, 1e8 + (-1e8 + 1) is 0, because -1e8 + 1 rounds back to -1e8, but (1e8 + -1e8) + 1 is
    // 1. The last two cases are integer chains, which do lose their parentheses.
    const std::pair<IAstNode*, const char*> cases[] = {
        {Op(I::Add | I::FP32, {x, Op(I::Add | I::FP32, {y, z})}), "temp_0 + (temp_1 + temp_2)"},
        {Op(I::Multiply | I::FP32, {x, Op(I::Multiply | I::FP32, {y, z})}), "temp_0 * (temp_1 * temp_2)"},
        {Op(I::Add | I::FP64, {u, Op(I::Add | I::FP64, {v, w})}), "temp_3 + (temp_4 + temp_5)"},
        {Op(I::Multiply | I::FP64, {u, Op(I::Multiply | I::FP64, {v, w})}), "temp_3 * (temp_4 * temp_5)"},
        {Op(I::Add | I::FP32, {Op(I::Add | I::FP32, {x, y}), z}), "temp_0 + temp_1 + temp_2"},
        {Op(I::Multiply | I::FP64, {Op(I::Multiply | I::FP64, {u, v}), w}), "temp_3 * temp_4 * temp_5"},
        {Op(I::Add, {i, Op(I::Add, {j, k})}), "temp_6 + temp_7 + temp_8"},
        {Op(I::BitwiseOr, {i, Op(I::BitwiseOr, {j, k})}), "temp_6 | temp_7 | temp_8"},
    };
    for (const auto& [node, text] : cases) {
        EXPECT_EQ(Render(node), text);
    }
}

// The parent operation decides which type it reads. A child that yields another type is wrapped in
// a cast, while a constant is printed directly as a literal of the wanted type where one exists.
TEST_F(GlslExpressionTest, SourcesAreCastToTheTypeTheOperationReads) {
    AstOperand* x = F("x");                     // temp_0
    AstOperand* b = S("b");                     // temp_1
    AstOperand* c = S("c");                     // temp_2
    AstOperand* p = Local(AggregateType::Bool); // temp_3
    // The cast keeps the bits and does not convert the number: an integer sum of 0x3F800000 is
    // read as 1.0, not as 1065353216.0.
    EXPECT_EQ(Render(Op(I::Add | I::FP32, {x, Op(I::Add, {b, c})})), "temp_0 + (intBitsToFloat(temp_1 + temp_2))");
    EXPECT_EQ(Render(Op(I::Add | I::FP32, {x, ConstF(1.0f)})), "temp_0 + 1.0");
    // The reverse for a constant: 1.0 has the bits 0x3F800000, and the integer addition receives
    // them as a plain integer literal.
    EXPECT_EQ(Render(Op(I::Add, {b, ConstF(1.0f)})), "temp_1 + 0x3F800000");
    // These are the bits of positive infinity, which GLSL cannot write as a float literal, so the
    // constant falls back to its integer form inside a cast.
    EXPECT_EQ(Render(Op(I::Add | I::FP32, {x, Const(0x7F800000)})), "temp_0 + intBitsToFloat(0x7F800000)");
    // A true boolean read as an integer has all bits set, which is -1 and not 1.
    EXPECT_EQ(Render(Op(I::Add, {b, p})), "temp_1 + (temp_3 ? -1 : 0)");
    // An integer read as a boolean becomes a comparison with zero. Addition binds tighter than !=
    // and needs no inner parentheses, but & in the next case binds looser and gets them.
    EXPECT_EQ(Render(Op(I::LogicalNot, {Op(I::Add, {b, c})})), "!((temp_1 + temp_2 != 0))");
    EXPECT_EQ(Render(Op(I::LogicalNot, {Op(I::BitwiseAnd, {b, c})})), "!(((temp_1 & temp_2) != 0))");
    EXPECT_EQ(Render(Op(I::Add, {Op(I::CompareLess, {b, c}), b})), "((temp_1 < temp_2 ? -1 : 0)) + temp_1");
    // Negation is printed as a subtraction from zero in the type of the operation, 0.0 for floats
    // and 0 for integers.
    EXPECT_EQ(Render(Op(I::Negate | I::FP32, {x})), "0.0 - temp_0");
    EXPECT_EQ(Render(Op(I::Negate, {b})), "0 - temp_1");
    // With temp_1 as 5 the tree means 0 - (0 - 5) = 5. Dropping the parentheses would give 0 - 0 -
    // 5 = -5.
    EXPECT_EQ(Render(Op(I::Negate, {Op(I::Negate, {b})})), "0 - (0 - temp_1)");
    EXPECT_EQ(Render(Op(I::Negate, {Op(I::Add, {b, c})})), "0 - (temp_1 + temp_2)");
}

// Calls the conversion directly with ready-made text, so each expected string shows only what a
// pair of source and target types adds around it.
TEST_F(GlslExpressionTest, CastTable) {
    using Shader::CodeGen::Glsl::TypeConversion;
    AstOperand* x = S("x");
    EXPECT_EQ(TypeConversion::ReinterpretCast("x", x, AggregateType::Bool, AggregateType::U32),
              "(x ? 0xFFFFFFFFu : 0u)");
    // There is no direct step from boolean to float. The value passes through the integer form
    // first, so true gives the float whose bits are those of -1.
    EXPECT_EQ(TypeConversion::ReinterpretCast("x", x, AggregateType::Bool, AggregateType::FP32),
              "intBitsToFloat((x ? -1 : 0))");
    // The test for zero looks at the bits, not at the number: -0.0 has the bits 0x80000000 and
    // therefore counts as true, although it compares equal to 0.0.
    EXPECT_EQ(TypeConversion::ReinterpretCast("x", x, AggregateType::FP32, AggregateType::Bool),
              "(floatBitsToInt(x) != 0)");
    EXPECT_EQ(TypeConversion::ReinterpretCast("x", x, AggregateType::U32, AggregateType::S32), "int(x)");
    EXPECT_EQ(TypeConversion::ReinterpretCast("x", x, AggregateType::FP32, AggregateType::U32), "floatBitsToUint(x)");
    // Text that arrives with parentheses keeps them, and the comparison adds a pair of its own
    // around the whole.
    EXPECT_EQ(TypeConversion::ReinterpretCast("(a + b)", x, AggregateType::S32, AggregateType::Bool), "((a + b) != 0)");
    // A double has no 32-bit pattern to reinterpret: every cast from or to it fails.
    EXPECT_EQ(FailureOf([&] { TypeConversion::ReinterpretCast("x", x, AggregateType::FP64, AggregateType::S32); }),
              "ArgumentException: Invalid reinterpret cast from \"FP64\" to \"S32\".");
    EXPECT_EQ(FailureOf([&] { TypeConversion::ReinterpretCast("x", x, AggregateType::FP64, AggregateType::Bool); }),
              "ArgumentException: Invalid reinterpret cast from \"FP64\" to \"Bool\".");
    EXPECT_EQ(FailureOf([&] { TypeConversion::ReinterpretCast("x", x, AggregateType::S32, AggregateType::FP64); }),
              "ArgumentException: Invalid reinterpret cast from \"S32\" to \"FP64\".");
}

TEST_F(GlslExpressionTest, SpecialRenderings) {
    AstOperand* v = Local(AggregateType::FP32 | AggregateType::Vector4); // temp_0
    AstOperand* i = S("i");                                              // temp_1
    // A constant index is turned into a component letter, with 0 to 3 standing for x, y, z and w.
    // An index known only at run time needs the subscript form of the next case.
    EXPECT_EQ(Render(Op(I::VectorExtract, {v, Const(3)})), "temp_0.w");
    EXPECT_EQ(Render(Op(I::VectorExtract, {v, i})), "temp_0[temp_1]");
    AstOperand* p = Local(AggregateType::Bool); // temp_2
    AstOperation* ballot = Op(I::Ballot, {p});
    // The ballot result is a vector of four 32-bit words. The index on the node picks the word, so
    // 2 prints as .z.
    ballot->SetIndex(2);
    EXPECT_EQ(Render(ballot), "subgroupBallot(temp_2).z");
}

// Copy belongs to the block printer and has an empty form in the table, which is the 0 in the
// message. A null node must also end in an exception that names it, not in a crash.
TEST_F(GlslExpressionTest, UnexpectedNodesAndInstructionsFail) {
    EXPECT_EQ(FailureOf([&] { Render(Op(I::Copy, {Const(1)})); }),
              "InvalidOperationException: Unexpected instruction type \"0\".");
    EXPECT_EQ(FailureOf([&] { Render(nullptr); }), "ArgumentException: Invalid node type \"null\".");
}

// A memory operation finds its buffer or array by the constant in its first source, so the
// definitions have to be in the properties before anything is rendered.
TEST_F(GlslExpressionTest, MemoryReferences) {
    properties.AddOrUpdateConstantBuffer(BufferDefinition(
        "cb1", 0, 1, BufferPacking::Std140,
        StructureType(
            {StructureField(AggregateType::Array | AggregateType::FP32 | AggregateType::Vector4, "data", 4096)})));
    properties.AddOrUpdateStorageBuffer(
        BufferDefinition("sb0", 0, 0, BufferPacking::Std430,
                         StructureType({StructureField(AggregateType::Array | AggregateType::U32, "data", 0)})));
    properties.AddSharedMemory(MemoryDefinition("shared_mem", AggregateType::Array | AggregateType::U32, 64));
    AstOperand* i = S("i"); // temp_0
    // The sources select, in order, buffer 1, its field 0, the element and the component. The
    // component 5 prints as .y, the component 1 that 5 leaves modulo 4.
    EXPECT_EQ(Render(Op(I::Load, IR::StorageKind::ConstantBuffer, {Const(1), Const(0), i, Const(5)})),
              "cb1.data[temp_0].y");
    // The value is cast to the element type of the buffer, here U32, so the float 1.0 is stored as
    // its bits with an unsigned suffix.
    EXPECT_EQ(Render(Op(I::Store, IR::StorageKind::StorageBuffer, {Const(0), Const(0), i, ConstF(1.0f)})),
              "sb0.data[temp_0] = 0x3F800000u");
    EXPECT_EQ(Render(Op(I::AtomicAdd, IR::StorageKind::StorageBuffer, {Const(0), Const(0), i, Const(1)})),
              "atomicAdd(sb0.data[temp_0], 1u)");
    // Shared memory has no fields, so the element index directly follows the constant that picks
    // the array. The value to compare with, 2, comes before the new value, 3.
    EXPECT_EQ(Render(Op(I::AtomicCompareAndSwap, IR::StorageKind::SharedMemory, {Const(0), i, Const(2), Const(3)})),
              "atomicCompSwap(shared_mem[temp_0], 2u, 3u)");
    // Only the signed minimum and maximum take their data as signed.
    const std::pair<I, const char*> atomics[] = {
        {I::AtomicAdd, "atomicAdd(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicAnd, "atomicAnd(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicMinS32, "atomicMin(shared_mem[temp_0], -1)"},
        {I::AtomicMinU32, "atomicMin(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicMaxS32, "atomicMax(shared_mem[temp_0], -1)"},
        {I::AtomicMaxU32, "atomicMax(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicOr, "atomicOr(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicSwap, "atomicExchange(shared_mem[temp_0], 0xFFFFFFFFu)"},
        {I::AtomicXor, "atomicXor(shared_mem[temp_0], 0xFFFFFFFFu)"},
    };
    // The data is -1 because its signed and unsigned literals differ: -1 against 0xFFFFFFFFu. A
    // small positive number would differ only in its suffix.
    for (const auto& [inst, text] : atomics) {
        EXPECT_EQ(Render(Op(inst, IR::StorageKind::SharedMemory, {Const(0), i, Const(-1)})), text);
    }
    // The first source decides which declared name is printed, and that must be known while the
    // text is being made, so a local in its place is refused.
    EXPECT_EQ(FailureOf([&] {
                  Render(Op(I::Load, IR::StorageKind::ConstantBuffer, {i, Const(0)}));
              }),
              "InvalidOperationException: First input of Load with ConstantBuffer storage must be a constant operand.");
    // The argument is a bit mask here: 5 is binary 101, which selects components 0 and 2, x and z.
    // In the next call it is a plain component index, so 2 gives the third letter of rgba.
    EXPECT_EQ(Shader::CodeGen::Glsl::Instructions::InstGenMemory::GetMaskMultiDest(5), ".xz");
    EXPECT_EQ(Shader::CodeGen::Glsl::Instructions::InstGenMemory::GetMask(2), ".b");
}

} // namespace
} // namespace GlslTests
