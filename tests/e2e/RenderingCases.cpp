// The draws of the rendering tests and the helpers for writing them. A case names its programs
// (fixture copies or programs written with the test kit's Maxwell code builder), the draw, and
// the pixels it expects, computed here from what the programs mean.
#include "RenderingCases.h"

#include "Programs.h"
#include "TestKit/SpirvValidator.h"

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

} // namespace

std::vector<RenderCase> RenderCases() {
    return {
        {"vs_transform_fs_textured", TransformedTexturedQuad},
    };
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
        program.Module = ShaderExecution::Translate(source.Code, job);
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
            if (std::bit_cast<std::uint32_t>(actual[c]) != std::bit_cast<std::uint32_t>(pixel.Rgba[c])) {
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
