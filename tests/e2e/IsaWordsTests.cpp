// The word builders of the written programs against the independent assembler's words (copied
// from the listings of the Maxwell fixture collection), so that a program's failure points at the
// translator rather than at its encoding.
#include "MaxwellIsa.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace E2e {
namespace {

using namespace Isa;

// One row of the table: an instruction word produced by a builder call beside the word an
// assembler listing gives for the same instruction. Rows are aggregate initialized, so the order
// of the members is the order of the three values in each row.
struct Case {
    // The instruction as the listing spells it. It takes no part in the comparison and serves only
    // to name the row when the words differ.
    const char* Text;
    // The builder's result, computed while the table is initialized, so each builder call has run
    // before the first comparison.
    std::uint64_t Built;
    // The reference word, kept as a literal so that it doesn't depend on the builders under test.
    std::uint64_t Assembled;
};

// The table covers the word builders with one or more operand forms each. A new builder is covered
// by adding a row whose literal comes from a listing, not from the builder's own output, since
// otherwise the comparison proves nothing.
TEST(IsaWordsTest, MatchTheAssembledWords) {
    // Reading a word by hand helps when a row fails. In 0x5C1100000077060D the lowest byte 0x0D is
    // the destination $r13, the next byte 0x06 is $r6, and the second source 7 starts at bit 20.
    // Bits 16 to 19 hold the guard: 7 when unguarded, 0 for $p0, 8 for not $p0. Offset units
    // differ between builders: MovC takes the byte offset 0x110 and the word holds 0x44, whereas
    // Atoms is given 0x40 for s[0x100]. The pret row stores a distance from the following
    // instruction: 0x4a0 - (0x8 + 8) = 0x490.
    const Case cases[] = {
        {"iadd $r13 $r6 neg $r7", IaddR(13, 6, 7, 1), 0x5C1100000077060Dull},
        {"iadd cc $r4 $r3 c0[0x110]", IaddC(4, 3, 0, 0x110, false, true), 0x4C10800004470304ull},
        {"iadd x $r5 0x0 c0[0x114]", IaddC(5, RZ, 0, 0x114, true), 0x4C1008000457FF05ull},
        {"iadd $r11 $r0 0x1", IaddI(11, 0, 1), 0x381000000017000Bull},
        {"iadd3 $r14 $r6 $r7 $r2", Iadd3R(14, 6, 7, 2, 0, 0, false, false), 0x5CC001000077060Eull},
        {"imad u32 u32 $r15 $r6 $r7 $r2", ImadR(15, 6, 7, 2, false, false, false), 0x5A0001000077060Full},
        {"imad s32 s32 hi $r12 $r6 $r7 0x0", ImadR(12, 6, 7, RZ, true, true, true), 0x5A617F800077060Cull},
        {"lea 0x1 $r12 $r6 $r7 0x5", LeaR(12, 6, 7, 5, false), 0x5BD702800077060Cull},
        {"xmad $r16 $r6 $r7 0x0", XmadR(16, 6, 7, RZ, 0, false, false, false, false), 0x5B007F8000770610ull},
        {"isetp lt and $p0 $p1 $r12 $r13 0x1", IsetpR(0, 1, 12, 13, Lt, true), 0x5B63038000D70C01ull},
        {"isetp lt u32 and $p2 0x1 $r12 $r13 0x1", IsetpR(2, PT, 12, 13, Lt, false), 0x5B62038000D70C17ull},
        {"isetp eq and $p0 0x1 $r10 0x1 0x1", IsetpI(0, 10, 1, Eq, true), 0x3665038000170A07ull},
        {"sel $r17 $r12 $r13 $p0", SelR(17, 12, 13, 0, false), 0x5CA0000000D70C11ull},
        {"lop and 0x1 $r12 $r6 $r7", LopR(12, 6, 7, 0), 0x5C4700000077060Cull},
        {"lop and nz $p1 0x0 $r10 0x1", LopI(RZ, 10, 1, 0, 3, 1), 0x3841300000170AFFull},
        {"lop32i or $r12 $r6 0xfff0ffff", Lop32i(12, 6, 0xFFF0FFFF, 1), 0x042FFF0FFFF7060Cull},
        {"imnmx $r14 $r6 $r7 0x1", ImnmxR(14, 6, 7, true, PT, false), 0x5C2103800077060Eull},
        {"imnmx u32 $r0 $r1 0xd 0x1", ImnmxI(0, 1, 0xD, false), 0x3820038000D70100ull},
        {"shl $r3 $r2 0x3", ShlI(3, 2, 3), 0x3848000000370203ull},
        {"shr u32 $r10 $r10 0x1", ShrI(10, 10, 1, false), 0x3828000000170A0Aull},
        {"shr $r14 $r6 $r16", ShrR(14, 6, 16, true, false), 0x5C2900000107060Eull},
        {"bfe u32 $r12 $r6 0x808", BfeI(12, 6, 0x808, false, false), 0x380000008087060Cull},
        {"flo u32 sh $r12 $r6", FloR(12, 6, false, false, true), 0x5C3002000067000Cull},
        {"popc $r13 inv $r7", PopcR(13, 7, true), 0x5C0801000077000Dull},
        {"mov $r13 $r12 0xf", MovR(13, 12), 0x5C98078000C7000Dull},
        {"mov $r20 c0[0x110] 0xf", MovC(20, 0, 0x110), 0x4C98078004470014ull},
        {"mov $r21 0x1 0xf", MovI(21, 1), 0x3898078000170015ull},
        {"mov32i $r10 0x1 0xf", Mov32i(10, 1), 0x010000000017F00Aull},
        {"mov $r0 $tidx", S2r(0, 33), 0xF0C8000002170000ull},
        {"p2r $r16 pr 0x0 0x7f", P2rI(16, RZ, 0x7F), 0x38E8000007F7FF10ull},
        {"cset ne and $r18 cc 0x1", Cset(18, 5, false), 0x5098038000070512ull},
        {"csetp lt and $p0 0x1 cc 0x1", Csetp(0, PT, 1), 0x50A0038000070107ull},
        {"ldg e b64 $r6 ncg[$r4]", Ldg(6, 4, 0, B64), 0xEED5200000070406ull},
        {"stg e b128 ncg[$r8+0x10] $r12", Stg(12, 8, 0x10, B128), 0xEEDE20000107080Cull},
        {"ld b32 $r12 s[$r11]", Lds(12, 11, 0, B32), 0xEF4C000000070B0Cull},
        {"$p0 st b32 s[0x100] 0x0", Guard(Sts(RZ, RZ, 0x100, B32), 0), 0xEF5C00001000FFFFull},
        {"ld b32 $r24 l[$r23]", Ldl(24, 23, 0, B32), 0xEF44000000071718ull},
        {"st b32 l[$r22] $r21", Stl(21, 22, 0, B32), 0xEF54000000071615ull},
        {"ld b32 $r10 c1[$r10+0x40]", Ldc(10, 10, 0x40, 1, B32), 0xEF94001004070A0Aull},
        {"ld b64 $r0 c0[$r4+0x130]", Ldc(0, 4, 0x130, 0, B64), 0xEF95000013070400ull},
        {"atom add e u32 $r18 g[$r14] $r16", Atom(18, 14, 16, 0, AtomAdd, AtomU32), 0xED01000001070E12ull},
        {"atoms add u32 0x0 s[0x100] $r6", Atoms(RZ, RZ, 6, 0x40, AtomAdd, AtomU32), 0xEC0000100067FFFFull},
        // From the listings of an independent compiler's programs (tests/data/maxwell/real).
        {"not $p0 ld e b32 $r4 g[$r0] 0x1", Guard(Ld(4, 0, 0, B32), 0, true), 0x9C90000000080004ull},
        {"not $p0 st e b32 g[$r0] $r2 0x1", Guard(St(2, 0, 0, B32), 0, true), 0xBC90000000080002ull},
        {"bfe.u32 R2, R4, R1", BfeR(2, 4, 1, false, false), 0x5C00000000170402ull},
        {"bfi R8, R4, R1, R6", BfiR(8, 4, 1, 6), 0x5BF0030000170408ull},
        {"f2i.s32.f32.trunc R17, R5", F2iR(17, 5, FmtS32, FmtF32, RoundTrunc), 0x5CB0018000571A11ull},
        {"f2i.s32.f64.trunc R50, R0", F2iR(50, 0, FmtS32, FmtF64, RoundTrunc), 0x5CB0018000071E32ull},
        {"f2i.s64.f32.trunc R2, R5", F2iR(2, 5, FmtS64, FmtF32, RoundTrunc), 0x5CB0018000571B02ull},
        {"f2i.u64.f32.trunc R4, R6", F2iR(4, 6, FmtU64, FmtF32, RoundTrunc), 0x5CB0018000670B04ull},
        {"f2i.s64.f64.trunc R6, R6", F2iR(6, 6, FmtS64, FmtF64, RoundTrunc), 0x5CB0018000671F06ull},
        {"i2f.f32.s64 R21, R0", I2fR(21, 0, FmtF32, FmtS64), 0x5CB8000000072E15ull},
        {"i2f.f32.u64 R22, R0", I2fR(22, 0, FmtF32, FmtU64), 0x5CB8000000070E16ull},
        {"i2f.f64.s64 R0, R0", I2fR(0, 0, FmtF64, FmtS64), 0x5CB8000000072F00ull},
        {"bar sync 0x0 0x0 0x1", BarSync(), 0xF0A81B8000070000ull},
        {"exit", Exit(), 0xE30000000007000Full},
        {"ret", Ret(), 0xE32000000007000Full},
        {"sync", Sync(), 0xF0F800000007000Full},
        {"$p0 brk", Guard(Brk(), 0), 0xE34000000000000Full},
        {"brx $r10 0x0", Brx(10), 0xE250000000070A0Full},
        {"ssy (no offset)", Ssy(), 0xE290000000000000ull},
        {"cal (no offset)", Cal(), 0xE260000000000040ull},
        {"pret 0x4a0 (at 0x8)", Field(Pret(), 20, 24, 0x490), 0xE270000049000000ull},
        {"$p0 ret", Guard(Ret(), 0), 0xE32000000000000Full},
    };
    // The rows are independent of each other, so their order doesn't matter and rows can be added
    // or removed freely.
    for (const Case& c : cases) {
        // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run lists
        // each wrong encoding. The values are printed in decimal, which makes the appended text
        // the quickest way to find the row.
        EXPECT_EQ(c.Built, c.Assembled) << c.Text;
    }
}

} // namespace
} // namespace E2e
