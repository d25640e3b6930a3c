#pragma once

#include "TestKit/MaxwellCode.h"

#include <cstdint>
#include <string_view>

// Instruction words of the Maxwell instructions the written programs use. Each encoding starts
// from its 14-bit opcode pattern (bits 63 down to 50, "x" for a bit that the pattern leaves to
// the fields) and sets the fields by their bit positions. Every word is guarded by the always-true
// predicate unless Guard() changes it. Register 255 is RZ, predicate 7 is PT.
namespace E2e::Isa {

constexpr int RZ = 255;
constexpr int PT = 7;

constexpr std::uint64_t Field(std::uint64_t word, int lsb, int width, std::uint64_t value) {
    const std::uint64_t mask = ((1ull << width) - 1) << lsb;
    return (word & ~mask) | ((value << lsb) & mask);
}

constexpr std::uint64_t Op(std::string_view pattern) {
    return Field(TestKit::MaxwellCode::KeyBits(pattern), 16, 4, PT);
}

// The guard predicate: the instruction runs only where predicate `pred` (negated when `negate`)
// holds.
constexpr std::uint64_t Guard(std::uint64_t word, int pred, bool negate = false) {
    return Field(Field(word, 16, 3, static_cast<std::uint64_t>(pred)), 19, 1, negate ? 1 : 0);
}

constexpr std::uint64_t RdRa(std::uint64_t word, int rd, int ra) {
    return Field(Field(word, 0, 8, static_cast<std::uint64_t>(rd)), 8, 8, static_cast<std::uint64_t>(ra));
}

// Register-form sources: Rb at bits 20-27, Rc at bits 39-46.
constexpr std::uint64_t R(std::string_view pattern, int rd, int ra, int rb) {
    return Field(RdRa(Op(pattern), rd, ra), 20, 8, static_cast<std::uint64_t>(rb));
}
constexpr std::uint64_t Rc(std::uint64_t word, int rc) {
    return Field(word, 39, 8, static_cast<std::uint64_t>(rc));
}

// Immediate forms: the low 19 bits of the 20-bit immediate at bits 20-38, its top bit at bit 56.
constexpr std::uint64_t I(std::string_view pattern, int rd, int ra, std::int32_t imm20) {
    const std::uint64_t value = static_cast<std::uint32_t>(imm20) & 0xFFFFF;
    return Field(Field(RdRa(Op(pattern), rd, ra), 20, 19, value), 56, 1, value >> 19);
}

// Constant-buffer forms: the word offset at bits 20-33, the slot at bits 34-38.
constexpr std::uint64_t C(std::string_view pattern, int rd, int ra, int slot, std::uint32_t byteOffset) {
    return Field(Field(RdRa(Op(pattern), rd, ra), 20, 14, byteOffset / 4), 34, 5, static_cast<std::uint64_t>(slot));
}

// --- Integer arithmetic
constexpr std::uint64_t IaddR(int rd, int ra, int rb, int avgMode = 0, bool x = false, bool cc = false) {
    return Field(Field(Field(R("0101110000010x", rd, ra, rb), 48, 2, static_cast<std::uint64_t>(avgMode)), 43, 1, x),
                 47, 1, cc);
}
constexpr std::uint64_t IaddI(int rd, int ra, std::int32_t imm, bool x = false, bool cc = false) {
    return Field(Field(I("0011100x00010x", rd, ra, imm), 43, 1, x), 47, 1, cc);
}
constexpr std::uint64_t IaddC(int rd, int ra, int slot, std::uint32_t offset, bool x = false, bool cc = false) {
    return Field(Field(C("0100110000010x", rd, ra, slot, offset), 43, 1, x), 47, 1, cc);
}
// IADD3 R: lrs bits 37-38, half selects of A, B, C bits 35-36, 33-34, 31-32, negations bits 51, 50, 49.
constexpr std::uint64_t Iadd3R(int rd, int ra, int rb, int rc, int lrs, int partA, bool negB, bool negC) {
    std::uint64_t word = Rc(R("010111001100xx", rd, ra, rb), rc);
    word = Field(word, 37, 2, static_cast<std::uint64_t>(lrs));
    word = Field(word, 35, 2, static_cast<std::uint64_t>(partA));
    word = Field(word, 50, 1, negB);
    return Field(word, 49, 1, negC);
}
// IMAD R: ASigned bit 48, BSigned bit 53, Hilo bit 54.
constexpr std::uint64_t ImadR(int rd, int ra, int rb, int rc, bool signedA, bool signedB, bool high) {
    return Field(Field(Field(Rc(R("010110100xxxxx", rd, ra, rb), rc), 48, 1, signedA), 53, 1, signedB), 54, 1, high);
}
// IMAD32I: Rd = Ra * imm + Rd.
constexpr std::uint64_t Imad32i(int rd, int ra, std::uint32_t imm) {
    return Field(RdRa(Op("000100xxxxxxxx"), rd, ra), 20, 32, imm);
}
// ISCADD I: (Ra << shift) + imm; shift bits 39-43.
constexpr std::uint64_t IscaddI(int rd, int ra, std::int32_t imm, int shift) {
    return Field(I("0011100x00011x", rd, ra, imm), 39, 5, static_cast<std::uint64_t>(shift));
}
// LEA R: (Ra << shift, negated when negA) + Rb; shift bits 39-43, NegA bit 45; no predicate out.
constexpr std::uint64_t LeaR(int rd, int ra, int rb, int shift, bool negA) {
    return Field(Field(Field(R("0101101111010x", rd, ra, rb), 39, 5, static_cast<std::uint64_t>(shift)), 45, 1, negA),
                 48, 3, PT);
}
// XMAD R: HiloB 35, Psl 36, Mrg 37, ASigned 48, BSigned 49, mode 50-52, HiloA 53.
constexpr std::uint64_t XmadR(int rd, int ra, int rb, int rc, int mode, bool highA, bool highB, bool signedA,
                              bool signedB) {
    std::uint64_t word = Rc(R("0101101100xxxx", rd, ra, rb), rc);
    word = Field(word, 50, 3, static_cast<std::uint64_t>(mode));
    word = Field(word, 53, 1, highA);
    word = Field(word, 35, 1, highB);
    word = Field(word, 48, 1, signedA);
    return Field(word, 49, 1, signedB);
}
// XMAD I: the 16-bit unsigned immediate at bits 20-35; Psl bit 36.
constexpr std::uint64_t XmadI(int rd, int ra, std::uint32_t imm16, int rc, bool psl) {
    return Field(Field(Rc(RdRa(Op("0011011x00xxxx"), rd, ra), rc), 20, 16, imm16), 36, 1, psl);
}

// --- Comparison, selection, logic, shifts, bit fields
enum Cmp { F = 0, Lt = 1, Eq = 2, Le = 3, Gt = 4, Ne = 5, Ge = 6, T = 7 };
enum Bool { And = 0, Or = 1, Xor = 2 };

// ICMP R: Rd = (Rc cmp 0) ? Ra : Rb.
constexpr std::uint64_t IcmpR(int rd, int ra, int rb, int rc, Cmp cmp, bool isSigned) {
    return Field(Field(Rc(R("010110110100xx", rd, ra, rb), rc), 48, 1, isSigned), 49, 3, cmp);
}
// ISET R: BVal bit 44 (1.0 instead of -1), source predicate bits 39-42, BoolOp 45-46.
constexpr std::uint64_t IsetR(int rd, int ra, int rb, Cmp cmp, bool isSigned, bool boolFloat) {
    std::uint64_t word = R("010110110101xx", rd, ra, rb);
    word = Field(word, 39, 3, PT);
    word = Field(word, 44, 1, boolFloat);
    word = Field(word, 48, 1, isSigned);
    return Field(word, 49, 3, cmp);
}
// ISETP R: Pd = (Ra cmp Rb) op pred, Pdn = !(Ra cmp Rb) op pred; X bit 43 compares high words.
constexpr std::uint64_t IsetpR(int pd, int pdn, int ra, int rb, Cmp cmp, bool isSigned, Bool op = And, int pred = PT,
                               bool predInv = false, bool x = false) {
    std::uint64_t word = R("010110110110xx", 0, ra, rb);
    word = Field(word, 0, 3, static_cast<std::uint64_t>(pdn));
    word = Field(word, 3, 3, static_cast<std::uint64_t>(pd));
    word = Field(word, 39, 3, static_cast<std::uint64_t>(pred));
    word = Field(word, 42, 1, predInv);
    word = Field(word, 43, 1, x);
    word = Field(word, 45, 2, op);
    word = Field(word, 48, 1, isSigned);
    return Field(word, 49, 3, cmp);
}
constexpr std::uint64_t IsetpI(int pd, int ra, std::int32_t imm, Cmp cmp, bool isSigned) {
    std::uint64_t word = I("0011011x0110xx", 0, ra, imm);
    word = Field(word, 0, 3, PT);
    word = Field(word, 3, 3, static_cast<std::uint64_t>(pd));
    word = Field(word, 39, 3, PT);
    word = Field(word, 48, 1, isSigned);
    return Field(word, 49, 3, cmp);
}
// SEL I: Rd = pred ? Ra : imm (predicate bits 39-41, inverted by bit 42).
constexpr std::uint64_t SelI(int rd, int ra, std::int32_t imm, int pred, bool predInv) {
    return Field(Field(I("0011100x10100x", rd, ra, imm), 39, 3, static_cast<std::uint64_t>(pred)), 42, 1, predInv);
}
constexpr std::uint64_t SelR(int rd, int ra, int rb, int pred, bool predInv) {
    return Field(Field(R("0101110010100x", rd, ra, rb), 39, 3, static_cast<std::uint64_t>(pred)), 42, 1, predInv);
}
// LOP R: LogicOp bits 41-42 (0 and, 1 or, 2 xor, 3 pass B), PredicateOp bits 44-45, predicate
// destination bits 48-50.
constexpr std::uint64_t LopR(int rd, int ra, int rb, int logicOp, int predOp = 0, int pd = PT) {
    return Field(Field(Field(R("0101110001000x", rd, ra, rb), 41, 2, static_cast<std::uint64_t>(logicOp)), 44, 2,
                       static_cast<std::uint64_t>(predOp)),
                 48, 3, static_cast<std::uint64_t>(pd));
}
constexpr std::uint64_t LopI(int rd, int ra, std::int32_t imm, int logicOp, int predOp = 0, int pd = PT) {
    return Field(Field(Field(I("0011100x01000x", rd, ra, imm), 41, 2, static_cast<std::uint64_t>(logicOp)), 44, 2,
                       static_cast<std::uint64_t>(predOp)),
                 48, 3, static_cast<std::uint64_t>(pd));
}
// LOP32I: LogicOp bits 53-54.
constexpr std::uint64_t Lop32i(int rd, int ra, std::uint32_t imm, int logicOp) {
    return Field(Field(RdRa(Op("000001xxxxxxxx"), rd, ra), 20, 32, imm), 53, 2, static_cast<std::uint64_t>(logicOp));
}
// IMNMX R: predicate bits 39-42 (true selects the minimum), Signed bit 48.
constexpr std::uint64_t ImnmxR(int rd, int ra, int rb, bool isSigned, int pred, bool predInv) {
    return Field(Field(Field(R("0101110000100x", rd, ra, rb), 39, 3, static_cast<std::uint64_t>(pred)), 42, 1, predInv),
                 48, 1, isSigned);
}
constexpr std::uint64_t ImnmxI(int rd, int ra, std::int32_t imm, bool isSigned) {
    return Field(Field(I("0011100x00100x", rd, ra, imm), 39, 3, PT), 48, 1, isSigned);
}
// SHL/SHR: M bit 39 (count modulo 32), SHR Signed bit 48 and Brev bit 40.
constexpr std::uint64_t ShlI(int rd, int ra, int count) {
    return I("0011100x01001x", rd, ra, count);
}
constexpr std::uint64_t ShlR(int rd, int ra, int rb) {
    return R("0101110001001x", rd, ra, rb);
}
constexpr std::uint64_t ShrI(int rd, int ra, int count, bool isSigned) {
    return Field(I("0011100x00101x", rd, ra, count), 48, 1, isSigned);
}
constexpr std::uint64_t ShrR(int rd, int ra, int rb, bool isSigned, bool mask) {
    return Field(Field(R("0101110000101x", rd, ra, rb), 48, 1, isSigned), 39, 1, mask);
}
// SHF: MaxShift bits 37-38 (2 = 64-bit), M bit 50; Rc is the high word.
constexpr std::uint64_t ShfRI(int rd, int ra, int count, int rc, int maxShift, bool mask) {
    return Field(Field(Rc(Field(RdRa(Op("0011100x11111x"), rd, ra), 20, 6, static_cast<std::uint64_t>(count)), rc), 37,
                       2, static_cast<std::uint64_t>(maxShift)),
                 50, 1, mask);
}
constexpr std::uint64_t ShfLR(int rd, int ra, int rb, int rc, int maxShift, bool mask) {
    return Field(Field(Rc(R("0101101111111x", rd, ra, rb), rc), 37, 2, static_cast<std::uint64_t>(maxShift)), 50, 1,
                 mask);
}
// BFE I: the immediate holds position | length << 8; Brev bit 40, Signed bit 48.
constexpr std::uint64_t BfeI(int rd, int ra, std::int32_t positionLength, bool isSigned, bool brev) {
    return Field(Field(I("0011100x00000x", rd, ra, positionLength), 48, 1, isSigned), 40, 1, brev);
}
// BFE R: the field operand Rb holds position | length << 8.
constexpr std::uint64_t BfeR(int rd, int ra, int rb, bool isSigned, bool brev) {
    return Field(Field(R("0101110000000x", rd, ra, rb), 48, 1, isSigned), 40, 1, brev);
}
// BFI: Rd = Rc with the field given by source B replaced by the low bits of Ra.
constexpr std::uint64_t BfiR(int rd, int ra, int rb, int rc) {
    return Rc(R("0101101111110x", rd, ra, rb), rc);
}
constexpr std::uint64_t BfiI(int rd, int ra, std::int32_t positionLength, int rc) {
    return Rc(I("0011011x11110x", rd, ra, positionLength), rc);
}
// FLO R: source Rb; NegB bit 40, Sh bit 41, Signed bit 48.
constexpr std::uint64_t FloR(int rd, int rb, bool isSigned, bool invert, bool shift) {
    return Field(Field(Field(R("0101110000110x", rd, 0, rb), 48, 1, isSigned), 40, 1, invert), 41, 1, shift);
}
// POPC R: source Rb; NegB bit 40.
constexpr std::uint64_t PopcR(int rd, int rb, bool invert) {
    return Field(R("0101110000001x", rd, 0, rb), 40, 1, invert);
}

// --- Moves, predicates, condition codes
constexpr std::uint64_t MovR(int rd, int rb) {
    return Field(R("0101110010011x", rd, 0, rb), 39, 4, 0xF);
}
// MOV I: a 20-bit immediate taken unsigned.
constexpr std::uint64_t MovI(int rd, std::uint32_t imm20) {
    return Field(I("0011100x10011x", rd, 0, static_cast<std::int32_t>(imm20)), 39, 4, 0xF);
}
constexpr std::uint64_t MovC(int rd, int slot, std::uint32_t offset) {
    return Field(C("0100110010011x", rd, 0, slot, offset), 39, 4, 0xF);
}
constexpr std::uint64_t Mov32i(int rd, std::uint32_t value) {
    return Field(Field(Op("000000010000xx"), 0, 8, static_cast<std::uint64_t>(rd)), 20, 32, value) | (0xFull << 12);
}
// S2R: special register number at bits 20-27 (33 tid.x, 37 ctaid.x).
constexpr std::uint64_t S2r(int rd, int sr) {
    return Field(Field(Op("1111000011001x"), 0, 8, static_cast<std::uint64_t>(rd)), 20, 8,
                 static_cast<std::uint64_t>(sr));
}
// P2R I: Rd = (Ra without the masked bits) | predicates under the mask.
constexpr std::uint64_t P2rI(int rd, int ra, std::uint32_t mask) {
    return I("0011100x11101x", rd, ra, static_cast<std::int32_t>(mask));
}
// CSET: Rd = condition code test (bits 8-12) op predicate; CSETP writes Pd and Pdn.
constexpr std::uint64_t Cset(int rd, int ccc, bool boolFloat) {
    std::uint64_t word =
        Field(Field(Op("0101000010011x"), 0, 8, static_cast<std::uint64_t>(rd)), 8, 5, static_cast<std::uint64_t>(ccc));
    return Field(Field(word, 39, 3, PT), 44, 1, boolFloat);
}
constexpr std::uint64_t Csetp(int pd, int pdn, int ccc) {
    std::uint64_t word =
        Field(Field(Op("0101000010100x"), 0, 3, static_cast<std::uint64_t>(pdn)), 3, 3, static_cast<std::uint64_t>(pd));
    return Field(Field(word, 8, 5, static_cast<std::uint64_t>(ccc)), 39, 3, PT);
}
constexpr int CondC = 22; // carry
constexpr int CondV = 23; // overflow

// PRMT: Rd = bytes of Rc:Ra chosen by the selector (source B), mode bits 48-50.
constexpr std::uint64_t PrmtR(int rd, int ra, int rb, int rc, int mode) {
    return Field(Rc(R("010110111100xx", rd, ra, rb), rc), 48, 3, static_cast<std::uint64_t>(mode));
}
constexpr std::uint64_t PrmtI(int rd, int ra, std::int32_t selector, int rc, int mode) {
    return Field(Rc(I("0011011x1100xx", rd, ra, selector), rc), 48, 3, static_cast<std::uint64_t>(mode));
}
constexpr std::uint64_t PrmtC(int rd, int ra, int slot, std::uint32_t offset, int rc, int mode) {
    return Field(Rc(C("010010111100xx", rd, ra, slot, offset), rc), 48, 3, static_cast<std::uint64_t>(mode));
}

// --- Conversions
// Integer formats: bits 0-1 the width (8, 16, 32, 64 bits), bit 2 the sign.
enum IntFormat { FmtU16 = 1, FmtU32 = 2, FmtU64 = 3, FmtS16 = 5, FmtS32 = 6, FmtS64 = 7 };
enum FloatFormat { FmtF32 = 2, FmtF64 = 3 };
enum IntRounding { RoundNearest = 0, RoundFloor = 1, RoundCeil = 2, RoundTrunc = 3 };
// F2I R: destination format bits 8-9 and 12, source format bits 10-11, rounding bits 39-40.
constexpr std::uint64_t F2iR(int rd, int rb, IntFormat dst, FloatFormat src, IntRounding rounding) {
    std::uint64_t word = Field(R("0101110010110x", rd, 0, rb), 8, 2, static_cast<std::uint64_t>(dst & 3));
    word = Field(Field(word, 12, 1, static_cast<std::uint64_t>(dst >> 2)), 10, 2, static_cast<std::uint64_t>(src));
    return Field(word, 39, 2, static_cast<std::uint64_t>(rounding));
}
// I2F R: destination format bits 8-9, source format bits 10-11 and 13.
constexpr std::uint64_t I2fR(int rd, int rb, FloatFormat dst, IntFormat src) {
    std::uint64_t word = Field(R("0101110010111x", rd, 0, rb), 8, 2, static_cast<std::uint64_t>(dst));
    return Field(Field(word, 10, 2, static_cast<std::uint64_t>(src & 3)), 13, 1, static_cast<std::uint64_t>(src >> 2));
}

// --- Memory
enum Size { U8 = 0, S8 = 1, U16 = 2, S16 = 3, B32 = 4, B64 = 5, B128 = 6 };

constexpr std::uint64_t LoadStore(std::string_view pattern, int rd, int ra, std::int32_t offset, Size size) {
    return Field(Field(RdRa(Op(pattern), rd, ra), 20, 24, static_cast<std::uint32_t>(offset)), 48, 3, size);
}
// LDG and STG with the 64-bit address in Ra, Ra + 1 (E bit 45).
constexpr std::uint64_t Ldg(int rd, int ra, std::int32_t offset, Size size) {
    return Field(LoadStore("1110111011010x", rd, ra, offset, size), 45, 1, 1);
}
constexpr std::uint64_t Stg(int rd, int ra, std::int32_t offset, Size size) {
    return Field(LoadStore("1110111011011x", rd, ra, offset, size), 45, 1, 1);
}
constexpr std::uint64_t Lds(int rd, int ra, std::int32_t offset, Size size) {
    return LoadStore("1110111101001x", rd, ra, offset, size);
}
constexpr std::uint64_t Sts(int rd, int ra, std::int32_t offset, Size size) {
    return LoadStore("1110111101011x", rd, ra, offset, size);
}
constexpr std::uint64_t Ldl(int rd, int ra, std::int32_t offset, Size size) {
    return LoadStore("1110111101000x", rd, ra, offset, size);
}
constexpr std::uint64_t Stl(int rd, int ra, std::int32_t offset, Size size) {
    return LoadStore("1110111101010x", rd, ra, offset, size);
}
enum AtomOp { AtomAdd = 0, AtomMin = 1, AtomMax = 2, AtomAnd = 5, AtomOr = 6, AtomXor = 7, AtomExch = 8 };
enum AtomSize { AtomU32 = 0, AtomS32 = 1 };
// ATOM.E: Rd = old value at Ra:Ra+1 + offset (signed 20-bit, bits 28-47); size 49-51, op 52-55.
constexpr std::uint64_t Atom(int rd, int ra, int rb, std::int32_t offset, AtomOp op, AtomSize size) {
    std::uint64_t word = R("11101101xxxxxx", rd, ra, rb);
    word = Field(word, 28, 20, static_cast<std::uint32_t>(offset));
    word = Field(word, 48, 1, 1);
    word = Field(word, 49, 3, size);
    return Field(word, 52, 4, op);
}
// ATOMS: Rd = old shared word at Ra + offset (offset in words, bits 30-51); size code 28-29.
constexpr std::uint64_t Atoms(int rd, int ra, int rb, std::int32_t wordOffset, AtomOp op, AtomSize size) {
    std::uint64_t word = R("11101100xxxxxx", rd, ra, rb);
    word = Field(word, 28, 2, size);
    word = Field(word, 30, 22, static_cast<std::uint32_t>(wordOffset));
    return Field(word, 52, 4, op);
}
// Generic LD.E and ST.E: the 64-bit address in Ra, Ra + 1 plus a signed 32-bit offset (bits 20-51),
// E bit 52, size bits 53-55, the predicate operand (bits 58-60) PT.
constexpr std::uint64_t Generic(std::string_view pattern, int rd, int ra, std::int32_t offset, Size size) {
    std::uint64_t word = Field(RdRa(Op(pattern), rd, ra), 20, 32, static_cast<std::uint32_t>(offset));
    word = Field(word, 52, 1, 1);
    word = Field(word, 53, 3, size);
    return Field(word, 58, 3, PT);
}
constexpr std::uint64_t Ld(int rd, int ra, std::int32_t offset, Size size) {
    return Generic("100xxxxxxxxxxx", rd, ra, offset, size);
}
constexpr std::uint64_t St(int rd, int ra, std::int32_t offset, Size size) {
    return Generic("101xxxxxxxxxxx", rd, ra, offset, size);
}
// ATOM.E.CAS: Rd = old word at Ra:Ra+1 + offset; replaced by Rb+1 where it equals Rb.
constexpr std::uint64_t AtomCas(int rd, int ra, int rb, std::int32_t offset) {
    return Field(Field(R("111011101111xx", rd, ra, rb), 28, 20, static_cast<std::uint32_t>(offset)), 48, 1, 1);
}
// ATOM.E.CAS.64 (bit 49): the pair at Ra:Ra+1 + offset is compared with Rb:Rb+1 and replaced by
// Rb+2:Rb+3 where equal; the old pair goes to Rd:Rd+1.
constexpr std::uint64_t AtomCas64(int rd, int ra, int rb, std::int32_t offset) {
    return Field(AtomCas(rd, ra, rb, offset), 49, 1, 1);
}
// ATOMS.CAS: the same on the shared word Ra + offset (offset in words, bits 30-51).
constexpr std::uint64_t AtomsCas(int rd, int ra, int rb, std::int32_t wordOffset) {
    return Field(R("111011100xxxxx", rd, ra, rb), 30, 22, static_cast<std::uint32_t>(wordOffset));
}
// BAR.SYNC 0.
constexpr std::uint64_t BarSync() {
    return 0xF0A81B8000070000ull;
}

// --- Flow control (branch targets are filled in by ProgramBuilder)
constexpr std::uint64_t Bra() {
    return Field(Op("111000100100xx"), 0, 5, 15);
}
constexpr std::uint64_t Ssy() {
    return Op("111000101001xx") & ~(0xFull << 16);
}
constexpr std::uint64_t Pbk() {
    return Op("111000101010xx") & ~(0xFull << 16);
}
constexpr std::uint64_t Pcnt() {
    return Op("111000101011xx") & ~(0xFull << 16);
}
// PRET pushes its target as the place where the next RET goes.
constexpr std::uint64_t Pret() {
    return Op("111000100111xx") & ~(0xFull << 16);
}
constexpr std::uint64_t Cal() {
    return Field(Op("111000100110xx") & ~(0xFull << 16), 6, 1, 1);
}
constexpr std::uint64_t Sync() {
    return Field(Op("1111000011111x"), 0, 5, 15);
}
constexpr std::uint64_t Brk() {
    return Field(Op("111000110100xx"), 0, 5, 15);
}
constexpr std::uint64_t Cont() {
    return Field(Op("111000110101xx"), 0, 5, 15);
}
constexpr std::uint64_t Ret() {
    return Field(Op("111000110010xx"), 0, 5, 15);
}
constexpr std::uint64_t Exit() {
    return Field(Op("111000110000xx"), 0, 5, 15);
}
// BRX Ra: jumps to the instruction after it plus Ra (the jump table in "c1" holds such offsets).
constexpr std::uint64_t Brx(int ra) {
    return Field(Field(Op("111000100101xx"), 0, 5, 15), 8, 8, static_cast<std::uint64_t>(ra));
}
// LDC Rd = c[slot][Ra + offset].
constexpr std::uint64_t Ldc(int rd, int ra, std::int32_t offset, int slot, Size size) {
    return Field(Field(Field(RdRa(Op("1110111110010x"), rd, ra), 20, 16, static_cast<std::uint32_t>(offset)), 36, 5,
                       static_cast<std::uint64_t>(slot)),
                 48, 3, size);
}

} // namespace E2e::Isa
