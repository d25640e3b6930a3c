/*
 * Pins the values, texts and memory layouts that callers of the shader library depend on: enum
 * numbers and names, aggregate sizes, the member offsets of two fixed constant buffers, and what a
 * ShaderProgram returns from its constructor arguments. The layout tests don't rely on the stored
 * offsets alone: Std140Offsets works them out again from each field's type and array length, and
 * the last field must end exactly at the block's RequiredSize. A field that is added, resized or
 * moved therefore has to change the field list, the constants and these tables together.
 */
#include "Graphics.Shader/AlphaTestOp.h"
#include "Graphics.Shader/AttributeType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/TessPatchType.h"
#include "Graphics.Shader/TextureUsageFlags.h"
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/VertexInfoBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Shader;
using namespace Shader::Translation;

namespace {

TEST(PublicTypesTest, SetBindingPairTextAndEquality) {
    EXPECT_EQ(SetBindingPair(0, 3).ToString(), "SetBindingPair { SetIndex = 0, Binding = 3 }");
    // A default pair is -1 in both parts, which keeps it distinct from set 0, binding 0.
    EXPECT_EQ(SetBindingPair().ToString(), "SetBindingPair { SetIndex = -1, Binding = -1 }");
    EXPECT_EQ(SetBindingPair(1, 2), SetBindingPair(1, 2));
    EXPECT_NE(SetBindingPair(1, 2), SetBindingPair(2, 1));
}

TEST(PublicTypesTest, EnumerationValuesAndNames) {
    EXPECT_EQ(static_cast<int>(ShaderStage::Fragment), 5);
    EXPECT_EQ(ToString(ShaderStage::TessellationEvaluation), "TessellationEvaluation");
    // A value that matches no named stage prints as its decimal number instead of failing.
    EXPECT_EQ(ToString(static_cast<ShaderStage>(7)), "7");
    EXPECT_EQ(static_cast<int>(SamplerType::Shadow), 0x400);
    EXPECT_EQ(ToString(SamplerType::TextureCube), "TextureCube");
    // Combined flags with no name of their own also print as one decimal number, not as a list of
    // names: 259 is 0x103.
    EXPECT_EQ(ToString(SamplerType::Texture2D | SamplerType::Array), "259");
    EXPECT_EQ(static_cast<int>(AttributeType::AnyPacked), 0xC0);
    EXPECT_EQ(ToString(AttributeType::Uscaled), "Uscaled");
    EXPECT_EQ(ToString(AlphaTestOp::GreaterOrEqual), "GreaterOrEqual");
    EXPECT_EQ(ToString(static_cast<TessPatchType>(1)), "1"); // no member names
    EXPECT_EQ(ToString(TextureUsageFlags::ImageCoherent), "ImageCoherent");
    EXPECT_EQ(static_cast<int>(FeatureFlags::VtgAsCompute), 8192);
    EXPECT_EQ(ToString(FeatureFlags::FixedFuncAttr), "FixedFuncAttr");
    EXPECT_EQ(ToString(TargetLanguage::Spirv), "Spirv");
    EXPECT_EQ(ToString(TargetLanguage::Arb), "Arb");
    EXPECT_EQ(ToString(TranslationFlags::DebugMode), "DebugMode");
    EXPECT_EQ(ToString(TargetGraphicsApi::Vulkan), "Vulkan");
    EXPECT_EQ(ToString(AggregateType::Invalid), "Invalid"); // shares 0 with Scalar
    EXPECT_EQ(ToString(AggregateType::Vector4), "Vector4");
    // 771 is 0x303, the number that stands for a four-component float in the support buffer's type
    // table below.
    EXPECT_EQ(ToString(AggregateType::FP32 | AggregateType::Vector4), "771");

    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan,
                               TranslationFlags::Compute | TranslationFlags::DebugMode);
    EXPECT_EQ(options.TargetLanguage, TargetLanguage::Spirv);
    EXPECT_EQ(static_cast<int>(options.Flags), 6);
}

TEST(PublicTypesTest, AggregateSizeInBytes) {
    struct Case {
        AggregateType type;
        int size;
    };
    // The size is component count times element size: three FP64 give 3 * 8 = 24, four U32 give
    // 16, and a Bool counts as 4 bytes, so two give 8. The Array flag adds nothing, because the
    // length isn't part of the type; callers multiply by it themselves. Void, and types whose
    // element part isn't a known scalar, give 0 whatever their component count.
    const Case cases[] = {
        {AggregateType::Vector3 | AggregateType::FP64, 24},
        {AggregateType::Array | AggregateType::FP32, 4},
        {AggregateType::Vector4 | AggregateType::U32, 16},
        {AggregateType::Void, 0},
        {AggregateType::Bool | AggregateType::Vector2, 8},
        {AggregateType::Invalid | AggregateType::Vector4, 0},
        {static_cast<AggregateType>(0x307), 0},
        {AggregateType::S32, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AggregateTypeExtensions::GetSizeInBytes(c.type), c.size) << static_cast<int>(c.type);
    }
}

// Lays the members out as the SPIR-V declaration of a constant buffer does: each member's size
// rounded up to 16, array elements 16 apart, members one after another.
std::vector<int> Std140Offsets(std::span<const BufferFieldLayout> fields, int& size) {
    std::vector<int> offsets;
    int offset = 0;
    for (const BufferFieldLayout& field : fields) {
        // Recorded before the offset moves on, so each entry is a field's start and the value left
        // after the loop is the size of the block.
        offsets.push_back(offset);
        // Integer division rounds up to a multiple of 16: a 4-byte scalar gives 19 / 16 * 16 = 16
        // and a 16-byte vector gives 31 / 16 * 16 = 16. A size of 0 stays 0, so such a field would
        // take no room.
        int elementSize = (AggregateTypeExtensions::GetSizeInBytes(field.Type) + 15) / 16 * 16;
        offset += elementSize * field.ArrayLength;
    }
    size = offset;
    return offsets;
}

TEST(SupportBufferTest, MembersAndOffsets) {
    const char* names[] = {"alpha_test",       "is_bgra",      "viewport_inverse", "viewport_size",
                           "frag_scale_count", "render_scale", "tfe_offset",       "tfe_vertex_count",
                           "point_size",       "pcss",         "shadow_spread"};
    // Types are given as raw numbers, so a renumbered enum shows up here too. 0x303 is FP32 |
    // Vector4, and the two entries with 0x400 set are the ones whose length below is above 1.
    const int types[] = {6, 0x406, 0x303, 0x303, 5, 0x403, 0x305, 5, 3, 0x303, 0x303};
    const int lengths[] = {1, 8, 1, 1, 1, 73, 1, 1, 1, 1, 1};
    // Each offset is the previous one plus 16 times the previous length: is_bgra starts at 16 with
    // 8 elements, so viewport_inverse is at 16 + 128 = 144, and render_scale starts at 192 with
    // 73, so tfe_offset is at 192 + 1168 = 1360.
    const std::vector<int> expected = {0, 16, 144, 160, 176, 192, 1360, 1376, 1392, 1408, 1424};

    std::span<const BufferFieldLayout> fields = SupportBuffer::Fields();
    // Has to stop the test on a mismatch, because the loop uses the field index to read the fixed
    // tables above.
    ASSERT_EQ(fields.size(), 11u);
    for (std::size_t i = 0; i < fields.size(); i++) {
        EXPECT_STREQ(fields[i].Name, names[i]);
        EXPECT_EQ(static_cast<int>(fields[i].Type), types[i]) << names[i];
        EXPECT_EQ(fields[i].ArrayLength, lengths[i]) << names[i];
        EXPECT_EQ(fields[i].Offset, expected[i]) << names[i];
    }

    int size = 0;
    EXPECT_EQ(Std140Offsets(fields, size), expected);
    EXPECT_EQ(size, 1440);
    EXPECT_EQ(SupportBuffer::RequiredSize, 1440);
    EXPECT_EQ(SupportBuffer::FieldSize, 16);
    // One slot past the start of render_scale at 192, so it points at element 1 of that array.
    EXPECT_EQ(SupportBuffer::ComputeRenderScaleOffset, 208);
    EXPECT_EQ(SupportBuffer::TfeVertexCountOffset, 1376);
    EXPECT_EQ(SupportBuffer::PointSizeOffset, 1392); // not 1380: the scalar before it takes a whole slot
    EXPECT_EQ(fields[SupportBuffer::PcssField].Offset, 1408);
    EXPECT_EQ(fields[SupportBuffer::ShadowSpreadField].Offset, 1424);
}

TEST(SupportBufferTest, VertexInfoBufferLayout) {
    std::span<const BufferFieldLayout> fields = VertexInfoBuffer::Fields();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_STREQ(fields[3].Name, "vertex_offsets");
    EXPECT_EQ(static_cast<int>(fields[2].Type), 0x706);
    int size = 0;
    // Field 2 starts at 32 and takes 512 bytes, or 32 slots, which puts field 3 at 544; that one
    // takes 512 as well and ends at 1056.
    EXPECT_EQ(Std140Offsets(fields, size), (std::vector<int>{0, 16, 32, 544}));
    EXPECT_EQ(size, 1056);
    EXPECT_EQ(VertexInfoBuffer::RequiredSize, 1056);
}

// The block the code generators declare is the layout's member list, for both fixed blocks.
TEST(SupportBufferTest, DeclaredMembersAreTheLayoutsMembers) {
    using Shader::StructuredIr::StructureType;
    struct Case {
        std::span<const BufferFieldLayout> fields;
        StructureType declared;
        std::int32_t size;
    };
    // Each row joins three descriptions of one block that have to agree: the field list, the
    // structure type and the size.
    const Case cases[] = {
        {SupportBuffer::Fields(), SupportBuffer::GetStructureType(), SupportBuffer::RequiredSize},
        {VertexInfoBuffer::Fields(), VertexInfoBuffer::GetStructureType(), VertexInfoBuffer::RequiredSize},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.declared.Fields().size(), c.fields.size());
        for (std::size_t i = 0; i < c.fields.size(); i++) {
            EXPECT_EQ(c.declared.Fields()[i], Shader::StructuredIr::StructureField(c.fields[i].Type, c.fields[i].Name,
                                                                                   c.fields[i].ArrayLength));
        }
        // The fields must fill the given size exactly, so one spare slot at the end is refused
        // just like a wrong offset.
        EXPECT_TRUE(BufferFieldLayout::FollowSlotLayout(c.fields, c.size));
        EXPECT_FALSE(BufferFieldLayout::FollowSlotLayout(c.fields, c.size + 16));
    }

    // A member that leaves a slot free before it, or that overlaps the one before.
    const BufferFieldLayout gap[] = {{"a", AggregateType::U32, 1, 0}, {"b", AggregateType::U32, 1, 32}};
    // Here a has two elements and covers bytes 0 to 31, so b at 16 lands on the second one. In
    // gap, a ends at 16 and b starts at 32.
    const BufferFieldLayout overlap[] = {{"a", AggregateType::U32, 2, 0}, {"b", AggregateType::U32, 1, 16}};
    // Both sizes match the end of b (32 + 16 = 48 and 16 + 16 = 32), so only the offsets can be
    // the reason for the refusal.
    EXPECT_FALSE(BufferFieldLayout::FollowSlotLayout(gap, 48));
    EXPECT_FALSE(BufferFieldLayout::FollowSlotLayout(overlap, 32));
    // The first member of gap alone fills its 16 bytes, which shows that b is what breaks that
    // layout.
    EXPECT_TRUE(BufferFieldLayout::FollowSlotLayout(std::span<const BufferFieldLayout>(gap, 1), 16));
}

TEST(PublicTypesTest, ProgramKeepsItsDescriptorsAndCode) {
    // The second descriptor's last argument, 3, differs from the 0 and 2 before it, so reading 3
    // back from Slot shows that it landed in the right member.
    std::vector<BufferDescriptor> cbs = {BufferDescriptor(0, 1, 1), BufferDescriptor(0, 2, 3)};
    std::vector<BufferDescriptor> sbs = {BufferDescriptor(0, 3, 0, 1, 0x110, BufferDescriptor::FlagWritten)};
    std::vector<TextureDescriptor> textures = {TextureDescriptor(0, 4, SamplerType::Texture2D, TextureFormat::Unknown,
                                                                 2, 0x5A, 1, false, TextureUsageFlags::None)};
    ShaderProgramInfo info(cbs, sbs, textures, {}, ShaderStage::Fragment, 0, 0, 0, true, false, false, false, 0x3, 0xF);
    ShaderProgram program(info, TargetLanguage::Spirv, std::vector<std::uint8_t>{3, 2, 0x23, 7});

    EXPECT_EQ(program.Info().CBuffers().size(), 2u);
    EXPECT_EQ(program.Info().CBuffers()[1].Slot, 3);
    EXPECT_TRUE(program.Info().SBuffers()[0].IsWritten());
    EXPECT_EQ(program.Info().SBuffers()[0].SbCbOffset, 0x110);
    EXPECT_EQ(program.Info().Textures()[0].HandleIndex, 0x5A);
    EXPECT_TRUE(program.Info().Images().empty());
    EXPECT_EQ(program.Info().Stage(), ShaderStage::Fragment);
    EXPECT_TRUE(program.Info().UsesFragCoord());
    EXPECT_EQ(program.Info().ClipDistancesWritten(), 3);
    EXPECT_EQ(program.Info().FragmentOutputMap(), 0xF);
    EXPECT_EQ(program.Language(), TargetLanguage::Spirv);
    // Both forms of code are optional, and a program made from bytes has no text form. The
    // assertion guards the dereference that follows.
    ASSERT_TRUE(program.BinaryCode().has_value());
    EXPECT_EQ(program.BinaryCode()->size(), 4u);
    EXPECT_FALSE(program.Code().has_value());
}

} // namespace
