// Draws of the fragment programs from an independent Maxwell compiler (tests/data/maxwell/real):
// texture register layouts and per-sample features, with references from what the programs
// mean. Each draw is built so that the register order the hardware uses and the transposed
// reading give different pixels.
#include "RenderingCases.h"

#include "TestKit/MaxwellCode.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace E2e {

namespace {

using Render::Triangle;

constexpr std::uint32_t Size = 32;

std::vector<std::uint8_t> HardwareCode(const std::string& name) {
    const std::string path = std::string(MORVANE_TEST_DATA) + "/maxwell/real/" + name + ".bin";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the instruction word at a code byte address (after the 80-byte header).
void PatchWord(std::vector<std::uint8_t>& code, std::uint32_t address, std::uint64_t word) {
    const std::size_t at = 80 + address;
    if (at + 8 > code.size()) {
        throw std::runtime_error("patch outside the program");
    }
    for (int i = 0; i < 8; i++) {
        code[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

constexpr std::uint64_t Mov32i(int rd, float value) {
    return 0x010000000007F000ull | (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value)) << 20) |
           static_cast<std::uint64_t>(rd & 0xFF);
}

// One triangle whose vertices lie at pixels (0, 0), (64, 0) and (0, 64), at depth 0.5 with w 1:
// every pixel of the 32 x 32 target is inside it.
const Triangle Covering{{0.0f, 64.0f, 0.0f}, {0.0f, 0.0f, 64.0f}};

// vs_transform with the identity matrix and tint 1 over the covering triangle: attribute 0 out
// is the vertex's colour.
void CoveringVertices(RenderSetup& setup, const std::array<std::array<float, 4>, 3>& colours) {
    Render::PrependPassThroughVertexProgram(setup);
    VertexAttribute position{0, 4, {}};
    VertexAttribute colour{1, 4, {}};
    VertexAttribute uv{2, 2, {}};
    for (int v = 0; v < 3; v++) {
        position.Values.insert(position.Values.end(),
                               {Render::NdcX(Covering.X[v], Size), Render::NdcY(Covering.Y[v], Size), 0.5f, 1.0f});
        colour.Values.insert(colour.Values.end(), colours[v].begin(), colours[v].end());
        uv.Values.insert(uv.Values.end(), {0.0f, 0.0f});
    }
    setup.Request.Attributes = {position, colour, uv};
    setup.Request.VertexCount = 3;
}

std::array<float, 4> LevelColour(std::uint32_t level) {
    return {0.125f * static_cast<float>(level + 1), 1.0f - 0.125f * static_cast<float>(level), 0.5f, 1.0f};
}

// A 2D texture whose every level is filled with a colour of its own.
TextureImage LevelColouredTexture(std::uint32_t width, std::uint32_t height) {
    TextureImage texture;
    texture.Width = width;
    texture.Height = height;
    for (std::uint32_t level = 0; (width >> level) > 0 || (height >> level) > 0; level++) {
        const std::uint32_t w = std::max(1u, width >> level);
        const std::uint32_t h = std::max(1u, height >> level);
        texture.Levels.emplace_back();
        for (std::uint32_t i = 0; i < w * h; i++) {
            for (float value : LevelColour(level)) {
                texture.Levels.back().push_back(value);
            }
        }
    }
    return texture;
}

// fs_txd_const samples texture 8 at attribute 0's (u, v) with explicit derivatives. As compiled,
// dx = (1, 2) and dy = (3, 4) span the whole texture, which selects the smallest level whichever
// way they are read; the patched variant loads dx = (0, 1/4) and dy = (1/64, 0) instead, whose
// transposed reading (dx = (0, 1/64), dy = (1/4, 0)) selects level 4 of the 64 x 16 texture
// where the derivatives select level 2.
RenderSetup ExplicitDerivatives(bool patched) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = HardwareCode("fs_txd_const");
    std::uint32_t expectedLevel = 2;
    TextureImage texture = LevelColouredTexture(64, 16);
    if (patched) {
        // r8 = dx.u, r9 = dy.u, r10 = dx.v, r11 = dy.v.
        PatchWord(fragment.Code, 0x30, Mov32i(8, 0.0f));
        PatchWord(fragment.Code, 0x38, Mov32i(9, 1.0f / 64.0f));
        PatchWord(fragment.Code, 0x48, Mov32i(10, 0.25f));
        PatchWord(fragment.Code, 0x50, Mov32i(11, 0.0f));
    } else {
        expectedLevel = static_cast<std::uint32_t>(texture.Levels.size()) - 1;
    }
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    const std::array<float, 4> uv{0.3125f, 0.4375f, 0.0f, 1.0f};
    CoveringVertices(setup, {uv, uv, uv});
    Render::ExpectTriangles(setup, 0, {Covering},
                            [&](std::uint32_t, std::uint32_t) { return LevelColour(expectedLevel); });
    return setup;
}

// fs_texs_ll_dc (and the TEX it stands for) compares the reference 0.625 with texture 8 at
// (0.1875, 0.3125) on level 3 and writes the result to every component. Level 3 of the depth
// texture holds 0.75, which passes LESS_OR_EQUAL; every other level holds 0.5, which fails, as
// does the reference 3 of the inverted reading on level 0.625 -> 1.
RenderSetup DepthCompareAtALevel(const std::string& name) {
    RenderSetup setup;
    TextureImage texture;
    texture.Format = VK_FORMAT_D32_SFLOAT;
    texture.Width = 16;
    texture.Height = 16;
    texture.Compare = true;
    texture.CompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
    for (std::uint32_t level = 0; level < 5; level++) {
        const std::uint32_t side = 16u >> level;
        texture.Levels.emplace_back(side * side, level == 3 ? 0.75f : 0.5f);
    }
    ProgramSource fragment;
    fragment.Code = HardwareCode(name);
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2d"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    const std::array<float, 4> unused{0.0f, 0.0f, 0.0f, 1.0f};
    CoveringVertices(setup, {unused, unused, unused});
    Render::ExpectTriangles(setup, 0, {Covering}, [](std::uint32_t, std::uint32_t) {
        return std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f};
    });
    return setup;
}

// fs_tld_ms_offset fetches texel (5, 6) moved by (1, -2), sample 3, of texture 8, a four-sample
// texture whose samples all differ: (x / 8, y / 8, sample / 4, 1). The inverted reading would
// take the sample index 0xE1 and the offsets (3, 0), outside the texture.
RenderSetup MultisampleFetchWithOffset() {
    RenderSetup setup;
    const TextureImage texture = Render::SampleGradientTexture();
    ProgramSource fragment;
    fragment.Code = HardwareCode("fs_tld_ms_offset");
    fragment.Job = {{"stage", "fs"}, {"tex", {{"0", "2dms"}}}};
    fragment.Textures[8] = texture;
    setup.Programs.push_back(fragment);
    const std::array<float, 4> unused{0.0f, 0.0f, 0.0f, 1.0f};
    CoveringVertices(setup, {unused, unused, unused});
    Render::ExpectTriangles(setup, 0, {Covering},
                            [](std::uint32_t, std::uint32_t) { return Render::SampleGradientTexel(6, 4, 3); });
    return setup;
}

// The standard positions of four samples, as fs_sample_sv reads them from constant buffer 15 at
// byte 0x1A0 + 8 * sample.
constexpr std::array<std::array<float, 2>, 4> SamplePositions{
    {{0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}}};

// fs_sample_sv writes (sample id, its position, coverage bit of the sample) as colour, depth
// z / 2 and the sample mask coverage & ~1. With one sample the mask is 0: nothing is written.
// With four, every sample but sample 0 is written, and the resolve averages them with the clear
// colour that sample 0 keeps.
RenderSetup SampleValues(std::uint32_t samples) {
    RenderSetup setup;
    ProgramSource fragment;
    fragment.Code = HardwareCode("fs_sample_sv");
    fragment.Job = {{"stage", "fs"}};
    std::vector<float> driver(0x1A0 / 4, 0.0f);
    for (const auto& position : SamplePositions) {
        driver.push_back(position[0]);
        driver.push_back(position[1]);
    }
    fragment.ConstantBuffers[15] = Render::FloatWords(driver);
    setup.Programs.push_back(fragment);
    const std::array<float, 4> colour{0.0f, 0.0f, 0.25f, 1.0f};
    CoveringVertices(setup, {colour, colour, colour});
    setup.Request.Samples = samples;
    setup.Request.Depth = samples == 1;
    std::array<float, 4> expected = setup.Request.ClearColour;
    if (samples == 4) {
        expected = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::uint32_t sample = 1; sample < 4; sample++) {
            const std::array<float, 4> written{static_cast<float>(sample), SamplePositions[sample][0],
                                               SamplePositions[sample][1], static_cast<float>(1u << sample)};
            for (int c = 0; c < 4; c++) {
                expected[static_cast<std::size_t>(c)] += written[static_cast<std::size_t>(c)];
            }
        }
        for (float& value : expected) {
            value /= 4.0f;
        }
    }
    Render::ExpectTriangles(setup, 0, {Covering}, [&](std::uint32_t, std::uint32_t) { return expected; });
    if (samples == 1) {
        for (const PixelCheck& pixel : setup.Pixels) {
            setup.Depths.push_back({pixel.X, pixel.Y, setup.Request.DepthClear});
        }
    }
    return setup;
}

// A vertex program that writes attribute 0 as the position and attribute 1 to generic outputs 0
// to 4.
std::vector<std::uint8_t> FiveOutputsVertexProgram() {
    auto load = [](int rd, std::uint32_t offset) {
        return TestKit::MaxwellCode::Word(0xEFD9FF800807FF00ull).Set(0, 8, rd).Set(20, 11, offset).Value();
    };
    auto store = [](int rs, std::uint32_t offset) {
        return TestKit::MaxwellCode::Word(0xEFF1FF800807FF10ull).Set(0, 8, rs).Set(20, 11, offset).Value();
    };
    TestKit::MaxwellCode code;
    code.Add({load(0, 0x80), load(4, 0x90), store(0, 0x70)});
    for (std::uint32_t generic = 0; generic < 5; generic++) {
        code.Add(store(4, 0x80 + 0x10 * generic));
    }
    code.Add(0xE30000000007000Full);
    std::array<std::uint32_t, 20> header = TestKit::MaxwellCode::Header(1);
    header[0] |= 0x61u;
    header[6] = 0xFFu;        // inputs: attributes 0 and 1
    header[13] = 0xFFFFF000u; // outputs: position, generic 0 to 3
    header[14] = 0xFu;        // generic 4
    return code.Build(header);
}

// fs_interp_modes over a triangle whose generic inputs are (x / 64, y / 64, 1/4, 1/2) at pixel
// position (x, y): every read lands on a value that tells where it was taken.
RenderSetup InterpolationModes() {
    RenderSetup setup;
    ProgramSource vertex;
    vertex.Code = FiveOutputsVertexProgram();
    vertex.Job = {{"stage", "vs"}};
    setup.Programs.push_back(vertex);
    ProgramSource fragment;
    fragment.Code = HardwareCode("fs_interp_modes");
    fragment.Job = {{"stage", "fs"}};
    setup.Programs.push_back(fragment);

    VertexAttribute position{0, 4, {}};
    VertexAttribute attribute{1, 4, {}};
    for (int v = 0; v < 3; v++) {
        position.Values.insert(position.Values.end(),
                               {Render::NdcX(Covering.X[v], Size), Render::NdcY(Covering.Y[v], Size), 0.5f, 1.0f});
        attribute.Values.insert(attribute.Values.end(), {Covering.X[v] / 64.0f, Covering.Y[v] / 64.0f, 0.25f, 0.5f});
    }
    setup.Request.Attributes = {position, attribute};
    setup.Request.VertexCount = 3;
    setup.Request.ColourTargets = 4;

    auto at = [](std::uint32_t x, std::uint32_t y, float dx, float dy) {
        return std::array<float, 4>{(static_cast<float>(x) + 0.5f + dx) / 64.0f,
                                    (static_cast<float>(y) + 0.5f + dy) / 64.0f, 0.25f, 0.5f};
    };
    // Target 0: input 0 at the centroid, which with one sample is the centre.
    Render::ExpectTriangles(setup, 0, {Covering}, [&](std::uint32_t x, std::uint32_t y) { return at(x, y, 0, 0); });
    // Target 1: input 1 at the sample (its offset is 0) plus the flat input 2 of the first vertex.
    Render::ExpectTriangles(setup, 1, {Covering}, [&](std::uint32_t x, std::uint32_t y) {
        std::array<float, 4> value = at(x, y, 0, 0);
        const std::array<float, 4> flat{0.0f, 0.0f, 0.25f, 0.5f};
        for (int c = 0; c < 4; c++) {
            value[static_cast<std::size_t>(c)] += flat[static_cast<std::size_t>(c)];
        }
        return value;
    });
    // Target 2: input 0 at (0.25, -0.375).
    Render::ExpectTriangles(setup, 2, {Covering},
                            [&](std::uint32_t x, std::uint32_t y) { return at(x, y, 0.25f, -0.375f); });
    // Target 3: input 1 at (1638 / 4096, -0.5), the fixed-point offset the compiler made of
    // (0.4, -0.6); then inputs 3 and 4 at the centroid, added.
    Render::ExpectTriangles(setup, 3, {Covering}, [&](std::uint32_t x, std::uint32_t y) {
        const std::array<float, 4> offset = at(x, y, 1638.0f / 4096.0f, -0.5f);
        const std::array<float, 4> centre = at(x, y, 0, 0);
        return std::array<float, 4>{offset[0], offset[1], centre[0] + centre[0], centre[1] + centre[1]};
    });
    return setup;
}

// fs_interp_modes over a triangle inside the target with clip w 1, 2 and 4 at its vertices (the
// position scaled by w, so the same pixels are covered): perspective and linear reads differ, and
// a perspective read at an offset differs from one at the centre by more than the offset's share
// of the attribute. The arithmetic of perspective interpolation is the device's, so values are
// compared to within a small tolerance instead of bit for bit.
RenderSetup InterpolationModesWithVaryingW() {
    RenderSetup setup = InterpolationModes();
    const Triangle triangle{{2.0f, 30.0f, 2.0f}, {2.0f, 2.0f, 30.0f}};
    constexpr std::array<float, 3> W{1.0f, 2.0f, 4.0f};
    VertexAttribute position{0, 4, {}};
    VertexAttribute attribute{1, 4, {}};
    for (std::size_t v = 0; v < 3; v++) {
        position.Values.insert(position.Values.end(), {Render::NdcX(triangle.X[v], Size) * W[v],
                                                       Render::NdcY(triangle.Y[v], Size) * W[v], 0.5f * W[v], W[v]});
        attribute.Values.insert(attribute.Values.end(), {triangle.X[v] / 64.0f, triangle.Y[v] / 64.0f, 0.25f, 0.5f});
    }
    setup.Request.Attributes = {position, attribute};

    // The generic inputs at pixel position (px, py): linear in the screen, or perspective-correct.
    auto linear = [](double px, double py) { return std::array<double, 4>{px / 64.0, py / 64.0, 0.25, 0.5}; };
    auto perspective = [&](double px, double py) {
        // Screen-space barycentrics of the right triangle, then each weighed by 1 / w.
        const double u = (px - triangle.X[0]) / (triangle.X[1] - triangle.X[0]);
        const double v = (py - triangle.Y[0]) / (triangle.Y[2] - triangle.Y[0]);
        const std::array<double, 3> screen{1.0 - u - v, u, v};
        double sum = 0.0;
        std::array<double, 4> value{};
        for (std::size_t i = 0; i < 3; i++) {
            const double weight = screen[i] / W[i];
            sum += weight;
            value[0] += weight * triangle.X[i] / 64.0;
            value[1] += weight * triangle.Y[i] / 64.0;
        }
        return std::array<double, 4>{value[0] / sum, value[1] / sum, 0.25, 0.5};
    };
    auto floats = [](const std::array<double, 4>& value) {
        return std::array<float, 4>{static_cast<float>(value[0]), static_cast<float>(value[1]),
                                    static_cast<float>(value[2]), static_cast<float>(value[3])};
    };
    auto centre = [](std::uint32_t n) { return static_cast<double>(n) + 0.5; };
    setup.Pixels.clear();
    // Target 0: input 0, perspective, at the centroid (the centre with one sample).
    Render::ExpectTriangles(setup, 0, {triangle}, [&](std::uint32_t x, std::uint32_t y) {
        return floats(perspective(centre(x), centre(y)));
    });
    // Target 1: input 1, linear, at the sample, plus the flat input 2 of the first vertex.
    Render::ExpectTriangles(setup, 1, {triangle}, [&](std::uint32_t x, std::uint32_t y) {
        std::array<double, 4> value = linear(centre(x), centre(y));
        const std::array<double, 4> flat = linear(triangle.X[0], triangle.Y[0]);
        for (std::size_t c = 0; c < 4; c++) {
            value[c] += flat[c];
        }
        return floats(value);
    });
    // Target 2: input 0, perspective, at (0.25, -0.375).
    Render::ExpectTriangles(setup, 2, {triangle}, [&](std::uint32_t x, std::uint32_t y) {
        return floats(perspective(centre(x) + 0.25, centre(y) - 0.375));
    });
    // Target 3: input 1, linear, at (1638 / 4096, -0.5); then the perspective input 3 and the
    // linear input 4 at the centroid, added.
    Render::ExpectTriangles(setup, 3, {triangle}, [&](std::uint32_t x, std::uint32_t y) {
        const std::array<double, 4> offset = linear(centre(x) + 1638.0 / 4096.0, centre(y) - 0.5);
        const std::array<double, 4> input3 = perspective(centre(x), centre(y));
        const std::array<double, 4> input4 = linear(centre(x), centre(y));
        return floats({offset[0], offset[1], input3[0] + input4[0], input3[1] + input4[1]});
    });
    setup.Tolerance = 1e-6;
    return setup;
}

} // namespace

std::vector<RenderCase> HardwareRenderCases() {
    return {
        {"fs_txd_const", [] { return ExplicitDerivatives(false); }},
        {"fs_txd_const_small_derivatives", [] { return ExplicitDerivatives(true); }},
        {"fs_texs_ll_dc", [] { return DepthCompareAtALevel("fs_texs_ll_dc"); }},
        {"fs_texs_ll_dc_src", [] { return DepthCompareAtALevel("fs_texs_ll_dc_src"); }},
        {"fs_tld_ms_offset", MultisampleFetchWithOffset},
        {"fs_sample_sv_1_sample", [] { return SampleValues(1); }},
        {"fs_sample_sv_4_samples", [] { return SampleValues(4); }},
        {"fs_interp_modes", InterpolationModes},
        {"fs_interp_modes_varying_w", InterpolationModesWithVaryingW},
    };
}

} // namespace E2e
