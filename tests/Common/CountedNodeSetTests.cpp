#include "Common/Arena.h"
#include "Common/CountedNodeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

Common::Arena& TestArena() {
    static Common::Arena arena;
    return arena;
}

// Outgrown arrays are reused, so a set that kept reading an array it gave back would show here.
struct ArenaStorage {
    static void* Allocate(std::size_t bytes, std::size_t align) { return TestArena().AllocateReusable(bytes, align); }
    static void Release(void* array, std::size_t bytes) { TestArena().Recycle(array, bytes); }
    template <typename T> static T* New() { return TestArena().New<T>(); }
};

using Set = Common::CountedNodeSet<int*, ArenaStorage>;
static_assert(std::is_trivially_destructible_v<Set>);
// Every operand and local variable holds one or two: their size is the translation's size.
static_assert(sizeof(Set) == 3 * sizeof(void*));

// The plain meaning of the set: (node, reads) pairs in first-read order, a pair leaving with its
// last read.
struct Reference {
    std::vector<std::pair<int*, std::int32_t>> entries;

    void Add(int* node) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.first == node; });
        if (it != entries.end()) {
            it->second++;
        } else {
            entries.emplace_back(node, 1);
        }
    }
    bool Remove(int* node, bool all) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.first == node; });
        if (it == entries.end()) {
            return false;
        }
        if (all || --it->second == 0) {
            entries.erase(it);
        }
        return true;
    }
};

void ExpectSame(const Set& set, const Reference& reference) {
    std::vector<int*> expected;
    for (const auto& [node, reads] : reference.entries) {
        expected.push_back(node);
        ASSERT_EQ(set.ReadCount(node), reads);
    }
    std::vector<int*> copy{nullptr};
    ASSERT_EQ(set.Snapshot(copy), expected);
    ASSERT_EQ(std::vector<int*>(set.begin(), set.end()), expected);
    ASSERT_EQ(set.Count(), static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(set.First(), expected.empty() ? nullptr : expected.front());
    for (std::size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(set.At(static_cast<std::int32_t>(i)), expected[i]);
    }
}

// Random edits at every size the set switches representation (inline, heap, hashed, compacted)
// keep the order, the counts and membership of the plain model.
TEST(CountedNodeSet, MatchesThePlainModelAcrossSizes) {
    std::vector<int> nodes(200);
    for (int universe : {1, 3, 9, 40, 200}) {
        SCOPED_TRACE(universe);
        std::mt19937 random(static_cast<unsigned>(universe));
        Set set;
        Reference reference;
        for (int step = 0; step < 4000; step++) {
            int* node = &nodes[random() % static_cast<unsigned>(universe)];
            switch (random() % 7) {
            case 0:
                ASSERT_EQ(set.RemoveAll(node), reference.Remove(node, true));
                break;
            case 1:
            case 2:
                ASSERT_EQ(set.Remove(node), reference.Remove(node, false));
                break;
            default:
                set.Add(node);
                reference.Add(node);
                break;
            }
            ASSERT_EQ(set.Contains(node), set.ReadCount(node) > 0);
            if (step % 97 == 0) {
                ExpectSame(set, reference);
                Set copy = set;
                ExpectSame(copy, reference);
            }
        }
        ExpectSame(set, reference);
        set.Clear();
        EXPECT_TRUE(set.IsEmpty());
        EXPECT_EQ(set.begin(), set.end());
    }
}

// Emptying a large set from the front, the way a copy propagation re-points every reader, keeps
// the rest in order at every step.
TEST(CountedNodeSet, DrainingFromTheFrontKeepsTheRestInOrder) {
    std::vector<int> nodes(5000);
    Set set;
    for (int& node : nodes) {
        set.Add(&node);
    }
    for (std::size_t i = 0; i < nodes.size(); i++) {
        ASSERT_EQ(set.First(), &nodes[i]);
        ASSERT_TRUE(set.Remove(&nodes[i]));
        ASSERT_FALSE(set.Contains(&nodes[i]));
        if (i + 1 < nodes.size()) {
            ASSERT_TRUE(set.Contains(&nodes.back()));
        }
    }
    EXPECT_TRUE(set.IsEmpty());
}

} // namespace
