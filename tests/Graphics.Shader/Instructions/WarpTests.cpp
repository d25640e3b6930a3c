#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace IntegerEmitTest {
namespace {

constexpr std::string_view VotePattern = "0101000011011x";
constexpr std::string_view ShflPattern = "1110111100010x";
constexpr std::string_view FswzaddPattern = "0101000011111x";

Word Vote(int mode, int rd, int pd, int srcPred, bool srcPredInv = false) {
    return Op(VotePattern).Set(0, 8, rd).Set(39, 3, srcPred).SetBit(42, srcPredInv).Set(45, 3, pd).Set(48, 2, mode);
}

class WarpTest : public EmitFixture {
protected:
    std::string EmitDump(const Word& word, std::int32_t subgroupSize) {
        Fresh();
        accessor.HostSubgroupSize = subgroupSize;
        Emit(word);
        return Dump();
    }
};

// One line per appended operation of a ballot of p1 into %<first> onwards, for a host subgroup
// of the given size; the lines are those the warp's 32-bit mask is built from.
struct VoteCase {
    int Mode;
    int Rd;
    std::int32_t SubgroupSize;
    std::string Expected;
};

TEST_F(WarpTest, VoteVotesOnTheHostOrOnTheWarpsWordOfWiderBallots) {
    const VoteCase cases[] = {
        // Warp-sized hosts vote directly; the ballot for Rd comes after the vote, both before Pd
        // is written.
        {0, RZ, 32, "%0 = VoteAll p1\np2 = Copy %0\n"},
        {1, RZ, 16, "%0 = VoteAny p1\np2 = Copy %0\n"},
        {2, 5, 32, "%0 = VoteAllEqual p1\n%1 = Ballot p1\np2 = Copy %0\nr5 = Copy %1\n"},
        // 64 lanes: each half of the host subgroup sees its own word; All compares with a second
        // ballot of the constant true.
        {0, RZ, 64,
         "%0 = Load<Input> 0x1C\n%1 = Ballot p1\n%2 = Ballot #1 p1\n%3 = BitwiseAnd %0, 0x20\n"
         "%4 = ConditionalSelect %3, %2, %1\n"
         "%5 = Load<Input> 0x1C\n%6 = Ballot 0xFFFFFFFF\n%7 = Ballot #1 0xFFFFFFFF\n%8 = BitwiseAnd %5, 0x20\n"
         "%9 = ConditionalSelect %8, %7, %6\n%10 = CompareEqual %4, %9\np2 = Copy %10\n"},
        {1, RZ, 64,
         "%0 = Load<Input> 0x1C\n%1 = Ballot p1\n%2 = Ballot #1 p1\n%3 = BitwiseAnd %0, 0x20\n"
         "%4 = ConditionalSelect %3, %2, %1\n%5 = CompareNotEqual %4, 0x0\np2 = Copy %5\n"},
        {2, RZ, 64,
         "%0 = Load<Input> 0x1C\n%1 = Ballot p1\n%2 = Ballot #1 p1\n%3 = BitwiseAnd %0, 0x20\n"
         "%4 = ConditionalSelect %3, %2, %1\n"
         "%5 = Load<Input> 0x1C\n%6 = Ballot 0xFFFFFFFF\n%7 = Ballot #1 0xFFFFFFFF\n%8 = BitwiseAnd %5, 0x20\n"
         "%9 = ConditionalSelect %8, %7, %6\n%10 = CompareEqual %4, %9\n%11 = CompareEqual %4, 0x0\n"
         "%12 = BitwiseOr %10, %11\np2 = Copy %12\n"},
        // 128 lanes: word lane / 32 of four ballots.
        {1, RZ, 128,
         "%0 = Load<Input> 0x1C\n%1 = ShiftRightU32 %0, 0x5\n%2 = Ballot p1\n"
         "%3 = CompareEqual %1, 0x1\n%4 = Ballot #1 p1\n%5 = ConditionalSelect %3, %4, %2\n"
         "%6 = CompareEqual %1, 0x2\n%7 = Ballot #2 p1\n%8 = ConditionalSelect %6, %7, %5\n"
         "%9 = CompareEqual %1, 0x3\n%10 = Ballot #3 p1\n%11 = ConditionalSelect %9, %10, %8\n"
         "%12 = CompareNotEqual %11, 0x0\np2 = Copy %12\n"},
    };
    for (const VoteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " rd " << c.Rd << " subgroup " << c.SubgroupSize);
        EXPECT_EQ(EmitDump(Vote(c.Mode, c.Rd, 2, 1), c.SubgroupSize), c.Expected);
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

TEST_F(WarpTest, VoteReadsTheInvertedPredicateAndWritesNothingToPt) {
    EXPECT_EQ(EmitDump(Vote(0, 7, PT, 3, true), 32),
              "%0 = BitwiseNot p3\n%1 = VoteAll %0\n%2 = Ballot %0\nr7 = Copy %2\n");
}

TEST_F(WarpTest, VoteModeThreeLogsAndStillWritesTheBallot) {
    EXPECT_EQ(EmitDump(Vote(3, 4, 2, 1), 32), "%0 = Ballot p1\nr4 = Copy %0\n");
    EXPECT_EQ(accessor.LogLines, (std::vector<std::string>{"Invalid vote operation: 3."}));

    // A wide host builds the ballot for the vote before it knows the mode is invalid.
    EXPECT_EQ(EmitDump(Vote(3, RZ, 2, 1), 64), "%0 = Load<Input> 0x1C\n%1 = Ballot p1\n%2 = Ballot #1 p1\n"
                                               "%3 = BitwiseAnd %0, 0x20\n%4 = ConditionalSelect %3, %2, %1\n");
    EXPECT_EQ(accessor.LogLines, (std::vector<std::string>{"Invalid vote operation: 3."}));
}

TEST_F(WarpTest, ShflTakesImmediateOrRegisterLaneAndClampAndWritesTheValidityPredicate) {
    struct ShflCase {
        int Mode;
        bool BImm;
        bool CImm;
        int Pd;
        std::string Expected;
    };
    const ShflCase cases[] = {
        {0, true, true, 3, "%0, %1 = Shuffle r1, 0x1F, 0x1C1F\nr2 = Copy %0\np3 = Copy %1\n"},
        {1, false, true, 3, "%0, %1 = ShuffleUp r1, r4, 0x1C1F\nr2 = Copy %0\np3 = Copy %1\n"},
        {2, true, false, 3, "%0, %1 = ShuffleDown r1, 0x1F, r5\nr2 = Copy %0\np3 = Copy %1\n"},
        // The validity of a lane read into PT is dropped.
        {3, false, false, PT, "%0, %1 = ShuffleXor r1, r4, r5\nr2 = Copy %0\n"},
    };
    for (const ShflCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        Word word = Op(ShflPattern).Set(0, 8, 2).Set(8, 8, 1).Set(30, 2, c.Mode).Set(48, 3, c.Pd);
        // Immediates at their widest: 5 bits of lane, 13 bits of clamp and segment mask.
        word = c.BImm ? word.SetBit(28, true).Set(20, 5, 0x1F).Set(25, 3, 7) : word.Set(20, 8, 4);
        word = c.CImm ? word.SetBit(29, true).Set(34, 13, 0x1C1F) : word.Set(39, 8, 5);
        EXPECT_EQ(EmitDump(word, 32), c.Expected);
    }
}

TEST_F(WarpTest, FswzaddPassesTheMaskAndItsFlagsTestTheDestination) {
    Word word = Op(FswzaddPattern).Set(0, 8, 3).Set(8, 8, 1).Set(20, 8, 2).Set(28, 8, 0xE4);
    EXPECT_EQ(EmitDump(word, 32), "%0 = SwizzleAdd r1, r2, 0xE4\nr3 = Copy %0\n");

    EXPECT_EQ(EmitDump(word.SetBit(47, true), 32), "%0 = SwizzleAdd r1, r2, 0xE4\nr3 = Copy %0\n"
                                                   "%1 = CompareEqual|FP32 r3, 0x0\nZ = Copy %1\n"
                                                   "%2 = CompareLess|FP32 r3, 0x0\nN = Copy %2\n");

    // Into RZ the flags compare the constant 0: Z is set and N cleared.
    Fresh();
    Emit(word.Set(0, 8, RZ).SetBit(47, true));
    std::vector<Shader::IR::Operation*> flags(Context().Operations().begin() + 1, Context().Operations().end());
    machine.Flags = {0, True, 0, 0};
    machine.Run(flags);
    EXPECT_EQ(machine.Flags[0], True);
    EXPECT_EQ(machine.Flags[1], 0u);
}

} // namespace
} // namespace IntegerEmitTest
