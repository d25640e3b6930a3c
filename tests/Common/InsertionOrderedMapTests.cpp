/*
 * Checks that the insertion-ordered map and set keep their sequence through replacement, renaming
 * and removal. Each test compares the full sequence with one worked out by hand, then asks for
 * single keys, because the sequence and the key index can go wrong separately.
 */
#include "Common/InsertionOrderedMap.h"
#include "Common/InsertionOrderedSet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

template <typename Map> std::vector<int> Keys(const Map& map) {
    std::vector<int> keys;
    for (const auto& [k, v] : map) {
        keys.push_back(k);
    }
    return keys;
}

TEST(InsertionOrderedMap, EnumeratesInFirstInsertionOrderAndReplacesInPlace) {
    Common::InsertionOrderedMap<int, std::string> map;
    map.set(30, "a");
    map.set(10, "b");
    map.set(20, "c");
    // False means the key was already there: the value is replaced, but 10 keeps its second place.
    EXPECT_FALSE(map.set(10, "B"));
    EXPECT_EQ(Keys(map), (std::vector<int>{30, 10, 20}));
    EXPECT_EQ(*map.find(10), "B");
    EXPECT_FALSE(map.tryAdd(20, "x"));
    EXPECT_EQ(*map.find(20), "c");
}

TEST(InsertionOrderedMap, EraseAndRekeyKeepTheOrderOfTheRest) {
    Common::InsertionOrderedMap<int, int> map;
    for (int i = 0; i < 5; i++) {
        map.set(i, i * 10);
    }
    map.erase(1);
    // Erasing 1 leaves 0 2 3 4, and the rename puts 7 where 3 was. The next rename is refused
    // because 7 is taken, and 0 stays.
    EXPECT_TRUE(map.rekey(3, 7));
    EXPECT_FALSE(map.rekey(0, 7));
    EXPECT_EQ(Keys(map), (std::vector<int>{0, 2, 7, 4}));
    EXPECT_EQ(*map.find(7), 30);
    EXPECT_EQ(map.indexOf(4), 3);
    EXPECT_EQ(map.find(3), nullptr);
}

TEST(InsertionOrderedSet, KeepsOrderAcrossRemoval) {
    Common::InsertionOrderedSet<int> set;
    // The second 3 is ignored and does not move the first one.
    for (int v : {5, 3, 9, 3, 1}) {
        set.add(v);
    }
    set.remove(9);
    EXPECT_EQ(set.Snapshot(), (std::vector<int>{5, 3, 1}));
    EXPECT_TRUE(set.contains(1));
    EXPECT_FALSE(set.contains(9));
}

TEST(InsertionOrderedSet, RemoveIfKeepsTheOrderAndPositionsOfTheRest) {
    struct Case {
        std::vector<int> items;
        std::vector<int> dropped;
        std::vector<int> left;
    };
    // The cases drop items from the middle, the front, the end, everywhere and nowhere.
    const Case cases[] = {
        {{5, 3, 9, 4, 1}, {3, 4}, {5, 9, 1}}, {{5, 3, 9}, {5}, {3, 9}},   {{5, 3, 9}, {9}, {5, 3}},
        {{5, 3, 9}, {5, 3, 9}, {}},           {{5, 3, 9}, {}, {5, 3, 9}},
    };
    for (const Case& c : cases) {
        Common::InsertionOrderedSet<int> set;
        for (int v : c.items) {
            set.add(v);
        }
        auto isDropped = [&](int v) { return std::find(c.dropped.begin(), c.dropped.end(), v) != c.dropped.end(); };
        EXPECT_EQ(set.removeIf(isDropped), c.dropped.size());
        EXPECT_EQ(set.Snapshot(), c.left);
        for (int v : c.items) {
            EXPECT_EQ(set.contains(v), !isDropped(v)) << v;
        }
        // The index still agrees with the positions: removing the first left item shifts the rest.
        if (!c.left.empty()) {
            set.remove(c.left.front());
            EXPECT_EQ(set.Snapshot(), std::vector<int>(c.left.begin() + 1, c.left.end()));
            // For 5 9 1 the steps give 9 1, then 9 1 5, then 9 5. The last removal finds 1 only if
            // its position was updated.
            set.add(c.left.front());
            set.remove(c.left.back());
            EXPECT_EQ(set.size(), c.left.size() - 1);
        }
    }
}

} // namespace
