// Accesses at a constant index beyond the array they name, through the whole pipeline with the
// tool's accessor: both generators leave them out alike (a load reads 0, a store or an atomic is
// dropped), the module validates, the GLSL compiles for both APIs, and the note says what went.
#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/GlslCompiler.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"
#include "e2e/MaxwellIsa.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using namespace E2e::Isa;
using TestKit::MaxwellCode;

// Attribute load: destination, index register (RZ for a direct access), byte offset, vertex
// register, component count.
std::uint64_t Ald(int rd, int ra, std::uint32_t offset, int vertex, int count) {
    // Each Set takes a bit position, a width and a value. The count goes into two bits as count -
    // 1, so it has to be 1 to 4: a four-component load stores 3.
    return MaxwellCode::Word(0xEFD8000000070000ull)
        .Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(20, 11, offset)
        .Set(39, 8, static_cast<std::uint64_t>(vertex))
        .Set(47, 2, static_cast<std::uint64_t>(count - 1))
        .Value();
}

// Attribute store: source, index register, byte offset, component count.
std::uint64_t Ast(int rs, int ra, std::uint32_t offset, int count) {
    // The vertex field at bit 39 is fixed to RZ, since these stores name no vertex; otherwise the
    // fields sit where Ald puts them.
    return MaxwellCode::Word(0xEFF0000000070000ull)
        .Set(0, 8, static_cast<std::uint64_t>(rs))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(20, 11, offset)
        .Set(39, 8, RZ)
        .Set(47, 2, static_cast<std::uint64_t>(count - 1))
        .Value();
}

// Interpolated attribute read through an index register (IPA.IDX, pass mode) into rd.
std::uint64_t IpaIndexed(int rd, int ra) {
    // The zero at bit 28 leaves the whole address to ra. With 0x180 in ra the read lands on user
    // attribute (0x180 - 0x80) / 16 = 16.
    return MaxwellCode::Word(0xE003FF87CFF7FF00ull)
        .Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(28, 10, 0)
        .SetBit(38, true)
        .Value();
}

// The program header of a shared test program of the stage, so the graphics cases run under the
// interface a real program of that stage declares.
std::array<std::uint32_t, 20> HeaderOf(const std::string& program) {
    // A file that can't be opened yields no bytes, and the header then stays all zeros without an
    // error being raised here.
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + program + ".bin", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::array<std::uint32_t, 20> header{};
    // A word is taken only if its last byte, i * 4 + 3, exists, so a short file leaves the
    // remaining words zero. A full header needs 80 bytes.
    for (std::size_t i = 0; i < header.size() && i * 4 + 3 < bytes.size(); i++) {
        // The lowest byte comes first. Each byte is widened to 32 unsigned bits before its shift,
        // because a top byte of 0x80 or more shifted by 24 would overflow a signed int.
        header[i] = static_cast<std::uint32_t>(bytes[i * 4]) | static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8 |
                    static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16 |
                    static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24;
    }
    return header;
}

// One program together with everything needed to translate it and the notes it must produce. The
// same expectation serves every target, so a case can't allow the generators to differ.
struct BoundsCase {
    // Becomes the last part of the GoogleTest name, so it must be unique and hold only letters,
    // digits and underscores.
    std::string Name;
    std::string Job;           // the job record without "code" and "debug"
    std::string HeaderProgram; // "" for compute
    std::vector<std::uint64_t> Instructions;
    // The complete list in order: a missing, extra, repeated or reordered note fails the
    // comparison.
    std::vector<std::string> Notes;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// BoundsCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.Name;
}

// Word 0x2000: past the shared memory these jobs declare and past the default local memory.
constexpr std::uint32_t FarBytes = 0x8000;

// Apart from the case with the unwritten register, the index reaches the access through a register
// set by Mov32i, so the translator has to work out that it is constant. Compute cases that load or
// do an atomic store the result to shared memory inside the bounds, which gives the result a use
// and keeps it from being dead code.
std::vector<BoundsCase> Cases() {
    // 64 bytes are words 0 to 15, so word 0x10 is the first one outside.
    const std::string compute = R"({"stage": "cs", "local": [1, 1, 1], "shared": 64})";
    // Notes count in the unit of the array. Byte 0x8000 is word 0x2000, and the local load 4 bytes
    // further is word 0x2001; a byte store is named by its byte, 0x8001. Constant buffers count
    // 16-byte vectors: 0x10000 / 16 = 0x1000. The 64-bit load at byte 60 covers words 15 and 16,
    // and only the second is noted. A four-component attribute access gives one note, not four.
    return {
        {"SharedLoad",
         compute,
         "",
         {Mov32i(0, FarBytes), Lds(1, 0, 0, B32), Sts(1, RZ, 0, B32), Exit()},
         {"Shared memory access at word 0x2000 is beyond the declared size and reads 0."}},
        // r7 is never written: both generators read it as 0, so the address is a constant.
        {"SharedLoadThroughAnUnwrittenRegister",
         compute,
         "",
         {Lds(1, 7, FarBytes, B32), Sts(1, RZ, 0, B32), Exit()},
         {"Shared memory access at word 0x2000 is beyond the declared size and reads 0."}},
        {"SharedStore",
         compute,
         "",
         {Mov32i(0, FarBytes), Mov32i(1, 7), Sts(1, 0, 0, B32), Exit()},
         {"Shared memory access at word 0x2000 is beyond the declared size and is left out."}},
        {"SharedByteStore",
         compute,
         "",
         {Mov32i(0, FarBytes + 1), Mov32i(1, 7), Sts(1, 0, 0, U8), Exit()},
         {"Shared memory access at byte 0x8001 is beyond the declared size and is left out."}},
        {"SharedAtomic",
         compute,
         "",
         {Mov32i(0, FarBytes), Mov32i(2, 5), Atoms(1, 0, 2, 0, AtomAdd, AtomU32), Sts(1, RZ, 0, B32), Exit()},
         {"Shared memory access at word 0x2000 is beyond the declared size and is left out; its result is 0."}},
        {"SharedCompareAndSwap",
         compute,
         "",
         {Mov32i(0, FarBytes), Mov32i(2, 5), Mov32i(3, 6), AtomsCas(1, 0, 2, 0), Sts(1, RZ, 0, B32), Exit()},
         {"Shared memory access at word 0x2000 is beyond the declared size and is left out; its result is 0."}},
        {"SharedPairAcrossTheEnd",
         compute,
         "",
         {Mov32i(0, 60), Lds(4, 0, 0, B64), Sts(4, RZ, 0, B32), Sts(5, RZ, 4, B32), Exit()},
         {"Shared memory access at word 0x10 is beyond the declared size and reads 0."}},
        {"LocalLoadAndStore",
         compute,
         "",
         {Mov32i(0, FarBytes), Mov32i(1, 7), Stl(1, 0, 0, B32), Ldl(2, 0, 4, B32), Sts(2, RZ, 0, B32), Exit()},
         {"Local memory access at word 0x2000 is beyond the declared size and is left out.",
          "Local memory access at word 0x2001 is beyond the declared size and reads 0."}},
        {"ConstantBufferPastItsEnd",
         compute,
         "",
         {Mov32i(0, 0x10000), Ldc(1, 0, 0, 0, B32), Sts(1, RZ, 0, B32), Exit()},
         {"Constant buffer cp_c0 access at vector 0x1000 is beyond the declared size and reads 0."}},
        {"GeometryInputVertex",
         R"({"stage": "gs"})",
         "gs_duplicate",
         {Mov32i(11, 0x80001), Ald(0, RZ, 0x70, 11, 4), Ald(4, RZ, 0x80, 11, 4), Ast(0, RZ, 0x70, 4),
          Ast(4, RZ, 0x80, 4), Exit()},
         {"Position input access at vertex 0x80001 is beyond the declared size and reads 0.",
          "UserDefined input access at vertex 0x80001 is beyond the declared size and reads 0."}},
        {"ControlInputVertex",
         R"({"stage": "tcs"})",
         "tcs_triangle",
         {Mov32i(11, 32), Ald(0, RZ, 0x70, 11, 4), Ast(0, RZ, 0x70, 4), Exit()},
         {"Position input access at vertex 0x20 is beyond the declared size and reads 0."}},
        {"EvaluationInputVertex",
         R"({"stage": "tes"})",
         "tes_triangle",
         {Mov32i(11, 32), Ald(0, RZ, 0x70, 11, 4), Ast(0, RZ, 0x70, 4), Exit()},
         {"Position input access at vertex 0x20 is beyond the declared size and reads 0."}},
        {"IndexedVertexAttribute",
         R"({"stage": "vs"})",
         "vs_transform",
         {Mov32i(0, 0x80 + 16 * 16), Ald(4, 0, 0, RZ, 4), Ast(4, RZ, 0x70, 4), Ast(4, 0, 0, 4), Exit()},
         {"UserDefined input access at location 0x10 is beyond the declared size and reads 0.",
          "UserDefined output access at location 0x10 is beyond the declared size and is left out."}},
        {"IndexedFragmentAttribute",
         R"({"stage": "fs"})",
         "fs_textured",
         {Mov32i(1, 0x80 + 16 * 16), IpaIndexed(0, 1), Exit()},
         {"UserDefined input access at location 0x10 is beyond the declared size and reads 0."}},
    };
}

class ConstantIndexBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

// The program is translated six times, with and without debug for three targets. Every run has to
// give a module or source that its checker accepts and exactly the notes of the case.
TEST_P(ConstantIndexBoundsTest, IsLeftOutWithANoteAlikeInBothGenerators) {
    const BoundsCase& c = GetParam();
    MaxwellCode code;
    for (std::uint64_t word : c.Instructions) {
        code.Add(word);
    }
    // Graphics programs get a header in front of their instructions; compute programs have none.
    // The bytes are the same for all six runs.
    std::vector<std::uint8_t> bytes = c.HeaderProgram.empty() ? code.Build() : code.Build(HeaderOf(c.HeaderProgram));
    for (bool debug : {true, false}) {
        DromViruv::Json job = DromViruv::Json::parse(c.Job);
        // The debug setting goes in twice, into the job for the accessor and into the flags for
        // the translator, and the two have to agree.
        job["debug"] = debug;
        TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
        if (c.HeaderProgram.empty()) {
            flags |= TranslationFlags::Compute;
        }
        struct Target {
            TargetLanguage Language;
            TargetGraphicsApi Api;
        };
        // SPIR-V is made for Vulkan alone, while GLSL is made for both APIs, as the compiler check
        // depends on the API.
        for (Target target : {Target{TargetLanguage::Spirv, TargetGraphicsApi::Vulkan},
                              Target{TargetLanguage::Glsl, TargetGraphicsApi::Vulkan},
                              Target{TargetLanguage::Glsl, TargetGraphicsApi::OpenGL}}) {
            bool spirv = target.Language == TargetLanguage::Spirv;
            bool vulkan = target.Api == TargetGraphicsApi::Vulkan;
            SCOPED_TRACE(std::string(spirv    ? "SPIR-V"
                                     : vulkan ? "GLSL Vulkan"
                                              : "GLSL OpenGL") +
                         (debug ? ", debug" : ", no debug"));
            // A new accessor for each run keeps the notes of one target from adding to those of
            // the next, which would break the exact comparison below.
            DromViruv::Accessor accessor(bytes, job);
            std::optional<ShaderProgram> program;
            auto context =
                Translator::DecodeShader(0, accessor, TranslationOptions(target.Language, target.Api, flags));
            program.emplace(context->Translate());
            if (spirv) {
                // An assertion rather than an expectation, because the next line dereferences the
                // optional. Its failure ends the whole case, including the targets still to come.
                ASSERT_TRUE(program->BinaryCode().has_value());
                EXPECT_EQ(TestKit::SpirvValidator::Validate(*program->BinaryCode()), "");
            } else {
                ASSERT_TRUE(program->Code().has_value());
                EXPECT_EQ(TestKit::GlslCompiler::Compile(*program->Code(), program->Info().Stage(), vulkan), "")
                    << *program->Code();
            }
            // Read only after Translate has run, so that notes from every stage of the translation
            // are in the list.
            EXPECT_EQ(accessor.Notes(), c.Notes);
        }
    }
}

// The name generator replaces the default numeric suffix, so a single case can be picked by name
// in a test filter.
INSTANTIATE_TEST_SUITE_P(Arrays, ConstantIndexBoundsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.Name; });

} // namespace
