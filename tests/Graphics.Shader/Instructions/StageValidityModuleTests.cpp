#include "FlowMemoryWords.h"
#include "TextureSurfaceWords.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/GlslCompiler.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Instructions and texture forms that a stage or a texture type cannot take: each still gives a
// valid module, and the log says what was left out or how it was carried out instead.

namespace {

using namespace TextureTest;
using namespace Shader::Translation;
using Shader::ShaderStage;
using TestKit::MaxwellCode;

// The program header of a test program of the stage; none for compute.
std::vector<std::uint8_t> Header(ShaderStage stage) {
    const char* file = nullptr;
    switch (stage) {
    case ShaderStage::Vertex:
        file = "vs_transform.bin";
        break;
    case ShaderStage::TessellationControl:
        file = "tcs_triangle.bin";
        break;
    case ShaderStage::Geometry:
        file = "gs_duplicate.bin";
        break;
    case ShaderStage::Fragment:
        file = "fs_gather_size.bin";
        break;
    default:
        return {};
    }
    std::ifstream in(std::string(MORVANE_TEST_DATA) + "/maxwell/" + file, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    bytes.resize(80);
    return bytes;
}

struct Result {
    // What spirv-val or the GLSL compiler says of the output; empty when it is accepted.
    std::string Validation;
    std::vector<std::string> Log;
    std::vector<Shader::TextureFormat> ImageFormats;
};

enum class Output { Spirv, GlslVulkan, GlslOpenGL };

Result Translate(ShaderStage stage, const std::vector<Word>& words, bool debug, Shader::TextureFormat imageFormat,
                 Shader::SamplerType hostType, Output output, bool geometryStreams = false) {
    MaxwellCode code;
    for (const Word& word : words) {
        code.Add(word);
    }
    code.Add(FlowMemoryTest::Exit());
    std::vector<std::uint8_t> image = Header(stage);
    const std::vector<std::uint8_t> body = code.Build();
    image.insert(image.end(), body.begin(), body.end());

    TestKit::FakeGpuAccessor accessor;
    accessor.Code = std::move(image);
    accessor.DefaultTextureFormat = imageFormat;
    accessor.DefaultSamplerType = hostType;
    accessor.SupportsGeometryStreams = geometryStreams;
    TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
    if (stage == ShaderStage::Compute) {
        flags |= TranslationFlags::Compute;
    }
    const bool spirv = output == Output::Spirv;
    const bool vulkan = output != Output::GlslOpenGL;
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor,
        TranslationOptions(spirv ? TargetLanguage::Spirv : TargetLanguage::Glsl,
                           vulkan ? TargetGraphicsApi::Vulkan : TargetGraphicsApi::OpenGL, flags));
    const Shader::ShaderProgram program = context->Translate();
    Result result;
    if (spirv) {
        result.Validation =
            program.BinaryCode() ? TestKit::SpirvValidator::Validate(*program.BinaryCode()) : "no module";
    } else {
        result.Validation = program.Code() ? TestKit::GlslCompiler::Compile(*program.Code(), stage, vulkan) : "no code";
        if (!result.Validation.empty() && program.Code()) {
            result.Validation += "\n" + *program.Code();
        }
    }
    result.Log = accessor.LogLines;
    for (const Shader::TextureDescriptor& image : program.Info().Images()) {
        result.ImageFormats.push_back(image.Format);
    }
    return result;
}

// Runs the check on the module and on the GLSL for both APIs, each with debug output on and off.
template <typename Check> void ForEveryOutput(const std::string& name, const Check& check) {
    for (bool debug : {true, false}) {
        for (Output output : {Output::Spirv, Output::GlslVulkan, Output::GlslOpenGL}) {
            SCOPED_TRACE(name + (debug ? " (debug)" : "") +
                         (output == Output::Spirv        ? ", SPIR-V"
                          : output == Output::GlslVulkan ? ", GLSL for Vulkan"
                                                         : ", GLSL for OpenGL"));
            check(debug, output);
        }
    }
}

struct Form {
    const char* Name;
    ShaderStage Stage;
    Word Instruction;
    // The one log line the translation writes; empty when it writes none.
    std::string Log;
    Shader::TextureFormat ImageFormat = Shader::TextureFormat::R8G8B8A8Unorm;
    // The type the host answers for a bound texture.
    Shader::SamplerType HostType = Shader::SamplerType::Texture2D;
};

// OUT of stream 0 (RZ).
Word Out(int type) {
    return Regs(Inst("1111101111100x"), 0, 0, 255).Set(39, 2, static_cast<std::uint64_t>(type));
}

// S2R r4 of a special register.
Word S2r(int specialRegister) {
    return Regs(Inst("1111000011001x"), 4, 0, 0).Set(20, 8, static_cast<std::uint64_t>(specialRegister));
}

Word Bar(int mode) {
    return Inst("1111000010101x").Set(32, 3, static_cast<std::uint64_t>(mode));
}

Word Membar(int level) {
    return Inst("1110111110011x").Set(8, 2, static_cast<std::uint64_t>(level));
}

// A row a test, so that each stays short on a loaded machine.
std::vector<Form> FormsWithoutMeaning() {
    const std::string at = " at 0x0008 ";
    auto tex3dArray = [&at](const std::string& name) {
        return "Shader instruction " + name + at +
               "is left out: no host has arrays of 3D textures; the registers get 0.";
    };
    auto noIds = [&at](const std::string& name, const std::string& stage) {
        return "Shader instruction " + name + at + "is left out: the " + stage +
               " stage has no thread or group ids; the register gets 0.";
    };
    const std::vector<Form> forms = {
        {"OUT in compute", ShaderStage::Compute, Out(1),
         "Shader instruction Out" + at + "is left out: the Compute stage emits no vertices or primitives."},
        {"OUT.CUT in a vertex program", ShaderStage::Vertex, Out(3),
         "Shader instruction Out" + at + "is left out: the Vertex stage emits no vertices or primitives."},
        {"OUT in a geometry program stays", ShaderStage::Geometry, Out(1), ""},
        {"KIL in a vertex program ends the thread", ShaderStage::Vertex, FlowMemoryTest::Kil(),
         "Shader instruction KIL" + at + "ends the thread as EXIT does: the Vertex stage discards no fragments."},
        {"attribute store in compute", ShaderStage::Compute, Regs(Inst("1110111111110x"), 0, 0, 4),
         "Shader instruction Ast" + at + "is left out: compute programs have no attributes."},
        {"attribute load in compute", ShaderStage::Compute, Regs(Inst("1110111111011x"), 4, 255, 0),
         "Shader instruction Ald" + at + "is left out: compute programs have no attributes."},
        {"viewport mask read in a fragment program", ShaderStage::Fragment,
         Regs(Inst("1110111111011x"), 0, 255, 0).Set(20, 10, 0x3A0),
         "Attribute offset 0x3A0 (ViewportMask) is not supported by the host for stage Fragment."},
        {"viewport mask write in a vertex program stays", ShaderStage::Vertex,
         Regs(Inst("1110111111110x"), 0, 255, 4).Set(20, 10, 0x3A0), ""},
        {"layer write in a tessellation control program", ShaderStage::TessellationControl,
         Regs(Inst("1110111111110x"), 0, 255, 4).Set(20, 10, 0x64),
         "Attribute offset 0x64 (Layer) is not supported by the host for stage TessellationControl."},
        {"viewport index write in a tessellation control program", ShaderStage::TessellationControl,
         Regs(Inst("1110111111110x"), 0, 255, 4).Set(20, 10, 0x68),
         "Attribute offset 0x68 (ViewportIndex) is not supported by the host for stage TessellationControl."},
        {"layer write in a vertex program stays", ShaderStage::Vertex,
         Regs(Inst("1110111111110x"), 0, 255, 4).Set(20, 10, 0x64), ""},
        {"interpolation in a vertex program", ShaderStage::Vertex, Regs(Inst("11100000xxxxxx"), 4, 255, 255),
         "Shader instruction Ipa" + at + "is left out: the Vertex stage interpolates nothing."},
        {"pixel coverage in a vertex program", ShaderStage::Vertex,
         Regs(Inst("1110111111101x"), 4, 255, 0).Set(45, 3, 7).Set(31, 3, 1),
         "Shader instruction Pixld" + at + "is left out: the Vertex stage shades no pixels."},
        {"pixel coverage in a fragment program stays", ShaderStage::Fragment,
         Regs(Inst("1110111111101x"), 4, 255, 0).Set(45, 3, 7).Set(31, 3, 1), ""},
        {"invocation id in compute", ShaderStage::Compute, Regs(Inst("1111000011001x"), 4, 0, 0).Set(20, 8, 17), ""},
        {"thread id x in a vertex program", ShaderStage::Vertex, S2r(33), noIds("S2r", "Vertex")},
        {"packed thread id in a fragment program", ShaderStage::Fragment, S2r(32), noIds("S2r", "Fragment")},
        {"thread id z in a geometry program", ShaderStage::Geometry, S2r(35), noIds("S2r", "Geometry")},
        {"workgroup id x in a tessellation control program", ShaderStage::TessellationControl, S2r(37),
         noIds("S2r", "TessellationControl")},
        {"thread id x in compute stays", ShaderStage::Compute, S2r(33), ""},
        {"workgroup id z in compute stays", ShaderStage::Compute, S2r(39), ""},
        {"BAR.SYNC in a fragment program", ShaderStage::Fragment, Bar(0),
         "Shader instruction Bar" + at + "is left out: threads of the Fragment stage form no group to wait for."},
        {"MEMBAR.CTA in a vertex program orders device-wide", ShaderStage::Vertex, Membar(0), ""},
        // A patch's invocations wait as a group, but have no group-wide memory scope.
        {"BAR.SYNC in a tessellation control program", ShaderStage::TessellationControl, Bar(0), ""},
        {"MEMBAR.CTA in a tessellation control program orders device-wide", ShaderStage::TessellationControl, Membar(0),
         ""},
        {"TMML in a vertex program", ShaderStage::Vertex, Tmml(4, 0, 8, D2, 0x3, 0x5A),
         "Shader instruction Tmml" + at +
             "is left out: the Vertex stage has no derivatives to take a level of detail "
             "from."},
        {"TMML in compute", ShaderStage::Compute, Tmml(4, 0, 8, D2, 0x3, 0x5A),
         "Shader instruction Tmml" + at +
             "is left out: the Compute stage has no derivatives to take a level of "
             "detail from."},
        {"SUATOM.CAS of a float: on the bits", ShaderStage::Compute, Suatom(2, 4, 8, S2, 0, 3, 0x5A, -1, false, true),
         "Image atomic" + at + "on format R32Float works on the bits through the R32Uint view."},
        {"SUATOM.ADD of a float", ShaderStage::Compute, Suatom(2, 4, 8, S2, 0, 3, 0x5A),
         "Shader instruction Suatom" + at + "is left out: no host carries out this image atomic on format R32Float."},
        {"SURED.XOR of half floats: on the bits", ShaderStage::Compute, Sured(8, 0, S2, 7, 4, 0x5A),
         "Image atomic" + at + "on format R16G16Float works on the bits through the R32Uint view."},
        {"SUATOM.AND on 64-bit elements", ShaderStage::Compute, Suatom(2, 4, 8, S2, 5, 2, 0x5A),
         "Shader instruction Suatom" + at +
             "is left out: no host carries out this image atomic on format "
             "R32G32Uint."},
        {"TLD4 with four offsets on a cube", ShaderStage::Fragment, Tld4(0, 4, 8, Cube, 0xF, 0x5A, 0, 2),
         "Shader instruction Tld4" + at + "is left out: cube textures take no texel offsets."},
        {"TEX with an offset on a cube", ShaderStage::Fragment, Tex(0, 4, 8, Cube, 0xF, 0x5A, 0, false, true),
         "Shader instruction Tex" + at + "is left out: cube textures take no texel offsets."},
        {"TLD4 on a 3D texture", ShaderStage::Fragment, Tld4(0, 4, 8, D3, 0xF, 0x5A, 0),
         "Shader instruction Tld4" + at + "is left out: no host gathers from a texture of type Texture3D."},
        {"TLD4 on a cube stays", ShaderStage::Fragment, Tld4(0, 4, 8, Cube, 0xF, 0x5A, 0), ""},
        {"TEX with a depth comparison on a 3D texture", ShaderStage::Fragment, Tex(0, 4, 8, D3, 0x1, 0x5A, 0, true),
         "Shader instruction Tex" + at + "is left out: no host compares depth in a texture of type Texture3D."},
        {"TEX with a depth comparison on a cube stays", ShaderStage::Fragment, Tex(0, 4, 8, Cube, 0x1, 0x5A, 0, true),
         ""},
        {"TLD of a sample from a 3D texture", ShaderStage::Compute, Tld(0, 4, 8, D3, 0xF, 0x5A, false, true),
         "Shader instruction Tld" + at + "is left out: no host has multisample textures of type Texture3D."},
        {"TLD of a sample from a 2D texture stays", ShaderStage::Compute, Tld(0, 4, 8, D2, 0xF, 0x5A, false, true), ""},
        {"TEX on an array of 3D textures", ShaderStage::Fragment, Tex(0, 4, 8, A3, 0xF, 0x5A), tex3dArray("Tex")},
        {"TEX.B on an array of 3D textures", ShaderStage::Fragment, TexB(0, 4, 8, A3, 0x3), tex3dArray("TexB")},
        {"TLD on an array of 3D textures", ShaderStage::Compute, Tld(0, 4, 8, A3, 0xF, 0x5A, true), tex3dArray("Tld")},
        {"TLD4 on an array of 3D textures", ShaderStage::Fragment, Tld4(0, 4, 8, A3, 0xF, 0x5A, 1, 1),
         tex3dArray("Tld4")},
        {"TXD on an array of 3D textures", ShaderStage::Fragment, Txd(0, 4, 8, A3, 0x7, 0x5A, true), tex3dArray("Txd")},
        {"TMML on an array of 3D textures", ShaderStage::Fragment, Tmml(0, 4, 8, A3, 0x3, 0x5A), tex3dArray("Tmml")},
        {"TXQ of the size of an array of 3D textures", ShaderStage::Compute, Txq(0, 4, 1, 0xF, 0x5A), tex3dArray("Txq"),
         Shader::TextureFormat::R8G8B8A8Unorm, Shader::SamplerType::Texture3D | Shader::SamplerType::Array},
    };
    return forms;
}

// The row's name as a test name: letters and digits, the rest as underscores.
std::string RowName(const char* name) {
    std::string text;
    for (const char* c = name; *c != 0; c++) {
        text += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
    }
    return text;
}

class FormWithoutMeaningTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FormWithoutMeaningTest, IsLeftOutOrCarriedOutOtherwiseAndTheModuleStaysValid) {
    const Form form = FormsWithoutMeaning().at(GetParam());
    ForEveryOutput(form.Name, [&](bool debug, Output output) {
        const Result result = Translate(form.Stage, {form.Instruction}, debug, form.ImageFormat, form.HostType, output);
        EXPECT_EQ(result.Validation, "");
        EXPECT_EQ(result.Log, form.Log.empty() ? std::vector<std::string>{} : std::vector<std::string>{form.Log});
    });
}

INSTANTIATE_TEST_SUITE_P(StageValidityModuleTest, FormWithoutMeaningTest,
                         ::testing::Range<std::size_t>(0, FormsWithoutMeaning().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return RowName(FormsWithoutMeaning().at(info.param).Name);
                         });

// Instructions that reach one texture or image through the same handle with types that cannot
// both be true: the texture is declared as the first exact access has it, and an access
// that cannot be carried out on that declaration is left out.
struct SharedTexture {
    const char* Name;
    ShaderStage Stage;
    std::vector<Word> Program;
    std::vector<std::string> Log;
};

std::vector<SharedTexture> SharedTextures() {
    auto second = [](const std::string& name, const std::string& reason, const char* address = "0x0010") {
        return std::vector<std::string>{"Shader instruction " + name + " at " + address + " is left out: " + reason +
                                        "."};
    };
    auto texture = [](const char* declared, const char* own) {
        return std::string("the program uses its texture as type ") + declared + ", not " + own +
               "; the registers get 0";
    };
    // The fragment program writes r0 to r3 to its output, so both results stay alive: the first
    // access writes r0 and r1, the second r2 and r3.
    const ShaderStage fragment = ShaderStage::Fragment;
    const std::vector<std::string> none;
    const std::vector<SharedTexture> cases = {
        {"3D, then 2D with a depth comparison",
         fragment,
         {Tex(0, 4, 8, D3, 0x3, 0x5A), Tex(2, 4, 8, D2, 0x3, 0x5A, 0, true)},
         second("Tex", texture("Texture3D", "Texture2D|Shadow"))},
        {"2D with a depth comparison, then 3D",
         fragment,
         {Tex(0, 4, 8, D2, 0x3, 0x5A, 0, true), Tex(2, 4, 8, D3, 0x3, 0x5A)},
         second("Tex", texture("Texture2D|Shadow", "Texture3D"))},
        {"2D, then a layer of a 2D array",
         fragment,
         {Tex(0, 4, 8, D2, 0x3, 0x5A), Tex(2, 4, 8, A2, 0x3, 0x5A)},
         second("Tex", texture("Texture2D", "Texture2D|Array"))},
        {"a layer of a 2D array, then 2D",
         fragment,
         {Tex(0, 4, 8, A2, 0x3, 0x5A), Tex(2, 4, 8, D2, 0x3, 0x5A)},
         second("Tex", texture("Texture2D|Array", "Texture2D"))},
        {"a sample of a multisample texture, then a 2D fetch",
         fragment,
         {Tld(0, 4, 8, D2, 0x3, 0x5A, false, true), Tld(2, 4, 8, D2, 0x3, 0x5A, true)},
         second("Tld", texture("Texture2D|Multisample", "Texture2D"))},
        {"2D, then 2D with a depth comparison",
         fragment,
         {Tex(0, 4, 8, D2, 0x3, 0x5A), Tex(2, 4, 8, D2, 0x3, 0x5A, 0, true)},
         second("Tex", texture("Texture2D", "Texture2D|Shadow"))},
        {"2D with a depth comparison, then 2D",
         fragment,
         {Tex(0, 4, 8, D2, 0x3, 0x5A, 0, true), Tex(2, 4, 8, D2, 0x3, 0x5A)},
         second("Tex", texture("Texture2D|Shadow", "Texture2D"))},
        // The offsets come from a register, so the sample becomes a level-of-detail query, size
        // queries and a new sample: all of them are left out, with one note.
        {"3D, then 2D with offsets",
         fragment,
         {Tex(0, 4, 8, D3, 0x3, 0x5A), Tex(2, 4, 8, D2, 0x3, 0x5A, 0, false, true)},
         second("Tex", texture("Texture3D", "Texture2D"))},
        {"3D, then the level of detail of 2D",
         fragment,
         {Tex(0, 4, 8, D3, 0x3, 0x5A), Tmml(2, 4, 8, D2, 0x3, 0x5A)},
         second("Tmml", texture("Texture3D", "Texture2D"))},
        {"2D with a depth comparison, then the level of detail of 2D",
         fragment,
         {Tex(0, 4, 8, D2, 0x3, 0x5A, 0, true), Tmml(2, 4, 8, D2, 0x3, 0x5A)},
         none},
        {"the size, then 3D: the size is the texture's",
         fragment,
         {Txq(0, 4, 1, 0x3, 0x5A), Tex(2, 4, 8, D3, 0x3, 0x5A)},
         none},
        {"3D, then the size: the size is the texture's",
         fragment,
         {Tex(0, 4, 8, D3, 0x3, 0x5A), Txq(2, 4, 1, 0x3, 0x5A)},
         none},
        {"a sample of a multisample texture, then the size",
         fragment,
         {Tld(0, 4, 8, D2, 0x3, 0x5A, false, true), Txq(2, 4, 1, 0x3, 0x5A)},
         none},
        {"a layer of a 2D array, then the size",
         fragment,
         {Tex(0, 4, 8, A2, 0x3, 0x5A), Txq(2, 4, 1, 0x3, 0x5A)},
         none},
        // Both handles are the same word of constant buffer 0, so the texture and its type are
        // only known once the passes have found where the handles come from.
        {"bindless: 3D, then 2D with a depth comparison",
         fragment,
         {FlowMemoryTest::Ldc(10, RZ, 0x20, 0, 4), TexB(0, 4, 10, D3, 0x3), TexB(2, 4, 10, D2, 0x3, 0, true)},
         second("TexB", texture("Texture3D", "Texture2D|Shadow"), "0x0018")},
        {"a 2D image load, then a 3D one",
         fragment,
         {SuldD(0, 4, S2, 4, 0x5A), SuldD(2, 4, S3, 4, 0x5A)},
         second("SuldD", "the program uses its image as type Texture2D, not Texture3D; the registers get 0")},
        {"a 3D image store, then a 2D load",
         fragment,
         {SustD(0, 4, S3, 4, 0x5A), SuldD(2, 4, S2, 4, 0x5A)},
         second("SuldD", "the program uses its image as type Texture3D, not Texture2D; the registers get 0")},
        {"a 2D image load, then a layered store",
         fragment,
         {SuldD(0, 4, S2, 4, 0x5A), SustD(2, 4, SA2, 4, 0x5A)},
         second("SustD", "the program uses its image as type Texture2D, not Texture2D|Array")},
    };
    return cases;
}

class SharedTextureTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SharedTextureTest, AnAccessThatCannotUseTheDeclaredTypeIsLeftOutAndTheModuleStaysValid) {
    const SharedTexture form = SharedTextures().at(GetParam());
    ForEveryOutput(form.Name, [&](bool debug, Output output) {
        const Result result = Translate(form.Stage, form.Program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                                        Shader::SamplerType::Texture2D, output);
        EXPECT_EQ(result.Validation, "");
        EXPECT_EQ(result.Log, form.Log);
    });
}

INSTANTIATE_TEST_SUITE_P(StageValidityModuleTest, SharedTextureTest,
                         ::testing::Range<std::size_t>(0, SharedTextures().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return RowName(SharedTextures().at(info.param).Name);
                         });

// An image atomic through a handle the program computes at run time reaches an array of images:
// atomics need a 32-bit integer image, so that array is declared and reported as R32Sint.
TEST(StageValidityModuleTest, AnImageAtomicThroughAnArrayOfImagesWorksOnAnIntegerFormat) {
    struct Case {
        const char* Name;
        std::vector<Word> Program;
    };
    // Size 7 takes its format from the image, which a bindless handle leaves unknown.
    const Word atomic = Suatom(0, 4, 8, S2, 0, 7, 0, 2);
    const Word atomicCas = Suatom(0, 4, 8, S2, 0, 7, 0, 2, false, true);
    const Word threadX = Regs(Inst("1111000011001x"), 2, 0, 0).Set(20, 8, 33);
    const std::vector<Case> cases = {
        {"a handle from the thread id", {threadX, atomic}},
        {"a compare-and-swap through a handle from the thread id", {threadX, atomicCas}},
        {"a handle read from a constant buffer at a computed offset",
         {threadX, FlowMemoryTest::Ldc(2, 2, 0, 3, 4), atomic}},
    };
    for (const Case& c : cases) {
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result = Translate(ShaderStage::Compute, c.Program, debug, Shader::TextureFormat::R32Uint,
                                            Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            if (output == Output::Spirv) {
                EXPECT_EQ(result.ImageFormats, std::vector<Shader::TextureFormat>{Shader::TextureFormat::R32Sint});
            }
        });
    }
}

// A tessellation control program may wait only at the top level of main, before any return, in
// GLSL: a barrier elsewhere is removed there, with a note; the module keeps it.
TEST(StageValidityModuleTest, ATessellationControlBarrierGlslCannotPlaceIsRemovedFromTheGlslOnly) {
    struct Case {
        const char* Name;
        std::vector<Word> Program;
    };
    using FlowMemoryTest::Guarded;
    const Word value = FlowMemoryTest::Ldc(2, 255, 0, 3, FlowMemoryTest::B32);
    const Word condition = FlowMemoryTest::IsetpGe(0, 2, 1);
    const std::vector<Case> cases = {
        {"a barrier under a condition", {value, condition, Guarded(Bar(0), 0, false)}},
        {"a barrier after a conditional exit", {value, condition, Guarded(FlowMemoryTest::Exit(), 0, false), Bar(0)}},
    };
    const std::string removed = "Shader has barrier on potentially divergent block, the barrier will be removed.";
    for (const Case& c : cases) {
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result =
                Translate(ShaderStage::TessellationControl, c.Program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                          Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log,
                      output == Output::Spirv ? std::vector<std::string>{} : std::vector<std::string>{removed});
        });
    }
}

// A texture sampled through a handle the program computes at run time reaches an array of
// textures sampled through an array of samplers; OpenGL declares no separate samplers, so there
// the sample is replaced by zeros with a note.
TEST(StageValidityModuleTest, ATextureThroughAnArrayOfTexturesStaysWhereSeparateSamplersExist) {
    const Word threadX = S2r(33).Set(0, 8, 2);
    const std::vector<Word> program = {threadX, TexB(0, 4, 2, D2, 0x1),
                                       FlowMemoryTest::Sts(0, 255, 0, FlowMemoryTest::B32)};
    ForEveryOutput("a sample through a handle from the thread id", [&](bool debug, Output output) {
        const Result result = Translate(ShaderStage::Compute, program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                                        Shader::SamplerType::Texture2D, output);
        EXPECT_EQ(result.Validation, "");
        // The texture is picked for each thread; the sampler stays one index.
        EXPECT_EQ(result.Log, output == Output::GlslOpenGL
                                  ? std::vector<std::string>{"Failed to find handle source for bindless access of "
                                                             "type \"texture2D\"."}
                                  : std::vector<std::string>{"Texture access at 0x0010 picks its sampler per "
                                                             "invocation, which the host cannot index: invocations "
                                                             "that run together may share one sampler."});
    });
}

// A handle read from a table at an offset that differs between invocations picks an element of a
// texture or image array for each invocation, which the host cannot take as an index: each
// invocation reaches its element through a constant index, and every form stays valid.
TEST(StageValidityModuleTest, AnArrayElementPickedPerInvocationIsReachedThroughConstantIndices) {
    struct Case {
        const char* Name;
        ShaderStage Stage;
        std::vector<Word> Program;
        std::vector<std::string> Log;
    };
    // r6 = the pixel's x (fragment) or the thread's (compute), then r6 = c2[r6 + 0x10], the handle:
    // a table in constant buffer 2 is the one that OpenGL indexes too (four entries there).
    const Word pixelX = Regs(Inst("11100000xxxxxx"), 6, 255, 255).Set(28, 10, 0x70);
    const Word threadX = S2r(33).Set(0, 8, 6);
    const Word handle = FlowMemoryTest::Ldc(6, 6, 0x10, 2, FlowMemoryTest::B32);
    const Word farHandle = FlowMemoryTest::Ldc(6, 6, 0x400, 2, FlowMemoryTest::B32);
    const Word store = FlowMemoryTest::Sts(0, 255, 0, FlowMemoryTest::B32);
    const ShaderStage fragment = ShaderStage::Fragment;
    const ShaderStage compute = ShaderStage::Compute;
    const std::vector<Case> cases = {
        {"TLD.B.LZ", fragment, {pixelX, handle, TldB(0, 4, 6, D2, 0xF)}, {}},
        {"TEX.B", fragment, {pixelX, handle, TexB(0, 4, 6, D2, 0xF)}, {}},
        {"TEX.B with a depth comparison", fragment, {pixelX, handle, TexB(0, 4, 6, D2, 0x1, 0, true)}, {}},
        {"TLD4.B", fragment, {pixelX, handle, Tld4B(0, 4, 6, D2, 0xF, 1)}, {}},
        {"TMML.B", fragment, {pixelX, handle, Tmml(0, 4, 6, D2, 0x3, 0, true)}, {}},
        {"TXQ.B of the size", fragment, {pixelX, handle, Txq(0, 6, 1, 0x3, 0, true)}, {}},
        {"TXQ.B of the levels", fragment, {pixelX, handle, Txq(0, 6, 1, 0x8, 0, true)}, {}},
        {"SULD.D.B", compute, {threadX, handle, SuldD(0, 4, S2, 4, 0, 6), store}, {}},
        {"SUST.D.B", compute, {threadX, handle, SustD(0, 4, S2, 4, 0, 6)}, {}},
        {"SUATOM.B", compute, {threadX, handle, Suatom(0, 4, 8, S2, 0, 7, 0, 6), store}, {}},
        {"SUATOM.CAS.B", compute, {threadX, handle, Suatom(0, 4, 8, S2, 0, 7, 0, 6, false, true), store}, {}},
        // Only the first 32 handles of the table are bound: one past them takes the last. OpenGL
        // binds the four handles from the one the constant offset names.
        {"TLD.B.LZ through a table past the bound entries",
         fragment,
         {pixelX, farHandle, TldB(0, 4, 6, D2, 0xF)},
         {"Texture array fp_t2d_cb2_0 access at element 0x80 is beyond the declared size and takes element 0x1F "
          "instead."}},
    };
    for (const Case& c : cases) {
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result = Translate(c.Stage, c.Program, debug, Shader::TextureFormat::R32Uint,
                                            Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log, output == Output::GlslOpenGL ? std::vector<std::string>{} : c.Log);
        });
    }
}

// A load of four registers that starts below the primitive id and runs onto it: the primitive id
// is one value for the whole primitive, so no vertex index may select it.
TEST(StageValidityModuleTest, AnAttributeLoadRunningOntoThePrimitiveIdGivesItNoVertexIndex) {
    const Word load = Regs(Inst("1110111111011x"), 4, 255, 0).Set(20, 10, 0x58).Set(47, 2, 3).Set(39, 8, 0);
    const Word store = Regs(Inst("1110111111110x"), 4, 255, 255).Set(20, 10, 0x70).Set(47, 2, 3);
    for (ShaderStage stage : {ShaderStage::TessellationControl, ShaderStage::Geometry}) {
        ForEveryOutput(Shader::ToString(stage), [&](bool debug, Output output) {
            const Result result = Translate(stage, {load, store}, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                                            Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log,
                      (std::vector<std::string>{
                          "Attribute offset 0x58 is not valid.", "Attribute offset 0x5C is not valid.",
                          "Attribute offset 0x64 (Layer) is not valid for stage " + Shader::ToString(stage) + "."}));
        });
    }
}

// A vertex program's attribute loads that name a vertex register, of one register or running from
// the tessellation coordinates onto the instance and vertex ids: the register selects nothing in a
// vertex program, so the ids take the numbers Vulkan gives them, as without one (Vulkan has no
// InstanceId or VertexId built-in).
TEST(StageValidityModuleTest, AVertexRegisterGivesAVertexProgramsIdsNoOtherNumbering) {
    struct Case {
        const char* Name;
        std::uint32_t Offset;
        int Count;
        std::vector<std::string> Log;
    };
    const std::vector<Case> cases = {
        {"the instance id alone", 0x2F8, 1, {}},
        {"the vertex id alone", 0x2FC, 1, {}},
        {"four registers from the tessellation coordinates",
         0x2F0,
         4,
         {"Attribute offset 0x2F0 (TessellationCoord) is not valid for stage Vertex.",
          "Attribute offset 0x2F4 (TessellationCoord) is not valid for stage Vertex."}},
    };
    for (const Case& c : cases) {
        const Word load =
            Regs(Inst("1110111111011x"), 4, 255, 0).Set(20, 10, c.Offset).Set(47, 2, c.Count - 1).Set(39, 8, 2);
        const Word store = Regs(Inst("1110111111110x"), 4, 255, 255).Set(20, 10, 0x70).Set(47, 2, c.Count - 1);
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result =
                Translate(ShaderStage::Vertex, {load, store}, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                          Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log, c.Log);
        });
    }
}

// Clip distances that a program writes or reads come with their capability (a host may lack it);
// the capability audit of every module checks the capability of every built-in the code uses.
TEST(StageValidityModuleTest, ClipDistancesWrittenOrReadComeWithTheirCapability) {
    const Word write = Regs(Inst("1110111111110x"), 4, 255, 255).Set(20, 10, 0x2C4).Set(47, 2, 1);
    // Vertex 0's clip distances 1 and 2 where inputs come per vertex.
    const Word read = Regs(Inst("1110111111011x"), 4, 255, 0).Set(20, 10, 0x2C4).Set(47, 2, 1).Set(39, 8, 255);
    const Word colour = Regs(Inst("0101110010011x"), 0, 0, 4).Set(39, 4, 0xF);
    struct Case {
        ShaderStage Stage;
        std::vector<Word> Program;
    };
    const std::vector<Case> cases = {
        {ShaderStage::Vertex, {write}},
        {ShaderStage::TessellationControl, {write}},
        {ShaderStage::Geometry, {write, Out(1)}},
        {ShaderStage::Geometry, {read, Regs(Inst("1110111111110x"), 4, 255, 255).Set(20, 10, 0x80), Out(1)}},
        {ShaderStage::Fragment, {read, colour}},
    };
    for (const Case& c : cases) {
        ForEveryOutput(Shader::ToString(c.Stage), [&](bool debug, Output output) {
            const Result result = Translate(c.Stage, c.Program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                                            Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log, std::vector<std::string>{});
        });
    }
}

// The derivatives the compiler writes as quad shuffles and swizzled adds: a derivative only
// where there are pixels around, the same lane arithmetic as the warp's everywhere else.
TEST(StageValidityModuleTest, QuadDerivativesOutsideFragmentProgramsStayLaneArithmetic) {
    auto shfl = [](int rd, int ra, int lanes) {
        return Regs(Inst("1110111100010x"), rd, ra, lanes)
            .Set(28, 2, 3)
            .Set(30, 2, 3)
            .Set(34, 13, 0x1C03)
            .Set(48, 3, 7);
    };
    auto fswzadd = [](int rd, int ra, int rb, int mask) {
        return Regs(Inst("0101000011111x"), rd, ra, rb).Set(28, 8, static_cast<std::uint64_t>(mask));
    };
    using FlowMemoryTest::B32;
    const std::vector<Word> derivatives = {FlowMemoryTest::Ldc(0, RZ, 0, 3, B32), shfl(1, 0, 1), fswzadd(2, 1, 0, 0x99),
                                           shfl(3, 0, 2), fswzadd(3, 3, 0, 0xA5)};
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::TessellationControl, ShaderStage::Geometry,
                              ShaderStage::Fragment, ShaderStage::Compute}) {
        std::vector<Word> program = derivatives;
        if (stage == ShaderStage::Compute) {
            program.push_back(FlowMemoryTest::Sts(2, RZ, 0, B32));
            program.push_back(FlowMemoryTest::Sts(3, RZ, 4, B32));
        } else if (stage == ShaderStage::Fragment) {
            program.push_back(Regs(Inst("0101110010011x"), 0, 0, 2).Set(39, 4, 0xF));
            program.push_back(Regs(Inst("0101110010011x"), 1, 0, 3).Set(39, 4, 0xF));
        } else {
            // Position x and y.
            program.push_back(Regs(Inst("1110111111110x"), 2, RZ, 0).Set(20, 10, 0x70).Set(47, 2, 1));
        }
        ForEveryOutput(Shader::ToString(stage), [&](bool debug, Output output) {
            const Result result = Translate(stage, program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                                            Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log, std::vector<std::string>{});
        });
    }
}

// Vertices of a stream other than 0 go to that stream where the host has streams; elsewhere they
// are left out with a note. A stream from a register takes a branch per stream.
TEST(StageValidityModuleTest, VerticesOfOtherStreamsGoToTheirStreamWhereTheHostHasStreams) {
    struct Case {
        const char* Name;
        Word Instruction;
        bool HostHasStreams;
        std::string Log;
    };
    const Word stream1 = Word(0xF6E0008000170C0Cull);                         // out.emit R12, R12, 0x1
    const Word stream1Cut = Word(0xF6E0018000170C0Cull);                      // the same, then the primitive ends
    const Word runTime = Regs(Inst("1111101111100x"), 0, 0, 4).Set(39, 2, 3); // stream in r4
    const std::string leftOut = "Shader instruction Out at 0x0008 is left out: it names vertex stream 1, and only "
                                "stream 0 is drawn: the host has no other stream.";
    const std::string runTimeNote = "Shader instruction Out at 0x0008 emits to stream 0 only: its stream is chosen at "
                                    "run time, and only stream 0 is drawn: the host has no other stream.";
    const std::vector<Case> cases = {
        {"stream 1", stream1, true, ""},
        {"stream 1 and its primitive end", stream1Cut, true, ""},
        {"stream 1 without streams", stream1, false, leftOut},
        {"a stream from a register", runTime, true, ""},
        {"a stream from a register without streams", runTime, false, runTimeNote},
    };
    for (const Case& c : cases) {
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result =
                Translate(ShaderStage::Geometry, {c.Instruction}, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                          Shader::SamplerType::Texture2D, output, c.HostHasStreams);
            EXPECT_EQ(result.Validation, "");
            EXPECT_EQ(result.Log, c.Log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Log});
        });
    }
}

// A control program that reads the outputs of another invocation (ld.o R0, a[0x80], R5) waits
// for the patch's writes first, where every invocation reaches the wait; under a condition no wait
// may stand, and a note says the read is not ordered there.
TEST(StageValidityModuleTest, AControlProgramReadingAnotherInvocationsOutputsWaitsWhereAllInvocationsDo) {
    using FlowMemoryTest::Guarded;
    const Word write = Regs(Inst("1110111111110x"), 4, 255, 255).Set(20, 10, 0x80).Set(47, 2, 3);
    const Word read = Word(0xEFD982810807FF00ull);
    // Writes what the read gave to the next attribute, so that the read stays.
    const Word writeRead = Regs(Inst("1110111111110x"), 0, 255, 255).Set(20, 10, 0x90).Set(47, 2, 3);
    const Word value = FlowMemoryTest::Ldc(2, 255, 0, 3, FlowMemoryTest::B32);
    const Word condition = FlowMemoryTest::IsetpGe(0, 2, 1);
    struct Case {
        const char* Name;
        std::vector<Word> Program;
        bool Conditional;
    };
    const std::vector<Case> cases = {
        {"at the top level", {write, read, writeRead}, false},
        {"under a condition", {value, condition, write, Guarded(read, 0, false), writeRead}, true},
    };
    const std::string spirvNote = "A tessellation control program shares outputs between invocations where not "
                                  "every invocation of the patch runs: no barrier orders its accesses there.";
    const std::string glslNote = "Shader has barrier on potentially divergent block, the barrier will be removed.";
    for (const Case& c : cases) {
        ForEveryOutput(c.Name, [&](bool debug, Output output) {
            const Result result =
                Translate(ShaderStage::TessellationControl, c.Program, debug, Shader::TextureFormat::R8G8B8A8Unorm,
                          Shader::SamplerType::Texture2D, output);
            EXPECT_EQ(result.Validation, "");
            const std::string& note = output == Output::Spirv ? spirvNote : glslNote;
            EXPECT_EQ(result.Log, c.Conditional ? std::vector<std::string>{note} : std::vector<std::string>{});
        });
    }
}

} // namespace
