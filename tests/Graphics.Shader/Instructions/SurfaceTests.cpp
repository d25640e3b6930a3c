/*
 * Checks the intermediate-language text, the log lines and the image declarations that surface
 * loads, stores and atomics are translated into. Most tests build an instruction word with a
 * helper such as SuldP or Suatom, pass it through a fresh Program, and compare the whole list of
 * emitted lines with one written by hand. The fake GPU accessor inside the Program supplies the
 * image formats and collects the log, so a test that needs a certain format must set it before it
 * emits. Later tests emit several instructions into one Program and look at the resources it
 * recorded, and the last one translates a shader binary read from disk.
 */
#include "TextureSurfaceWords.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/TextureUsageFlags.h"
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
using Shader::TextureFormat;
using Shader::TextureUsageFlags;
using TestKit::FakeGpuAccessor;

// One row of a table. Setup and Log have defaults, so a plain row stops after Expected; a row that
// expects a log but needs no setup writes {} in Setup's place.
struct Case {
    const char* Name;
    Word Instruction;
    Strings Expected;
    std::function<void(FakeGpuAccessor&)> Setup = {};
    // Left empty, this still makes a claim: the translation must log nothing.
    Strings Log = {};
};

// Every case runs in a program of its own, so its first image takes binding 1.
void ExpectEmitted(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The checks below do not stop the loop when they fail, so the trace is what tells which
        // row a failure belongs to.
        SCOPED_TRACE(c.Name);
        Program program;
        // Calling an empty std::function throws, hence the test. Setup runs ahead of Emitted
        // because formats and host abilities are consulted during translation.
        if (c.Setup) {
            c.Setup(program.Accessor);
        }
        EXPECT_EQ(Emitted(program, c.Instruction), c.Expected);
        EXPECT_EQ(program.Accessor.LogLines, c.Log);
    }
}

// Builds the image operand as it is printed, for example "ImageLoad{Texture2D fmt=Unknown
// flags=None set=0 binding=1}". Callers add the destinations in front and the mask and operands
// behind. Bindless images are expected with binding 0, as they reserve none.
std::string Image(const std::string& inst, const std::string& type, const std::string& format, const std::string& flags,
                  int binding) {
    return inst + "{" + type + " fmt=" + format + " flags=" + flags + " set=0 binding=" + std::to_string(binding) + "}";
}

TEST(SurfaceTest, ComponentLoadsAndStoresTakeTheirMaskAndPackedValues) {
    // Takes away the host's formatless loads and gives image 0x5A a format, so that the load has
    // to name R32Float where the other rows print Unknown.
    auto typedOnly = [](FakeGpuAccessor& accessor) {
        accessor.SupportsTypedImageLoad = false;
        accessor.TextureFormats[0x5A] = TextureFormat::R32Float;
    };
    // The mask selects components, while registers are used without gaps. Mask 0x9 is binary 1001,
    // R and A, which land in r8 and r9 and not in r8 and r11; the line prints it in decimal as #9.
    // Likewise store mask 0xA, G and A, reads r4 and r5. A bindless access copies its handle
    // register first, so the coordinates start at %1. The 1D store fills the missing y with 0x0.
    ExpectEmitted({
        {"R and A into two registers",
         SuldP(8, 4, S2, 0x9, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5",
          "r8, r9 = " + Image("ImageLoad", "Texture2D", "Unknown", "None", 1) + " #9 %0, %1"}},
        {"the image's own format when the host cannot load without one",
         SuldP(8, 4, S2, 0x1, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5",
          "r8 = " + Image("ImageLoad", "Texture2D", "R32Float", "None", 1) + " #1 %0, %1"},
         typedOnly},
        {"a coherent bindless load of a buffer: one coordinate",
         SuldP(8, 4, SBuffer, 0xF, 0, 12, 1),
         {"%0 = Copy r12", "%1 = Copy r4",
          "r8, r9, r10, r11 = " + Image("ImageLoad", "TextureBuffer", "Unknown", "Bindless|Coherent", 0) +
              " #15 %0, %1"}},
        {"G and A stored from the first two value registers",
         SustP(4, 0, S2, 0xA, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r4", "%3 = Copy r5",
          Image("ImageStore", "Texture2D", "Unknown", "None", 1) + " %0, %1, %2, %3"}},
        {"a 1D store addressed as 2D",
         SustP(4, 0, S1, 0x1, 0x5A, -1, 1),
         {"%0 = Copy r0", "%1 = Copy r4", Image("ImageStore", "Texture2D", "Unknown", "Coherent", 1) + " %0, 0x0, %1"}},
    });
}

TEST(SurfaceTest, TypedLoadsPickFormatAndWidenSmallElements) {
    // Mask follows from the number of components in Format (1, 2 or 4 give 1, 3 or 15), and Widen
    // holds the lines that must come after the load.
    struct SizeCase {
        int Size;
        const char* Format;
        std::string Dests;
        const char* Mask;
        Strings Widen;
    };
    // Elements narrower than 32 bits are extended in place to fill r8. Unsigned ones are masked;
    // signed ones go through a signed bitfield extract from bit 0, so with size 3 the low half
    // 0x8000 becomes 0xFFFF8000. The two coordinates use %0 and %1, which makes the widened value
    // %2.
    const SizeCase cases[] = {
        {0, "R8Uint", "r8", " #1", {"%2 = BitwiseAnd r8, 0xFF", "r8 = Copy %2"}},
        {1, "R8Sint", "r8", " #1", {"%2 = BitfieldExtractS32 r8, 0x0, 0x8", "r8 = Copy %2"}},
        {2, "R16Uint", "r8", " #1", {"%2 = BitwiseAnd r8, 0xFFFF", "r8 = Copy %2"}},
        {3, "R16Sint", "r8", " #1", {"%2 = BitfieldExtractS32 r8, 0x0, 0x10", "r8 = Copy %2"}},
        {4, "R32Uint", "r8", " #1", {}},
        {5, "R32G32Uint", "r8, r9", " #3", {}},
        {6, "R32G32B32A32Uint", "r8, r9, r10, r11", " #15", {}},
        {7, "R32G32B32A32Uint", "r8, r9, r10, r11", " #15", {}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.Size);
        Program program;
        Strings expected = {"%0 = Copy r4", "%1 = Copy r5",
                            c.Dests + " = " + Image("ImageLoad", "Texture2D", c.Format, "None", 1) + c.Mask +
                                " %0, %1"};
        // From size 4 up Widen is empty, so the load itself must be the last line.
        expected.insert(expected.end(), c.Widen.begin(), c.Widen.end());
        EXPECT_EQ(Emitted(program, SuldD(8, 4, S2, c.Size, 0x5A)), expected);
    }

    // In the first row the destination list ends at r254, because the next register is the zero
    // register, yet the mask stays #15. In the second row an R32G32 element is 8 bytes, so the
    // byte address is divided by 8 with a shift of 3. Only x is shifted; y and the layer pass
    // through unchanged.
    ExpectEmitted({
        {"four components from r253 get two registers",
         SuldD(253, 4, S2, 6, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5",
          "r253, r254 = " + Image("ImageLoad", "Texture2D", "R32G32B32A32Uint", "None", 1) + " #15 %0, %1"}},
        {"a byte address of 64-bit elements is shifted by 3",
         SuldD(8, 4, SA2, 5, 0x5A, -1, true),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r6", "%3 = ShiftRightS32 %0, 0x3",
          "r8, r9 = " + Image("ImageLoad", "Texture2D|Array", "R32G32Uint", "None", 1) + " #3 %3, %1, %2"}},
    });
}

TEST(SurfaceTest, TypedStoresReadTheirValuesAfterTheAddress) {
    // Value registers are copied after the address is finished, so in the first row r8 is %4,
    // behind the shift. That shift is 2 because R32Uint elements are 4 bytes. The 1D array keeps
    // its layer in r1 but is addressed as a 2D array, so 0x0 goes between x and layer. The signed
    // byte is stored straight from r8, with no widening as on loads.
    ExpectEmitted({
        {"bindless 1D array with a byte address: handle, shifted x, zero y, layer, value",
         SustD(8, 0, SA1, 4, 0, 12, true),
         {"%0 = Copy r12", "%1 = Copy r0", "%2 = Copy r1", "%3 = ShiftRightS32 %1, 0x2", "%4 = Copy r8",
          Image("ImageStore", "Texture2D|Array", "R32Uint", "Bindless", 0) + " %0, %3, 0x0, %2, %4"}},
        {"128-bit values from four registers, coherent",
         SustD(8, 0, S3, 6, 0x5A, -1, false, 1),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r2", "%3 = Copy r8", "%4 = Copy r9", "%5 = Copy r10",
          "%6 = Copy r11",
          Image("ImageStore", "Texture3D", "R32G32B32A32Uint", "Coherent", 1) + " %0, %1, %2, %3, %4, %5, %6"}},
        {"a signed byte",
         SustD(8, 0, S2, 1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r8",
          Image("ImageStore", "Texture2D", "R8Sint", "None", 1) + " %0, %1, %2"}},
    });
}

TEST(SurfaceTest, AtomicsTakeCompareAndValueRegistersAndTheirKind) {
    // An atomic writes a temporary that is then copied to the destination; for RZ only the copy
    // disappears, since the memory effect must remain. When an atomic is left out, the address
    // lines already emitted stay, but no value register is read. Signedness matters for a minimum:
    // 0xFFFFFFFF is the smallest value as signed -1 and the largest as unsigned, so that mismatch
    // is logged. Adding gives the same bits either way, so the row before it expects no log. Image
    // 90 in the messages is handle 0x5A.
    ExpectEmitted({
        {"compare-and-swap on 2D: compare from Rb, value from Rb + 1",
         Suatom(2, 4, 8, S2, 0, 0, 0x5A, -1, false, true),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8", "%3 = Copy r9",
          "%4 = " + Image("ImageAtomic", "Texture2D", "R32Uint", "CAS", 1) + " %0, %1, %2, %3", "r2 = Copy %4"}},
        {"bindless compare-and-swap on 64-bit elements with a byte address: no host has 64-bit image atomics",
         Suatom(2, 4, 8, S1, 0, 2, 0, 12, true, true),
         {"%0 = Copy r12", "%1 = Copy r4", "%2 = ShiftRightS32 %1, 0x3"},
         {},
         {"Shader instruction SuatomCasB at 0x0008 is left out: no host carries out this image atomic on format "
          "R32G32Uint."}},
        {"a result for the zero register is dropped, the atomic stays",
         Suatom(RZ, 4, 8, S2, 0, 1, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8",
          "%3 = " + Image("ImageAtomic", "Texture2D", "R32Sint", "None", 1) + " %0, %1, %2"}},
        {"a reduction returns nothing: bindless minimum with the image's format",
         Sured(8, 0, S2, 1, 6, 0, 12),
         {"%0 = Copy r12", "%1 = Copy r0", "%2 = Copy r1", "%3 = Copy r8",
          "%4 = " + Image("ImageAtomic", "Texture2D", "Unknown", "Bindless|Minimum", 0) + " %0, %1, %2, %3"}},
        {"a bound reduction of a float on its bits: through the integer view",
         Sured(8, 0, SBuffer, 7, 3, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r8",
          "%2 = " + Image("ImageAtomic", "TextureBuffer", "R32Uint", "BitwiseXor", 1) + " %0, %1"},
         {},
         {"Image atomic at 0x0008 on format R32Float works on the bits through the R32Uint view."}},
        {"arithmetic on floats is left out",
         Suatom(2, 4, 8, S2, 0, 3, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5"},
         {},
         {"Shader instruction Suatom at 0x0008 is left out: no host carries out this image atomic on format "
          "R32Float."}},
        {"the image's format for sizes 6 and 7, an integer one when it is not",
         Suatom(2, 4, 8, S2, 2, 7, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8",
          "%3 = " + Image("ImageAtomic", "Texture2D", "R32Sint", "Maximum", 1) + " %0, %1, %2", "r2 = Copy %3"},
         {},
         {"Unsupported format for texture 90: R8G8B8A8Unorm."}},
        {"an R32Uint image keeps its format",
         Suatom(2, 4, 8, S2, 2, 6, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8",
          "%3 = " + Image("ImageAtomic", "Texture2D", "R32Uint", "Maximum", 1) + " %0, %1, %2", "r2 = Copy %3"},
         [](FakeGpuAccessor& accessor) { accessor.TextureFormats[0x5A] = TextureFormat::R32Uint; }},
        {"a named type gives way to the image's integer format: one image, one binding",
         Suatom(2, 4, 8, S2, 0, 0, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8",
          "%3 = " + Image("ImageAtomic", "Texture2D", "R32Sint", "None", 1) + " %0, %1, %2", "r2 = Copy %3"},
         [](FakeGpuAccessor& accessor) { accessor.TextureFormats[0x5A] = TextureFormat::R32Sint; }},
        {"a minimum of the other signedness compares as the image's texels, noted",
         Suatom(2, 4, 8, S2, 1, 1, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5", "%2 = Copy r8",
          "%3 = " + Image("ImageAtomic", "Texture2D", "R32Uint", "Minimum", 1) + " %0, %1, %2", "r2 = Copy %3"},
         [](FakeGpuAccessor& accessor) { accessor.TextureFormats[0x5A] = TextureFormat::R32Uint; },
         {"Image atomic minimum on image 90 compares as R32Uint, the image's format, not as R32Sint."}},
    });

    // Operations 0 to 8, then values without a kind of their own, which add.
    const char* kinds[] = {"None",       "Minimum",   "Maximum",    "Increment", "Decrement",
                           "BitwiseAnd", "BitwiseOr", "BitwiseXor", "Swap"};
    for (int op = 0; op < 16; op++) {
        SCOPED_TRACE(op);
        Program program;
        const Strings lines = Emitted(program, Suatom(2, 4, 8, S2, op, 0, 0x5A));
        // Three copies, the atomic and the copy to r2. The assertion stops the test before
        // lines[3] could be read past the end.
        ASSERT_EQ(lines.size(), 5u);
        // The bound on op keeps the index inside the nine names; 9 to 15 expect "None", the same
        // as operation 0.
        EXPECT_EQ(lines[3], "%3 = " + Image("ImageAtomic", "Texture2D", "R32Uint", op <= 8 ? kinds[op] : "None", 1) +
                                " %0, %1, %2");
    }
    // The bindless encodings, SUATOM.B and the second one, read the same fields.
    for (const char* pattern : {"1110101001110x", "1110101110xxxx"}) {
        Program program;
        // Each Set takes a position, a width and a value, and the fields adjoin: 29 to 32 hold
        // operation 8 (Swap), 33 to 35 the dimension, 36 to 38 the size, 39 to 46 the handle
        // register r12. Bit 28 asks for the byte address, seen below as the shift by 2.
        const Word word =
            Regs(Inst(pattern), 2, 4, 8).Set(29, 4, 8).Set(33, 3, S2).Set(36, 3, 4).Set(39, 8, 12).SetBit(28, true);
        EXPECT_EQ(
            Emitted(program, word),
            (Strings{"%0 = Copy r12", "%1 = Copy r4", "%2 = Copy r5", "%3 = ShiftRightS32 %1, 0x2", "%4 = Copy r8",
                     "%5 = " + Image("ImageAtomic", "Texture2D", "R32Uint", "Bindless|Swap", 0) + " %0, %3, %2, %4",
                     "r2 = Copy %5"}));
    }
}

TEST(SurfaceTest, UnusedDimensionsAndZeroDestinationsEmitNothing) {
    // These two values name no surface shape, so the instruction is dropped before even its
    // address or handle registers are copied.
    for (int dim : {6, 7}) {
        for (Word word : {SuldP(8, 4, dim, 0x1, 0x5A), SuldD(8, 4, dim, 4, 0x5A), SustP(8, 4, dim, 0x1, 0x5A),
                          SustD(8, 4, dim, 4, 0x5A, 12), Suatom(2, 4, 8, dim, 0, 0, 0x5A), Sured(8, 4, dim, 0, 0, 0x5A),
                          Suatom(2, 4, 8, dim, 0, 0, 0, 12, false, true)}) {
            Program program;
            EXPECT_EQ(Emitted(program, word), Strings());
            // Comparing the whole log also proves that the message appears exactly once per
            // instruction.
            EXPECT_EQ(program.Accessor.LogLines, Strings{"Invalid surface dimension: " + std::to_string(dim) + "."});
        }
    }
    // A load has no effect besides its result, so with the zero register as destination it
    // vanishes entirely, unlike an atomic.
    for (Word word : {SuldP(RZ, 4, S2, 0xF, 0x5A), SuldD(RZ, 4, S2, 4, 0x5A, 12)}) {
        Program program;
        EXPECT_EQ(Emitted(program, word), Strings());
        EXPECT_EQ(program.Accessor.CountQuestions("ReserveImageBinding"), 0u);
    }
    // A component load of no component loads nothing.
    Program program;
    // Here the coordinates are copied before the empty mask ends the work, but no binding is
    // taken.
    EXPECT_EQ(Emitted(program, SuldP(8, 4, S2, 0, 0x5A)), (Strings{"%0 = Copy r4", "%1 = Copy r5"}));
    EXPECT_EQ(program.Accessor.CountQuestions("ReserveImageBinding"), 0u);
}

TEST(SurfaceTest, ImagesAreDeclaredWithTheirUsage) {
    Program program;
    // Four accesses on three handles: the two stores to 0x5C must share one image.
    program.Emit({SuldP(8, 4, S2, 0xF, 0x5A, -1, 1), SustP(8, 4, S2, 0xF, 0x5C), SustP(8, 4, S2, 0xF, 0x5C),
                  Suatom(2, 4, 8, S2, 0, 0, 0x5E), FlowMemoryTest::Exit()});
    const std::vector<Shader::TextureDescriptor> images = program.Resources().GetImageDescriptors();
    ASSERT_EQ(images.size(), 3u);
    // A second reservation for 0x5C would make this 4.
    EXPECT_EQ(program.Accessor.CountQuestions("ReserveImageBinding"), 3u);
    EXPECT_EQ(images[0].HandleIndex, 0x5A);
    EXPECT_EQ(images[0].Format, TextureFormat::Unknown);
    EXPECT_TRUE(Common::HasFlag(images[0].Flags, TextureUsageFlags::ImageCoherent));
    EXPECT_FALSE(Common::HasFlag(images[0].Flags, TextureUsageFlags::ImageStore));
    EXPECT_EQ(images[1].HandleIndex, 0x5C);
    EXPECT_TRUE(Common::HasFlag(images[1].Flags, TextureUsageFlags::ImageStore));
    EXPECT_EQ(images[2].Format, TextureFormat::R32Uint);
    // An atomic writes its image, so it counts as a store.
    EXPECT_TRUE(Common::HasFlag(images[2].Flags, TextureUsageFlags::ImageStore));
    EXPECT_EQ(program.Resources().GetTextureDescriptors().size(), 0u);
}

TEST(SurfaceTest, IntegerFormatsFromTheHostTypeTheTexelsOfFormatlessImages) {
    // The inner lambda captures format by value because it runs after the outer call has returned,
    // when a reference to the parameter would dangle.
    auto given = [](TextureFormat format) {
        return [format](FakeGpuAccessor& accessor) { accessor.TextureFormats[0x5A] = format; };
    };
    // An integer format is kept with the image and marked UndeclaredFormat. A float format changes
    // nothing, since float texels are what a formatless image has by default; an Unknown format
    // falls back to the same default but is logged.
    ExpectEmitted({
        {"an unsigned load",
         SuldP(8, 4, S2, 0xF, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5",
          "r8, r9, r10, r11 = " + Image("ImageLoad", "Texture2D", "R32Uint", "UndeclaredFormat", 1) + " #15 %0, %1"},
         given(TextureFormat::R32Uint)},
        {"a signed store",
         SustP(4, 0, S2, 0x3, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r4", "%3 = Copy r5",
          Image("ImageStore", "Texture2D", "R32G32Sint", "UndeclaredFormat", 1) + " %0, %1, %2, %3"},
         given(TextureFormat::R32G32Sint)},
        {"a float format leaves the image as it was",
         SuldP(8, 4, S2, 0x1, 0x5A),
         {"%0 = Copy r4", "%1 = Copy r5",
          "r8 = " + Image("ImageLoad", "Texture2D", "Unknown", "None", 1) + " #1 %0, %1"},
         given(TextureFormat::R16G16Float)},
        {"no format from the host: float texels, and a note",
         SustP(4, 0, S2, 0x1, 0x5A),
         {"%0 = Copy r0", "%1 = Copy r1", "%2 = Copy r4",
          Image("ImageStore", "Texture2D", "Unknown", "None", 1) + " %0, %1, %2"},
         given(TextureFormat::Unknown),
         {"No format for image 90 from the host: its texels are read and written as floats."}},
    });
}

// Every access of one R32Uint image reaches the one binding the host binds. Loads and stores alone
// leave it formatless; an access that needs the format (an atomic, a typed store) declares it.
TEST(SurfaceTest, AccessesOfAnIntegerImageShareOneDeclaration) {
    const Word load = SuldP(8, 4, S2, 0xF, 0x5A);
    const Word store = SustP(8, 4, S2, 0x1, 0x5A);
    // Hides the Case of the enclosing namespace inside this test, as these rows hold several words
    // for one program.
    struct Case {
        const char* Name;
        std::vector<Word> Words;
        bool Undeclared;
    };
    // The order of the words matters. In the second row the atomic must change an image that a
    // load has already recorded; in the third the typed store declares the format first, and the
    // later formatless load must not undo it.
    const Case cases[] = {
        {"loads and stores", {load, store}, true},
        {"and an atomic", {load, Suatom(2, 4, 8, S2, 0, 6, 0x5A), store}, false},
        {"and a typed store", {SustD(4, 8, S2, 4, 0x5A), load}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Program program;
        program.Accessor.TextureFormats[0x5A] = TextureFormat::R32Uint;
        TestKit::MaxwellCode code;
        for (Word word : c.Words) {
            code.Add(word);
        }
        // The exit goes last, so that every word of the row comes before the program's end.
        code.Add(FlowMemoryTest::Exit());
        program.Emit(code);
        EXPECT_EQ(program.Accessor.CountQuestions("ReserveImageBinding"), 1u);
        const auto& images = program.Resources().Properties().Images();
        ASSERT_EQ(images.size(), 1u);
        const Shader::StructuredIr::TextureDefinition& image = images.begin()->second;
        EXPECT_EQ(image.Format, TextureFormat::R32Uint);
        // Format is R32Uint in all rows. The flag alone decides whether DeclaredFormat answers
        // with it or with Unknown.
        EXPECT_EQ(image.UndeclaredFormat, c.Undeclared);
        EXPECT_EQ(image.DeclaredFormat(), c.Undeclared ? TextureFormat::Unknown : TextureFormat::R32Uint);
        const std::vector<Shader::TextureDescriptor> descriptors = program.Resources().GetImageDescriptors();
        ASSERT_EQ(descriptors.size(), 1u);
        // The descriptor carries the real format even when the declaration leaves it out.
        EXPECT_EQ(descriptors[0].Format, TextureFormat::R32Uint);
    }
}

TEST(SurfaceTest, ImageProgramLoadsAndStoresTexels) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/cs_image.bin", std::ios::binary);
    Program program;
    // istreambuf_iterator reads raw bytes and skips no whitespace, and the default-constructed {}
    // marks the end of the stream.
    program.EmitImage(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
    EXPECT_EQ(program.Accessor.LogLines, Strings());
    Strings images;
    const Strings lines = program.Lines();
    // Keeps just the lines with a 2D image operand, so the rest of the program's text is not
    // pinned down here.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(images),
                 [](const std::string& line) { return line.find("{Texture2D") != std::string::npos; });
    ASSERT_EQ(images.size(), 2u);
    // rfind with position 0 gives 0 only when the line starts with the text. The operands after
    // the mask are left open, as their temporary numbers depend on the code before them.
    EXPECT_EQ(
        images[0].rfind("r8, r9, r10, r11 = " + Image("ImageLoad", "Texture2D", "Unknown", "None", 1) + " #15 ", 0), 0u)
        << images[0];
    // The store goes to a second image, hence binding 2.
    EXPECT_EQ(images[1].rfind(Image("ImageStore", "Texture2D", "Unknown", "None", 2) + " ", 0), 0u) << images[1];
    // A store has no result, so each '%' is an operand: two coordinates and four components make
    // 6.
    EXPECT_EQ(std::count(images[1].begin(), images[1].end(), '%'), 6);
}

} // namespace
