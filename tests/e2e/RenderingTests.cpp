// Graphics programs translated by the morvane tool and drawn on the CPU Vulkan device: every
// stage's module bound as its result file says, the targets read back and compared at pixel
// centres with references computed from what the programs mean. Each case runs in debug mode
// and without it.
//
// Pixels are compared bit for bit. The draws are built so that the arithmetic is exact: vertices
// with w = 1 (perspective and linear interpolation agree), attributes that are constant over a
// primitive where a program multiplies them (interpolating a constant gives the constant), values
// that are sums and products of powers of two, and texture coordinates that select texels with
// nearest filtering at least an eighth of a texel away from any texel edge. Pixels near primitive
// edges are not compared: which of them a rasterizer covers is its own business. The one
// exception are draws whose vertices differ in w on purpose: perspective interpolation is the
// device's own arithmetic, so those compare within the tolerance their case gives.
#include "RenderingCases.h"
#include "TestKit/SpirvValidator.h"
#include "runner/LibraryTranslation.h"
#include "runner/VulkanCompute.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace E2e {
namespace {

struct RenderParam {
    std::string Case;
    bool Debug = true;
};

std::string RenderText(const RenderParam& run) {
    return run.Case + (run.Debug ? "_debug" : "_nodebug");
}

void PrintTo(const RenderParam& run, std::ostream* out) {
    *out << RenderText(run);
}

std::vector<RenderParam> AllRenders() {
    std::vector<RenderParam> runs;
    for (const RenderCase& entry : RenderCases()) {
        for (bool debug : {true, false}) {
            runs.push_back({entry.Name, debug});
        }
    }
    return runs;
}

class RenderingTest : public ::testing::TestWithParam<RenderParam> {};

TEST_P(RenderingTest, DrawsWhatTheProgramsMean) {
    const RenderParam& run = GetParam();
    RenderSetup setup = RenderCaseNamed(run.Case).Build();
    std::vector<StageProgram> programs = TranslateStages(setup, run.Debug);
    DrawResult result = GraphicsRendering::Render(programs, setup.Request);
    EXPECT_EQ(CompareTargets(setup, result), "") << run.Case << " on " << VulkanCompute::Get().DeviceName();
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderingTest, ::testing::ValuesIn(AllRenders()),
                         [](const ::testing::TestParamInfo<RenderParam>& info) { return RenderText(info.param); });

// Draws whose GLSL is drawn too: every program printed as GLSL for Vulkan, compiled by glslang and
// bound by the same result file, must draw the same pixels.
std::vector<RenderParam> GlslRenders() {
    std::vector<RenderParam> runs;
    for (const char* name : {"fs_textures_picked_per_pixel", "fs_swizzled_add_per_lane", "fs_moves_into_quad_lanes"}) {
        for (bool debug : {true, false}) {
            runs.push_back({name, debug});
        }
    }
    return runs;
}

class GlslRenderingTest : public ::testing::TestWithParam<RenderParam> {};

TEST_P(GlslRenderingTest, DrawsWhatTheProgramsMean) {
    const RenderParam& run = GetParam();
    RenderSetup setup = RenderCaseNamed(run.Case).Build();
    std::vector<StageProgram> programs = TranslateStages(setup, run.Debug);
    for (std::size_t i = 0; i < programs.size(); i++) {
        const ProgramSource& source = setup.Programs[i];
        DromViruv::Json job = DromViruv::Json::parse(source.Job.dump());
        job["debug"] = run.Debug;
        DromViruv::Accessor accessor(source.Code, job);
        programs[i].Module = LibraryTranslation::TranslateGlsl(accessor, run.Debug);
    }
    DrawResult result = GraphicsRendering::Render(programs, setup.Request);
    EXPECT_EQ(CompareTargets(setup, result), "") << run.Case << " as GLSL on " << VulkanCompute::Get().DeviceName();
}

INSTANTIATE_TEST_SUITE_P(Cases, GlslRenderingTest, ::testing::ValuesIn(GlslRenders()),
                         [](const ::testing::TestParamInfo<RenderParam>& info) { return RenderText(info.param); });

// A comparison that cannot fail proves nothing: a reference with one value off must be reported.
TEST(RenderingCheckTest, AWrongReferenceFails) {
    RenderSetup setup = RenderCaseNamed("vs_transform_fs_textured").Build();
    std::vector<StageProgram> programs = TranslateStages(setup, true);
    DrawResult result = GraphicsRendering::Render(programs, setup.Request);
    ASSERT_EQ(CompareTargets(setup, result), "");
    // One component of one expected pixel inside the primitive moved by one unit in the last place,
    // and one expected depth likewise.
    for (PixelCheck& pixel : setup.Pixels) {
        if (pixel.Rgba != setup.Request.ClearColour) {
            RenderSetup wrong = setup;
            float& value = wrong.Pixels[static_cast<std::size_t>(&pixel - setup.Pixels.data())].Rgba[1];
            value = std::nextafter(value, 2.0f * value + 1.0f);
            EXPECT_NE(CompareTargets(wrong, result), "");
            break;
        }
    }
    ASSERT_FALSE(setup.Depths.empty());
    RenderSetup wrong = setup;
    wrong.Depths.back().Depth = std::nextafter(wrong.Depths.back().Depth, 0.0f);
    EXPECT_NE(CompareTargets(wrong, result), "");
}

} // namespace
} // namespace E2e
