/*
 * Covers three small helpers: division that rounds up, a pool that keeps released objects up to a
 * limit, and the lookup of embedded resources by path. The pool tests follow objects by address
 * and by a number from the factory, which tells a reused object from a new one. The resource tests
 * check how a path splits into module and remainder, and that a missing resource gives an empty
 * result instead of an exception.
 */
#include "Common/BitUtils.h"
#include "Common/EmbeddedResources.h"
#include "Common/ObjectPool.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

TEST(BitUtilsTest, DivRoundUp) {
    struct Case {
        std::int32_t value, divisor, result;
    };
    // Each result equals (value + divisor - 1) / divisor. For 10 and 4 that is 13 / 4 = 3, for -5
    // and 4 it is -2 / 4 = 0, and for INT_MAX and 4 it is 2147483650 / 4 = 536870912.
    const Case cases[] = {
        {10, 4, 3},
        {8, 4, 2},
        {0, 4, 0},
        {-5, 4, 0}, // truncation toward zero
        {1, 1, 1},
        {INT_MAX, 4, 536870912}, // the sum passes the 32-bit limit without wrapping
        {INT_MAX, 1, INT_MAX},
        {INT_MAX - 3, 4, 536870911},
        {4096, 4, 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Common::BitUtils::DivRoundUp(c.value, c.divisor), c.result) << c.value << " / " << c.divisor;
    }
}

TEST(BitUtilsTest, DivRoundUpByZeroOrIntoOverflowFails) {
    try {
        Common::BitUtils::DivRoundUp(10, 0);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        ADD_FAILURE();
    } catch (const Common::DivideByZeroException& e) {
        EXPECT_EQ(e.Report(), "DivideByZeroException: Attempted to divide by zero.");
    }
    // The exact quotient 2147483648 is one more than a 32-bit integer can hold.
    EXPECT_THROW(Common::BitUtils::DivRoundUp(INT_MIN, -1), Common::OverflowException);
}

struct Item {
    int id;
};

TEST(ObjectPoolTest, LimitOneKeepsTheFirstReleasedObject) {
    int made = 0;
    Common::ObjectPool<Item> pool([&] { return std::make_unique<Item>(Item{++made}); }, 1);

    std::unique_ptr<Item> a = pool.Allocate();
    std::unique_ptr<Item> b = pool.Allocate();
    EXPECT_EQ(made, 2);
    // The address is taken before the move, since the unique pointer is null afterwards.
    Item* kept = a.get();
    pool.Release(std::move(a));
    pool.Release(std::move(b)); // dropped: the pool already holds one
    EXPECT_EQ(pool.Count(), 1u);

    std::unique_ptr<Item> c = pool.Allocate();
    std::unique_ptr<Item> d = pool.Allocate();
    EXPECT_EQ(c.get(), kept);
    EXPECT_EQ(d->id, 3); // new from the factory
    EXPECT_EQ(made, 3);
}

TEST(ObjectPoolTest, NegativeLimitKeepsEverything) {
    Common::ObjectPool<Item> pool([] { return std::make_unique<Item>(Item{0}); }, -1);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 5; i++) {
        items.push_back(pool.Allocate());
    }
    for (auto& item : items) {
        pool.Release(std::move(item));
    }
    EXPECT_EQ(pool.Count(), 5u);
    // Releasing null is accepted but adds nothing, so the pool cannot hand out a null object
    // later.
    pool.Release(nullptr);
    EXPECT_EQ(pool.Count(), 5u);
}

TEST(EmbeddedResourcesTest, ManifestPathResolution) {
    using Common::EmbeddedResources;
    // The split is at the first slash; the later ones stay in the path.
    auto [module, path] =
        EmbeddedResources::ResolveManifestPath("Velmora.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl");
    EXPECT_EQ(module, "Velmora.Graphics.Shader");
    EXPECT_EQ(path, "CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl");

    // No module of that name, or no "/" at all: the default module and the whole path.
    auto unknown = EmbeddedResources::ResolveManifestPath("No.Such.Module/a/b.txt");
    EXPECT_EQ(unknown.first, EmbeddedResources::DefaultModule);
    EXPECT_EQ(unknown.second, "No.Such.Module/a/b.txt");
    auto single = EmbeddedResources::ResolveManifestPath("file.txt");
    EXPECT_EQ(single.first, EmbeddedResources::DefaultModule);
    EXPECT_EQ(single.second, "file.txt");
}

TEST(EmbeddedResourcesTest, MissingResourceGivesNothing) {
    using Common::EmbeddedResources;
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Velmora.Graphics.Shader/CodeGen/Glsl/HelperFunctions/Nothing.glsl"));
    EXPECT_FALSE(EmbeddedResources::ReadAllText("nothing/here.txt"));
    // This overload takes the module separately, so no path is split.
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Velmora.Common", "missing.txt"));
}

} // namespace
