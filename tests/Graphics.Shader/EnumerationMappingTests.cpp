/*
 * Checks the functions that turn shader enum values into GLSL words, component types, dimensions
 * and vertex counts, mostly by walking tables of expected results. Each test stands alone and
 * shares no state with the others; the common piece is a helper that turns a thrown
 * ArgumentException into text, so that error wording is compared like other results. The tests
 * also pin what happens to values outside the tables, which differs by enum: sampler and attribute
 * types throw, while topologies and texture formats fall back to a default text.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/AttributeTypeExtensions.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/OutputTopologyExtensions.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/TessPatchTypeExtensions.h"
#include "Graphics.Shader/TessSpacingExtensions.h"
#include "Graphics.Shader/TextureFormatExtensions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Shader;
using Translation::AggregateType;

namespace {

// Runs the action and flattens an ArgumentException to "Kind: Message", the form the expected
// strings below use. Exceptions of unrelated types are not caught here and reach the test
// framework, which reports them as a failure.
std::string ArgumentFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::ArgumentException& e) {
        return e.Kind() + ": " + e.Message();
    }
    // Reached when the action did not throw. The empty text matches none of the expected messages,
    // so a mapping that stops rejecting a value fails its test.
    return "";
}

TEST(SamplerTypeMappingTest, TextsByKindAndFlags) {
    struct Case {
        SamplerType type;
        int dimensions;
        const char* shortName;
        const char* samplerName;
        const char* textureName;
        const char* imageName; // with FP32 components
    };
    // Flags are combined with a kind by bitwise or, so the order they are written in does not
    // matter, but the order in the names is fixed: multisample, then array, then shadow. Texture2D
    // with M and A gives "2dmsa" and "sampler2DMSArray".
    const SamplerType A = SamplerType::Array, M = SamplerType::Multisample, S = SamplerType::Shadow;
    const Case cases[] = {
        {SamplerType::Texture1D, 1, "1d", "sampler1D", "texture1D", "image1D"},
        {SamplerType::TextureBuffer, 1, "b", "samplerBuffer", "textureBuffer", "imageBuffer"},
        {SamplerType::Texture2D, 2, "2d", "sampler2D", "texture2D", "image2D"},
        {SamplerType::Texture3D, 3, "3d", "sampler3D", "texture3D", "image3D"},
        {SamplerType::TextureCube, 3, "cube", "samplerCube", "textureCube", "imageCube"},
        {SamplerType::Texture2D | M | A, 2, "2dmsa", "sampler2DMSArray", "texture2DMSArray", "image2DMSArray"},
        {SamplerType::Texture2D | A | S, 2, "2das", "sampler2DArrayShadow", "texture2DArray", "image2DArray"},
        {SamplerType::TextureCube | A | S, 3, "cubeas", "samplerCubeArrayShadow", "textureCubeArray", "imageCubeArray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortName);
        // The array layer does not count as a dimension: a 2D array stays 2, and a cube is 3 with
        // or without the array flag.
        EXPECT_EQ(SamplerTypeExtensions::get_Dimensions(c.type), c.dimensions);
        EXPECT_EQ(SamplerTypeExtensions::get_ShortTypeName(c.type), c.shortName);
        EXPECT_EQ(SamplerTypeExtensions::get_GlslSamplerTypeName(c.type), c.samplerName);
        // Shadow shows up only in the short and sampler names. Texture2D with A and S gives
        // "sampler2DArrayShadow" but plain "texture2DArray" and "image2DArray".
        EXPECT_EQ(SamplerTypeExtensions::get_GlslTextureTypeName(c.type), c.textureName);
        EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(c.type, AggregateType::FP32), c.imageName);
    }
    // The component type picks the prefix of an image name: none for FP32, "i" for S32 and "u" for
    // U32.
    SamplerType msArray = SamplerType::Texture2D | M | A;
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(msArray, AggregateType::S32), "iimage2DMSArray");
    EXPECT_EQ(SamplerTypeExtensions::GetGlslImageTypeName(SamplerType::Texture2D | A, AggregateType::U32),
              "uimage2DArray");
    // None is a valid input for the sampler name alone and gives the bare word "sampler"; the
    // other sampler type functions reject it, as the next test checks.
    EXPECT_EQ(SamplerTypeExtensions::get_GlslSamplerTypeName(SamplerType::None), "sampler");
}

TEST(SamplerTypeMappingTest, UnknownKindsFailWithTheValueQuoted) {
    const std::string noneError = "ArgumentException: Invalid sampler type \"None\".";
    EXPECT_EQ(ArgumentFailure([] { SamplerTypeExtensions::get_Dimensions(SamplerType::None); }), noneError);
    EXPECT_EQ(ArgumentFailure([] { SamplerTypeExtensions::get_ShortTypeName(SamplerType::None); }), noneError);
    EXPECT_EQ(
        ArgumentFailure([] { SamplerTypeExtensions::GetGlslImageTypeName(SamplerType::None, AggregateType::FP32); }),
        noneError);
    // The texture name has its own wording, "texture type" where the others say "sampler type".
    EXPECT_EQ(ArgumentFailure([] { SamplerTypeExtensions::get_GlslTextureTypeName(SamplerType::None); }),
              "ArgumentException: Invalid texture type \"None\".");
    // A value without a member name is quoted as its number.
    EXPECT_EQ(ArgumentFailure([] { SamplerTypeExtensions::get_Dimensions(static_cast<SamplerType>(0x106)); }),
              "ArgumentException: Invalid sampler type \"262\".");
    // Accepting None does not make this function lenient: a kind it does not know still throws.
    EXPECT_EQ(ArgumentFailure([] { SamplerTypeExtensions::get_GlslSamplerTypeName(static_cast<SamplerType>(9)); }),
              "ArgumentException: Invalid sampler type \"9\".");
}

TEST(AttributeTypeMappingTest, AggregatesAndScaledFormats) {
    struct Case {
        AttributeType type;
        AggregateType scaledSupported;
        AggregateType scaledUnsupported;
    };
    // Packing flags must not change the result, so two rows carry one. Only the scaled types
    // depend on the second argument: Sscaled is FP32 when scaled formats are supported and S32
    // when they are not.
    const Case cases[] = {
        {AttributeType::Float, AggregateType::FP32, AggregateType::FP32},
        {AttributeType::Sint, AggregateType::S32, AggregateType::S32},
        {AttributeType::Uint | AttributeType::Packed, AggregateType::U32, AggregateType::U32},
        {AttributeType::Sscaled, AggregateType::FP32, AggregateType::S32},
        {AttributeType::Uscaled | AttributeType::PackedRgb10A2Signed, AggregateType::FP32, AggregateType::U32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(AttributeTypeExtensions::AsAggregate(c.type, true), c.scaledSupported);
        EXPECT_EQ(AttributeTypeExtensions::AsAggregate(c.type, false), c.scaledUnsupported);
    }
    EXPECT_EQ(AttributeTypeExtensions::get_Aggregate(AttributeType::Uint | AttributeType::Packed), AggregateType::U32);
    // get_Aggregate takes no support argument, so it rejects a scaled type instead of choosing
    // between float and integer.
    EXPECT_EQ(ArgumentFailure([] { AttributeTypeExtensions::get_Aggregate(AttributeType::Sscaled); }),
              "ArgumentException: Invalid attribute type \"Sscaled\".");
    EXPECT_EQ(ArgumentFailure([] { AttributeTypeExtensions::AsAggregate(static_cast<AttributeType>(5), true); }),
              "ArgumentException: Invalid attribute type \"5\".");
}

TEST(TopologyMappingTest, TextsAndVertexCounts) {
    struct Case {
        InputTopology topology;
        const char* glsl;
        int count;
        int countNoAdjacency;
    };
    // Adjacency vertices count only in the first number: triangles_adjacency takes 6 vertices, 3
    // of them its own. The last row is an unknown value, which is treated as points and does not
    // throw.
    const Case cases[] = {
        {InputTopology::Points, "points", 1, 1},
        {InputTopology::Lines, "lines", 2, 2},
        {InputTopology::LinesAdjacency, "lines_adjacency", 4, 2},
        {InputTopology::Triangles, "triangles", 3, 3},
        {InputTopology::TrianglesAdjacency, "triangles_adjacency", 6, 3},
        {static_cast<InputTopology>(9), "points", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputTopologyExtensions::get_GlslString(c.topology), c.glsl);
        EXPECT_EQ(InputTopologyExtensions::get_InputVertexCount(c.topology), c.count);
        EXPECT_EQ(InputTopologyExtensions::get_InputVertexCountNoAdjacency(c.topology), c.countNoAdjacency);
    }
    EXPECT_EQ(OutputTopologyExtensions::get_GlslString(OutputTopology::LineStrip), "line_strip");
    EXPECT_EQ(OutputTopologyExtensions::get_GlslString(OutputTopology::TriangleStrip), "triangle_strip");
    EXPECT_EQ(OutputTopologyExtensions::get_GlslString(OutputTopology::PointList), "points");
    EXPECT_EQ(OutputTopologyExtensions::get_GlslString(static_cast<OutputTopology>(0)), "points");

    // Both arrays are indexed by the enum's numeric value. Index 3 expects the same text as index
    // 1 for patches and as index 0 for spacing.
    const char* patch[] = {"isolines", "triangles", "quads", "triangles"};
    const char* spacing[] = {"equal_spacing", "fractional_even_spacing", "fractional_odd_spacing", "equal_spacing"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(TessPatchTypeExtensions::get_Glsl(static_cast<TessPatchType>(i)), patch[i]);
        EXPECT_EQ(TessSpacingExtensions::get_Glsl(static_cast<TessSpacing>(i)), spacing[i]);
    }
}

TEST(TextureFormatMappingTest, GlslQualifiersAndComponentTypes) {
    // Position is the numeric value of TextureFormat, so inserting or reordering members there
    // shifts every later entry here. Entry 0 has no qualifier and expects an empty text.
    const char* qualifiers[] = {
        "",         "r8",      "r8_snorm",    "r8ui",       "r8i",     "r16f",     "r16",        "r16_snorm",
        "r16ui",    "r16i",    "r32f",        "r32ui",      "r32i",    "rg8",      "rg8_snorm",  "rg8ui",
        "rg8i",     "rg16f",   "rg16",        "rg16_snorm", "rg16ui",  "rg16i",    "rg32f",      "rg32ui",
        "rg32i",    "rgba8",   "rgba8_snorm", "rgba8ui",    "rgba8i",  "rgba16f",  "rgba16",     "rgba16_snorm",
        "rgba16ui", "rgba16i", "rgba32f",     "rgba32ui",   "rgba32i", "rgb10_a2", "rgb10_a2ui", "r11f_g11f_b10f",
    };
    int uintCount = 0, sintCount = 0;
    for (int i = 0; i < 40; i++) {
        TextureFormat format = static_cast<TextureFormat>(i);
        std::string name = ToString(format);
        EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(format), qualifiers[i]) << name;
        // The expected component type comes from the end of the member's name, so normalized,
        // float and unnamed-suffix formats all fall to FP32.
        AggregateType expected = name.ends_with("Uint")   ? AggregateType::U32
                                 : name.ends_with("Sint") ? AggregateType::S32
                                                          : AggregateType::FP32;
        EXPECT_EQ(TextureFormatExtensions::GetComponentType(format), expected) << name;
        uintCount += expected == AggregateType::U32;
        sintCount += expected == AggregateType::S32;
    }
    // Guards the name-based expectation above: if ToString lost its suffixes, every format would
    // expect FP32 and these counts would drop to zero. Three widths times three channel counts
    // give 9 of each, and rgb10_a2ui adds the tenth unsigned one.
    EXPECT_EQ(uintCount, 10);
    EXPECT_EQ(sintCount, 9);
    EXPECT_EQ(ToString(TextureFormat::R11G11B10Float), "R11G11B10Float");
    EXPECT_EQ(ToString(TextureFormat::R8G8B8A8Unorm), "R8G8B8A8Unorm");
    // One past the last entry and one below the first both give the empty text, the same answer as
    // entry 0.
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(static_cast<TextureFormat>(40)), "");
    EXPECT_EQ(TextureFormatExtensions::ToGlslFormat(static_cast<TextureFormat>(-1)), "");
}

} // namespace
