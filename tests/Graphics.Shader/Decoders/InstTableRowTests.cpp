// Generated from the instruction table's rows (key, name, emitter, properties); the tests below check
// the built table against them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/Instructions/InstEmitters.h"

using namespace Shader::Decoders;

namespace {

// One row of the instruction table as the tests expect it to come back from GetOp. Name, Emitter
// and Props are compared with the members of the same name in the decoded InstOp, and a row passes
// only when all of them agree at once. Index and Key serve the tests themselves.
struct ExpectedRow {
    // Position of the row in Rows, counted from 0. The tests use it in two ways that must agree:
    // Rows[245] is looked up by position, while slots[row.Index] and the special cases 248 and 275
    // go by this number. Inserting a row in the middle therefore means renumbering the rows after
    // it and adjusting those constants, and a value outside 0 to 293 would index past the slots
    // array.
    int Index;
    // Pattern for the top 14 bits of an instruction word, first character for bit 63 and last for
    // bit 50. A 1 or 0 has to match the bit and an x leaves it free, so a pattern with n of them
    // covers 2 to the power n keys. "000000010000xx" (row 185) has two and covers 4 keys;
    // "100xxxxxxxxxxx" (row 162) has eleven and covers 2048. The view points at a string literal,
    // which lives as long as the program.
    std::string_view Key;
    // Shared by the forms of one instruction, so it cannot identify a row by itself. Rows 12 to 15
    // are all Bfi, and row 99 carries the name Hfma2 although its emitter is Hfma232i.
    InstName Name;
    // Compared by address, which is what separates forms with equal names and flags. Rows 14 and
    // 15 are both Bfi with Rd, Ra and Rc; only BfiC against BfiRc shows which of the two patterns
    // was matched.
    InstEmitter Emitter;
    // Compared as a whole set, so an extra flag fails a row just as a missing one does. Rows 23
    // and 24 are both Cctlt with the same emitter, and only None against Rc tells them apart.
    InstProps Props;
};

namespace E = Shader::Instructions;
using P = InstProps;

// Sorted by Index without gaps. No two rows share the same name, emitter and properties together,
// which lets a decoded InstOp be traced back to a single row. Patterns may overlap: key
// 11011110010000 fits both row 275 (five x) and row 276 (four x), and the one with fewer free bits
// is expected to win. When a pattern changes or a row is added, its overlaps decide whether the
// exceptions in the two tests still hold, and the row count of 294 has to follow.
const ExpectedRow Rows[] = {
    {0, "1110111110100x", InstName::Al2p, &E::Al2p, P::Rd | P::Ra},
    {1, "1110111111011x", InstName::Ald, &E::Ald, P::Rd | P::Ra},
    {2, "1110111111110x", InstName::Ast, &E::Ast, P::Ra | P::Rb2 | P::Rc},
    {3, "11101101xxxxxx", InstName::Atom, &E::Atom, P::Rd | P::Ra | P::Rb},
    {4, "111011101111xx", InstName::AtomCas, &E::AtomCas, P::Rd | P::Ra | P::Rb},
    {5, "11101100xxxxxx", InstName::Atoms, &E::Atoms, P::Rd | P::Ra | P::Rb},
    {6, "111011100xxxxx", InstName::AtomsCas, &E::AtomsCas, P::Rd | P::Ra | P::Rb},
    {7, "1111000010111x", InstName::B2r, &E::B2r, P::Rd | P::Ra | P::VPd},
    {8, "1111000010101x", InstName::Bar, &E::Bar, P::Ra | P::Ps},
    {9, "0101110000000x", InstName::Bfe, &E::BfeR, P::Rd | P::Ra | P::Rb},
    {10, "0011100x00000x", InstName::Bfe, &E::BfeI, P::Rd | P::Ra | P::Ib},
    {11, "0100110000000x", InstName::Bfe, &E::BfeC, P::Rd | P::Ra},
    {12, "0101101111110x", InstName::Bfi, &E::BfiR, P::Rd | P::Ra | P::Rb | P::Rc},
    {13, "0011011x11110x", InstName::Bfi, &E::BfiI, P::Rd | P::Ra | P::Ib | P::Rc},
    {14, "0100101111110x", InstName::Bfi, &E::BfiC, P::Rd | P::Ra | P::Rc},
    {15, "0101001111110x", InstName::Bfi, &E::BfiRc, P::Rd | P::Ra | P::Rc},
    {16, "111000111010xx", InstName::Bpt, &E::Bpt, P::NoPred},
    {17, "111000100100xx", InstName::Bra, &E::Bra, P::Bra},
    {18, "111000110100xx", InstName::Brk, &E::Brk, P::Bra},
    {19, "111000100101xx", InstName::Brx, &E::Brx, P::Ra | P::Bra},
    {20, "111000100110xx", InstName::Cal, &E::Cal, P::Bra | P::NoPred},
    {21, "11101111011xxx", InstName::Cctl, &E::Cctl, P::Ra},
    {22, "1110111110000x", InstName::Cctll, &E::Cctll, P::Ra},
    {23, "1110101111110x", InstName::Cctlt, &E::Cctlt, P::None},
    {24, "1110101111101x", InstName::Cctlt, &E::Cctlt, P::Rc},
    {25, "111000110101xx", InstName::Cont, &E::Cont, P::Bra},
    {26, "0101000010011x", InstName::Cset, &E::Cset, P::Rd | P::Ps},
    {27, "0101000010100x", InstName::Csetp, &E::Csetp, P::Pdn | P::Ps | P::Pd},
    {28, "0101000011001x", InstName::Cs2r, &E::Cs2r, P::Rd},
    {29, "0101110001110x", InstName::Dadd, &E::DaddR, P::Rd | P::Ra | P::Rb},
    {30, "0011100x01110x", InstName::Dadd, &E::DaddI, P::Rd | P::Ra | P::Ib},
    {31, "0100110001110x", InstName::Dadd, &E::DaddC, P::Rd | P::Ra},
    {32, "1111000011110x", InstName::Depbar, &E::Depbar, P::None},
    {33, "010110110111xx", InstName::Dfma, &E::DfmaR, P::Rd | P::Ra | P::Rb | P::Rc},
    {34, "0011011x0111xx", InstName::Dfma, &E::DfmaI, P::Rd | P::Ra | P::Ib | P::Rc},
    {35, "010010110111xx", InstName::Dfma, &E::DfmaC, P::Rd | P::Ra | P::Rc},
    {36, "010100110111xx", InstName::Dfma, &E::DfmaRc, P::Rd | P::Ra | P::Rc},
    {37, "0101110001010x", InstName::Dmnmx, &E::DmnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {38, "0011100x01010x", InstName::Dmnmx, &E::DmnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {39, "0100110001010x", InstName::Dmnmx, &E::DmnmxC, P::Rd | P::Ra | P::Ps},
    {40, "0101110010000x", InstName::Dmul, &E::DmulR, P::Rd | P::Ra | P::Rb},
    {41, "0011100x10000x", InstName::Dmul, &E::DmulI, P::Rd | P::Ra | P::Ib},
    {42, "0100110010000x", InstName::Dmul, &E::DmulC, P::Rd | P::Ra},
    {43, "010110010xxxxx", InstName::Dset, &E::DsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {44, "0011001x0xxxxx", InstName::Dset, &E::DsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {45, "010010010xxxxx", InstName::Dset, &E::DsetC, P::Rd | P::Ra | P::Ps},
    {46, "010110111000xx", InstName::Dsetp, &E::DsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {47, "0011011x1000xx", InstName::Dsetp, &E::DsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {48, "010010111000xx", InstName::Dsetp, &E::DsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {49, "111000110000xx", InstName::Exit, &E::Exit, P::Bra},
    {50, "0101110010101x", InstName::F2f, &E::F2fR, P::Rd | P::Rb},
    {51, "0011100x10101x", InstName::F2f, &E::F2fI, P::Rd | P::Ib},
    {52, "0100110010101x", InstName::F2f, &E::F2fC, P::Rd},
    {53, "0101110010110x", InstName::F2i, &E::F2iR, P::Rd | P::Rb},
    {54, "0011100x10110x", InstName::F2i, &E::F2iI, P::Rd | P::Ib},
    {55, "0100110010110x", InstName::F2i, &E::F2iC, P::Rd},
    {56, "0101110001011x", InstName::Fadd, &E::FaddR, P::Rd | P::Ra | P::Rb},
    {57, "0011100x01011x", InstName::Fadd, &E::FaddI, P::Rd | P::Ra | P::Ib},
    {58, "0100110001011x", InstName::Fadd, &E::FaddC, P::Rd | P::Ra},
    {59, "000010xxxxxxxx", InstName::Fadd32i, &E::Fadd32i, P::Rd | P::Ra},
    {60, "0101110010001x", InstName::Fchk, &E::FchkR, P::Ra | P::Rb | P::Pd},
    {61, "0011100x10001x", InstName::Fchk, &E::FchkI, P::Ra | P::Ib | P::Pd},
    {62, "0100110010001x", InstName::Fchk, &E::FchkC, P::Ra | P::Pd},
    {63, "010110111010xx", InstName::Fcmp, &E::FcmpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {64, "0011011x1010xx", InstName::Fcmp, &E::FcmpI, P::Rd | P::Ra | P::Ib | P::Rc},
    {65, "010010111010xx", InstName::Fcmp, &E::FcmpC, P::Rd | P::Ra | P::Rc},
    {66, "010100111010xx", InstName::Fcmp, &E::FcmpRc, P::Rd | P::Ra | P::Rc},
    {67, "010110011xxxxx", InstName::Ffma, &E::FfmaR, P::Rd | P::Ra | P::Rb | P::Rc},
    {68, "0011001x1xxxxx", InstName::Ffma, &E::FfmaI, P::Rd | P::Ra | P::Ib | P::Rc},
    {69, "010010011xxxxx", InstName::Ffma, &E::FfmaC, P::Rd | P::Ra | P::Rc},
    {70, "010100011xxxxx", InstName::Ffma, &E::FfmaRc, P::Rd | P::Ra | P::Rc},
    {71, "000011xxxxxxxx", InstName::Ffma32i, &E::Ffma32i, P::Rd | P::Ra},
    {72, "0101110000110x", InstName::Flo, &E::FloR, P::Rd | P::Rb},
    {73, "0011100x00110x", InstName::Flo, &E::FloI, P::Rd | P::Ib},
    {74, "0100110000110x", InstName::Flo, &E::FloC, P::Rd},
    {75, "0101110001100x", InstName::Fmnmx, &E::FmnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {76, "0011100x01100x", InstName::Fmnmx, &E::FmnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {77, "0100110001100x", InstName::Fmnmx, &E::FmnmxC, P::Rd | P::Ra | P::Ps},
    {78, "0101110001101x", InstName::Fmul, &E::FmulR, P::Rd | P::Ra | P::Rb},
    {79, "0011100x01101x", InstName::Fmul, &E::FmulI, P::Rd | P::Ra | P::Ib},
    {80, "0100110001101x", InstName::Fmul, &E::FmulC, P::Rd | P::Ra},
    {81, "00011110xxxxxx", InstName::Fmul32i, &E::Fmul32i, P::Rd | P::Ra},
    {82, "01011000xxxxxx", InstName::Fset, &E::FsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {83, "0011000xxxxxxx", InstName::Fset, &E::FsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {84, "01001000xxxxxx", InstName::Fset, &E::FsetC, P::Rd | P::Ra | P::Ps},
    {85, "010110111011xx", InstName::Fsetp, &E::FsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {86, "0011011x1011xx", InstName::Fsetp, &E::FsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {87, "010010111011xx", InstName::Fsetp, &E::FsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {88, "0101000011111x", InstName::Fswzadd, &E::Fswzadd, P::Rd | P::Ra | P::Rb},
    {89, "111000101100xx", InstName::Getcrsptr, &E::Getcrsptr, P::Rd | P::NoPred},
    {90, "111000101101xx", InstName::Getlmembase, &E::Getlmembase, P::Rd | P::NoPred},
    {91, "0101110100010x", InstName::Hadd2, &E::Hadd2R, P::Rd | P::Ra},
    {92, "0111101x0xxxxx", InstName::Hadd2, &E::Hadd2I, P::Rd | P::Ra | P::Ib},
    {93, "0111101x1xxxxx", InstName::Hadd2, &E::Hadd2C, P::Rd | P::Ra},
    {94, "0010110xxxxxxx", InstName::Hadd232i, &E::Hadd232i, P::Rd | P::Ra},
    {95, "0101110100000x", InstName::Hfma2, &E::Hfma2R, P::Rd | P::Ra | P::Rb | P::Rc},
    {96, "01110xxx0xxxxx", InstName::Hfma2, &E::Hfma2I, P::Rd | P::Ra | P::Ib | P::Rc},
    {97, "01110xxx1xxxxx", InstName::Hfma2, &E::Hfma2C, P::Rd | P::Ra | P::Rc},
    {98, "01100xxx1xxxxx", InstName::Hfma2, &E::Hfma2Rc, P::Rd | P::Ra | P::Rc},
    {99, "0010100xxxxxxx", InstName::Hfma2, &E::Hfma232i, P::Rd | P::Ra},
    {100, "0101110100001x", InstName::Hmul2, &E::Hmul2R, P::Rd | P::Ra | P::Rb},
    {101, "0111100x0xxxxx", InstName::Hmul2, &E::Hmul2I, P::Rd | P::Ra | P::Ib},
    {102, "0111100x1xxxxx", InstName::Hmul2, &E::Hmul2C, P::Rd | P::Ra},
    {103, "0010101xxxxxxx", InstName::Hmul232i, &E::Hmul232i, P::Rd | P::Ra},
    {104, "0101110100011x", InstName::Hset2, &E::Hset2R, P::Rd | P::Ra | P::Rb | P::Ps},
    {105, "0111110x0xxxxx", InstName::Hset2, &E::Hset2I, P::Rd | P::Ra | P::Ib | P::Ps},
    {106, "0111110x1xxxxx", InstName::Hset2, &E::Hset2C, P::Rd | P::Ra | P::Ps},
    {107, "0101110100100x", InstName::Hsetp2, &E::Hsetp2R, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {108, "0111111x0xxxxx", InstName::Hsetp2, &E::Hsetp2I, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {109, "0111111x1xxxxx", InstName::Hsetp2, &E::Hsetp2C, P::Ra | P::Pdn | P::Ps | P::Pd},
    {110, "0101110010111x", InstName::I2f, &E::I2fR, P::Rd | P::Rb},
    {111, "0011100x10111x", InstName::I2f, &E::I2fI, P::Rd | P::Ib},
    {112, "0100110010111x", InstName::I2f, &E::I2fC, P::Rd},
    {113, "0101110011100x", InstName::I2i, &E::I2iR, P::Rd | P::Rb},
    {114, "0011100x11100x", InstName::I2i, &E::I2iI, P::Rd | P::Ib},
    {115, "0100110011100x", InstName::I2i, &E::I2iC, P::Rd},
    {116, "0101110000010x", InstName::Iadd, &E::IaddR, P::Rd | P::Ra | P::Rb},
    {117, "0011100x00010x", InstName::Iadd, &E::IaddI, P::Rd | P::Ra | P::Ib},
    {118, "0100110000010x", InstName::Iadd, &E::IaddC, P::Rd | P::Ra},
    {119, "0001110xxxxxxx", InstName::Iadd32i, &E::Iadd32i, P::Rd | P::Ra},
    {120, "010111001100xx", InstName::Iadd3, &E::Iadd3R, P::Rd | P::Ra | P::Rb | P::Rc},
    {121, "0011100x1100xx", InstName::Iadd3, &E::Iadd3I, P::Rd | P::Ra | P::Ib | P::Rc},
    {122, "010011001100xx", InstName::Iadd3, &E::Iadd3C, P::Rd | P::Ra | P::Rc},
    {123, "010110110100xx", InstName::Icmp, &E::IcmpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {124, "0011011x0100xx", InstName::Icmp, &E::IcmpI, P::Rd | P::Ra | P::Ib | P::Rc},
    {125, "010010110100xx", InstName::Icmp, &E::IcmpC, P::Rd | P::Ra | P::Rc},
    {126, "010100110100xx", InstName::Icmp, &E::IcmpRc, P::Rd | P::Ra | P::Rc},
    {127, "111000111001xx", InstName::Ide, &E::Ide, P::NoPred},
    {128, "0101001111111x", InstName::Idp, &E::IdpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {129, "0101001111011x", InstName::Idp, &E::IdpC, P::Rd | P::Ra | P::Rc},
    {130, "010110100xxxxx", InstName::Imad, &E::ImadR, P::Rd | P::Ra | P::Rb | P::Rc},
    {131, "0011010x0xxxxx", InstName::Imad, &E::ImadI, P::Rd | P::Ra | P::Ib | P::Rc},
    {132, "010010100xxxxx", InstName::Imad, &E::ImadC, P::Rd | P::Ra | P::Rc},
    {133, "010100100xxxxx", InstName::Imad, &E::ImadRc, P::Rd | P::Ra | P::Rc},
    {134, "000100xxxxxxxx", InstName::Imad32i, &E::Imad32i, P::Rd | P::Ra},
    {135, "010110101xxxxx", InstName::Imadsp, &E::ImadspR, P::Rd | P::Ra | P::Rb | P::Rc},
    {136, "0011010x1xxxxx", InstName::Imadsp, &E::ImadspI, P::Rd | P::Ra | P::Ib | P::Rc},
    {137, "010010101xxxxx", InstName::Imadsp, &E::ImadspC, P::Rd | P::Ra | P::Rc},
    {138, "010100101xxxxx", InstName::Imadsp, &E::ImadspRc, P::Rd | P::Ra | P::Rc},
    {139, "0101110000100x", InstName::Imnmx, &E::ImnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {140, "0011100x00100x", InstName::Imnmx, &E::ImnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {141, "0100110000100x", InstName::Imnmx, &E::ImnmxC, P::Rd | P::Ra | P::Ps},
    {142, "0101110000111x", InstName::Imul, &E::ImulR, P::Rd | P::Ra | P::Rb},
    {143, "0011100x00111x", InstName::Imul, &E::ImulI, P::Rd | P::Ra | P::Ib},
    {144, "0100110000111x", InstName::Imul, &E::ImulC, P::Rd | P::Ra},
    {145, "00011111xxxxxx", InstName::Imul32i, &E::Imul32i, P::Rd | P::Ra},
    {146, "11100000xxxxxx", InstName::Ipa, &E::Ipa, P::Rd | P::Ra | P::Rb | P::Rc},
    {147, "1110111111010x", InstName::Isberd, &E::Isberd, P::Rd | P::Ra},
    {148, "0101110000011x", InstName::Iscadd, &E::IscaddR, P::Rd | P::Ra | P::Rb},
    {149, "0011100x00011x", InstName::Iscadd, &E::IscaddI, P::Rd | P::Ra | P::Ib},
    {150, "0100110000011x", InstName::Iscadd, &E::IscaddC, P::Rd | P::Ra},
    {151, "000101xxxxxxxx", InstName::Iscadd32i, &E::Iscadd32i, P::Rd | P::Ra},
    {152, "010110110101xx", InstName::Iset, &E::IsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {153, "0011011x0101xx", InstName::Iset, &E::IsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {154, "010010110101xx", InstName::Iset, &E::IsetC, P::Rd | P::Ra | P::Ps},
    {155, "010110110110xx", InstName::Isetp, &E::IsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {156, "0011011x0110xx", InstName::Isetp, &E::IsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {157, "010010110110xx", InstName::Isetp, &E::IsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {158, "111000100010xx", InstName::Jcal, &E::Jcal, P::Bra},
    {159, "111000100001xx", InstName::Jmp, &E::Jmp, P::Ra | P::Bra},
    {160, "111000100000xx", InstName::Jmx, &E::Jmx, P::Ra | P::Bra},
    {161, "111000110011xx", InstName::Kil, &E::Kil, P::Bra},
    {162, "100xxxxxxxxxxx", InstName::Ld, &E::Ld, P::Rd | P::Ra},
    {163, "1110111110010x", InstName::Ldc, &E::Ldc, P::Rd | P::Ra},
    {164, "1110111011010x", InstName::Ldg, &E::Ldg, P::Rd | P::Ra},
    {165, "1110111101000x", InstName::Ldl, &E::Ldl, P::Rd | P::Ra},
    {166, "1110111101001x", InstName::Lds, &E::Lds, P::Rd | P::Ra},
    {167, "0101101111010x", InstName::Lea, &E::LeaR, P::Rd | P::Ra | P::Rb | P::LPd},
    {168, "0011011x11010x", InstName::Lea, &E::LeaI, P::Rd | P::Ra | P::Ib | P::LPd},
    {169, "0100101111010x", InstName::Lea, &E::LeaC, P::Rd | P::Ra | P::LPd},
    {170, "0101101111011x", InstName::LeaHi, &E::LeaHiR, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {171, "000110xxxxxxxx", InstName::LeaHi, &E::LeaHiC, P::Rd | P::Ra | P::Rc | P::LPd},
    {172, "0101000011010x", InstName::Lepc, &E::Lepc, P::None},
    {173, "111000110001xx", InstName::Longjmp, &E::Longjmp, P::Bra},
    {174, "0101110001000x", InstName::Lop, &E::LopR, P::Rd | P::Ra | P::Rb | P::LPd},
    {175, "0011100x01000x", InstName::Lop, &E::LopI, P::Rd | P::Ra | P::Ib | P::LPd},
    {176, "0100110001000x", InstName::Lop, &E::LopC, P::Rd | P::Ra | P::LPd},
    {177, "0101101111100x", InstName::Lop3, &E::Lop3R, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {178, "001111xxxxxxxx", InstName::Lop3, &E::Lop3I, P::Rd | P::Ra | P::Ib | P::Rc},
    {179, "0000001xxxxxxx", InstName::Lop3, &E::Lop3C, P::Rd | P::Ra | P::Rc},
    {180, "000001xxxxxxxx", InstName::Lop32i, &E::Lop32i, P::Rd | P::Ra},
    {181, "1110111110011x", InstName::Membar, &E::Membar, P::None},
    {182, "0101110010011x", InstName::Mov, &E::MovR, P::Rd | P::Ra},
    {183, "0011100x10011x", InstName::Mov, &E::MovI, P::Rd | P::Ib},
    {184, "0100110010011x", InstName::Mov, &E::MovC, P::Rd},
    {185, "000000010000xx", InstName::Mov32i, &E::Mov32i, P::Rd},
    {186, "0101000010000x", InstName::Mufu, &E::Mufu, P::Rd | P::Ra},
    {187, "0101000010110x", InstName::Nop, &E::Nop, P::None},
    {188, "1111101111100x", InstName::Out, &E::OutR, P::Rd | P::Ra | P::Rb},
    {189, "1111011x11100x", InstName::Out, &E::OutI, P::Rd | P::Ra | P::Ib},
    {190, "1110101111100x", InstName::Out, &E::OutC, P::Rd | P::Ra},
    {191, "0101110011101x", InstName::P2r, &E::P2rR, P::Rd | P::Ra | P::Rb},
    {192, "0011100x11101x", InstName::P2r, &E::P2rI, P::Rd | P::Ra | P::Ib},
    {193, "0100110011101x", InstName::P2r, &E::P2rC, P::Rd | P::Ra},
    {194, "111000101010xx", InstName::Pbk, &E::Pbk, P::NoPred},
    {195, "111000101011xx", InstName::Pcnt, &E::Pcnt, P::NoPred},
    {196, "111000100011xx", InstName::Pexit, &E::Pexit, P::None},
    {197, "1110111111101x", InstName::Pixld, &E::Pixld, P::Rd | P::Ra | P::VPd},
    {198, "111000101000xx", InstName::Plongjmp, &E::Plongjmp, P::Bra | P::NoPred},
    {199, "0101110000001x", InstName::Popc, &E::PopcR, P::Rd | P::Rb},
    {200, "0011100x00001x", InstName::Popc, &E::PopcI, P::Rd | P::Ib},
    {201, "0100110000001x", InstName::Popc, &E::PopcC, P::Rd},
    {202, "111000100111xx", InstName::Pret, &E::Pret, P::NoPred},
    {203, "010110111100xx", InstName::Prmt, &E::PrmtR, P::Rd | P::Ra | P::Rb | P::Rc},
    {204, "0011011x1100xx", InstName::Prmt, &E::PrmtI, P::Rd | P::Ra | P::Ib | P::Rc},
    {205, "010010111100xx", InstName::Prmt, &E::PrmtC, P::Rd | P::Ra | P::Rc},
    {206, "010100111100xx", InstName::Prmt, &E::PrmtRc, P::Rd | P::Ra | P::Rc},
    {207, "0101000010001x", InstName::Pset, &E::Pset, P::Rd | P::Ps},
    {208, "0101000010010x", InstName::Psetp, &E::Psetp, P::Pdn | P::Ps | P::Pd},
    {209, "1111000011000x", InstName::R2b, &E::R2b, P::Rb},
    {210, "0101110011110x", InstName::R2p, &E::R2pR, P::Ra | P::Rb},
    {211, "0011100x11110x", InstName::R2p, &E::R2pI, P::Ra | P::Ib},
    {212, "0100110011110x", InstName::R2p, &E::R2pC, P::Ra},
    {213, "111000111000xx", InstName::Ram, &E::Ram, P::NoPred},
    {214, "1110101111111x", InstName::Red, &E::Red, P::Ra | P::Rb2},
    {215, "111000110010xx", InstName::Ret, &E::Ret, P::Bra},
    {216, "0101110010010x", InstName::Rro, &E::RroR, P::Rd | P::Rb},
    {217, "0011100x10010x", InstName::Rro, &E::RroI, P::Rd | P::Ib},
    {218, "0100110010010x", InstName::Rro, &E::RroC, P::Rd},
    {219, "111000110110xx", InstName::Rtt, &E::Rtt, P::NoPred},
    {220, "1111000011001x", InstName::S2r, &E::S2r, P::Rd},
    {221, "111000110111xx", InstName::Sam, &E::Sam, P::NoPred},
    {222, "0101110010100x", InstName::Sel, &E::SelR, P::Rd | P::Ra | P::Rb | P::Ps},
    {223, "0011100x10100x", InstName::Sel, &E::SelI, P::Rd | P::Ra | P::Ib | P::Ps},
    {224, "0100110010100x", InstName::Sel, &E::SelC, P::Rd | P::Ra | P::Ps},
    {225, "111000101110xx", InstName::Setcrsptr, &E::Setcrsptr, P::Ra | P::NoPred},
    {226, "111000101111xx", InstName::Setlmembase, &E::Setlmembase, P::Ra | P::NoPred},
    {227, "0101101111111x", InstName::Shf, &E::ShfLR, P::Rd | P::Ra | P::Rb | P::Rc},
    {228, "0101110011111x", InstName::Shf, &E::ShfRR, P::Rd | P::Ra | P::Rb | P::Rc},
    {229, "0011011x11111x", InstName::Shf, &E::ShfLI, P::Rd | P::Ra | P::Ib | P::Rc},
    {230, "0011100x11111x", InstName::Shf, &E::ShfRI, P::Rd | P::Ra | P::Ib | P::Rc},
    {231, "1110111100010x", InstName::Shfl, &E::Shfl, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {232, "0101110001001x", InstName::Shl, &E::ShlR, P::Rd | P::Ra | P::Rb},
    {233, "0011100x01001x", InstName::Shl, &E::ShlI, P::Rd | P::Ra | P::Ib},
    {234, "0100110001001x", InstName::Shl, &E::ShlC, P::Rd | P::Ra},
    {235, "0101110000101x", InstName::Shr, &E::ShrR, P::Rd | P::Ra | P::Rb},
    {236, "0011100x00101x", InstName::Shr, &E::ShrI, P::Rd | P::Ra | P::Ib},
    {237, "0100110000101x", InstName::Shr, &E::ShrC, P::Rd | P::Ra},
    {238, "111000101001xx", InstName::Ssy, &E::Ssy, P::NoPred},
    {239, "101xxxxxxxxxxx", InstName::St, &E::St, P::Rd | P::Ra},
    {240, "1110111011011x", InstName::Stg, &E::Stg, P::Rd | P::Ra},
    {241, "1110111101010x", InstName::Stl, &E::Stl, P::Rd | P::Ra},
    {242, "1110111010100x", InstName::Stp, &E::Stp, P::NoPred},
    {243, "1110111101011x", InstName::Sts, &E::Sts, P::Rd | P::Ra},
    {244, "1110101001110x", InstName::SuatomB, &E::SuatomB, P::Rd | P::Ra | P::Rb | P::Rc},
    {245, "11101010x0xxxx", InstName::Suatom, &E::Suatom, P::Rd | P::Ra | P::Rb},
    {246, "1110101110xxxx", InstName::SuatomB2, &E::SuatomB2, P::Rd | P::Ra | P::Rb | P::Rc},
    {247, "1110101011010x", InstName::SuatomCasB, &E::SuatomCasB, P::Rd | P::Ra | P::Rb | P::Rc | P::SPd},
    {248, "1110101x1xxxxx", InstName::SuatomCas, &E::SuatomCas, P::Rd | P::Ra | P::Rb | P::SPd},
    {249, "1110101100010x", InstName::SuldDB, &E::SuldDB, P::Rd | P::Ra | P::Rc | P::TexB | P::SPd},
    {250, "1110101100011x", InstName::SuldD, &E::SuldD, P::Rd | P::Ra | P::Tex | P::SPd},
    {251, "1110101100000x", InstName::SuldB, &E::SuldB, P::Rd | P::Ra | P::Rc | P::TexB | P::SPd},
    {252, "1110101100001x", InstName::Suld, &E::Suld, P::Rd | P::Ra | P::Tex | P::SPd},
    {253, "1110101101010x", InstName::SuredB, &E::SuredB, P::Rd | P::Ra | P::Rc},
    {254, "1110101101011x", InstName::Sured, &E::Sured, P::Rd | P::Ra},
    {255, "1110101100110x", InstName::SustDB, &E::SustDB, P::Rd | P::Ra | P::Rc | P::TexB},
    {256, "1110101100111x", InstName::SustD, &E::SustD, P::Rd | P::Ra | P::Tex},
    {257, "1110101100100x", InstName::SustB, &E::SustB, P::Rd | P::Ra | P::Rc | P::TexB},
    {258, "1110101100101x", InstName::Sust, &E::Sust, P::Rd | P::Ra | P::Tex},
    {259, "1111000011111x", InstName::Sync, &E::Sync, P::Bra},
    {260, "11000xxxxxxxxx", InstName::Tex, &E::Tex, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {261, "1101111010xxxx", InstName::TexB, &E::TexB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {262, "1101100xxxxxxx", InstName::Texs, &E::Texs, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {263, "1101000xxxxxxx", InstName::TexsF16, &E::TexsF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {264, "11011100xxxxxx", InstName::Tld, &E::Tld, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {265, "11011101xxxxxx", InstName::TldB, &E::TldB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {266, "1101101xxxxxxx", InstName::Tlds, &E::Tlds, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {267, "1101001xxxxxxx", InstName::TldsF16, &E::TldsF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {268, "110010xxxxxxxx", InstName::Tld4, &E::Tld4, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {269, "1101111011xxxx", InstName::Tld4B, &E::Tld4B, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {270, "1101111100xxxx", InstName::Tld4s, &E::Tld4s, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {271, "1101111110xxxx", InstName::Tld4sF16, &E::Tld4sF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {272, "1101111101011x", InstName::Tmml, &E::Tmml, P::Rd | P::Ra | P::Rb | P::Tex},
    {273, "1101111101100x", InstName::TmmlB, &E::TmmlB, P::Rd | P::Ra | P::Rb | P::TexB},
    {274, "1101111101000x", InstName::Txa, &E::Txa, P::Rd | P::Ra | P::Tex},
    {275, "110111100xxxxx", InstName::Txd, &E::Txd, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {276, "1101111001xxxx", InstName::TxdB, &E::TxdB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {277, "1101111101001x", InstName::Txq, &E::Txq, P::Rd | P::Ra | P::Tex},
    {278, "1101111101010x", InstName::TxqB, &E::TxqB, P::Rd | P::Ra | P::TexB},
    {279, "01010100xxxxxx", InstName::Vabsdiff, &E::Vabsdiff, P::Rd | P::Ra | P::Rb | P::Rc},
    {280, "010100000xxxxx", InstName::Vabsdiff4, &E::Vabsdiff4, P::Rd | P::Ra | P::Rb | P::Rc},
    {281, "001000xxxxxxxx", InstName::Vadd, &E::Vadd, P::Rd | P::Ra | P::Rb | P::Rc},
    {282, "01011111xxxxxx", InstName::Vmad, &E::Vmad, P::Rd | P::Ra | P::Rb | P::Rc},
    {283, "0011101xxxxxxx", InstName::Vmnmx, &E::Vmnmx, P::Rd | P::Ra | P::Rb | P::Rc},
    {284, "0101000011011x", InstName::Vote, &E::Vote, P::Rd | P::Ps | P::VPd},
    {285, "0101000011100x", InstName::Votevtg, &E::Votevtg, P::None},
    {286, "0100000xxxxxxx", InstName::Vset, &E::Vset, P::Rd | P::Ra | P::Rb | P::Rc},
    {287, "0101000011110x", InstName::Vsetp, &E::Vsetp, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {288, "01010111xxxxxx", InstName::Vshl, &E::Vshl, P::Rd | P::Ra | P::Rb | P::Rc},
    {289, "01010110xxxxxx", InstName::Vshr, &E::Vshr, P::Rd | P::Ra | P::Rb | P::Rc},
    {290, "0101101100xxxx", InstName::Xmad, &E::XmadR, P::Rd | P::Ra | P::Rb | P::Rc},
    {291, "0011011x00xxxx", InstName::Xmad, &E::XmadI, P::Rd | P::Ra | P::Ib | P::Rc},
    {292, "0100111xxxxxxx", InstName::Xmad, &E::XmadC, P::Rd | P::Ra | P::Rc},
    {293, "010100010xxxxx", InstName::Xmad, &E::XmadRc, P::Rd | P::Ra | P::Rc},
};

// Builds the lowest instruction word that fits a pattern, by setting one bit for each 1 and
// leaving 0 and x alike at zero. Row 185, "000000010000xx", has its only 1 at index 7, so the
// result is 1 shifted left by 56, or 0x0100000000000000. Bits 49 to 0 stay clear for the caller to
// fill.
std::uint64_t WordOfKey(std::string_view key) {
    std::uint64_t word = 0;
    // Index 0 maps to bit 63 and index 13 to bit 50. The view's operator[] does no bounds check
    // that can be relied on, so a key needs at least 14 characters; longer text would be ignored
    // from the fifteenth on.
    for (int i = 0; i < 14; i++) {
        if (key[i] == '1') {
            // The 1 is widened to 64 bits before the shift because the distance runs from 50 to
            // 63, and shifting a 32-bit int that far is undefined.
            word |= std::uint64_t{1} << (63 - i);
        }
    }
    return word;
}

// Decides whether a decoded op came from the given row. Address and RawOpCode are left out because
// they depend on the word being decoded, not on the row. An op from an empty slot matches no row,
// since its name is Invalid and no row carries that name.
bool IsRow(const InstOp& op, const ExpectedRow& row) {
    return op.Name == row.Name && op.Emitter == row.Emitter && op.Props == row.Props;
}

} // namespace

// Checks one key for each row, the one with its free bits at 0, so it catches a wrong name,
// emitter or flag set but says nothing about the row's other slots; the next test counts those.
// Only row 248 needs a substitute here. Its lowest key is 11101010100000, which row 245
// ("11101010x0xxxx") matches too, and that pattern has five free bits against six. Row 275 also
// loses slots, but its lowest key, 11011110000000, has bit 54 clear and so stays its own.
TEST(InstTableRowTests, EveryRowKeyDecodesToItsOwnRowExceptTheSuatomCasOverlap) {
    // ASSERT leaves the test at once when the count is off, before Rows[245] is picked by
    // position. The number is also the length of the slots array in the next test, so both have to
    // change when a row is added or removed.
    ASSERT_EQ(std::size(Rows), 294u);
    for (const ExpectedRow& row : Rows) {
        // Adds the row number to each failure message in this pass of the loop. The checks below
        // use EXPECT, so one bad row doesn't hide the rest.
        SCOPED_TRACE(row.Index);
        // Free bits set to 0; the operand bits below the key are filled so they cannot matter.
        InstOp op = InstTable::GetOp(0x10, WordOfKey(row.Key) | 0x0003FFFFFFFFFFFFull);
        // SUATOM.CAS's own key lies inside the more specific SUATOM pattern.
        const ExpectedRow& expected = row.Index == 248 ? Rows[245] : row;
        // The filler 0x0003FFFFFFFFFFFF covers bits 0 to 49, just below the 14 key bits, so a
        // lookup that took in one bit too many would read a 1 there and could land in another row.
        // On failure the message names the instruction that was decoded instead.
        EXPECT_TRUE(IsRow(op, expected)) << ToString(op.Name);
        EXPECT_EQ(op.Address, 0x10u);
    }
}

// Sweeps the whole key space and counts how many slots each row ended up with, then compares that
// with the size of its pattern. The first test would miss a row that has its lowest slot but lost
// others to a neighbour; here each such loss lowers a count. An unexpected overlap after adding a
// row therefore fails under the number of the row that gave way, be it the older or the new one.
TEST(InstTableRowTests, EachRowKeepsAllItsSlotsExceptWhereAMoreSpecificRowWins) {
    // One counter for each row, indexed by ExpectedRow::Index and zeroed by the empty braces. The
    // length is written out and not tied to Rows, so it must stay above the highest Index.
    int slots[294] = {};
    // 16384 is 2 to the power 14, one pass for each value the key bits can take. The counter is 64
    // bits wide because it is shifted by 50 below; the last key, 16383, then fills bits 50 to 63
    // exactly.
    for (std::uint64_t key = 0; key < 16384; key++) {
        InstOp op = InstTable::GetOp(0, key << 50);
        // A linear search is enough for this size: at most 16384 keys times 294 rows, about 4.8
        // million comparisons. A key in an empty slot runs through all the rows without a match
        // and is counted nowhere.
        for (const ExpectedRow& row : Rows) {
            if (IsRow(op, row)) {
                slots[row.Index]++;
                // Stops at the match, so a key adds to one counter at most. The rows differ in at
                // least one compared field, so the order of the search doesn't affect the counts.
                break;
            }
        }
    }
    // Runs only after the sweep has finished, because a row's slots can lie far apart in the key
    // space and its count is final only then.
    for (const ExpectedRow& row : Rows) {
        int freeBits = 0;
        for (int i = 0; i < 14; i++) {
            // The comparison yields a bool that adds as 0 or 1. Row 9, "0101110000000x", gives 1,
            // and row 59, "000010xxxxxxxx", gives 8.
            freeBits += row.Key[i] == 'x';
        }
        // Each free bit doubles the slots, so row 9 expects 2 and row 59 expects 256. This holds
        // for a row without overlaps and also for one that lies inside a less specific row, as it
        // keeps all its slots: row 276, with four free bits, gets its full 16.
        int expected = 1 << freeBits;
        // Six free bits would give 64 slots, split in halves by the x at index 7. With a 0 there,
        // the 32 keys lose 16 to row 245 and 2 to row 247, which leaves 14. With a 1 there, the 32
        // keys lose 16 to row 246, 4 to rows 23 and 24, 2 to row 190 and 2 to row 214, which
        // leaves 8. Together that is 22. A change to one of those patterns changes this number.
        if (row.Index == 248) {
            expected = 22; // SUATOM.CAS loses to SUATOM, SUATOM.B2, SUATOM.CAS.B, CCTL.T, OUT.C and RED
        } else if (row.Index == 275) {
            // Five free bits give row 275 32 slots. Row 276, "1101111001xxxx", fixes the character
            // at index 9 to 1 and has only four free bits, so it takes 16 of them and leaves the
            // 16 keys with a 0 there.
            expected = 16; // TXD gives the half with bit 54 set to the later TXD.B
        }
        // A count that is too low means the row was displaced somewhere. One that is too high for
        // row 248 or 275 can mean that a more specific row failed to take its share.
        EXPECT_EQ(slots[row.Index], expected) << "row " << row.Index;
    }
}
