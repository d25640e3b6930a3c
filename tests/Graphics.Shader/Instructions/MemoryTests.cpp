/*
 * Translates short programs of Maxwell load, store and atomic instructions and checks three
 * results: the text of the IR, the registers and memory left after running that IR, and the
 * messages logged for what cannot be translated. A test emits instruction words into a Program,
 * seeds a Machine with registers and memory, runs the one on the other and then compares; RunWords
 * does the same in one call, with a callback for the seeding. Expected values come from small
 * models in this file, a byte image read in little-endian order and a table of atomic operations,
 * so they do not depend on the translator.
 */
#include "FlowMemoryHarness.h"
#include "FlowMemoryWords.h"

#include "Graphics.Shader/Translation/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Shader::ShaderStage;
using Strings = std::vector<std::string>;

// Counts the lines that contain the text anywhere, not the occurrences, so a line holding it twice
// counts once. A short text such as "Global" therefore matches loads and stores alike.
std::size_t Count(const Strings& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The value must have no bits set above the field, and bits must lie between 1 and 32, or the
// shift below is undefined.
std::uint32_t SignExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    // Flipping the sign bit and subtracting it again borrows through the upper bits only when it
    // was set. For 8 bits, 0xFC becomes 0x7C and then 0x7C - 0x80 = 0xFFFFFFFC, while 0x7F becomes
    // 0xFF and then 0x7F again. Unsigned arithmetic makes the wrap well defined.
    return (value ^ sign) - sign;
}

// The value a load of the size gives for the bytes at address in a little-endian image.
std::uint32_t Small(const std::vector<std::uint8_t>& bytes, std::size_t address, int size) {
    // Sizes wider than a word fall into the default and give just one word, so callers step the
    // address by 4 for each element. Nothing checks the range: the address and the bytes after it
    // must lie inside the image.
    switch (size) {
    case U8:
        return bytes[address];
    case S8:
        return SignExtend(bytes[address], 8);
    case U16:
        return static_cast<std::uint32_t>(bytes[address] | (bytes[address + 1] << 8));
    case S16:
        return SignExtend(static_cast<std::uint32_t>(bytes[address] | (bytes[address + 1] << 8)), 16);
    default:
        // The top byte is cast before the shift because a byte promotes to signed int, where
        // shifting a value of 0x80 or more by 24 would reach the sign bit.
        return static_cast<std::uint32_t>(bytes[address] | (bytes[address + 1] << 8) | (bytes[address + 2] << 16) |
                                          (static_cast<std::uint32_t>(bytes[address + 3]) << 24));
    }
}

std::vector<std::uint8_t> Image(std::size_t words) {
    std::vector<std::uint8_t> bytes(words * 4);
    for (std::size_t i = 0; i < bytes.size(); i++) {
        // Since 37 is odd, 256 bytes in a row are all different, so a read from a wrong nearby
        // address gives a wrong value. The image starts 0x81, 0xA6, 0xCB, 0xF0, which makes word 0
        // equal to 0xF0CBA681. Many bytes have their top bit set, which sign extension needs to
        // show an effect.
        bytes[i] = static_cast<std::uint8_t>(0x81 + 37 * i);
    }
    return bytes;
}

TEST(MemoryTest, LdcReadsEverySizeAtAnyByteOffset) {
    const std::vector<std::uint8_t> bytes = Image(16);
    struct Case {
        std::uint32_t Base;
        std::int32_t Offset;
        int Size;
    };
    // Bytes 6 and 7 of the image are 0x5F and 0x84, so the signed byte loads cover both a positive
    // value and one that extends to 0xFFFFFF84. The negative offsets need a base register that
    // outweighs them: 9 - 1 reads byte 8.
    const Case cases[] = {
        {0, 6, U8},  {0, 6, S8},    {0, 7, S8},  {0, 10, U16},   {0, 2, S16},       {0, 12, B32},
        {4, 8, B64}, {32, -8, B32}, {9, -1, S8}, {0, 0x30, B64}, {0x20, 0x14, U16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.Base << " offset " << c.Offset << " size " << c.Size);
        Program program;
        // The same address is loaded twice, once as register plus offset and once from the zero
        // register with the whole address in the offset. Both paths must give the same value.
        program.Emit({Ldc(2, 1, c.Offset, 3, c.Size),
                      Ldc(5, 255, c.Offset + static_cast<std::int32_t>(c.Base), 3, c.Size), Exit()});
        Machine machine;
        // The machine keeps constant buffers as words, so the byte image is packed four bytes at a
        // time, 16 words for its 64 bytes.
        for (std::size_t w = 0; w < 16; w++) {
            machine.ConstantBuffers[{3, static_cast<std::int32_t>(w)}] = Small(bytes, 4 * w, B32);
        }
        machine.SetGpr(1, c.Base);
        program.Run(machine);
        // The sum is made in 32 bits so that a negative offset wraps back: 32 + 0xFFFFFFF8 is 24.
        // Widening the operands to 64 bits first would leave the carry in the address and index
        // far outside the image.
        const std::size_t address = c.Base + static_cast<std::uint32_t>(c.Offset);
        EXPECT_EQ(machine.Gpr[2], Small(bytes, address, c.Size));
        EXPECT_EQ(machine.Gpr[5], Small(bytes, address, c.Size));
        // Only the 64-bit load may write the second register. For the other sizes r3 must still be
        // 0, which catches a load that writes too much.
        EXPECT_EQ(machine.Gpr[3], c.Size == B64 ? Small(bytes, address + 4, B32) : 0u);
        EXPECT_TRUE(program.Accessor.LogLines.empty());
    }
}

TEST(MemoryTest, LdcAddressesTheBufferByVectorAndElement) {
    Program program;
    // Byte offset 6 lies in word 1, which is element 1 of vector 0, and starts at bit (6 & 3) * 8
    // = 16 of that word. The expected lines below compute these parts one after the other before
    // masking the byte.
    program.Emit({Ldc(2, 255, 6, 3, U8), Exit()});
    // The binding is taken from the resource manager after translation, because the IR names the
    // buffer by its binding and not by slot 3.
    const std::int32_t binding = program.Resources().GetConstantBufferBinding(3);
    const Strings lines = program.Lines();
    const Strings expected = {
        "%0 = Add 0x0, 0x6",
        "%1 = ShiftRightU32 %0, 0x2",
        "%2 = Add %1, 0x0",
        "%3 = ShiftRightU32 %2, 0x2",
        "%4 = BitwiseAnd %2, 0x3",
        "%5 = Load<ConstantBuffer> 0x" + std::to_string(binding) + ", 0x0, %3, %4",
        "%6 = BitwiseAnd %0, 0x3",
        "%7 = ShiftLeft %6, 0x3",
        "%8 = ShiftRightU32 %5, %7",
        "%9 = BitwiseAnd %8, 0xFF",
        "r2 = Copy %9",
    };
    // This must stop the test on failure, since the next line forms iterators up to this length.
    // The extra one is the label that opens the program, which the comparison skips; lines after
    // the expected ones are ignored.
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST(MemoryTest, LdcStopsAtTheZeroRegisterAndRejectsWideSizes) {
    Program program;
    // The first load has room for one word in r254, and its second would land in the zero
    // register, so it is dropped. The second load starts at the zero register and emits nothing.
    // Together they leave a single buffer load.
    program.Emit({Ldc(254, 255, 0, 3, B64), Ldc(255, 255, 0, 3, B64), Exit()});
    EXPECT_EQ(Count(program.Lines(), "Load<ConstantBuffer>"), 1u);
    EXPECT_EQ(Count(program.Lines(), "r254 = Copy"), 1u);

    for (int size : {B128, Size7}) {
        // The Program is used again, and the lines and log expected below hold only what this
        // latest Emit produced. A rejected load leaves just the label and the return.
        program.Emit({Ldc(2, 255, 0, 3, size), Exit()});
        EXPECT_EQ(program.Lines(), (Strings{"L0 = MarkLabel", "Return"}));
        EXPECT_EQ(program.Accessor.LogLines,
                  (Strings{size == B128 ? "Invalid LDC size: B128." : "Invalid LDC size: 7."}));
    }
}

TEST(MemoryTest, LdcWithARegisterSelectedSlotLoadsZero) {
    for (int mode : {2, 3}) {
        // The two buffer words are nonzero and r2 starts at 0x55, so the expected 0 cannot come
        // from reading either slot, nor from an instruction that was silently skipped and left the
        // register alone.
        WordsRun run = RunWords({Ldc(2, 1, 0, 3, B32, mode)}, [](Machine& m) {
            m.SetGpr(1, 0x00010004);
            m.SetGpr(2, 0x55);
            m.ConstantBuffers[{3, 1}] = 7;
            m.ConstantBuffers[{4, 1}] = 8;
        });
        EXPECT_EQ(run.State.Gpr[2], 0u);
        EXPECT_EQ(Count(run.Lines, "BitfieldExtractU32"), 1u);
        EXPECT_EQ(run.Log,
                  (Strings{"Constant buffer slot selected by a register is not supported; the load reads 0."}));
    }
}

// Stores then loads every size through local or shared memory and checks the words and values.
void CheckRoundTrip(bool shared) {
    const char* what = shared ? "shared" : "local";
    SCOPED_TRACE(what);
    // This loop and the comparisons below rely on the size constants being consecutive and ordered
    // from U8 up to B128, with the signed form right after the unsigned one of the same width.
    for (int size = U8; size <= B128; size++) {
        for (std::int32_t offset : {0, 1, 2, 3, 6, -4}) {
            const int bytes = size <= S8 ? 1 : size <= S16 ? 2 : size == B32 ? 4 : size == B64 ? 8 : 16;
            // Drops the offsets that would split an element across words. Bytes keep all six
            // offsets, halfwords keep 0, 2, 6 and -4, and wider sizes keep 0 and -4. A negative
            // offset passes too, because -4 % 4 is 0.
            if (offset % bytes != 0 && offset % 4 != 0) {
                continue;
            }
            if (size >= B32 && offset % 4 != 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "size " << size << " offset " << offset);
            Program program;
            // The store reads from r4 up and the load writes from r8 up at the same address, so
            // four words fit on each side without overlap, and r1 keeps the address for both.
            program.Emit({shared ? Sts(4, 1, offset, size) : Stl(4, 1, offset, size),
                          shared ? Lds(8, 1, offset, size) : Ldl(8, 1, offset, size), Exit()});
            // The machine keys its memory by resource id and word index, so the id the translator
            // assigned has to be known before the memory can be seeded.
            const std::int32_t id = shared ? program.Resources().SharedMemoryId() : program.Resources().LocalMemoryId();
            Machine machine;
            std::vector<std::uint8_t> image = Image(16);
            std::map<Machine::Address, std::uint32_t>& memory = shared ? machine.Shared : machine.Local;
            // Memory starts as the image, not as zeros, so that bytes next to a small store can be
            // seen to survive it.
            for (std::uint32_t w = 0; w < 16; w++) {
                memory[{static_cast<std::uint32_t>(id), w}] = Small(image, 4 * w, B32);
            }
            // Byte 20 leaves room on both sides: offset -4 reaches byte 16, and a 16-byte store at
            // offset 0 ends before byte 36, well inside the 64 bytes of the image.
            const std::uint32_t base = 0x14;
            machine.SetGpr(1, base);
            const std::uint32_t values[] = {0x89ABCDEF, 0x13579BDF, 0x02468ACE, 0xFEDCBA98};
            for (int i = 0; i < 4; i++) {
                machine.SetGpr(4 + i, values[i]);
            }
            program.Run(machine);

            // The reference: little-endian bytes of the stored elements over the image.
            const std::size_t address = base + static_cast<std::uint32_t>(offset);
            // Byte b of the store comes from register b / 4 and from bits 8 * (b % 4) of it. A
            // halfword at offset 6 changes bytes 26 and 27 to 0xEF and 0xCD and leaves the rest of
            // that word as it was.
            for (int b = 0; b < bytes; b++) {
                image[address + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(values[b / 4] >> (8 * (b % 4)));
            }
            // All 16 words are compared, not only the stored ones, so a store that spills into a
            // neighbour fails as well.
            for (std::uint32_t w = 0; w < 16; w++) {
                EXPECT_EQ((memory[{static_cast<std::uint32_t>(id), w}]), Small(image, 4 * w, B32)) << "word " << w;
            }
            const int elements = size == B64 ? 2 : size == B128 ? 4 : 1;
            for (int i = 0; i < elements; i++) {
                // The reference is read after the store was applied to it, with the size's own
                // extension: a signed byte load of the stored 0xEF must give 0xFFFFFFEF.
                EXPECT_EQ(machine.Gpr[8 + i], Small(image, address + 4 * static_cast<std::size_t>(i), size)) << i;
            }
            // The register after the last element must remain untouched, which bounds how many
            // registers a load writes.
            EXPECT_EQ(machine.Gpr[8 + elements], 0u);
        }
    }
}

TEST(MemoryTest, LocalStoresAndLoadsOfEverySizeRoundTrip) {
    CheckRoundTrip(false);
}

TEST(MemoryTest, SharedStoresAndLoadsOfEverySizeRoundTrip) {
    CheckRoundTrip(true);
}

TEST(MemoryTest, SmallLocalStoresMergeIntoTheirWordWhileSmallSharedStoresKeepTheByteAddress) {
    Program program;
    // The local store has to load the word, insert eight bits at the byte's position and write the
    // word back. The shared store instead passes the byte address and the whole register to a
    // 16-bit store operation. The expected lines fix this difference.
    program.Emit({Stl(4, 1, 1, U8), Sts(4, 1, 2, U16), Exit()});
    const std::string local = std::to_string(program.Resources().LocalMemoryId());
    const std::string shared = std::to_string(program.Resources().SharedMemoryId());
    const Strings lines = program.Lines();
    const Strings expected = {
        "%0 = Copy r1",
        "%1 = Add %0, 0x1",
        "%2 = ShiftRightU32 %1, 0x2",
        "%3 = BitwiseAnd %1, 0x3",
        "%4 = ShiftLeft %3, 0x3",
        "%5 = Load<LocalMemory> 0x" + local + ", %2",
        "%6 = BitwiseAnd r4, 0xFF",
        "%7 = BitfieldInsert %5, %6, %4, 0x8",
        "Store<LocalMemory> 0x" + local + ", %2, %7",
        "%8 = Copy r1",
        "%9 = Add %8, 0x2",
        "%10 = ShiftRightU32 %9, 0x2",
        "%11 = BitwiseAnd %9, 0x3",
        "%12 = ShiftLeft %11, 0x3",
        "Store<SharedMemory16> 0x" + shared + ", %9, r4",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

TEST(MemoryTest, WideAccessesStopAtTheZeroRegister) {
    // With r1 at 0x40 the first store starts at word 0x10, and offset 0x20 puts the last one at
    // word 0x18. That word starts as 0x77, so the zero expected there has to come from the store.
    WordsRun run = RunWords({Stl(253, 1, 0, B128), Ldl(253, 1, 0, B128), Stl(255, 1, 0x20, B64)}, [](Machine& m) {
        m.SetGpr(1, 0x40);
        m.SetGpr(253, 0xAAAA);
        m.SetGpr(254, 0xBBBB);
        m.Local[{0, 0x18}] = 0x77;
    });
    // Registers 253, 254, 253, 253 are stored; only 253 and 254 are loaded back.
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x10})], 0xAAAAu);
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x11})], 0xBBBBu);
    // Once the register index passes 254 the store does not read the zero register but repeats its
    // first register, so the last two words hold r253 again.
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x12})], 0xAAAAu);
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x13})], 0xAAAAu);
    // The load stops before the zero register instead of loading and discarding, so only two of
    // the four words are read.
    EXPECT_EQ(Count(run.Lines, "Load<LocalMemory>"), 2u);
    // A store from RZ writes zeros.
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x18})], 0u);
    EXPECT_EQ(run.State.Local[(Machine::Address{0, 0x19})], 0u);
}

TEST(MemoryTest, LoadsKeepTheAddressWhenTheDestinationOverwritesIt) {
    // The first word loaded overwrites the address register. The second word must still come from
    // the old address: 8 + 4 is word 3 of local memory, holding 200, whereas the new r1 of 100
    // would lead to address 104. The shared load repeats this with a nonzero offset, reading words
    // 1 and 2.
    WordsRun run = RunWords({Ldl(1, 1, 0, B64), Lds(5, 5, 4, B64)}, [](Machine& m) {
        m.SetGpr(1, 8);
        m.SetGpr(5, 0);
        m.Local[{0, 2}] = 100;
        m.Local[{0, 3}] = 200;
        m.Shared[{0, 1}] = 300;
        m.Shared[{0, 2}] = 400;
        m.Local[{0, 25}] = 999;
    });
    EXPECT_EQ(run.State.Gpr[1], 100u);
    EXPECT_EQ(run.State.Gpr[2], 200u);
    EXPECT_EQ(run.State.Gpr[5], 300u);
    EXPECT_EQ(run.State.Gpr[6], 400u);
}

TEST(MemoryTest, InvalidSizesAndStagesAreLoggedAndEmitNothing) {
    struct Case {
        ShaderStage Stage;
        Word Instruction;
        std::string Log;
    };
    const Case cases[] = {
        {ShaderStage::Compute, Ldl(2, 1, 0, Size7), "Invalid load size: 7."},
        {ShaderStage::Compute, Lds(2, 1, 0, Size7), "Invalid load size: 7."},
        {ShaderStage::Compute, Stl(2, 1, 0, Size7), "Invalid store size: 7."},
        {ShaderStage::Compute, Sts(2, 1, 0, Size7), "Invalid store size: 7."},
        {ShaderStage::Compute, Stg(2, 1, 0, Size7, true), "Invalid store size: 7."},
        {ShaderStage::Fragment, Lds(2, 1, 0, B32), "Lds instruction is not valid on \"Fragment\" stage."},
        {ShaderStage::Vertex, Sts(2, 1, 0, B32), "Sts instruction is not valid on \"Vertex\" stage."},
        {ShaderStage::Geometry, Atoms(2, 1, 3, 0, 0, 0), "Atoms instruction is not valid on \"Geometry\" stage."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        Program program;
        // The stage is set before Emit because it decides which instructions are accepted during
        // translation.
        program.Stage = c.Stage;
        program.Emit({Mov32i(7, 1), Exit()});
        // The same program without the tested instruction gives the line count to compare with. An
        // equal count later shows that the rejected instruction added nothing and that the move
        // after it was still translated.
        const std::size_t baseline = program.Lines().size();
        program.Emit({c.Instruction, Mov32i(7, 1), Exit()});
        EXPECT_EQ(program.Lines().size(), baseline);
        EXPECT_EQ(program.Accessor.LogLines, (Strings{c.Log}));
    }
}

TEST(MemoryTest, GlobalAccessesFormA64BitAddressFromARegisterPair) {
    struct Case {
        std::uint32_t Low;
        std::uint32_t High;
        std::int32_t Offset;
        bool Extended;
    };
    // The cases cover a carry and a borrow between the halves: 0xAB:FFFFFFF8 + 0x10 is
    // 0xAC:00000008, and 0xAB:00000002 - 4 is 0xAA:FFFFFFFE. Without the extended form the sum
    // stays in 32 bits, so 0xFFFFFFFC + 8 is 4, and the 0xAB in the next register must have no
    // effect.
    const Case cases[] = {
        {0x1000, 0xAB, 0x10, true},   {0xFFFFFFF8, 0xAB, 0x10, true},  {8, 0xAB, -4, true},
        {2, 0xAB, -4, true},          {0x1000, 0xAB, -0x800000, true}, {0x1000, 0xAB, 0x10, false},
        {0xFFFFFFFC, 0xAB, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.High << ":" << c.Low << " offset " << std::dec << c.Offset
                                        << (c.Extended ? " E" : ""));
        WordsRun run =
            RunWords({Ldg(10, 4, c.Offset, B32, c.Extended), Stg(12, 4, c.Offset, B32, c.Extended)}, [&](Machine& m) {
                m.SetGpr(4, c.Low);
                m.SetGpr(5, c.High);
                m.SetGpr(12, 0x5EED);
            });
        // The sum of the 64-bit register pair (or the 32-bit register) and the sign-extended offset.
        const std::uint64_t base = c.Extended ? (static_cast<std::uint64_t>(c.High) << 32) | c.Low : c.Low;
        // The offset is widened as a signed number first, so a negative one becomes a 64-bit value
        // with all upper bits set and the addition borrows from the high word.
        const std::uint64_t address = base + static_cast<std::uint64_t>(static_cast<std::int64_t>(c.Offset));
        const std::uint64_t expected = c.Extended ? address : static_cast<std::uint32_t>(address);
        // Exactly one store must have happened before its address is checked; together the two
        // checks rule out a second write somewhere else.
        ASSERT_EQ(run.State.Stores.size(), 1u);
        EXPECT_EQ(run.State.GlobalWord(expected), 0x5EEDu);
    }
}

TEST(MemoryTest, GlobalLoadsAndStoresOfEverySize) {
    // The last size is loaded like a 128-bit access, four words, but has no store form, so the
    // loop emits only the load for it.
    for (int size = U8; size <= Size7; size++) {
        SCOPED_TRACE(size);
        const std::uint64_t base = 0x000000AB00001000ull;
        const std::int32_t offset = size <= S16 ? 6 : 0x10;
        Program program;
        std::vector<Word> words = {Ldg(20, 4, offset, size, true)};
        if (size != Size7) {
            // The store goes 0x100 bytes past the load, still inside the 0x800 bytes of the image,
            // so neither disturbs the bytes the other is checked against.
            words.push_back(Stg(12, 4, offset + 0x100, size, true));
        }
        TestKit::MaxwellCode code;
        for (const Word& word : words) {
            code.Add(word);
        }
        code.Add(Exit());
        program.Emit(code);
        Machine machine;
        std::vector<std::uint8_t> image = Image(0x200);
        // Global memory is keyed by byte address here, unlike local and shared memory, which hold
        // words. The image can be copied without packing.
        for (std::size_t b = 0; b < image.size(); b++) {
            machine.Global[base + b] = image[b];
        }
        machine.SetGpr(4, static_cast<std::uint32_t>(base));
        machine.SetGpr(5, static_cast<std::uint32_t>(base >> 32));
        const std::uint32_t values[] = {0x89ABCDEF, 0x13579BDF, 0x02468ACE, 0xFEDCBA98};
        for (int i = 0; i < 4; i++) {
            machine.SetGpr(12 + i, values[i]);
        }
        program.Run(machine);

        const int elements = size == B64 ? 2 : size >= B128 ? 4 : 1;
        for (int i = 0; i < elements; i++) {
            EXPECT_EQ(machine.Gpr[20 + i],
                      Small(image, static_cast<std::size_t>(offset) + 4 * static_cast<std::size_t>(i), size))
                << "element " << i;
        }
        EXPECT_EQ(machine.Gpr[20 + elements], 0u);
        if (size != Size7) {
            const int bytes = size <= S8 ? 1 : size <= S16 ? 2 : 4 * elements;
            // One byte more than the access is checked. The extra one must still hold the image,
            // so a one-byte store that wrote a whole word would fail on its second byte.
            for (int b = 0; b < bytes + 1; b++) {
                const std::uint64_t at =
                    base + static_cast<std::uint64_t>(offset) + 0x100 + static_cast<std::uint64_t>(b);
                const std::uint8_t expected = b < bytes ? static_cast<std::uint8_t>(values[b / 4] >> (8 * (b % 4)))
                                                        : image[static_cast<std::size_t>(at - base)];
                EXPECT_EQ(machine.Global[at], expected) << "byte " << b;
            }
        }
    }
}

TEST(MemoryTest, AGlobalLoadOfSeveralWordsUsesOneHighWord) {
    Program program;
    // The carry is found by comparing the low sum with the offset: a sum below the addend has
    // wrapped. The high word is computed once, as %3, and both loads use it, while only the low
    // word steps by 4.
    program.Emit({Ldg(8, 4, 0, B64, true), Exit()});
    const Strings lines = program.Lines();
    const Strings expected = {
        "%0 = Add r4, 0x0",
        "%1 = CompareLessU32 %0, 0x0",
        "%2 = ConditionalSelect %1, 0x1, 0x0",
        "%3 = Add r5, %2",
        "%4 = Copy r4",
        "%5 = Add %4, 0x0",
        "%6 = Load<GlobalMemory> %5, %3",
        "r8 = Copy %6",
        "%7 = Add %4, 0x4",
        "%8 = Load<GlobalMemory> %7, %3",
        "r9 = Copy %8",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

// Atomic operations against a model: (operation, size) -> the new value, or none when rejected.
std::optional<std::uint32_t> AtomicModel(int op, int size, std::uint32_t old, std::uint32_t value) {
    // Operations 0 to 2 and 5 to 8 are modelled, for the sizes 0 (unsigned) and 1 (signed).
    // Everything else gives no value, which callers read as memory unchanged and, where there is a
    // destination register, 0 in it.
    const bool known = op <= 2 || (op >= 5 && op <= 8);
    if (!known || size > 1) {
        return std::nullopt;
    }
    // Signedness matters only for minimum and maximum. For 0x80000010 and 0x20 the signed minimum
    // is 0x80000010, a negative number, while the unsigned minimum is 0x20.
    const auto s = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
    switch (op) {
    case 0:
        return old + value;
    case 1:
        return size == 1 ? (s(old) < s(value) ? old : value) : std::min(old, value);
    case 2:
        return size == 1 ? (s(old) > s(value) ? old : value) : std::max(old, value);
    case 5:
        return old & value;
    case 6:
        return old | value;
    case 7:
        return old ^ value;
    // Only operation 8 can get here, since the check at the top has turned away the others. It
    // replaces the old value.
    default:
        return value;
    }
}

std::string OpName(int op) {
    static const char* const Names[] = {"Add", "Min", "Max", "Inc", "Dec", "And", "Or", "Xor", "Exch", "9", "Safeadd"};
    // The log shows operations from 11 up as plain numbers, and so does entry 9 of the table. The
    // bound also keeps the index inside the array.
    return op < 11 ? Names[op] : std::to_string(op);
}

std::string SizeName(int size) {
    static const char* const Names[] = {"U32", "S32", "U64", "F32FtzRn", "F16x2FtzRn", "S64", "6", "7"};
    // The table has eight entries and no bounds check, so the size must lie between 0 and 7.
    return Names[size];
}

TEST(MemoryTest, GlobalAtomicsAndReductionsUpdateMemoryOrLogWhatTheyCannotTranslate) {
    const std::uint64_t address = 0x000000AB00000F00ull;
    // The old value is negative as a signed number and large as an unsigned one, so signed and
    // unsigned minimum and maximum give opposite results for this pair.
    const std::uint32_t old = 0x80000010;
    const std::uint32_t value = 0x00000020;
    for (int op = 0; op < 16; op++) {
        for (int size = 0; size < 8; size++) {
            SCOPED_TRACE(testing::Message() << "op " << op << " size " << size);
            const std::optional<std::uint32_t> expected = AtomicModel(op, size, old, value);
            // ATOM: offset -4 (0xFFFFC sign-extended) from a register 4 bytes past the word.
            {
                Program program;
                program.Emit({Atom(8, 4, 6, 0xFFFFC, size, op, true), Exit()});
                Machine machine;
                machine.SetGlobalWord(address, old);
                machine.SetGpr(4, static_cast<std::uint32_t>(address) + 4);
                machine.SetGpr(5, static_cast<std::uint32_t>(address >> 32));
                machine.SetGpr(6, value);
                // A nonzero start value shows that a rejected atomic really writes 0 to its
                // destination and does not just leave it alone.
                machine.SetGpr(8, 0x1234);
                program.Run(machine);
                EXPECT_EQ(machine.GlobalWord(address), expected.value_or(old));
                EXPECT_EQ(machine.Gpr[8], expected ? old : 0u);
                Strings log;
                if (!expected) {
                    // The operation is judged before the size, so an unknown operation with a wide
                    // size logs only the message about the operation. The log must hold exactly
                    // one line in either case.
                    const bool known = op <= 2 || (op >= 5 && op <= 8);
                    log.push_back(known ? "Invalid reduction type: " + SizeName(size) + "."
                                        : "Invalid atomic operation: " + OpName(op) + ".");
                }
                EXPECT_EQ(program.Accessor.LogLines, log);
            }
            // RED: three operation bits, and the offset is not sign-extended.
            if (op < 8) {
                Program program;
                program.Emit({Red(6, 4, 0x10, size, op, true), Exit()});
                Machine machine;
                machine.SetGlobalWord(address, old);
                machine.SetGpr(4, static_cast<std::uint32_t>(address) - 0x10);
                machine.SetGpr(5, static_cast<std::uint32_t>(address >> 32));
                machine.SetGpr(6, value);
                program.Run(machine);
                EXPECT_EQ(machine.GlobalWord(address), expected.value_or(old));
                // A reduction has no destination register to look at, so apart from memory the IR
                // itself is checked: a rejected one must leave no atomic operation behind.
                EXPECT_EQ(Count(program.Lines(), "Atomic"), expected ? 1u : 0u);
            }
        }
    }
}

TEST(MemoryTest, AtomAndRedOffsetsAreSigned20BitFields) {
    // Both ends of the range, the -4 and -8 a compiler writes for data[i - 1] and data[i - 2], and 0.
    const std::uint32_t fields[] = {0x7FFFF, 0x80000, 0xFFFFC, 0xFFFF8, 0xFFFFF, 0x00001, 0};
    // The base leaves room for the whole range: the lowest offset, -0x80000, gives 0xAB00080000
    // and the highest, 0x7FFFF, gives 0xAB0017FFFF. The high word stays 0xAB throughout.
    const std::uint64_t base = 0x000000AB00100000ull;
    for (const std::uint32_t field : fields) {
        for (const bool isRed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (isRed ? "RED " : "ATOM ") << std::hex << field);
            // Extending goes in two steps, from 20 to 32 bits and then as a signed number to 64.
            // Field 0xFFFFC becomes -4 and the address 0xAB000FFFFC; read as unsigned it would lie
            // almost a megabyte above the base.
            const auto offset = static_cast<std::int64_t>(static_cast<std::int32_t>(SignExtend(field, 20)));
            const std::uint64_t address = base + static_cast<std::uint64_t>(offset);
            Program program;
            program.Emit({isRed ? Red(6, 4, field, 0, 0, true) : Atom(8, 4, 6, field, 0, 0, true), Exit()});
            Machine machine;
            machine.SetGlobalWord(address, 40);
            machine.SetGpr(4, static_cast<std::uint32_t>(base));
            machine.SetGpr(5, static_cast<std::uint32_t>(base >> 32));
            machine.SetGpr(6, 2);
            program.Run(machine);
            // The word 40 was placed only at the expected address, so 42 there shows that the
            // addition of 2 hit it.
            EXPECT_EQ(machine.GlobalWord(address), 42u);
        }
    }
}

TEST(MemoryTest, SharedAtomicsAddressWordsAndRejectWideSizes) {
    for (int op : {0, 1, 2, 5, 6, 7, 8}) {
        for (int sizeCode = 0; sizeCode < 4; sizeCode++) {
            SCOPED_TRACE(testing::Message() << "op " << op << " size code " << sizeCode);
            Program program;
            // Word (0x20 >> 2) + offset -3 = 5.
            program.Emit({Atoms(8, 4, 6, 0x3FFFFD, sizeCode, op), Exit()});
            const std::uint32_t id = static_cast<std::uint32_t>(program.Resources().SharedMemoryId());
            Machine machine;
            // Added to 7 this gives 0xFFFFFFF7. As a signed number it is -16, so the signed
            // maximum is 7 while the unsigned maximum is the old value.
            const std::uint32_t old = 0xFFFFFFF0;
            machine.Shared[{id, 5}] = old;
            machine.SetGpr(4, 0x20);
            machine.SetGpr(6, 7);
            program.Run(machine);
            // The shared form has a two-bit size code that differs from the numbering used by the
            // model and the names. Codes 2 and 3 stand for sizes 2 and 5, the 64-bit ones, which
            // the model rejects.
            const int size = sizeCode == 2 ? 2 : sizeCode == 3 ? 5 : sizeCode;
            const std::optional<std::uint32_t> expected = AtomicModel(op, size, old, 7);
            EXPECT_EQ((machine.Shared[{id, 5}]), expected.value_or(old));
            EXPECT_EQ(machine.Gpr[8], expected ? old : 0u);
            EXPECT_EQ(program.Accessor.LogLines,
                      expected ? Strings{} : Strings{"Invalid reduction type: " + SizeName(size) + "."});
        }
    }
}

// Generic LD and ST address global memory exactly like LDG and STG: the same sizes, a signed
// offset (32-bit here) and the 64-bit register pair under .E.
TEST(MemoryTest, GenericLoadsAndStoresAreGlobalAccesses) {
    struct Case {
        int Size;
        std::int32_t Offset;
        bool Extended;
    };
    // The offsets include negative ones and 0x123458, which is too large for 20 bits. The last
    // case repeats the first without the extended form, so the two differ only in how the address
    // is built.
    const Case cases[] = {{B32, 0x10, true}, {B32, -8, true},     {U8, 5, true},         {S16, 6, true},
                          {B64, 0x20, true}, {B128, -0x40, true}, {B32, 0x123458, true}, {B32, 0x10, false}};
    const std::uint64_t base = 0x000000AB00200000ull;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.Size << " offset " << c.Offset << (c.Extended ? " E" : ""));
        Program program;
        program.Emit(
            {Ld(20, 4, c.Offset, c.Size, c.Extended), St(12, 4, c.Offset + 0x200, c.Size, c.Extended), Exit()});
        Machine machine;
        // Without the extended form only the low register counts, so the access goes to 0x00200000
        // even though the high register still holds 0xAB.
        const std::uint64_t regionBase = c.Extended ? base : static_cast<std::uint32_t>(base);
        const std::uint64_t at = regionBase + static_cast<std::uint64_t>(static_cast<std::int64_t>(c.Offset));
        std::vector<std::uint8_t> image = Image(4);
        // The image is laid down at the accessed address itself, not at the base. Element i is
        // therefore read at 4 * i, whatever the offset of the case is.
        for (std::size_t b = 0; b < image.size(); b++) {
            machine.Global[at + b] = image[b];
        }
        machine.SetGpr(4, static_cast<std::uint32_t>(base));
        machine.SetGpr(5, static_cast<std::uint32_t>(base >> 32));
        const std::uint32_t values[] = {0x89ABCDEF, 0x13579BDF, 0x02468ACE, 0xFEDCBA98};
        for (int i = 0; i < 4; i++) {
            machine.SetGpr(12 + i, values[i]);
        }
        program.Run(machine);
        const int elements = c.Size == B64 ? 2 : c.Size == B128 ? 4 : 1;
        for (int i = 0; i < elements; i++) {
            EXPECT_EQ(machine.Gpr[20 + i], Small(image, 4 * static_cast<std::size_t>(i), c.Size)) << "element " << i;
        }
        const int bytes = c.Size <= S8 ? 1 : c.Size <= S16 ? 2 : 4 * elements;
        for (int b = 0; b < bytes; b++) {
            EXPECT_EQ(machine.Global[at + 0x200 + static_cast<std::uint64_t>(b)],
                      static_cast<std::uint8_t>(values[b / 4] >> (8 * (b % 4))))
                << "byte " << b;
        }
        EXPECT_TRUE(program.Accessor.LogLines.empty());
    }

    // A predicate operand of its own is not translated: the access is dropped with a note.
    Program program;
    program.Emit({Ld(20, 4, 0, B32, true, 2), St(12, 4, 0, B32, true, 3), Exit()});
    // The text matches both global loads and global stores, so a count of 0 covers the two dropped
    // accesses at once.
    EXPECT_EQ(Count(program.Lines(), "Global"), 0u);
    EXPECT_EQ(program.Accessor.LogLines, (Strings{"Shader instruction Ld with a predicate operand is not supported.",
                                                  "Shader instruction St with a predicate operand is not supported."}));
}

TEST(MemoryTest, CompareAndSwapReplacesOnlyAnEqualWordAndReturnsTheOldOne) {
    const std::uint64_t address = 0x000000AB00000F00ull;
    for (const bool equal : {true, false}) {
        SCOPED_TRACE(equal);
        const std::uint32_t old = 0x80000010;
        // Off by one in the lowest bit is enough to differ, so a comparison that looked at only
        // part of the word's upper bits would be caught.
        const std::uint32_t compare = equal ? old : old + 1;
        // Global: 64-bit address 8 bytes past the word, offset -8.
        {
            Program program;
            program.Emit({AtomCas(8, 4, 6, 0xFFFF8, true), Exit()});
            Machine machine;
            machine.SetGlobalWord(address, old);
            machine.SetGpr(4, static_cast<std::uint32_t>(address) + 8);
            machine.SetGpr(5, static_cast<std::uint32_t>(address >> 32));
            machine.SetGpr(6, compare);
            // The operand names r6, and the replacement is taken from the register after it: r6 is
            // compared and r7 is written on a match.
            machine.SetGpr(7, 0x5EED);
            program.Run(machine);
            EXPECT_EQ(machine.GlobalWord(address), equal ? 0x5EEDu : old);
            // The old word is returned whether or not the swap happened, so the destination alone
            // does not tell a program which it was.
            EXPECT_EQ(machine.Gpr[8], old);
        }
        // Shared: word (0x20 >> 2) + offset -3 = 5.
        {
            Program program;
            program.Emit({AtomsCas(8, 4, 6, 0x3FFFFD), Exit()});
            const auto id = static_cast<std::uint32_t>(program.Resources().SharedMemoryId());
            Machine machine;
            machine.Shared[{id, 5}] = old;
            machine.SetGpr(4, 0x20);
            machine.SetGpr(6, compare);
            machine.SetGpr(7, 0x5EED);
            program.Run(machine);
            EXPECT_EQ((machine.Shared[{id, 5}]), equal ? 0x5EEDu : old);
            EXPECT_EQ(machine.Gpr[8], old);
        }
    }

    // The shared 64-bit form is not translated: a note, and 0 in the destination as for other atomics.
    Program program;
    program.Emit({AtomsCas(9, 4, 6, 0, 1), Exit()});
    Machine machine;
    machine.SetGpr(9, 0x1234);
    program.Run(machine);
    EXPECT_EQ(machine.Gpr[9], 0u);
    EXPECT_EQ(program.Accessor.LogLines, (Strings{"Shader instruction AtomsCas.64 is not supported."}));
}

TEST(MemoryTest, GlobalCompareAndSwapOn64BitsReplacesOnlyAnEqualPair) {
    // The pair at 0xAB00000F00 is compared with r6:r7 and replaced by r8:r9; the old pair goes to
    // r12:r13. A difference in either word leaves memory alone.
    const std::uint64_t address = 0x000000AB00000F00ull;
    // Both words have their top bit set and differ from each other, so swapped halves or a
    // comparison of one word alone would show up in the cases below.
    const std::uint32_t oldLow = 0xFFFFFFFF, oldHigh = 0x80000010;
    struct Case {
        std::uint32_t CompareLow, CompareHigh;
        bool Swaps;
    };
    for (const Case& c :
         {Case{oldLow, oldHigh, true}, Case{oldLow, oldHigh + 1, false}, Case{oldLow - 1, oldHigh, false}}) {
        // Gives the cases distinct trace numbers: 0 when both words match, 1 when the high word
        // differs and 2 when the low word differs.
        SCOPED_TRACE(c.CompareHigh - oldHigh + 2 * (oldLow - c.CompareLow));
        Program program;
        // The destination pair r12:r13 stays clear of the address in r4:r5, the comparison in
        // r6:r7 and the replacement in r8:r9. The base is set 8 bytes too high to make up for the
        // offset of -8.
        program.Emit({AtomCas(12, 4, 6, 0xFFFF8, true, 1), Exit()});
        Machine machine;
        machine.SetGlobalWord(address, oldLow);
        machine.SetGlobalWord(address + 4, oldHigh);
        machine.SetGpr(4, static_cast<std::uint32_t>(address) + 8);
        machine.SetGpr(5, static_cast<std::uint32_t>(address >> 32));
        machine.SetGpr(6, c.CompareLow);
        machine.SetGpr(7, c.CompareHigh);
        machine.SetGpr(8, 0x5EED0001);
        machine.SetGpr(9, 0x5EED0002);
        program.Run(machine);
        EXPECT_EQ(machine.GlobalWord(address), c.Swaps ? 0x5EED0001u : oldLow);
        EXPECT_EQ(machine.GlobalWord(address + 4), c.Swaps ? 0x5EED0002u : oldHigh);
        EXPECT_EQ(machine.Gpr[12], oldLow);
        EXPECT_EQ(machine.Gpr[13], oldHigh);
        EXPECT_TRUE(program.Accessor.LogLines.empty());
    }
}

} // namespace
