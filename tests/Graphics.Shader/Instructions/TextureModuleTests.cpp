/*
 * Runs single texture and surface instructions through the full translator and expects a SPIR-V
 * module that the validator accepts. The tests list forms, each an encoded word with an optional
 * change to the fake GPU accessor, and ExpectValidModules hands them to Validate once with debug
 * mode and once without. Validate joins a borrowed fragment header, the instruction and an EXIT
 * into one image, translates it and returns a text that is empty on success. The checks are about
 * well-formed modules and unexpected log messages; operand order is not compared here.
 */
#include "TextureSurfaceWords.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace TextureTest;
using namespace Shader::Translation;
using TestKit::MaxwellCode;

// The header of a fragment shader that writes render target 0 from r0 to r3, so that whatever a
// texture instruction leaves there is used.
std::vector<std::uint8_t> FragmentHeader() {
    // A file that cannot be opened gives an empty range rather than an error, and the resize below
    // then turns it into 80 zero bytes. A wrong data path therefore shows up later, as a header
    // without the expected outputs.
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/fs_gather_size.bin", std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    // Cuts the code off and keeps the 80-byte shader header, so that the caller can append its own
    // instructions.
    bytes.resize(80);
    return bytes;
}

// One instruction, then EXIT, as a fragment shader through the whole library; the validator's
// complaint, or "" for a valid module.
std::string Validate(Word word, bool debug, const std::function<void(TestKit::FakeGpuAccessor&)>& setup) {
    MaxwellCode code;
    code.Add(word).Add(FlowMemoryTest::Exit());
    std::vector<std::uint8_t> image = FragmentHeader();
    const std::vector<std::uint8_t> body = code.Build();
    // The code has to start right behind the header, at byte 80 of the image.
    image.insert(image.end(), body.begin(), body.end());

    TestKit::FakeGpuAccessor accessor;
    // Most forms bring no setup, and calling an empty std::function would throw.
    if (setup) {
        setup(accessor);
    }
    // The image goes in after the setup ran and before DecodeShader gets the accessor.
    accessor.Code = std::move(image);
    const TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
    const Shader::ShaderProgram program = context->Translate();
    // Returns a non-empty text, so the form fails, and keeps the dereference below from touching
    // an empty optional.
    if (!program.BinaryCode().has_value()) {
        return "no module";
    }
    // The log is read after Translate, so messages from decoding and from code generation both end
    // up in the result.
    std::string result = TestKit::SpirvValidator::Validate(*program.BinaryCode());
    for (const std::string& line : accessor.LogLines) {
        // A handle in a register that nothing wrote cannot be traced; the access reads zeros.
        if (line.rfind("Failed to find handle source for bindless access", 0) != 0) {
            // With a start position of 0, rfind can match only at the beginning of the line, which
            // makes the test above a prefix check. Other messages fail the form even when the
            // validator accepts the module.
            result += "log: " + line + "\n";
        }
    }
    return result;
}

// Setup has a default so that a table row can stop after the instruction word.
struct Form {
    std::string Name;
    Word Instruction;
    std::function<void(TestKit::FakeGpuAccessor&)> Setup = {};
};

void ExpectValidModules(const std::vector<Form>& forms) {
    for (const Form& form : forms) {
        for (bool debug : {true, false}) {
            // Names the form and the mode in a failure, since the comparison itself shows just the
            // validator's text.
            SCOPED_TRACE(form.Name + (debug ? " (debug)" : ""));
            EXPECT_EQ(Validate(form.Instruction, debug, form.Setup), "");
        }
    }
}

TEST(TextureModuleTest, SamplingFormsTranslateToValidModules) {
    // The key has to equal the handle encoded in the word, 0x5A, or the override does not apply to
    // the instruction under test.
    auto buffer = [](TestKit::FakeGpuAccessor& accessor) {
        accessor.SamplerTypes[0x5A] = Shader::SamplerType::TextureBuffer;
    };
    // Results go to r0 onwards, which the borrowed header exports; Ra starts at r8 and Rb at r12,
    // so the operand registers do not overlap the results.
    std::vector<Form> forms = {
        {"TEX 2D", Tex(0, 8, 12, D2, 0xF, 0x5A)},
        {"TEX.LZ.DC 2D array", Tex(0, 8, 12, A2, 0xF, 0x5A, 1, true)},
        {"TEX.B.LL.AOFFI 2D", TexB(0, 8, 12, D2, 0x3, 3, false, true)},
        {"TEX.LB.AOFFI 1D", Tex(0, 8, 12, D1, 0x1, 0x5A, 2, false, true)},
        {"TEX.LL.DC cube array", Tex(0, 8, 12, ACube, 0x1, 0x5A, 3, true)},
        {"TEX.B.LBA 3D", TexB(0, 8, 12, D3, 0x7, 6)},
        {"TEX mode 4 cube", Tex(0, 8, 12, Cube, 0xF, 0x5A, 4)},
        {"TLD buffer", Tld(0, 8, 12, D1, 0x1, 0x5A), buffer},
        {"TLD.LL 1D", Tld(0, 8, 12, D1, 0x1, 0x5A, true)},
        {"TLD.LL.MS 2D", Tld(0, 8, 12, D2, 0xF, 0x5A, true, true)},
        {"TLD.MS.AOFFI 2D", Tld(0, 8, 12, D2, 0x1, 0x5A, false, true, true)},
        {"TLD.LL.AOFFI 2D array", Tld(0, 8, 12, A2, 0x3, 0x5A, true, false, true)},
        {"TLD.B 1D", TldB(0, 8, 12, D1, 0x1)},
        {"TLD.B.LL 3D", TldB(0, 8, 12, D3, 0xF, true)},
        {"TLD4.R 2D", Tld4(0, 8, 12, D2, 0xF, 0x5A, 0)},
        {"TLD4.G.PTP 2D", Tld4(0, 8, 12, D2, 0xF, 0x5A, 1, 2)},
        {"TLD4.AOFFI.DC 2D array", Tld4(0, 8, 12, A2, 0xF, 0x5A, 0, 1, true)},
        {"TLD4.B.A.AOFFI cube", Tld4B(0, 8, 12, Cube, 0xF, 3)},
        {"TLD4.B.PTP 1D", Tld4B(0, 8, 12, D1, 0x1, 0, 2)},
        {"TLD4S", Tld4s(0, 2, 8, 12, 2)},
        {"TLD4S.AOFFI.DC", Tld4s(0, 2, 8, 12, 0, true, true)},
        {"TLD4S.F16.AOFFI", Tld4s(0, 2, 8, 12, 1, false, true, true)},
        {"TMML 2D", Tmml(0, 8, 12, D2, 0xF, 0x5A)},
        {"TMML.B 1D array", Tmml(0, 8, 12, A1, 0x3, 0, true)},
        {"TXD.AOFFI 2D", Txd(0, 8, 12, D2, 0xF, 0x5A, true)},
        {"TXD.B 1D array", Txd(0, 8, 12, A1, 0x1, 0, false, true)},
        {"TXD 3D", Txd(0, 8, 12, D3, 0xF, 0x5A)},
        {"TXQ dimension", Txq(0, 8, 1, 0xF, 0x5A)},
        {"TXQ dimension of a 2D array", Txq(0, 8, 1, 0x7, 0x5A),
         [](TestKit::FakeGpuAccessor& accessor) {
             accessor.SamplerTypes[0x5A] = Shader::SamplerType::Texture2D | Shader::SamplerType::Array;
         }},
        {"TXQ texture type", Txq(0, 8, 2, 0x7, 0x5A),
         [](TestKit::FakeGpuAccessor& accessor) {
             accessor.SamplerTypes[0x5A] = Shader::SamplerType::Texture2D | Shader::SamplerType::Multisample;
         }},
        {"TXQ.B dimension", Txq(0, 8, 1, 0x7, 0, true)},
        {"TXQ.B texture type", Txq(0, 8, 2, 0x4, 0, true)},
    };
    // Targets 14 and 15 are left out because they log an error, which Validate would report. Write
    // mask 4 with a second destination selects four components: r0 and r1, then r2 and r3.
    for (int target : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        forms.push_back({"TEXS target " + std::to_string(target), Texs(0, 2, 8, 12, target, 4)});
    }
    // The gaps are the targets that TLDS rejects with a log message.
    for (int target : {0, 1, 2, 4, 5, 6, 7, 8, 12}) {
        forms.push_back({"TLDS target " + std::to_string(target), Tlds(0, 2, 8, 12, target, 4)});
    }
    forms.push_back({"TLDS buffer", Tlds(0, RZ, 8, 12, 0, 4), buffer});
    forms.push_back({"TEXS.F16 xyz", TexsF16(0, 2, 8, 12, 1, 0)});
    // With RZ first and r2 second, x and y have no register to go to while z and w still land in
    // r2 and r3, so the sample must be kept.
    forms.push_back({"TEXS into the zero register", Texs(RZ, 2, 8, 12, 1, 4)});
    forms.push_back({"TEXS.F16 depth compare at a level", TexsF16(0, 2, 8, 12, 5, 4)});
    ExpectValidModules(forms);
}

TEST(TextureModuleTest, SurfaceFormsTranslateToValidModules) {
    auto typedOnly = [](TestKit::FakeGpuAccessor& accessor) { accessor.SupportsTypedImageLoad = false; };
    auto r32ui = [](TestKit::FakeGpuAccessor& accessor) {
        accessor.TextureFormats[0x5A] = Shader::TextureFormat::R32Uint;
    };
    auto r32i = [](TestKit::FakeGpuAccessor& accessor) {
        accessor.TextureFormats[0x5A] = Shader::TextureFormat::R32Sint;
    };
    // One setup below captures the named lambdas by reference. That holds because the forms are
    // run before this function returns.
    std::vector<Form> forms = {
        {"SULD.P rgba 2D", SuldP(0, 8, S2, 0xF, 0x5A)},
        {"SULD.P ra 2D array coherent", SuldP(0, 8, SA2, 0x9, 0x5A, -1, 1)},
        {"SULD.P with a format", SuldP(0, 8, S2, 0xF, 0x5A), typedOnly},
        {"SULD.P rg of an R32Uint image", SuldP(0, 8, S2, 0x3, 0x5A), r32ui},
        {"SULD.P r of an R32Sint image", SuldP(0, 8, S2, 0x1, 0x5A), r32i},
        {"SUST.P rgba to an R32Uint image", SustP(4, 8, S2, 0xF, 0x5A), r32ui},
        {"SUST.P r to an R32Sint image with a format", SustP(4, 8, S2, 0x1, 0x5A),
         [&](TestKit::FakeGpuAccessor& accessor) {
             // The two setups change different fields, so they combine in either order.
             r32i(accessor);
             typedOnly(accessor);
         }},
        {"SULD.P.B buffer", SuldP(0, 8, SBuffer, 0xF, 0, 12)},
        {"SUST.P ga 1D", SustP(4, 8, S1, 0xA, 0x5A)},
        {"SUST.P.B 3D", SustP(4, 8, S3, 0xF, 0, 12)},
        {"SUATOM.CAS 2D", Suatom(0, 8, 12, S2, 0, 0, 0x5A, -1, false, true)},
        {"SUATOM.ADD.SD32 2D", Suatom(0, 8, 12, S2, 0, 6, 0x5A), r32ui},
        {"SUATOM.B.EXCH byte address 1D array", Suatom(0, 8, 12, SA1, 8, 1, 0, 16, true)},
        {"SURED.MIN 2D", Sured(4, 8, S2, 1, 1, 0x5A)},
        {"SURED.B.OR buffer", Sured(4, 8, SBuffer, 6, 0, 0, 16)},
    };
    // The size field has three bits, so 0 to 7 covers its whole range for both the load and the
    // store.
    for (int size = 0; size < 8; size++) {
        forms.push_back({"SULD.D size " + std::to_string(size), SuldD(0, 8, S2, size, 0x5A)});
        forms.push_back({"SUST.D size " + std::to_string(size), SustD(4, 8, S3, size, 0x5A, -1, true)});
    }
    // The handle register 12 selects the bindless form, so the handle argument 0 is not encoded.
    forms.push_back({"SUST.D.B byte address 1D array", SustD(4, 8, SA1, 4, 0, 12, true)});
    ExpectValidModules(forms);
}

} // namespace
