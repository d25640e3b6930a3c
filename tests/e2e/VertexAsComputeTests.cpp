// Vertex and geometry programs translated into compute programs (for hosts without those stages)
// and run on the CPU Vulkan device: the vertex-info block and the attribute buffer textures filled
// as a host would, the output buffers compared with C++ references, and the outputs drawn again
// and compared with the image of the same programs in the graphics pipeline.
#include "RenderingCases.h"
#include "TestKit/SpirvValidator.h"
#include "runner/LibraryTranslation.h"
#include "runner/ModuleBindings.h"
#include "tool/Accessor.h"
#include "tool/JobValue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace E2e {
namespace {

// Layout of the vertex-info block, in 32-bit words.
constexpr std::size_t VertexInfoWords = 1056 / 4;
constexpr std::size_t VertexCountsWord = 0;
constexpr std::size_t GeometryCountsWord = 4;
constexpr std::size_t VertexStridesWord = 8;
constexpr std::uint32_t Poison = 0xDEADBEEF;

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

struct ComputeForm {
    std::vector<std::uint32_t> Words;
    nlohmann::json Resources;
};

// The compute form of a fixture program, translated with the tool's accessor and validated.
ComputeForm Translate(const std::string& name, const std::string& stage, bool debug) {
    const std::vector<std::uint8_t> code = Render::FixtureCode(name);
    const DromViruv::Json job{{"stage", stage}}; // the accessor keeps a reference to it
    DromViruv::Accessor accessor(code, job);
    Translation translation = LibraryTranslation::Translate(accessor, debug, true);
    const std::string report = TestKit::SpirvValidator::Validate(translation.Module);
    if (!report.empty()) {
        throw std::runtime_error(name + " as compute is not valid: " + report);
    }
    ComputeForm form;
    form.Words.resize(translation.Module.size() / 4);
    std::memcpy(form.Words.data(), translation.Module.data(), form.Words.size() * 4);
    form.Resources = translation.Resources;
    return form;
}

// Binds every resource the module declares by its name: the support buffer, the vertex-info
// block, the program's constant buffers by the result file's slots, and the named buffers and
// buffer textures of `named`. Returns the descriptors in the module's order and their names.
std::vector<DrawDescriptor> Bind(const ComputeForm& form,
                                 const std::map<std::uint32_t, std::vector<std::uint32_t>>& cbufs,
                                 const std::map<std::string, DrawDescriptor>& named, std::vector<std::string>& names) {
    std::vector<DrawDescriptor> descriptors;
    for (const ModuleBindings::Binding& declared : ModuleBindings::Read(form.Words)) {
        DrawDescriptor descriptor;
        if (declared.Name == "support_buffer") {
            descriptor.Words = GraphicsRendering::SupportBuffer(32, 32);
        } else if (auto found = named.find(declared.Name); found != named.end()) {
            descriptor = found->second;
        } else {
            bool bound = false;
            for (const nlohmann::json& cbuf : form.Resources["cbufs"]) {
                if (cbuf["binding"].get<std::uint32_t>() == declared.Number && declared.Set == 0) {
                    descriptor.Words = cbufs.at(cbuf["slot"].get<std::uint32_t>());
                    descriptor.Bytes = 65536;
                    bound = true;
                }
            }
            if (!bound) {
                throw std::runtime_error("nothing to bind to " + declared.Name);
            }
        }
        descriptor.Set = declared.Set;
        descriptor.Binding = declared.Number;
        descriptors.push_back(descriptor);
        names.push_back(declared.Name);
    }
    return descriptors;
}

DrawDescriptor Buffer(DrawDescriptor::Kind kind, std::vector<std::uint32_t> words) {
    DrawDescriptor descriptor;
    descriptor.Type = kind;
    descriptor.Words = std::move(words);
    return descriptor;
}

const std::vector<std::uint32_t>& Result(const std::vector<std::vector<std::uint32_t>>& results,
                                         const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); i++) {
        if (names[i] == name) {
            return results[i];
        }
    }
    throw std::runtime_error("no buffer " + name);
}

// Lists the words that differ, empty when all match.
std::string Compare(const std::string& what, const std::vector<std::uint32_t>& actual,
                    const std::vector<std::uint32_t>& expected, const std::vector<bool>& compared = {}) {
    std::string differences;
    for (std::size_t i = 0; i < expected.size(); i++) {
        if ((compared.empty() || compared[i]) && (i >= actual.size() || actual[i] != expected[i])) {
            char text[96];
            std::snprintf(text, sizeof text, "%s[%zu]: 0x%08X, expected 0x%08X\n", what.c_str(), i,
                          i < actual.size() ? actual[i] : 0u, expected[i]);
            differences += text;
        }
    }
    return differences;
}

// One triangle of three vertices for vs_transform: position, colour and uv per vertex, all
// dyadic so that every product and sum of the program is exact.
struct VertexInput {
    std::array<float, 4> Position;
    std::array<float, 4> Colour;
    std::array<float, 2> Uv;
};
const std::array<VertexInput, 3> Vertices = {{
    {{-0.75f, -0.5f, 0.5f, 1.0f}, {0.5f, 0.25f, 1.0f, 0.75f}, {0.125f, 0.25f}},
    {{0.75f, -0.75f, 0.5f, 1.0f}, {0.25f, 0.5f, 0.5f, 1.0f}, {0.375f, 0.5f}},
    {{-0.5f, 0.875f, 0.5f, 1.0f}, {1.0f, 0.125f, 0.25f, 0.5f}, {0.625f, 0.75f}},
}};

// The vertices as the attributes of a direct draw: position, colour and uv at locations 0 to 2.
std::vector<VertexAttribute> VertexAttributes() {
    VertexAttribute position{0, 4, {}}, colour{1, 4, {}}, uv{2, 2, {}};
    for (const VertexInput& vertex : Vertices) {
        position.Values.insert(position.Values.end(), vertex.Position.begin(), vertex.Position.end());
        colour.Values.insert(colour.Values.end(), vertex.Colour.begin(), vertex.Colour.end());
        uv.Values.insert(uv.Values.end(), vertex.Uv.begin(), vertex.Uv.end());
    }
    return {position, colour, uv};
}

// Row-major; the last four values are the tint.
const std::vector<float> TransformCb = {0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, -0.25f, 0.0f, 0.0f,
                                        1.0f, 0.0f, 0.0f, 0.0f,  0.0f, 1.0f, 2.0f, 4.0f,   0.5f, 1.0f};
// The thread of vertex slot s reads vertex IndexBuffer[s].
const std::array<std::uint32_t, 3> IndexBuffer = {2, 0, 1};
// Words of one vertex of the vertex program's output: position, point size, two user attributes.
constexpr std::size_t VertexOutputWords = 13;

// What vs_transform means for vertex i: position M * p, attribute 0 colour * tint, attribute 1
// the uv; the point size comes from the support buffer.
std::array<float, VertexOutputWords> TransformReference(const VertexInput& in) {
    std::array<float, VertexOutputWords> out{};
    for (int row = 0; row < 4; row++) {
        float sum = 0.0f;
        for (int c = 0; c < 4; c++) {
            sum += TransformCb[static_cast<std::size_t>(row * 4 + c)] * in.Position[static_cast<std::size_t>(c)];
        }
        out[static_cast<std::size_t>(row)] = sum;
    }
    out[4] = 1.0f;
    for (std::size_t c = 0; c < 4; c++) {
        out[5 + c] = in.Colour[c] * TransformCb[16 + c];
    }
    out[9] = in.Uv[0];
    out[10] = in.Uv[1];
    return out;
}

// Runs the compute form of vs_transform over the three vertices through IndexBuffer; returns
// the vertex output buffer.
std::vector<std::uint32_t> RunVertexProgram(bool debug) {
    ComputeForm form = Translate("vs_transform", "vs", debug);
    std::vector<std::uint32_t> info(VertexInfoWords, 0);
    info[VertexCountsWord] = 3;     // vertices
    info[VertexCountsWord + 1] = 1; // instances
    std::vector<std::uint32_t> positions, colours, uvs, indices;
    for (std::size_t i = 0; i < 3; i++) {
        for (float value : Vertices[i].Position) {
            positions.push_back(Bits(value));
        }
        for (float value : Vertices[i].Colour) {
            colours.push_back(Bits(value));
        }
        for (float value : Vertices[i].Uv) {
            uvs.push_back(Bits(value));
        }
        indices.push_back(IndexBuffer[i]);
    }
    // Strides in texels, then whether components 1 to 3 are present; offsets 0, per vertex.
    const std::uint32_t strides[3][4] = {{4, 1, 1, 1}, {4, 1, 1, 1}, {2, 1, 0, 0}};
    for (std::size_t location = 0; location < 3; location++) {
        for (std::size_t c = 0; c < 4; c++) {
            info[VertexStridesWord + location * 4 + c] = strides[location][c];
        }
    }
    const std::map<std::string, DrawDescriptor> named = {
        {"vb_info", Buffer(DrawDescriptor::Kind::UniformBuffer, info)},
        {"vertex_output",
         Buffer(DrawDescriptor::Kind::StorageBuffer, std::vector<std::uint32_t>(3 * VertexOutputWords, Poison))},
        {"ib_data", Buffer(DrawDescriptor::Kind::UniformTexelBuffer, indices)},
        {"vb_data0", Buffer(DrawDescriptor::Kind::UniformTexelBuffer, positions)},
        {"vb_data1", Buffer(DrawDescriptor::Kind::UniformTexelBuffer, colours)},
        {"vb_data2", Buffer(DrawDescriptor::Kind::UniformTexelBuffer, uvs)},
    };
    std::vector<std::string> names;
    std::vector<DrawDescriptor> descriptors = Bind(form, {{3, Render::FloatWords(TransformCb)}}, named, names);
    std::vector<std::vector<std::uint32_t>> results = VulkanGraphics::Dispatch(form.Words, descriptors, {1, 1, 1});
    std::vector<std::uint32_t> output = Result(results, names, "vertex_output");
    output.resize(3 * VertexOutputWords);
    return output;
}

// Draws a triangle list with vs_transform as a pass-through (identity, tint 1) and a fragment
// program that writes attribute 0: the image a host draws from vertices computed elsewhere.
DrawResult DrawPassThrough(const std::vector<std::array<float, 4>>& positions,
                           const std::vector<std::array<float, 4>>& colours, bool debug) {
    RenderSetup setup;
    ProgramSource vertex;
    vertex.Code = Render::FixtureCode("vs_transform");
    vertex.Job = {{"stage", "vs"}};
    vertex.ConstantBuffers[3] = Render::FloatWords({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1});
    setup.Programs.push_back(vertex);
    setup.Programs.push_back(RenderCaseNamed("gs_duplicate").Build().Programs.back());
    VertexAttribute position{0, 4, {}}, colour{1, 4, {}}, uv{2, 2, {}};
    for (std::size_t v = 0; v < positions.size(); v++) {
        position.Values.insert(position.Values.end(), positions[v].begin(), positions[v].end());
        colour.Values.insert(colour.Values.end(), colours[v].begin(), colours[v].end());
        uv.Values.insert(uv.Values.end(), {0.0f, 0.0f});
    }
    setup.Request.Attributes = {position, colour, uv};
    setup.Request.VertexCount = static_cast<std::uint32_t>(positions.size());
    return GraphicsRendering::Render(TranslateStages(setup, debug), setup.Request);
}

std::array<float, 4> Vec4(const std::vector<std::uint32_t>& words, std::size_t at) {
    return {std::bit_cast<float>(words[at]), std::bit_cast<float>(words[at + 1]), std::bit_cast<float>(words[at + 2]),
            std::bit_cast<float>(words[at + 3])};
}

std::string CompareImages(const DrawResult& actual, const DrawResult& expected) {
    for (std::size_t i = 0; i < expected.Colour[0].size(); i++) {
        if (Bits(actual.Colour[0][i]) != Bits(expected.Colour[0][i])) {
            return "the images differ first at pixel " + std::to_string(i / 4 % 32) + ", " + std::to_string(i / 4 / 32);
        }
    }
    return "";
}

class VertexAsComputeTest : public ::testing::TestWithParam<bool> {};

TEST_P(VertexAsComputeTest, TheVertexProgramWritesEveryVertexOfTheIndexList) {
    const bool debug = GetParam();
    const std::vector<std::uint32_t> output = RunVertexProgram(debug);
    std::vector<std::uint32_t> expected(output.size());
    std::vector<bool> compared(output.size(), true);
    for (std::size_t slot = 0; slot < 3; slot++) {
        const std::array<float, VertexOutputWords> reference = TransformReference(Vertices[IndexBuffer[slot]]);
        for (std::size_t w = 0; w < VertexOutputWords; w++) {
            expected[slot * VertexOutputWords + w] = Bits(reference[w]);
        }
        // The program writes only x and y of attribute 1.
        compared[slot * VertexOutputWords + 11] = false;
        compared[slot * VertexOutputWords + 12] = false;
    }
    EXPECT_EQ(Compare("vertex_output", output, expected, compared), "");

    // The same triangle drawn by vs_transform itself and from the computed vertices.
    std::vector<std::array<float, 4>> inputPositions, inputColours, computedPositions, computedColours;
    for (std::size_t i = 0; i < 3; i++) {
        inputPositions.push_back(Vertices[i].Position);
        inputColours.push_back(Vertices[i].Colour);
        // Slot s holds vertex IndexBuffer[s]: take vertex i from its slot, in the drawn order.
        std::size_t slot = 0;
        while (IndexBuffer[slot] != i) {
            slot++;
        }
        computedPositions.push_back(Vec4(output, slot * VertexOutputWords));
        computedColours.push_back(Vec4(output, slot * VertexOutputWords + 5));
    }
    RenderSetup direct;
    ProgramSource vertex;
    vertex.Code = Render::FixtureCode("vs_transform");
    vertex.Job = {{"stage", "vs"}};
    vertex.ConstantBuffers[3] = Render::FloatWords(TransformCb);
    direct.Programs = {vertex, RenderCaseNamed("gs_duplicate").Build().Programs.back()};
    direct.Request.Attributes = VertexAttributes();
    const DrawResult drawn = GraphicsRendering::Render(TranslateStages(direct, debug), direct.Request);
    EXPECT_EQ(CompareImages(DrawPassThrough(computedPositions, computedColours, debug), drawn), "");
}

// The vertex program's outputs, handed on to gs_duplicate as compute: a host lays them out with the
// geometry program's input stride, which leaves room for every user attribute (4 position words,
// the point size, 32 attributes of 4), and names the primitive's vertices through the topology
// remap buffer. gs_duplicate emits the triangle and a copy moved by (c3[0], c3[1]): six vertices
// and two strips, each ended by the restart index.
TEST_P(VertexAsComputeTest, TheGeometryProgramWritesBothStripsOfTheVertexOutput) {
    const bool debug = GetParam();
    const std::vector<std::uint32_t> vertexOutput = RunVertexProgram(debug);
    constexpr std::size_t InputWords = 4 + 1 + 32 * 4;
    constexpr std::size_t OutputWords = 4 + 1 + 4; // position, point size, attribute 0
    constexpr std::size_t MaxVertices = 6;
    constexpr std::size_t IndexStride = MaxVertices + MaxVertices / 3;
    const std::array<float, 2> move{0.5f, 0.25f};

    std::vector<std::uint32_t> input(3 * InputWords, 0);
    for (std::size_t slot = 0; slot < 3; slot++) {
        std::copy_n(vertexOutput.begin() + static_cast<std::ptrdiff_t>(slot * VertexOutputWords), VertexOutputWords,
                    input.begin() + static_cast<std::ptrdiff_t>(slot * InputWords));
    }
    std::vector<std::uint32_t> remap;
    for (std::uint32_t vertex = 0; vertex < 3; vertex++) {
        std::uint32_t slot = 0;
        while (IndexBuffer[slot] != vertex) {
            slot++;
        }
        remap.push_back(slot);
    }
    std::vector<std::uint32_t> info(VertexInfoWords, 0);
    info[VertexCountsWord] = 3;     // vertices of an instance
    info[VertexCountsWord + 1] = 1; // instances
    info[GeometryCountsWord] = 1;   // primitives
    const std::map<std::string, DrawDescriptor> named = {
        {"vb_info", Buffer(DrawDescriptor::Kind::UniformBuffer, info)},
        {"vertex_output", Buffer(DrawDescriptor::Kind::StorageBuffer, input)},
        {"geometry_vb_output",
         Buffer(DrawDescriptor::Kind::StorageBuffer, std::vector<std::uint32_t>(MaxVertices * OutputWords, Poison))},
        {"geometry_ib_output",
         Buffer(DrawDescriptor::Kind::StorageBuffer, std::vector<std::uint32_t>(IndexStride, Poison))},
        {"trb_data", Buffer(DrawDescriptor::Kind::UniformTexelBuffer, remap)},
    };
    ComputeForm form = Translate("gs_duplicate", "gs", debug);
    std::vector<std::string> names;
    std::vector<DrawDescriptor> descriptors = Bind(form, {{3, Render::FloatWords({move[0], move[1]})}}, named, names);
    std::vector<std::vector<std::uint32_t>> results = VulkanGraphics::Dispatch(form.Words, descriptors, {1, 1, 1});

    std::vector<std::uint32_t> vertices = Result(results, names, "geometry_vb_output");
    std::vector<std::uint32_t> indices = Result(results, names, "geometry_ib_output");
    vertices.resize(MaxVertices * OutputWords);
    indices.resize(IndexStride);
    EXPECT_EQ(Compare("geometry_ib_output", indices, {0, 1, 2, 0xFFFFFFFFu, 3, 4, 5, 0xFFFFFFFFu}), "");
    std::vector<std::uint32_t> expected(vertices.size());
    std::vector<bool> compared(vertices.size(), true);
    std::vector<std::array<float, 4>> positions, colours;
    for (std::size_t v = 0; v < MaxVertices; v++) {
        const std::array<float, VertexOutputWords> in = TransformReference(Vertices[v % 3]);
        std::array<float, 4> position{in[0], in[1], in[2], in[3]};
        if (v >= 3) {
            position[0] += move[0];
            position[1] += move[1];
        }
        const std::array<float, 4> colour{in[5], in[6], in[7], in[8]};
        for (std::size_t c = 0; c < 4; c++) {
            expected[v * OutputWords + c] = Bits(position[c]);
            expected[v * OutputWords + 5 + c] = Bits(colour[c]);
        }
        // The geometry program writes no point size.
        compared[v * OutputWords + 4] = false;
        positions.push_back(Vec4(vertices, v * OutputWords));
        colours.push_back(Vec4(vertices, v * OutputWords + 5));
    }
    EXPECT_EQ(Compare("geometry_vb_output", vertices, expected, compared), "");

    // gs_duplicate in the graphics pipeline draws what the computed strips draw.
    RenderSetup direct;
    ProgramSource vertex;
    vertex.Code = Render::FixtureCode("vs_transform");
    vertex.Job = {{"stage", "vs"}};
    vertex.ConstantBuffers[3] = Render::FloatWords(TransformCb);
    ProgramSource geometry;
    geometry.Code = Render::FixtureCode("gs_duplicate");
    geometry.Job = {{"stage", "gs"}};
    geometry.ConstantBuffers[3] = Render::FloatWords({move[0], move[1]});
    direct.Programs = {vertex, geometry, RenderCaseNamed("gs_duplicate").Build().Programs.back()};
    direct.Request.Attributes = VertexAttributes();
    const DrawResult drawn = GraphicsRendering::Render(TranslateStages(direct, debug), direct.Request);
    EXPECT_EQ(CompareImages(DrawPassThrough(positions, colours, debug), drawn), "");
}

INSTANTIATE_TEST_SUITE_P(Debug, VertexAsComputeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "debug" : "nodebug"; });

} // namespace
} // namespace E2e
