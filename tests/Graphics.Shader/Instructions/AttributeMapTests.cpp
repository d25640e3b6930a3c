/*
 * Checks how byte offsets of shader attributes turn into IO variables, and what loads and stores
 * come out of them. Two tables state the expected mapping, and CheckMap sweeps each address space
 * against its table, gaps and misaligned offsets included. The fixture tests fill setup, call
 * Make(), generate one access and compare the text from Dump(), so setup has to be complete before
 * Make() runs. Refused accesses are checked through the accessor's log instead. The last test
 * needs no fixture and builds ShaderDefinitions straight from a list of transform feedback
 * outputs.
 */
#include "AttributeEmitFixture.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/Translation/AttributeMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AttributeEmitTest {
namespace {

using Shader::ShaderStage;
using Shader::IR::IoVariable;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::RegisterType;
using Shader::Translation::AggregateType;
using Shader::Translation::AttributeMap;
using Strings = std::vector<std::string>;

// One expected map entry for a run of offsets. First and Last are both inclusive and count bytes,
// with one component every 4 bytes: Position runs from 0x070 to 0x07C, which is four components.
struct Row {
    std::int32_t First;
    std::int32_t Last;
    // Compared with the entry's BaseOffset, the point from which locations and components are
    // counted. With base 0x080, offset 0x09C is 0x1C (28) bytes in, which gives location 28 / 16 =
    // 1 and component 12 / 4 = 3.
    std::int32_t Base;
    IoVariable Variable;
    AggregateType Type;
    // Input and Output are sets of stage bits. 0x3C is every listed stage but vertex, 0x1E every
    // one but fragment, 0x3E all five, and 0x00 means that no stage may access the variable in
    // that direction.
    std::uint8_t Input;
    std::uint8_t Output;
};

// Shape and element type are separate flags of one value, so a vector type is the OR of both.
constexpr AggregateType Vec2 = AggregateType::Vector2 | AggregateType::FP32;
constexpr AggregateType Vec4 = AggregateType::Vector4 | AggregateType::FP32;

// Stage bits: 0x02 vertex, 0x04 tessellation control, 0x08 tessellation evaluation, 0x10
// geometry, 0x20 fragment.
const Row AttributeRows[] = {
    {0x060, 0x060, 0x060, IoVariable::PrimitiveId, AggregateType::S32, 0x3C, 0x10},
    {0x064, 0x064, 0x064, IoVariable::Layer, AggregateType::S32, 0x20, 0x1E},
    {0x068, 0x068, 0x068, IoVariable::ViewportIndex, AggregateType::S32, 0x20, 0x1E},
    {0x06C, 0x06C, 0x06C, IoVariable::PointSize, AggregateType::FP32, 0x00, 0x1E},
    {0x070, 0x07C, 0x070, IoVariable::Position, Vec4, 0x3C, 0x1E},
    {0x080, 0x27C, 0x080, IoVariable::UserDefined, Vec4, 0x3E, 0x1E},
    {0x280, 0x28C, 0x280, IoVariable::FrontColorDiffuse, Vec4, 0x3C, 0x1E},
    {0x290, 0x29C, 0x290, IoVariable::FrontColorSpecular, Vec4, 0x3C, 0x1E},
    {0x2A0, 0x2AC, 0x2A0, IoVariable::BackColorDiffuse, Vec4, 0x3C, 0x1E},
    {0x2B0, 0x2BC, 0x2B0, IoVariable::BackColorSpecular, Vec4, 0x3C, 0x1E},
    {0x2C0, 0x2DC, 0x2C0, IoVariable::ClipDistance, AggregateType::Array | AggregateType::FP32, 0x3C, 0x1E},
    {0x2E0, 0x2E4, 0x2E0, IoVariable::PointCoord, Vec2, 0x20, 0x00},
    {0x2E8, 0x2E8, 0x2E8, IoVariable::FogCoord, AggregateType::FP32, 0x3C, 0x1E},
    {0x2F0, 0x2F4, 0x2F0, IoVariable::TessellationCoord, Vec2, 0x08, 0x00},
    {0x2F8, 0x2F8, 0x2F8, IoVariable::InstanceId, AggregateType::S32, 0x02, 0x00},
    {0x2FC, 0x2FC, 0x2FC, IoVariable::VertexId, AggregateType::S32, 0x02, 0x00},
    {0x300, 0x30C, 0x300, IoVariable::TextureCoord, Vec4, 0x3C, 0x1E},
    {0x3A0, 0x3A0, 0x3A0, IoVariable::ViewportMask, AggregateType::Array | AggregateType::S32, 0x20, 0x1E},
    {0x3FC, 0x3FC, 0x3FC, IoVariable::FrontFacing, AggregateType::Bool, 0x20, 0x00},
};

// Per-patch offsets form an address space of their own that starts at zero, so the same number can
// mean something else here: 0x060 is PrimitiveId above but lies among the user attributes in this
// table. That is why the two tables can't be merged. In every row the control stage writes (0x04)
// and the evaluation stage reads (0x08).
const Row PerPatchRows[] = {
    {0x000, 0x00C, 0x000, IoVariable::TessellationLevelOuter, Vec4, 0x08, 0x04},
    {0x010, 0x014, 0x010, IoVariable::TessellationLevelInner, Vec2, 0x08, 0x04},
    {0x018, 0x1FC, 0x018, IoVariable::UserDefined, Vec4, 0x08, 0x04},
};

// Takes the table by reference so that its length is deduced and a new row is covered without
// further edits. The lookup is passed as a function pointer, which lets both address spaces share
// the sweep.
template <std::size_t N>
void CheckMap(const Row (&rows)[N], const AttributeMap::AttributeEntry* (*find)(std::int32_t)) {
    // Starts below zero and ends past the last row (0x3FC), in steps of one byte, so that
    // negative, too large and misaligned offsets are looked up as well.
    for (std::int32_t offset = -8; offset < 0x410; offset++) {
        SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << offset);
        const Row* expected = nullptr;
        for (const Row& row : rows) {
            // The range alone is not enough: 0x071 lies inside Position but is no multiple of 4,
            // so it must not map. Rows of one table do not overlap, hence at most one can match.
            if (offset >= row.First && offset <= row.Last && offset % 4 == 0) {
                expected = &row;
            }
        }
        const AttributeMap::AttributeEntry* entry = find(offset);
        // Gaps are part of the contract. An offset without a row has to give null, so an entry
        // added to the map without a row here fails the test.
        if (expected == nullptr) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the entry. It returns
        // from CheckMap, so one missing entry ends the sweep of that table.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->BaseOffset, expected->Base);
        EXPECT_EQ(entry->IoVariable, expected->Variable);
        EXPECT_EQ(entry->Type, expected->Type);
        EXPECT_EQ(static_cast<std::uint8_t>(entry->InputMask), expected->Input);
        EXPECT_EQ(static_cast<std::uint8_t>(entry->OutputMask), expected->Output);
    }
}

TEST(AttributeMapTest, EveryOffsetOfTheAttributeSpaceMapsAsTheTableSays) {
    CheckMap(AttributeRows, &AttributeMap::FindAttribute);
}

TEST(AttributeMapTest, EveryOffsetOfThePerPatchSpaceMapsAsTheTableSays) {
    CheckMap(PerPatchRows, &AttributeMap::FindPerPatchAttribute);
}

// Covers the small queries that the emitting code depends on: the component count of a type,
// whether an access takes a vertex index, and whether the host can provide a variable.
TEST(AttributeMapTest, ElementCountsPrimitiveVerticesAndHostSupport) {
    EXPECT_EQ(AttributeMap::GetElementCount(AggregateType::S32), 1);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec2), 2);
    EXPECT_EQ(AttributeMap::GetElementCount(AggregateType::Vector3 | AggregateType::U32), 3);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec4 | AggregateType::Array), 4);
    // The Array flag does not add to the count: an array of floats has one component per element,
    // just as the Vec4 array above still has four.
    EXPECT_EQ(AttributeMap::GetElementCount(AggregateType::FP32 | AggregateType::Array), 1);

    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Vertex, ShaderStage::TessellationControl,
                              ShaderStage::TessellationEvaluation, ShaderStage::Geometry, ShaderStage::Fragment}) {
        // Three of the six stages expect a vertex index when the second argument is false. When it
        // is true, none of them does.
        const bool perVertex = stage == ShaderStage::TessellationControl ||
                               stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
        EXPECT_EQ(AttributeMap::HasPrimitiveVertex(stage, false), perVertex) << ToString(stage);
        EXPECT_FALSE(AttributeMap::HasPrimitiveVertex(stage, true)) << ToString(stage);
    }

    using Shader::Instructions::InstEmit;
    // This overload goes by offset. PrimitiveId (0x060) and both components of TessellationCoord
    // (0x2F0, 0x2F4) have no value per vertex, so they must be left out of vertex indexing, while
    // Position and Layer are not.
    EXPECT_FALSE(InstEmit::HasPrimitiveVertex(0x060));
    EXPECT_FALSE(InstEmit::HasPrimitiveVertex(0x2F0));
    EXPECT_FALSE(InstEmit::HasPrimitiveVertex(0x2F4));
    EXPECT_TRUE(InstEmit::HasPrimitiveVertex(0x070));
    EXPECT_TRUE(InstEmit::HasPrimitiveVertex(0x064));

    TestKit::FakeGpuAccessor accessor;
    // With both features off, the viewport index is refused for vertex and tessellation evaluation
    // but still granted to geometry and fragment, so the answer depends on stage and variable
    // together. Layer is not touched by either flag.
    accessor.SupportsVertexViewportIndex = false;
    accessor.SupportsViewportMaskOutput = false;
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_FALSE(
        AttributeMap::IsSupportedByHost(accessor, ShaderStage::TessellationEvaluation, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportIndex));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportMask));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::Layer));
    // The same accessor is changed in place and asked again, so an answer remembered from the
    // calls above would fail here.
    accessor.SupportsVertexViewportIndex = true;
    accessor.SupportsViewportMaskOutput = true;
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportMask));
    // The mask is an output of the stages before rasterization; no host lets a fragment read it.
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportMask));
}

class AttributeMapEmitTest : public AttributeFixture {
protected:
    // The vertex index is r9 and the stored value below is r5, so the two can't be confused in the
    // dumped text.
    static Operand* Vertex() { return OperandHelper::Register(9, RegisterType::Gpr); }
};

// The lookup applies the output mask of the current stage: 0x060 gives PrimitiveId for geometry,
// whose bit 0x10 is set, but Invalid for vertex.
TEST_F(AttributeMapEmitTest, GetIoVariableNamesTheWrittenVariableAndItsLocation) {
    struct Case {
        ShaderStage Stage;
        bool OutputsIndexed;
        std::int32_t Offset;
        IoVariable Expected;
        std::int32_t Location;
    };
    // Location is nonzero only for user attributes that are not indexed: 0x09C gives 1, and 0 once
    // OutputsIndexed is set. ClipDistance at 0x2C4 keeps 0 although it is the second element.
    const Case cases[] = {
        {ShaderStage::Vertex, false, 0x2C4, IoVariable::ClipDistance, 0},
        {ShaderStage::Vertex, false, 0x2F8, IoVariable::Invalid, 0}, // instance id is not an output
        {ShaderStage::Vertex, false, 0x09C, IoVariable::UserDefined, 1},
        {ShaderStage::Vertex, true, 0x09C, IoVariable::UserDefined, 0},
        {ShaderStage::Vertex, false, 0x070, IoVariable::Position, 0},
        {ShaderStage::Vertex, false, 0x060, IoVariable::Invalid, 0},
        {ShaderStage::Geometry, false, 0x060, IoVariable::PrimitiveId, 0},
        {ShaderStage::Fragment, false, 0x080, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, false, 0x404, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, false, 0x081, IoVariable::Invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToString(c.Stage) << " 0x" << std::hex << c.Offset);
        setup.Stage = c.Stage;
        setup.OutputsIndexed = c.OutputsIndexed;
        Make();
        // Starts at -1, a value no case expects, so the check below proves that the call writes
        // the location even when it answers Invalid.
        std::int32_t location = -1;
        EXPECT_EQ(AttributeMap::GetIoVariable(Context().Definitions(), c.Offset, location), c.Expected);
        EXPECT_EQ(location, c.Location);
    }
}

// Shared by the load and store tests. Indexed goes to InputsIndexed for loads and to
// OutputsIndexed for stores. IsOutput and WithVertex are read by the load test alone.
struct AccessCase {
    ShaderStage Stage;
    bool Indexed;
    std::int32_t Offset;
    bool IsOutput;
    bool PerPatch;
    bool WithVertex;
    std::string Expected;
};

// In the dumped text the first operand is the number of the variable, and the indexes follow.
// Scalars such as FrontFacing get no component index.
TEST_F(AttributeMapEmitTest, LoadsIndexTheVariableByLocationVertexAndComponent) {
    // Examples of the arithmetic: 0x094 is 0x14 (20) bytes past 0x080, so location 1, component 1.
    // 0x27C is 508 bytes in, so location 0x1F, component 3. Per patch, 0x1FC is 484 bytes past
    // 0x018, so location 0x1E, component 1. ClipDistance has no location, and 0x2C8 is simply
    // element 8 / 4 = 2.
    const AccessCase cases[] = {
        // The fragment position is FragmentCoord.
        {ShaderStage::Fragment, false, 0x07C, false, false, false, "%0 = Load<Input> 0x9, 0x3\n"},
        // A user attribute: location, then the vertex, then the component...
        {ShaderStage::Geometry, false, 0x094, false, false, true, "%0 = Load<Input> 0x25, 0x1, r9, 0x1\n"},
        // ... but an indexed array puts the vertex first.
        {ShaderStage::Geometry, true, 0x094, false, false, true, "%0 = Load<Input> 0x25, r9, 0x1, 0x1\n"},
        {ShaderStage::Fragment, false, 0x27C, false, false, false, "%0 = Load<Input> 0x25, 0x1F, 0x3\n"},
        {ShaderStage::TessellationEvaluation, false, 0x2C8, false, false, true, "%0 = Load<Input> 0x5, r9, 0x2\n"},
        {ShaderStage::Geometry, false, 0x074, false, false, true, "%0 = Load<Input> 0x17, r9, 0x1\n"},
        {ShaderStage::Fragment, false, 0x3FC, false, false, false, "%0 = Load<Input> 0xE\n"},
        {ShaderStage::Fragment, false, 0x2E4, false, false, false, "%0 = Load<Input> 0x15, 0x1\n"},
        {ShaderStage::Geometry, false, 0x060, false, false, false, "%0 = Load<Input> 0x18\n"},
        // Per patch: no vertex; user attributes count from 0x018.
        {ShaderStage::TessellationEvaluation, false, 0x01C, false, true, false,
         "%0 = Load<InputPerPatch> 0x25, 0x0, 0x1\n"},
        {ShaderStage::TessellationEvaluation, false, 0x1FC, false, true, false,
         "%0 = Load<InputPerPatch> 0x25, 0x1E, 0x1\n"},
        {ShaderStage::TessellationEvaluation, false, 0x008, false, true, false, "%0 = Load<InputPerPatch> 0x21, 0x2\n"},
        // A control shader reads its outputs at the vertex given, without one at its invocation.
        {ShaderStage::TessellationControl, false, 0x088, true, false, true, "%0 = Load<Output> 0x25, 0x0, r9, 0x2\n"},
        {ShaderStage::TessellationControl, false, 0x088, true, false, false,
         "%0 = Load<Input> 0x12\n%1 = Load<Output> 0x25, 0x0, %0, 0x2\n"},
        {ShaderStage::TessellationControl, false, 0x010, true, true, false, "%0 = Load<OutputPerPatch> 0x20, 0x0\n"},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(testing::Message() << ToString(c.Stage) << " 0x" << std::hex << c.Offset);
        setup.Stage = c.Stage;
        setup.InputsIndexed = c.Indexed;
        // Has to leave no operations from the previous case, since each expected text holds just
        // its own.
        Make();
        Operand* value = AttributeMap::GenerateAttributeLoad(Context(), c.WithVertex ? Vertex() : nullptr, c.Offset,
                                                             c.IsOutput, c.PerPatch);
        EXPECT_EQ(Dump(), c.Expected);
        // The result belongs to the last operation, not the first: a control shader without a
        // given vertex emits a load of its invocation before the real one.
        EXPECT_EQ(value, Context().Operations().back()->GetDest(0));
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

// A store takes no vertex operand. For per-vertex outputs a control shader therefore loads its
// invocation first and uses that as the index, while per-patch outputs skip this step.
TEST_F(AttributeMapEmitTest, StoresWriteTheValueAfterTheSameIndexes) {
    // The value is the last operand, after all indexes. Offset 0x098 is 24 bytes past 0x080, so
    // location 1, component 2, and with indexed outputs the invocation moves ahead of both. Per
    // patch, 0x028 is 16 bytes past 0x018, so location 1, component 0.
    const AccessCase cases[] = {
        {ShaderStage::TessellationControl, false, 0x080, true, false, false,
         "%0 = Load<Input> 0x12\nStore<Output> 0x25, 0x0, %0, 0x0, r5\n"},
        {ShaderStage::TessellationControl, true, 0x098, true, false, false,
         "%0 = Load<Input> 0x12\nStore<Output> 0x25, %0, 0x1, 0x2, r5\n"},
        {ShaderStage::TessellationControl, false, 0x074, true, false, false,
         "%0 = Load<Input> 0x12\nStore<Output> 0x17, %0, 0x1, r5\n"},
        {ShaderStage::TessellationControl, false, 0x014, true, true, false, "Store<OutputPerPatch> 0x20, 0x1, r5\n"},
        {ShaderStage::TessellationControl, false, 0x028, true, true, false,
         "Store<OutputPerPatch> 0x25, 0x1, 0x0, r5\n"},
        {ShaderStage::Vertex, false, 0x0AC, true, false, false, "Store<Output> 0x25, 0x2, 0x3, r5\n"},
        {ShaderStage::Vertex, false, 0x06C, true, false, false, "Store<Output> 0x16, r5\n"},
        {ShaderStage::Vertex, false, 0x2D4, true, false, false, "Store<Output> 0x5, 0x5, r5\n"},
        {ShaderStage::Geometry, false, 0x060, true, false, false, "Store<Output> 0x18, r5\n"},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(testing::Message() << ToString(c.Stage) << " 0x" << std::hex << c.Offset);
        setup.Stage = c.Stage;
        setup.OutputsIndexed = c.Indexed;
        Make();
        AttributeMap::GenerateAttributeStore(Context(), c.Offset, c.PerPatch,
                                             OperandHelper::Register(5, RegisterType::Gpr));
        EXPECT_EQ(Dump(), c.Expected);
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

// A refused load still returns an operand, the constant zero, so its caller has something to work
// with. A refused store simply emits nothing.
TEST_F(AttributeMapEmitTest, InvalidOffsetsStagesAndHostRefusalsAreLoggedAndYieldZero) {
    struct Case {
        ShaderStage Stage;
        std::int32_t Offset;
        bool IsOutput;
        bool PerPatch;
        std::string Log;
    };
    // Three kinds of refusal, each with its own message: no entry for the offset, which leaves no
    // variable to name; an entry whose mask lacks the stage; and a host without the feature. 0x310
    // falls in the gap between TextureCoord and ViewportMask, and TessellationLevelOuter can't be
    // an input of the control stage because its input mask is 0x08.
    const Case cases[] = {
        {ShaderStage::Fragment, 0x010, false, false, "Attribute offset 0x10 is not valid."},
        {ShaderStage::Fragment, 0x071, false, false, "Attribute offset 0x71 is not valid."},
        {ShaderStage::Fragment, 0x310, false, false, "Attribute offset 0x310 is not valid."},
        {ShaderStage::TessellationEvaluation, 0x200, false, true, "Attribute offset 0x200 is not valid."},
        {ShaderStage::Fragment, 0x7FC, false, false, "Attribute offset 0x7FC is not valid."},
        {ShaderStage::Fragment, 0x06C, true, false,
         "Attribute offset 0x6C (PointSize) is not valid for stage Fragment."},
        {ShaderStage::Vertex, 0x070, false, false, "Attribute offset 0x70 (Position) is not valid for stage Vertex."},
        {ShaderStage::Geometry, 0x2F8, false, false,
         "Attribute offset 0x2F8 (InstanceId) is not valid for stage Geometry."},
        {ShaderStage::TessellationControl, 0x000, false, true,
         "Attribute offset 0x0 (TessellationLevelOuter) is not valid for stage TessellationControl."},
        {ShaderStage::Vertex, 0x068, true, false,
         "Attribute offset 0x68 (ViewportIndex) is not supported by the host for stage Vertex."},
        {ShaderStage::Geometry, 0x3A0, true, false,
         "Attribute offset 0x3A0 (ViewportMask) is not supported by the host for stage Geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        setup.Stage = c.Stage;
        Make();
        // Only the last two cases depend on these flags: the viewport index written by vertex and
        // the mask written by geometry.
        accessor.SupportsVertexViewportIndex = false;
        accessor.SupportsViewportMaskOutput = false;
        if (!c.IsOutput) {
            Operand* value = AttributeMap::GenerateAttributeLoad(Context(), nullptr, c.Offset, false, c.PerPatch);
            EXPECT_EQ(value->Type(), Shader::IR::OperandType::Constant);
            EXPECT_EQ(value->Value(), 0);
        } else {
            AttributeMap::GenerateAttributeStore(Context(), c.Offset, c.PerPatch,
                                                 OperandHelper::Register(5, RegisterType::Gpr));
        }
        EXPECT_TRUE(Context().Operations().empty());
        // Compares the whole log, so a refusal must be reported exactly once and nothing may be
        // left over from the case before.
        EXPECT_EQ(accessor.LogLines, Strings{c.Log});
    }

    // The viewport index is the geometry shader's own output.
    setup.Stage = ShaderStage::Geometry;
    // Same offset and flag as the refused vertex case above, so only the stage makes the
    // difference.
    Make();
    accessor.SupportsVertexViewportIndex = false;
    AttributeMap::GenerateAttributeStore(Context(), 0x068, false, OperandHelper::Register(5, RegisterType::Gpr));
    EXPECT_EQ(Dump(), "Store<Output> 0x28, r5\n");
}

TEST(AttributeMapTransformFeedbackTest, CapturedOutputsAreKeyedByVariableLocationAndComponent) {
    using Shader::Translation::ShaderDefinitions;
    using Shader::Translation::TransformFeedbackOutput;
    using Shader::Translation::TransformFeedbackVariable;

    // One entry per 4-byte component, at index vector * 4 + component, so 128 entries hold 32
    // vectors. Vector 7 is byte offset 0x070, Position, and vector 9 is 0x090, user attribute 1.
    std::vector<TransformFeedbackOutput> outputs(128);
    // Position (entries 28 to 31) as one vector, and components 0 and 2 of user attribute 1
    // (entries 36 and 38) apart, each on its own.
    for (int i = 0; i < 4; i++) {
        // The four offsets run on without a gap (16, 20, 24, 28) in one buffer, which lets them be
        // captured as one vector under a single key.
        outputs[28 + static_cast<std::size_t>(i)] = TransformFeedbackOutput(true, 0, 16 + 4 * i, 64);
    }
    // Entry 37 between these two stays at its default, so components 0 and 2 do not adjoin and
    // each keeps its own key.
    outputs[36] = TransformFeedbackOutput(true, 1, 0, 16);
    outputs[38] = TransformFeedbackOutput(true, 1, 8, 16);
    // Not in the mask: never looked at.
    outputs[40] = TransformFeedbackOutput(true, 2, 0, 4);

    // One bit per vector, not per component: bit 7 selects entries 28 to 31 and bit 9 entries 36
    // to 39.
    const std::uint64_t mask = (1ull << 7) | (1ull << 9);
    ShaderDefinitions definitions(ShaderStage::Vertex, Shader::GpuGraphicsState(), false, 1,
                                  Shader::OutputTopology::TriangleStrip, 3, {}, 0, false, false, true, mask, outputs);

    std::vector<std::string> keys;
    for (const auto& [key, output] : definitions.TransformFeedbackOutputsMap()) {
        keys.push_back(key.ToString() + "=" + std::to_string(output.Buffer) + "@" + std::to_string(output.Offset));
    }
    // The list is compared in iteration order, so the map has to yield Position before
    // UserDefined, and lower components first.
    EXPECT_EQ(keys, (Strings{"Position.0.0=0@16", "UserDefined.1.0=1@0", "UserDefined.1.2=1@8"}));

    // A list that ends before a masked vector cannot be read.
    outputs.resize(30);
    // With 30 entries left, vector 7 is cut in half: 28 and 29 exist, 30 and 31 do not. The
    // constructor must throw instead of accepting the part that is there.
    try {
        ShaderDefinitions shortList(ShaderStage::Vertex, Shader::GpuGraphicsState(), false, 1,
                                    Shader::OutputTopology::TriangleStrip, 3, {}, 0, false, false, true, mask, outputs);
        // Reached only if the constructor returns. Without this line the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no failure";
    } catch (const Common::Exception& error) {
        EXPECT_EQ(error.Report(), "IndexOutOfRangeException: Index was outside the bounds of the array.");
    }
}

} // namespace
} // namespace AttributeEmitTest
