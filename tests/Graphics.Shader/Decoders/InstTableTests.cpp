/*
 * Checks how InstTable turns a 64-bit instruction word into an InstOp, and the insertion rule that
 * settles overlapping patterns. Several tests go through GetOp: a 14-bit key is moved to the top
 * of a word, and the entry that comes back is compared by name, emitter or property flags. The
 * insertion tests instead fill small tables of their own through a test-only accessor, where the
 * order of the Add calls is part of what is checked. The rest cover the target address computed
 * from an op's address and raw word, and the numbers and printed names of InstName.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/Instructions/InstEmitters.h"

namespace Shader::Decoders {

// Reaches the table's private construction so the insertion rule can be tried on small tables.
struct InstTableTestAccess {
    using Table = InstTable::Table;

    static void Add(Table& table, std::string_view pattern, InstName name, InstEmitter emitter) {
        InstTable::Add(table, pattern, name, emitter, InstProps::None);
    }

    static InstName NameAt(const Table& table, std::uint32_t key) { return table[key].Name; }
    // Takes a null emitter as the mark of an unclaimed slot, just as the tests on GetOp do.
    static bool IsEmpty(const Table& table, std::uint32_t key) { return table[key].Emitter == nullptr; }
};

} // namespace Shader::Decoders

using namespace Shader::Decoders;
namespace Emit = Shader::Instructions;

namespace {

// Bit 13 of the key becomes bit 63 and bit 0 becomes bit 50. The cast comes first, since a shift
// by 50 on a 32-bit value is undefined.
std::uint64_t WordOfKey(std::uint32_t key) {
    return std::uint64_t{key} << 50;
}

// The other 4122 slots have to be empty in full: a null emitter must go together with Invalid and
// None, so a half-filled entry fails.
TEST(InstTableTests, FillsExactly12262Of16384Slots) {
    int filled = 0;
    for (std::uint32_t key = 0; key < 16384; key++) {
        InstOp op = InstTable::GetOp(0, WordOfKey(key));
        if (op.Emitter != nullptr) {
            filled++;
            EXPECT_NE(op.Name, InstName::Invalid);
        } else {
            EXPECT_EQ(op.Name, InstName::Invalid);
            EXPECT_EQ(op.Props, InstProps::None);
        }
    }
    EXPECT_EQ(filled, 12262);
}

TEST(InstTableTests, WordsInEmptySlotsAreInvalidAndKeepAddressAndWord) {
    for (std::uint64_t word : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) {
        InstOp op = InstTable::GetOp(0x1238, word);
        EXPECT_EQ(op.Name, InstName::Invalid);
        EXPECT_EQ(op.Emitter, nullptr);
        EXPECT_EQ(op.Props, InstProps::None);
        EXPECT_EQ(op.Address, 0x1238u);
        EXPECT_EQ(op.RawOpCode, word);
    }
}

TEST(InstTableTests, OnlyTheTop14BitsSelectTheEntry) {
    InstOp op = InstTable::GetOp(8, WordOfKey(0b11100010010000) | 0x0003FFFFFFFFFFFFull);
    EXPECT_EQ(op.Name, InstName::Bra);
    EXPECT_EQ(op.Props, InstProps::Bra);
    EXPECT_EQ(op.Emitter, &Emit::Bra);
    EXPECT_EQ(op.RawOpCode, WordOfKey(0b11100010010000) | 0x0003FFFFFFFFFFFFull);
}

struct KeyCase {
    std::uint32_t Key;
    InstName Name;
    InstEmitter Emitter;
};

TEST(InstTableTests, ExampleKeysDecodeAsTheOverlapRulesSay) {
    // The binary digits read in the same order as a pattern's characters. 11101010110000 fits
    // SUATOM.CAS, 1110101x1xxxxx, and stays there because SUATOM wants a 0 in the tenth place and
    // SUATOM.CAS.B a 1 in the twelfth.
    const KeyCase cases[] = {
        {0b11100010010000, InstName::Bra, &Emit::Bra},
        {0b01011100100110, InstName::Mov, &Emit::MovR},
        // SUATOM.CAS keeps only the slots that no more specific pattern claims.
        {0b11101010100000, InstName::Suatom, &Emit::Suatom},
        {0b11101010101101, InstName::Suatom, &Emit::Suatom},
        {0b11101011100000, InstName::SuatomB2, &Emit::SuatomB2},
        {0b11101010110100, InstName::SuatomCasB, &Emit::SuatomCasB},
        {0b11101010110000, InstName::SuatomCas, &Emit::SuatomCas},
        {0b11101011110000, InstName::SuatomCas, &Emit::SuatomCas},
        {0b11101011111100, InstName::Cctlt, &Emit::Cctlt},
        {0b11101011111010, InstName::Cctlt, &Emit::Cctlt},
        {0b11101011111000, InstName::Out, &Emit::OutC},
        {0b11101011111110, InstName::Red, &Emit::Red},
        // TXD.B is added after TXD and is more specific, so it takes the slots with bit 54 set.
        {0b11011110000000, InstName::Txd, &Emit::Txd},
        {0b11011110010000, InstName::TxdB, &Emit::TxdB},
        {0b11011110011000, InstName::TxdB, &Emit::TxdB},
        // The 32-bit-immediate HFMA2 has no name of its own.
        {0b00101000000000, InstName::Hfma2, &Emit::Hfma232i},
        {0b01011011111110, InstName::Shf, &Emit::ShfLR},
        {0b00111000111110, InstName::Shf, &Emit::ShfRI},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Key);
        InstOp op = InstTable::GetOp(0, WordOfKey(c.Key));
        EXPECT_EQ(op.Name, c.Name) << ToString(op.Name);
        EXPECT_EQ(op.Emitter, c.Emitter);
    }
}

TEST(InstTableTests, PredicateDestinationKindsSitInsidePdMask) {
    // Where the predicate destination of each row kind lies, read back through the mask.
    struct PdCase {
        std::uint32_t Key;
        InstProps Kind;
    } cases[] = {
        {0b01011011011000, InstProps::Pd},   // ISETP
        {0b01011100010000, InstProps::LPd},  // LOP
        {0b11101011000010, InstProps::SPd},  // SULD
        {0b11000000000000, InstProps::TPd},  // TEX
        {0b01010000110110, InstProps::VPd},  // VOTE
        {0b01011100000100, InstProps::None}, // IADD
    };
    for (const PdCase& c : cases) {
        InstOp op = InstTable::GetOp(0, WordOfKey(c.Key));
        // Masking has to leave exactly the listed kind. For ISETP the full set also holds Pdn and
        // Ps, so a result equal to Pd shows that those two lie outside PdMask.
        EXPECT_EQ(op.Props & InstProps::PdMask, c.Kind) << ToString(op.Name);
    }
    InstOp isetp = InstTable::GetOp(0, WordOfKey(0b01011011011000));
    EXPECT_TRUE(HasFlag(isetp.Props, InstProps::Pdn | InstProps::Ps | InstProps::Ra | InstProps::Rb));
    EXPECT_FALSE(HasFlag(isetp.Props, InstProps::Rd));
}

TEST(InstTableTests, InsertionKeepsTheMoreSpecificPatternAndTheFirstOfEquals) {
    using Access = InstTableTestAccess;
    auto table = std::make_unique<Access::Table>();
    // General first, then specific: the specific row takes its slots.
    Access::Add(*table, "0000000000000x", InstName::Iadd, &Emit::IaddR);
    // Key 1 fits both patterns. The new one has no free bit against one, so it replaces Iadd there
    // and leaves key 0 alone.
    Access::Add(*table, "00000000000001", InstName::Imad, &Emit::ImadR);
    EXPECT_EQ(Access::NameAt(*table, 0), InstName::Iadd);
    EXPECT_EQ(Access::NameAt(*table, 1), InstName::Imad);
    // Specific first, then general: the specific row keeps its slot.
    Access::Add(*table, "00000000000110", InstName::Lop, &Emit::LopR);
    // Covers keys 4 to 7. Key 6 already belongs to a pattern with no free bits, so this one, with
    // two, fills only 4, 5 and 7.
    Access::Add(*table, "000000000001xx", InstName::Shl, &Emit::ShlR);
    EXPECT_EQ(Access::NameAt(*table, 0b100), InstName::Shl);
    EXPECT_EQ(Access::NameAt(*table, 0b110), InstName::Lop);
    EXPECT_EQ(Access::NameAt(*table, 0b111), InstName::Shl);
    // Equal free-bit counts: the first row added wins.
    Access::Add(*table, "0000000010000x", InstName::Popc, &Emit::PopcR);
    // The two patterns cover keys 32 and 33, and keys 33 and 35. The shared key 33 stays with
    // Popc, while 35 was empty and goes to Flo.
    Access::Add(*table, "000000001000x1", InstName::Flo, &Emit::FloR);
    EXPECT_EQ(Access::NameAt(*table, 0b100001), InstName::Popc);
    EXPECT_EQ(Access::NameAt(*table, 0b100011), InstName::Flo);
    // Only the first 14 characters count, and characters other than 1 and x read as 0.
    Access::Add(*table, "1-.0000000000011111111", InstName::Sel, &Emit::SelR);
    // Only the leading 1 sets a bit, which gives key 8192. The trailing 1s are dropped, so key
    // 8193 is still empty.
    EXPECT_EQ(Access::NameAt(*table, 0b10000000000000), InstName::Sel);
    EXPECT_TRUE(Access::IsEmpty(*table, 0b10000000000001));
}

TEST(InstTableTests, PatternShorterThan14CharactersIsRejected) {
    auto table = std::make_unique<InstTableTestAccess::Table>();
    try {
        // The pattern has 13 characters, one short. The FAIL after it is reached only if Add
        // returns without throwing.
        InstTableTestAccess::Add(*table, "0101110000010", InstName::Iadd, &Emit::IaddR);
        FAIL() << "no exception";
    } catch (const Common::Exception& e) {
        EXPECT_EQ(e.Kind(), "ArgumentOutOfRangeException");
    }
}

TEST(InstTableTests, AbsoluteAddressAddsTheSigned24BitOffsetToTheNextInstruction) {
    struct AddressCase {
        std::uint64_t Address;
        std::uint32_t Offset; // bits 20..43
        std::uint64_t Expected;
    } cases[] = {
        {0x108, 0xFFFFF8, 0x108},
        {0x108, 0x000010, 0x120},
        {0x108, 0x7FFFFF, 0x108 + 8 + 0x7FFFFF},
        {0x108, 0x800000, 0x110 - 0x800000ull},
        {0x0, 0xFFFFF0, 0xFFFFFFFFFFFFFFF8ull}, // wraps in 64 bits
    };
    // In the first case 0xFFFFF8 is -8 as a signed 24-bit number, and 0x108 + 8 - 8 gives 0x108
    // again. 0x7FFFFF and 0x800000 are the largest and the most negative offsets.
    for (const AddressCase& c : cases) {
        InstOp op{};
        op.Address = c.Address;
        // Neighbouring bits set so a wider or narrower read would show.
        op.RawOpCode = 0xFFF00000000FFFFFull | (std::uint64_t{c.Offset} << 20);
        EXPECT_EQ(op.GetAbsoluteAddress(), c.Expected) << std::hex << c.Offset;
    }
}

TEST(InstTableTests, InstructionNamesKeepTheirNumbersAndPrintAsMemberNames) {
    // Other code compares ranges of these numbers.
    EXPECT_EQ(static_cast<int>(InstName::Invalid), 0);
    EXPECT_EQ(static_cast<int>(InstName::Bra), 13);
    EXPECT_EQ(static_cast<int>(InstName::Shf), 121);
    EXPECT_EQ(static_cast<int>(InstName::Shf_4), 124);
    EXPECT_EQ(static_cast<int>(InstName::SuatomB), 134);
    EXPECT_EQ(static_cast<int>(InstName::Sust), 148);
    EXPECT_EQ(static_cast<int>(InstName::Tex), 150);
    EXPECT_EQ(static_cast<int>(InstName::TxqB), 168);
    EXPECT_EQ(static_cast<int>(InstName::Xmad), 180);
    EXPECT_EQ(ToString(InstName::Iadd), "Iadd");
    EXPECT_EQ(ToString(InstName::Shf_2), "Shf_2");
    EXPECT_EQ(ToString(InstName::Invalid), "Invalid");
    // 181 and 255 belong to no member, so the decimal number is printed instead of a name.
    EXPECT_EQ(ToString(static_cast<InstName>(181)), "181");
    EXPECT_EQ(ToString(static_cast<InstName>(255)), "255");
}

} // namespace
