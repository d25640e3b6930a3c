// Generated from the operand enumeration tables; InstFormatTests checks the values and names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Shader::Decoders {

// One named value of an enumeration, for its name table.
struct EnumMember {
    std::int64_t Value;
    const char* Name;
};

// The name of value in members, or its decimal number when no member has that value.
std::string EnumText(std::span<const EnumMember> members, std::int64_t value);

// Operand enumerations of the instruction formats. A field yields whatever its bits hold, so a
// value may have no member.

enum class AtomOp : std::int32_t {
    Add = 0,
    Min = 1,
    Max = 2,
    Inc = 3,
    Dec = 4,
    And = 5,
    Or = 6,
    Xor = 7,
    Exch = 8,
    Safeadd = 10,
};

enum class AtomSize : std::int32_t {
    U32 = 0,
    S32 = 1,
    U64 = 2,
    F32FtzRn = 3,
    F16x2FtzRn = 4,
    S64 = 5,
};

enum class BarOp : std::int32_t {
    Sync = 0,
    Arv = 1,
    Red = 2,
    Scan = 3,
    SyncAll = 4,
};

enum class DstFmt : std::int32_t {
    F16 = 1,
    F32 = 2,
    F64 = 3,
};

enum class FComp : std::int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    Num = 7,
    Nan = 8,
    Ltu = 9,
    Equ = 10,
    Leu = 11,
    Gtu = 12,
    Neu = 13,
    Geu = 14,
    T = 15,
};

enum class HalfSelect : std::int32_t {
    B32 = 0,
    H0 = 1,
    H1 = 2,
};

enum class HalfSwizzle : std::int32_t {
    F16 = 0,
    F32 = 1,
    H0H0 = 2,
    H1H1 = 3,
};

enum class IComp : std::int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    T = 7,
};

enum class IDstFmt : std::int32_t {
    U16 = 1,
    U32 = 2,
    U64 = 3,
    S16 = 5,
    S32 = 6,
    S64 = 7,
};

enum class ISrcDstFmt : std::int32_t {
    U8 = 0,
    U16 = 1,
    U32 = 2,
    S8 = 4,
    S16 = 5,
    S32 = 6,
};

enum class LsSize2 : std::int32_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    B32 = 4,
    B64 = 5,
    B128 = 6,
};

enum class MufuOp : std::int32_t {
    Cos = 0,
    Sin = 1,
    Ex2 = 2,
    Lg2 = 3,
    Rcp = 4,
    Rsq = 5,
    Rcp64h = 6,
    Rsq64h = 7,
    Sqrt = 8,
};

enum class MultiplyScale : std::int32_t {
    NoScale = 0,
    D2 = 1,
    D4 = 2,
    D8 = 3,
    M8 = 4,
    M4 = 5,
    M2 = 6,
};

enum class OFmt : std::int32_t {
    F16 = 0,
    F32 = 1,
    MrgH0 = 2,
    MrgH1 = 3,
};

enum class OutType : std::int32_t {
    Emit = 1,
    Cut = 2,
    EmitThenCut = 3,
};

enum class TexDim : std::int32_t {
    _1d = 0,
    Array1d = 1,
    _2d = 2,
    Array2d = 3,
    _3d = 4,
    Array3d = 5,
    Cube = 6,
    ArrayCube = 7,
};

enum class TexQuery : std::int32_t {
    TexHeaderDimension = 1,
    TexHeaderTextureType = 2,
    TexHeaderSamplerPos = 5,
    TexSamplerFilter = 16,
    TexSamplerLod = 18,
    TexSamplerWrap = 20,
    TexSamplerBorderColor = 22,
};

enum class VoteMode : std::int32_t {
    All = 0,
    Any = 1,
    Eq = 2,
};

enum class XmadCop : std::int32_t {
    Cfull = 0,
    Clo = 1,
    Chi = 2,
    Csfu = 3,
    Cbcc = 4,
};

enum class XmadCop2 : std::int32_t {
    Cfull = 0,
    Clo = 1,
    Chi = 2,
    Csfu = 3,
};

// Enumerations whose codes the emitters interpret. Their names follow the suffixes the
// instruction set prints; a field yields whatever its bits hold, so values without a name occur.

// How a set instruction combines its result with the predicate source (2 bits); PassA takes the
// result alone.
enum class BoolOp : std::int32_t {
    And = 0,
    Or = 1,
    Xor = 2,
    PassA = 3,
};

// The condition-code test (5 bits) over the flags Z, N, C and V. The float-style tests come first;
// Off to Oft test one flag (overflow, carry, sign) or an unsigned order; the six Csm/Fcsm tests
// have no flag expression; Rle and Rgt order against zero.
enum class Ccc : std::int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    Num = 7,
    Nan = 8,
    Ltu = 9,
    Equ = 10,
    Leu = 11,
    Gtu = 12,
    Neu = 13,
    Geu = 14,
    T = 15,
    Off = 16,
    Lo = 17,
    Sff = 18,
    Ls = 19,
    Hi = 20,
    Sft = 21,
    Hs = 22,
    Oft = 23,
    CsmTa = 24,
    CsmTr = 25,
    CsmMx = 26,
    FcsmTa = 27,
    FcsmTr = 28,
    FcsmMx = 29,
    Rle = 30,
    Rgt = 31,
};

// The rounding of F2F (3 bits): the first four round the converted value as a float does, the
// last four round it to an integral value.
enum class IntegerRound : std::int32_t {
    Rn = 0,
    Rm = 1,
    Rp = 2,
    Rz = 3,
    Round = 4,
    Floor = 5,
    Ceil = 6,
    Trunc = 7,
};

// The rounding of F2I (2 bits).
enum class RoundMode2 : std::int32_t {
    Round = 0,
    Floor = 1,
    Ceil = 2,
    Trunc = 3,
};

// The integer source format of I2F (3 bits).
enum class ISrcFmt : std::int32_t {
    U8 = 0,
    U16 = 1,
    U32 = 2,
    U64 = 3,
    S8 = 4,
    S16 = 5,
    S32 = 6,
    S64 = 7,
};

// The byte or half-word selection of the video instructions (4 bits); bit 3 makes it signed.
// 7 and 15 name nothing and select the whole word, as U32 and S32 do.
enum class VectorSelect : std::int32_t {
    Ub0 = 0,
    Ub1 = 1,
    Ub2 = 2,
    Ub3 = 3,
    Uh0 = 4,
    Uh1 = 5,
    U32 = 6,
    Sb0 = 8,
    Sb1 = 9,
    Sb2 = 10,
    Sb3 = 11,
    Sh0 = 12,
    Sh1 = 13,
    S32 = 14,
};

// The byte of a register that R2P reads, P2R writes and I2F/I2I start at (2 bits).
enum class ByteSel : std::int32_t {
    B0 = 0,
    B1 = 1,
    B2 = 2,
    B3 = 3,
};

// The access size of LDG, also used by the small-integer helpers: the LsSize2 values, and 7 as
// a second 128-bit size.
enum class LsSize : std::int32_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    B32 = 4,
    B64 = 5,
    B128 = 6,
    UB128 = 7,
};

// The 3-bit operation of RED and SURED; the numbers are those of AtomOp.
enum class RedOp : std::int32_t {
    Add = 0,
    Min = 1,
    Max = 2,
    Inc = 3,
    Dec = 4,
    And = 5,
    Or = 6,
    Xor = 7,
};

// The level-of-detail mode of TEX (3 bits): implicit, level zero, bias from a register and level
// from a register; Lba and Lla are read as Lb and Ll. 4 and 5 name nothing: they read a register
// that is then not used.
enum class Lod : std::int32_t {
    None = 0,
    Lz = 1,
    Lb = 2,
    Ll = 3,
    Lba = 6,
    Lla = 7,
};

// The component a gather returns (2 bits).
enum class TexComp : std::int32_t {
    R = 0,
    G = 1,
    B = 2,
    A = 3,
};

// The offsets of TLD4 (2 bits): one packed register for all texels, or one offset per gathered
// texel in two registers.
enum class TexOffset : std::int32_t {
    None = 0,
    Aoffi = 1,
    Ptp = 2,
};

// The 4-bit target of TEXS: sampler kind, then how the level of detail is chosen and whether a
// depth reference is compared. 14 and 15 name nothing.
enum class TexsTarget : std::int32_t {
    Texture1DLodZero = 0,
    Texture2D = 1,
    Texture2DLodZero = 2,
    Texture2DLodLevel = 3,
    Texture2DDepthCompare = 4,
    Texture2DLodLevelDepthCompare = 5,
    Texture2DLodZeroDepthCompare = 6,
    Texture2DArray = 7,
    Texture2DArrayLodZero = 8,
    Texture2DArrayLodZeroDepthCompare = 9,
    Texture3D = 10,
    Texture3DLodZero = 11,
    TextureCube = 12,
    TextureCubeLodLevel = 13,
};

// The 4-bit target of TLDS; the values missing here name nothing.
enum class TldsTarget : std::int32_t {
    Texture1DLodZero = 0,
    Texture1DLodLevel = 1,
    Texture2DLodZero = 2,
    Texture2DLodZeroOffset = 4,
    Texture2DLodLevel = 5,
    Texture2DLodZeroMultisample = 6,
    Texture3DLodZero = 7,
    Texture2DArrayLodZero = 8,
    Texture2DLodLevelOffset = 12,
};

// The dimension of a surface (3 bits); 6 and 7 name nothing.
enum class SuDim : std::int32_t {
    _1d = 0,
    Buffer1d = 1,
    Array1d = 2,
    _2d = 3,
    Array2d = 4,
    _3d = 5,
};

// The element size of a typed surface access (3 bits); UB128 is a second 128-bit size.
enum class SuSize : std::int32_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    B32 = 4,
    B64 = 5,
    B128 = 6,
    UB128 = 7,
};

// The element size of a surface atomic (3 bits); SD32 and SD64 take the format of the image.
enum class SuatomSize : std::int32_t {
    U32 = 0,
    S32 = 1,
    U64 = 2,
    F32FtzRn = 3,
    F16x2FtzRn = 4,
    S64 = 5,
    Sd32 = 6,
    Sd64 = 7,
};

// The operation of SUATOM (4 bits): the AtomOp numbers up to exchange.
enum class SuatomOp : std::int32_t {
    Add = 0,
    Min = 1,
    Max = 2,
    Inc = 3,
    Dec = 4,
    And = 5,
    Or = 6,
    Xor = 7,
    Exch = 8,
};

// The cache operations of SULD and SUST (2 bits); Cg bypasses the incoherent caches.
enum class CacheOpLd : std::int32_t {
    Ca = 0,
    Cg = 1,
    Ci = 2,
    Cv = 3,
};
enum class CacheOpSt : std::int32_t {
    Wb = 0,
    Cg = 1,
    Cs = 2,
    Wt = 3,
};

// The components of a component-form surface access (4 bits), one bit each; any combination occurs.
enum class SuRgba : std::int32_t {
    R = 1,
    G = 2,
    B = 4,
    A = 8,
    Rgba = 15,
};

// The addend negation of IADD, IMAD and ISCADD (2 bits): 1 negates the second addend, 2 the
// first; 0 and 3 negate nothing.
enum class AvgMode : std::int32_t {
    NoNeg = 0,
    NegB = 1,
    NegA = 2,
};

// The operation of LOP and LOP32I (2 bits); PassB yields source B after its inversion.
enum class LogicOp : std::int32_t {
    And = 0,
    Or = 1,
    Xor = 2,
    PassB = 3,
};

// The shift IADD3 applies to the sum of A and B before adding C (2 bits); 3 shifts nothing.
enum class Lrs : std::int32_t {
    None = 0,
    RightShift = 1,
    LeftShift = 2,
};

// The operand width of SHF (2 bits): 0 and 1 shift 32 bits, 2 and 3 the 64-bit pair, 3 with an
// arithmetic right shift.
enum class MaxShift : std::int32_t {
    U32 = 0,
    S32 = 1,
    U64 = 2,
    S64 = 3,
};

// What a logic instruction writes to its predicate destination (2 bits).
enum class PredicateOp : std::int32_t {
    F = 0,
    T = 1,
    Z = 2,
    Nz = 3,
};

// How FMUL and FFMA treat denormals and zero factors (2 bits): FTZ flushes denormals, FMZ also
// makes a product with a zero factor +0 whatever the other factor is, infinities and NaNs included.
enum class Fmz : std::int32_t {
    None = 0,
    Ftz = 1,
    Fmz = 2,
};

std::string ToString(AtomOp value);
std::string ToString(AtomSize value);
std::string ToString(BarOp value);
std::string ToString(DstFmt value);
std::string ToString(FComp value);
std::string ToString(HalfSelect value);
std::string ToString(HalfSwizzle value);
std::string ToString(IComp value);
std::string ToString(IDstFmt value);
std::string ToString(ISrcDstFmt value);
std::string ToString(LsSize2 value);
std::string ToString(MufuOp value);
std::string ToString(MultiplyScale value);
std::string ToString(OFmt value);
std::string ToString(OutType value);
std::string ToString(TexDim value);
std::string ToString(TexQuery value);
std::string ToString(VoteMode value);
std::string ToString(XmadCop value);
std::string ToString(XmadCop2 value);
std::string ToString(BoolOp value);
std::string ToString(Ccc value);
std::string ToString(IntegerRound value);
std::string ToString(ISrcFmt value);
std::string ToString(VectorSelect value);

} // namespace Shader::Decoders
