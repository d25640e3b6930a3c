/*
 * Checks the arena's ownership rules, then the text formatting and the exception reports built on
 * top of plain strings. The arena tests compare raw addresses: a block counts as reused only when
 * a later request returns the same pointer. The arenas are local to each test, so no state passes
 * from one test to the next.
 */
#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts destructor runs through a pointer, so the counter must outlive the arena. The vector
// makes each object own heap memory, which is released only if its destructor really runs.
struct Counted {
    explicit Counted(int* counter) : counter(counter) {}
    ~Counted() { (*counter)++; }
    int* counter;
    std::vector<int> payload{1, 2, 3};
};

TEST(Arena, ObjectsKeepTheirAddressesAndAreDestroyedWithTheArena) {
    int destroyed = 0;
    {
        Common::Arena arena;
        std::vector<Counted*> objects;
        for (int i = 0; i < 10000; i++) {
            objects.push_back(arena.New<Counted>(&destroyed));
        }
        auto* big = static_cast<char*>(arena.Allocate(1 << 20, 16));
        // Touching the last byte shows that the whole mebibyte is usable, not just its start.
        big[(1 << 20) - 1] = 1;
        EXPECT_EQ(objects[0]->payload.size(), 3u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 10000);
}

TEST(Arena, GivenBackBlocksAreHandedOutAgainOnlyByTheirOwnArenaAndOnlyOnce) {
    Common::Arena own;
    Common::Arena other;
    void* block = own.AllocateReusable(64, 8);
    EXPECT_TRUE(own.Owns(block, 64));
    EXPECT_FALSE(other.Owns(block, 64));

    other.Recycle(block, 64); // not its memory: ignored
    EXPECT_NE(other.AllocateReusable(64, 8), block);

    own.Recycle(block, 64);
    // A waiting block of 64 bytes does not serve a request for 32; only the same size gets it
    // back, and the request after that gets another block.
    EXPECT_NE(own.AllocateReusable(32, 8), block);
    EXPECT_EQ(own.AllocateReusable(64, 8), block);
    EXPECT_NE(own.AllocateReusable(64, 8), block);

    // Only power-of-two sizes are kept.
    void* odd = own.AllocateReusable(48, 8);
    own.Recycle(odd, 48);
    EXPECT_NE(own.AllocateReusable(48, 8), odd);

#ifdef MORVANE_ARENA_POISONS
    // While it waits, a given-back block is out of bounds for everyone.
    auto* waiting = static_cast<volatile char*>(own.AllocateReusable(256, 8));
    own.Recycle(const_cast<char*>(waiting), 256);
    // The write happens in the death test's child process, so the test itself goes on.
    EXPECT_DEATH(waiting[100] = 1, "use-after-poison");
#endif

    // A reset forgets what was given back.
    void* kept = own.AllocateReusable(128, 8);
    own.Recycle(kept, 128);
    own.Reset();
    EXPECT_FALSE(own.Owns(kept, 128));
    // Writing the last byte shows that memory handed out after the reset is usable again.
    static_cast<char*>(own.AllocateReusable(128, 8))[127] = 1;
}

TEST(StringFormat, HexIsUpperCaseAndPadded) {
    EXPECT_EQ(Common::StringFormat::Hex(0x5A), "5A");
    // The width is a minimum number of digits, filled with zeros on the left.
    EXPECT_EQ(Common::StringFormat::Hex(0xab, 6), "0000AB");
    EXPECT_EQ(Common::StringFormat::Hex(0xFFFFFFFFFFFFFFFFull, 16), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Common::StringFormat::Dec(-2147483648LL), "-2147483648");
    EXPECT_EQ(Common::StringFormat::Format("'{0}' cannot be greater than {1}.", {"a", "7"}),
              "'a' cannot be greater than 7.");
}

TEST(Exception, ReportsKindAndFirstLine) {
    Common::ArgumentOutOfRangeException e("Bad value\nsecond line");
    EXPECT_EQ(e.Report(), "ArgumentOutOfRangeException: Bad value");
    EXPECT_EQ(Common::IndexOutOfRangeException().Message(), "Index was outside the bounds of the array.");
    try {
        // Catching by the base type checks the inheritance, and the kind must still name the
        // derived type.
        throw Common::ArgumentOutOfRangeException("x");
    } catch (const Common::ArgumentException& caught) {
        EXPECT_EQ(caught.Kind(), "ArgumentOutOfRangeException");
    }
}

} // namespace
