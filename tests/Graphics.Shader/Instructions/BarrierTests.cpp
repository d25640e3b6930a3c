/*
 * Encodes the three barrier instructions bit by bit, emits each one and compares the dumped
 * operations and the accessor's log with what its mode or level should give. The tests that loop
 * call Fresh before each Emit, so that neither operations nor log lines carry over from the
 * previous value.
 */
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace IntegerEmitTest {
namespace {

constexpr std::string_view BarPattern = "1111000010101x";
constexpr std::string_view MembarPattern = "1110111110011x";
constexpr std::string_view DepbarPattern = "1111000011110x";

using Strings = std::vector<std::string>;

class BarrierTest : public EmitFixture {};

TEST_F(BarrierTest, BarSyncWaitsForTheGroupAndOtherModesAreLoggedAndDropped) {
    // The barrier number and thread count fields do not matter.
    Emit(Op(BarPattern).Set(8, 8, 5).Set(20, 12, 0xFFF).Set(32, 3, 0));
    EXPECT_EQ(Dump(), "Barrier\n");
    EXPECT_TRUE(accessor.LogLines.empty());

    // Mode 0 is the one that emits, so the texts start at mode 1: mode 4 reads index 3, "SyncAll".
    // Modes 5 to 7 are logged as plain numbers.
    const char* const texts[] = {"Arv", "Red", "Scan", "SyncAll", "5", "6", "7"};
    for (int mode = 1; mode < 8; mode++) {
        SCOPED_TRACE(mode);
        Fresh();
        Emit(Op(BarPattern).Set(32, 3, mode));
        EXPECT_EQ(Dump(), "");
        EXPECT_EQ(accessor.LogLines, Strings{std::string("Invalid barrier mode: ") + texts[mode - 1] + "."});
    }
}

TEST_F(BarrierTest, MembarIsAGroupBarrierAtLevelZeroAndAMemoryBarrierAbove) {
    const char* const expected[] = {"GroupMemoryBarrier\n", "MemoryBarrier\n", "MemoryBarrier\n", "MemoryBarrier\n"};
    // Levels 0 to 3 are all the values the two-bit field can hold.
    for (int level = 0; level < 4; level++) {
        SCOPED_TRACE(level);
        Fresh();
        Emit(Op(MembarPattern).Set(8, 2, level));
        EXPECT_EQ(Dump(), expected[level]);
    }
}

TEST_F(BarrierTest, DepbarEmitsNothing) {
    // The low twenty bits are all set, so the result does not depend on those fields being zero.
    Emit(Op(DepbarPattern).Set(0, 20, 0xFFFFF));
    EXPECT_TRUE(Context().Operations().empty());
    EXPECT_TRUE(accessor.LogLines.empty());
}

} // namespace
} // namespace IntegerEmitTest
