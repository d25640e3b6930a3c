/*
 * Runs the flat hash map, and the insertion-ordered containers, through edits whose outcome is
 * known from a standard map or worked out by hand. The random tests apply each edit to both maps
 * and compare results along the way and again at the end, so an entry lost during growth or
 * removal shows up. The generators have fixed seeds, which makes a failure repeatable. Null and
 * zero keys get special attention, because they must work as ordinary keys.
 */
#include "Common/FlatMap.h"
#include "Common/InsertionOrderedMap.h"
#include "Common/InsertionOrderedSet.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Random adds, replacements, lookups and removals (null among the keys) across growth, against
// the standard map. The keys sit close together, as arena objects do, so probe runs collide and
// removals have entries to shift back.
TEST(FlatMapTests, AgreesWithAStandardMapThroughAddsAndRemovals) {
    // The vector is never resized, so the addresses used as keys stay valid for the whole test.
    std::vector<std::uint64_t> objects(3000);
    Common::FlatMap<std::uint64_t*, std::size_t> index;
    std::unordered_map<std::uint64_t*, std::size_t> reference;
    std::mt19937 random(11);
    auto pick = [&]() -> std::uint64_t* {
        // One value past the last index stands for the null key, so null comes up about once in
        // 3001 picks.
        std::size_t at = random() % (objects.size() + 1);
        return at == objects.size() ? nullptr : &objects[at];
    };
    for (int step = 0; step < 100000; step++) {
        std::uint64_t* key = pick();
        std::size_t value = random() % 1000;
        switch (random() % 4) {
        case 0: {
            // An existing key keeps its old value and is reported as not added, so the slot is
            // compared with the reference's value and not with the new one.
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
        // The lookup uses a key picked independently of the edit, so damage to unrelated entries
        // is noticed too.
        std::uint64_t* probe = pick();
        auto found = index.find(probe);
        ASSERT_EQ(found != index.end(), reference.contains(probe));
        if (found != index.end()) {
            ASSERT_EQ(found->first, probe);
            ASSERT_EQ(found->second, reference.at(probe));
        }
    }
    // Asks for every object, so keys that should be gone are checked as well as those that should
    // remain.
    for (std::uint64_t& object : objects) {
        ASSERT_EQ(index.find(&object) != index.end(), reference.contains(&object));
    }

    // The original is cleared before the copy is read; a copy sharing its storage would lose its
    // entries here.
    Common::FlatMap<std::uint64_t*, std::size_t> copy = index;
    index.clear();
    EXPECT_EQ(index.find(&objects[0]), index.end());
    EXPECT_EQ(index.find(nullptr), index.end());
    for (auto& [key, value] : reference) {
        ASSERT_NE(copy.find(key), copy.end());
        EXPECT_EQ(copy.find(key)->second, value);
    }
}

// The ordered containers keep order and positions with the flat index, null key included.
TEST(FlatMapTests, OrderedContainersOfPointersKeepOrderAndPositions) {
    int objects[6] = {};
    Common::InsertionOrderedMap<int*, int> map;
    for (int i : {3, 0, 5, 1}) {
        map.set(&objects[i], i);
    }
    map.set(nullptr, -1);
    EXPECT_TRUE(map.erase(&objects[0]));
    // Rekeying keeps both the position and the value: object 2 takes the third place of object 5,
    // which becomes the second once object 0 is erased, and still maps to 5.
    EXPECT_TRUE(map.rekey(&objects[5], &objects[2]));
    // Object 5 is no longer a key, so there is nothing to rename.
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
    // Each round adds back what the last one removed, at the end. The order after each round is 1
    // 2 3 4 5, then 2 3 4 5 0, then 3 4 5 0 1.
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

// Values that own memory survive growth by moving, and integer keys work as pointers do, the
// zero key (a free slot in the array) included.
TEST(FlatMapTests, OwningValuesAndIntegerKeysAcrossGrowth) {
    std::vector<std::uint64_t> objects(50000);
    Common::FlatMap<std::uint64_t*, std::vector<int>> map;
    std::unordered_map<std::uint64_t*, std::vector<int>> reference;
    Common::FlatMap<std::uint64_t, int> numbers;
    std::unordered_map<std::uint64_t, int> numbersReference;
    std::mt19937 random(7);
    for (int step = 0; step < 200000; step++) {
        std::uint64_t* key = &objects[random() % objects.size()];
        int value = static_cast<int>(random() % 1000);
        if (random() % 2 == 0) {
            // A missing key starts with an empty vector; an existing one keeps its elements and
            // grows by one.
            map[key].push_back(value);
            reference[key].push_back(value);
        } else {
            ASSERT_EQ(map.emplace(key, std::vector<int>{value}).second,
                      reference.emplace(key, std::vector<int>{value}).second);
        }
        // Block addresses: multiples of eight from zero, as the emitter's labels are.
        std::uint64_t number = (random() % 20000) * 8;
        if (random() % 3 == 0) {
            numbers.erase(number);
            numbersReference.erase(number);
        } else {
            // Adding to the old value relies on a missing key starting at zero. A number erased
            // and added again must therefore not bring back its former sum.
            numbers[number] += value;
            numbersReference[number] += value;
        }
    }
    ASSERT_EQ(map.size(), reference.size());
    for (auto& [key, values] : reference) {
        ASSERT_EQ(map.at(key), values);
    }
    ASSERT_EQ(numbers.size(), numbersReference.size());
    // Walks every possible number from 0 to 159992, so erased ones must be absent.
    for (std::uint64_t number = 0; number < 20000 * 8; number += 8) {
        auto found = numbers.find(number);
        ASSERT_EQ(found != numbers.end(), numbersReference.contains(number));
        if (found != numbers.end()) {
            ASSERT_EQ(found->second, numbersReference.at(number));
        }
    }
}

TEST(FlatMapTests, MissingKeysEmptyMapsAndClear) {
    int a = 0;
    int b = 0;
    Common::FlatMap<int*, int> map;
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(&a));
    EXPECT_FALSE(map.contains(nullptr));
    EXPECT_THROW((void)map.at(&a), std::out_of_range);

    // Reserving makes room but adds no entries, so lookups must still fail.
    map.reserve(1000);
    EXPECT_FALSE(map.contains(&a));
    map[&a] = 3;
    map[nullptr] = 7;
    EXPECT_EQ(map.at(&a), 3);
    EXPECT_EQ(map.at(nullptr), 7);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_FALSE(map.contains(&b));
    EXPECT_FALSE(map.emplace(&a, 4).second);
    EXPECT_EQ(map.at(&a), 3);

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(&a));
    // Clearing must drop the null key along with the others.
    EXPECT_FALSE(map.contains(nullptr));
    // The map has to be usable after clearing, with the size counted from zero again.
    map[&b] = 5;
    EXPECT_EQ(map.at(&b), 5);
    EXPECT_EQ(map.size(), 1u);
}

} // namespace
