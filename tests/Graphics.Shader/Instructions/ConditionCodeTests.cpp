/*
 * Checks how condition codes are turned into operations, both by running them and by reading the
 * emitted lines. Small programs are built from encoded CSET and CSETP words, then run on a
 * simulated machine for every code, flag combination and value of one predicate, with a C++ truth
 * function as the reference. The remaining tests fix the exact order of the operations and the
 * cases where the destination or the predicate is a special one.
 */
#include "FlowMemoryHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Strings = std::vector<std::string>;

// The hardware's condition-code tests over the flags; empty for the codes without a test.
std::optional<bool> ConditionModel(int code, bool z, bool n, bool c, bool v) {
    // Codes 24 to 29 reach the default and give no value, which lets the caller choose what they
    // count as. As an example, code 1 with N and V set and Z clear computes true != true, so it is
    // false.
    switch (code) {
    case 0:
        return false;
    case 1:
        return (n && !z) != v;
    case 2:
        return !n && z;
    case 3:
        return n != (z || v);
    case 4:
        return !((n != v) || z);
    case 5:
        return !z;
    case 6:
        return n == v;
    case 7:
        return !(n && z);
    case 8:
        return n && z;
    case 9:
        return n != v;
    case 10:
        return z;
    case 11:
        return (n != v) || z;
    case 12:
        return !n != (v || z);
    case 13:
        return n || !z;
    case 14:
        return (!n || z) != v;
    case 15:
        return true;
    case 16:
        return !v;
    case 17:
        return !c;
    case 18:
        return !n;
    case 19:
        return z || !c;
    case 20:
        return c && !z;
    case 21:
        return n;
    case 22:
        return c;
    case 23:
        return v;
    case 30:
        return n || z;
    case 31:
        return !(n || z);
    default:
        return std::nullopt;
    }
}

Word Cset(int rd, int ccc, int srcPred, int boolOp, bool bval = false, bool srcPredInv = false) {
    // The complemented source predicate, bit 42, and the result format, bit 44, are separate from
    // the condition. Predicate 7 stands for constant true.
    return Inst("0101000010011x")
        .Set(0, 8, rd)
        .Set(8, 5, ccc)
        .Set(39, 3, srcPred)
        .SetBit(42, srcPredInv)
        .SetBit(44, bval)
        .Set(45, 2, boolOp);
}

Word Csetp(int pd, int pdn, int ccc, int srcPred, int boolOp, bool srcPredInv = false) {
    // The two destinations are adjacent three-bit fields: pdn receives the combination made with
    // the complemented condition, and sits below pd.
    return Inst("0101000010100x")
        .Set(0, 3, pdn)
        .Set(3, 3, pd)
        .Set(8, 5, ccc)
        .Set(39, 3, srcPred)
        .SetBit(42, srcPredInv)
        .Set(45, 2, boolOp);
}

constexpr int And = 0;
constexpr int Or = 1;
constexpr int Xor = 2;

TEST(ConditionCodeTest, EveryCodeTestsTheFlagsLikeTheHardware) {
    for (int code = 0; code < 32; code++) {
        Program program;
        // Five instructions share one program and write different registers and predicates, so a
        // single run checks them all. Predicate 2 is an input only; none of them writes it.
        program.Emit({Cset(1, code, 7, And), Csetp(0, 1, code, 7, And), Cset(2, code, 7, And, true),
                      Cset(3, code, 2, Xor), Csetp(3, 4, code, 2, Or, true), Exit()});
        for (int flags = 0; flags < 16; flags++) {
            for (bool p2 : {false, true}) {
                // The loop counter's four bits are the flags: 5 means Z and C set, N and V clear.
                const bool z = flags & 1, n = flags & 2, c = flags & 4, v = flags & 8;
                SCOPED_TRACE(testing::Message()
                             << "code " << code << " Z" << z << " N" << n << " C" << c << " V" << v << " P2 " << p2);
                Machine machine;
                machine.SetFlag(0, z);
                machine.SetFlag(1, n);
                machine.SetFlag(2, c);
                machine.SetFlag(3, v);
                machine.SetPredicate(2, p2);
                program.Run(machine);

                // Codes without a test count as true here.
                const bool t = ConditionModel(code, z, n, c, v).value_or(true);
                EXPECT_EQ(machine.Gpr[1], t ? 0xFFFFFFFFu : 0u);
                EXPECT_EQ(machine.Predicate(0), t);
                EXPECT_EQ(machine.Predicate(1), !t);
                // With bit 44 set, true is written as 1.0f, whose bits are 0x3F800000, instead of
                // all ones.
                EXPECT_EQ(machine.Gpr[2], t ? 0x3F800000u : 0u);
                EXPECT_EQ(machine.Gpr[3], (t != p2) ? 0xFFFFFFFFu : 0u);
                EXPECT_EQ(machine.Predicate(3), t || !p2);
                // The complement applies to the condition before it is combined, not to the
                // result. With the condition true and P2 false, predicates 3 and 4 are both true.
                EXPECT_EQ(machine.Predicate(4), !t || !p2);
                // The flags are only read.
                EXPECT_EQ(machine.Flag(0), z);
                EXPECT_EQ(machine.Flag(3), v);
            }
        }
    }
}

TEST(ConditionCodeTest, OperationsAreAppendedInnermostFirstWithOperandsInTheOrderWritten) {
    struct Case {
        int Code;
        Strings Lines;
    };
    const Case cases[] = {
        {0, {"r1 = Copy 0x0"}},
        {1, {"%0 = BitwiseNot Z", "%1 = BitwiseAnd N, %0", "%2 = BitwiseExclusiveOr %1, V", "r1 = Copy %2"}},
        {12, {"%0 = BitwiseNot N", "%1 = BitwiseOr V, Z", "%2 = BitwiseExclusiveOr %0, %1", "r1 = Copy %2"}},
        {22, {"r1 = Copy C"}},
        {27, {"r1 = Copy 0xFFFFFFFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        Program program;
        // Boolean operation 3 adds no combining step here, so the copy takes the condition itself.
        program.Emit({Cset(1, c.Code, 7, 3), Exit()});
        Strings lines = program.Lines();
        // The two extra lines are the opening label and the return, which the slice below cuts
        // off. The size must match first, or the slice could be taken from too short a list.
        ASSERT_EQ(lines.size(), c.Lines.size() + 2);
        EXPECT_EQ(Strings(lines.begin() + 1, lines.end() - 1), c.Lines);
    }
}

TEST(ConditionCodeTest, CsetToTheZeroRegisterKeepsTheConditionButDropsTheCopy) {
    Program program;
    // Register 255 discards the result. The AND with all ones is the combination with predicate 7,
    // and it still appears.
    program.Emit({Cset(255, 9, 7, And), Exit()});
    EXPECT_EQ(program.Lines(),
              (Strings{"L0 = MarkLabel", "%0 = BitwiseExclusiveOr N, V", "%1 = BitwiseAnd %0, 0xFFFFFFFF", "Return"}));
}

TEST(ConditionCodeTest, CsetpAlwaysWithTheTruePredicateWritesTrueAndFalse) {
    // Predicate 5 starts out true, so finding it false shows that the second destination was
    // really written.
    WordsRun run = RunWords({Csetp(2, 5, 15, 7, And)}, [](Machine& m) { m.SetPredicate(5, true); });
    EXPECT_TRUE(run.State.Predicate(2));
    EXPECT_FALSE(run.State.Predicate(5));
}

} // namespace
