/*
 * Runs the same random operations on the flat pointer index and on a standard map and compares
 * them after each step, then checks the ordered map and set with pointer keys against sequences
 * worked out by hand. The seed is fixed, so the order of operations repeats between runs even if
 * the key addresses differ.
 */
#include "Common/InsertionOrderedMap.h"
#include "Common/InsertionOrderedSet.h"
#include "Common/PointerIndex.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Random adds, replacements, lookups and removals (null among the keys) across growth, against
// the standard map. The keys sit close together, as arena objects do, so probe runs collide and
// removals have entries to shift back.
TEST(PointerIndexTests, AgreesWithAStandardMapThroughAddsAndRemovals) {
    std::vector<std::uint64_t> objects(3000);
    Common::PointerIndex<std::uint64_t*> index;
    std::unordered_map<std::uint64_t*, std::size_t> reference;
    std::mt19937 random(11);
    auto pick = [&]() -> std::uint64_t* {
        // One more outcome than there are objects: of 0 to 3000, the last stands for null.
        std::size_t at = random() % (objects.size() + 1);
        return at == objects.size() ? nullptr : &objects[at];
    };
    for (int step = 0; step < 100000; step++) {
        std::uint64_t* key = pick();
        std::size_t value = random() % 1000;
        switch (random() % 4) {
        case 0: {
            // For a key already present, emplace must report false and keep the old value, so the
            // slot is compared with the reference entry and not with value.
            auto [slot, added] = index.emplace(key, value);
            auto expected = reference.emplace(key, value);
            ASSERT_EQ(added, expected.second);
            ASSERT_EQ(slot->second, expected.first->second);
            break;
        }
        case 1:
            index[key] = value;
            reference[key] = value;
            break;
        case 2:
            index.erase(key);
            reference.erase(key);
            break;
        default:
            break;
        }
        std::uint64_t* probe = pick();
        auto found = index.find(probe);
        ASSERT_EQ(found != index.end(), reference.contains(probe));
        if (found != index.end()) {
            ASSERT_EQ(found->first, probe);
            ASSERT_EQ(found->second, reference.at(probe));
        }
    }
    for (std::uint64_t& object : objects) {
        ASSERT_EQ(index.find(&object) != index.end(), reference.contains(&object));
    }

    // Taken before the clear: the copy must still hold the reference entries once the original is
    // emptied.
    Common::PointerIndex<std::uint64_t*> copy = index;
    index.clear();
    EXPECT_EQ(index.find(&objects[0]), index.end());
    EXPECT_EQ(index.find(nullptr), index.end());
    for (auto& [key, value] : reference) {
        ASSERT_NE(copy.find(key), copy.end());
        EXPECT_EQ(copy.find(key)->second, value);
    }
}

// The ordered containers keep order and positions with the flat index, null key included.
TEST(PointerIndexTests, OrderedContainersOfPointersKeepOrderAndPositions) {
    int objects[6] = {};
    Common::InsertionOrderedMap<int*, int> map;
    for (int i : {3, 0, 5, 1}) {
        map.set(&objects[i], i);
    }
    map.set(nullptr, -1);
    // The order goes from 3, 0, 5, 1, null to 3, 5, 1, null, and the first rekey puts 2 in the
    // place of 5. The second rekey fails because 5 is no longer a key.
    EXPECT_TRUE(map.erase(&objects[0]));
    EXPECT_TRUE(map.rekey(&objects[5], &objects[2]));
    EXPECT_FALSE(map.rekey(&objects[5], &objects[4]));
    std::vector<int*> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys, (std::vector<int*>{&objects[3], &objects[2], &objects[1], nullptr}));
    EXPECT_EQ(map.indexOf(nullptr), 3);
    EXPECT_EQ(map.indexOf(&objects[1]), 2);
    EXPECT_EQ(*map.find(&objects[2]), 5);

    Common::InsertionOrderedSet<int*> set;
    // A key added again after its removal goes to the end, while one still present keeps its
    // place. Round 0 leaves 1 2 3 4 5, round 1 leaves 2 3 4 5 0, and round 2 leaves 3 4 5 0 1.
    for (int round = 0; round < 3; round++) {
        for (int& object : objects) {
            set.add(&object);
        }
        set.remove(&objects[round]);
    }
    EXPECT_EQ(set.size(), 5u);
    EXPECT_FALSE(set.contains(&objects[2]));
    EXPECT_EQ(set.Snapshot(), (std::vector<int*>{&objects[3], &objects[4], &objects[5], &objects[0], &objects[1]}));
}

} // namespace
