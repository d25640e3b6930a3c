/*
 * Checks the object that answers questions about one shader while it is translated: its stage,
 * sizes, attribute types and transform feedback captures. The graphics tests mostly build it
 * through a local helper that fills in plain arguments, so each test spells out only what it
 * varies, and compute has a constructor of its own. Most tests query a finished object. Those that
 * mark inputs or outputs as indexed change it midway, so the order of their expectations matters.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <gtest/gtest.h>

using namespace Shader;
using namespace Shader::Translation;
using IR::IoVariable;

namespace {

// Fields other than the topology keep the defaults of the state type.
GpuGraphicsState StateWith(InputTopology topology) {
    GpuGraphicsState state;
    state.Topology = topology;
    return state;
}

// The defaults describe a shader with one thread per input primitive, no interpolation map
// entries, target mask 0xF and neither sample mask nor depth output. The feedback list is taken by
// value and moved on, so a caller's vector stays usable for a second call.
ShaderDefinitions Graphics(ShaderStage stage, const GpuGraphicsState& state = {}, bool passthrough = false,
                           OutputTopology topology = OutputTopology::TriangleStrip, int maxVertices = 0,
                           bool scaled = true, std::optional<std::vector<TransformFeedbackOutput>> tfb = {}) {
    return ShaderDefinitions(stage, state, passthrough, 1, topology, maxVertices, {}, 0xF, false, false, scaled, 0,
                             std::move(tfb));
}

TEST(ShaderDefinitionsTest, GraphicsFormKeepsTheHeaderFacts) {
    std::array<ImapPixelType, 32> imap{};
    // The byte holds two bits per component with X lowest. 0x5B is 01 01 10 11, so X reads 3,
    // which is NoPerspective.
    imap[3] = ImapPixelType::FromByte(0x5B);
    ShaderDefinitions defs(ShaderStage::Fragment, StateWith(InputTopology::Lines), false, 4, OutputTopology::LineStrip,
                           9, imap, 0xF0F, true, true, false, 0, std::nullopt);
    EXPECT_EQ(defs.Stage(), ShaderStage::Fragment);
    EXPECT_EQ(defs.ThreadsPerInputPrimitive(), 4);
    EXPECT_EQ(defs.OutputTopology(), OutputTopology::LineStrip);
    EXPECT_EQ(defs.MaxOutputVertices(), 9);
    EXPECT_EQ(defs.ImapTypes()[3].X, PixelImap::NoPerspective);
    EXPECT_EQ(defs.OmapTargets(), 0xF0F);
    EXPECT_TRUE(defs.OmapSampleMask());
    EXPECT_TRUE(defs.OmapDepth());
    EXPECT_FALSE(defs.SupportsScaledVertexFormats());
    EXPECT_FALSE(defs.StageBeforeFragment());
    EXPECT_EQ(defs.get_InputTopology(), InputTopology::Lines);
    EXPECT_FALSE(defs.TransformFeedbackEnabled());
    EXPECT_FALSE(defs.HasTransformFeedbackOutputs());

    EXPECT_TRUE(Graphics(ShaderStage::Vertex).StageBeforeFragment());
    EXPECT_TRUE(Graphics(ShaderStage::Geometry).StageBeforeFragment());
}

// A passthrough geometry shader ignores its declared vertex maximum. TrianglesAdjacency supplies
// six vertices per primitive, but the expected count is 3, the triangle without its neighbours.
TEST(ShaderDefinitionsTest, PassthroughTakesTheInputTopologysVertexCount) {
    ShaderDefinitions passthrough = Graphics(ShaderStage::Geometry, StateWith(InputTopology::TrianglesAdjacency), true,
                                             OutputTopology::TriangleStrip, 100);
    EXPECT_EQ(passthrough.MaxOutputVertices(), 3);
    EXPECT_TRUE(passthrough.GpPassthrough());

    // The same arguments without passthrough keep the declared 100, which shows that the flag
    // alone makes the difference.
    ShaderDefinitions plain = Graphics(ShaderStage::Geometry, StateWith(InputTopology::TrianglesAdjacency), false,
                                       OutputTopology::TriangleStrip, 100);
    EXPECT_EQ(plain.MaxOutputVertices(), 100);
}

TEST(ShaderDefinitionsTest, ComputeFormHasOnlyStageAndLocalSize) {
    ShaderDefinitions defs(ShaderStage::Compute, 8, 4, 2);
    EXPECT_EQ(defs.Stage(), ShaderStage::Compute);
    EXPECT_EQ(defs.ComputeLocalSizeX(), 8);
    EXPECT_EQ(defs.ComputeLocalSizeY(), 4);
    EXPECT_EQ(defs.ComputeLocalSizeZ(), 2);
    EXPECT_FALSE(defs.StageBeforeFragment()); // although Compute is below Fragment
    EXPECT_FALSE(defs.TransformFeedbackEnabled());
    EXPECT_EQ(defs.MaxOutputVertices(), 0);
    // Graphics queries still answer on a compute object and give defaults instead of failing.
    EXPECT_EQ(defs.GraphicsState().Topology, InputTopology::Points);
    EXPECT_EQ(defs.GraphicsState().AlphaTestCompare, static_cast<AlphaTestOp>(0));
}

TEST(ShaderDefinitionsTest, UserDefinedTypes) {
    GpuGraphicsState state;
    // Locations 0 and 31 are the two ends of the valid range; 32 and -1 below must throw.
    state.AttributeTypes[0] = AttributeType::Uscaled;
    state.AttributeTypes[1] = AttributeType::Sint;
    state.AttributeTypes[31] = AttributeType::Uint;
    const AggregateType fvec4 = AggregateType::FP32 | AggregateType::Vector4;

    ShaderDefinitions scaled = Graphics(ShaderStage::Vertex, state, false, OutputTopology::PointList, 0, true);
    ShaderDefinitions unscaled = Graphics(ShaderStage::Vertex, state, false, OutputTopology::PointList, 0, false);
    // A scaled integer attribute arrives as float when the host supports scaled vertex formats.
    // Without that support the shader has to read the raw unsigned integer, hence U32 for the same
    // Uscaled attribute.
    EXPECT_EQ(scaled.GetUserDefinedType(0, false), fvec4);
    EXPECT_EQ(unscaled.GetUserDefinedType(0, false), AggregateType::U32 | AggregateType::Vector4);
    EXPECT_EQ(unscaled.GetUserDefinedType(1, false), AggregateType::S32 | AggregateType::Vector4);
    EXPECT_EQ(unscaled.GetUserDefinedType(31, false), AggregateType::U32 | AggregateType::Vector4);
    EXPECT_EQ(unscaled.GetUserDefinedType(1, true), fvec4); // outputs are always float
    EXPECT_THROW(unscaled.GetUserDefinedType(32, false), Common::IndexOutOfRangeException);
    EXPECT_THROW(unscaled.GetUserDefinedType(-1, false), Common::IndexOutOfRangeException);

    // From here on the object is changed, and inputs and outputs are switched separately: the
    // output type stays a plain float vector until SetOutputsIndexed is called too. Both indexed
    // types are the same raw value, although attribute 0 is Uscaled on the input side.
    unscaled.SetInputsIndexed(true);
    EXPECT_EQ(static_cast<int>(unscaled.GetUserDefinedType(0, false)), 0x703);
    EXPECT_EQ(unscaled.GetUserDefinedType(0, true), fvec4);
    unscaled.SetOutputsIndexed(true);
    EXPECT_EQ(static_cast<int>(unscaled.GetUserDefinedType(0, true)), 0x703);

    // Other stages read float inputs whatever the attribute types.
    EXPECT_EQ(Graphics(ShaderStage::Fragment, state).GetUserDefinedType(1, false), fvec4);
}

TEST(ShaderDefinitionsTest, AttributeAndFragmentOutputQueries) {
    GpuGraphicsState state;
    // The packing flags are combined with the base type in one value, so the Sint query must look
    // past them and each flag must be tested on its own.
    state.AttributeTypes[2] = AttributeType::Sint | AttributeType::Packed;
    state.AttributeTypes[3] = AttributeType::Float | AttributeType::PackedRgb10A2Signed;
    state.FragmentOutputTypes[1] = AttributeType::Uint;
    state.FragmentOutputTypes[2] = AttributeType::Sscaled;
    ShaderDefinitions defs = Graphics(ShaderStage::Fragment, state);

    EXPECT_TRUE(defs.IsAttributeSint(2));
    EXPECT_TRUE(defs.IsAttributePacked(2));
    EXPECT_FALSE(defs.IsAttributePackedRgb10A2Signed(2));
    EXPECT_FALSE(defs.IsAttributeSint(3));
    EXPECT_TRUE(defs.IsAttributePackedRgb10A2Signed(3));
    EXPECT_THROW(defs.IsAttributeSint(32), Common::IndexOutOfRangeException);

    // Output 0 was left at its default type and reads as float. Index 8 is the first one out of
    // range.
    EXPECT_EQ(defs.GetFragmentOutputColorType(0), AggregateType::FP32 | AggregateType::Vector4);
    EXPECT_EQ(defs.GetFragmentOutputColorType(1), AggregateType::U32 | AggregateType::Vector4);
    EXPECT_THROW(defs.GetFragmentOutputColorType(8), Common::IndexOutOfRangeException);
    // The message is part of the contract, so the exception is caught and its report compared.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        defs.GetFragmentOutputColorType(2);
        ADD_FAILURE();
    } catch (const Common::ArgumentException& e) {
        EXPECT_EQ(e.Report(), "ArgumentException: Invalid attribute type \"Sscaled\".");
    }
}

TEST(ShaderDefinitionsTest, PerLocationVariables) {
    ShaderDefinitions defs = Graphics(ShaderStage::Vertex);
    EXPECT_TRUE(defs.HasPerLocationInputOrOutput(IoVariable::UserDefined, false));
    EXPECT_TRUE(defs.HasPerLocationInputOrOutput(IoVariable::UserDefined, true));
    EXPECT_TRUE(defs.HasPerLocationInputOrOutput(IoVariable::FragmentOutputColor, true));
    EXPECT_FALSE(defs.HasPerLocationInputOrOutput(IoVariable::Position, true));
    // Indexed outputs are no longer handled one location at a time, while inputs keep their
    // per-location variables.
    defs.SetOutputsIndexed(true);
    EXPECT_FALSE(defs.HasPerLocationInputOrOutput(IoVariable::UserDefined, true));
    EXPECT_TRUE(defs.HasPerLocationInputOrOutput(IoVariable::UserDefined, false));
}

// The stride is the vertex maximum plus one extra index for each full primitive's worth of
// vertices, rounded down. With 5 vertices, lines give 5 + 5 / 2 = 7, triangles 5 + 5 / 3 = 6 and
// points 5 + 5 / 1 = 10.
TEST(ShaderDefinitionsTest, GeometryIndexBufferStride) {
    EXPECT_EQ(Graphics(ShaderStage::Geometry, {}, false, OutputTopology::LineStrip, 5)
                  .GetGeometryOutputIndexBufferStridePerInstance(),
              7);
    EXPECT_EQ(Graphics(ShaderStage::Geometry, {}, false, OutputTopology::TriangleStrip, 5)
                  .GetGeometryOutputIndexBufferStridePerInstance(),
              6);
    EXPECT_EQ(Graphics(ShaderStage::Geometry, {}, false, OutputTopology::PointList, 5)
                  .GetGeometryOutputIndexBufferStridePerInstance(),
              10);
}

TEST(ShaderDefinitionsTest, TransformFeedbackComponentRuns) {
    // Entries come four to a location, and user attributes start at entry 32, so component c of
    // attribute n is entry 32 + 4 * n + c. The 128 entries therefore end with attribute 23.
    std::vector<TransformFeedbackOutput> outputs(128);
    // User attribute 0: x, y, z captured 4 bytes apart, w elsewhere.
    outputs[32] = TransformFeedbackOutput(true, 0, 16, 64);
    outputs[33] = TransformFeedbackOutput(true, 0, 20, 64);
    outputs[34] = TransformFeedbackOutput(true, 0, 24, 64);
    // An offset of 28 would have continued the run after z; 40 breaks it, so w stands alone.
    outputs[35] = TransformFeedbackOutput(true, 0, 40, 64);
    // User attribute 1: only y captured.
    outputs[37] = TransformFeedbackOutput(true, 0, 0, 64);

    ShaderDefinitions vertex = Graphics(ShaderStage::Vertex, {}, false, OutputTopology::PointList, 0, true, outputs);
    EXPECT_TRUE(vertex.TransformFeedbackEnabled());
    EXPECT_TRUE(vertex.HasTransformFeedbackOutputs());
    // The argument has to suit the stage: true matches the vertex shader here and false the
    // fragment shader below.
    EXPECT_TRUE(vertex.HasTransformFeedbackOutputs(true));
    EXPECT_FALSE(vertex.HasTransformFeedbackOutputs(false));
    EXPECT_EQ(vertex.GetTransformFeedbackOutputComponents(0, 0), 3);
    // Asking from the middle of a run gives the length of the whole run, not of what is left of
    // it.
    EXPECT_EQ(vertex.GetTransformFeedbackOutputComponents(0, 2), 3);
    EXPECT_EQ(vertex.GetTransformFeedbackOutputComponents(0, 3), 1);
    EXPECT_EQ(vertex.GetTransformFeedbackOutputComponents(1, 0), 1); // x not captured
    EXPECT_EQ(vertex.GetTransformFeedbackOutputComponents(23, 0), 1);
    // Attribute 24 would begin at entry 128, one past the end. On the low side -9 is needed, since
    // it gives entry -4; -1 would still land on entry 28, inside the list.
    EXPECT_THROW(vertex.GetTransformFeedbackOutputComponents(24, 0), Common::IndexOutOfRangeException);
    EXPECT_THROW(vertex.GetTransformFeedbackOutputComponents(-9, 0), Common::IndexOutOfRangeException);

    ShaderDefinitions fragment =
        Graphics(ShaderStage::Fragment, {}, false, OutputTopology::PointList, 0, true, outputs);
    EXPECT_FALSE(fragment.HasTransformFeedbackOutputs(true));
    EXPECT_TRUE(fragment.HasTransformFeedbackOutputs(false));
}

TEST(ShaderDefinitionsTest, TransformFeedbackVariableKey) {
    TransformFeedbackVariable a(IoVariable::Position, 0, 0);
    TransformFeedbackVariable b(IoVariable::UserDefined, 3, 2);
    EXPECT_EQ(a.ToString(), "Position.0.0");
    EXPECT_EQ(b.ToString(), "UserDefined.3.2");
    // The hash packs the variable into the low byte, the location from bit 8 and the component
    // from bit 16: 37 + 768 + 131072 = 131877. Variables that differ in one of these small values
    // thus get different hashes.
    EXPECT_EQ(b.Hash(), static_cast<std::size_t>(37 | (3 << 8) | (2 << 16)));
    EXPECT_EQ(b, TransformFeedbackVariable(IoVariable::UserDefined, 3, 2));
    EXPECT_NE(a, b);
}

} // namespace
