#include "Graphics.Shader/Instructions/Lop3Expression.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

namespace IntegerEmitTest {
namespace {

using Shader::Instructions::Lop3Expression;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::RegisterType;

constexpr std::uint32_t A = 0xF0F0F0F0u;
constexpr std::uint32_t Bv = 0xCCCCCCCCu;
constexpr std::uint32_t Cv = 0xAAAAAAAAu;

class Lop3Test : public EmitFixture {
protected:
    Operand* Reg(int index) { return OperandHelper::Register(index, RegisterType::Gpr); }

    // The expression GetFromTruthTable builds for r1, r2, r3.
    std::string ExpressionOf(std::int32_t table) {
        Fresh();
        Operand* result = Lop3Expression::GetFromTruthTable(Context(), Reg(1), Reg(2), Reg(3), table);
        Shader::Translation::EmitterContextInsts::Copy(Context(), Reg(0), result);
        return Dump();
    }
};

// The three inputs are the truth tables of a, b and c repeated in every byte, so each table must
// compute itself in every byte.
TEST_F(Lop3Test, EveryTableComputesItsFunctionThroughTheRegisterForm) {
    for (std::uint32_t table = 0; table < 256; table++) {
        SCOPED_TRACE(table);
        Fresh();
        machine.Gpr[1] = A;
        machine.Gpr[2] = Bv;
        machine.Gpr[3] = Cv;
        Emit(R(Pattern::Lop3R, 0, 1, 2).Set(39, 8, 3).Set(28, 8, table).Set(48, 3, PT));
        Run();
        EXPECT_EQ(machine.Gpr[0], table * 0x01010101u);
    }
}

TEST_F(Lop3Test, ConstantBufferAndImmediateFormsTakeTheTableFromBits48To55) {
    for (std::uint32_t table : {0x00u, 0x1Au, 0x6Bu, 0x96u, 0xCAu, 0xE8u, 0xFFu}) {
        SCOPED_TRACE(table);
        Fresh();
        machine.Gpr[1] = A;
        machine.Gpr[3] = Cv;
        machine.ConstantBuffers[{2, 5}] = Bv;
        Emit(C(Pattern::Lop3C, 0, 1, 2, 5).Set(39, 8, 3).Set(48, 8, table));
        Run();
        EXPECT_EQ(machine.Gpr[0], table * 0x01010101u);

        // The immediate reaches only 20 bits (sign-extended), so b is 0xCCCCC | sign fill.
        Fresh();
        machine.Gpr[1] = A;
        machine.Gpr[3] = Cv;
        Emit(I(Pattern::Lop3I, 0, 1, 0xCCCCC).Set(39, 8, 3).Set(48, 8, table));
        Run();
        std::uint32_t b = 0xFFFCCCCCu;
        std::uint32_t expected = 0;
        for (int bit = 0; bit < 32; bit++) {
            std::uint32_t k = (((A >> bit) & 1) << 2) | (((b >> bit) & 1) << 1) | ((Cv >> bit) & 1);
            expected |= ((table >> k) & 1u) << bit;
        }
        EXPECT_EQ(machine.Gpr[0], expected);
    }
}

TEST_F(Lop3Test, SearchOrderFixesTheOperations) {
    struct Case {
        std::int32_t Table;
        const char* Expected;
    };
    const Case cases[] = {
        {0x3C, "%0 = BitwiseExclusiveOr r1, r2\nr0 = Copy %0\n"},
        {0xC3, "%0 = BitwiseExclusiveOr r1, r2\n%1 = BitwiseNot %0\nr0 = Copy %1\n"},
        {0x0F, "%0 = BitwiseNot r1\nr0 = Copy %0\n"},
        {0x00, "r0 = Copy 0x0\n"},
        {0xFF, "r0 = Copy 0xFFFFFFFF\n"},
        {0xF0, "r0 = Copy r1\n"},
        // Found in attempt 1 (a and b swapped) and attempt 2 (a and c swapped): no operation.
        {0xCC, "r0 = Copy r2\n"},
        {0xAA, "r0 = Copy r3\n"},
        // Only the low 8 bits count.
        {0x13C, "%0 = BitwiseExclusiveOr r1, r2\nr0 = Copy %0\n"},
        // ~a & b is found in attempt 8, which inverts a; the inversion is the first operation.
        {0x0C, "%0 = BitwiseNot r1\n%1 = BitwiseAnd %0, r2\nr0 = Copy %1\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Table);
        EXPECT_EQ(ExpressionOf(test.Table), test.Expected);
    }
}

TEST_F(Lop3Test, FailedAttemptsLeaveTheirInversionsBehind) {
    // a & ~b & c (0x20) is no direct table in the first attempts; the inversions of attempts 8 to
    // 15 stay in the IR whether or not their attempt matched.
    std::string text = ExpressionOf(0x20);
    std::size_t nots = 0;
    for (std::size_t at = text.find("BitwiseNot"); at != std::string::npos; at = text.find("BitwiseNot", at + 1)) {
        nots++;
    }
    EXPECT_GT(nots, 1u) << text;

    // And the value is still right.
    Fresh();
    machine.Gpr[1] = A;
    machine.Gpr[2] = Bv;
    machine.Gpr[3] = Cv;
    Operand* result = Lop3Expression::GetFromTruthTable(Context(), Reg(1), Reg(2), Reg(3), 0x20);
    Shader::Translation::EmitterContextInsts::Copy(Context(), Reg(0), result);
    Run();
    EXPECT_EQ(machine.Gpr[0], 0x20202020u);
}

TEST_F(Lop3Test, PermuteTableMovesBitsToTheGivenPositions) {
    // Swap a and b; invert a; a bit-order reversal; the identity.
    EXPECT_EQ(Lop3Expression::PermuteTable(0xF0, 7, 6, 3, 2, 5, 4, 1, 0), 0xCC);
    EXPECT_EQ(Lop3Expression::PermuteTable(0xF0, 3, 2, 1, 0, 7, 6, 5, 4), 0x0F);
    EXPECT_EQ(Lop3Expression::PermuteTable(0x01, 0, 1, 2, 3, 4, 5, 6, 7), 0x80);
    EXPECT_EQ(Lop3Expression::PermuteTable(0x96, 7, 6, 5, 4, 3, 2, 1, 0), 0x96);
}

TEST_F(Lop3Test, GetExprKnowsTwentyTables) {
    int known = 0;
    for (int table = 0; table < 256; table++) {
        Fresh();
        Operand* result =
            Lop3Expression::GetExpr(static_cast<Lop3Expression::TruthTable>(table), Context(), Reg(1), Reg(2), Reg(3));
        if (result == nullptr) {
            EXPECT_TRUE(Context().Operations().empty()) << table;
            continue;
        }
        known++;
        machine.Gpr[1] = A;
        machine.Gpr[2] = Bv;
        machine.Gpr[3] = Cv;
        Shader::Translation::EmitterContextInsts::Copy(Context(), Reg(0), result);
        Run();
        EXPECT_EQ(machine.Gpr[0], static_cast<std::uint32_t>(table) * 0x01010101u) << table;
    }
    EXPECT_EQ(known, 20);
}

TEST_F(Lop3Test, RegisterFormWritesPredicateAndFlags) {
    // a ^ b ^ c with PredicateOp 3 (result != 0) into P2, and WriteCC with X.
    struct Case {
        std::uint32_t A, B, C;
        std::uint32_t OldZ;
        std::uint32_t Result, Pred, Z, N;
    };
    const Case cases[] = {
        {1, 2, 4, True, 7, True, 0, 0},
        {5, 5, 0, True, 0, 0, True, 0},
        {5, 5, 0, 0, 0, 0, 0, 0},
        {0x80000000u, 0, 0, True, 0x80000000u, True, 0, True},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = test.A;
        machine.Gpr[2] = test.B;
        machine.Gpr[3] = test.C;
        machine.Flags[0] = test.OldZ;
        Emit(R(Pattern::Lop3R, 0, 1, 2)
                 .Set(39, 8, 3)
                 .Set(28, 8, 0x96)
                 .Set(36, 2, 3)
                 .Set(48, 3, 2)
                 .SetBit(38, true)
                 .SetBit(47, true));
        Run();
        EXPECT_EQ(machine.Gpr[0], test.Result);
        EXPECT_EQ(machine.Predicates[2], test.Pred);
        EXPECT_EQ(machine.Flags[0], test.Z);
        EXPECT_EQ(machine.Flags[1], test.N);
    }
}

} // namespace
} // namespace IntegerEmitTest
