/*
 * Checks the bookkeeping of shader attributes: which inputs and outputs are used, which locations
 * are free, and where per-patch attributes land. The tests set usage through the public setters
 * and compare the resulting bit masks, where bit n stands for attribute n. The input side keeps
 * two masks, one of which feeds the search for free inputs, while output queries depend on the
 * mask given for the next stage. A last test covers the merging of two IoUsage values.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/IoUsage.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Shader::Translation;

namespace {

class AttributeUsageTest : public ::testing::Test {
protected:
    // Must be declared before usage, which is built from it and refers to this same object;
    // members are constructed in declaration order.
    TestKit::FakeGpuAccessor gpu;
    AttributeUsage usage{gpu};
};

TEST_F(AttributeUsageTest, InputAndOutputMasks) {
    usage.SetInputUserAttribute(2, 3);
    usage.SetInputUserAttribute(31, 0);
    usage.SetOutputUserAttribute(5);
    EXPECT_EQ(usage.UsedInputAttributes(), (1u << 2) | (1u << 31));
    EXPECT_EQ(usage.ThisUsedInputAttributes(), (1u << 2) | (1u << 31));
    // Components take four bits per attribute: attribute 2, component 3 is bit 11, and attribute
    // 31, component 0 is bit 124.
    EXPECT_TRUE(usage.UsedInputAttributesComponents().test(2 * 4 + 3));
    EXPECT_TRUE(usage.UsedInputAttributesComponents().test(124));
    EXPECT_EQ(usage.UsedInputAttributesComponents().count(), 2u);
    EXPECT_EQ(usage.UsedOutputAttributes(), 1u << 5);
    EXPECT_EQ(usage.PassthroughAttributes(), 0u);
    EXPECT_EQ(&usage.GpuAccessor(), &gpu);

    usage.SetAllInputUserAttributes();
    usage.SetAllOutputUserAttributes();
    EXPECT_EQ(usage.UsedInputAttributes(), 0xFFFFu | (1u << 31));
    EXPECT_EQ(usage.ThisUsedInputAttributes(), (1u << 2) | (1u << 31)); // allocation mask unchanged
    // Attributes 0 to 15 fill 64 component bits, among them bit 11 set earlier; bit 124 lies
    // outside and makes it 65.
    EXPECT_EQ(usage.UsedInputAttributesComponents().count(), 65u);
    EXPECT_EQ(usage.UsedOutputAttributes(), 0xFFFFu);
}

TEST_F(AttributeUsageTest, OutOfRangeAttributesAreRejected) {
    // 32 and 4 are the first values past the valid ranges, and the final check shows that a
    // rejected call leaves no bit behind.
    EXPECT_THROW(usage.SetInputUserAttribute(32, 0), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(usage.SetInputUserAttribute(0, 4), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(usage.SetOutputUserAttribute(-1), Common::ArgumentOutOfRangeException);
    EXPECT_EQ(usage.UsedInputAttributes(), 0u);
}

TEST_F(AttributeUsageTest, FreeUserAttributeSearch) {
    usage.SetInputUserAttribute(0, 0);
    usage.SetInputUserAttribute(2, 0); // allocation mask 0b0101
    // The second argument tells how many free locations to pass over: with 0 and 2 taken, the free
    // ones are 1, 3, 4 and so on. Searching reserves nothing, so the mask stays 0b0101.
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 0), 1);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 1), 3);
    EXPECT_EQ(usage.GetFreeUserAttribute(false, 2), 4);
    EXPECT_EQ(usage.ThisUsedInputAttributes(), 0b0101u);

    // Outputs search the next stage's inputs.
    usage.SetNextUsedInputAttributes(0x7FFFFFFF);
    // Only bit 31 is clear in this mask, so 31 is the one free location; with no clear bit the
    // result is -1.
    EXPECT_EQ(usage.GetFreeUserAttribute(true, 0), 31);
    EXPECT_EQ(usage.GetFreeUserAttribute(true, 5), 31); // skipping fills the mask: the last index skipped
    usage.SetNextUsedInputAttributes(0xFFFFFFFF);
    EXPECT_EQ(usage.GetFreeUserAttribute(true, 0), -1);
}

TEST_F(AttributeUsageTest, UsedOutputAttributesFollowTheNextStage) {
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x090)); // next stage unknown
    usage.SetNextUsedInputAttributes(1u << 1);
    // User attributes start at 0x080 and take 16 bytes each, so 0x080 is attribute 0, and 0x09C is
    // the last component of attribute 1, which the next stage reads. 0x280 would be attribute 32,
    // past the user range, and counts as used like the position.
    EXPECT_FALSE(usage.IsUsedOutputAttribute(0x080));
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x09C));
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x070)); // position is not a user attribute
    EXPECT_TRUE(usage.IsUsedOutputAttribute(0x280));
}

TEST_F(AttributeUsageTest, PerPatchLocationsCountDownFromTheTopByDefault) {
    // Without a map the location is 29 minus the index, so index 7 gives 22.
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(0), 29);
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(7), 22);
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(29), 0);
    usage.PerPatchAttributeLocations().emplace();
    (*usage.PerPatchAttributeLocations())[7] = 2;
    // The map takes precedence for an index it holds; index 8 is absent and still gets 29 - 8 =
    // 21.
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(7), 2);
    EXPECT_EQ(usage.GetPerPatchAttributeLocation(8), 21);
}

TEST_F(AttributeUsageTest, PerPatchCollisionsAreFoundAtTheExtremes) {
    struct Case {
        std::uint32_t PerVertex;
        std::vector<std::int32_t> PerPatch;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {1u << 29, {0}, 0},                         // per-vertex 29 meets per-patch 0
        {1u << 31, {0, 29}, -1},                    // per-patch 0 and 29 sit at 29 and 0, below per-vertex 31
        {1u << 0, {29}, 29},                        // per-vertex 0 meets the last per-patch location
        {1u << 1, {2, 28}, 28},                     // the first per-patch index that meets is named
        {0xFFFFu, {14, 13}, 14},                    // indexed attributes cover locations 0 to 15
        {0xFFFFu, {0, 13}, -1},  {0u, {5, 30}, 30}, // index 30 has no location at all
        {0xFFFFFFFFu, {}, -1},
    };

    for (const Case& c : cases) {
        Common::InsertionOrderedSet<std::int32_t> perPatch;
        for (std::int32_t index : c.PerPatch) {
            perPatch.add(index);
        }
        // The indices are checked in insertion order: for {2, 28}, index 2 sits at 27 and is
        // clear, then 28 sits at 1 and meets the per-vertex bit.
        EXPECT_EQ(usage.FindPerPatchCollision(c.PerVertex, perPatch), c.Expected) << c.PerVertex;
    }
}

TEST(IoUsageTest, FeatureTestsAndCombine) {
    IoUsage a(FeatureFlags::RtLayer, 0x1, 0x10);
    IoUsage b(FeatureFlags::ViewportMask | FeatureFlags::Store, 0x4, 0x3);
    IoUsage both = a.Combine(b);
    EXPECT_TRUE(both.get_UsesRtLayer());
    EXPECT_FALSE(both.get_UsesViewportIndex());
    EXPECT_TRUE(both.get_UsesViewportMask());
    // Masks are merged bit by bit: 0x1 with 0x4 gives 0x5, and 0x10 with 0x3 gives 0x13.
    EXPECT_EQ(both.ClipDistancesWritten, 0x5);
    EXPECT_EQ(both.UserDefinedMap, 0x13u);
    EXPECT_EQ(both.UsedFeatures, FeatureFlags::RtLayer | FeatureFlags::ViewportMask | FeatureFlags::Store);
}

} // namespace
