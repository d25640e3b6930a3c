/*
 * Checks single instructions built by hand, outside any module: Set gives the opcode, id and
 * optional result type, AddOperand appends literals, strings or other instructions, and the
 * outcome is read back as words, as text or through the equality methods. The encoding tests go
 * through a helper that turns the written bytes into words. Set has to come first, since calling
 * it again empties the operand list.
 */
#include "Spv.Generator/Instruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Exception.h"
#include "ModuleWords.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/WordWriter.h"

namespace {

using Spv::Instruction;
using Spv::IOperand;
using Spv::LiteralInteger;
using Spv::LiteralString;
namespace S = Spv::Enums;

// Goes through a real WordWriter, so byte order is tested along with the content. ToWords joins
// the bytes low byte first and would drop a trailing partial word.
std::vector<std::uint32_t> Write(const Instruction& instruction) {
    std::vector<std::uint8_t> bytes;
    Spv::WordWriter writer(bytes);
    instruction.Write(writer);
    return SpvTest::ToWords(bytes);
}

TEST(Instruction, TypeIntWritesFourWords) {
    Instruction type;
    type.Set(S::Op::OpTypeInt, 7);
    type.AddOperand(LiteralInteger::FromInt32(32));
    type.AddOperand(LiteralInteger::FromInt32(0));
    EXPECT_EQ(type.GetTotalWordCount(), 4);
    // The first word holds the word count above the opcode: 4 << 16 | 21 gives 0x00040015. The id
    // follows directly because Set was given no result type.
    EXPECT_EQ(Write(type), (std::vector<std::uint32_t>{0x00040015, 7, 32, 0}));
    EXPECT_EQ(type.ToString(), "OpTypeInt(Width: Int32 32, Signed: Int32 0)");
}

TEST(Instruction, LiteralsCarryTheirKindAndWidth) {
    struct Case {
        LiteralInteger literal;
        Spv::IntegerType kind;
        std::vector<std::uint32_t> words;
    };
    std::vector<Case> cases = {
        {LiteralInteger::FromInt32(-1), Spv::IntegerType::Int32, {0xFFFFFFFF}},
        {LiteralInteger::FromUInt32(0xFFFFFFFF), Spv::IntegerType::UInt32, {0xFFFFFFFF}},
        {LiteralInteger::FromFloat(-2.0f), Spv::IntegerType::Float32, {0xC0000000}},
        {LiteralInteger::FromDouble(-2.0), Spv::IntegerType::Float64, {0x00000000, 0xC0000000}},
        {LiteralInteger::FromBool(true), Spv::IntegerType::Int32, {1}},
        {LiteralInteger::FromBool(false), Spv::IntegerType::Int32, {0}},
        {LiteralInteger::FromEnum(S::StorageClass::StorageBuffer), Spv::IntegerType::Int32, {12}},
    };
    for (const Case& c : cases) {
        Instruction constant;
        constant.Set(S::Op::OpConstant, 1);
        constant.AddOperand(c.literal);
        // First word and id add 2 to the literal's own words: one word gives 3 << 16 | 43 =
        // 0x0003002B, a double gives 0x0004002B.
        std::vector<std::uint32_t> expected = {static_cast<std::uint32_t>(c.words.size() + 2) << 16 | 43u, 1};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(c.literal.Kind(), c.kind);
        EXPECT_EQ(Write(constant), expected);
    }
    // Sign extension is kept in the 64-bit value, so Int32 -1 and UInt32 0xFFFFFFFF differ twice over.
    EXPECT_EQ(LiteralInteger::FromInt32(-1).Value(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_FALSE(LiteralInteger::FromInt32(-1).Equals(LiteralInteger::FromUInt32(0xFFFFFFFF)));
    // Both values are 1 here, so the kind alone tells them apart. FromBool yields kind Int32,
    // which is why the next comparison succeeds.
    EXPECT_FALSE(LiteralInteger::FromInt32(1).Equals(LiteralInteger::FromUInt32(1)));
    EXPECT_TRUE(LiteralInteger::FromBool(true).Equals(LiteralInteger::FromInt32(1)));
}

TEST(Instruction, LongOperandListsMoveToOneGrowingArray) {
    Instruction construct;
    construct.Set(S::Op::OpCompositeConstruct, 100);
    std::vector<LiteralInteger> literals;
    for (int i = 0; i < 11; i++) {
        literals.push_back(LiteralInteger::FromInt32(i));
    }
    // The inline slots, one past them, up to the array's first size, and one past that.
    constexpr int inlineCount = Spv::InstructionOperands::InlineCapacity;
    constexpr int firstArray = Spv::InstructionOperands::FirstOverflowCapacity;
    static_assert(inlineCount >= 2 && firstArray == 10, "the steps below assume these sizes");
    construct.AddOperand(std::span<const LiteralInteger>(literals.data(), inlineCount));
    EXPECT_EQ(construct.Operands().OverflowCapacity(), 0);
    construct.AddOperand(literals[inlineCount]);
    EXPECT_EQ(construct.Operands().OverflowCapacity(), firstArray);
    // Brings the total to ten: inlineCount + 1 + (9 - inlineCount). The array stays at 10 here and
    // doubles on the eleventh operand, so it holds the former inline operands too, not just the
    // surplus.
    construct.AddOperand(std::span<const LiteralInteger>(literals.data() + inlineCount + 1, 9 - inlineCount));
    EXPECT_EQ(construct.Operands().OverflowCapacity(), firstArray);
    construct.AddOperand(literals[10]);
    EXPECT_EQ(construct.Operands().OverflowCapacity(), 2 * firstArray);

    // 13 words: the first word, id 100 and eleven operands. Their order must survive both the move
    // out of the inline slots and the doubling.
    std::vector<std::uint32_t> expected = {13u << 16 | 80u, 100, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Write(construct), expected);
    ASSERT_EQ(construct.Operands().Count(), 11);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(construct.Operands()[i].AsLiteral().Value(), static_cast<std::uint64_t>(i));
    }
    EXPECT_EQ(construct.ToString(),
              "OpCompositeConstruct(Int32 0, Int32 1, Int32 2, Int32 3, Int32 4, Int32 5, Int32 6, "
              "Int32 7, Int32 8, Int32 9, Int32 10)");

    // Made new, the instruction starts over with the inline slots.
    construct.Set(S::Op::OpCompositeConstruct, 101);
    construct.AddOperand(literals[3]);
    EXPECT_EQ(Write(construct), (std::vector<std::uint32_t>{0x00030050, 101, 3}));
}

TEST(Instruction, EqualityIgnoresTheOpcodeButNotIdsOrOperands) {
    Instruction type1;
    type1.Set(S::Op::OpTypeFloat, 1);
    type1.AddOperand(LiteralInteger::FromInt32(32));
    Instruction type2;
    type2.Set(S::Op::OpTypeFloat, 2);
    type2.AddOperand(LiteralInteger::FromInt32(32));

    Instruction a;
    a.Set(S::Op::OpFAdd, 5, &type1);
    a.AddOperand(&type1);
    Instruction b;
    b.Set(S::Op::OpFSub, 5, &type1);
    b.AddOperand(&type1);
    // a and b differ in opcode alone, which Equals passes over. Code that must tell OpFAdd from
    // OpFSub has to compare the opcodes itself.
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(IOperand(&a).Equals(IOperand(&b)));

    Instruction c;
    c.Set(S::Op::OpFAdd, 5, &type2); // result type with another id
    c.AddOperand(&type1);
    // type1 and type2 describe the same 32-bit float under ids 1 and 2. Equals sees the differing
    // ids, while EqualsResultType compares what the types contain.
    EXPECT_FALSE(a.Equals(c));
    EXPECT_TRUE(a.EqualsResultType(c));

    Instruction d;
    d.Set(S::Op::OpFAdd, 6, &type1);
    d.AddOperand(&type1);
    EXPECT_FALSE(a.Equals(d));
    // EqualsContent leaves out the instruction's own id, 5 against 6 here.
    EXPECT_TRUE(a.EqualsContent(d));

    // Operands of different kinds never match, even with the same bits.
    LiteralString text("a");
    // type1 has id 1, so as a written word it would look just like the literal 1.
    EXPECT_FALSE(IOperand(LiteralInteger::FromInt32(1)).Equals(IOperand(&type1)));
    EXPECT_FALSE(IOperand(&text).Equals(IOperand(LiteralInteger::FromInt32('a'))));
    LiteralString same("a");
    // Two LiteralString objects with the same text match, so strings are compared by content and
    // not by address.
    EXPECT_TRUE(IOperand(&text).Equals(IOperand(&same)));
}

TEST(Instruction, NullOperandsAreRejectedWhenAdded) {
    Instruction instruction;
    instruction.Set(S::Op::OpStore);
    // The casts pick the overload, as a bare nullptr would fit both pointer types. The exception
    // comes at AddOperand, before anything is written.
    EXPECT_THROW(instruction.AddOperand(static_cast<Instruction*>(nullptr)), Common::ArgumentNullException);
    EXPECT_THROW(instruction.AddOperand(static_cast<const LiteralString*>(nullptr)), Common::ArgumentNullException);
}

} // namespace
