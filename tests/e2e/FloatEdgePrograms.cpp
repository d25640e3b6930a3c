// Floating-point results the hardware defines at the edges of the values: FMUL and FFMA with FMZ
// (a zero factor wins over an infinity or a NaN) in the forms that read the field, .SAT of NaN
// and -0, and FMNMX with a NaN operand, over every pair of signed zeros, infinities, a NaN,
// denormals and normal values; FSET with integer and float results over the same values; and FADD
// and FMUL chains whose result depends on their grouping.
#include "MaxwellIsa.h"
#include "ProgramBuilder.h"
#include "Programs.h"

#include <bit>
#include <cmath>

namespace E2e {

namespace {

using namespace Isa;

constexpr std::uint32_t Untouched = 0xDEADBEEF;
constexpr std::uint32_t LocalSize = 64;
constexpr std::uint32_t Groups = 2;
constexpr std::uint32_t Threads = LocalSize * Groups;
constexpr std::uint32_t Nan = 0x7FC00000u;
// Every NaN result is stored as this word, so that the comparison does not depend on which NaN
// operand a driver passes on.
constexpr std::uint32_t StoredNan = 0x7FFFFFFFu;
constexpr std::uint32_t MinusTwoAt = 0x100, OneAt = 0x104, NanAt = 0x108, MinusOneAt = 0x10C;
constexpr int Fmz = 2;

const std::uint32_t EdgeValues[] = {
    0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, Nan,         0x00000001u,
    0x807FFFFFu, 0x3FC00000u, 0xC0400000u, 0x7F7FFFFFu, 0x3F000000u,
};
constexpr std::uint32_t EdgeCount = sizeof(EdgeValues) / sizeof(EdgeValues[0]);
// Addends never make inf - inf, so every NaN result comes from a NaN operand.
const std::uint32_t Addends[] = {0x00000000u, 0x80000000u, 0xC0200000u, Nan, 0x80000001u};
constexpr std::uint32_t AddendCount = sizeof(Addends) / sizeof(Addends[0]);

// The two words the issue names: FMUL.FMZ R1 = R13 * R1 and FFMA.FMZ R18 = R4 * R9 + R12.
constexpr std::uint64_t FmulFmzWord = 0x5C68200000170D01ull;
constexpr std::uint64_t FfmaFmzWord = 0x59C0060000970412ull;

// FMUL R and C (FMZ bits 44-45, NegA 48, Sat 50), FFMA R (FMZ bits 53-54, NegA 48, NegC 49),
// FMUL32I and FFMA32I (FMZ bits 53-54), FADD R (Sat 50), FSETP R (condition bits 48-51, Pd bits
// 3-5, Pdn bits 0-2, source predicate bits 39-41).
constexpr std::uint64_t FmulR(int rd, int ra, int rb, int fmz, bool sat) {
    return Field(Field(R("0101110001101x", rd, ra, rb), 44, 2, static_cast<std::uint64_t>(fmz)), 50, 1, sat);
}
constexpr std::uint64_t FmulC(int rd, int ra, int slot, std::uint32_t offset, int fmz) {
    return Field(C("0100110001101x", rd, ra, slot, offset), 44, 2, static_cast<std::uint64_t>(fmz));
}
constexpr std::uint64_t FfmaR(int rd, int ra, int rb, int rc, int fmz, bool negA, bool negC) {
    std::uint64_t word = Rc(R("010110011xxxxx", rd, ra, rb), rc);
    return Field(Field(Field(word, 53, 2, static_cast<std::uint64_t>(fmz)), 48, 1, negA), 49, 1, negC);
}
constexpr std::uint64_t Fmul32i(int rd, int ra, std::uint32_t imm, int fmz) {
    return Field(Field(RdRa(Op("00011110xxxxxx"), rd, ra), 20, 32, imm), 53, 2, static_cast<std::uint64_t>(fmz));
}
constexpr std::uint64_t Ffma32i(int rd, int ra, std::uint32_t imm, int fmz) {
    return Field(Field(RdRa(Op("000011xxxxxxxx"), rd, ra), 20, 32, imm), 53, 2, static_cast<std::uint64_t>(fmz));
}
constexpr std::uint64_t FaddR(int rd, int ra, int rb, bool sat) {
    return Field(R("0101110001011x", rd, ra, rb), 50, 1, sat);
}
// FMNMX C: the minimum while the predicate (bits 39-41, inverted by bit 42) holds, else the maximum.
constexpr std::uint64_t FmnmxC(int rd, int ra, int slot, std::uint32_t offset, bool maximum) {
    return Field(Field(C("0100110001100x", rd, ra, slot, offset), 39, 3, PT), 42, 1, maximum);
}
constexpr std::uint64_t FsetpNan(int pd, int ra) {
    std::uint64_t word = Field(Field(R("010110111011xx", 0, ra, ra), 0, 3, PT), 3, 3, static_cast<std::uint64_t>(pd));
    return Field(Field(word, 48, 4, 8), 39, 3, PT);
}

float AsFloat(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}
std::uint32_t B(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
bool IsZero(std::uint32_t bits) {
    return (bits & 0x7FFFFFFFu) == 0;
}
std::uint32_t Stored(std::uint32_t bits) {
    return std::isnan(AsFloat(bits)) ? StoredNan : bits;
}
std::uint32_t ZeroWinsProduct(std::uint32_t a, std::uint32_t b) {
    return IsZero(a) || IsZero(b) ? 0u : B(AsFloat(a) * AsFloat(b));
}
std::uint32_t ZeroWinsFma(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return IsZero(a) || IsZero(b) ? B(0.0f + AsFloat(c)) : B(std::fma(AsFloat(a), AsFloat(b), AsFloat(c)));
}
std::uint32_t Saturated(std::uint32_t bits) {
    return AsFloat(bits) > 0.0f ? B(std::fmin(AsFloat(bits), 1.0f)) : 0u;
}

// Thread t below EdgeCount^2 multiplies edge values t / EdgeCount and t % EdgeCount; the others
// take cases of their own: the fused rounding ((1 + 2^-11)^2 - (1 + 2^-10) is 2^-22 only when
// fused), a product that overflows and one that is a denormal. No product here rounds to a zero
// before an addend: lavapipe rounds such a product on its own, and its fused multiply-add may
// then give +0 where the hardware's one rounding gives -0.
void Inputs(std::uint32_t t, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    if (t < EdgeCount * EdgeCount) {
        a = EdgeValues[t / EdgeCount];
        b = EdgeValues[t % EdgeCount];
        c = Addends[(t / EdgeCount + t % EdgeCount) % AddendCount];
        return;
    }
    const float nearOne = 1.0f + std::ldexp(1.0f, -11);
    switch (t % 4) {
    case 0:
        a = B(nearOne), b = B(nearOne), c = B(-(1.0f + std::ldexp(1.0f, -10)));
        break;
    case 1:
        a = 0x7F7FFFFFu, b = 0x7F7FFFFFu, c = 0xFF7FFFFFu;
        break;
    case 2:
        a = 0x00800000u, b = B(-0.5f), c = 0x80000000u;
        break;
    default:
        a = B(-0.75f), b = B(3.0f), c = B(0.25f);
        break;
    }
}

constexpr std::uint32_t SrcAt = 0x110, DstAt = 0x120;

// A program over "src" (four words a thread) and "dst" (`dstWords` a thread, all untouched), whose
// address words and sizes lie in c0 as a driver lays them out: at c0[0x110 + 16 * k].
ProgramCase SrcDstProgram(const std::string& name, std::vector<std::uint32_t> src, std::uint32_t dstWords) {
    ProgramCase program;
    program.Name = name;
    program.LocalSize = {LocalSize, 1, 1};
    program.Input.Groups = {Groups, 1, 1};
    program.Job["local"] = {LocalSize, 1, 1};
    std::vector<std::uint32_t> cb0(0x200 / 4, 0);
    cb0[SrcAt / 4] = 0, cb0[SrcAt / 4 + 1] = 0xAB, cb0[SrcAt / 4 + 2] = 4 * Threads * 4;
    cb0[DstAt / 4] = 0x01000000u, cb0[DstAt / 4 + 1] = 0xAB, cb0[DstAt / 4 + 2] = dstWords * Threads * 4;
    program.Input.ConstantBuffers[0] = cb0;
    program.Input.StorageBuffers.push_back({"src", 0, SrcAt, std::move(src)});
    program.Input.StorageBuffers.push_back(
        {"dst", 0, DstAt, std::vector<std::uint32_t>(dstWords * Threads, Untouched)});
    return program;
}

// r2 = the global thread id, r3 = r2 << 4, r4 to r7 = the thread's source words. Returns the index
// of the load, which the folded runs replace.
std::size_t LoadSource(ProgramBuilder& code) {
    code.Add(S2r(0, 33));
    code.Add(S2r(1, 37));
    code.Add(0x5C18030000070102ull); // ISCADD r2 = (ctaid.x << 6) + tid.x
    code.Add(ShlI(3, 2, 4));
    code.Add(IaddC(10, 3, 0, SrcAt, false, true));
    code.Add(IaddC(11, RZ, 0, SrcAt + 4, true));
    return code.Add(Ldg(4, 10, 0, B128));
}

// r8:r9 = the address of dst plus r3.
void DstAddress(ProgramBuilder& code) {
    code.Add(IaddC(8, 3, 0, DstAt, false, true));
    code.Add(IaddC(9, RZ, 0, DstAt + 4, true));
}

// Stores r20 to r23 at dst + r3 and ends the program, whose source load is `load`.
void StoreFourAndExit(ProgramBuilder& code, std::size_t load, ProgramCase& program) {
    DstAddress(code);
    code.Add(Stg(20, 8, 0, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 4, "src", 4}};
}

} // namespace

// --- cs_float_edges: 12 result words per thread from a, b, c.
ProgramCase FloatEdges() {
    std::vector<std::uint32_t> src(4 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        Inputs(t, src[4 * t], src[4 * t + 1], src[4 * t + 2]);
        src[4 * t + 3] = t;
    }
    ProgramCase program = SrcDstProgram("cs_float_edges", std::move(src), 16);
    std::vector<std::uint32_t>& cb0 = program.Input.ConstantBuffers[0];
    cb0[MinusTwoAt / 4] = B(-2.0f);
    cb0[OneAt / 4] = B(1.0f);
    cb0[NanAt / 4] = Nan;
    cb0[MinusOneAt / 4] = B(-1.0f);

    ProgramBuilder code;
    const std::size_t load = LoadSource(code); // a, b, c
    // words 0-3; the words read their own registers.
    code.Add(MovR(13, 4));
    code.Add(MovR(1, 5));
    code.Add(FmulFmzWord);
    code.Add(MovR(20, 1));
    code.Add(MovR(9, 5));
    code.Add(MovR(12, 6));
    code.Add(FfmaFmzWord);
    code.Add(MovR(21, 18));
    code.Add(FmulR(22, 4, 5, Fmz, true));
    code.Add(FfmaR(23, 4, 5, 6, Fmz, true, true));
    // words 4-7
    code.Add(Fmul32i(24, 4, 0x7F800000u, Fmz));
    code.Add(MovR(25, 6));
    code.Add(Ffma32i(25, 4, 0x80000000u, Fmz));
    code.Add(FaddR(26, 4, 5, true));
    code.Add(FmulC(27, 4, 0, MinusTwoAt, Fmz));
    // words 8-11: a NaN operand of FMNMX gives the other operand.
    code.Add(FmnmxC(28, 4, 0, OneAt, false));
    code.Add(FmnmxC(29, 4, 0, NanAt, true));
    code.Add(FmnmxC(30, 5, 0, NanAt, false));
    code.Add(FmnmxC(31, 5, 0, MinusOneAt, true));
    // Every NaN stored as one word.
    code.Add(Mov32i(7, StoredNan));
    for (int rd = 20; rd < 32; rd++) {
        code.Add(FsetpNan(0, rd));
        code.Add(SelR(rd, 7, rd, 0, false));
    }
    code.Add(ShlI(3, 2, 6));
    DstAddress(code);
    code.Add(Stg(20, 8, 0, B128));
    code.Add(Stg(24, 8, 16, B128));
    code.Add(Stg(28, 8, 32, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 4, "src", 4}};

    program.Reference = [](const ProgramCase& p, std::vector<StorageBuffer>& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t a = in[4 * gid], b = in[4 * gid + 1], c = in[4 * gid + 2];
            const std::uint32_t words[] = {
                ZeroWinsProduct(a, b),
                ZeroWinsFma(a, b, c),
                Saturated(ZeroWinsProduct(a, b)),
                ZeroWinsFma(a, b ^ 0x80000000u, c ^ 0x80000000u),
                ZeroWinsProduct(a, 0x7F800000u),
                B(0.0f + AsFloat(c)),
                Saturated(B(AsFloat(a) + AsFloat(b))),
                ZeroWinsProduct(a, B(-2.0f)),
                B(std::fmin(AsFloat(a), 1.0f)),
                B(std::fmax(AsFloat(a), AsFloat(Nan))),
                B(std::fmin(AsFloat(b), AsFloat(Nan))),
                B(std::fmax(AsFloat(b), -1.0f)),
            };
            for (std::uint32_t i = 0; i < 12; i++) {
                dst[16 * gid + i] = Stored(words[i]);
            }
        }
    };
    return program;
}

// --- cs_float_grouping: a + (b + c), (a + b) + c, a * (b * c) and (a * b) * c per thread, over
// triples whose sum or product takes other bits when regrouped (1e8 - 1e8 + 1 is 1 one way and 0
// the other; 1e30 * 1e30 * 1e-30 overflows one way only).
ProgramCase FloatGrouping() {
    const float triples[][3] = {
        {1.0e8f, -1.0e8f, 1.0f}, {1.0f, 1.0e8f, -1.0e8f},   {1.0e30f, 1.0e30f, 1.0e-30f}, {1.0e-30f, 1.0e30f, 1.0e30f},
        {0.1f, 0.2f, 0.3f},      {3.0f, 1.0f / 3.0f, 7.0f}, {-2.5e-3f, 1.0e-3f, 1.5e-3f}, {16777216.0f, 1.0f, 1.0f},
    };
    constexpr std::uint32_t TripleCount = sizeof(triples) / sizeof(triples[0]);
    std::vector<std::uint32_t> src(4 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        // Later rounds scale the triple, so threads do not all repeat the same eight words.
        const float scale = std::ldexp(1.0f, static_cast<int>(t / TripleCount) % 5 - 2);
        for (std::uint32_t i = 0; i < 3; i++) {
            src[4 * t + i] = B(triples[t % TripleCount][i] * scale);
        }
        src[4 * t + 3] = t;
    }
    ProgramCase program = SrcDstProgram("cs_float_grouping", std::move(src), 4);

    ProgramBuilder code;
    const std::size_t load = LoadSource(code); // a, b, c
    code.Add(FaddR(16, 5, 6, false));
    code.Add(FaddR(20, 4, 16, false)); // a + (b + c)
    code.Add(FaddR(17, 4, 5, false));
    code.Add(FaddR(21, 17, 6, false)); // (a + b) + c
    code.Add(FmulR(18, 5, 6, 0, false));
    code.Add(FmulR(22, 4, 18, 0, false)); // a * (b * c)
    code.Add(FmulR(19, 4, 5, 0, false));
    code.Add(FmulR(23, 19, 6, 0, false)); // (a * b) * c
    StoreFourAndExit(code, load, program);

    program.Reference = [](const ProgramCase& p, std::vector<StorageBuffer>& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const float a = AsFloat(in[4 * gid]), b = AsFloat(in[4 * gid + 1]), c = AsFloat(in[4 * gid + 2]);
            const float bc = b + c, ab = a + b, bTimesC = b * c, aTimesB = a * b;
            dst[4 * gid] = B(a + bc);
            dst[4 * gid + 1] = B(ab + c);
            dst[4 * gid + 2] = B(a * bTimesC);
            dst[4 * gid + 3] = B(aTimesB * c);
        }
    };
    return program;
}

// --- cs_float_set: FSET with an integer result (-1 or 0) and with a float one (1.0 or 0) over
// pairs of equal, ordered and unordered values.
ProgramCase FloatSet() {
    std::vector<std::uint32_t> src(4 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        src[4 * t] = EdgeValues[t % EdgeCount];
        src[4 * t + 1] = EdgeValues[(t / EdgeCount) % EdgeCount];
        src[4 * t + 2] = 0;
        src[4 * t + 3] = t;
    }
    ProgramCase program = SrcDstProgram("cs_float_set", std::move(src), 4);

    // FSET R with the condition at bits 48-51, the float result at bit 52 and PT as the source
    // predicate (bits 39-41), combined by AND.
    auto fset = [](int rd, int ra, int rb, int condition, bool boolFloat) {
        std::uint64_t word = Field(R("01011000xxxxxx", rd, ra, rb), 39, 3, PT);
        return Field(Field(word, 48, 4, static_cast<std::uint64_t>(condition)), 52, 1, boolFloat);
    };
    constexpr int Lt = 1, Ge = 6, Nan = 8, Neu = 13;
    ProgramBuilder code;
    const std::size_t load = LoadSource(code); // a, b
    code.Add(fset(20, 4, 5, Lt, false));
    code.Add(fset(21, 4, 5, Neu, false));
    code.Add(fset(22, 4, 5, Ge, true));
    code.Add(fset(23, 4, 5, Nan, true));
    StoreFourAndExit(code, load, program);

    program.Reference = [](const ProgramCase& p, std::vector<StorageBuffer>& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const float a = AsFloat(in[4 * gid]), b = AsFloat(in[4 * gid + 1]);
            const bool unordered = std::isnan(a) || std::isnan(b);
            dst[4 * gid] = a < b ? 0xFFFFFFFFu : 0u;
            dst[4 * gid + 1] = unordered || a != b ? 0xFFFFFFFFu : 0u;
            dst[4 * gid + 2] = a >= b ? B(1.0f) : 0u;
            dst[4 * gid + 3] = unordered ? B(1.0f) : 0u;
        }
    };
    return program;
}

} // namespace E2e
