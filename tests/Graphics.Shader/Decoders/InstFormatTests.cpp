/*
 * Feeds hand-built and listed instruction words to the format views and checks the values their
 * accessors return. The early tests set chosen bits with Bit and Bits to pin down split fields,
 * neighbouring fields and flags whose position differs between formats. The later ones check how
 * enumerations print, and that named enumeration members match the codes found in real instruction
 * words. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/Decoders/InstFormats.h"

using namespace Shader::Decoders;

namespace {

// The argument must be 0 to 63, as shifting a 64-bit value by 64 or more is undefined.
constexpr std::uint64_t Bit(int n) {
    return std::uint64_t{1} << n;
}
// The value is not masked to a width, so it must fit the field meant: Bits(20, 0x7FFFF) fills bits
// 20 to 38 and one more bit would land in bit 39.
constexpr std::uint64_t Bits(int lo, std::uint64_t value) {
    return value << lo;
}

// The low 19 bits come from bits 20 to 38 and bit 56 supplies bit 19, so 0x7FFFF joined with
// 0x80000 gives 0xFFFFF. A sign-extending accessor would return -1 for the first word and fail,
// which leaves any sign handling to the code that calls Imm20.
TEST(InstFormatTests, Imm20TakesBit56AsItsTopBitAndStaysUnsigned) {
    std::uint64_t low19 = Bits(20, 0x7FFFF);
    EXPECT_EQ(InstIaddI(low19 | Bit(56)).Imm20(), 0xFFFFF);
    EXPECT_EQ(InstIaddI(low19).Imm20(), 0x7FFFF);
    // Bit 39 (past the low run) and the bits around bit 56 play no part.
    EXPECT_EQ(InstShlI(Bit(56) | Bit(39) | Bit(55) | Bit(57)).Imm20(), 0x80000);
    EXPECT_EQ(InstShlI(Bits(20, 2)).Imm20(), 2);
}

// The run is bits 30 to 38, worth up to 511, and bit 56 adds 512, which makes 1023 with both. The
// last check fills bits 20 to 29 and bit 39, just outside the run on both sides, and must read 0.
TEST(InstFormatTests, BimmH1TakesBit56AsItsBit9) {
    std::uint64_t low9 = Bits(30, 0x1FF);
    EXPECT_EQ(InstHadd2I(low9).BimmH1(), 511);
    EXPECT_EQ(InstHadd2I(low9 | Bit(56)).BimmH1(), 1023);
    EXPECT_EQ(InstHfma2I(Bit(56)).BimmH1(), 512);
    EXPECT_EQ(InstHset2I(Bits(20, 0x3FF) | Bit(39)).BimmH1(), 0);
}

// The split bit weighs 4, above a two-bit run. For IDstFmt the word gives 2 from bits 8 and 9 plus
// 4 from bit 12, so S32 and U32 differ in bit 12 alone. The source format does the same with bits
// 10, 11 and 13, where 3 + 4 makes 7.
TEST(InstFormatTests, IntegerFormatsJoinTheirTwoBitsWithTheSplitBit) {
    std::uint64_t word = Bits(8, 2) | Bit(12);
    EXPECT_EQ(InstF2iR(word).IDstFmt(), IDstFmt::S32);
    EXPECT_EQ(InstF2iR(Bits(8, 2)).IDstFmt(), IDstFmt::U32);
    EXPECT_EQ(InstI2iR(word).IDstFmt(), ISrcDstFmt::S32);
    EXPECT_EQ(InstI2iR(Bits(10, 1) | Bit(13)).ISrcFmt(), ISrcDstFmt::S16);
    EXPECT_EQ(static_cast<int>(InstI2fR(Bits(10, 3) | Bit(13)).ISrcFmt()), 7);
    // Rounding skips a bit: the run is bits 39 and 40 and the joined bit is 42, so this word reads
    // 1 + 4 = 5. The next check shows that bit 41 in between has no effect.
    EXPECT_EQ(static_cast<int>(InstF2fR(Bits(39, 1) | Bit(42)).RoundMode()), 5);
    EXPECT_EQ(static_cast<int>(InstF2fR(Bit(41)).RoundMode()), 0);
}

// The selects have a three-bit run, so their split bit weighs 8: 1 + 8 = 9 for ASelect with bit
// 48, and 7 + 8 = 15 for BSelect with bit 49. The comparison has a two-bit run at bit 43, so bit
// 47 weighs 4 there, giving Gt alone and T when the run is full.
TEST(InstFormatTests, VideoSelectsAndComparisonJoinTheirSplitBits) {
    EXPECT_EQ(static_cast<int>(InstVmad(Bits(36, 1) | Bit(48)).ASelect()), 9);
    EXPECT_EQ(static_cast<int>(InstVmad(Bits(28, 7) | Bit(49)).BSelect()), 15);
    EXPECT_EQ(static_cast<int>(InstVsetp(Bits(36, 1)).ASelect()), 1);
    EXPECT_EQ(InstVsetp(Bits(43, 3) | Bit(47)).VComp(), IComp::T);
    EXPECT_EQ(InstVsetp(Bit(47)).VComp(), IComp::Gt);
}

// The accessors return the raw fields: 0x10 placed at bit 20 comes back as 16, with no scaling.
TEST(InstFormatTests, ConstantBufferOperandIsSlotAndWordOffset) {
    std::uint64_t word = Bits(34, 3) | Bits(20, 0x10) | Bits(8, 5) | 7;
    InstIaddC op(word);
    EXPECT_EQ(op.CbufSlot(), 3);
    EXPECT_EQ(op.CbufOffset(), 16);
    EXPECT_EQ(op.Ra(), 5);
    EXPECT_EQ(op.Rd(), 7);
    // Offset (bits 20 to 33) and slot (bits 34 to 38) touch each other. Both are filled here, and
    // each accessor must still return its own maximum without bits from the other.
    EXPECT_EQ(InstFaddC(Bits(20, 0x3FFF) | Bits(34, 0x1F)).CbufOffset(), 0x3FFF);
    EXPECT_EQ(InstFaddC(Bits(20, 0x3FFF) | Bits(34, 0x1F)).CbufSlot(), 0x1F);
}

// The immediate occupies bits 20 to 51 in these forms, which covers bit 47, where formats such as
// InstFaddR keep WriteCC. The flag therefore sits at bit 52, the first one above the immediate.
TEST(InstFormatTests, ThirtyTwoBitImmediateFormsWriteConditionCodesFromBit52) {
    EXPECT_TRUE(InstIadd32i(Bit(52)).WriteCC());
    // Every bit but 52 is set, so a read from any other position would show up as true.
    EXPECT_FALSE(InstIadd32i(~Bit(52)).WriteCC());
    EXPECT_TRUE(InstFadd32i(Bit(52)).WriteCC());
    EXPECT_TRUE(InstFfma32i(Bit(52)).WriteCC());
    EXPECT_TRUE(InstFmul32i(Bit(52)).WriteCC());
    EXPECT_TRUE(InstIscadd32i(Bit(52)).WriteCC());
    EXPECT_TRUE(InstLop32i(Bit(52)).WriteCC());
    EXPECT_EQ(InstIadd32i(Bits(20, 0xFFFFFFFF)).Imm32(), 0xFFFFFFFFu);
    // Bits 19 and 52 border the immediate on either side and must not leak into it.
    EXPECT_EQ(InstIadd32i(Bits(20, 0x12345678) | Bit(19) | Bit(52)).Imm32(), 0x12345678u);
}

// One flag accessor and the instruction bit it must read. Read is a plain function pointer, so
// rows for unrelated format types can share one array.
struct FlagCase {
    const char* Name;
    int Bit;
    bool (*Read)(std::uint64_t word);
};

// Builds a row from a format, an accessor name and a bit number. The stringized names form the
// failure label, such as InstFaddR::NegA, and the lambda captures nothing, which is what lets it
// convert to the function pointer.
#define FLAG(Format, Field, BitNumber)                                                                                 \
    FlagCase {                                                                                                         \
#Format "::" #Field, BitNumber, [](std::uint64_t w) { return Format(w).Field(); }                              \
    }

// A shared name does not mean a shared position: NegA is bit 48 in InstFaddR, 43 in InstFsetR and
// 56 in InstFadd32i. Even forms of one instruction differ, as X is bit 38 in InstXmadR and 54 in
// InstXmadC, so a position cannot be copied from one format to the next.
TEST(InstFormatTests, SameNamedFlagsSitWhereEachFormatPutsThem) {
    const FlagCase cases[] = {
        FLAG(InstFaddR, NegA, 48),    FLAG(InstFsetR, NegA, 43),    FLAG(InstFadd32i, NegA, 56),
        FLAG(InstIadd3R, NegA, 51),   FLAG(InstLeaR, NegA, 45),     FLAG(InstLeaHiR, NegA, 37),
        FLAG(InstLeaHiC, NegA, 56),   FLAG(InstLopR, NegA, 39),     FLAG(InstLop32i, NegA, 55),
        FLAG(InstHadd232i, NegA, 56), FLAG(InstMufu, NegA, 48),     FLAG(InstIadd3R, NegB, 50),
        FLAG(InstFaddR, WriteCC, 47), FLAG(InstXmadC, WriteCC, 47), FLAG(InstFfma32i, WriteCC, 52),
        FLAG(InstImadR, Hilo, 54),    FLAG(InstImulR, Hilo, 39),    FLAG(InstImad32i, Hilo, 53),
        FLAG(InstCset, BVal, 44),     FLAG(InstFsetR, BVal, 52),    FLAG(InstIsetR, BVal, 44),
        FLAG(InstPset, BVal, 44),     FLAG(InstHset2R, Bval, 49),   FLAG(InstHset2I, Bval, 53),
        FLAG(InstFaddR, Sat, 50),     FLAG(InstHadd2R, Sat, 32),    FLAG(InstHadd232i, Sat, 52),
        FLAG(InstFfma32i, Sat, 55),   FLAG(InstIadd32i, Sat, 54),   FLAG(InstIpa, Sat, 51),
        FLAG(InstVmad, Sat, 55),      FLAG(InstXmadR, X, 38),       FLAG(InstXmadC, X, 54),
        FLAG(InstXmadR, HiloB, 35),   FLAG(InstXmadC, HiloB, 52),   FLAG(InstXmadC, Psl, 55),
        FLAG(InstXmadC, Mrg, 56),     FLAG(InstLop3R, X, 38),       FLAG(InstImad32i, BSigned, 57),
        FLAG(InstAld, O, 32),         FLAG(InstIpa, Idx, 38),       FLAG(InstAst, Patch, 31),
    };
    for (const FlagCase& c : cases) {
        // The two checks together tie the flag to exactly one bit. The first fails if the accessor
        // reads elsewhere, the second if it also takes in another bit.
        EXPECT_TRUE(c.Read(Bit(c.Bit))) << c.Name;
        EXPECT_FALSE(c.Read(~Bit(c.Bit))) << c.Name;
    }
}

#undef FLAG

TEST(InstFormatTests, DecoderFieldsOfLdcAndAttributeInstructions) {
    // The 16-bit offset is full and ends at bit 35, directly below the slot at bit 36, so a wrong
    // width on either would change both values.
    InstLdc ldc(Bits(36, 1) | Bits(44, 2) | Bits(20, 0xFFFF) | Bits(8, 0x12));
    EXPECT_EQ(ldc.CbufSlot(), 1);
    EXPECT_EQ(ldc.AddressMode(), 2);
    EXPECT_EQ(ldc.Offset(), 0xFFFF);
    EXPECT_EQ(ldc.Ra(), 0x12);

    // An offset of 0x7FF fills bits 20 to 30 and must leave Patch, at bit 31, false. Size returns
    // the stored code, 3 here, which is one less than the number of components.
    InstAld ald(Bits(20, 0x7FF) | Bits(47, 3) | Bits(8, 0xFF) | Bits(39, 0x21));
    EXPECT_EQ(ald.Offset(), 0x7FF);
    EXPECT_EQ(ald.Size(), 3);
    EXPECT_FALSE(ald.Patch());
    EXPECT_EQ(ald.Ra(), 0xFF);

    InstAst ast(Bits(20, 0x80) | 0x0C | Bits(39, 0x21));
    EXPECT_EQ(ast.Offset(), 0x80);
    EXPECT_EQ(ast.Rb2(), 0x0C);
    EXPECT_EQ(ast.Rc(), 0x21);

    // Ten offset bits end at bit 37, just below the Idx flag at bit 38.
    InstIpa ipa(Bits(28, 0x3FF) | Bits(20, 0xF));
    EXPECT_EQ(ipa.Offset(), 0x3FF);
    EXPECT_EQ(ipa.Rb(), 0x0F);
}

// A value with a member prints as the member's name and a value without one prints as a decimal
// number, so unassigned codes read from a word still give usable text. Gaps inside a range count
// too: 9 has no AtomOp member although 10 is Safeadd.
TEST(InstFormatTests, EnumerationsPrintMemberNamesOrDecimalValues) {
    EXPECT_EQ(ToString(AtomOp::Safeadd), "Safeadd");
    EXPECT_EQ(static_cast<int>(AtomOp::Safeadd), 10);
    EXPECT_EQ(ToString(static_cast<AtomOp>(9)), "9");
    EXPECT_EQ(ToString(AtomSize::F16x2FtzRn), "F16x2FtzRn");
    EXPECT_EQ(ToString(BarOp::SyncAll), "SyncAll");
    EXPECT_EQ(ToString(static_cast<DstFmt>(0)), "0");
    EXPECT_EQ(ToString(FComp::Geu), "Geu");
    EXPECT_EQ(static_cast<int>(FComp::T), 15);
    EXPECT_EQ(ToString(HalfSelect::H1), "H1");
    EXPECT_EQ(ToString(static_cast<HalfSelect>(3)), "3");
    EXPECT_EQ(ToString(HalfSwizzle::H1H1), "H1H1");
    EXPECT_EQ(ToString(IComp::Ge), "Ge");
    EXPECT_EQ(ToString(IDstFmt::S64), "S64");
    EXPECT_EQ(ToString(static_cast<IDstFmt>(4)), "4");
    EXPECT_EQ(ToString(ISrcDstFmt::S8), "S8");
    EXPECT_EQ(ToString(static_cast<ISrcDstFmt>(3)), "3");
    EXPECT_EQ(ToString(static_cast<ISrcDstFmt>(7)), "7");
    EXPECT_EQ(ToString(LsSize2::B128), "B128");
    EXPECT_EQ(ToString(static_cast<LsSize2>(7)), "7");
    EXPECT_EQ(ToString(MufuOp::Sqrt), "Sqrt");
    EXPECT_EQ(static_cast<int>(MufuOp::Sqrt), 8);
    EXPECT_EQ(ToString(MultiplyScale::M2), "M2");
    EXPECT_EQ(ToString(OFmt::MrgH1), "MrgH1");
    EXPECT_EQ(ToString(OutType::EmitThenCut), "EmitThenCut");
    EXPECT_EQ(ToString(static_cast<OutType>(0)), "0");
    // The leading underscore is part of the identifier, as C++ names cannot start with a digit,
    // and the printed text keeps it.
    EXPECT_EQ(ToString(TexDim::_1d), "_1d");
    EXPECT_EQ(ToString(TexDim::ArrayCube), "ArrayCube");
    EXPECT_EQ(ToString(TexQuery::TexSamplerBorderColor), "TexSamplerBorderColor");
    EXPECT_EQ(static_cast<int>(TexQuery::TexSamplerBorderColor), 22);
    EXPECT_EQ(ToString(static_cast<TexQuery>(3)), "3");
    EXPECT_EQ(ToString(VoteMode::Eq), "Eq");
    EXPECT_EQ(ToString(XmadCop::Cbcc), "Cbcc");
    EXPECT_EQ(ToString(static_cast<XmadCop>(5)), "5");
    EXPECT_EQ(ToString(XmadCop2::Csfu), "Csfu");
    EXPECT_EQ(ToString(static_cast<XmadCop2>(4)), "4");
    EXPECT_EQ(ToString(static_cast<VectorSelect>(9)), "9");
    // The number is printed as signed, so a negative value keeps its minus sign.
    EXPECT_EQ(ToString(static_cast<BoolOp>(-3)), "-3");
    // T is a named member of Ccc and still prints as its number, unlike the members checked above.
    EXPECT_EQ(ToString(Ccc::T), "15");
}

// Brings values of different enumeration types to one signed integer type, so that a single Case
// struct can hold them all.
template <typename Enum> constexpr std::int64_t Code(Enum value) {
    return static_cast<std::int64_t>(value);
}

// Words of the test programs with the suffixes the disassembler printed for them: the member that
// carries a suffix's name must be the value the format reads from the word.
TEST(InstFormatTests, NamedCodesAreTheOnesTheListingsPrint) {
    struct Case {
        const char* Listing;
        std::int64_t Decoded;
        std::int64_t Named;
    };
    // Equal names can have different codes. In the f2f floor word bits 39 and 42 are set, so
    // RoundMode reads 1 + 4 = 5, while the f2i floor word has only bit 39 set and reads 1. That is
    // why the two formats are compared with IntegerRound and RoundMode2 in turn.
    const Case cases[] = {
        {"f2f f32 f32 round", Code(InstF2fR(0x5ca8040000670a0d).RoundMode()), Code(IntegerRound::Round)},
        {"f2f f32 f32 floor", Code(InstF2fR(0x5ca8048000670a0e).RoundMode()), Code(IntegerRound::Floor)},
        {"f2f f32 f32 ceil", Code(InstF2fR(0x5ca8050000670a0f).RoundMode()), Code(IntegerRound::Ceil)},
        {"f2f f32 f32 trunc", Code(InstF2fR(0x5ca8058000670a0c).RoundMode()), Code(IntegerRound::Trunc)},
        {"f2f f32 f64", Code(InstF2fR(0x5ca8000000670b18).RoundMode()), Code(IntegerRound::Rn)},
        {"f2i s32 f32", Code(InstF2iR(0x5cb0000000671a0f).RoundMode()), Code(RoundMode2::Round)},
        {"f2i s32 f32 floor", Code(InstF2iR(0x5cb0008000671a0d).RoundMode()), Code(RoundMode2::Floor)},
        {"f2i s32 f32 ceil", Code(InstF2iR(0x5cb0010000671a0e).RoundMode()), Code(RoundMode2::Ceil)},
        {"f2i s32 f32 trunc", Code(InstF2iR(0x5cb0018000671a0c).RoundMode()), Code(RoundMode2::Trunc)},
        {"i2f f32 u8 b1", Code(InstI2fR(0x5cb802000077020c).ISrcFmt()), Code(ISrcFmt::U8)},
        {"i2f f32 u8 b1", Code(InstI2fR(0x5cb802000077020c).ByteSel()), Code(ByteSel::B1)},
        {"i2f f32 s16 b2", Code(InstI2fR(0x5cb804000077260f).ISrcFmt()), Code(ISrcFmt::S16)},
        {"i2f f32 s16 b2", Code(InstI2fR(0x5cb804000077260f).ByteSel()), Code(ByteSel::B2)},
        {"i2f f32 u32", Code(InstI2fR(0x5cb8000000770a0e).ISrcFmt()), Code(ISrcFmt::U32)},
        {"i2f f64 s32", Code(InstI2fR(0x5cb8000000772b1a).ISrcFmt()), Code(ISrcFmt::S32)},
        {"i2i s32 s8 b1", Code(InstI2iR(0x5ce002000077320d).ByteSel()), Code(ByteSel::B1)},
        {"p2r b1", Code(InstP2rI(0x38e8020000f70c10).ByteSel()), Code(ByteSel::B1)},
        {"cset ne and", Code(InstCset(0x5098038000070512).Ccc()), Code(Ccc::Ne)},
        {"cset ne and", Code(InstCset(0x5098038000070512).BoolOp()), Code(BoolOp::And)},
        {"csetp lt and", Code(InstCsetp(0x50a0038000070107).Ccc()), Code(Ccc::Lt)},
        {"red add e u32", Code(InstRed(0xebf9000040071402).RedOp()), Code(RedOp::Add)},
        {"red min e s32", Code(InstRed(0xebf90000c0971406).RedOp()), Code(RedOp::Min)},
        {"red max e u32", Code(InstRed(0xebf9000081071406).RedOp()), Code(RedOp::Max)},
        {"red and e u32", Code(InstRed(0xebf900018287140c).RedOp()), Code(RedOp::And)},
        {"red or e u32", Code(InstRed(0xebf900010307140b).RedOp()), Code(RedOp::Or)},
        {"red xor e u32", Code(InstRed(0xebf9000143871406).RedOp()), Code(RedOp::Xor)},
        {"suld p t2d rgba", Code(InstSuld(0xeb0a05a600f70408).Dim()), Code(SuDim::_2d)},
        {"suld p t2d rgba", Code(InstSuld(0xeb0a05a600f70408).Rgba()), Code(SuRgba::Rgba)},
        {"sust p t2d rgba", Code(InstSust(0xeb2a05c600f70608).Dim()), Code(SuDim::_2d)},
        {"sust p t2d rgba", Code(InstSust(0xeb2a05c600f70608).Rgba()), Code(SuRgba::Rgba)},
        {"texs t2d", Code(InstTexs(0xd83005a020970800).Target()), Code(TexsTarget::Texture2D)},
        {"tld4 r", Code(InstTld4(0xc83805a7aff70c00).TexComp()), Code(TexComp::R)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Decoded, c.Named) << c.Listing;
    }
}

} // namespace
