#pragma once

#include "Graphics.Shader/Decoders/InstEnums.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/TextureFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {
class EmitterContext;
class TranslatorContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// The emitters of the Maxwell instructions, one per encoding form. The instruction table binds
// them; each turns the context's current instruction into IR.
class InstEmit {
public:
    static void Al2p(Translation::EmitterContext& context);
    static void Ald(Translation::EmitterContext& context);
    static void Ast(Translation::EmitterContext& context);
    static void Atom(Translation::EmitterContext& context);
    static void AtomCas(Translation::EmitterContext& context);
    static void Atoms(Translation::EmitterContext& context);
    static void AtomsCas(Translation::EmitterContext& context);
    static void B2r(Translation::EmitterContext& context);
    static void Bar(Translation::EmitterContext& context);
    static void BfeR(Translation::EmitterContext& context);
    static void BfeI(Translation::EmitterContext& context);
    static void BfeC(Translation::EmitterContext& context);
    static void BfiR(Translation::EmitterContext& context);
    static void BfiI(Translation::EmitterContext& context);
    static void BfiC(Translation::EmitterContext& context);
    static void BfiRc(Translation::EmitterContext& context);
    static void Bpt(Translation::EmitterContext& context);
    static void Bra(Translation::EmitterContext& context);
    static void Brk(Translation::EmitterContext& context);
    static void Brx(Translation::EmitterContext& context);
    static void Cal(Translation::EmitterContext& context);
    static void Cctl(Translation::EmitterContext& context);
    static void Cctll(Translation::EmitterContext& context);
    static void Cctlt(Translation::EmitterContext& context);
    static void Cont(Translation::EmitterContext& context);
    static void Cset(Translation::EmitterContext& context);
    static void Csetp(Translation::EmitterContext& context);
    static void Cs2r(Translation::EmitterContext& context);
    static void DaddR(Translation::EmitterContext& context);
    static void DaddI(Translation::EmitterContext& context);
    static void DaddC(Translation::EmitterContext& context);
    static void Depbar(Translation::EmitterContext& context);
    static void DfmaR(Translation::EmitterContext& context);
    static void DfmaI(Translation::EmitterContext& context);
    static void DfmaC(Translation::EmitterContext& context);
    static void DfmaRc(Translation::EmitterContext& context);
    static void DmnmxR(Translation::EmitterContext& context);
    static void DmnmxI(Translation::EmitterContext& context);
    static void DmnmxC(Translation::EmitterContext& context);
    static void DmulR(Translation::EmitterContext& context);
    static void DmulI(Translation::EmitterContext& context);
    static void DmulC(Translation::EmitterContext& context);
    static void DsetR(Translation::EmitterContext& context);
    static void DsetI(Translation::EmitterContext& context);
    static void DsetC(Translation::EmitterContext& context);
    static void DsetpR(Translation::EmitterContext& context);
    static void DsetpI(Translation::EmitterContext& context);
    static void DsetpC(Translation::EmitterContext& context);
    static void Exit(Translation::EmitterContext& context);
    static void F2fR(Translation::EmitterContext& context);
    static void F2fI(Translation::EmitterContext& context);
    static void F2fC(Translation::EmitterContext& context);
    static void F2iR(Translation::EmitterContext& context);
    static void F2iI(Translation::EmitterContext& context);
    static void F2iC(Translation::EmitterContext& context);
    static void FaddR(Translation::EmitterContext& context);
    static void FaddI(Translation::EmitterContext& context);
    static void FaddC(Translation::EmitterContext& context);
    static void Fadd32i(Translation::EmitterContext& context);
    static void FchkR(Translation::EmitterContext& context);
    static void FchkI(Translation::EmitterContext& context);
    static void FchkC(Translation::EmitterContext& context);
    static void FcmpR(Translation::EmitterContext& context);
    static void FcmpI(Translation::EmitterContext& context);
    static void FcmpC(Translation::EmitterContext& context);
    static void FcmpRc(Translation::EmitterContext& context);
    static void FfmaR(Translation::EmitterContext& context);
    static void FfmaI(Translation::EmitterContext& context);
    static void FfmaC(Translation::EmitterContext& context);
    static void FfmaRc(Translation::EmitterContext& context);
    static void Ffma32i(Translation::EmitterContext& context);
    static void FloR(Translation::EmitterContext& context);
    static void FloI(Translation::EmitterContext& context);
    static void FloC(Translation::EmitterContext& context);
    static void FmnmxR(Translation::EmitterContext& context);
    static void FmnmxI(Translation::EmitterContext& context);
    static void FmnmxC(Translation::EmitterContext& context);
    static void FmulR(Translation::EmitterContext& context);
    static void FmulI(Translation::EmitterContext& context);
    static void FmulC(Translation::EmitterContext& context);
    static void Fmul32i(Translation::EmitterContext& context);
    static void FsetR(Translation::EmitterContext& context);
    static void FsetI(Translation::EmitterContext& context);
    static void FsetC(Translation::EmitterContext& context);
    static void FsetpR(Translation::EmitterContext& context);
    static void FsetpI(Translation::EmitterContext& context);
    static void FsetpC(Translation::EmitterContext& context);
    static void Fswzadd(Translation::EmitterContext& context);
    static void Getcrsptr(Translation::EmitterContext& context);
    static void Getlmembase(Translation::EmitterContext& context);
    static void Hadd2R(Translation::EmitterContext& context);
    static void Hadd2I(Translation::EmitterContext& context);
    static void Hadd2C(Translation::EmitterContext& context);
    static void Hadd232i(Translation::EmitterContext& context);
    static void Hfma2R(Translation::EmitterContext& context);
    static void Hfma2I(Translation::EmitterContext& context);
    static void Hfma2C(Translation::EmitterContext& context);
    static void Hfma2Rc(Translation::EmitterContext& context);
    static void Hfma232i(Translation::EmitterContext& context);
    static void Hmul2R(Translation::EmitterContext& context);
    static void Hmul2I(Translation::EmitterContext& context);
    static void Hmul2C(Translation::EmitterContext& context);
    static void Hmul232i(Translation::EmitterContext& context);
    static void Hset2R(Translation::EmitterContext& context);
    static void Hset2I(Translation::EmitterContext& context);
    static void Hset2C(Translation::EmitterContext& context);
    static void Hsetp2R(Translation::EmitterContext& context);
    static void Hsetp2I(Translation::EmitterContext& context);
    static void Hsetp2C(Translation::EmitterContext& context);
    static void I2fR(Translation::EmitterContext& context);
    static void I2fI(Translation::EmitterContext& context);
    static void I2fC(Translation::EmitterContext& context);
    static void I2iR(Translation::EmitterContext& context);
    static void I2iI(Translation::EmitterContext& context);
    static void I2iC(Translation::EmitterContext& context);
    static void IaddR(Translation::EmitterContext& context);
    static void IaddI(Translation::EmitterContext& context);
    static void IaddC(Translation::EmitterContext& context);
    static void Iadd32i(Translation::EmitterContext& context);
    static void Iadd3R(Translation::EmitterContext& context);
    static void Iadd3I(Translation::EmitterContext& context);
    static void Iadd3C(Translation::EmitterContext& context);
    static void IcmpR(Translation::EmitterContext& context);
    static void IcmpI(Translation::EmitterContext& context);
    static void IcmpC(Translation::EmitterContext& context);
    static void IcmpRc(Translation::EmitterContext& context);
    static void Ide(Translation::EmitterContext& context);
    static void IdpR(Translation::EmitterContext& context);
    static void IdpC(Translation::EmitterContext& context);
    static void ImadR(Translation::EmitterContext& context);
    static void ImadI(Translation::EmitterContext& context);
    static void ImadC(Translation::EmitterContext& context);
    static void ImadRc(Translation::EmitterContext& context);
    static void Imad32i(Translation::EmitterContext& context);
    static void ImadspR(Translation::EmitterContext& context);
    static void ImadspI(Translation::EmitterContext& context);
    static void ImadspC(Translation::EmitterContext& context);
    static void ImadspRc(Translation::EmitterContext& context);
    static void ImnmxR(Translation::EmitterContext& context);
    static void ImnmxI(Translation::EmitterContext& context);
    static void ImnmxC(Translation::EmitterContext& context);
    static void ImulR(Translation::EmitterContext& context);
    static void ImulI(Translation::EmitterContext& context);
    static void ImulC(Translation::EmitterContext& context);
    static void Imul32i(Translation::EmitterContext& context);
    static void Ipa(Translation::EmitterContext& context);
    static void Isberd(Translation::EmitterContext& context);
    static void IscaddR(Translation::EmitterContext& context);
    static void IscaddI(Translation::EmitterContext& context);
    static void IscaddC(Translation::EmitterContext& context);
    static void Iscadd32i(Translation::EmitterContext& context);
    static void IsetR(Translation::EmitterContext& context);
    static void IsetI(Translation::EmitterContext& context);
    static void IsetC(Translation::EmitterContext& context);
    static void IsetpR(Translation::EmitterContext& context);
    static void IsetpI(Translation::EmitterContext& context);
    static void IsetpC(Translation::EmitterContext& context);
    static void Jcal(Translation::EmitterContext& context);
    static void Jmp(Translation::EmitterContext& context);
    static void Jmx(Translation::EmitterContext& context);
    static void Kil(Translation::EmitterContext& context);
    static void Ld(Translation::EmitterContext& context);
    static void Ldc(Translation::EmitterContext& context);
    static void Ldg(Translation::EmitterContext& context);
    static void Ldl(Translation::EmitterContext& context);
    static void Lds(Translation::EmitterContext& context);
    static void LeaR(Translation::EmitterContext& context);
    static void LeaI(Translation::EmitterContext& context);
    static void LeaC(Translation::EmitterContext& context);
    static void LeaHiR(Translation::EmitterContext& context);
    static void LeaHiC(Translation::EmitterContext& context);
    static void Lepc(Translation::EmitterContext& context);
    static void Longjmp(Translation::EmitterContext& context);
    static void LopR(Translation::EmitterContext& context);
    static void LopI(Translation::EmitterContext& context);
    static void LopC(Translation::EmitterContext& context);
    static void Lop3R(Translation::EmitterContext& context);
    static void Lop3I(Translation::EmitterContext& context);
    static void Lop3C(Translation::EmitterContext& context);
    static void Lop32i(Translation::EmitterContext& context);
    static void Membar(Translation::EmitterContext& context);
    static void MovR(Translation::EmitterContext& context);
    static void MovI(Translation::EmitterContext& context);
    static void MovC(Translation::EmitterContext& context);
    static void Mov32i(Translation::EmitterContext& context);
    static void Mufu(Translation::EmitterContext& context);
    static void Nop(Translation::EmitterContext& context);
    static void OutR(Translation::EmitterContext& context);
    static void OutI(Translation::EmitterContext& context);
    static void OutC(Translation::EmitterContext& context);
    static void P2rR(Translation::EmitterContext& context);
    static void P2rI(Translation::EmitterContext& context);
    static void P2rC(Translation::EmitterContext& context);
    static void Pbk(Translation::EmitterContext& context);
    static void Pcnt(Translation::EmitterContext& context);
    static void Pexit(Translation::EmitterContext& context);
    static void Pixld(Translation::EmitterContext& context);
    static void Plongjmp(Translation::EmitterContext& context);
    static void PopcR(Translation::EmitterContext& context);
    static void PopcI(Translation::EmitterContext& context);
    static void PopcC(Translation::EmitterContext& context);
    static void Pret(Translation::EmitterContext& context);
    static void PrmtR(Translation::EmitterContext& context);
    static void PrmtI(Translation::EmitterContext& context);
    static void PrmtC(Translation::EmitterContext& context);
    static void PrmtRc(Translation::EmitterContext& context);
    static void Pset(Translation::EmitterContext& context);
    static void Psetp(Translation::EmitterContext& context);
    static void R2b(Translation::EmitterContext& context);
    static void R2pR(Translation::EmitterContext& context);
    static void R2pI(Translation::EmitterContext& context);
    static void R2pC(Translation::EmitterContext& context);
    static void Ram(Translation::EmitterContext& context);
    static void Red(Translation::EmitterContext& context);
    static void Ret(Translation::EmitterContext& context);
    static void RroR(Translation::EmitterContext& context);
    static void RroI(Translation::EmitterContext& context);
    static void RroC(Translation::EmitterContext& context);
    static void Rtt(Translation::EmitterContext& context);
    static void S2r(Translation::EmitterContext& context);
    static void Sam(Translation::EmitterContext& context);
    static void SelR(Translation::EmitterContext& context);
    static void SelI(Translation::EmitterContext& context);
    static void SelC(Translation::EmitterContext& context);
    static void Setcrsptr(Translation::EmitterContext& context);
    static void Setlmembase(Translation::EmitterContext& context);
    static void ShfLR(Translation::EmitterContext& context);
    static void ShfRR(Translation::EmitterContext& context);
    static void ShfLI(Translation::EmitterContext& context);
    static void ShfRI(Translation::EmitterContext& context);
    static void Shfl(Translation::EmitterContext& context);
    static void ShlR(Translation::EmitterContext& context);
    static void ShlI(Translation::EmitterContext& context);
    static void ShlC(Translation::EmitterContext& context);
    static void ShrR(Translation::EmitterContext& context);
    static void ShrI(Translation::EmitterContext& context);
    static void ShrC(Translation::EmitterContext& context);
    static void Ssy(Translation::EmitterContext& context);
    static void St(Translation::EmitterContext& context);
    static void Stg(Translation::EmitterContext& context);
    static void Stl(Translation::EmitterContext& context);
    static void Stp(Translation::EmitterContext& context);
    static void Sts(Translation::EmitterContext& context);
    static void SuatomB(Translation::EmitterContext& context);
    static void Suatom(Translation::EmitterContext& context);
    static void SuatomB2(Translation::EmitterContext& context);
    static void SuatomCasB(Translation::EmitterContext& context);
    static void SuatomCas(Translation::EmitterContext& context);
    static void SuldDB(Translation::EmitterContext& context);
    static void SuldD(Translation::EmitterContext& context);
    static void SuldB(Translation::EmitterContext& context);
    static void Suld(Translation::EmitterContext& context);
    static void SuredB(Translation::EmitterContext& context);
    static void Sured(Translation::EmitterContext& context);
    static void SustDB(Translation::EmitterContext& context);
    static void SustD(Translation::EmitterContext& context);
    static void SustB(Translation::EmitterContext& context);
    static void Sust(Translation::EmitterContext& context);
    static void Sync(Translation::EmitterContext& context);
    static void Tex(Translation::EmitterContext& context);
    static void TexB(Translation::EmitterContext& context);
    static void Texs(Translation::EmitterContext& context);
    static void TexsF16(Translation::EmitterContext& context);
    static void Tld(Translation::EmitterContext& context);
    static void TldB(Translation::EmitterContext& context);
    static void Tlds(Translation::EmitterContext& context);
    static void TldsF16(Translation::EmitterContext& context);
    static void Tld4(Translation::EmitterContext& context);
    static void Tld4B(Translation::EmitterContext& context);
    static void Tld4s(Translation::EmitterContext& context);
    static void Tld4sF16(Translation::EmitterContext& context);
    static void Tmml(Translation::EmitterContext& context);
    static void TmmlB(Translation::EmitterContext& context);
    static void Txa(Translation::EmitterContext& context);
    static void Txd(Translation::EmitterContext& context);
    static void TxdB(Translation::EmitterContext& context);
    static void Txq(Translation::EmitterContext& context);
    static void TxqB(Translation::EmitterContext& context);
    static void Vabsdiff(Translation::EmitterContext& context);
    static void Vabsdiff4(Translation::EmitterContext& context);
    static void Vadd(Translation::EmitterContext& context);
    static void Vmad(Translation::EmitterContext& context);
    static void Vmnmx(Translation::EmitterContext& context);
    static void Vote(Translation::EmitterContext& context);
    static void Votevtg(Translation::EmitterContext& context);
    static void Vset(Translation::EmitterContext& context);
    static void Vsetp(Translation::EmitterContext& context);
    static void Vshl(Translation::EmitterContext& context);
    static void Vshr(Translation::EmitterContext& context);
    static void XmadR(Translation::EmitterContext& context);
    static void XmadI(Translation::EmitterContext& context);
    static void XmadC(Translation::EmitterContext& context);
    static void XmadRc(Translation::EmitterContext& context);

    // Workers of the move, predicate and condition-code emitters.

    // Whether the condition-code test holds over the flags Z, N, C and V, as an IR boolean;
    // defaultCond (a constant) for the codes without an expression.
    static IR::Operand* GetCondition(Translation::EmitterContext& context, Decoders::Ccc cond, int defaultCond);
    // Bits 8 * byteSel + i of value into predicate i (flag i with ccpr) where mask bit i is set.
    static void EmitR2p(Translation::EmitterContext& context, IR::Operand* value, IR::Operand* mask,
                        Decoders::ByteSel byteSel, bool ccpr);
    // The reverse: the predicates (or flags) under the mask merged into byte byteSel of value.
    static void EmitP2r(Translation::EmitterContext& context, IR::Operand* value, IR::Operand* dest, IR::Operand* mask,
                        Decoders::ByteSel byteSel, bool ccpr);
    // The lane within a 32-thread warp, whatever the host's subgroup size.
    static IR::Operand* EmitLoadSubgroupLaneId(Translation::EmitterContext& context);
    // The 32-bit word of the host's subgroup mask that holds the current lane.
    static IR::Operand* EmitLoadSubgroupMask(Translation::EmitterContext& context, IR::IoVariable mask);

    // Workers of the memory emitters.

    // A constant-buffer word; the slot must be a constant, anything else yields 0.
    static IR::Operand* EmitLoadConstant(Translation::EmitterContext& context, IR::Operand* slot, IR::Operand* offset);
    // The atomic's result, or the constant 0 when the operation or size is not supported.
    static IR::Operand* EmitAtomicOp(Translation::EmitterContext& context, IR::StorageKind storageKind,
                                     Decoders::AtomOp op, Decoders::AtomSize size, IR::Operand* a, IR::Operand* b,
                                     IR::Operand* value);
    static void EmitLoad(Translation::EmitterContext& context, IR::StorageKind storageKind, Decoders::LsSize2 size,
                         IR::Operand* address, int rd, int offset);
    static void EmitStore(Translation::EmitterContext& context, IR::StorageKind storageKind, Decoders::LsSize2 size,
                          IR::Operand* address, int rd, int offset);
    static void EmitLdg(Translation::EmitterContext& context, Decoders::LsSize size, int ra, int rd, int offset,
                        bool extended);
    static void EmitStg(Translation::EmitterContext& context, Decoders::LsSize2 size, int ra, int rd, int offset,
                        bool extended);
    // Low and high word of a global address: the register plus the offset, and with the 40-bit
    // flag the next register (plus carry and sign) as the high word.
    static std::pair<IR::Operand*, IR::Operand*> Get40BitsAddress(Translation::EmitterContext& context,
                                                                  IR::Register reg, bool extended, int offset);
    static IR::Operand* ExtractSmallInt(Translation::EmitterContext& context, Decoders::LsSize size,
                                        IR::Operand* bitOffset, IR::Operand* value);
    static IR::Operand* InsertSmallInt(Translation::EmitterContext& context, Decoders::LsSize size,
                                       IR::Operand* bitOffset, IR::Operand* word, IR::Operand* value);
    static IR::StorageKind GetStorageKind(Decoders::LsSize size);
    static int GetVectorCount(Decoders::LsSize size);

    // Workers of the integer arithmetic emitters; the form emitters read the fields and call them.
    static void EmitIadd(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd,
                         Decoders::AvgMode avgMode, bool extended, bool writeCC);
    static void EmitIadd3(Translation::EmitterContext& context, Decoders::Lrs mode, IR::Operand* srcA,
                          IR::Operand* srcB, IR::Operand* srcC, Decoders::HalfSelect partA, Decoders::HalfSelect partB,
                          Decoders::HalfSelect partC, int rd, bool negateA, bool negateB, bool negateC);
    static void EmitImad(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC,
                         int rd, Decoders::AvgMode avgMode, bool signedA, bool signedB, bool high);
    static void EmitIscadd(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd,
                           int shift, Decoders::AvgMode avgMode, bool writeCC);
    static void EmitLea(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd,
                        bool negateA, int shift);
    static void EmitLeaHi(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC,
                          int rd, bool negateA, int shift);
    static void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop2 mode, IR::Operand* srcA,
                         IR::Operand* srcB, IR::Operand* srcC, int rd, bool signedA, bool signedB, bool highA,
                         bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC);
    static void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop mode, IR::Operand* srcA,
                         IR::Operand* srcB, IR::Operand* srcC, int rd, bool signedA, bool signedB, bool highA,
                         bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC);
    // Condition flags of res = a + b (+ the carry flag when extended).
    static void SetIaddFlags(Translation::EmitterContext& context, IR::Operand* res, IR::Operand* srcA,
                             IR::Operand* srcB, bool setCC, bool extended);

    // Workers of the integer comparison, logic, shift and bit-field emitters.
    static void EmitIcmp(Translation::EmitterContext& context, Decoders::IComp cmp, IR::Operand* srcA,
                         IR::Operand* srcB, IR::Operand* srcC, int rd, bool isSigned);
    static void EmitIset(Translation::EmitterContext& context, Decoders::IComp cmp, Decoders::BoolOp logicOp,
                         IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int rd, bool boolFloat,
                         bool isSigned, bool extended, bool writeCC);
    static void EmitIsetp(Translation::EmitterContext& context, Decoders::IComp cmp, Decoders::BoolOp logicOp,
                          IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int destPred,
                          int destPredInv, bool isSigned, bool extended);
    // An IR boolean; the video comparisons use it too.
    static IR::Operand* GetIntComparison(Translation::EmitterContext& context, Decoders::IComp cmp, IR::Operand* a,
                                         IR::Operand* b, bool isSigned);
    // Compares the next-higher words of two multi-word values through the flags Z and C that the
    // lower words left.
    static IR::Operand* GetIntComparisonExtended(Translation::EmitterContext& context, Decoders::IComp cmp,
                                                 IR::Operand* a, IR::Operand* b, bool isSigned);
    static void EmitLop(Translation::EmitterContext& context, Decoders::LogicOp op, Decoders::PredicateOp predOp,
                        IR::Operand* srcA, IR::Operand* srcB, int rd, int destPred, bool invertA, bool invertB,
                        bool extended, bool writeCC);
    static void EmitLopPredWrite(Translation::EmitterContext& context, IR::Operand* result,
                                 Decoders::PredicateOp predOp, int pred);
    // xMode is the extended-mode field: 0 a plain 32-bit minimum or maximum, 1 (XLO) the low word
    // of a 64-bit one whose high words an XHI step compared, 2 (XMED) unsupported, 3 (XHI) the high
    // word, passing its comparison on in the condition flags.
    static void EmitImnmx(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB,
                          IR::Operand* srcPred, int rd, bool isSigned, bool writeCC, int xMode = 0);
    // high (the right shift's .HI) asks for the high word of c:a >> count instead of the low one.
    static void EmitShf(Translation::EmitterContext& context, Decoders::MaxShift maxShift, IR::Operand* srcA,
                        IR::Operand* srcB, IR::Operand* srcC, int rd, bool mask, bool left, bool writeCC,
                        bool high = false);
    static void EmitShl(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool mask);
    // The byte permutation of the pair c:a by the selector; mode is the PRMT mode field.
    static void EmitPrmt(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* selector,
                         IR::Operand* srcC, int rd, int mode);
    static void EmitShr(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd, bool mask,
                        bool bitReverse, bool isSigned);
    static void EmitBfe(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, int rd,
                        bool bitReverse, bool isSigned);
    static void EmitBfi(Translation::EmitterContext& context, IR::Operand* srcA, IR::Operand* srcB, IR::Operand* srcC,
                        int rd);
    static void EmitFlo(Translation::EmitterContext& context, IR::Operand* src, int rd, bool invert, bool shift,
                        bool isSigned);
    static void EmitPopc(Translation::EmitterContext& context, IR::Operand* src, int rd, bool invert);

    // Workers of the floating-point arithmetic emitters. Half-precision operands are two
    // single-precision lanes, lane 0 (bits 0-15) first.
    using HalfLanes = std::array<IR::Operand*, 2>;
    static void EmitFmul(Translation::EmitterContext& context, IR::Instruction fpType, Decoders::MultiplyScale scale,
                         IR::Operand* srcA, IR::Operand* srcB, int rd, bool negate, bool saturate, bool writeCC);
    static void EmitHadd2Hmul2(Translation::EmitterContext& context, Decoders::OFmt outputFormat, const HalfLanes& srcA,
                               const HalfLanes& srcB, bool isAdd, int rd, bool saturate);
    static void EmitHfma2(Translation::EmitterContext& context, Decoders::OFmt outputFormat, const HalfLanes& srcA,
                          const HalfLanes& srcB, const HalfLanes& srcC, int rd, bool saturate);

    // Workers of the floating-point comparison emitters.

    // The condition as an IR boolean; T and F are constants and append nothing.
    static IR::Operand* GetFPComparison(Translation::EmitterContext& context, Decoders::FComp condition, IR::Operand* a,
                                        IR::Operand* b, IR::Instruction fpType);
    static void EmitFcmp(Translation::EmitterContext& context, Decoders::FComp condition, IR::Operand* srcA,
                         IR::Operand* srcB, IR::Operand* srcC, int rd);
    static void EmitFset(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
                         IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int rd, bool absoluteA,
                         bool absoluteB, bool negateA, bool negateB, bool boolFloat, bool writeCC, bool isFP64);
    static void EmitFsetp(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
                          IR::Operand* srcA, IR::Operand* srcB, int srcPred, bool srcPredInv, int destPred,
                          int destPredInv, bool absoluteA, bool absoluteB, bool negateA, bool negateB, bool writeCC,
                          bool isFP64);
    static void EmitHset2(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
                          const HalfLanes& srcA, const HalfLanes& srcB, int srcPred, bool srcPredInv, int rd,
                          bool boolFloat);
    static void EmitHsetp2(Translation::EmitterContext& context, Decoders::FComp condition, Decoders::BoolOp logicOp,
                           const HalfLanes& srcA, const HalfLanes& srcB, int srcPred, bool srcPredInv, int destPred,
                           int destPredInv, bool hAnd);

    // Workers of the conversion emitters.
    static void EmitF2F(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::DstFmt dstType,
                        Decoders::IntegerRound roundingMode, IR::Operand* src, int rd, bool absolute, bool negate,
                        bool saturate);
    static void EmitF2I(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::IDstFmt dstType,
                        Decoders::RoundMode2 roundingMode, IR::Operand* src, int rd, bool absolute, bool negate);
    static void EmitI2F(Translation::EmitterContext& context, Decoders::ISrcFmt srcType, Decoders::DstFmt dstType,
                        IR::Operand* src, Decoders::ByteSel byteSelection, int rd, bool absolute, bool negate);
    static void EmitI2I(Translation::EmitterContext& context, Decoders::ISrcDstFmt srcType,
                        Decoders::ISrcDstFmt dstType, IR::Operand* src, Decoders::ByteSel byteSelection, int rd,
                        bool absolute, bool negate, bool saturate, bool writeCC);
    // A floating-point source of F2F and F2I in the given format (h picks the half of an F16
    // source); format 0 fails with ArgumentException.
    static IR::Operand* UnpackReg(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h, int reg);
    static IR::Operand* UnpackCbuf(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h,
                                   int cbufSlot, int cbufOffset);
    static IR::Operand* UnpackImm(Translation::EmitterContext& context, Decoders::DstFmt floatType, bool h, int imm);
    // Writes a floating-point result in the given format to rd (a double to the pair rd, rd | 1).
    static void WriteFP(Translation::EmitterContext& context, Decoders::DstFmt type, IR::Operand* value, int rd);

    // Workers of the texture emitters. Register arguments are register indices; a bindless form
    // passes handle 0 and reads its handle from a register.

    // Which scalar instruction EmitTexs is emitting.
    enum class TexsType : std::int32_t {
        Texs = 0,
        Tlds = 1,
        Tld4s = 2,
    };

    // Component masks (bit 0 x to bit 3 w) of the scalar forms by their 3-bit write mask: row 0
    // when the second destination is RZ, row 1 when it is a register.
    static constexpr std::array<std::array<std::int32_t, 8>, 2> TexsComponentMasks = {{
        {1, 2, 4, 8, 3, 9, 10, 12},
        {7, 11, 13, 14, 15, 0, 0, 0},
    }};

    static void EmitTex(Translation::EmitterContext& context, IR::TextureFlags flags, Decoders::TexDim dimensions,
                        Decoders::Lod lodMode, int handle, int componentMask, int ra, int rb, int rd,
                        bool isMultisample, bool hasDepthCompare, bool hasOffset);
    // TEXS and TLDS take their target, TLD4S its depth compare, offset and component bits from
    // the current instruction.
    static void EmitTexs(Translation::EmitterContext& context, TexsType texsType, int handle, int writeMask, int ra,
                         int rb, int rd, int rd2, bool isF16);
    static void EmitTld4(Translation::EmitterContext& context, Decoders::TexDim dimensions, Decoders::TexComp component,
                         int handle, int componentMask, int ra, int rb, int rd, Decoders::TexOffset offset,
                         bool hasDepthCompare, bool isBindless);
    static void EmitTmml(Translation::EmitterContext& context, Decoders::TexDim dimensions, int handle,
                         int componentMask, int ra, int rb, int rd, bool isBindless);
    static void EmitTxd(Translation::EmitterContext& context, Decoders::TexDim dimensions, int handle,
                        int componentMask, int ra, int rb, int rd, bool hasOffset, bool isBindless);
    static void EmitTxq(Translation::EmitterContext& context, Decoders::TexQuery query, int handle, int componentMask,
                        int ra, int rd, bool isBindless);
    // The common end of every sampling form: the binding, then one TextureSample.
    static void EmitTextureSample(Translation::EmitterContext& context, SamplerType type, IR::TextureFlags flags,
                                  int handle, int componentMask, std::span<IR::Operand* const> destinations,
                                  std::span<IR::Operand* const> sources);

    // An unknown dimension fails with ArgumentException; targets without a sampler give None.
    static SamplerType ConvertSamplerType(Decoders::TexDim dimensions);
    static SamplerType ConvertSamplerType(Decoders::TexsTarget target);
    static SamplerType ConvertSamplerType(Decoders::TldsTarget target);
    static IR::TextureFlags ConvertTextureFlags(Decoders::TexsTarget target);
    static IR::TextureFlags ConvertTextureFlags(Decoders::TldsTarget target);

    // Workers of the surface emitters; rb is the register holding the values (Rb of SUATOM, Rd of
    // SURED and SUST), rc the handle register of the bindless forms.
    static void EmitSuatom(Translation::EmitterContext& context, Decoders::SuDim dimensions, Decoders::SuatomOp op,
                           Decoders::SuatomSize size, int handle, int ra, int rb, int rc, int rd, bool byteAddress,
                           bool isBindless, bool compareAndSwap);
    static void EmitSuld(Translation::EmitterContext& context, Decoders::CacheOpLd cacheOp, Decoders::SuDim dimensions,
                         Decoders::SuSize size, int handle, Decoders::SuRgba componentMask, int ra, int rd, int rc,
                         bool useComponents, bool byteAddress, bool isBindless);
    static void EmitSured(Translation::EmitterContext& context, Decoders::SuDim dimensions, Decoders::RedOp op,
                          Decoders::SuatomSize size, int handle, int ra, int rb, int rc, bool byteAddress,
                          bool isBindless);
    static void EmitSust(Translation::EmitterContext& context, Decoders::CacheOpSt cacheOp, Decoders::SuDim dimensions,
                         Decoders::SuSize size, int handle, Decoders::SuRgba componentMask, int ra, int rb, int rc,
                         bool useComponents, bool byteAddress, bool isBindless);

    // None for the unused dimensions 6 and 7.
    static SamplerType ConvertSamplerType(Decoders::SuDim dimensions);
    static int GetComponents(Decoders::SuSize size);
    static int GetComponentSizeInBytesLog2(Decoders::SuSize size);
    static int GetComponentSizeInBytesLog2(Decoders::SuatomSize size);
    static TextureFormat GetTextureFormat(Decoders::SuSize size);
    // Unknown for the sizes that take the format of the image (6 and 7).
    static TextureFormat GetTextureFormat(Decoders::SuatomSize size);
    // The atomic kind in bits 16-19 of the flags; unknown operations add.
    static IR::TextureFlags GetAtomicOpFlags(Decoders::SuatomOp op);

    // Workers of the warp emitters.

    // The vote of pred across the warp, or null for a mode that no member names.
    static IR::Operand* EmitVote(Translation::EmitterContext& context, Decoders::VoteMode voteOp, IR::Operand* pred);
    // The 32-bit ballot mask of the warp that the current thread belongs to.
    static IR::Operand* EmitBallot(Translation::EmitterContext& context, IR::Operand* pred);

    // Workers of the attribute emitters.

    // Whether the attribute at that byte offset is read per vertex of the input primitive.
    static bool HasPrimitiveVertex(std::int32_t attr);
    // Moves a colour, fog or texture coordinate offset to a free user attribute; other offsets
    // are returned unchanged.
    static std::int32_t FixedFuncToUserAttribute(Translation::TranslatorContext& translatorContext, std::int32_t attr,
                                                 bool isOutput);
    static std::int32_t FixedFuncToUserAttribute(Translation::TranslatorContext& translatorContext, std::int32_t attr,
                                                 std::int32_t baseAttr, std::int32_t baseIndex, bool isOutput);
    // The input value for IPA; true when it came from a fixed-function attribute.
    static bool TryFixedFuncToUserAttributeIpa(Translation::EmitterContext& context, std::int32_t attr,
                                               IR::Operand*& selectedAttr);
    // Instance and vertex ids as Vulkan numbers them; false for other offsets and hosts.
    static bool TryConvertIdToIndexForVulkan(Translation::EmitterContext& context, std::int32_t attr,
                                             IR::Operand*& value);
    static void EmitOut(Translation::EmitterContext& context, bool emit, bool cut);

    // Passes the warning that an instruction is not supported to the accessor's log.
    static void LogUnsupported(Translation::EmitterContext& context, Decoders::InstName name);
    // Passes to the log that the current instruction was left out of the program, and why
    // (`reason` completes "... is left out: ").
    static void LogLeftOut(Translation::EmitterContext& context, const std::string& reason);
};

} // namespace Shader::Instructions
