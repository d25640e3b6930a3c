// Images that the job gives an integer format, stored through their components (SUST.P) and run
// on the CPU Vulkan device with views of that very format, as a renderer binds them: the module
// and the GLSL must be legal for such a view and move the texels' bits unchanged. The CPU driver
// cannot read an image declared without a format, so the texels are loaded with the sized form
// (SULD.D), which declares its own; formatless loads are checked by the validator alone.
#include "MaxwellIsa.h"

#include "TestKit/SpirvValidator.h"
#include "runner/GraphicsRendering.h"
#include "runner/LibraryTranslation.h"
#include "runner/ModuleBindings.h"
#include "runner/ShaderExecution.h"
#include "runner/VulkanGraphics.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace E2e {
namespace {

// cs_image: one thread per texel of a 64 x 64 image; image slot 0 (handle 0x5A) is read at (x, y)
// and the texel written to image slot 1 (handle 0x5C) at (63 - x, y). Its load and store are
// rewritten for one or two components below.
constexpr std::uint32_t Size = 64;
constexpr std::int32_t SourceHandle = 0x5A;
constexpr std::int32_t TargetHandle = 0x5C;
constexpr std::uint32_t SupportBufferBytes = 1440;
constexpr std::size_t LoadAt = 0x48;
constexpr std::size_t StoreAt = 0x70;
// SULD.D.32 and SULD.D.64 of the bound 2D image 0x5A into r8 at (r4, r5); SUST.P of r8 (R) and of
// r8, r9 (RG) to the bound 2D image 0x5C at (r6, r7).
constexpr std::uint64_t Load32 = 0xEB1A05A600470408;
constexpr std::uint64_t Load64 = 0xEB1A05A600570408;
constexpr std::uint64_t StoreR = 0xEB2A05C600170608;
constexpr std::uint64_t StoreRg = 0xEB2A05C600370608;

struct FormatRun {
    std::string Format; // the job's "fmt" of both images
    VkFormat View = VK_FORMAT_UNDEFINED;
    std::uint32_t Components = 1;
    bool Glsl = false;
    bool Debug = true;
};

std::string RunText(const FormatRun& run) {
    return run.Format + (run.Glsl ? "_glsl" : "_spirv") + (run.Debug ? "_debug" : "_nodebug");
}

void PrintTo(const FormatRun& run, std::ostream* out) {
    *out << RunText(run);
}

std::vector<FormatRun> Runs() {
    std::vector<FormatRun> runs;
    const FormatRun formats[] = {
        {"R32Uint", VK_FORMAT_R32_UINT, 1},
        {"R32Sint", VK_FORMAT_R32_SINT, 1},
        {"R32G32Uint", VK_FORMAT_R32G32_UINT, 2},
    };
    for (const FormatRun& format : formats) {
        for (bool glsl : {false, true}) {
            for (bool debug : {true, false}) {
                FormatRun run = format;
                run.Glsl = glsl;
                run.Debug = debug;
                runs.push_back(run);
            }
        }
    }
    return runs;
}

void Patch(std::vector<std::uint8_t>& code, std::size_t at, std::uint64_t word) {
    for (std::size_t i = 0; i < 8; i++) {
        code.at(at + i) = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

std::vector<std::uint8_t> ImageProgram(const FormatRun& run) {
    const std::string path = std::string(MORVANE_TEST_DATA) + "/maxwell/cs_image.bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<std::uint8_t> code(std::istreambuf_iterator<char>(file), {});
    Patch(code, LoadAt, run.Components == 1 ? Load32 : Load64);
    Patch(code, StoreAt, run.Components == 1 ? StoreR : StoreRg);
    return code;
}

// The format of the source image: the unsigned one of the sized load.
VkFormat SourceView(const FormatRun& run) {
    return run.Components == 1 ? VK_FORMAT_R32_UINT : VK_FORMAT_R32G32_UINT;
}

nlohmann::json ImageJob(const FormatRun& run) {
    return {{"stage", "cs"},
            {"debug", run.Debug},
            {"local", {8, 8, 1}},
            {"img",
             {{"0", {{"type", "2d"}, {"fmt", run.Components == 1 ? "R32Uint" : "R32G32Uint"}}},
              {"1", {{"type", "2d"}, {"fmt", run.Format}}}}}};
}

// Through the tool for SPIR-V; through the library for GLSL, compiled by the reference compiler.
Translation Translate(const FormatRun& run) {
    if (!run.Glsl) {
        Translation translation = ShaderExecution::Translate(ImageProgram(run), ImageJob(run));
        const std::string report = TestKit::SpirvValidator::Validate(translation.Module);
        if (!report.empty()) {
            throw std::runtime_error("spirv-val: " + report);
        }
        return translation;
    }
    const DromViruv::Json job = DromViruv::Json::parse(ImageJob(run).dump());
    DromViruv::Accessor accessor(ImageProgram(run), job);
    return LibraryTranslation::TranslateGlsl(accessor, run.Debug, true);
}

// Words that no float conversion keeps: negative integers, NaN patterns, values above 2^24.
std::uint32_t SourceWord(std::uint32_t x, std::uint32_t y, std::uint32_t component) {
    return (y * Size + x + 1) * 0x9E3779B9u ^ (component * 0x7FC00001u);
}

class ImageFormatTest : public ::testing::TestWithParam<FormatRun> {};

// The support buffer at binding 0, every render scale 1 (image coordinates go through the scale).
DrawDescriptor SupportBufferAt(std::uint32_t binding, std::uint32_t width, std::uint32_t height) {
    DrawDescriptor descriptor;
    descriptor.Binding = binding;
    descriptor.Type = DrawDescriptor::Kind::UniformBuffer;
    descriptor.Words = GraphicsRendering::SupportBuffer(width, height);
    descriptor.Bytes = SupportBufferBytes;
    return descriptor;
}

DrawDescriptor StorageImageAt(std::uint32_t binding, VkFormat view, std::uint32_t width, std::uint32_t height,
                              std::vector<std::uint32_t> texels) {
    DrawDescriptor descriptor;
    descriptor.Binding = binding;
    descriptor.Type = DrawDescriptor::Kind::StorageImage;
    descriptor.Texture.Format = view;
    descriptor.Texture.Width = width;
    descriptor.Texture.Height = height;
    descriptor.Words = std::move(texels);
    return descriptor;
}

TEST_P(ImageFormatTest, CopiesTheTexelBitsThroughViewsOfTheGivenFormat) {
    const FormatRun& run = GetParam();
    const Translation translation = Translate(run);
    std::vector<std::uint32_t> words(translation.Module.size() / 4);
    std::memcpy(words.data(), translation.Module.data(), words.size() * 4);

    std::vector<std::uint32_t> source;
    for (std::uint32_t y = 0; y < Size; y++) {
        for (std::uint32_t x = 0; x < Size; x++) {
            for (std::uint32_t c = 0; c < run.Components; c++) {
                source.push_back(SourceWord(x, y, c));
            }
        }
    }
    const std::vector<std::uint32_t> untouched(source.size(), 0xDEADBEEFu);

    std::vector<DrawDescriptor> descriptors;
    std::size_t target = 0;
    for (const ModuleBindings::Binding& declared : ModuleBindings::Read(words)) {
        if (declared.Number == 0) {
            descriptors.push_back(SupportBufferAt(declared.Number, Size, Size));
            continue;
        }
        const nlohmann::json* image = ShaderExecution::FindBinding(translation.Resources["images"], declared.Number);
        ASSERT_NE(image, nullptr) << "binding " << declared.Number << " is no image of the result file";
        const std::int32_t handle = image->at("handle").get<std::int32_t>();
        ASSERT_TRUE(handle == SourceHandle || handle == TargetHandle) << handle;
        if (handle == TargetHandle) {
            target = descriptors.size();
        }
        descriptors.push_back(handle == SourceHandle
                                  ? StorageImageAt(declared.Number, SourceView(run), Size, Size, source)
                                  : StorageImageAt(declared.Number, run.View, Size, Size, untouched));
    }
    ASSERT_EQ(descriptors.size(), 3u);

    const std::vector<std::vector<std::uint32_t>> results = VulkanGraphics::Dispatch(words, descriptors, {8, 8, 1});
    const std::vector<std::uint32_t>& written = results.at(target);
    ASSERT_EQ(written.size(), source.size());
    int shown = 0;
    for (std::uint32_t y = 0; y < Size; y++) {
        for (std::uint32_t x = 0; x < Size; x++) {
            for (std::uint32_t c = 0; c < run.Components; c++) {
                const std::uint32_t expected = SourceWord(Size - 1 - x, y, c);
                const std::uint32_t actual = written[(y * Size + x) * run.Components + c];
                if (actual != expected && shown++ < 4) {
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") component " << c << ": expected 0x" << std::hex
                                  << expected << ", got 0x" << actual;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ImageFormatTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<FormatRun>& info) { return RunText(info.param); });

// The compiler's image atomics read the handle from the texture constant buffer and name their
// texels' type: SUATOM.D.U32.ADD and SUATOM.D.S32.MAX (here on a 2D image; the compiler's words
// are on a 2D array, dimension bits 33-35). Thread x adds x to texel (x, 0) and then takes the
// maximum with -16. Both must reach the one image of the job's format, compared as its texels.
struct AtomicRun {
    const char* Format;
    VkFormat View;
    bool SignedMax;
    const char* Note; // the note the job's result file must hold, or nullptr for none
};

void PrintTo(const AtomicRun& run, std::ostream* out) {
    *out << run.Format;
}

constexpr std::uint64_t AtomicAddU32 = 0xEA70078800480811ull; // r17 = add [r15](r8, r9, r10), r4
constexpr std::uint64_t AtomicMaxS32 = 0xEA70079840280410ull; // r16 = max [r15](r4, r5, r6), r2

std::vector<std::uint8_t> AtomicProgram() {
    using namespace Isa;
    const auto twoD = [](std::uint64_t word) { return Field(word, 33, 3, 3); };
    TestKit::MaxwellCode code;
    code.Add({MovC(15, 2, 360), S2r(8, 33), MovR(9, RZ), MovR(4, 8), MovR(5, RZ), Mov32i(2, 0xFFFFFFF0u),
              twoD(AtomicAddU32), twoD(AtomicMaxS32), 0xE30000000007000Full});
    return code.Build();
}

std::uint32_t AtomicStart(std::uint32_t x) {
    return (x + 1) * 0x9E3779B9u;
}

class ImageAtomicFormatTest : public ::testing::TestWithParam<AtomicRun> {};

TEST_P(ImageAtomicFormatTest, BothTypesShareTheImageOfTheJobsFormat) {
    const AtomicRun& run = GetParam();
    const nlohmann::json job = {
        {"stage", "cs"}, {"local", {Size, 1, 1}}, {"img", {{"0", {{"type", "2d"}, {"fmt", run.Format}}}}}};
    const Translation translation = ShaderExecution::Translate(AtomicProgram(), job);
    ASSERT_EQ(TestKit::SpirvValidator::Validate(translation.Module), "");
    const nlohmann::json& images = translation.Resources["images"];
    ASSERT_EQ(images.size(), 1u) << images.dump();
    EXPECT_EQ(images[0]["format"], run.Format);
    const nlohmann::json& notes = translation.Resources["notes"];
    if (run.Note != nullptr) {
        EXPECT_NE(std::find(notes.begin(), notes.end(), run.Note), notes.end()) << notes.dump();
    } else {
        EXPECT_TRUE(notes.empty()) << notes.dump();
    }

    std::vector<std::uint32_t> words(translation.Module.size() / 4);
    std::memcpy(words.data(), translation.Module.data(), words.size() * 4);
    std::vector<std::uint32_t> start;
    for (std::uint32_t x = 0; x < Size; x++) {
        start.push_back(AtomicStart(x));
    }
    std::vector<DrawDescriptor> descriptors;
    std::size_t image = 0;
    for (const ModuleBindings::Binding& declared : ModuleBindings::Read(words)) {
        if (declared.Number == 0) {
            descriptors.push_back(SupportBufferAt(declared.Number, Size, 1));
            continue;
        }
        ASSERT_EQ(declared.Number, images[0]["binding"].get<std::uint32_t>());
        image = descriptors.size();
        descriptors.push_back(StorageImageAt(declared.Number, run.View, Size, 1, start));
    }
    ASSERT_EQ(descriptors.size(), 2u);

    const std::vector<std::uint32_t> texels = VulkanGraphics::Dispatch(words, descriptors, {1, 1, 1}).at(image);
    ASSERT_EQ(texels.size(), Size);
    for (std::uint32_t x = 0; x < Size; x++) {
        const std::uint32_t sum = start[x] + x;
        const std::uint32_t expected = run.SignedMax
                                           ? static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(sum), -16))
                                           : std::max(sum, 0xFFFFFFF0u);
        EXPECT_EQ(texels[x], expected) << "texel " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageAtomicFormatTest,
    ::testing::Values(AtomicRun{"R32Sint", VK_FORMAT_R32_SINT, true, nullptr},
                      AtomicRun{"R32Uint", VK_FORMAT_R32_UINT, false,
                                "Image atomic maximum on image 90 compares as R32Uint, the image's format, not as "
                                "R32Sint."}),
    [](const ::testing::TestParamInfo<AtomicRun>& info) { return std::string(info.param.Format); });

} // namespace
} // namespace E2e
