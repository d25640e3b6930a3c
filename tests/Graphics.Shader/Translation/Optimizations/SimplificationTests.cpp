/*
 * Builds small pieces of IR by hand, runs the simplification pass on one operation at a time and
 * checks what that operation has become. A simplified operation is rewritten in place into a Copy,
 * so its destination and its readers stay as they were. The tests therefore look at the
 * instruction, at the remaining source and at the use lists of the operands that were dropped.
 * Cases that must stay unchanged sit next to those that fold, which marks the limits of each rule.
 */
#include "Graphics.Shader/Translation/Optimizations/Simplification.h"

#include "OptimizerFixture.h"

namespace OptimizerTest {
namespace {

using Shader::Translation::Optimizations::Simplification;

class SimplificationTest : public OptimizerFixture {};

// Each row builds a two-source operation from x and a constant, runs the pass once and compares
// the outcome with the row.
TEST_F(SimplificationTest, IdentitiesBecomeCopies) {
    // Which source the result copies: 0 or 1 for x and y, 2 for a new constant (with its value),
    // -1 when the operation must stay.
    struct Case {
        const char* name;
        Instruction inst;
        int shape; // 0: (k, x)  1: (x, k)
        std::int32_t k;
        // 0 and 1 are positions in the source list, not names: for "0 + x" the sources are {0, x},
        // so 1 means that x is copied.
        int copies;
        // Read only when copies is 2; other rows leave it at zero.
        std::int32_t constant = 0;
    };
    // Integer rows fold when the constant is neutral (x + 0) or decides the result alone (x & 0 is
    // 0, x | -1 is -1). The floating-point rows must stay: for example, -0.0 + 0.0 is +0.0, so
    // replacing the sum with x would change the sign bit.
    const Case cases[] = {
        {"0 + x", Instruction::Add, 0, 0, 1},
        {"x + 0", Instruction::Add, 1, 0, 0},
        {"x + 1", Instruction::Add, 1, 1, -1},
        {"-1 & x", Instruction::BitwiseAnd, 0, -1, 1},
        {"x & -1", Instruction::BitwiseAnd, 1, -1, 0},
        {"0 & x", Instruction::BitwiseAnd, 0, 0, 2, 0},
        {"x & 0", Instruction::BitwiseAnd, 1, 0, 2, 0},
        {"x & 0xFF", Instruction::BitwiseAnd, 1, 0xFF, -1},
        {"0 | x", Instruction::BitwiseOr, 0, 0, 1},
        {"x | 0", Instruction::BitwiseOr, 1, 0, 0},
        {"-1 | x", Instruction::BitwiseOr, 0, -1, 2, -1},
        {"x | -1", Instruction::BitwiseOr, 1, -1, 2, -1},
        {"0 ^ x", Instruction::BitwiseExclusiveOr, 0, 0, 1},
        {"x ^ 0", Instruction::BitwiseExclusiveOr, 1, 0, 0},
        {"1 * x", Instruction::Multiply, 0, 1, 1},
        {"x * 1", Instruction::Multiply, 1, 1, 0},
        {"x * 0 stays", Instruction::Multiply, 1, 0, -1},
        {"x << 0", Instruction::ShiftLeft, 1, 0, 0},
        {"x >> 0 signed", Instruction::ShiftRightS32, 1, 0, 0},
        {"x >> 0 unsigned", Instruction::ShiftRightU32, 1, 0, 0},
        {"0 << x stays", Instruction::ShiftLeft, 0, 0, -1},
        {"x - 0", Instruction::Subtract, 1, 0, 0},
        {"0 - x stays", Instruction::Subtract, 0, 0, -1},
        {"FP32 x + 0.0 stays", FP32(Instruction::Add), 1, 0, -1},
        {"FP32 x * 1.0 stays", FP32(Instruction::Multiply), 1, 0x3F800000, -1},
        {"FP64 x + 0 stays", Instruction::Add | Instruction::FP64, 1, 0, -1},
    };
    for (const Case& c : cases) {
        Operand* x = Input(0);
        Operand* k = C(c.k);
        Operation* operation = c.shape == 0 ? Op(c.inst, L(), {k, x}) : Op(c.inst, L(), {x, k});
        // Taken before the pass, because the pass overwrites the source list that the expected
        // copy is compared with.
        Operand* sources[2] = {operation->GetSource(0), operation->GetSource(1)};
        Simplification::RunPass(operation);
        // These rows may keep their operation but not lose a source or change the instruction,
        // including its FP32 or FP64 flag.
        if (c.copies < 0) {
            EXPECT_EQ(operation->Inst(), c.inst) << c.name;
            EXPECT_EQ(operation->SourcesCount(), 2) << c.name;
            continue;
        }
        // Asserted rather than expected, since the source checks below make sense only for a
        // one-source Copy.
        ASSERT_EQ(operation->Inst(), Instruction::Copy) << c.name;
        ASSERT_EQ(operation->SourcesCount(), 1) << c.name;
        if (c.copies == 2) {
            EXPECT_EQ(operation->GetSource(0)->Type(), OperandType::Constant) << c.name;
            EXPECT_EQ(operation->GetSource(0)->Value(), c.constant) << c.name;
            // When a constant replaces the result, x must also lose this reader; a stale use would
            // keep the definition of x looking alive.
            EXPECT_FALSE(x->UseOps().Contains(operation)) << c.name;
        } else {
            EXPECT_EQ(operation->GetSource(0), sources[c.copies]) << c.name;
            // In each row that copies a source, that source is x, so its use has to survive the
            // rewrite.
            EXPECT_TRUE(x->UseOps().Contains(operation)) << c.name;
        }
    }
}

// A constant condition decides the select at once: 5 shows that a nonzero value other than 1
// counts as true, and 0 picks the last source. A condition known only at run time leaves the
// select alone.
TEST_F(SimplificationTest, ConditionalSelectOnAConstantPicksItsSide) {
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operation* taken = Op(Instruction::ConditionalSelect, L(), {C(5), x, y});
    Operation* notTaken = Op(Instruction::ConditionalSelect, L(), {C(0), x, y});
    Operation* unknown = Op(Instruction::ConditionalSelect, L(), {Input(2), x, y});
    for (Operation* operation : {taken, notTaken, unknown}) {
        Simplification::RunPass(operation);
    }
    EXPECT_EQ(taken->Inst(), Instruction::Copy);
    EXPECT_EQ(taken->GetSource(0), x);
    EXPECT_EQ(notTaken->Inst(), Instruction::Copy);
    EXPECT_EQ(notTaken->GetSource(0), y);
    EXPECT_EQ(unknown->Inst(), Instruction::ConditionalSelect);
    // The side not chosen must forget the operation, or its definition would still count as read.
    EXPECT_FALSE(y->UseOps().Contains(taken));
    EXPECT_FALSE(x->UseOps().Contains(notTaken));
}

// A comparison already yields a truth value, so testing it against zero with "not equal" gives the
// same value back. The rule has to hold with the zero on either side, and for a floating-point
// comparison below an integer test.
TEST_F(SimplificationTest, ComparisonAgainstZeroOfAComparisonIsTheComparison) {
    Operand* x = Input(0);
    Operand* less = Def(FP32(Instruction::CompareLess), {x, CF(1.0f)});
    Operation* constantFirst = Op(Instruction::CompareNotEqual, L(), {C(0), less});
    Operation* constantSecond = Op(Instruction::CompareNotEqual, L(), {less, C(0)});
    // An add is no truth value: with x = 4 the sum is 5, while 5 != 0 must give the comparison's
    // own true value, so a copy would be wrong.
    Operand* notComparison = Def(Instruction::Add, {x, C(1)});
    Operation* plainValue = Op(Instruction::CompareNotEqual, L(), {C(0), notComparison});
    // Comparing with 1 instead of 0 asks a different question, so this one must not fold.
    Operation* otherConstant = Op(Instruction::CompareNotEqual, L(), {less, C(1)});
    for (Operation* operation : {constantFirst, constantSecond, plainValue, otherConstant}) {
        Simplification::RunPass(operation);
    }
    EXPECT_EQ(constantFirst->Inst(), Instruction::Copy);
    EXPECT_EQ(constantFirst->GetSource(0), less);
    EXPECT_EQ(constantSecond->Inst(), Instruction::Copy);
    EXPECT_EQ(constantSecond->GetSource(0), less);
    // Not a comparison: only the constant moves to the second source.
    EXPECT_EQ(plainValue->Inst(), Instruction::CompareNotEqual);
    EXPECT_EQ(plainValue->GetSource(0), notComparison);
    EXPECT_EQ(plainValue->GetSource(1)->Value(), 0);
    // Swapping the two sources must neither lose the use of the add's result nor record it twice.
    EXPECT_EQ(notComparison->UseOps().ReadCount(plainValue), 1);
    EXPECT_EQ(otherConstant->Inst(), Instruction::CompareNotEqual);
}

// With s0 = 1 and s1 = 2 the chain gives p = 3, q = 3 ^ 2 = 1 and z = 3 ^ 1 = 2, so q equals s0
// and z equals s1. The pass is run on the last XOR and rewrites all three.
TEST_F(SimplificationTest, ThreeXorSwapIsUndone) {
    Operand* s0 = Input(0);
    Operand* s1 = Input(1);
    Operand* p = Def(Instruction::BitwiseExclusiveOr, {s0, s1});
    Operand* q = Def(Instruction::BitwiseExclusiveOr, {p, s1});
    Operand* z = L();
    Operation* swap = Op(Instruction::BitwiseExclusiveOr, z, {p, q});
    // p itself is read only by the idiom: its value may change, those of q and z may not.
    Store(q, 1);
    Store(z, 2);

    // The second input pair has bits in both halves of the word: p is 0xFFFF1234, q is 0xFFFF0000
    // and z is 0x1234.
    ExpectSameValues([&] { Simplification::RunPass(swap); }, {{1, 2}, {0xFFFF0000u, 0x1234u}});
    // The XORs are rewritten in place, so the operations that define p and q can be looked up
    // after the pass.
    Operation* x1 = p->AsgOp()->AsOperation();
    Operation* x2 = q->AsgOp()->AsOperation();
    EXPECT_EQ(x1->Inst(), Instruction::Copy);
    EXPECT_EQ(x1->GetSource(0), s1);
    EXPECT_EQ(x2->Inst(), Instruction::Copy);
    EXPECT_EQ(x2->GetSource(0), s0);
    EXPECT_EQ(swap->Inst(), Instruction::Copy);
    // z copies p, which by now holds s1, so p has to be rewritten together with z.
    EXPECT_EQ(swap->GetSource(0), p);
    EXPECT_FALSE(s0->UseOps().Contains(x1));
    EXPECT_FALSE(q->UseOps().Contains(swap));
}

TEST_F(SimplificationTest, XorSwapWithAnotherReaderOfTheFirstXorStays) {
    Operand* s0 = Input(0);
    Operand* s1 = Input(1);
    Operand* p = Def(Instruction::BitwiseExclusiveOr, {s0, s1});
    Operand* q = Def(Instruction::BitwiseExclusiveOr, {p, s1});
    Operation* swap = Op(Instruction::BitwiseExclusiveOr, L(), {p, q});
    // This store makes p visible outside the idiom. For inputs 1 and 2 it must write 3, but the
    // rewrite would turn p into s1 and write 2.
    Store(p, 3);
    std::string before = Dump();
    Simplification::RunPass(swap);
    // Comparing whole dumps also catches a partial rewrite of the earlier XORs.
    EXPECT_EQ(Dump(), before);

    // A different second operand of the second XOR is not the idiom either.
    Operand* p2 = Def(Instruction::BitwiseExclusiveOr, {s0, s1});
    Operand* q2 = Def(Instruction::BitwiseExclusiveOr, {p2, s0});
    Operation* other = Op(Instruction::BitwiseExclusiveOr, L(), {p2, q2});
    // p2 has no reader outside the chain, so the extra-reader condition is not what stops the pass
    // here; the s0 in the second XOR is.
    Simplification::RunPass(other);
    EXPECT_EQ(other->Inst(), Instruction::BitwiseExclusiveOr);
    EXPECT_EQ(p2->AsgOp()->AsOperation()->Inst(), Instruction::BitwiseExclusiveOr);
}

} // namespace
} // namespace OptimizerTest
