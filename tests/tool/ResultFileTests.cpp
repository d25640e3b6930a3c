/*
 * Checks how a ResultFile becomes JSON text, in two ways. Most tests fill its public members by
 * hand and call ToJson; the last lets SetProgramInfo copy the descriptors out of a
 * ShaderProgramInfo first. Together they fix the member names, their order, the conversion of
 * storage buffer offsets from words to bytes, and which members may be absent. Readers of the
 * result depend on this text, so a change to it has to be made here too.
 */
#include "tool/ResultFile.h"

#include "Graphics.Shader/ShaderProgramInfo.h"

#include <gtest/gtest.h>

namespace {

using DromViruv::ResultFile;

// A ResultFile nobody filled still writes its regular members: key and stage as null, lists as [],
// the flag as false and the map as 0. The two mvprev members are left out entirely instead of
// being written as null, so their presence itself carries information.
TEST(ResultFileTest, MinimalJobWithoutMotionPrevious) {
    ResultFile result;
    const std::string expected = "{\r\n"
                                 "  \"key\": null,\r\n"
                                 "  \"stage\": null,\r\n"
                                 "  \"notes\": [],\r\n"
                                 "  \"cbufs\": [],\r\n"
                                 "  \"sbufs\": [],\r\n"
                                 "  \"textures\": [],\r\n"
                                 "  \"images\": [],\r\n"
                                 "  \"uses_frag_coord\": false,\r\n"
                                 "  \"frag_out_map\": 0,\r\n"
                                 "  \"tex_queried\": [],\r\n"
                                 "  \"img_queried\": []\r\n"
                                 "}";
    EXPECT_EQ(result.ToJson(), expected);
}

// Gives each member a value different from its default, so one that is dropped, swapped or
// misplaced changes the text. The whole output is compared, which also fixes the order of the
// members inside each descriptor.
TEST(ResultFileTest, EveryMemberInItsOrderWithOffsetsInBytes) {
    ResultFile result;
    result.Key = "k+1";
    result.Stage = "fs";
    // The accessor's notes and the library's messages, interleaved as they were made.
    result.Notes = {"c1 读越界 +0（c1 长 0）", "Invalid FP multiply scale \"7\"."};
    // The values are positional: binding, then slot. Only these two of the five reach the "cbufs"
    // entries; the remaining three have no member in the JSON.
    result.ConstantBuffers = {{1, 0, 0, 0, 0}, {3, 4, 0, 0, 0}};
    // The fourth value is an offset in 32-bit words, while "cb_offset" is in bytes: 0x44 is 68
    // words, and 68 * 4 gives the expected 272.
    result.StorageBuffers = {{2, 0, 0, 0x44, 1}};
    // The type is written as a plain decimal number, so 0x103 appears as 259, while the format is
    // written as its name. The values follow the order of the members in the output, from binding
    // to flags.
    result.Textures = {{4, 0x103, "Unknown", 2, 90, 1, false, 2}};
    result.Images = {{5, 3, "R32Uint", 2, 92, 2, true, 4}};
    result.UsesFragCoord = true;
    result.FragOutMap = 15;
    result.TexQueried = {0, 3};
    result.ImgQueried = {1};
    // The first value becomes "mvprev" and the second "mvprev_banks". Setting the pair is what
    // makes both members appear at the end; -1 and 0 show that neither value is mistaken for an
    // absent one.
    result.MotionPrevious.emplace(-1, 0);
    const std::string expected = "{\r\n"
                                 "  \"key\": \"k\\u002B1\",\r\n"
                                 "  \"stage\": \"fs\",\r\n"
                                 "  \"notes\": [\r\n"
                                 "    \"c1 \\u8BFB\\u8D8A\\u754C \\u002B0\\uFF08c1 \\u957F 0\\uFF09\",\r\n"
                                 "    \"Invalid FP multiply scale \\u00227\\u0022.\"\r\n"
                                 "  ],\r\n"
                                 "  \"cbufs\": [\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 1,\r\n"
                                 "      \"slot\": 0\r\n"
                                 "    },\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 3,\r\n"
                                 "      \"slot\": 4\r\n"
                                 "    }\r\n"
                                 "  ],\r\n"
                                 "  \"sbufs\": [\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 2,\r\n"
                                 "      \"slot\": 0,\r\n"
                                 "      \"cb_slot\": 0,\r\n"
                                 "      \"cb_offset\": 272,\r\n"
                                 "      \"flags\": 1\r\n"
                                 "    }\r\n"
                                 "  ],\r\n"
                                 "  \"textures\": [\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 4,\r\n"
                                 "      \"type\": 259,\r\n"
                                 "      \"format\": \"Unknown\",\r\n"
                                 "      \"cbuf_slot\": 2,\r\n"
                                 "      \"handle\": 90,\r\n"
                                 "      \"array\": 1,\r\n"
                                 "      \"separate\": false,\r\n"
                                 "      \"flags\": 2\r\n"
                                 "    }\r\n"
                                 "  ],\r\n"
                                 "  \"images\": [\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 5,\r\n"
                                 "      \"type\": 3,\r\n"
                                 "      \"format\": \"R32Uint\",\r\n"
                                 "      \"cbuf_slot\": 2,\r\n"
                                 "      \"handle\": 92,\r\n"
                                 "      \"array\": 2,\r\n"
                                 "      \"separate\": true,\r\n"
                                 "      \"flags\": 4\r\n"
                                 "    }\r\n"
                                 "  ],\r\n"
                                 "  \"uses_frag_coord\": true,\r\n"
                                 "  \"frag_out_map\": 15,\r\n"
                                 "  \"tex_queried\": [\r\n"
                                 "    0,\r\n"
                                 "    3\r\n"
                                 "  ],\r\n"
                                 "  \"img_queried\": [\r\n"
                                 "    1\r\n"
                                 "  ],\r\n"
                                 "  \"mvprev\": -1,\r\n"
                                 "  \"mvprev_banks\": 0\r\n"
                                 "}";
    EXPECT_EQ(result.ToJson(), expected);
}

// 0xFFFF words are 65535 * 4 = 262140 bytes, which no longer fits 16 bits. The conversion has to
// widen before it multiplies, or the offset would be cut short.
TEST(ResultFileTest, LargestWordOffsetStaysExactInBytes) {
    ResultFile result;
    result.StorageBuffers = {{1, 15, 31, 0xFFFF, 0}};
    EXPECT_NE(result.ToJson().find("\"cb_offset\": 262140,"), std::string::npos);
}

// Covers the step the other tests skip: taking over the descriptors and flags from the library's
// own types. Values are given as enum constants and hexadecimal numbers here and expected as the
// decimal numbers and names of the JSON.
TEST(ResultFileTest, DescriptorsComeFromTheProgramInformation) {
    using namespace Shader;
    // The first argument of each descriptor is 0 and has no counterpart in the output; the second
    // is the binding. The second storage buffer has word offset 7, expected as 28 bytes.
    // TextureCube with Array gives type 261, Texture2D alone 3, and ImageStore with ImageCoherent
    // gives flags 12. The last argument, 0xF0, comes out as "frag_out_map" 240.
    ShaderProgramInfo info(
        {BufferDescriptor(0, 3, 1)}, {BufferDescriptor(0, 1, 0, 0, 0x44, 1), BufferDescriptor(0, 2, 1, 2, 7, 0)},
        {TextureDescriptor(0, 4, SamplerType::TextureCube | SamplerType::Array, TextureFormat::Unknown, 2, 0x5A, 1,
                           false, TextureUsageFlags::NeedsScaleValue)},
        {TextureDescriptor(0, 5, SamplerType::Texture2D, TextureFormat::R11G11B10Float, 2, 0x5C, 4, true,
                           TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent)},
        ShaderStage::Fragment, 0, 0, 0, true, false, false, false, 0, 0xF0);
    DromViruv::ResultFile result;
    result.SetProgramInfo(info);
    std::string json = result.ToJson();
    // Fragments of the output, not the whole of it. The "cbufs" fragment includes both brackets,
    // so it also proves that there is exactly one entry; the buffer and texture fragments hold
    // only the members of one entry and say nothing about how many there are or how they are
    // ordered.
    const char* expected[] = {
        "  \"cbufs\": [\r\n    {\r\n      \"binding\": 3,\r\n      \"slot\": 1\r\n    }\r\n  ],\r\n",
        "      \"binding\": 1,\r\n      \"slot\": 0,\r\n      \"cb_slot\": 0,\r\n      \"cb_offset\": 272,\r\n"
        "      \"flags\": 1\r\n",
        "      \"binding\": 2,\r\n      \"slot\": 1,\r\n      \"cb_slot\": 2,\r\n      \"cb_offset\": 28,\r\n"
        "      \"flags\": 0\r\n",
        "      \"binding\": 4,\r\n      \"type\": 261,\r\n      \"format\": \"Unknown\",\r\n      \"cbuf_slot\": 2,\r\n"
        "      \"handle\": 90,\r\n      \"array\": 1,\r\n      \"separate\": false,\r\n      \"flags\": 2\r\n",
        "      \"binding\": 5,\r\n      \"type\": 3,\r\n      \"format\": \"R11G11B10Float\",\r\n      \"cbuf_slot\": "
        "2,\r\n"
        "      \"handle\": 92,\r\n      \"array\": 4,\r\n      \"separate\": true,\r\n      \"flags\": 12\r\n",
        "  \"uses_frag_coord\": true,\r\n  \"frag_out_map\": 240,\r\n",
    };
    // Each fragment is searched for on its own, so one failure does not hide the others; the
    // message prints the complete JSON for comparison.
    for (const char* part : expected) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\nin\n" << json;
    }
}

} // namespace
