/*
 * Checks two instructions that fold three predicates with two operations, one writing a register
 * and the other a pair of predicates. A shared helper encodes the sources and operations, and each
 * encoder adds its own destinations. The first test runs every mix of inversions, operations and
 * input values and compares the machine with a plain C++ model. The last compares the emitted
 * operations line by line, because the final values alone do not show when each source is read.
 */
#include "FlowMemoryHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Strings = std::vector<std::string>;

struct Sources {
    int A;
    bool NotA;
    int B;
    bool NotB;
    int C;
    bool NotC;
};

// Each predicate number takes three bits and its inversion flag the bit right above: A = 1 with
// NotA gives 0x1000 + 0x8000 = 0x9000.
Word WithSources(Word word, const Sources& s, int firstOp, int secondOp) {
    return word.Set(12, 3, s.A)
        .SetBit(15, s.NotA)
        .Set(24, 2, firstOp)
        .Set(29, 3, s.B)
        .SetBit(32, s.NotB)
        .Set(39, 3, s.C)
        .SetBit(42, s.NotC)
        .Set(45, 2, secondOp);
}

// Bit 44 picks how true looks in the register: all ones when clear, the float 1.0 (0x3F800000)
// when set. False is 0 either way.
Word Pset(int rd, const Sources& s, int firstOp, int secondOp, bool bval) {
    return WithSources(Inst("0101000010001x").Set(0, 8, rd).SetBit(44, bval), s, firstOp, secondOp);
}

// The complement's destination sits below the main one: pd 4 and pdn 5 give the low bits (4 << 3)
// + 5 = 0x25.
Word Psetp(int pd, int pdn, const Sources& s, int firstOp, int secondOp) {
    return WithSources(Inst("0101000010010x").Set(0, 3, pdn).Set(3, 3, pd), s, firstOp, secondOp);
}

// AND, OR, XOR; 3 takes the first operand alone.
bool Combine(int op, bool a, bool b) {
    switch (op) {
    case 0:
        return a && b;
    case 1:
        return a || b;
    case 2:
        return a != b;
    default:
        return a;
    }
}

TEST(PredicateTest, PsetAndPsetpCombineThreePredicatesWithTwoOperations) {
    for (int inversions = 0; inversions < 8; inversions++) {
        for (int firstOp = 0; firstOp < 4; firstOp++) {
            for (int secondOp = 0; secondOp < 4; secondOp++) {
                const Sources s{1, (inversions & 1) != 0, 2, (inversions & 2) != 0, 3, (inversions & 4) != 0};
                Program program;
                // One program serves all eight input values, so the three instructions need
                // separate destinations, none of them a source predicate.
                program.Emit({Pset(10, s, firstOp, secondOp, false), Pset(11, s, firstOp, secondOp, true),
                              Psetp(4, 5, s, firstOp, secondOp), Exit()});
                for (int values = 0; values < 8; values++) {
                    SCOPED_TRACE(testing::Message() << "inversions " << inversions << " ops " << firstOp << ","
                                                    << secondOp << " values " << values);
                    Machine machine;
                    machine.SetPredicate(1, values & 1);
                    machine.SetPredicate(2, values & 2);
                    machine.SetPredicate(3, values & 4);
                    program.Run(machine);

                    // Comparing with the flag inverts the value when the flag is set. With
                    // inversions 1, operations 0 and 1 and values 2, a and b are true and c is
                    // false: first is true, result is true, and p5 gets !true || false = false.
                    const bool a = ((values & 1) != 0) != s.NotA;
                    const bool b = ((values & 2) != 0) != s.NotB;
                    const bool c = ((values & 4) != 0) != s.NotC;
                    const bool first = Combine(firstOp, a, b);
                    const bool result = Combine(secondOp, first, c);
                    EXPECT_EQ(machine.Gpr[10], result ? 0xFFFFFFFFu : 0u);
                    EXPECT_EQ(machine.Gpr[11], result ? 0x3F800000u : 0u);
                    EXPECT_EQ(machine.Predicate(4), result);
                    // Only the first operation's result is complemented, not the whole: with AND
                    // second and c false, p4 and p5 are both false.
                    EXPECT_EQ(machine.Predicate(5), Combine(secondOp, !first, c));
                }
            }
        }
    }
}

TEST(PredicateTest, PsetpWithTheTruePredicateEverywhereWritesTrueAndFalse) {
    const Sources all{7, false, 7, false, 7, false};
    // p1 starts out true, so the false found there afterwards must have been written by the
    // instruction.
    WordsRun run = RunWords({Psetp(0, 1, all, 0, 0)}, [](Machine& m) { m.SetPredicate(1, true); });
    EXPECT_TRUE(run.State.Predicate(0));
    EXPECT_FALSE(run.State.Predicate(1));
}

TEST(PredicateTest, PsetReadsItsPredicatesFirstWhilePsetpReadsTheThirdAfterTheComplement) {
    const Sources s{1, true, 2, false, 3, true};
    Program program;
    program.Emit({Pset(1, s, 0, 1, false), Psetp(4, 5, s, 0, 1), Exit()});
    // The comparison is exact, so operation order and temporary numbering count too. The
    // complement of p3 comes before the AND in the first instruction and after the complement of
    // the AND in the second, where %8 and %9 share it.
    EXPECT_EQ(program.Lines(), (Strings{
                                   "L0 = MarkLabel",
                                   "%0 = BitwiseNot p1",
                                   "%1 = BitwiseNot p3",
                                   "%2 = BitwiseAnd %0, p2",
                                   "%3 = BitwiseOr %2, %1",
                                   "r1 = Copy %3",
                                   "%4 = BitwiseNot p1",
                                   "%5 = BitwiseAnd %4, p2",
                                   "%6 = BitwiseNot %5",
                                   "%7 = BitwiseNot p3",
                                   "%8 = BitwiseOr %5, %7",
                                   "%9 = BitwiseOr %6, %7",
                                   "p4 = Copy %8",
                                   "p5 = Copy %9",
                                   "Return",
                               }));
}

} // namespace
