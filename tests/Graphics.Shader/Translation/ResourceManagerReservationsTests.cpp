/*
 * Checks how ResourceReservations sets aside binding numbers for emulated stages and how it lays
 * out the values that pass between them. The two constructor flags turn on transform feedback
 * emulation and vertex-as-compute, and the reserved numbers and totals follow from them.
 * FillIoOffsetMap then gives each used input or output component the next free offset and returns
 * the number of components. Inputs and outputs are filled by separate calls into one shared map,
 * and each side may be filled only once.
 */
#include "Graphics.Shader/Translation/ResourceReservations.h"

#include "Common/Exception.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::StructuredIr::IoDefinition;

// Copies the map in its own iteration order, so a comparison with a list checks the order as well
// as the contents.
std::vector<std::pair<IoDefinition, std::int32_t>> Entries(const ResourceReservations& reservations) {
    return {reservations.Offsets().begin(), reservations.Offsets().end()};
}

TEST(ResourceReservationsTest, PlainTranslationReservesOnlyTheSupportBuffer) {
    ResourceReservations reservations(false, false);
    EXPECT_EQ(reservations.ReservedConstantBuffers(), 1);
    EXPECT_EQ(reservations.ReservedStorageBuffers(), 0);
    EXPECT_EQ(reservations.ReservedTextures(), 0);
    EXPECT_EQ(reservations.ReservedImages(), 0);
    EXPECT_TRUE(reservations.Offsets().empty());
}

TEST(ResourceReservationsTest, EmulationsReserveTheirBindingsInOrder) {
    // Storage bindings 0 to 3 go to transform feedback and 4 to 6 to the vertex and geometry
    // outputs, 7 in all. Constant buffer 1 comes after the support buffer at 0.
    ResourceReservations both(true, true);
    EXPECT_EQ(both.TfeBufferBaseBinding(), 0);
    EXPECT_EQ(both.VertexInfoConstantBufferBinding(), 1);
    EXPECT_EQ(both.ReservedConstantBuffers(), 2);
    EXPECT_EQ(both.VertexOutputStorageBufferBinding(), 4);
    EXPECT_EQ(both.GeometryVertexOutputStorageBufferBinding(), 5);
    EXPECT_EQ(both.GeometryIndexOutputStorageBufferBinding(), 6);
    EXPECT_EQ(both.ReservedStorageBuffers(), 7);
    EXPECT_EQ(both.IndexBufferTextureBinding(), 0);
    EXPECT_EQ(both.TopologyRemapBufferTextureBinding(), 1);
    EXPECT_EQ(both.VertexBufferTextureBaseBinding(), 2);
    EXPECT_EQ(both.GetVertexBufferTextureBinding(5), 7);
    // The index buffer and topology remap take textures 0 and 1, and 32 vertex buffers follow from
    // 2, which gives 34. Vertex buffer 5 is therefore at 2 + 5 = 7.
    EXPECT_EQ(both.ReservedTextures(), 34);
    EXPECT_EQ(both.ReservedImages(), 0);

    ResourceReservations vertexOnly(false, true);
    // Without transform feedback its four storage bindings are not reserved, so the vertex and
    // geometry outputs move down to 0, 1 and 2.
    EXPECT_EQ(vertexOnly.VertexOutputStorageBufferBinding(), 0);
    EXPECT_EQ(vertexOnly.GeometryIndexOutputStorageBufferBinding(), 2);
    EXPECT_EQ(vertexOnly.ReservedStorageBuffers(), 3);

    ResourceReservations tfeOnly(true, false);
    EXPECT_EQ(tfeOnly.ReservedStorageBuffers(), 4);
    EXPECT_EQ(tfeOnly.ReservedConstantBuffers(), 1);
    EXPECT_EQ(tfeOnly.ReservedTextures(), 0);
}

TEST(ResourceReservationsTest, OffsetMapLaysOutBuiltInsThenUserAttributes) {
    TestKit::FakeGpuAccessor accessor;
    ResourceReservations reservations(false, true);
    // The second argument is a bit mask of clip distances and the third of user attributes: 0b101
    // selects distances 0 and 2, and 0b10 selects attribute 1.
    IoUsage usage(FeatureFlags::RtLayer, 0b101, 0b10);

    // Position takes 4 components, point size 1, the clip distances 2, layer 1 and the user
    // attribute 4, which makes 12.
    EXPECT_EQ(reservations.FillIoOffsetMap(accessor, StorageKind::Output, usage), 12);

    const StorageKind o = StorageKind::Output;
    std::vector<std::pair<IoDefinition, std::int32_t>> expected = {
        {IoDefinition(o, IoVariable::Position, 0, 0), 0},     {IoDefinition(o, IoVariable::Position, 0, 1), 1},
        {IoDefinition(o, IoVariable::Position, 0, 2), 2},     {IoDefinition(o, IoVariable::Position, 0, 3), 3},
        {IoDefinition(o, IoVariable::PointSize, 0, 0), 4},    {IoDefinition(o, IoVariable::ClipDistance, 0, 0), 5},
        {IoDefinition(o, IoVariable::ClipDistance, 0, 2), 6}, {IoDefinition(o, IoVariable::Layer, 0, 0), 7},
        {IoDefinition(o, IoVariable::UserDefined, 1, 0), 8},  {IoDefinition(o, IoVariable::UserDefined, 1, 1), 9},
        {IoDefinition(o, IoVariable::UserDefined, 1, 2), 10}, {IoDefinition(o, IoVariable::UserDefined, 1, 3), 11},
    };
    // Offsets are packed: the unused clip distance 1 leaves no gap, so distance 2 directly follows
    // distance 0 at offset 6.
    EXPECT_EQ(Entries(reservations), expected);
    // Viewport index and mask are not used, so the host is not asked about them.
    EXPECT_TRUE(accessor.Questions.empty());
}

TEST(ResourceReservationsTest, OffsetMapAsksTheHostAboutViewportOutputs) {
    TestKit::FakeGpuAccessor accessor;
    // Bit 31 selects the last user attribute, so the top bit of the mask is tested too.
    IoUsage usage(FeatureFlags::ViewportIndex | FeatureFlags::ViewportMask, 0, 0x80000000u);

    ResourceReservations supported(false, true);
    // Position and point size fill offsets 0 to 4, the two viewport values take 5 and 6, and
    // attribute 31 takes 7 to 10, so the size is 11.
    EXPECT_EQ(supported.FillIoOffsetMap(accessor, StorageKind::Input, usage), 11);
    EXPECT_EQ(*supported.Offsets().find(IoDefinition(StorageKind::Input, IoVariable::ViewportIndex, 0, 0)), 5);
    EXPECT_EQ(*supported.Offsets().find(IoDefinition(StorageKind::Input, IoVariable::ViewportMask, 0, 0)), 6);
    EXPECT_EQ(*supported.Offsets().find(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 31, 3)), 10);
    EXPECT_EQ(accessor.Questions, (std::vector<std::string>{"QueryHostSupportsVertexViewportIndex",
                                                            "QueryHostSupportsViewportMaskOutput"}));

    // The host is asked on each fill, so changing its answers affects the next reservations
    // object. The two viewport values then get no offset, and the size drops from 11 to 9.
    accessor.SupportsVertexViewportIndex = false;
    accessor.SupportsViewportMaskOutput = false;
    ResourceReservations unsupported(false, true);
    EXPECT_EQ(unsupported.FillIoOffsetMap(accessor, StorageKind::Input, usage), 9);
    EXPECT_FALSE(unsupported.Offsets().contains(IoDefinition(StorageKind::Input, IoVariable::ViewportIndex, 0, 0)));
    EXPECT_FALSE(unsupported.Offsets().contains(IoDefinition(StorageKind::Input, IoVariable::ViewportMask, 0, 0)));
}

TEST(ResourceReservationsTest, InputsAndOutputsShareOneMapWithoutClashing) {
    TestKit::FakeGpuAccessor accessor;
    ResourceReservations reservations(false, true);
    // The previous stage's outputs are assumed to use every user attribute.
    reservations.SetInputSizePerInvocation(
        reservations.FillIoOffsetMap(accessor, StorageKind::Input, IoUsage(FeatureFlags::None, 0, 0xFFFFFFFFu)));
    // The storage kind is part of the key, so output position and input position are separate
    // entries. Output offsets start again at 0.
    reservations.SetOutputSizePerInvocation(
        reservations.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage(FeatureFlags::None, 0, 1)));
    // Five built-in components and 32 attributes of 4 components give 133.
    EXPECT_EQ(reservations.InputSizePerInvocation(), 5 + 32 * 4);
    EXPECT_EQ(reservations.OutputSizePerInvocation(), 9);
    EXPECT_EQ(reservations.Offsets().size(), 133u + 9u);

    // Filling one side twice would give a value two places.
    EXPECT_THROW(reservations.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage()), Common::ArgumentException);
}

TEST(ResourceReservationsTest, VectorOrArrayVariables) {
    EXPECT_TRUE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::Position));
    EXPECT_TRUE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::ClipDistance));
    // Answers false even though the offset map gives each user attribute four components.
    EXPECT_FALSE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::UserDefined));
    EXPECT_FALSE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::PointSize));
}

} // namespace
