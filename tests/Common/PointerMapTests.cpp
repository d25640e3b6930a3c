/*
 * Compares the pointer map with a standard map under random inserts and lookups, then checks by
 * hand how it treats missing keys, null, reserve and clear. Vectors as values show whether
 * contents survive the moves that growth brings.
 */
#include "Common/PointerMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Random inserts and lookups across several growths, against the standard map; keys sit close
// together the way arena objects do, which is where a weak hash would cluster.
TEST(PointerMapTests, AgreesWithAStandardMapAcrossGrowth) {
    std::vector<std::uint64_t> objects(50000);
    Common::PointerMap<std::uint64_t*, std::vector<int>> map;
    std::unordered_map<std::uint64_t*, std::vector<int>> reference;
    std::mt19937 random(7);
    for (int step = 0; step < 200000; step++) {
        std::uint64_t* key = &objects[random() % objects.size()];
        int value = static_cast<int>(random() % 1000);
        switch (random() % 3) {
        case 0:
            // A missing key first gets an empty vector, so repeated visits build up a list whose
            // order must match too.
            map[key].push_back(value);
            reference[key].push_back(value);
            break;
        case 1: {
            // When the key exists, the new vector is dropped and the slot must show the list
            // gathered so far.
            auto [slot, inserted] = map.emplace(key, std::vector<int>{value});
            bool expected = reference.emplace(key, std::vector<int>{value}).second;
            ASSERT_EQ(inserted, expected);
            ASSERT_EQ(slot->second, reference.at(key));
            break;
        }
        default: {
            auto found = map.find(key);
            ASSERT_EQ(found != map.end(), reference.contains(key));
            if (found != map.end()) {
                ASSERT_EQ(found->first, key);
                ASSERT_EQ(found->second, reference.at(key));
            }
            break;
        }
        }
    }
    // With equal sizes, finding each reference key below also proves that the map holds no extra
    // keys.
    ASSERT_EQ(map.size(), reference.size());
    for (auto& [key, values] : reference) {
        ASSERT_EQ(map.at(key), values);
    }
}

TEST(PointerMapTests, MissingKeysEmptyMapsAndClear) {
    int a = 0;
    int b = 0;
    Common::PointerMap<int*, int> map;
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(&a));
    EXPECT_FALSE(map.contains(nullptr));
    EXPECT_THROW((void)map.at(&a), std::out_of_range);
    // Null may be asked for, as contains does above, but it may not be inserted.
    EXPECT_THROW(map[nullptr], std::invalid_argument);

    map.reserve(1000);
    EXPECT_FALSE(map.contains(&a));
    map[&a] = 3;
    EXPECT_EQ(map.at(&a), 3);
    EXPECT_FALSE(map.contains(&b));
    // A refused emplace leaves 3 in place.
    EXPECT_FALSE(map.emplace(&a, 4).second);
    EXPECT_EQ(map.at(&a), 3);

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(&a));
    // A cleared map must take new entries again.
    map[&b] = 5;
    EXPECT_EQ(map.at(&b), 5);
    EXPECT_EQ(map.size(), 1u);
}

} // namespace
