/*
 * Checks how the 80-byte header in front of a graphics shader is decoded into typed fields. Each
 * test places bytes in a fake GPU accessor, constructs the header at an address and compares the
 * fields or the failure. The accessor also records its requests, which pins down where the header
 * is read and how much.
 */
#include "Common/Exception.h"
#include "Graphics.Shader/Translation/ShaderHeader.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

using namespace Shader;
using namespace Shader::Translation;
using TestKit::MaxwellCode;

namespace {

std::vector<std::uint8_t> HeaderBytes(const std::array<std::uint32_t, 20>& words) {
    return MaxwellCode().Build(words);
}

TEST(ShaderHeaderTest, DecodesEveryField) {
    std::array<std::uint32_t, 20> w{};
    // From the lowest bit: type 1 in five bits, version 2 in five, stage 4 in four, then flags
    // with the SASS version between them. Bits left clear among the set ones show that
    // neighbouring flags are not mixed up.
    w[0] =
        0x1 | (0x2 << 5) | (4u << 10) | (1u << 14) | (1u << 16) | (0x5 << 17) | (1u << 24) | (1u << 27) | (0xAu << 28);
    // This word and the next two each hold a 24-bit value with a separate byte above it.
    w[1] = 0x000100 | (3u << 24);
    w[2] = 0x000020 | (6u << 24);
    w[3] = 0x000040 | (7u << 24);
    w[4] = 0x0FF | (0x12 << 12) | (0x34u << 24) | (0xFu << 20); // bits 20-23 are ignored
    w[6] = 0x5B | (0xAA << 8);
    // The interpolation map has one byte per attribute over words 6 to 13, so the top byte here is
    // attribute 31. Its value 0xC0 sets only the W pair.
    w[13] = 0xC0000000;
    w[18] = 0x0000F00F;
    w[19] = 0x3;

    TestKit::FakeGpuAccessor gpu;
    gpu.Code = HeaderBytes(w);
    ShaderHeader header(gpu, 0);

    // The header must be fetched with a single request.
    EXPECT_EQ(gpu.Questions, std::vector<std::string>{"GetCode(0, 80)"});
    EXPECT_EQ(header.SphType(), 1);
    EXPECT_EQ(header.Version(), 2);
    EXPECT_EQ(header.Stage(), ShaderStage::Geometry);
    EXPECT_TRUE(header.MrtEnable());
    EXPECT_FALSE(header.KillsPixels());
    EXPECT_TRUE(header.DoesGlobalStore());
    EXPECT_EQ(header.SassVersion(), 5);
    EXPECT_TRUE(header.GpPassthrough());
    EXPECT_FALSE(header.DoesLoadOrStore());
    EXPECT_TRUE(header.DoesFp64());
    EXPECT_EQ(header.StreamOutMask(), 0xA);
    EXPECT_EQ(header.ShaderLocalMemoryLowSize(), 0x100);
    EXPECT_EQ(header.PerPatchAttributeCount(), 3);
    EXPECT_EQ(header.ShaderLocalMemoryHighSize(), 0x20);
    EXPECT_EQ(header.ThreadsPerInputPrimitive(), 6);
    EXPECT_EQ(header.ShaderLocalMemoryCrsSize(), 0x40);
    EXPECT_EQ(header.OutputTopology(), OutputTopology::TriangleStrip);
    EXPECT_EQ(header.MaxOutputVertexCount(), 0xFF);
    EXPECT_EQ(header.StoreReqStart(), 0x12);
    EXPECT_EQ(header.StoreReqEnd(), 0x34);

    // 0x5B: X NoPerspective, Y Perspective, Z Flat, W Flat.
    EXPECT_EQ(header.ImapTypes()[0],
              ImapPixelType(PixelImap::NoPerspective, PixelImap::Perspective, PixelImap::Flat, PixelImap::Flat));
    EXPECT_EQ(header.ImapTypes()[1].GetFirstUsedType(), PixelImap::Perspective);
    EXPECT_EQ(header.ImapTypes()[2].GetFirstUsedType(), PixelImap::None);
    EXPECT_EQ(header.ImapTypes()[31],
              ImapPixelType(PixelImap::None, PixelImap::None, PixelImap::None, PixelImap::NoPerspective));

    EXPECT_EQ(header.OmapTargets(), 0xF00F);
    EXPECT_TRUE(header.OmapSampleMask());
    EXPECT_TRUE(header.OmapDepth());
}

TEST(ShaderHeaderTest, StageZeroReadsAsVertex) {
    TestKit::FakeGpuAccessor gpu;
    gpu.Code = HeaderBytes(MaxwellCode::Header(0));
    EXPECT_EQ(ShaderHeader(gpu, 0).Stage(), ShaderStage::Vertex);

    gpu.Code = HeaderBytes(MaxwellCode::Header(5));
    EXPECT_EQ(ShaderHeader(gpu, 0).Stage(), ShaderStage::Fragment);
}

TEST(ShaderHeaderTest, ReadsAtTheShaderAddress) {
    TestKit::FakeGpuAccessor gpu;
    std::vector<std::uint8_t> header = HeaderBytes(MaxwellCode::Header(5));
    // The filler makes a read from address 0 visible: its stage bits would give 11 instead of 5.
    gpu.Code.assign(16, 0xEE);
    gpu.Code.insert(gpu.Code.end(), header.begin(), header.end());
    EXPECT_EQ(ShaderHeader(gpu, 16).Stage(), ShaderStage::Fragment);
    EXPECT_EQ(gpu.Questions.back(), "GetCode(16, 80)");
}

TEST(ShaderHeaderTest, ShortHeaderFailsWithIndexOutOfRange) {
    TestKit::FakeGpuAccessor gpu;
    // 72 bytes are whole words but two too few, and 79 is one byte short.
    for (std::size_t size : {0, 8, 72, 79}) {
        gpu.Code.assign(size, 0);
        try {
            ShaderHeader header(gpu, 0);
            ADD_FAILURE() << "no failure for " << size << " bytes";
        } catch (const Common::IndexOutOfRangeException& e) {
            EXPECT_EQ(e.Report(), "IndexOutOfRangeException: Index was outside the bounds of the array.");
        }
    }
    // An all-zero header of full length is valid, because stage 0 reads as vertex.
    gpu.Code.assign(80, 0);
    EXPECT_NO_THROW(ShaderHeader(gpu, 0));
}

TEST(ShaderHeaderTest, StageWithoutAGraphicsStageFails) {
    TestKit::FakeGpuAccessor gpu;
    // Stage 5 is the last accepted value, and 15 is the largest the four-bit field can hold.
    for (std::uint32_t stage : {6u, 7u, 15u}) {
        gpu.Code = HeaderBytes(MaxwellCode::Header(stage));
        EXPECT_THROW(ShaderHeader(gpu, 0), Common::InvalidOperationException) << stage;
    }
}

} // namespace
