/*
 * Pins down the exact operations that the texture instructions are translated to. Tables of cases
 * pair an encoded word with the expected text; EmitCase applies the stage and accessor setup of a
 * case, and Emitted returns the dump that is compared line by line. Temporaries are numbered as
 * they are created, so the text also fixes the order in which registers are read. Further tests
 * look at the questions put to the accessor, its log, the declared textures and whole fragment
 * programs, and the last one feeds pseudo-random field values to the emitters.
 */
#include "TextureSurfaceWords.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/TextureUsageFlags.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace TextureTest;
using Shader::SamplerType;
using Shader::Instructions::InstEmit;
using TestKit::FakeGpuAccessor;

// Rows are filled by position, so the order of the members matters: a row that wants another stage
// but no setup must pass empty braces for Setup.
struct Case {
    const char* Name;
    Word Instruction;
    Strings Expected;
    std::function<void(FakeGpuAccessor&)> Setup = {};
    Shader::ShaderStage Stage = Shader::ShaderStage::Compute;
};

// Every case runs in a program of its own, so its first texture takes binding 1.
Strings EmitCase(const Case& c, Program& program) {
    // Stage and accessor have to be in place before the word is emitted, because the translation
    // consults them on the way.
    program.Stage = c.Stage;
    if (c.Setup) {
        c.Setup(program.Accessor);
    }
    return Emitted(program, c.Instruction);
}

void ExpectEmitted(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new program for each case restarts the temporaries at %0 and the bindings at 1, which
        // the expected texts rely on.
        Program program;
        EXPECT_EQ(EmitCase(c, program), c.Expected);
        // Cases run through here must not log at all. A form that reports something needs its own
        // loop.
        EXPECT_EQ(program.Accessor.LogLines, Strings());
    }
}

// Builds the dump line of a sample. Sample("r4", "Texture2D", "None", 1, " #1 %0, %1") gives "r4 =
// TextureSample{Texture2D fmt=Unknown flags=None set=0 binding=1} #1 %0, %1". The number after #
// is the component mask in decimal, so #15 stands for x, y, z and w. Bindless samples are expected
// with binding 0.
std::string Sample(const std::string& dests, const std::string& type, const std::string& flags, int binding,
                   const std::string& rest) {
    return (dests.empty() ? "" : dests + " = ") + "TextureSample{" + type + " fmt=Unknown flags=" + flags +
           " set=0 binding=" + std::to_string(binding) + "}" + rest;
}

// Compares the whole question text. If the accessor worded a question differently, this would
// return false, and a test that expects "not asked" would pass without checking anything.
bool Asked(const FakeGpuAccessor& accessor, const std::string& question) {
    return std::find(accessor.Questions.begin(), accessor.Questions.end(), question) != accessor.Questions.end();
}

TEST(TextureTest, TexReadsItsRegistersInOrderAndLaysOutTheSources) {
    // Rd is r4, Ra starts at r0 and Rb at r8. The sources come out in a fixed order whatever the
    // read order was: handle, coordinates, layer, reference, level, offsets, bias. In the cube
    // array case r0 becomes %0 and is the layer, r1 to r3 are the coordinates, r8 is the level %4
    // and r9 the reference %5, which gives %1, %2, %3, %0, %5, %4. Offsets are signed 4-bit
    // fields, so a field of 0xF means -1.
    ExpectEmitted({
        {"2D, implicit level",
         Tex(4, 0, 8, D2, 0xF, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", Sample("r4, r5, r6, r7", "Texture2D", "None", 1, " #15 %0, %1")}},
        {"2D array at level zero with depth compare: the layer comes first from Ra, the constant level last; the "
         "single compared value goes to every register",
         Tex(4, 0, 8, A2, 0xF, 0x5A, 1, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r8",
          Sample("r4", "Texture2D|Array|Shadow", "LodLevel", 1, " #1 %1, %2, %0, %3, 0x0"), "r5 = Copy r4",
          "r6 = Copy r4", "r7 = Copy r4"}},
        {"bindless 2D at a level with offsets: handle, level and offsets from Rb in that order",
         TexB(4, 0, 8, D2, 0x3, 3, false, true),
         {"%0 = Copy r8", "%1 = Copy r0", "%2 = Copy r1", "%3 = Copy r9", "%4 = Copy r10",
          "%5 = BitfieldExtractS32 %4, 0x0, 0x4", "%6 = BitfieldExtractS32 %4, 0x4, 0x4",
          Sample("r4, r5", "Texture2D", "Bindless|LodLevel|Offset", 0, " #3 %0, %1, %2, %3, %5, %6")}},
        {"level mode 4 reads a register it never uses",
         Tex(4, 0, 8, D2, 0x1, 0x5A, 4),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample("r4", "Texture2D", "None", 1, " #1 %0, %1")}},
        {"1D with bias and offsets is sampled as 2D: zero y and zero y offset, the bias last",
         Tex(4, 0, 8, D1, 0x1, 0x5A, 2, false, true),
         {"%0 = Copy r0", "%1 = Copy r8", "%2 = Copy r9", "%3 = BitfieldExtractS32 %2, 0x0, 0x4",
          Sample("r4", "Texture2D", "LodBias|Offset", 1, " #1 %0, 0x0, %3, 0x0, %1")}},
        {"cube array at a level with depth compare: level read before the reference, placed after it",
         Tex(4, 0, 8, ACube, 0x1, 0x5A, 7, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r3", "%4 = Copy r8", "%5 = Copy r9",
          Sample("r4", "TextureCube|Array|Shadow", "LodLevel", 1, " #1 %1, %2, %3, %0, %5, %4")}},
        {"bindless 3D with bias",
         TexB(4, 0, 8, D3, 0x1, 6),
         {"%0 = Copy r8", "%1 = Copy r0", "%2 = Copy r1", "%3 = Copy r2", "%4 = Copy r9",
          Sample("r4", "Texture3D", "Bindless|LodBias", 0, " #1 %0, %1, %2, %3, %4")}},
    });
}

TEST(TextureTest, TldFetchesBuffersLevelsAndSamples) {
    // Makes the host report a buffer for handle 0x5A. The first two cases share it to show that
    // the level bit decides whether the answer matters.
    auto buffer = [](FakeGpuAccessor& accessor) { accessor.SamplerTypes[0x5A] = SamplerType::TextureBuffer; };
    // Integer fetches carry an explicit level, with constant 0 when the instruction gives none.
    // Buffer and multisample fetches have no level source and no LodLevel flag. When a multisample
    // word has the level bit too, r8 is still read as %2 but left out of the sources; skipping
    // that read would shift the sample index and the offsets by one register.
    ExpectEmitted({
        {"1D that the host reports as a buffer: x alone, no level",
         Tld(4, 0, 8, D1, 0x1, 0x5A),
         {"%0 = Copy r0", Sample("r4", "TextureBuffer", "IntCoords", 1, " #1 %0")},
         buffer},
        {"the same with the level bit stays 1D and fetches as 2D",
         Tld(4, 0, 8, D1, 0x1, 0x5A, true),
         {"%0 = Copy r0", "%1 = Copy r8", Sample("r4", "Texture2D", "IntCoords|LodLevel", 1, " #1 %0, 0x0, %1")},
         buffer},
        {"bindless 1D fetches are buffer fetches",
         TldB(4, 0, 8, D1, 0x1),
         {"%0 = Copy r8", "%1 = Copy r0", Sample("r4", "TextureBuffer", "Bindless|IntCoords", 0, " #1 %0, %1")}},
        {"2D without the level bit fetches level zero",
         Tld(4, 0, 8, D2, 0x1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", Sample("r4", "Texture2D", "IntCoords|LodLevel", 1, " #1 %0, %1, 0x0")}},
        {"multisample with a level: the level register is consumed, the sample index is the next one",
         Tld(4, 0, 8, D2, 0xF, 0x5A, true, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9",
          Sample("r4, r5, r6, r7", "Texture2D|Multisample", "IntCoords", 1, " #15 %0, %1, %3")}},
        {"multisample with offsets: the sample index in Rb, the packed offsets in Rb+1",
         Tld(4, 0, 8, D2, 0x1, 0x5A, false, true, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9", "%4 = BitfieldExtractS32 %3, 0x0, 0x4",
          "%5 = BitfieldExtractS32 %3, 0x4, 0x4",
          Sample("r4", "Texture2D|Multisample", "IntCoords|Offset", 1, " #1 %0, %1, %2, %4, %5")}},
        {"multisample with a level and offsets: level, sample index, offsets",
         Tld(4, 0, 8, D2, 0x1, 0x5A, true, true, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9", "%4 = Copy r10",
          "%5 = BitfieldExtractS32 %4, 0x0, 0x4", "%6 = BitfieldExtractS32 %4, 0x4, 0x4",
          Sample("r4", "Texture2D|Multisample", "IntCoords|Offset", 1, " #1 %0, %1, %3, %5, %6")}},
    });

    // Only a 1D fetch asks whether the texture is a buffer.
    for (const auto& [word, asks] :
         {std::pair{Tld(4, 0, 8, D1, 0x1, 0x5A), true}, std::pair{Tld(4, 0, 8, D2, 0x1, 0x5A), false},
          std::pair{Tld(4, 0, 8, D1, 0x1, 0x5A, true), false}}) {
        // The emitted lines are of no interest here, so the result is dropped and just the
        // recorded questions are checked.
        Program program;
        Emitted(program, word);
        // The handle is written in decimal, 90 for 0x5A; -1 is the constant buffer slot that a
        // bound texture is listed with.
        EXPECT_EQ(Asked(program.Accessor, "QuerySamplerType(90, -1)"), asks);
    }
}

TEST(TextureTest, DestinationsStopBeforeTheZeroRegisterAndAZeroFirstDestinationEmitsNothing) {
    Program program;
    // Four components are selected, but after r253 and r254 the next register would be 255, the
    // zero register. The list of destinations ends there while the component mask stays 15.
    EXPECT_EQ(Emitted(program, Tex(253, 0, 8, D2, 0xF, 0x5A)),
              (Strings{"%0 = Copy r0", "%1 = Copy r1", Sample("r253, r254", "Texture2D", "None", 1, " #15 %0, %1")}));
    // These words select components but name the zero register as destination. The TEXS word needs
    // RZ in both destination fields, since a real second register would keep the sample alive.
    for (Word word : {Tex(RZ, 0, 8, D2, 0xF, 0x5A), Tld(RZ, 0, 8, D2, 0xF, 0x5A), Tld4(RZ, 0, 8, D2, 0xF, 0x5A, 0),
                      Txd(RZ, 0, 8, D2, 0xF, 0x5A), Tmml(RZ, 0, 8, D2, 0x3, 0x5A), Txq(RZ, 0, 1, 0x3, 0x5A),
                      Texs(RZ, RZ, 0, 8, 1, 4)}) {
        Program empty;
        // Not even the register reads may appear, so the check for a zero destination has to come
        // before the operands are read.
        EXPECT_EQ(Emitted(empty, word), Strings());
        // A reserved binding would declare a texture that no operation uses.
        EXPECT_EQ(empty.Accessor.CountQuestions("ReserveTextureBinding"), 0u);
    }
}

TEST(TextureTest, TexsTargetsSelectTypeFlagsAndSources) {
    // Ra = r0, Rb = r8; write mask 4 with no second destination writes x and y to r4 and r5.
    auto texs = [](int target) { return Texs(4, RZ, 0, 8, target, 4); };
    const std::string d = "r4, r5";
    // The target decides how the inputs are spread over Ra and Rb. With two values, Ra gives x and
    // Rb gives y, as in target 1; with three or four, the first two come from r0 and r1 and the
    // rest from r8 on. Array forms start with the layer: target 9 reads layer r0, x r1, y r8 and
    // reference r9. The 1D target is sampled as 2D, so its two zeros are y and the level. Depth
    // compare yields a single value, which is copied to r5.
    ExpectEmitted({
        {"0: 1D at level zero", texs(0), {"%0 = Copy r0", Sample(d, "Texture2D", "LodLevel", 1, " #3 %0, 0x0, 0x0")}},
        {"1: 2D", texs(1), {"%0 = Copy r0", "%1 = Copy r8", Sample(d, "Texture2D", "None", 1, " #3 %0, %1")}},
        {"2: 2D at level zero",
         texs(2),
         {"%0 = Copy r0", "%1 = Copy r8", Sample(d, "Texture2D", "LodLevel", 1, " #3 %0, %1, 0x0")}},
        {"3: 2D at a level",
         texs(3),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "Texture2D", "LodLevel", 1, " #3 %0, %1, %2")}},
        {"4: 2D depth compare",
         texs(4),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample("r4", "Texture2D|Shadow", "None", 1, " #1 %0, %1, %2"),
          "r5 = Copy r4"}},
        {"5: 2D depth compare at a level: Rb the level, Rb+1 the reference, as TEX lays them out",
         texs(5),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9",
          Sample("r4", "Texture2D|Shadow", "LodLevel", 1, " #1 %0, %1, %3, %2"), "r5 = Copy r4"}},
        {"6: 2D depth compare at level zero",
         texs(6),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample("r4", "Texture2D|Shadow", "LodLevel", 1, " #1 %0, %1, %2, 0x0"), "r5 = Copy r4"}},
        {"7: 2D array, layer in Ra",
         texs(7),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "Texture2D|Array", "None", 1, " #3 %1, %2, %0")}},
        {"8: 2D array at level zero",
         texs(8),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample(d, "Texture2D|Array", "LodLevel", 1, " #3 %1, %2, %0, 0x0")}},
        {"9: 2D array depth compare at level zero",
         texs(9),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9",
          Sample("r4", "Texture2D|Array|Shadow", "LodLevel", 1, " #1 %1, %2, %0, %3, 0x0"), "r5 = Copy r4"}},
        {"10: 3D",
         texs(10),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "Texture3D", "None", 1, " #3 %0, %1, %2")}},
        {"11: 3D at level zero",
         texs(11),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample(d, "Texture3D", "LodLevel", 1, " #3 %0, %1, %2, 0x0")}},
        {"12: cube",
         texs(12),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "TextureCube", "None", 1, " #3 %0, %1, %2")}},
        {"13: cube at a level",
         texs(13),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9",
          Sample(d, "TextureCube", "LodLevel", 1, " #3 %0, %1, %2, %3")}},
    });

    // The two values of the 4-bit target field that the table above does not cover. They are
    // logged and emit nothing, and the translation goes on.
    for (int target : {14, 15}) {
        Program program;
        EXPECT_EQ(Emitted(program, texs(target)), Strings());
        EXPECT_EQ(program.Accessor.LogLines, Strings{"Invalid TEXS target: " + std::to_string(target) + "."});
    }
}

TEST(TextureTest, ScalarWriteMasksPickComponentsAndRegisters) {
    struct MaskCase {
        int Rd;
        int Rd2;
        int WriteMask;
        std::string Dests; // Before " = TextureSample", empty for none.
        std::string Index; // The component mask as the dump shows it.
    };
    // The first two selected components go to Rd and Rd+1, the others to Rd2 and Rd2+1. In the
    // mask, x counts 1, y 2, z 4 and w 8. Write mask 5 without a second destination gives 9, so x
    // goes to r4 and w to r5; write mask 1 with r10 gives 11, so x and y go to r4 and r5 and w to
    // r10.
    const MaskCase cases[] = {
        {4, RZ, 0, "r4", " #1"},
        {4, RZ, 1, "r4", " #2"},
        {4, RZ, 2, "r4", " #4"},
        {4, RZ, 3, "r4", " #8"},
        {4, RZ, 4, "r4, r5", " #3"},
        {4, RZ, 5, "r4, r5", " #9"},
        {4, RZ, 6, "r4, r5", " #10"},
        {4, RZ, 7, "r4, r5", " #12"},
        {4, 10, 0, "r4, r5, r10", " #7"},
        {4, 10, 1, "r4, r5, r10", " #11"},
        {4, 10, 2, "r4, r5, r10", " #13"},
        {4, 10, 3, "r4, r5, r10", " #14"},
        {4, 10, 4, "r4, r5, r10, r11", " #15"},
        // Components that go to the zero register still need somewhere to go; nothing reads them.
        {RZ, 10, 4, "%2, %3, r10, r11", " #15"},
        {254, RZ, 4, "r254, %2", " #3"},
    };
    for (const MaskCase& c : cases) {
        // The rows have no names, so the message is put together from the three fields that were
        // varied.
        SCOPED_TRACE(testing::Message() << "rd " << c.Rd << " rd2 " << c.Rd2 << " write mask " << c.WriteMask);
        Program program;
        EXPECT_EQ(
            Emitted(program, Texs(c.Rd, c.Rd2, 0, 8, 1, c.WriteMask)),
            (Strings{"%0 = Copy r0", "%1 = Copy r8", Sample(c.Dests, "Texture2D", "None", 1, c.Index + " %0, %1")}));
    }
}

TEST(TextureTest, SamplesOfNoComponentAreLeftOut) {
    // Write masks 5 to 7 with a second destination select no component; neither does a mask of 0.
    for (Word word : {Texs(4, 10, 0, 8, 1, 5), Texs(4, 10, 0, 8, 1, 7), Tex(4, 0, 8, D2, 0, 0x5A),
                      Tld4(4, 0, 8, D2, 0, 0x5A, 0), Txd(4, 0, 8, D2, 0, 0x5A)}) {
        Program program;
        const Strings lines = Emitted(program, word);
        // The register reads may stay behind, so the test looks for a sample among the lines and
        // does not demand an empty list.
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("TextureSample") != std::string::npos;
        }));
        // The empty selection must be noticed before the texture is declared, or the shader would
        // list a texture it does not use.
        EXPECT_EQ(program.Accessor.CountQuestions("ReserveTextureBinding"), 0u);
    }
    // The half-float form still writes its (zero) pairs.
    ExpectEmitted({
        {"half floats",
         TexsF16(4, 10, 0, 8, 1, 6),
         {"%0 = Copy r0", "%1 = Copy r8", "%2 = PackHalf2x16 0x0, 0x0", "r4 = Copy %2", "%3 = PackHalf2x16 0x0, 0x0",
          "r10 = Copy %3"}},
    });
}

// The level comes first in Rb, but the sources want the reference first, so %3 has to stand before
// %2 in each of these samples. Exchanging the reads instead would take the level from r9 and the
// reference from r8.
TEST(TextureTest, DepthCompareAtALevelReadsTheLevelBeforeTheReferenceInEveryForm) {
    // Ra = (x, y) in r0, r1; Rb = (level, reference) in r8, r9. The sources take the reference
    // before the level.
    const Strings reads = {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9"};
    // Puts the lines of a form after the four reads common to these forms. The temporaries of a
    // tail therefore start at %4.
    auto with = [&](Strings tail) {
        Strings lines = reads;
        lines.insert(lines.end(), tail.begin(), tail.end());
        return lines;
    };
    // Write mask 0 selects x, y and z when there is a second destination, so the one compared
    // value goes to r4 and is copied to r5 and r6. Without a second destination it selects x
    // alone; the half-float form packs that with a zero half and leaves its second pair, %6,
    // unstored.
    ExpectEmitted({
        {"TEX.LL.DC 2D", Tex(4, 0, 8, D2, 0x1, 0x5A, 3, true),
         with({Sample("r4", "Texture2D|Shadow", "LodLevel", 1, " #1 %0, %1, %3, %2")})},
        {"TEXS target 5 into rd and rd2", Texs(4, 6, 0, 8, 5, 0),
         with({Sample("r4", "Texture2D|Shadow", "LodLevel", 1, " #1 %0, %1, %3, %2"), "r5 = Copy r4", "r6 = Copy r4"})},
        {"TEXS.F16 target 5", TexsF16(4, RZ, 0, 8, 5, 0),
         with({Sample("%4", "Texture2D|Shadow", "LodLevel", 1, " #1 %0, %1, %3, %2"), "%5 = PackHalf2x16 %4, 0x0",
               "r4 = Copy %5", "%6 = PackHalf2x16 0x0, 0x0"})},
    });
}

TEST(TextureTest, MultisampleFetchesReadTheSampleIndexBeforeTheOffsetsWhenBound) {
    // The bindless form reads the packed offsets from r9 and the sample index from r10, while a
    // bound fetch finds the index first. The order of the sources is the same for both: the index
    // %6 stands before the offsets %4 and %5. TldB has no parameters for these two modes, so bit
    // 50 (multisample) and bit 35 (offsets) are set on its result.
    ExpectEmitted({
        {"bindless multisample with offsets keeps handle, offsets, then the sample index",
         TldB(4, 0, 8, D2, 0x1).SetBit(50, true).SetBit(35, true),
         {"%0 = Copy r8", "%1 = Copy r0", "%2 = Copy r1", "%3 = Copy r9", "%4 = BitfieldExtractS32 %3, 0x0, 0x4",
          "%5 = BitfieldExtractS32 %3, 0x4, 0x4", "%6 = Copy r10",
          Sample("r4", "Texture2D|Multisample", "Bindless|IntCoords|Offset", 0, " #1 %0, %1, %2, %6, %4, %5")}},
        {"bound multisample without offsets",
         Tld(4, 0, 8, D2, 0x1, 0x5A, false, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample("r4", "Texture2D|Multisample", "IntCoords", 1, " #1 %0, %1, %2")}},
    });
}

TEST(TextureTest, HalfFloatScalarFormsPackPairsOfComponents) {
    // Half-float forms cannot sample straight into registers. The components go to temporaries
    // first, then the first two are packed into Rd and the next two into Rd2, with 0x0 for a
    // missing half. Three components %2, %3, %4 thus give the pairs (%2, %3) and (%4, 0). The
    // second pack is emitted even when Rd2 is the zero register; just its copy is left out.
    // TLDS.F16 has no function of its own, so its word is built with Scalar.
    ExpectEmitted({
        {"x and y pack into rd, z and a zero half into rd2",
         TexsF16(4, 6, 0, 8, 1, 0),
         {"%0 = Copy r0", "%1 = Copy r8", Sample("%2, %3, %4", "Texture2D", "None", 1, " #7 %0, %1"),
          "%5 = PackHalf2x16 %2, %3", "r4 = Copy %5", "%6 = PackHalf2x16 %4, 0x0", "r6 = Copy %6"}},
        {"without a second destination the second pair goes nowhere",
         TexsF16(4, RZ, 0, 8, 1, 4),
         {"%0 = Copy r0", "%1 = Copy r8", Sample("%2, %3", "Texture2D", "None", 1, " #3 %0, %1"),
          "%4 = PackHalf2x16 %2, %3", "r4 = Copy %4", "%5 = PackHalf2x16 0x0, 0x0"}},
        {"TLDS.F16 with four components",
         Scalar("1101001xxxxxxx", 4, 6, 0, 8, 2, 4, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r8",
          Sample("%2, %3, %4, %5", "Texture2D", "IntCoords|LodLevel", 1, " #15 %0, %1, 0x0"),
          "%6 = PackHalf2x16 %2, %3", "r4 = Copy %6", "%7 = PackHalf2x16 %4, %5", "r6 = Copy %7"}},
    });
}

TEST(TextureTest, TldsTargetsSelectTypeFlagsAndSources) {
    // As in the TEXS test, write mask 4 without a second destination selects x and y for r4 and
    // r5.
    auto tlds = [](int target) { return Tlds(4, RZ, 0, 8, target, 4); };
    const std::string d = "r4, r5";
    // The flags of a fetch at a level, shared by the rows below apart from the buffer one.
    const std::string fetch = "IntCoords|LodLevel";
    // Target 0 is the one row here that may become a buffer fetch; it then loses both the zero y
    // and the level. Target 8 reads the coordinates from r8 and r9 before the layer from r0, the
    // reverse of the TEXS array targets. Target 6 expects LodLevel in its flags although its last
    // source is a sample index, while the TLD multisample forms are expected without that flag.
    ExpectEmitted({
        {"0: 1D at level zero", tlds(0), {"%0 = Copy r0", Sample(d, "Texture2D", fetch, 1, " #3 %0, 0x0, 0x0")}},
        {"0: a texture buffer",
         tlds(0),
         {"%0 = Copy r0", Sample(d, "TextureBuffer", "IntCoords", 1, " #3 %0")},
         [](FakeGpuAccessor& accessor) { accessor.SamplerTypes[0x5A] = SamplerType::TextureBuffer; }},
        {"1: 1D at a level",
         tlds(1),
         {"%0 = Copy r0", "%1 = Copy r8", Sample(d, "Texture2D", fetch, 1, " #3 %0, 0x0, %1")}},
        {"2: 2D at level zero",
         tlds(2),
         {"%0 = Copy r0", "%1 = Copy r8", Sample(d, "Texture2D", fetch, 1, " #3 %0, %1, 0x0")}},
        {"4: 2D at level zero with offsets packed in Rb",
         tlds(4),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = BitfieldExtractS32 %2, 0x0, 0x4",
          "%4 = BitfieldExtractS32 %2, 0x4, 0x4",
          Sample(d, "Texture2D", fetch + "|Offset", 1, " #3 %0, %1, 0x0, %3, %4")}},
        {"5: 2D at a level",
         tlds(5),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "Texture2D", fetch, 1, " #3 %0, %1, %2")}},
        {"6: 2D multisample",
         tlds(6),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample(d, "Texture2D|Multisample", fetch, 1, " #3 %0, %1, %2")}},
        {"7: 3D at level zero",
         tlds(7),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", Sample(d, "Texture3D", fetch, 1, " #3 %0, %1, %2, 0x0")}},
        {"8: 2D array, coordinates from Rb and the layer from Ra",
         tlds(8),
         {"%0 = Copy r8", "%1 = Copy r9", "%2 = Copy r0",
          Sample(d, "Texture2D|Array", fetch, 1, " #3 %0, %1, %2, 0x0")}},
        {"12: 2D at a level with offsets packed in Rb + 1",
         tlds(12),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9", "%4 = BitfieldExtractS32 %3, 0x0, 0x4",
          "%5 = BitfieldExtractS32 %3, 0x4, 0x4",
          Sample(d, "Texture2D", fetch + "|Offset", 1, " #3 %0, %1, %2, %4, %5")}},
    });

    // Together with the nine valid targets these seven fill the sixteen values of the field. They
    // are reported in the log and leave no operation behind.
    for (int target : {3, 9, 10, 11, 13, 14, 15}) {
        Program program;
        EXPECT_EQ(Emitted(program, tlds(target)), Strings());
        EXPECT_EQ(program.Accessor.LogLines, Strings{"Invalid TLDS target: " + std::to_string(target) + "."});
    }
}

TEST(TextureTest, Tld4sGathersWithDepthCompareOffsetsAndHalfFloats) {
    // The gathered component is a constant and the last source; a depth compare has none, so the
    // component 1 encoded in the second case does not appear. Gather offsets are signed 6-bit
    // fields that start at bits 0 and 8, so each reaches from -32 to 31. When Rb is needed for a
    // reference or offsets, y moves to Ra+1. Without a second destination two components are
    // written, with one all four.
    ExpectEmitted({
        {"gathered component last",
         Tld4s(4, RZ, 0, 8, 2),
         {"%0 = Copy r0", "%1 = Copy r8", Sample("r4, r5", "Texture2D", "Gather", 1, " #3 %0, %1, 0x2")}},
        {"depth compare and offsets: y from Ra + 1, the reference after the offsets' register but before them",
         Tld4s(4, RZ, 0, 8, 1, true, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = BitfieldExtractS32 %2, 0x0, 0x6",
          "%4 = BitfieldExtractS32 %2, 0x8, 0x6", "%5 = Copy r9",
          Sample("r4, r5", "Texture2D|Shadow", "Gather|Offset", 1, " #3 %0, %1, %5, %3, %4")}},
        {"depth compare into two register pairs",
         Tld4s(4, 6, 0, 8, 0, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Sample("r4, r5, r6, r7", "Texture2D|Shadow", "Gather", 1, " #15 %0, %1, %2")}},
        {"half floats",
         Tld4s(4, 6, 0, 8, 3, false, false, true),
         {"%0 = Copy r0", "%1 = Copy r8", Sample("%2, %3, %4, %5", "Texture2D", "Gather", 1, " #15 %0, %1, 0x3"),
          "%6 = PackHalf2x16 %2, %3", "r4 = Copy %6", "%7 = PackHalf2x16 %4, %5", "r6 = Copy %7"}},
    });
}

TEST(TextureTest, Tld4GathersWithOneOrFourOffsets) {
    // Four offsets are eight bytes in two registers, x before y for each texel. Bits 0 and 8 of
    // r20 give the first pair (%4, %5), bits 16 and 24 the second (%6, %7), and r21 holds the
    // other two pairs. In 1D the four x offsets fit into the four bytes of one register: r22 is
    // read as %3 but not used, and a zero y is put after each x to match the 2D texture. The
    // component is last, as constant 0x1 in the first case.
    ExpectEmitted({
        {"four offsets on 2D: the bytes of the first offset register, then of the second",
         Tld4(0, 12, 20, D2, 0xF, 0x5A, 1, 2),
         {"%0 = Copy r12", "%1 = Copy r13", "%2 = Copy r20", "%3 = Copy r21", "%4 = BitfieldExtractS32 %2, 0x0, 0x6",
          "%5 = BitfieldExtractS32 %2, 0x8, 0x6", "%6 = BitfieldExtractS32 %2, 0x10, 0x6",
          "%7 = BitfieldExtractS32 %2, 0x18, 0x6", "%8 = BitfieldExtractS32 %3, 0x0, 0x6",
          "%9 = BitfieldExtractS32 %3, 0x8, 0x6", "%10 = BitfieldExtractS32 %3, 0x10, 0x6",
          "%11 = BitfieldExtractS32 %3, 0x18, 0x6",
          Sample("r0, r1, r2, r3", "Texture2D", "Gather|Offsets", 1,
                 " #15 %0, %1, %4, %5, %6, %7, %8, %9, %10, %11, 0x1")}},
        {"one offset with depth compare on a 2D array: no gathered component",
         Tld4(0, 12, 20, A2, 0xF, 0x5A, 0, 1, true),
         {"%0 = Copy r12", "%1 = Copy r13", "%2 = Copy r14", "%3 = Copy r20", "%4 = Copy r21",
          "%5 = BitfieldExtractS32 %3, 0x0, 0x6", "%6 = BitfieldExtractS32 %3, 0x8, 0x6",
          Sample("r0, r1, r2, r3", "Texture2D|Array|Shadow", "Gather|Offset", 1, " #15 %1, %2, %0, %4, %5, %6")}},
        {"bindless 1D with four offsets: each texel's x offset gets a zero y",
         Tld4B(0, 12, 20, D1, 0x1, 0, 2),
         {"%0 = Copy r20", "%1 = Copy r12", "%2 = Copy r21", "%3 = Copy r22", "%4 = BitfieldExtractS32 %2, 0x0, 0x6",
          "%5 = BitfieldExtractS32 %2, 0x8, 0x6", "%6 = BitfieldExtractS32 %2, 0x10, 0x6",
          "%7 = BitfieldExtractS32 %2, 0x18, 0x6",
          Sample("r0", "Texture2D", "Bindless|Gather|Offsets", 0,
                 " #1 %0, %1, 0x0, %4, 0x0, %5, 0x0, %6, 0x0, %7, 0x0, 0x0")}},
    });
}

TEST(TextureTest, TmmlScalesTheLevelsToFixedPointAndZeroesZAndW) {
    // 0x43800000 is 256.0 as a 32-bit float, so the result is a fixed-point level with eight
    // fraction bits: level 1.5 becomes 384. The two query components are swapped, with x from
    // component 1 and y from component 0. Registers are filled without gaps, so mask 0x5 puts x in
    // r4 and the zero for z in r5. The empty braces stand for Setup, so that the stage can be
    // given.
    ExpectEmitted({
        {"x takes the query's component 1; z is unsupported",
         Tmml(4, 0, 8, D2, 0x5, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Lod{Texture2D fmt=Unknown flags=None set=0 binding=1} #1 %0, %1",
          "%3 = Multiply|FP32 %2, 0x43800000", "%4 = ConvertFP32ToS32 %3", "r4 = Copy %4",
          "// Unsupported component z or w found", "r5 = Copy 0x0"},
         {},
         Shader::ShaderStage::Fragment},
        {"bindless 1D array: handle from Rb first, then the layer and x from Ra; y takes component 0",
         Tmml(4, 0, 8, A1, 0x2, 0, true),
         {"%0 = Copy r8", "%1 = Copy r0", "%2 = Copy r1",
          "%3 = Lod{Texture2D|Array fmt=Unknown flags=Bindless set=0 binding=0} %0, %2, 0x0, %1",
          "%4 = Multiply|FP32 %3, 0x43800000", "%5 = ConvertFP32ToS32 %4", "r4 = Copy %5"},
         {},
         Shader::ShaderStage::Fragment},
    });
}

// In the first case r8 to r11 become %3 to %6, so dx is %3, %5 and dy is %4, %6. The register
// after the coordinates packs the layer in its low 16 bits and the offsets in 4-bit fields from
// bit 16. It is read even when neither is wanted, as r1 is in the plain 1D case. A bindless form
// takes the handle from r0, which moves the coordinates and the packed register up by one.
TEST(TextureTest, TxdPassesDerivativesAndPackedLayerAndOffsets) {
    // Rb holds the derivatives interleaved (dx.u, dy.u, dx.v, dy.v, ...); the sources take every dx,
    // then every dy.
    ExpectEmitted({
        {"2D with offsets above the packed layer",
         Txd(4, 0, 8, D2, 0xF, 0x5A, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r8", "%4 = Copy r9", "%5 = Copy r10",
          "%6 = Copy r11", "%7 = BitfieldExtractS32 %2, 0x10, 0x4", "%8 = BitfieldExtractS32 %2, 0x14, 0x4",
          Sample("r4, r5, r6, r7", "Texture2D", "Derivatives|Offset", 1, " #15 %0, %1, %3, %5, %4, %6, %7, %8")}},
        {"1D: dx.u then dy.u, each widened with a zero",
         Txd(4, 0, 8, D1, 0x1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8", "%3 = Copy r9",
          Sample("r4", "Texture2D", "Derivatives", 1, " #1 %0, 0x0, %2, 0x0, %3, 0x0")}},
        {"2D array: the layer from the packed register, derivatives after it",
         Txd(4, 0, 8, A2, 0x1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = BitwiseAnd %2, 0xFFFF", "%4 = Copy r8", "%5 = Copy r9",
          "%6 = Copy r10", "%7 = Copy r11",
          Sample("r4", "Texture2D|Array", "Derivatives", 1, " #1 %0, %1, %3, %4, %6, %5, %7")}},
        {"bindless 2D array with offsets",
         Txd(4, 0, 8, A2, 0x1, 0, true, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r3", "%4 = BitwiseAnd %3, 0xFFFF", "%5 = Copy r8",
          "%6 = Copy r9", "%7 = Copy r10", "%8 = Copy r11", "%9 = BitfieldExtractS32 %3, 0x10, 0x4",
          "%10 = BitfieldExtractS32 %3, 0x14, 0x4",
          Sample("r4", "Texture2D|Array", "Bindless|Derivatives|Offset", 0,
                 " #1 %0, %1, %2, %4, %5, %7, %6, %8, %9, %10")}},
        {"3D: three interleaved pairs",
         Txd(4, 0, 8, D3, 0x1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r3", "%4 = Copy r8", "%5 = Copy r9",
          "%6 = Copy r10", "%7 = Copy r11", "%8 = Copy r12", "%9 = Copy r13",
          Sample("r4", "Texture3D", "Derivatives", 1, " #1 %0, %1, %2, %4, %6, %8, %5, %7, %9")}},
        {"bindless 1D array: the handle from Ra, a zero after x and after each derivative",
         Txd(4, 0, 8, A1, 0x1, 0, false, true),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = BitwiseAnd %2, 0xFFFF", "%4 = Copy r8", "%5 = Copy r9",
          Sample("r4", "Texture2D|Array", "Bindless|Derivatives", 0, " #1 %0, %1, 0x0, %3, %4, 0x0, %5, 0x0")}},
    });
}

TEST(TextureTest, TxqQueriesSizesAndSampleCounts) {
    // A bound TXQ takes its texture type from the host, so the type in the expected text comes
    // from this setup and not from the word.
    auto arrayType = [](FakeGpuAccessor& accessor) {
        accessor.SamplerTypes[0x5A] = SamplerType::Texture2D | SamplerType::Array;
    };
    // Holds the start of a size query up to the closing brace, so that the rows can add the
    // component and the level.
    const std::string size = "TextureQuerySize{Texture2D|Array fmt=Unknown flags=None set=0 binding=1}";
    // A size query is emitted once per component, and here the number after # is a component
    // index, not a mask: #2 is z. With mask 0xC and Rd 254, z goes to r254 and w would hit
    // register 255, so it is dropped. The sample count is the z result; with x and y also selected
    // it goes to r16, two past r14, and with mask 4 alone to r14. A bindless query reads the
    // handle from r20 and the level from r21, and its type follows from the instruction.
    ExpectEmitted({
        {"dimensions x and y of a bound texture of the host's type",
         Txq(14, 20, 1, 0x3, 0x5A),
         {"%0 = Copy r20", "%1 = " + size + " %0", "r14 = Copy %1", "%2 = " + size + " #1 %0", "r15 = Copy %2"},
         arrayType},
        {"dimensions stop before the zero register",
         Txq(254, 20, 1, 0xC, 0x5A),
         {"%0 = Copy r20", "%1 = " + size + " #2 %0", "r254 = Copy %1"},
         arrayType},
        {"sample count into the register after x and y",
         Txq(14, 20, 2, 0x7, 0x5A),
         {"%0 = Copy r20", "%1 = TextureQuerySamples{Texture2D|Array fmt=Unknown flags=None set=0 binding=1} %0",
          "r16 = Copy %1"},
         arrayType},
        {"sample count without z writes nothing", Txq(14, 20, 2, 0x3, 0x5A), {"%0 = Copy r20"}},
        {"bindless dimensions with z are 3D",
         Txq(14, 20, 1, 0x4, 0, true),
         {"%0 = Copy r20", "%1 = Copy r21",
          "%2 = TextureQuerySize{Texture3D fmt=Unknown flags=Bindless set=0 binding=0} #2 %0, %1", "r14 = Copy %2"}},
        {"bindless sample count of a multisample 2D texture",
         Txq(14, 20, 2, 0x4, 0, true),
         {"%0 = Copy r20", "%1 = Copy r21",
          "%2 = TextureQuerySamples{Texture2D|Multisample fmt=Unknown flags=Bindless set=0 binding=0} %0, %1",
          "r14 = Copy %2"}},
    });

    // A query type that is known but not supported is logged by name, a value without a name by
    // its number. Neither leaves an operation or a register read behind.
    for (const auto& [query, name] :
         {std::pair{5, "TexHeaderSamplerPos"}, std::pair{22, "TexSamplerBorderColor"}, std::pair{3, "3"}}) {
        Program program;
        EXPECT_EQ(Emitted(program, Txq(14, 20, query, 0x3, 0x5A)), Strings());
        EXPECT_EQ(program.Accessor.LogLines,
                  Strings{std::string("Invalid or unsupported query type \"") + name + "\"."});
    }
}

TEST(TextureTest, FormsOnArraysOf3dTexturesDeclareNothingAndZeroTheRegistersTheyWrite) {
    // TXQ has no dimension in its word, so the array of 3D textures has to come from the accessor.
    // The other rows name it with A3.
    auto arrayOf3d = [](FakeGpuAccessor& accessor) {
        accessor.DefaultSamplerType = SamplerType::Texture3D | SamplerType::Array;
    };
    // The destinations still need a value, because later code may read them. Zeros go to
    // consecutive registers, one per selected component: mask 0x5 fills r4 and r5, not r4 and r6.
    // The sample count keeps its place after x and y, so it clears r16 alone. Apart from TMML, the
    // forms read their registers before they give up, and those copies stay in the output.
    const std::vector<Case> cases = {
        {"TEX: the registers are read, r4 and r5 get 0",
         Tex(4, 0, 8, A3, 0x3, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r3", "r4 = Copy 0x0", "r5 = Copy 0x0"}},
        {"TLD4.B with depth compare: one register per set bit",
         Tld4B(4, 0, 8, A3, 0x5, 0, 0, true),
         {"%0 = Copy r0", "%1 = Copy r8", "%2 = Copy r1", "%3 = Copy r2", "%4 = Copy r3", "%5 = Copy r9",
          "r4 = Copy 0x0", "r5 = Copy 0x0"}},
        {"TMML reads nothing",
         Tmml(4, 0, 8, A3, 0xF, 0x5A),
         {"r4 = Copy 0x0", "r5 = Copy 0x0", "r6 = Copy 0x0", "r7 = Copy 0x0"},
         {},
         Shader::ShaderStage::Fragment},
        {"TXQ of the size: every component",
         Txq(14, 20, 1, 0x5, 0x5A),
         {"%0 = Copy r20", "r14 = Copy 0x0", "r15 = Copy 0x0"},
         arrayOf3d},
        {"TXQ of the sample count: z only", Txq(14, 20, 2, 0x7, 0x5A), {"%0 = Copy r20", "r16 = Copy 0x0"}, arrayOf3d},
    };
    // ExpectEmitted cannot be used for these rows because it demands an empty log, and here one
    // message is part of the expected result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Program program;
        EXPECT_EQ(EmitCase(c, program), c.Expected);
        EXPECT_EQ(program.Accessor.CountQuestions("ReserveTextureBinding"), 0u);
        // Has to be an ASSERT: the next check indexes the first entry, which would be out of range
        // for an empty log.
        ASSERT_EQ(program.Accessor.LogLines.size(), 1u);
        EXPECT_NE(program.Accessor.LogLines[0].find("is left out: no host has arrays of 3D textures"),
                  std::string::npos);
    }
}

TEST(TextureTest, TexturesAreDeclaredOncePerHandleWithTheirSampledTypeAndUsage) {
    Program program;
    // Differs on purpose from the 2D array that the later TEX words encode, so the final type
    // shows which of the two was kept.
    program.Accessor.SamplerTypes[0x5A] = SamplerType::Texture3D;
    // A size query first records the host's type; the later sample's type wins.
    program.Emit({Txq(14, 20, 1, 0x1, 0x5A), Tex(4, 0, 8, A2, 0x1, 0x5A), Tex(6, 0, 8, A2, 0x1, 0x5A),
                  Tld(8, 0, 8, D2, 0x1, 0x62), FlowMemoryTest::Exit()});
    // Handle 0x5A is used by three instructions and reserved once; 0x62 takes the second binding.
    EXPECT_EQ(program.Accessor.CountQuestions("ReserveTextureBinding"), 2u);
    const std::vector<Shader::TextureDescriptor> textures = program.Resources().GetTextureDescriptors();
    // Stops the test before the entries are indexed if their number is wrong.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].Binding, 1);
    EXPECT_EQ(textures[0].HandleIndex, 0x5A);
    // -1 marks a texture that was named by an immediate handle alone, without a constant buffer
    // slot.
    EXPECT_EQ(textures[0].CbufSlot, -1);
    // The Texture3D from the size query has been replaced by the type of the sample.
    EXPECT_EQ(textures[0].Type, SamplerType::Texture2D | SamplerType::Array);
    EXPECT_EQ(textures[1].Binding, 2);
    EXPECT_EQ(textures[1].HandleIndex, 0x62);
    // Integer coordinates need the resolution scale.
    EXPECT_EQ(textures[1].Flags, Shader::TextureUsageFlags::NeedsScaleValue);
    // Bindless operations declare nothing.
    Program bindless;
    // Covers a sample, a gather and a size query, which reach their textures through a handle in a
    // register and so need no binding.
    bindless.Emit(
        {TexB(4, 0, 8, D2, 0x1), Tld4B(4, 0, 8, D2, 0x1, 0), Txq(14, 20, 1, 0x1, 0, true), FlowMemoryTest::Exit()});
    EXPECT_EQ(bindless.Accessor.CountQuestions("ReserveTextureBinding"), 0u);
}

TEST(TextureTest, UnreachableValuesFailWithArgumentErrors) {
    try {
        // The dimension field has three bits, so an encoded word cannot hold more than 7. The cast
        // is what makes the value 8 possible.
        InstEmit::ConvertSamplerType(static_cast<Shader::Decoders::TexDim>(8));
        // Without this line the test would pass when the call returns normally, because the checks
        // stand in the catch block.
        ADD_FAILURE() << "no failure";
    } catch (const Common::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid texture dimensions \"8\".");
    }
    Shader::Translation::EmitterContext context;
    try {
        // The value 3 is outside the TEXS types the emitter accepts. The expected text contains
        // the number, as the value has no name to print.
        InstEmit::EmitTexs(context, static_cast<InstEmit::TexsType>(3), 0, 0, 0, 0, 0, 0, false);
        ADD_FAILURE() << "no failure";
    } catch (const Common::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Invalid TEXS type \"3\".");
    }
}

// A file that cannot be opened yields an empty vector without an error, so the checks on the
// emitted program are what reveals a missing data file.
std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Returns the lines that contain the text, in program order. Callers use the count as well as the
// content.
std::vector<std::string> Matching(const Strings& lines, const std::string& text) {
    Strings found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found;
}

TEST(TextureTest, TexturedFragmentProgramsEmitEveryInstruction) {
    Program textured;
    textured.Stage = Shader::ShaderStage::Fragment;
    // Takes the complete file, header included, unlike Emitted, which builds its program from
    // separate words.
    textured.EmitImage(ReadData("fs_textured.bin"));
    EXPECT_EQ(textured.Accessor.LogLines, Strings());
    // TEXS t2d rgba into r0, r1 and r2, r3 from r8, r9.
    const Strings samples = Matching(textured.Lines(), "TextureSample");
    // The checks below read the first match, so the test must stop here if there is none.
    ASSERT_EQ(samples.size(), 1u);
    // The binding number is cut off from the expected text and checked through the accessor's
    // question below.
    EXPECT_NE(samples[0].find("r0, r1, r2, r3 = TextureSample{Texture2D fmt=Unknown flags=None set=0 binding="),
              std::string::npos)
        << samples[0];
    EXPECT_TRUE(Asked(textured.Accessor, "ReserveTextureBinding(1)"));
    // A 2D sample takes its type from the instruction; only the size query asks the host.
    EXPECT_EQ(textured.Accessor.CountQuestions("QuerySamplerType"), 0u);

    Program gather;
    gather.Stage = Shader::ShaderStage::Fragment;
    gather.EmitImage(ReadData("fs_gather_size.bin"));
    EXPECT_EQ(gather.Accessor.LogLines, Strings());
    const Strings lines = gather.Lines();
    const Strings gathers = Matching(lines, "TextureSample");
    ASSERT_EQ(gathers.size(), 1u);
    EXPECT_NE(gathers[0].find("r0, r1, r2, r3 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding="),
              std::string::npos)
        << gathers[0];
    // The gathered component 0 is the last source. Matching has kept just lines with
    // "TextureSample" in them, so they are longer than five characters and the subtraction cannot
    // wrap around.
    EXPECT_EQ(gathers[0].substr(gathers[0].size() - 5), ", 0x0");
    // One query for the width and one for the height, as each operation returns a single
    // component.
    EXPECT_EQ(Matching(lines, "TextureQuerySize{Texture2D").size(), 2u);
    // Both size queries share one question to the host, and the gather adds none because its type
    // is in the instruction.
    EXPECT_EQ(gather.Accessor.CountQuestions("QuerySamplerType"), 1u);
    EXPECT_TRUE(Asked(gather.Accessor, "QuerySamplerType(90, -1)"));
    // One texture, sampled and queried.
    EXPECT_EQ(gather.Resources().GetTextureDescriptors().size(), 1u);
}

} // namespace

namespace {

// Any field values of the texture and surface encodings emit without a failure: the fields are
// all within their tables, or logged.
TEST(TextureTest, EveryFieldValueEmitsWithoutFailure) {
    // A pattern describes the top 14 bits of a word, from bit 63 down to bit 50. The loop below
    // reads exactly 14 characters, so an added pattern must have that length.
    const char* patterns[] = {
        "11000xxxxxxxxx", "1101111010xxxx", "1101100xxxxxxx", "1101000xxxxxxx", "11011100xxxxxx", "11011101xxxxxx",
        "1101101xxxxxxx", "1101001xxxxxxx", "110010xxxxxxxx", "1101111011xxxx", "1101111100xxxx", "1101111110xxxx",
        "1101111101011x", "1101111101100x", "110111100xxxxx", "1101111001xxxx", "1101111101001x", "1101111101010x",
        "1110101001110x", "11101010x0xxxx", "1110101110xxxx", "1110101011010x", "1110101x1xxxxx", "1110101100010x",
        "1110101100011x", "1110101100000x", "1110101100001x", "1110101101010x", "1110101101011x", "1110101100110x",
        "1110101100111x", "1110101100100x", "1110101100101x",
    };
    // A constant seed gives the same words on every run, so a failure can be repeated. It must not
    // be 0, because the xorshift steps below would then return 0 forever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // Advances the captured state and returns it, so successive calls give different words.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        const std::uint64_t fixed = Inst(pattern).Value();
        // Marks the bits that the pattern determines. For "11000xxxxxxxxx" these are bits 63 to
        // 59, a mask of 0xF800000000000000; the random value may fill the remaining ones.
        std::uint64_t fixedMask = 0;
        for (int i = 0; i < 14; i++) {
            if (pattern[i] != 'x') {
                // The first character belongs to bit 63, the last to bit 50.
                fixedMask |= 1ull << (63 - i);
            }
        }
        // 64 words per pattern are a sample of the field values, not the full range.
        for (int round = 0; round < 64; round++) {
            // Always executed, so that every word reaches its emitter.
            const std::uint64_t value = (next() & ~fixedMask & ~(0xFull << 16)) | (fixed & fixedMask) | (7ull << 16);
            // A new program for each word keeps textures and registers of earlier words from
            // influencing the result.
            Program program;
            // Messages in the log are allowed here; the check is for exceptions. The word is
            // printed in hex so that a failing one can be tried on its own.
            EXPECT_NO_THROW(Emitted(program, Word(value))) << std::hex << value;
        }
    }
}

} // namespace
