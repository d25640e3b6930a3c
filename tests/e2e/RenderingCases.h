#pragma once

// The draws of the rendering tests. A case is a function that returns a RenderSetup: its programs
// in pipeline order (fixture copies from tests/data/e2e or words from the Maxwell code builder,
// each with its job keys, constant buffers by slot and textures by the result file's handle),
// the draw (vertex attributes, targets, depth, samples) and the pixels and depths it expects.
// Listed in RenderCases(), it runs with "debug" true and false. The Render helpers cover the
// usual shapes: PassThroughQuad-style vertex input, pixels inside or outside triangles.

#include "runner/GraphicsRendering.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace E2e {

// One graphics program of a draw, before translation: its code file, its job keys besides "code"
// and "debug" ("stage" included), and what its result file's resources are bound to.
struct ProgramSource {
    std::vector<std::uint8_t> Code;
    nlohmann::json Job = nlohmann::json::object();
    std::map<std::uint32_t, std::vector<std::uint32_t>> ConstantBuffers; // by slot
    std::map<std::int32_t, TextureImage> Textures;                       // by "handle"
    // Translates through the library instead of the tool when set (for host state the tool does
    // not report); the job's "stage" still names the stage.
    std::function<Translation(bool debug)> Translate;
};

struct PixelCheck {
    std::uint32_t Target = 0;
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::array<float, 4> Rgba{};
};

struct DepthCheck {
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    float Depth = 0.0f;
};

// A draw with its expected pixels, compared bit for bit.
struct RenderSetup {
    std::vector<ProgramSource> Programs; // in pipeline order, vertex first
    DrawRequest Request;
    std::vector<PixelCheck> Pixels;
    std::vector<DepthCheck> Depths;
    // The largest difference from an expected value that still matches, for draws whose
    // arithmetic is the device's own (perspective interpolation with w differing per vertex); 0
    // compares bit for bit.
    double Tolerance = 0.0;
};

struct RenderCase {
    std::string Name;
    std::function<RenderSetup()> Build;
};

std::vector<RenderCase> RenderCases();
// The draws of the fragment programs from an independent compiler (HardwareRenderingCases.cpp).
std::vector<RenderCase> HardwareRenderCases();
const RenderCase& RenderCaseNamed(const std::string& name);

// Translates every program with the tool (with "debug" as given), checks each module with
// spirv-val (a failure throws std::runtime_error with its report) and pairs it with its resources.
std::vector<StageProgram> TranslateStages(const RenderSetup& setup, bool debug);

// Lists the first differences between the expected pixels and depths and the result; empty when
// all match bit for bit.
std::string CompareTargets(const RenderSetup& setup, const DrawResult& result);

// Helpers for writing cases.
namespace Render {

// A triangle in pixel coordinates of the target (x right, y down).
struct Triangle {
    std::array<float, 3> X{};
    std::array<float, 3> Y{};
};

enum class Cover { Inside, Outside, Edge };

// Whether the centre of pixel (x, y) lies more than one pixel inside the triangle, more than one
// pixel outside it, or near an edge.
Cover Covers(const Triangle& triangle, std::uint32_t x, std::uint32_t y);

// Normalized device coordinates of a pixel position of a Width x Height target.
float NdcX(float x, std::uint32_t width);
float NdcY(float y, std::uint32_t height);

// The code file of the project's copy of a Maxwell fixture program.
std::vector<std::uint8_t> FixtureCode(const std::string& name);

// Constant buffer words from floats.
std::vector<std::uint32_t> FloatWords(const std::vector<float>& values);

// Puts vs_transform first, with the identity matrix and tint 1: position = attribute 0, attribute
// 0 out = attribute 1.
void PrependPassThroughVertexProgram(RenderSetup& setup);

// The 8 x 8 four-sample texture whose samples all differ: sample s of texel (x, y) holds
// (x / 8, y / 8, s / 4, 1).
TextureImage SampleGradientTexture();
std::array<float, 4> SampleGradientTexel(std::uint32_t x, std::uint32_t y, std::uint32_t sample);

// Expects, for every pixel of the target, `inside(x, y)` where all `triangles`... cover the pixel
// (any one of them), the clear colour where none comes near, and nothing near their edges.
void ExpectTriangles(RenderSetup& setup, std::uint32_t target, const std::vector<Triangle>& triangles,
                     const std::function<std::array<float, 4>(std::uint32_t x, std::uint32_t y)>& inside);

} // namespace Render

} // namespace E2e
