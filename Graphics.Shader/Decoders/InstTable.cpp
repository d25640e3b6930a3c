#include "Graphics.Shader/Decoders/InstTable.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Instructions/InstEmit.h"

namespace Shader::Decoders {

namespace {

struct Row {
    std::string_view Pattern; // instruction bits from 63 down; only the first 14 select the slot
    InstName Name;
    InstEmitter Emitter;
    InstProps Props;
};

using E = Instructions::InstEmit;
using P = InstProps;

// The encodings, in the order they are added: on a tie between two patterns the earlier row keeps
// the slot. The rows are generated from the instruction table and checked by
// tests/Graphics.Shader/Decoders/InstTableTests.cpp.
constexpr Row Rows[] = {
    {"1110111110100x", InstName::Al2p, &E::Al2p, P::Rd | P::Ra},
    {"1110111111011x", InstName::Ald, &E::Ald, P::Rd | P::Ra},
    {"1110111111110x", InstName::Ast, &E::Ast, P::Ra | P::Rb2 | P::Rc},
    {"11101101xxxxxx", InstName::Atom, &E::Atom, P::Rd | P::Ra | P::Rb},
    {"111011101111xx", InstName::AtomCas, &E::AtomCas, P::Rd | P::Ra | P::Rb},
    {"11101100xxxxxx", InstName::Atoms, &E::Atoms, P::Rd | P::Ra | P::Rb},
    {"111011100xxxxx", InstName::AtomsCas, &E::AtomsCas, P::Rd | P::Ra | P::Rb},
    {"1111000010111x", InstName::B2r, &E::B2r, P::Rd | P::Ra | P::VPd},
    {"1111000010101x", InstName::Bar, &E::Bar, P::Ra | P::Ps},
    {"0101110000000x", InstName::Bfe, &E::BfeR, P::Rd | P::Ra | P::Rb},
    {"0011100x00000x", InstName::Bfe, &E::BfeI, P::Rd | P::Ra | P::Ib},
    {"0100110000000x", InstName::Bfe, &E::BfeC, P::Rd | P::Ra},
    {"0101101111110x", InstName::Bfi, &E::BfiR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x11110x", InstName::Bfi, &E::BfiI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"0100101111110x", InstName::Bfi, &E::BfiC, P::Rd | P::Ra | P::Rc},
    {"0101001111110x", InstName::Bfi, &E::BfiRc, P::Rd | P::Ra | P::Rc},
    {"111000111010xx", InstName::Bpt, &E::Bpt, P::NoPred},
    {"111000100100xx", InstName::Bra, &E::Bra, P::Bra},
    {"111000110100xx", InstName::Brk, &E::Brk, P::Bra},
    {"111000100101xx", InstName::Brx, &E::Brx, P::Ra | P::Bra},
    {"111000100110xx", InstName::Cal, &E::Cal, P::Bra | P::NoPred},
    {"11101111011xxx", InstName::Cctl, &E::Cctl, P::Ra},
    {"1110111110000x", InstName::Cctll, &E::Cctll, P::Ra},
    {"1110101111110x", InstName::Cctlt, &E::Cctlt, P::None},
    {"1110101111101x", InstName::Cctlt, &E::Cctlt, P::Rc},
    {"111000110101xx", InstName::Cont, &E::Cont, P::Bra},
    {"0101000010011x", InstName::Cset, &E::Cset, P::Rd | P::Ps},
    {"0101000010100x", InstName::Csetp, &E::Csetp, P::Pdn | P::Ps | P::Pd},
    {"0101000011001x", InstName::Cs2r, &E::Cs2r, P::Rd},
    {"0101110001110x", InstName::Dadd, &E::DaddR, P::Rd | P::Ra | P::Rb},
    {"0011100x01110x", InstName::Dadd, &E::DaddI, P::Rd | P::Ra | P::Ib},
    {"0100110001110x", InstName::Dadd, &E::DaddC, P::Rd | P::Ra},
    {"1111000011110x", InstName::Depbar, &E::Depbar, P::None},
    {"010110110111xx", InstName::Dfma, &E::DfmaR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x0111xx", InstName::Dfma, &E::DfmaI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010110111xx", InstName::Dfma, &E::DfmaC, P::Rd | P::Ra | P::Rc},
    {"010100110111xx", InstName::Dfma, &E::DfmaRc, P::Rd | P::Ra | P::Rc},
    {"0101110001010x", InstName::Dmnmx, &E::DmnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011100x01010x", InstName::Dmnmx, &E::DmnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"0100110001010x", InstName::Dmnmx, &E::DmnmxC, P::Rd | P::Ra | P::Ps},
    {"0101110010000x", InstName::Dmul, &E::DmulR, P::Rd | P::Ra | P::Rb},
    {"0011100x10000x", InstName::Dmul, &E::DmulI, P::Rd | P::Ra | P::Ib},
    {"0100110010000x", InstName::Dmul, &E::DmulC, P::Rd | P::Ra},
    {"010110010xxxxx", InstName::Dset, &E::DsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011001x0xxxxx", InstName::Dset, &E::DsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"010010010xxxxx", InstName::Dset, &E::DsetC, P::Rd | P::Ra | P::Ps},
    {"010110111000xx", InstName::Dsetp, &E::DsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {"0011011x1000xx", InstName::Dsetp, &E::DsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {"010010111000xx", InstName::Dsetp, &E::DsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {"111000110000xx", InstName::Exit, &E::Exit, P::Bra},
    {"0101110010101x", InstName::F2f, &E::F2fR, P::Rd | P::Rb},
    {"0011100x10101x", InstName::F2f, &E::F2fI, P::Rd | P::Ib},
    {"0100110010101x", InstName::F2f, &E::F2fC, P::Rd},
    {"0101110010110x", InstName::F2i, &E::F2iR, P::Rd | P::Rb},
    {"0011100x10110x", InstName::F2i, &E::F2iI, P::Rd | P::Ib},
    {"0100110010110x", InstName::F2i, &E::F2iC, P::Rd},
    {"0101110001011x", InstName::Fadd, &E::FaddR, P::Rd | P::Ra | P::Rb},
    {"0011100x01011x", InstName::Fadd, &E::FaddI, P::Rd | P::Ra | P::Ib},
    {"0100110001011x", InstName::Fadd, &E::FaddC, P::Rd | P::Ra},
    {"000010xxxxxxxx", InstName::Fadd32i, &E::Fadd32i, P::Rd | P::Ra},
    {"0101110010001x", InstName::Fchk, &E::FchkR, P::Ra | P::Rb | P::Pd},
    {"0011100x10001x", InstName::Fchk, &E::FchkI, P::Ra | P::Ib | P::Pd},
    {"0100110010001x", InstName::Fchk, &E::FchkC, P::Ra | P::Pd},
    {"010110111010xx", InstName::Fcmp, &E::FcmpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x1010xx", InstName::Fcmp, &E::FcmpI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010111010xx", InstName::Fcmp, &E::FcmpC, P::Rd | P::Ra | P::Rc},
    {"010100111010xx", InstName::Fcmp, &E::FcmpRc, P::Rd | P::Ra | P::Rc},
    {"010110011xxxxx", InstName::Ffma, &E::FfmaR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011001x1xxxxx", InstName::Ffma, &E::FfmaI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010011xxxxx", InstName::Ffma, &E::FfmaC, P::Rd | P::Ra | P::Rc},
    {"010100011xxxxx", InstName::Ffma, &E::FfmaRc, P::Rd | P::Ra | P::Rc},
    {"000011xxxxxxxx", InstName::Ffma32i, &E::Ffma32i, P::Rd | P::Ra},
    {"0101110000110x", InstName::Flo, &E::FloR, P::Rd | P::Rb},
    {"0011100x00110x", InstName::Flo, &E::FloI, P::Rd | P::Ib},
    {"0100110000110x", InstName::Flo, &E::FloC, P::Rd},
    {"0101110001100x", InstName::Fmnmx, &E::FmnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011100x01100x", InstName::Fmnmx, &E::FmnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"0100110001100x", InstName::Fmnmx, &E::FmnmxC, P::Rd | P::Ra | P::Ps},
    {"0101110001101x", InstName::Fmul, &E::FmulR, P::Rd | P::Ra | P::Rb},
    {"0011100x01101x", InstName::Fmul, &E::FmulI, P::Rd | P::Ra | P::Ib},
    {"0100110001101x", InstName::Fmul, &E::FmulC, P::Rd | P::Ra},
    {"00011110xxxxxx", InstName::Fmul32i, &E::Fmul32i, P::Rd | P::Ra},
    {"01011000xxxxxx", InstName::Fset, &E::FsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011000xxxxxxx", InstName::Fset, &E::FsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"01001000xxxxxx", InstName::Fset, &E::FsetC, P::Rd | P::Ra | P::Ps},
    {"010110111011xx", InstName::Fsetp, &E::FsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {"0011011x1011xx", InstName::Fsetp, &E::FsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {"010010111011xx", InstName::Fsetp, &E::FsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {"0101000011111x", InstName::Fswzadd, &E::Fswzadd, P::Rd | P::Ra | P::Rb},
    {"111000101100xx", InstName::Getcrsptr, &E::Getcrsptr, P::Rd | P::NoPred},
    {"111000101101xx", InstName::Getlmembase, &E::Getlmembase, P::Rd | P::NoPred},
    {"0101110100010x", InstName::Hadd2, &E::Hadd2R, P::Rd | P::Ra},
    {"0111101x0xxxxx", InstName::Hadd2, &E::Hadd2I, P::Rd | P::Ra | P::Ib},
    {"0111101x1xxxxx", InstName::Hadd2, &E::Hadd2C, P::Rd | P::Ra},
    {"0010110xxxxxxx", InstName::Hadd232i, &E::Hadd232i, P::Rd | P::Ra},
    {"0101110100000x", InstName::Hfma2, &E::Hfma2R, P::Rd | P::Ra | P::Rb | P::Rc},
    {"01110xxx0xxxxx", InstName::Hfma2, &E::Hfma2I, P::Rd | P::Ra | P::Ib | P::Rc},
    {"01110xxx1xxxxx", InstName::Hfma2, &E::Hfma2C, P::Rd | P::Ra | P::Rc},
    {"01100xxx1xxxxx", InstName::Hfma2, &E::Hfma2Rc, P::Rd | P::Ra | P::Rc},
    {"0010100xxxxxxx", InstName::Hfma2, &E::Hfma232i, P::Rd | P::Ra},
    {"0101110100001x", InstName::Hmul2, &E::Hmul2R, P::Rd | P::Ra | P::Rb},
    {"0111100x0xxxxx", InstName::Hmul2, &E::Hmul2I, P::Rd | P::Ra | P::Ib},
    {"0111100x1xxxxx", InstName::Hmul2, &E::Hmul2C, P::Rd | P::Ra},
    {"0010101xxxxxxx", InstName::Hmul232i, &E::Hmul232i, P::Rd | P::Ra},
    {"0101110100011x", InstName::Hset2, &E::Hset2R, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0111110x0xxxxx", InstName::Hset2, &E::Hset2I, P::Rd | P::Ra | P::Ib | P::Ps},
    {"0111110x1xxxxx", InstName::Hset2, &E::Hset2C, P::Rd | P::Ra | P::Ps},
    {"0101110100100x", InstName::Hsetp2, &E::Hsetp2R, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {"0111111x0xxxxx", InstName::Hsetp2, &E::Hsetp2I, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {"0111111x1xxxxx", InstName::Hsetp2, &E::Hsetp2C, P::Ra | P::Pdn | P::Ps | P::Pd},
    {"0101110010111x", InstName::I2f, &E::I2fR, P::Rd | P::Rb},
    {"0011100x10111x", InstName::I2f, &E::I2fI, P::Rd | P::Ib},
    {"0100110010111x", InstName::I2f, &E::I2fC, P::Rd},
    {"0101110011100x", InstName::I2i, &E::I2iR, P::Rd | P::Rb},
    {"0011100x11100x", InstName::I2i, &E::I2iI, P::Rd | P::Ib},
    {"0100110011100x", InstName::I2i, &E::I2iC, P::Rd},
    {"0101110000010x", InstName::Iadd, &E::IaddR, P::Rd | P::Ra | P::Rb},
    {"0011100x00010x", InstName::Iadd, &E::IaddI, P::Rd | P::Ra | P::Ib},
    {"0100110000010x", InstName::Iadd, &E::IaddC, P::Rd | P::Ra},
    {"0001110xxxxxxx", InstName::Iadd32i, &E::Iadd32i, P::Rd | P::Ra},
    {"010111001100xx", InstName::Iadd3, &E::Iadd3R, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011100x1100xx", InstName::Iadd3, &E::Iadd3I, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010011001100xx", InstName::Iadd3, &E::Iadd3C, P::Rd | P::Ra | P::Rc},
    {"010110110100xx", InstName::Icmp, &E::IcmpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x0100xx", InstName::Icmp, &E::IcmpI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010110100xx", InstName::Icmp, &E::IcmpC, P::Rd | P::Ra | P::Rc},
    {"010100110100xx", InstName::Icmp, &E::IcmpRc, P::Rd | P::Ra | P::Rc},
    {"111000111001xx", InstName::Ide, &E::Ide, P::NoPred},
    {"0101001111111x", InstName::Idp, &E::IdpR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0101001111011x", InstName::Idp, &E::IdpC, P::Rd | P::Ra | P::Rc},
    {"010110100xxxxx", InstName::Imad, &E::ImadR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011010x0xxxxx", InstName::Imad, &E::ImadI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010100xxxxx", InstName::Imad, &E::ImadC, P::Rd | P::Ra | P::Rc},
    {"010100100xxxxx", InstName::Imad, &E::ImadRc, P::Rd | P::Ra | P::Rc},
    {"000100xxxxxxxx", InstName::Imad32i, &E::Imad32i, P::Rd | P::Ra},
    {"010110101xxxxx", InstName::Imadsp, &E::ImadspR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011010x1xxxxx", InstName::Imadsp, &E::ImadspI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010101xxxxx", InstName::Imadsp, &E::ImadspC, P::Rd | P::Ra | P::Rc},
    {"010100101xxxxx", InstName::Imadsp, &E::ImadspRc, P::Rd | P::Ra | P::Rc},
    {"0101110000100x", InstName::Imnmx, &E::ImnmxR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011100x00100x", InstName::Imnmx, &E::ImnmxI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"0100110000100x", InstName::Imnmx, &E::ImnmxC, P::Rd | P::Ra | P::Ps},
    {"0101110000111x", InstName::Imul, &E::ImulR, P::Rd | P::Ra | P::Rb},
    {"0011100x00111x", InstName::Imul, &E::ImulI, P::Rd | P::Ra | P::Ib},
    {"0100110000111x", InstName::Imul, &E::ImulC, P::Rd | P::Ra},
    {"00011111xxxxxx", InstName::Imul32i, &E::Imul32i, P::Rd | P::Ra},
    {"11100000xxxxxx", InstName::Ipa, &E::Ipa, P::Rd | P::Ra | P::Rb | P::Rc},
    {"1110111111010x", InstName::Isberd, &E::Isberd, P::Rd | P::Ra},
    {"0101110000011x", InstName::Iscadd, &E::IscaddR, P::Rd | P::Ra | P::Rb},
    {"0011100x00011x", InstName::Iscadd, &E::IscaddI, P::Rd | P::Ra | P::Ib},
    {"0100110000011x", InstName::Iscadd, &E::IscaddC, P::Rd | P::Ra},
    {"000101xxxxxxxx", InstName::Iscadd32i, &E::Iscadd32i, P::Rd | P::Ra},
    {"010110110101xx", InstName::Iset, &E::IsetR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011011x0101xx", InstName::Iset, &E::IsetI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"010010110101xx", InstName::Iset, &E::IsetC, P::Rd | P::Ra | P::Ps},
    {"010110110110xx", InstName::Isetp, &E::IsetpR, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {"0011011x0110xx", InstName::Isetp, &E::IsetpI, P::Ra | P::Ib | P::Pdn | P::Ps | P::Pd},
    {"010010110110xx", InstName::Isetp, &E::IsetpC, P::Ra | P::Pdn | P::Ps | P::Pd},
    {"111000100010xx", InstName::Jcal, &E::Jcal, P::Bra},
    {"111000100001xx", InstName::Jmp, &E::Jmp, P::Ra | P::Bra},
    {"111000100000xx", InstName::Jmx, &E::Jmx, P::Ra | P::Bra},
    {"111000110011xx", InstName::Kil, &E::Kil, P::Bra},
    {"100xxxxxxxxxxx", InstName::Ld, &E::Ld, P::Rd | P::Ra},
    {"1110111110010x", InstName::Ldc, &E::Ldc, P::Rd | P::Ra},
    {"1110111011010x", InstName::Ldg, &E::Ldg, P::Rd | P::Ra},
    {"1110111101000x", InstName::Ldl, &E::Ldl, P::Rd | P::Ra},
    {"1110111101001x", InstName::Lds, &E::Lds, P::Rd | P::Ra},
    {"0101101111010x", InstName::Lea, &E::LeaR, P::Rd | P::Ra | P::Rb | P::LPd},
    {"0011011x11010x", InstName::Lea, &E::LeaI, P::Rd | P::Ra | P::Ib | P::LPd},
    {"0100101111010x", InstName::Lea, &E::LeaC, P::Rd | P::Ra | P::LPd},
    {"0101101111011x", InstName::LeaHi, &E::LeaHiR, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {"000110xxxxxxxx", InstName::LeaHi, &E::LeaHiC, P::Rd | P::Ra | P::Rc | P::LPd},
    {"0101000011010x", InstName::Lepc, &E::Lepc, P::None},
    {"111000110001xx", InstName::Longjmp, &E::Longjmp, P::Bra},
    {"0101110001000x", InstName::Lop, &E::LopR, P::Rd | P::Ra | P::Rb | P::LPd},
    {"0011100x01000x", InstName::Lop, &E::LopI, P::Rd | P::Ra | P::Ib | P::LPd},
    {"0100110001000x", InstName::Lop, &E::LopC, P::Rd | P::Ra | P::LPd},
    {"0101101111100x", InstName::Lop3, &E::Lop3R, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {"001111xxxxxxxx", InstName::Lop3, &E::Lop3I, P::Rd | P::Ra | P::Ib | P::Rc},
    {"0000001xxxxxxx", InstName::Lop3, &E::Lop3C, P::Rd | P::Ra | P::Rc},
    {"000001xxxxxxxx", InstName::Lop32i, &E::Lop32i, P::Rd | P::Ra},
    {"1110111110011x", InstName::Membar, &E::Membar, P::None},
    {"0101110010011x", InstName::Mov, &E::MovR, P::Rd | P::Ra},
    {"0011100x10011x", InstName::Mov, &E::MovI, P::Rd | P::Ib},
    {"0100110010011x", InstName::Mov, &E::MovC, P::Rd},
    {"000000010000xx", InstName::Mov32i, &E::Mov32i, P::Rd},
    {"0101000010000x", InstName::Mufu, &E::Mufu, P::Rd | P::Ra},
    {"0101000010110x", InstName::Nop, &E::Nop, P::None},
    {"1111101111100x", InstName::Out, &E::OutR, P::Rd | P::Ra | P::Rb},
    {"1111011x11100x", InstName::Out, &E::OutI, P::Rd | P::Ra | P::Ib},
    {"1110101111100x", InstName::Out, &E::OutC, P::Rd | P::Ra},
    {"0101110011101x", InstName::P2r, &E::P2rR, P::Rd | P::Ra | P::Rb},
    {"0011100x11101x", InstName::P2r, &E::P2rI, P::Rd | P::Ra | P::Ib},
    {"0100110011101x", InstName::P2r, &E::P2rC, P::Rd | P::Ra},
    {"111000101010xx", InstName::Pbk, &E::Pbk, P::NoPred},
    {"111000101011xx", InstName::Pcnt, &E::Pcnt, P::NoPred},
    {"111000100011xx", InstName::Pexit, &E::Pexit, P::None},
    {"1110111111101x", InstName::Pixld, &E::Pixld, P::Rd | P::Ra | P::VPd},
    {"111000101000xx", InstName::Plongjmp, &E::Plongjmp, P::Bra | P::NoPred},
    {"0101110000001x", InstName::Popc, &E::PopcR, P::Rd | P::Rb},
    {"0011100x00001x", InstName::Popc, &E::PopcI, P::Rd | P::Ib},
    {"0100110000001x", InstName::Popc, &E::PopcC, P::Rd},
    {"111000100111xx", InstName::Pret, &E::Pret, P::NoPred},
    {"010110111100xx", InstName::Prmt, &E::PrmtR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x1100xx", InstName::Prmt, &E::PrmtI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"010010111100xx", InstName::Prmt, &E::PrmtC, P::Rd | P::Ra | P::Rc},
    {"010100111100xx", InstName::Prmt, &E::PrmtRc, P::Rd | P::Ra | P::Rc},
    {"0101000010001x", InstName::Pset, &E::Pset, P::Rd | P::Ps},
    {"0101000010010x", InstName::Psetp, &E::Psetp, P::Pdn | P::Ps | P::Pd},
    {"1111000011000x", InstName::R2b, &E::R2b, P::Rb},
    {"0101110011110x", InstName::R2p, &E::R2pR, P::Ra | P::Rb},
    {"0011100x11110x", InstName::R2p, &E::R2pI, P::Ra | P::Ib},
    {"0100110011110x", InstName::R2p, &E::R2pC, P::Ra},
    {"111000111000xx", InstName::Ram, &E::Ram, P::NoPred},
    {"1110101111111x", InstName::Red, &E::Red, P::Ra | P::Rb2},
    {"111000110010xx", InstName::Ret, &E::Ret, P::Bra},
    {"0101110010010x", InstName::Rro, &E::RroR, P::Rd | P::Rb},
    {"0011100x10010x", InstName::Rro, &E::RroI, P::Rd | P::Ib},
    {"0100110010010x", InstName::Rro, &E::RroC, P::Rd},
    {"111000110110xx", InstName::Rtt, &E::Rtt, P::NoPred},
    {"1111000011001x", InstName::S2r, &E::S2r, P::Rd},
    {"111000110111xx", InstName::Sam, &E::Sam, P::NoPred},
    {"0101110010100x", InstName::Sel, &E::SelR, P::Rd | P::Ra | P::Rb | P::Ps},
    {"0011100x10100x", InstName::Sel, &E::SelI, P::Rd | P::Ra | P::Ib | P::Ps},
    {"0100110010100x", InstName::Sel, &E::SelC, P::Rd | P::Ra | P::Ps},
    {"111000101110xx", InstName::Setcrsptr, &E::Setcrsptr, P::Ra | P::NoPred},
    {"111000101111xx", InstName::Setlmembase, &E::Setlmembase, P::Ra | P::NoPred},
    {"0101101111111x", InstName::Shf, &E::ShfLR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0101110011111x", InstName::Shf, &E::ShfRR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x11111x", InstName::Shf, &E::ShfLI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"0011100x11111x", InstName::Shf, &E::ShfRI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"1110111100010x", InstName::Shfl, &E::Shfl, P::Rd | P::Ra | P::Rb | P::Rc | P::LPd},
    {"0101110001001x", InstName::Shl, &E::ShlR, P::Rd | P::Ra | P::Rb},
    {"0011100x01001x", InstName::Shl, &E::ShlI, P::Rd | P::Ra | P::Ib},
    {"0100110001001x", InstName::Shl, &E::ShlC, P::Rd | P::Ra},
    {"0101110000101x", InstName::Shr, &E::ShrR, P::Rd | P::Ra | P::Rb},
    {"0011100x00101x", InstName::Shr, &E::ShrI, P::Rd | P::Ra | P::Ib},
    {"0100110000101x", InstName::Shr, &E::ShrC, P::Rd | P::Ra},
    {"111000101001xx", InstName::Ssy, &E::Ssy, P::NoPred},
    {"101xxxxxxxxxxx", InstName::St, &E::St, P::Rd | P::Ra},
    {"1110111011011x", InstName::Stg, &E::Stg, P::Rd | P::Ra},
    {"1110111101010x", InstName::Stl, &E::Stl, P::Rd | P::Ra},
    {"1110111010100x", InstName::Stp, &E::Stp, P::NoPred},
    {"1110111101011x", InstName::Sts, &E::Sts, P::Rd | P::Ra},
    {"1110101001110x", InstName::SuatomB, &E::SuatomB, P::Rd | P::Ra | P::Rb | P::Rc},
    {"11101010x0xxxx", InstName::Suatom, &E::Suatom, P::Rd | P::Ra | P::Rb},
    {"1110101110xxxx", InstName::SuatomB2, &E::SuatomB2, P::Rd | P::Ra | P::Rb | P::Rc},
    {"1110101011010x", InstName::SuatomCasB, &E::SuatomCasB, P::Rd | P::Ra | P::Rb | P::Rc | P::SPd},
    {"1110101x1xxxxx", InstName::SuatomCas, &E::SuatomCas, P::Rd | P::Ra | P::Rb | P::SPd},
    {"1110101100010x", InstName::SuldDB, &E::SuldDB, P::Rd | P::Ra | P::Rc | P::TexB | P::SPd},
    {"1110101100011x", InstName::SuldD, &E::SuldD, P::Rd | P::Ra | P::Tex | P::SPd},
    {"1110101100000x", InstName::SuldB, &E::SuldB, P::Rd | P::Ra | P::Rc | P::TexB | P::SPd},
    {"1110101100001x", InstName::Suld, &E::Suld, P::Rd | P::Ra | P::Tex | P::SPd},
    {"1110101101010x", InstName::SuredB, &E::SuredB, P::Rd | P::Ra | P::Rc},
    {"1110101101011x", InstName::Sured, &E::Sured, P::Rd | P::Ra},
    {"1110101100110x", InstName::SustDB, &E::SustDB, P::Rd | P::Ra | P::Rc | P::TexB},
    {"1110101100111x", InstName::SustD, &E::SustD, P::Rd | P::Ra | P::Tex},
    {"1110101100100x", InstName::SustB, &E::SustB, P::Rd | P::Ra | P::Rc | P::TexB},
    {"1110101100101x", InstName::Sust, &E::Sust, P::Rd | P::Ra | P::Tex},
    {"1111000011111x", InstName::Sync, &E::Sync, P::Bra},
    {"11000xxxxxxxxx", InstName::Tex, &E::Tex, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {"1101111010xxxx", InstName::TexB, &E::TexB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {"1101100xxxxxxx", InstName::Texs, &E::Texs, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"1101000xxxxxxx", InstName::TexsF16, &E::TexsF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"11011100xxxxxx", InstName::Tld, &E::Tld, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {"11011101xxxxxx", InstName::TldB, &E::TldB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {"1101101xxxxxxx", InstName::Tlds, &E::Tlds, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"1101001xxxxxxx", InstName::TldsF16, &E::TldsF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"110010xxxxxxxx", InstName::Tld4, &E::Tld4, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {"1101111011xxxx", InstName::Tld4B, &E::Tld4B, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {"1101111100xxxx", InstName::Tld4s, &E::Tld4s, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"1101111110xxxx", InstName::Tld4sF16, &E::Tld4sF16, P::Rd | P::Rd2 | P::Ra | P::Rb | P::Tex},
    {"1101111101011x", InstName::Tmml, &E::Tmml, P::Rd | P::Ra | P::Rb | P::Tex},
    {"1101111101100x", InstName::TmmlB, &E::TmmlB, P::Rd | P::Ra | P::Rb | P::TexB},
    {"1101111101000x", InstName::Txa, &E::Txa, P::Rd | P::Ra | P::Tex},
    {"110111100xxxxx", InstName::Txd, &E::Txd, P::Rd | P::Ra | P::Rb | P::Tex | P::TPd},
    {"1101111001xxxx", InstName::TxdB, &E::TxdB, P::Rd | P::Ra | P::Rb | P::TexB | P::TPd},
    {"1101111101001x", InstName::Txq, &E::Txq, P::Rd | P::Ra | P::Tex},
    {"1101111101010x", InstName::TxqB, &E::TxqB, P::Rd | P::Ra | P::TexB},
    {"01010100xxxxxx", InstName::Vabsdiff, &E::Vabsdiff, P::Rd | P::Ra | P::Rb | P::Rc},
    {"010100000xxxxx", InstName::Vabsdiff4, &E::Vabsdiff4, P::Rd | P::Ra | P::Rb | P::Rc},
    {"001000xxxxxxxx", InstName::Vadd, &E::Vadd, P::Rd | P::Ra | P::Rb | P::Rc},
    {"01011111xxxxxx", InstName::Vmad, &E::Vmad, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011101xxxxxxx", InstName::Vmnmx, &E::Vmnmx, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0101000011011x", InstName::Vote, &E::Vote, P::Rd | P::Ps | P::VPd},
    {"0101000011100x", InstName::Votevtg, &E::Votevtg, P::None},
    {"0100000xxxxxxx", InstName::Vset, &E::Vset, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0101000011110x", InstName::Vsetp, &E::Vsetp, P::Ra | P::Rb | P::Pdn | P::Ps | P::Pd},
    {"01010111xxxxxx", InstName::Vshl, &E::Vshl, P::Rd | P::Ra | P::Rb | P::Rc},
    {"01010110xxxxxx", InstName::Vshr, &E::Vshr, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0101101100xxxx", InstName::Xmad, &E::XmadR, P::Rd | P::Ra | P::Rb | P::Rc},
    {"0011011x00xxxx", InstName::Xmad, &E::XmadI, P::Rd | P::Ra | P::Ib | P::Rc},
    {"0100111xxxxxxx", InstName::Xmad, &E::XmadC, P::Rd | P::Ra | P::Rc},
    {"010100010xxxxx", InstName::Xmad, &E::XmadRc, P::Rd | P::Ra | P::Rc},
};

} // namespace

InstOp InstTable::GetOp(std::uint64_t address, std::uint64_t opCode) {
    const TableEntry& entry = GetTable()[opCode >> KeyShift];
    if (entry.Emitter != nullptr) {
        return InstOp{entry.Emitter, address, opCode, entry.Props, entry.Name};
    }
    return InstOp{nullptr, address, opCode, InstProps::None, InstName::Invalid};
}

const InstTable::Table& InstTable::GetTable() {
    // Zero-initialised before any code runs; filled exactly once, on first use.
    static Table table{};
    static const bool built = [] {
        Build(table);
        return true;
    }();
    (void)built;
    return table;
}

void InstTable::Build(Table& table) {
    for (const Row& row : Rows) {
        Add(table, row.Pattern, row.Name, row.Emitter, row.Props);
    }
}

void InstTable::Add(Table& table, std::string_view pattern, InstName name, InstEmitter emitter, InstProps props) {
    if (pattern.size() < KeyBits) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'pattern')");
    }

    std::uint32_t key = 0;
    int freePositions[KeyBits];
    int freeCount = 0;
    for (int i = 0; i < KeyBits; i++) {
        int bit = KeyBits - 1 - i;
        if (pattern[i] == '1') {
            key |= 1u << bit;
        } else if (pattern[i] == 'x') {
            freePositions[freeCount++] = bit;
        }
    }

    // A more specific pattern wins over a more general one whatever the order; equals keep the first.
    for (std::uint32_t j = 0; j < (1u << freeCount); j++) {
        std::uint32_t index = key;
        for (int k = 0; k < freeCount; k++) {
            index |= ((j >> k) & 1u) << freePositions[k];
        }
        TableEntry& slot = table[index];
        if (slot.Emitter == nullptr || slot.XBits > freeCount) {
            slot = TableEntry{emitter, freeCount, props, name};
        }
    }
}

} // namespace Shader::Decoders
