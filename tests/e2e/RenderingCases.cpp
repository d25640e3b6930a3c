// The draws of the rendering tests and the helpers for writing them. A case names its programs
// (fixture copies or programs written with the test kit's Maxwell code builder), the draw, and
// the pixels it expects, computed here from what the programs mean.
#include "RenderingCases.h"

#include "MaxwellIsa.h"
#include "Programs.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IoPrograms.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/ScalarSemantics.h"
#include "TestKit/SpirvValidator.h"
#include "runner/LibraryTranslation.h"
#include "tool/Accessor.h"
#include "tool/JobValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace E2e {

namespace Render {

namespace {

// Signed distance in pixels of point (px, py) from the edge a -> b, positive on the side of c.
float EdgeDistance(float ax, float ay, float bx, float by, float cx, float cy, float px, float py) {
    const float ex = bx - ax;
    const float ey = by - ay;
    const float length = std::sqrt(ex * ex + ey * ey);
    const float side = (ex * (cy - ay) - ey * (cx - ax)) >= 0.0f ? 1.0f : -1.0f;
    return side * (ex * (py - ay) - ey * (px - ax)) / length;
}

} // namespace

Cover Covers(const Triangle& t, std::uint32_t x, std::uint32_t y) {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(y) + 0.5f;
    float nearest = 1e30f;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        nearest = std::min(nearest, EdgeDistance(t.X[i], t.Y[i], t.X[j], t.Y[j], t.X[k], t.Y[k], px, py));
    }
    if (nearest > 1.0f) {
        return Cover::Inside;
    }
    return nearest < -1.0f ? Cover::Outside : Cover::Edge;
}

float NdcX(float x, std::uint32_t width) {
    return x * 2.0f / static_cast<float>(width) - 1.0f;
}

float NdcY(float y, std::uint32_t height) {
    return y * 2.0f / static_cast<float>(height) - 1.0f;
}

std::vector<std::uint8_t> FixtureCode(const std::string& name) {
    const std::string path = DataFolder() + name + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::array<float, 4> SampleGradientTexel(std::uint32_t x, std::uint32_t y, std::uint32_t sample) {
    return {static_cast<float>(x) / 8, static_cast<float>(y) / 8, static_cast<float>(sample) / 4, 1.0f};
}

void PrependPassThroughVertexProgram(RenderSetup& setup) {
    ProgramSource vertex;
    vertex.Code = Render::FixtureCode("vs_transform");
    vertex.Job = {{"stage", "vs"}};
    vertex.ConstantBuffers[3] = Render::FloatWords({1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                    1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    setup.Programs.insert(setup.Programs.begin(), vertex);
}

TextureImage SampleGradientTexture() {
    TextureImage texture;
    texture.Width = 8;
    texture.Height = 8;
    texture.Samples = 4;
    texture.Levels.emplace_back();
    for (std::uint32_t sample = 0; sample < texture.Samples; sample++) {
        for (std::uint32_t y = 0; y < texture.Height; y++) {
            for (std::uint32_t x = 0; x < texture.Width; x++) {
                const std::array<float, 4> value = SampleGradientTexel(x, y, sample);
                texture.Levels[0].insert(texture.Levels[0].end(), value.begin(), value.end());
            }
        }
    }
    return texture;
}

std::vector<std::uint32_t> FloatWords(const std::vector<float>& values) {
    std::vector<std::uint32_t> words;
    for (float value : values) {
        words.push_back(std::bit_cast<std::uint32_t>(value));
    }
    return words;
}

void ExpectTriangles(RenderSetup& setup, std::uint32_t target, const std::vector<Triangle>& triangles,
                     const std::function<std::array<float, 4>(std::uint32_t x, std::uint32_t y)>& inside) {
    for (std::uint32_t y = 0; y < setup.Request.Height; y++) {
        for (std::uint32_t x = 0; x < setup.Request.Width; x++) {
            bool covered = false;
            bool outside = true;
            for (const Triangle& triangle : triangles) {
                const Cover cover = Covers(triangle, x, y);
                covered = covered || cover == Cover::Inside;
                outside = outside && cover == Cover::Outside;
            }
            if (covered) {
                setup.Pixels.push_back({target, x, y, inside(x, y)});
            } else if (outside) {
                setup.Pixels.push_back({target, x, y, setup.Request.ClearColour});
            }
        }
    }
}

} // namespace Render

namespace {

using Render::Cover;
using Render::Triangle;

std::string Hex(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g (0x%08X)", static_cast<double>(value), std::bit_cast<std::uint32_t>(value));
    return text;
}

std::uint32_t Floor4(float value) {
    return static_cast<std::uint32_t>(std::floor(value * 4.0f));
}

// vs_transform: position = M * attribute 0, attribute 0 out = attribute 1 * tint, attribute 1
// out = attribute 2; fs_textured: colour = texture(uv) * attribute 0, discarded when its alpha is
// below c3[0], depth = FragCoord.z + c3[1]. M halves x and y and moves them by (0.25, -0.25); the
// quad of [-1, 1]^2 at z = 0.5 lands on pixels [12, 28] x [4, 20]; its uv runs over the 4 x 4
// texture, one of whose texels has an alpha that the cutoff discards.
RenderSetup TransformedTexturedQuad() {
    RenderSetup setup;
    const std::vector<float> matrix = {0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, -0.25f,
                                       0.0f, 0.0f, 1.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<float> vertexCb = matrix;
    for (float tint : {2.0f, 4.0f, 0.5f, 1.0f}) {
        vertexCb.push_back(tint);
    }
    ProgramSource vertex;
    vertex.Code = Render::FixtureCode("vs_transform");
    vertex.Job = {{"stage", "vs"}};
    vertex.ConstantBuffers[3] = Render::FloatWords(vertexCb);
    setup.Programs.push_back(vertex);

    constexpr float Cutoff = 0.5f;
    constexpr float DepthBias = 0.125f;
    auto texel = [](std::uint32_t i, std::uint32_t j) {
        const float alpha = i == 1 && j == 2 ? 0.25f : 1.0f;
        return std::array<float, 4>{0.25f * static_cast<float>(i), 0.25f * static_cast<float>(j),
                                    0.125f * static_cast<float>(i + j), alpha};
    };
    TextureImage texture;
    texture.Width = 4;
    texture.Height = 4;
    texture.Levels.emplace_back();
    for (std::uint32_t j = 0; j < 4; j++) {
        for (std::uint32_t i = 0; i < 4; i++) {
            for (float value : texel(i, j)) {
                texture.Levels[0].push_back(value);
            }
        }
    }
    ProgramSource fragment;
    fragment.Code = Render::FixtureCode("fs_textured");
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d"}}}};
    fragment.ConstantBuffers[3] = Render::FloatWords({Cutoff, DepthBias});
    fragment.Textures[0x5A] = texture;
    setup.Programs.push_back(fragment);

    const std::array<float, 4> colour{0.5f, 0.25f, 1.0f, 0.75f};
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    VertexAttribute position{0, 4, {}};
    VertexAttribute colours{1, 4, {}};
    VertexAttribute uvs{2, 2, {}};
    for (const auto& corner : corners) {
        position.Values.insert(position.Values.end(), {corner[0], corner[1], 0.5f, 1.0f});
        colours.Values.insert(colours.Values.end(), colour.begin(), colour.end());
        uvs.Values.insert(uvs.Values.end(), {(corner[0] + 1.0f) / 2.0f, (corner[1] + 1.0f) / 2.0f});
    }
    setup.Request.Attributes = {position, colours, uvs};
    setup.Request.VertexCount = 6;
    setup.Request.Depth = true;

    // Pixel coordinates of the transformed corners.
    auto pixelX = [](float x) { return (0.5f * x + 0.25f + 1.0f) * 16.0f; };
    auto pixelY = [](float y) { return (0.5f * y - 0.25f + 1.0f) * 16.0f; };
    std::vector<Triangle> triangles;
    for (int t = 0; t < 2; t++) {
        Triangle triangle;
        for (int v = 0; v < 3; v++) {
            triangle.X[v] = pixelX(corners[t * 3 + v][0]);
            triangle.Y[v] = pixelY(corners[t * 3 + v][1]);
        }
        triangles.push_back(triangle);
    }
    const std::array<float, 4> tinted{colour[0] * 2.0f, colour[1] * 4.0f, colour[2] * 0.5f, colour[3] * 1.0f};
    // The texel under a pixel centre, from the uv that the inverse of M gives there.
    auto texelAt = [](std::uint32_t x, std::uint32_t y) {
        const float u = ((Render::NdcX(static_cast<float>(x) + 0.5f, 32) - 0.25f) * 2.0f + 1.0f) / 2.0f;
        const float v = ((Render::NdcY(static_cast<float>(y) + 0.5f, 32) + 0.25f) * 2.0f + 1.0f) / 2.0f;
        return std::array<std::uint32_t, 2>{Floor4(u), Floor4(v)};
    };
    auto kept = [&](std::uint32_t x, std::uint32_t y) {
        const auto [i, j] = texelAt(x, y);
        return texel(i, j)[3] * tinted[3] >= Cutoff;
    };
    Render::ExpectTriangles(setup, 0, triangles, [&](std::uint32_t x, std::uint32_t y) {
        const auto [i, j] = texelAt(x, y);
        const std::array<float, 4> sample = texel(i, j);
        if (!kept(x, y)) {
            return setup.Request.ClearColour;
        }
        return std::array<float, 4>{sample[0] * tinted[0], sample[1] * tinted[1], sample[2] * tinted[2],
                                    sample[3] * tinted[3]};
    });
    for (const PixelCheck& pixel : std::vector<PixelCheck>(setup.Pixels)) {
        bool inside = false;
        for (const Triangle& triangle : triangles) {
            inside = inside || Render::Covers(triangle, pixel.X, pixel.Y) == Cover::Inside;
        }
        setup.Depths.push_back({pixel.X, pixel.Y, inside && kept(pixel.X, pixel.Y) ? 0.5f + DepthBias : 1.0f});
    }
    return setup;
}

// Maxwell words of the written fragment programs.
namespace Fs {

constexpr std::uint64_t Exit = 0xE30000000007000Full;

// IPA of the attribute at a byte offset, in pass mode (the value as the stage delivers it).
constexpr std::uint64_t IpaPass(int rd, std::uint32_t attribute) {
    return TestKit::MaxwellCode::Word(0xE003FF87CFF7FF00ull).Set(0, 8, rd).Set(28, 10, attribute).Value();
}

// IPA of the attribute at a byte offset multiplied by register rm.
constexpr std::uint64_t IpaMultiply(int rd, std::uint32_t attribute, int rm) {
    return TestKit::MaxwellCode::Word(0xE043FF880007FF04ull)
        .Set(0, 8, rd)
        .Set(28, 10, attribute)
        .Set(20, 8, rm)
        .Value();
}

constexpr std::uint64_t MufuRcp(int rd, int ra) {
    return TestKit::MaxwellCode::Word(0x5080000000470000ull).Set(0, 8, rd).Set(8, 8, ra).Value();
}

constexpr std::uint64_t Mov32i(int rd, float value) {
    return Words::Mov32i(rd, std::bit_cast<std::uint32_t>(value));
}

// FMUL rd = ra * c[slot][byteOffset].
constexpr std::uint64_t FmulC(int rd, int ra, int slot, std::uint32_t byteOffset) {
    return TestKit::MaxwellCode::Word(0x4C68000000070000ull)
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 14, byteOffset / 4)
        .Set(34, 5, slot)
        .Value();
}

// FSETP.LT.AND p0 = ra < c[slot][byteOffset].
constexpr std::uint64_t FsetpLtC(int ra, int slot, std::uint32_t byteOffset) {
    return TestKit::MaxwellCode::Word(0x4BB1038C00070307ull)
        .Set(8, 8, ra)
        .Set(20, 14, byteOffset / 4)
        .Set(34, 5, slot)
        .Value();
}

// FMUL rd = ra * rb.
constexpr std::uint64_t FmulR(int rd, int ra, int rb) {
    return TestKit::MaxwellCode::Word(0x5C68000000070000ull).Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb).Value();
}

// SHFL.BFLY PT, rd = ra of the lane whose index differs in the bits of `lanes`, within the quad
// (clamp 0x1C03): the read that the compiler's derivatives start with. With the clamp 0x1F (the
// whole warp) it reads the same lane, but the optimizer no longer takes it for half of a
// derivative.
constexpr std::uint64_t ShflBfly(int rd, int ra, int lanes, std::uint32_t clamp = 0x1C03) {
    return TestKit::MaxwellCode::Word(0xEF10000000070000ull)
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 5, lanes)
        .Set(28, 1, 1)
        .Set(29, 1, 1)
        .Set(30, 2, 3)
        .Set(34, 13, clamp)
        .Set(48, 3, 7)
        .Value();
}

// FSWZADD rd = ra and rb added as the swizzle mask's four 2-bit selectors say, per quad lane.
constexpr std::uint64_t Fswzadd(int rd, int ra, int rb, std::uint32_t mask) {
    return TestKit::MaxwellCode::Word(0x50F8000000070000ull)
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 8, rb)
        .Set(28, 8, mask)
        .Value();
}

// MOV rd = rb, MOV rd = c[slot][byteOffset] and MOV32I rd = value, written only in the lanes of
// each quad whose bit `lanes` sets.
constexpr std::uint64_t MovRLanes(int rd, int rb, std::uint32_t lanes) {
    return TestKit::MaxwellCode::Word(Isa::MovR(rd, rb)).Set(39, 4, lanes).Value();
}

constexpr std::uint64_t MovCLanes(int rd, int slot, std::uint32_t byteOffset, std::uint32_t lanes) {
    return TestKit::MaxwellCode::Word(Isa::MovC(rd, slot, byteOffset)).Set(39, 4, lanes).Value();
}

constexpr std::uint64_t Mov32iLanes(int rd, float value, std::uint32_t lanes) {
    return TestKit::MaxwellCode::Word(Mov32i(rd, value)).Set(12, 4, lanes).Value();
}

// KIL when p0 holds.
constexpr std::uint64_t KilIfP0 = 0xE33000000000000Full;

// The program header of a fragment program: whether it kills pixels, the output map of its
// targets (four bits a target), whether it writes depth, and the interpolation byte of user
// attributes 0 to 3 (two bits a component: 2 is perspective).
std::vector<std::uint8_t> Program(const std::vector<std::uint64_t>& instructions, bool kills, std::uint32_t targets,
                                  bool depth, std::uint32_t imapAttributes0To3 = 0) {
    std::array<std::uint32_t, 20> header = TestKit::MaxwellCode::Header(5);
    header[0] |= 0x62u | (kills ? 0x8000u : 0u);
    header[6] = imapAttributes0To3;
    header[18] = targets;
    header[19] = depth ? 2u : 0u;
    TestKit::MaxwellCode code;
    for (std::uint64_t word : instructions) {
        code.Add(word);
    }
    return code.Build(header);
}

} // namespace Fs

constexpr std::array<float, 4> Red{1.0f, 0.25f, 0.0f, 1.0f};
constexpr std::array<float, 4> Blue{0.0f, 0.5f, 0.75f, 0.5f};

// vs_transform with the identity matrix and tint 1: position = attribute 0, attribute 0 out =
// attribute 1. Draws the quad of pixels [4, 28]^2 at depth 0.5 with a constant colour and returns
// its two triangles.
std::vector<Triangle> PassThroughQuad(RenderSetup& setup, const std::array<float, 4>& colour) {
    Render::PrependPassThroughVertexProgram(setup);
    const float corners[6][2] = {{4, 4}, {28, 4}, {28, 28}, {4, 4}, {28, 28}, {4, 28}};
    VertexAttribute position{0, 4, {}};
    VertexAttribute colours{1, 4, {}};
    VertexAttribute uvs{2, 2, {}};
    std::vector<Triangle> triangles(2);
    for (int v = 0; v < 6; v++) {
        const float x = Render::NdcX(corners[v][0], setup.Request.Width);
        const float y = Render::NdcY(corners[v][1], setup.Request.Height);
        position.Values.insert(position.Values.end(), {x, y, 0.5f, 1.0f});
        colours.Values.insert(colours.Values.end(), colour.begin(), colour.end());
        uvs.Values.insert(uvs.Values.end(), {0.0f, 0.0f});
        triangles[v / 3].X[v % 3] = corners[v][0];
        triangles[v / 3].Y[v % 3] = corners[v][1];
    }
    setup.Request.Attributes = {position, colours, uvs};
    setup.Request.VertexCount = 6;
    return triangles;
}

// Expects `depth` at every compared pixel inside the triangles and the clear depth outside.
void ExpectDepth(RenderSetup& setup, const std::vector<Triangle>& triangles,
                 const std::function<float(std::uint32_t x, std::uint32_t y)>& depth) {
    for (std::uint32_t y = 0; y < setup.Request.Height; y++) {
        for (std::uint32_t x = 0; x < setup.Request.Width; x++) {
            bool inside = false;
            bool outside = true;
            for (const Triangle& triangle : triangles) {
                const Cover cover = Render::Covers(triangle, x, y);
                inside = inside || cover == Cover::Inside;
                outside = outside && cover == Cover::Outside;
            }
            if (inside) {
                setup.Depths.push_back({x, y, depth(x, y)});
            } else if (outside) {
                setup.Depths.push_back({x, y, setup.Request.DepthClear});
            }
        }
    }
}

// Kills the fragments whose FragCoord.x lies below c3[0] = 16, the left half of the target, and
// writes a constant colour; with depth, compare always. Without early fragment tests a killed
// fragment writes no depth; with them its depth was written before the program ran.
RenderSetup DiscardLeftHalf(bool earlyFragmentTests) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = Fs::Program({Fs::IpaPass(4, 0x70), Fs::FsetpLtC(4, 3, 0), Fs::KilIfP0, Fs::Mov32i(0, Red[0]),
                                 Fs::Mov32i(1, Red[1]), Fs::Mov32i(2, Red[2]), Fs::Mov32i(3, Red[3]), Fs::Exit},
                                true, 0xF, false);
    fragment.Job = {{"stage", "fs"}, {"early_fragment_tests", earlyFragmentTests}};
    fragment.ConstantBuffers[3] = Render::FloatWords({16.0f});
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    setup.Request.Depth = true;
    Render::ExpectTriangles(setup, 0, triangles,
                            [&](std::uint32_t x, std::uint32_t) { return x < 16 ? setup.Request.ClearColour : Red; });
    ExpectDepth(setup, triangles, [&](std::uint32_t x, std::uint32_t) {
        return x < 16 && !earlyFragmentTests ? setup.Request.DepthClear : 0.5f;
    });
    return setup;
}

// The same with four samples a pixel: every sample of a pixel well inside or outside the quad is
// written alike, so the resolved colour is the written one (depth is not read back).
RenderSetup DiscardLeftHalfFourSamples() {
    RenderSetup setup = DiscardLeftHalf(false);
    setup.Request.Samples = 4;
    setup.Depths.clear();
    return setup;
}

// Writes a constant colour and the depth 0.375 (register 5: the register after the colour is the
// sample mask's), which replaces
// the interpolated 0.5.
RenderSetup WritesDepth() {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = Fs::Program({Fs::Mov32i(0, Red[0]), Fs::Mov32i(1, Red[1]), Fs::Mov32i(2, Red[2]),
                                 Fs::Mov32i(3, Red[3]), Fs::Mov32i(5, 0.375f), Fs::Exit},
                                false, 0xF, true);
    fragment.Job = {{"stage", "fs"}};
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    setup.Request.Depth = true;
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t, std::uint32_t) { return Red; });
    ExpectDepth(setup, triangles, [](std::uint32_t, std::uint32_t) { return 0.375f; });
    return setup;
}

// Target 0 from registers 0-3 (the interpolated attribute 0, read with the IPA idiom), target 1
// from registers 4-7 (a constant).
RenderSetup TwoTargets() {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code =
        Fs::Program({Fs::IpaPass(8, 0x7C), Fs::MufuRcp(8, 8), Fs::IpaMultiply(0, 0x80, 8), Fs::IpaMultiply(1, 0x84, 8),
                     Fs::IpaMultiply(2, 0x88, 8), Fs::IpaMultiply(3, 0x8C, 8), Fs::Mov32i(4, Red[0]),
                     Fs::Mov32i(5, Red[1]), Fs::Mov32i(6, Red[2]), Fs::Mov32i(7, Red[3]), Fs::Exit},
                    false, 0xFF, false, 0xAA);
    fragment.Job = {{"stage", "fs"}};
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    setup.Request.ColourTargets = 2;
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t, std::uint32_t) { return Blue; });
    Render::ExpectTriangles(setup, 1, triangles, [](std::uint32_t, std::uint32_t) { return Red; });
    return setup;
}

// Alpha = FragCoord.x / 32, tested against a reference by the job's alpha test; the fragments
// that fail are discarded.
RenderSetup AlphaTest(int op, float reference, const std::function<bool(float alpha)>& passes) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = Fs::Program({Fs::IpaPass(4, 0x70), Fs::FmulC(3, 4, 3, 0), Fs::Mov32i(0, Red[0]),
                                 Fs::Mov32i(1, Red[1]), Fs::Mov32i(2, Red[2]), Fs::Exit},
                                false, 0xF, false);
    fragment.Job = {{"stage", "fs"}, {"alpha_test", op}, {"alpha_ref_bits", std::bit_cast<std::uint32_t>(reference)}};
    fragment.ConstantBuffers[3] = Render::FloatWords({1.0f / 32.0f});
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles, [&](std::uint32_t x, std::uint32_t) {
        const float alpha = (static_cast<float>(x) + 0.5f) / 32.0f;
        return passes(alpha) ? std::array<float, 4>{Red[0], Red[1], Red[2], alpha} : setup.Request.ClearColour;
    });
    return setup;
}

// A fragment program whose colour is user attribute 0: all four components interpolated with the
// IPA idiom, or only x, flat and passed as delivered, with (x, 0, 0, 1) written.
ProgramSource AttributeColourFragment(bool onlyFlatX) {
    ProgramSource fragment;
    if (onlyFlatX) {
        fragment.Code =
            Fs::Program({Fs::IpaPass(0, 0x80), Fs::Mov32i(1, 0.0f), Fs::Mov32i(2, 0.0f), Fs::Mov32i(3, 1.0f), Fs::Exit},
                        false, 0xF, false, 0x01);
    } else {
        fragment.Code = Fs::Program({Fs::IpaPass(8, 0x7C), Fs::MufuRcp(8, 8), Fs::IpaMultiply(0, 0x80, 8),
                                     Fs::IpaMultiply(1, 0x84, 8), Fs::IpaMultiply(2, 0x88, 8),
                                     Fs::IpaMultiply(3, 0x8C, 8), Fs::Exit},
                                    false, 0xF, false, 0xAA);
    }
    fragment.Job = {{"stage", "fs"}};
    return fragment;
}

// Vertices for vs_transform as PassThroughQuad sets it up: pixel positions at depth 0.5, one
// colour for all.
void PassThroughVertices(RenderSetup& setup, const std::vector<std::array<float, 2>>& pixels,
                         const std::array<float, 4>& colour) {
    Render::PrependPassThroughVertexProgram(setup);
    VertexAttribute position{0, 4, {}};
    VertexAttribute colours{1, 4, {}};
    VertexAttribute uvs{2, 2, {}};
    for (const auto& pixel : pixels) {
        position.Values.insert(position.Values.end(), {Render::NdcX(pixel[0], setup.Request.Width),
                                                       Render::NdcY(pixel[1], setup.Request.Height), 0.5f, 1.0f});
        colours.Values.insert(colours.Values.end(), colour.begin(), colour.end());
        uvs.Values.insert(uvs.Values.end(), {0.0f, 0.0f});
    }
    setup.Request.Attributes = {position, colours, uvs};
    setup.Request.VertexCount = static_cast<std::uint32_t>(pixels.size());
}

// gs_duplicate emits every triangle as it is and once more moved by (c3[0], c3[1]) in normalized
// device coordinates: (1, 0.5) is 16 pixels right and 8 down.
RenderSetup DuplicatedTriangle() {
    RenderSetup setup;
    ProgramSource geometry;
    geometry.Code = Render::FixtureCode("gs_duplicate");
    geometry.Job = {{"stage", "gs"}};
    geometry.ConstantBuffers[3] = Render::FloatWords({1.0f, 0.5f});
    setup.Programs.push_back(geometry);
    setup.Programs.push_back(AttributeColourFragment(false));
    const Triangle first{{2.0f, 14.0f, 2.0f}, {2.0f, 2.0f, 14.0f}};
    PassThroughVertices(setup, {{first.X[0], first.Y[0]}, {first.X[1], first.Y[1]}, {first.X[2], first.Y[2]}}, Blue);
    Triangle moved = first;
    for (int v = 0; v < 3; v++) {
        moved.X[v] += 16.0f;
        moved.Y[v] += 8.0f;
    }
    Render::ExpectTriangles(setup, 0, {first, moved}, [](std::uint32_t, std::uint32_t) { return Blue; });
    return setup;
}

// tcs_triangle passes the patch's vertices on with the levels 4 and c3[0] as a per-patch value;
// tes_triangle places every generated vertex at its barycentric position in the patch and hands
// the per-patch value on: the patch is covered whole, in c3[0] of the control program.
RenderSetup TessellatedTriangle() {
    RenderSetup setup;
    constexpr float PatchValue = 0.75f;
    ProgramSource control;
    control.Code = Render::FixtureCode("tcs_triangle");
    control.Job = {{"stage", "tcs"}};
    control.ConstantBuffers[3] = Render::FloatWords({PatchValue});
    setup.Programs.push_back(control);
    ProgramSource evaluation;
    evaluation.Code = Render::FixtureCode("tes_triangle");
    evaluation.Job = {{"stage", "tes"}};
    setup.Programs.push_back(evaluation);
    setup.Programs.push_back(AttributeColourFragment(true));
    const Triangle patch{{4.0f, 28.0f, 4.0f}, {4.0f, 4.0f, 28.0f}};
    PassThroughVertices(setup, {{patch.X[0], patch.Y[0]}, {patch.X[1], patch.Y[1]}, {patch.X[2], patch.Y[2]}}, Blue);
    setup.Request.PatchControlPoints = 3;
    Render::ExpectTriangles(setup, 0, {patch}, [](std::uint32_t, std::uint32_t) {
        return std::array<float, 4>{PatchValue, 0, 0, 1};
    });
    return setup;
}

// The 80-byte program header of a fixture program, as words.
std::array<std::uint32_t, 20> FixtureHeader(const std::string& name) {
    const std::vector<std::uint8_t> code = Render::FixtureCode(name);
    std::array<std::uint32_t, 20> header{};
    for (std::size_t i = 0; i < header.size(); i++) {
        for (std::size_t b = 0; b < 4; b++) {
            header[i] |= static_cast<std::uint32_t>(code.at(i * 4 + b)) << (8 * b);
        }
    }
    return header;
}

// ALD of `count` components from an attribute byte offset of input vertex `vertex` (a register),
// and AST of `count` components to an output attribute.
std::uint64_t AldWord(int rd, std::uint32_t offset, int vertex, int count) {
    return TestKit::MaxwellCode::Word(0xEFD9FF800807FF00ull)
        .Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(20, 11, offset)
        .Set(39, 8, static_cast<std::uint64_t>(vertex))
        .Set(47, 2, static_cast<std::uint64_t>(count - 1))
        .Value();
}

std::uint64_t AstWord(int rs, std::uint32_t offset, int count = 4) {
    return TestKit::MaxwellCode::Word(0xEFF1FF800807FF10ull)
        .Set(0, 8, static_cast<std::uint64_t>(rs))
        .Set(20, 11, offset)
        .Set(47, 2, static_cast<std::uint64_t>(count - 1))
        .Value();
}

// gs_duplicate with the vertices of its first triangle, the one as drawn, sent to another vertex
// stream: the OUT of its first loop and the cut after it name stream 1 in their immediate (out.emit
// R10, R10, 0x1 as a compiler writes it), or take the stream from r10, loaded for that from c3[0x8],
// which holds 1 (r10 is the vertex handle, which the translation does not need). Only stream 0 is
// rasterised: only the moved copy may be drawn.
RenderSetup TriangleOnAnotherStream(bool fromRegister) {
    RenderSetup setup = DuplicatedTriangle();
    // The vertex program comes first.
    std::vector<std::uint8_t>& code = setup.Programs.at(1).Code;
    auto patch = [&code](std::uint32_t address, std::uint64_t word) {
        for (std::size_t b = 0; b < 8; b++) {
            code.at(80 + address + b) = static_cast<std::uint8_t>(word >> (8 * b));
        }
    };
    if (fromRegister) {
        setup.Programs.at(1).ConstantBuffers[3].push_back(1);
        patch(0x08, 0x4C98078C0027000Aull); // mov r10, c3[0x8]
        patch(0x48, 0xFBE0008000A70A0Aull); // out.emit R10, R10, R10
        patch(0x70, 0xFBE0010000A70A0Aull); // out.cut R10, R10, R10
    } else {
        patch(0x48, 0xF6E0008000170A0Aull); // out.emit R10, R10, 0x1
        patch(0x70, 0xF6E0010000170A0Aull); // out.cut R10, R10, 0x1
    }
    setup.Pixels.clear();
    Triangle moved{{2.0f, 14.0f, 2.0f}, {2.0f, 2.0f, 14.0f}};
    for (int v = 0; v < 3; v++) {
        moved.X[v] += 16.0f;
        moved.Y[v] += 8.0f;
    }
    Render::ExpectTriangles(setup, 0, {moved}, [](std::uint32_t, std::uint32_t) { return Blue; });
    return setup;
}

// On a host with vertex streams, a geometry program with point output emits each vertex of the
// triangle as a point to stream 0 and a copy moved by (c3[0], c3[1]) to stream 1 with out.emit R10,
// R10, 0x1: the module emits the copy to stream 1, which is not rasterised. Points of size 1 at
// pixel centres cover exactly their pixel.
RenderSetup PointsOnTwoStreams() {
    using namespace Isa;
    std::vector<std::uint64_t> code = {Words::Mov32i(8, 0x3F800000)}; // point size 1
    for (int v = 0; v < 3; v++) {
        code.insert(code.end(), {MovI(11, static_cast<std::uint32_t>(v)), AldWord(0, 0x70, 11, 4),
                                 AldWord(4, 0x80, 11, 4), AstWord(0, 0x70), AstWord(4, 0x80), AstWord(8, 0x6C, 1),
                                 0xFBE000800FF70A0Aull,                        // out.emit R10, R10, RZ
                                 0x4C58000C00070000ull, 0x4C58000C00170101ull, // fadd r0, r1 += c3[0x0], c3[0x4]
                                 AstWord(0, 0x70), AstWord(4, 0x80), AstWord(8, 0x6C, 1),
                                 0xF6E0008000170A0Aull}); // out.emit R10, R10, 0x1
    }
    code.push_back(Exit());
    std::array<std::uint32_t, 20> header = FixtureHeader("gs_duplicate");
    header[3] = 0x01000000u; // point list
    header[4] = 6u;          // six vertices
    TestKit::MaxwellCode program;
    for (std::uint64_t word : code) {
        program.Add(word);
    }

    RenderSetup setup;
    ProgramSource geometry;
    geometry.Code = program.Build(header);
    geometry.Job = {{"stage", "gs"}};
    geometry.ConstantBuffers[3] = Render::FloatWords({0.5f, 0.25f});
    geometry.Translate = [code = geometry.Code](bool debug) {
        TestKit::FakeGpuAccessor accessor;
        accessor.Code = code;
        accessor.SupportsGeometryStreams = true;
        return LibraryTranslation::Translate(accessor, debug);
    };
    setup.Programs.push_back(geometry);
    setup.Programs.push_back(AttributeColourFragment(false));
    const std::vector<std::array<float, 2>> points = {{4.5f, 4.5f}, {20.5f, 6.5f}, {8.5f, 24.5f}};
    PassThroughVertices(setup, points, Blue);
    for (std::uint32_t y = 0; y < setup.Request.Height; y++) {
        for (std::uint32_t x = 0; x < setup.Request.Width; x++) {
            bool drawn = false;
            for (const auto& point : points) {
                drawn = drawn || (static_cast<float>(x) + 0.5f == point[0] && static_cast<float>(y) + 0.5f == point[1]);
            }
            setup.Pixels.push_back({0, x, y, drawn ? Blue : setup.Request.ClearColour});
        }
    }
    return setup;
}

// A control program whose output is a sum over its neighbours: invocation i writes its vertex's
// colour to attribute 0, then reads attribute 0 of invocations (i + 1) mod 3 and (i + 2) mod 3
// with the words a compiler writes (ld.o R0, a[0x80], R5 and ld.o R4, a[0x80], R9, the vertex
// registers the lanes of those invocations: lane id - invocation id + k) and writes the first plus
// twice the second to attribute 1. The evaluation program places the patch's vertices as
// tes_triangle does and writes (attribute 1 .x of vertex 0, .y of vertex 1, .z of vertex 2, 1),
// one colour for the patch.
RenderSetup NeighbourSum() {
    using namespace Isa;
    auto fadd = [](int rd, int ra, int rb) { return R("0101110001011x", rd, ra, rb); };
    // r5 or r9 = the lane of invocation (i + k) mod 3, from r10 = i and r12 = the lane of invocation 0.
    auto laneOf = [](std::vector<std::uint64_t>& code, int rd, int scratch, int k) {
        code.insert(code.end(), {IaddI(scratch, 10, k), IsetpI(0, scratch, 3, Ge, true),
                                 Guard(IaddI(scratch, scratch, -3), 0), IaddR(rd, 12, scratch)});
    };
    std::vector<std::uint64_t> control = {S2r(10, 17),          S2r(11, 0),
                                          IaddR(12, 11, 10, 1), AldWord(16, 0x70, 10, 4),
                                          AstWord(16, 0x70),    AldWord(20, 0x80, 10, 4),
                                          AstWord(20, 0x80)};
    laneOf(control, 5, 13, 1);
    laneOf(control, 9, 14, 2);
    control.insert(control.end(), {0xEFD982810807FF00ull, 0xEFD984810807FF04ull});
    for (int c = 0; c < 4; c++) {
        control.push_back(fadd(4 + c, 4 + c, 4 + c));
        control.push_back(fadd(24 + c, c, 4 + c));
    }
    control.push_back(AstWord(24, 0x90));
    for (int c = 0; c < 4; c++) {
        control.push_back(Words::Mov32i(28 + c, 0x40800000)); // 4.0
    }
    control.insert(control.end(), {0xEFF1FF808007FF1Cull, 0xEFF0FF808107FF1Cull, Exit()});
    std::array<std::uint32_t, 20> controlHeader = FixtureHeader("tcs_triangle");
    controlHeader[13] |= 0x00F00000u; // attribute 1 out
    TestKit::MaxwellCode controlCode;
    for (std::uint64_t word : control) {
        controlCode.Add(word);
    }

    // tes_triangle up to its position, then the per-vertex reads.
    std::vector<std::uint64_t> evaluation = {
        0xEFD8FF802F07FF00ull, 0x5C5820000007FF02ull, 0x3858003F80070202ull, 0x5C58200000170202ull,
        0x5C9807800FF70014ull, 0x3898078000170015ull, 0x3898078000270016ull, 0xEFD98A000707FF04ull,
        0xEFD98A800707FF08ull, 0xEFD98B000707FF0Cull, 0x5C68000000270410ull, 0x5C68000000270511ull,
        0x5C68000000270612ull, 0x5C68000000270713ull, 0x5980080000070810ull, 0x5980088000070911ull,
        0x5980090000070A12ull, 0x5980098000070B13ull, 0x5980080000170C10ull, 0x5980088000170D11ull,
        0x5980090000170E12ull, 0x5980098000170F13ull, 0xEFF1FF800707FF10ull};
    evaluation.insert(evaluation.end(), {AldWord(24, 0x90, 20, 1), AldWord(25, 0x94, 21, 1), AldWord(26, 0x98, 22, 1),
                                         Words::Mov32i(27, 0x3F800000), AstWord(24, 0x80), Exit()});
    std::array<std::uint32_t, 20> evaluationHeader = FixtureHeader("tes_triangle");
    evaluationHeader[6] |= 0x0F00u;      // attribute 1 in
    evaluationHeader[13] |= 0x000F0000u; // attribute 0 out
    TestKit::MaxwellCode evaluationCode;
    for (std::uint64_t word : evaluation) {
        evaluationCode.Add(word);
    }

    RenderSetup setup;
    ProgramSource controlProgram;
    controlProgram.Code = controlCode.Build(controlHeader);
    controlProgram.Job = {{"stage", "tcs"}};
    setup.Programs.push_back(controlProgram);
    ProgramSource evaluationProgram;
    evaluationProgram.Code = evaluationCode.Build(evaluationHeader);
    evaluationProgram.Job = {{"stage", "tes"}};
    setup.Programs.push_back(evaluationProgram);
    setup.Programs.push_back(AttributeColourFragment(false));
    const Triangle patch{{4.0f, 28.0f, 4.0f}, {4.0f, 4.0f, 28.0f}};
    PassThroughVertices(setup, {{patch.X[0], patch.Y[0]}, {patch.X[1], patch.Y[1]}, {patch.X[2], patch.Y[2]}}, Blue);
    const std::array<std::array<float, 4>, 3> colours = {
        {{0.0625f, 0.5f, 0.03125f, 1.0f}, {0.125f, 0.25f, 0.0625f, 1.0f}, {0.25f, 0.125f, 0.25f, 1.0f}}};
    std::vector<float>& values = setup.Request.Attributes[1].Values;
    values.clear();
    for (const auto& colour : colours) {
        values.insert(values.end(), colour.begin(), colour.end());
    }
    setup.Request.PatchControlPoints = 3;
    // Vertex v's attribute 1 is the colour of v + 1 plus twice that of v + 2 (mod 3).
    auto sum = [&](std::size_t v, std::size_t c) { return colours[(v + 1) % 3][c] + 2.0f * colours[(v + 2) % 3][c]; };
    const std::array<float, 4> expected{sum(0, 0), sum(1, 1), sum(2, 2), 1.0f};
    Render::ExpectTriangles(setup, 0, {patch}, [&](std::uint32_t, std::uint32_t) { return expected; });
    return setup;
}

// vs_transform on a host that leaves the viewport transform to the program: the position it
// writes is in window coordinates, and the vertex epilogue takes it back to clip space with the
// support buffer's viewport inverse. Positions given in pixels land on those pixels.
RenderSetup WindowCoordinates() {
    RenderSetup setup;
    setup.Programs.push_back(AttributeColourFragment(false));
    const Triangle triangle{{4.0f, 28.0f, 4.0f}, {6.0f, 6.0f, 26.0f}};
    PassThroughVertices(
        setup, {{triangle.X[0], triangle.Y[0]}, {triangle.X[1], triangle.Y[1]}, {triangle.X[2], triangle.Y[2]}}, Blue);
    std::vector<float>& positions = setup.Request.Attributes[0].Values;
    for (std::size_t v = 0; v < 3; v++) {
        positions[v * 4] = triangle.X[v];
        positions[v * 4 + 1] = triangle.Y[v];
    }
    ProgramSource& vertex = setup.Programs.front();
    vertex.Translate = [code = vertex.Code](bool debug) {
        TestKit::FakeGpuAccessor accessor;
        accessor.Code = code;
        // The tool's state for a vertex job, with the one difference.
        const DromViruv::Json job{{"stage", "vs"}}; // the accessor keeps a reference to it
        DromViruv::Accessor tool(code, job);
        accessor.GraphicsState = tool.QueryGraphicsState();
        accessor.GraphicsState.ViewportTransformDisable = true;
        return LibraryTranslation::Translate(accessor, debug);
    };
    Render::ExpectTriangles(setup, 0, {triangle}, [](std::uint32_t, std::uint32_t) { return Blue; });
    return setup;
}

// fs_gather_size gathers the red components of the four texels around a constant uv (TLD4.R, in
// gather order: (i0, j1), (i1, j1), (i1, j0), (i0, j0)) and divides them by the width of level 0
// (TXQ). The texture has two levels, so a query of the wrong level would halve the divisor.
RenderSetup GatheredQuad() {
    RenderSetup setup;
    constexpr std::uint32_t Size = 4;
    auto red = [](std::uint32_t i, std::uint32_t j) { return static_cast<float>(i + Size * j) / 16.0f; };
    TextureImage texture;
    texture.Width = Size;
    texture.Height = Size;
    texture.Levels.resize(2);
    for (std::uint32_t level = 0; level < 2; level++) {
        const std::uint32_t size = Size >> level;
        for (std::uint32_t j = 0; j < size; j++) {
            for (std::uint32_t i = 0; i < size; i++) {
                const float value = level == 0 ? red(i, j) : 1.0f;
                texture.Levels[level].insert(texture.Levels[level].end(), {value, 0.5f, 0.25f, 1.0f});
            }
        }
    }
    ProgramSource fragment;
    fragment.Code = Render::FixtureCode("fs_gather_size");
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d"}}}};
    fragment.Textures[0x5A] = texture;
    setup.Programs.push_back(fragment);
    // Attribute 0 carries the uv: u * 4 - 0.5 = 1.25 and v * 4 - 0.5 = 1.75 give i0 = j0 = 1.
    const std::array<float, 4> uv{0.4375f, 0.5625f, 0.0f, 1.0f};
    std::vector<Triangle> triangles = PassThroughQuad(setup, uv);
    const float width = static_cast<float>(Size);
    const std::array<float, 4> gathered{red(1, 2) / width, red(2, 2) / width, red(2, 1) / width, red(1, 1) / width};
    Render::ExpectTriangles(setup, 0, triangles, [&](std::uint32_t, std::uint32_t) { return gathered; });
    return setup;
}

// TLD.LZ.MS of texel (5, 6), sample 3 (coordinates in r0 and r1, the sample in r2) from a
// four-sample texture whose samples all differ: (x / 8, y / 8, sample / 4, 1).
RenderSetup MultisampleFetch() {
    RenderSetup setup;
    const TextureImage texture = Render::SampleGradientTexture();
    constexpr std::uint64_t TldLzMs = 0xDC3C0087A0270000ull; // handle 8, 2D, all components, r0 from r0 and r2
    ProgramSource fragment;
    fragment.Code = Fs::Program({Words::Mov32i(0, 5), Words::Mov32i(1, 6), Words::Mov32i(2, 3), TldLzMs, Fs::Exit},
                                false, 0xF, false);
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2dms"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles,
                            [](std::uint32_t, std::uint32_t) { return Render::SampleGradientTexel(5, 6, 3); });
    return setup;
}

// Two fetches of texel (5, 6) (coordinates in r4 and r5) through handle 8: TLD.LZ of all four
// components into r0 to r3, then TLD.LZ.MS of sample 3 (r6) into r2 and r3. The texture is declared
// as the first fetch has it, a single-sample 2D texture, which the second cannot read: that one is
// left out and its registers are 0, so the pixel is the texel's x and y with z and w 0.
RenderSetup FetchesOfOneTextureAsTwoTypes() {
    RenderSetup setup;
    constexpr std::uint32_t Size = 8;
    auto texel = [](std::uint32_t x, std::uint32_t y) {
        return std::array<float, 4>{static_cast<float>(x) / Size, static_cast<float>(y) / Size, 0.5f, 1.0f};
    };
    TextureImage texture;
    texture.Width = Size;
    texture.Height = Size;
    texture.Levels.emplace_back();
    for (std::uint32_t y = 0; y < Size; y++) {
        for (std::uint32_t x = 0; x < Size; x++) {
            const std::array<float, 4> value = texel(x, y);
            texture.Levels[0].insert(texture.Levels[0].end(), value.begin(), value.end());
        }
    }
    constexpr std::uint64_t TldLz = 0xDC380087A0670400ull;   // handle 8, 2D, all components, r0 from r4
    constexpr std::uint64_t TldLzMs = 0xDC3C0081A0670402ull; // handle 8, 2D, x and y, r2 from r4 and r6
    ProgramSource fragment;
    fragment.Code = Fs::Program(
        {Words::Mov32i(4, 5), Words::Mov32i(5, 6), Words::Mov32i(6, 3), TldLz, TldLzMs, Fs::Exit}, false, 0xF, false);
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles, [&](std::uint32_t, std::uint32_t) {
        const std::array<float, 4> fetched = texel(5, 6);
        return std::array<float, 4>{fetched[0], fetched[1], 0.0f, 0.0f};
    });
    return setup;
}

// TEX.LL.DC: a depth comparison of the reference 0.625 (r3) at uv (0.1875, 0.3125) (r0, r1) and
// explicit level 3 (r2), written to all four components. Only level 3 of the 16 x 16 depth texture
// holds depths that pass the comparison (less or equal), so any other level, or the reference and
// the level exchanged, gives 0.
RenderSetup DepthCompareAtLevel() {
    RenderSetup setup;
    constexpr std::uint32_t Size = 16;
    TextureImage texture;
    texture.Format = VK_FORMAT_D32_SFLOAT;
    texture.Width = Size;
    texture.Height = Size;
    texture.Compare = true;
    texture.CompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    for (std::uint32_t level = 0; (Size >> level) > 0; level++) {
        const std::uint32_t size = Size >> level;
        texture.Levels.emplace_back(static_cast<std::size_t>(size) * size, level == 3 ? 0.75f : 0.5f);
    }
    constexpr std::uint64_t TexLlDc = 0xC1BC0080A0270003ull; // handle 8, 2D, component x into r3
    constexpr std::uint64_t MovR0R3 = 0x5C98078000370000ull;
    ProgramSource fragment;
    fragment.Code =
        Fs::Program({Words::Mov32i(0, 0x3E400000), Words::Mov32i(1, 0x3EA00000), Words::Mov32i(2, 0x40400000),
                     Words::Mov32i(3, 0x3F200000), TexLlDc, MovR0R3, MovR0R3 | 1, MovR0R3 | 2, Fs::Exit},
                    false, 0xF, false);
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d_depth"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t, std::uint32_t) {
        return std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f};
    });
    return setup;
}

// Two textures picked per pixel from a table of handles: r6 = ((x ^ y) & 1) * 8 for the pixel at
// (x, y) (its FragCoord truncated into r4 and r5), LDC r6 = c1[r6 + 0x10] reads the handle at
// table entry 2 or 3, and TLD.B.LZ fetches texel (x, y) of that texture into r0 to r3. The
// checkerboard makes the two pixels of every pair of neighbours in a quad pick different textures,
// so taking one index for invocations that run together shows.
RenderSetup TexturesPickedPerPixel() {
    using namespace Isa;
    RenderSetup setup;
    constexpr std::uint32_t Size = 32;
    auto texel = [](std::uint32_t entry, std::uint32_t x, std::uint32_t y) {
        const float u = static_cast<float>(x) / Size;
        const float v = static_cast<float>(y) / Size;
        return entry == 2 ? std::array<float, 4>{u, v, 0.25f, 1.0f} : std::array<float, 4>{v, u, 0.75f, 0.5f};
    };
    auto texture = [&](std::uint32_t entry) {
        TextureImage image;
        image.Width = Size;
        image.Height = Size;
        image.Levels.emplace_back();
        for (std::uint32_t y = 0; y < Size; y++) {
            for (std::uint32_t x = 0; x < Size; x++) {
                const std::array<float, 4> value = texel(entry, x, y);
                image.Levels[0].insert(image.Levels[0].end(), value.begin(), value.end());
            }
        }
        return image;
    };
    // F2I.TRUNC.S32.F32 rd = rb.
    auto f2iTrunc = [](int rd, int rb) {
        return TestKit::MaxwellCode::Word(0x5CB0018000071A00ull).Set(0, 8, rd).Set(20, 8, rb).Value();
    };
    constexpr std::uint64_t LdcHandle = 0xEF94001001070606ull; // LDC r6 = c1[r6 + 0x10]
    constexpr std::uint64_t TldBLz = 0xDD380007A0670404ull;    // TLD.B.LZ r4 = handle r6 at (r4, r5)
    ProgramSource fragment;
    fragment.Code = Fs::Program({Fs::IpaPass(0, 0x70), Fs::IpaPass(1, 0x74), f2iTrunc(4, 0), f2iTrunc(5, 1),
                                 LopR(6, 4, 5, 2), LopI(6, 6, 1, 0), ShlI(6, 6, 3), LdcHandle, TldBLz, MovR(0, 4),
                                 MovR(1, 5), MovR(2, 6), MovR(3, 7), Fs::Exit},
                                false, 0xF, false);
    fragment.Job = {{"stage", "fs"}};
    // Entries 2 and 3 of the table (handle words 4 and 6) name the two textures.
    fragment.ConstantBuffers[1] = {0, 0, 0, 0, 0x11, 0, 0x22, 0};
    fragment.Textures[4] = texture(2);
    fragment.Textures[6] = texture(3);
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles,
                            [&](std::uint32_t x, std::uint32_t y) { return texel(((x ^ y) & 1) + 2, x, y); });
    return setup;
}

// The test kit's vertex program whose attribute accesses all go through an index register:
// position = attribute 0, out attribute 0 = attribute 1, out attribute 2 = (0, attribute 1 .z,
// 0, 1). The fragment program writes attribute 0 to target 0 and attribute 2 to target 1.
RenderSetup IndexedVertexAttributes() {
    RenderSetup setup;
    std::vector<std::uint64_t> code = {Fs::IpaPass(8, 0x7C), Fs::MufuRcp(8, 8)};
    for (std::uint32_t c = 0; c < 4; c++) {
        code.push_back(Fs::IpaMultiply(static_cast<int>(c), 0x80 + 4 * c, 8));
        code.push_back(Fs::IpaMultiply(static_cast<int>(4 + c), 0xA0 + 4 * c, 8));
    }
    code.push_back(Fs::Exit);
    ProgramSource fragment;
    fragment.Code = Fs::Program(code, false, 0xFF, false, 0xAA00AA);
    fragment.Job = {{"stage", "fs"}};
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    setup.Programs.front().Code = TestKit::IoPrograms::IndexedVertex();
    setup.Programs.front().ConstantBuffers.clear();
    setup.Request.ColourTargets = 2;
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t, std::uint32_t) { return Blue; });
    Render::ExpectTriangles(setup, 1, triangles, [](std::uint32_t, std::uint32_t) {
        return std::array<float, 4>{0.0f, Blue[2], 0.0f, 1.0f};
    });
    return setup;
}

// The IPA idiom (each input times 1 / FragCoord.w) with clip w = 2 at every vertex: the program
// means the attribute itself, so a constant colour comes out unchanged, not doubled or halved.
RenderSetup PerspectiveInputs() {
    RenderSetup setup;
    setup.Programs.push_back(AttributeColourFragment(false));
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    for (float& value : setup.Request.Attributes[0].Values) {
        value *= 2.0f;
    }
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t, std::uint32_t) { return Blue; });
    return setup;
}

// The derivatives of FragCoord.x * FragCoord.y through quad shuffles of the given clamp and
// swizzled adds: (d/dx, d/dy, 0, 1).
RenderSetup DerivativesOfTheProduct(std::uint32_t clamp) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = Fs::Program({Fs::IpaPass(4, 0x70), Fs::IpaPass(5, 0x74), Fs::FmulR(6, 4, 5),
                                 Fs::ShflBfly(7, 6, 1, clamp), Fs::Fswzadd(0, 7, 6, 0x99), Fs::ShflBfly(8, 6, 2, clamp),
                                 Fs::Fswzadd(1, 8, 6, 0xA5), Fs::Mov32i(2, 0.0f), Fs::Mov32i(3, 1.0f), Fs::Exit},
                                false, 0xF, false);
    fragment.Job = {{"stage", "fs"}};
    setup.Programs.push_back(fragment);
    std::vector<Triangle> triangles = PassThroughQuad(setup, Blue);
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t x, std::uint32_t y) {
        return std::array<float, 4>{static_cast<float>(y) + 0.5f, static_cast<float>(x) + 0.5f, 0.0f, 1.0f};
    });
    return setup;
}

// The derivatives as the compiler takes them. The hardware differences each row and column of a
// quad on its own, so d/dx is the pixel centre's y and d/dy its x; a derivative taken once per
// quad would give the other row's or column's value at half the pixels.
RenderSetup QuadDerivatives() {
    return DerivativesOfTheProduct(0x1C03);
}

// The lane of pixel (x, y) in its 2x2 quad: 0 upper left, 1 upper right, 2 lower left, 3 lower
// right.
std::uint32_t QuadLane(std::uint32_t x, std::uint32_t y) {
    return (x & 1) | (y & 1) << 1;
}

// A fragment program writing two colour targets over the pass-through quad, with c3[0] = c3.
RenderSetup TwoTargetsOverTheQuad(const std::vector<std::uint64_t>& code, float c3, std::vector<Triangle>& triangles) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = Fs::Program(code, false, 0xFF, false);
    fragment.Job = {{"stage", "fs"}};
    fragment.ConstantBuffers[3] = Render::FloatWords({c3});
    setup.Programs.push_back(fragment);
    triangles = PassThroughQuad(setup, Blue);
    setup.Request.ColourTargets = 2;
    return setup;
}

// FSWZADD of a and b in quad lane `lane`, as the hardware orders the lanes.
float Swizzled(std::uint32_t mask, std::uint32_t lane, float a, float b) {
    return std::bit_cast<float>(TestKit::ScalarSemantics::SwizzleAdd(std::bit_cast<std::uint32_t>(a),
                                                                     std::bit_cast<std::uint32_t>(b), mask, lane));
}

// FSWZADD of a = FragCoord.x and b = 64 * FragCoord.y, which differ in every lane of a quad and
// make the four selectors' results differ, with masks that treat the lanes differently (0x99 and
// 0xA5 among them, which the optimizer takes for a derivative only where a is a quad shuffle of b)
// and alike.
RenderSetup SwizzledAddPerLane() {
    constexpr std::array<std::uint32_t, 8> Masks{0x99, 0xCC, 0xF0, 0x1B, 0xE4, 0xA5, 0x00, 0xFF};
    std::vector<std::uint64_t> code = {Fs::IpaPass(8, 0x70), Fs::IpaPass(9, 0x74), Fs::FmulC(10, 9, 3, 0)};
    for (std::size_t i = 0; i < Masks.size(); i++) {
        code.push_back(Fs::Fswzadd(static_cast<int>(i), 8, 10, Masks[i]));
    }
    code.push_back(Fs::Exit);
    std::vector<Triangle> triangles;
    RenderSetup setup = TwoTargetsOverTheQuad(code, 64.0f, triangles);
    for (std::uint32_t target = 0; target < 2; target++) {
        Render::ExpectTriangles(setup, target, triangles, [&](std::uint32_t x, std::uint32_t y) {
            const float a = static_cast<float>(x) + 0.5f;
            const float b = 64.0f * (static_cast<float>(y) + 0.5f);
            std::array<float, 4> values{};
            for (std::size_t c = 0; c < 4; c++) {
                values[c] = Swizzled(Masks[4 * target + c], QuadLane(x, y), a, b);
            }
            return values;
        });
    }
    return setup;
}

// The derivatives of FragCoord.x * FragCoord.y as in QuadDerivatives, but read by shuffles whose
// clamp the optimizer does not take for a derivative's, so the swizzled adds stay: in the
// hardware's lane order they are +d/dx and +d/dy, the pixel centre's y and x, as the derivatives
// the optimizer makes of the usual form.
RenderSetup UnmatchedQuadDerivatives() {
    return DerivativesOfTheProduct(0x1F);
}

// Every component starts as FragCoord.y; then MOV R of (FragCoord.x)^2 into lane 0 only, MOV32I of
// 100 into lane 1, MOV C of c3[0] = 200 into lane 2 and MOV R into lane 3, so each pixel shows the
// moved value in the one component of its own lane and FragCoord.y in the others. Target 1 takes
// MOV32I 300 in lanes 0 and 3 and MOV R in lanes 1 and 2, over FragCoord.y as well.
RenderSetup MovedQuadLanes() {
    std::vector<std::uint64_t> code = {Fs::IpaPass(8, 0x70), Fs::IpaPass(9, 0x74), Fs::FmulR(10, 8, 8)};
    for (int r = 0; r < 8; r++) {
        code.push_back(Isa::MovR(r, 9));
    }
    code.insert(code.end(),
                {Fs::MovRLanes(0, 10, 0x1), Fs::Mov32iLanes(1, 100.0f, 0x2), Fs::MovCLanes(2, 3, 0, 0x4),
                 Fs::MovRLanes(3, 10, 0x8), Fs::Mov32iLanes(4, 300.0f, 0x9), Fs::MovRLanes(5, 10, 0x6), Fs::Exit});
    std::vector<Triangle> triangles;
    RenderSetup setup = TwoTargetsOverTheQuad(code, 200.0f, triangles);
    Render::ExpectTriangles(setup, 0, triangles, [](std::uint32_t x, std::uint32_t y) {
        const float moved = (static_cast<float>(x) + 0.5f) * (static_cast<float>(x) + 0.5f);
        const std::array<float, 4> sources{moved, 100.0f, 200.0f, moved};
        std::array<float, 4> values{};
        values.fill(static_cast<float>(y) + 0.5f);
        values[QuadLane(x, y)] = sources[QuadLane(x, y)];
        return values;
    });
    Render::ExpectTriangles(setup, 1, triangles, [](std::uint32_t x, std::uint32_t y) {
        const float kept = static_cast<float>(y) + 0.5f;
        const bool outer = QuadLane(x, y) == 0 || QuadLane(x, y) == 3;
        const float moved = (static_cast<float>(x) + 0.5f) * (static_cast<float>(x) + 0.5f);
        return std::array<float, 4>{outer ? 300.0f : kept, outer ? kept : moved, kept, kept};
    });
    return setup;
}

} // namespace

std::vector<RenderCase> RenderCases() {
    std::vector<RenderCase> cases = {
        {"vs_transform_fs_textured", TransformedTexturedQuad},
        {"fs_discard", [] { return DiscardLeftHalf(false); }},
        {"fs_discard_early_fragment_tests", [] { return DiscardLeftHalf(true); }},
        {"fs_discard_4_samples", DiscardLeftHalfFourSamples},
        {"fs_depth", WritesDepth},
        {"fs_two_targets", TwoTargets},
        {"fs_perspective_inputs", PerspectiveInputs},
        {"fs_quad_derivatives", QuadDerivatives},
        {"fs_swizzled_add_per_lane", SwizzledAddPerLane},
        {"fs_quad_derivatives_unmatched", UnmatchedQuadDerivatives},
        {"fs_moves_into_quad_lanes", MovedQuadLanes},
        {"fs_alpha_test_greater", [] { return AlphaTest(5, 0.5f, [](float a) { return a > 0.5f; }); }},
        {"fs_alpha_test_less_or_equal", [] { return AlphaTest(4, 0.25f, [](float a) { return a <= 0.25f; }); }},
        {"vs_transform_fs_gather_size", GatheredQuad},
        {"fs_multisample_fetch", MultisampleFetch},
        {"fs_fetches_of_one_texture_as_two_types", FetchesOfOneTextureAsTwoTypes},
        {"fs_depth_compare_at_level", DepthCompareAtLevel},
        {"fs_textures_picked_per_pixel", TexturesPickedPerPixel},
        {"vs_transform_window_coordinates", WindowCoordinates},
        {"vs_indexed_attributes", IndexedVertexAttributes},
        {"gs_duplicate", DuplicatedTriangle},
        {"tcs_triangle_tes_triangle", TessellatedTriangle},
        {"gs_duplicate_first_on_stream_1", [] { return TriangleOnAnotherStream(false); }},
        {"gs_duplicate_first_on_a_stream_from_a_register", [] { return TriangleOnAnotherStream(true); }},
        {"gs_points_copies_on_stream_1", PointsOnTwoStreams},
        {"tcs_neighbour_sum", NeighbourSum},
        {"indexed_vertex", IndexedVertexAttributes},
        {"fs_alpha_test_never", [] { return AlphaTest(1, 0.0f, [](float) { return false; }); }},
    };
    for (RenderCase& entry : HardwareRenderCases()) {
        cases.push_back(std::move(entry));
    }
    return cases;
}

const RenderCase& RenderCaseNamed(const std::string& name) {
    static const std::vector<RenderCase> cases = RenderCases();
    for (const RenderCase& entry : cases) {
        if (entry.Name == name) {
            return entry;
        }
    }
    throw std::runtime_error("no render case " + name);
}

std::vector<StageProgram> TranslateStages(const RenderSetup& setup, bool debug) {
    std::vector<StageProgram> programs;
    for (const ProgramSource& source : setup.Programs) {
        nlohmann::json job = source.Job;
        job["debug"] = debug;
        StageProgram program;
        program.Stage = job.at("stage").get<std::string>();
        program.Module = source.Translate ? source.Translate(debug) : ShaderExecution::Translate(source.Code, job);
        const std::string report = TestKit::SpirvValidator::Validate(program.Module.Module);
        if (!report.empty()) {
            throw std::runtime_error("the " + program.Stage + " module is not valid: " + report);
        }
        program.ConstantBuffers = source.ConstantBuffers;
        program.Textures = source.Textures;
        programs.push_back(std::move(program));
    }
    return programs;
}

std::string CompareTargets(const RenderSetup& setup, const DrawResult& result) {
    std::string differences;
    int count = 0;
    auto note = [&](const std::string& text) {
        if (count++ < 8) {
            differences += text + "\n";
        }
    };
    static const char* const names = "rgba";
    for (const PixelCheck& pixel : setup.Pixels) {
        const std::array<float, 4> actual = result.Pixel(pixel.Target, pixel.X, pixel.Y);
        for (int c = 0; c < 4; c++) {
            const bool same =
                setup.Tolerance > 0.0
                    ? std::fabs(static_cast<double>(actual[c]) - pixel.Rgba[c]) <= setup.Tolerance
                    : std::bit_cast<std::uint32_t>(actual[c]) == std::bit_cast<std::uint32_t>(pixel.Rgba[c]);
            if (!same) {
                note("target " + std::to_string(pixel.Target) + " pixel (" + std::to_string(pixel.X) + ", " +
                     std::to_string(pixel.Y) + ")." + names[c] + ": " + Hex(actual[c]) + ", expected " +
                     Hex(pixel.Rgba[c]));
            }
        }
    }
    for (const DepthCheck& depth : setup.Depths) {
        if (result.Depth.empty()) {
            note("the draw has no depth to compare");
            break;
        }
        const float actual = result.DepthAt(depth.X, depth.Y);
        if (std::bit_cast<std::uint32_t>(actual) != std::bit_cast<std::uint32_t>(depth.Depth)) {
            note("depth (" + std::to_string(depth.X) + ", " + std::to_string(depth.Y) + "): " + Hex(actual) +
                 ", expected " + Hex(depth.Depth));
        }
    }
    if (setup.Pixels.empty() && setup.Depths.empty()) {
        note("the case compares nothing");
    }
    if (count > 8) {
        differences += "... " + std::to_string(count - 8) + " more\n";
    }
    return differences;
}

} // namespace E2e
