// Programs written with the word builders for what the fixture collection leaves out: more integer,
// shift, move, predicate and condition-code forms; sub-word global, shared and local memory,
// barriers in a loop and atomics with returned values; nested loops with PCNT/CONT and PBK/BRK,
// nested calls, an indirect-branch state machine and threads that exit early; byte permutes,
// generic loads and stores, multi-constant addresses and compare-and-swap loops; bit fields past
// bit 31 and float-integer conversions at the edges of their ranges; moves into single lanes of a
// quad and swizzled adds.
#include "MaxwellIsa.h"
#include "ProgramBuilder.h"
#include "Programs.h"
#include "TestKit/ByteReference.h"
#include "TestKit/DoubleRounding.h"
#include "TestKit/ScalarSemantics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace E2e {

namespace {

using namespace Isa;
using Buffers = std::vector<StorageBuffer>;

constexpr std::uint32_t Untouched = 0xDEADBEEF;
constexpr std::uint32_t LocalSize = 64;
constexpr std::uint32_t Groups = 2;
constexpr std::uint32_t Threads = LocalSize * Groups;
// ISCADD r2 = (ctaid.x << 6) + tid.x, as the assembler writes it.
constexpr std::uint64_t GlobalId = 0x5C18030000070102ull;
// IMNMX.U32 r10 = min(r11, 3): the bound the decoder recognises in front of a jump-table load.
constexpr std::uint64_t ClampCase = 0x3820038000370B0Aull;

// Deterministic inputs: a few edge values first, then a xorshift sequence.
class Numbers {
public:
    std::uint32_t Next() {
        if (edge_ < sizeof(Edges) / sizeof(Edges[0])) {
            return Edges[edge_++];
        }
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    std::vector<std::uint32_t> Words(std::size_t count) {
        std::vector<std::uint32_t> words(count);
        for (std::uint32_t& word : words) {
            word = Next();
        }
        return words;
    }

private:
    static constexpr std::uint32_t Edges[] = {0,          1,          0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF,
                                              0x10000,    0x12345678, 0x89ABCDEF, 0xFFFF0000, 0x8000,     0x7FFF8000,
                                              0xAAAAAAAA, 0x55555555, 2,          0xFFFFFFFE, 0x80000001, 0x00FF00FF};
    std::size_t edge_ = 0;
    std::uint32_t state_ = 0x2545F491;
};

// A new program with the common job keys and an empty constant buffer 0.
ProgramCase NewProgram(const std::string& name) {
    ProgramCase program;
    program.Name = name;
    program.LocalSize = {LocalSize, 1, 1};
    program.Input.Groups = {Groups, 1, 1};
    program.Job["local"] = {LocalSize, 1, 1};
    program.Input.ConstantBuffers[0] = std::vector<std::uint32_t>(0x200 / 4, 0);
    return program;
}

// Adds a storage buffer whose address words the program finds at c0[0x110 + 16 * k], laid out as
// a driver does: the low and high address words, then the size in bytes. Returns the offset.
std::uint32_t AddBuffer(ProgramCase& program, const std::string& name, std::vector<std::uint32_t> words) {
    const std::uint32_t k = static_cast<std::uint32_t>(program.Input.StorageBuffers.size());
    const std::uint32_t offset = 0x110 + 16 * k;
    std::vector<std::uint32_t>& cb0 = program.Input.ConstantBuffers[0];
    cb0[offset / 4] = k * 0x01000000u;
    cb0[offset / 4 + 1] = 0xAB;
    cb0[offset / 4 + 2] = static_cast<std::uint32_t>(words.size() * 4);
    program.Input.StorageBuffers.push_back({name, 0, offset, std::move(words)});
    return offset;
}

// rd:rd+1 = the buffer's address + (gid << shift).
void AddressOf(ProgramBuilder& code, int rd, std::uint32_t cbOffset, int shift) {
    code.Add(ShlI(3, 2, shift));
    code.Add(IaddC(rd, 3, 0, cbOffset, false, true));
    code.Add(IaddC(rd + 1, RZ, 0, cbOffset + 4, true));
}

void Prologue(ProgramBuilder& code) {
    code.Add(S2r(0, 33));
    code.Add(S2r(1, 37));
    code.Add(GlobalId);
}

std::int32_t S(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}
std::uint32_t U(std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}
std::uint32_t HighestBit(std::uint32_t value) {
    return value == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(31 - std::countl_zero(value));
}
std::uint32_t Reverse(std::uint32_t value) {
    std::uint32_t result = 0;
    for (int i = 0; i < 32; i++) {
        result |= ((value >> i) & 1) << (31 - i);
    }
    return result;
}

// --- cs_int_extra: 24 result words per thread (stride 32) from a, b, c, d.
ProgramCase IntExtra() {
    ProgramCase program = NewProgram("cs_int_extra");
    Numbers numbers;
    std::vector<std::uint32_t> src(4 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        for (int i = 0; i < 4; i++) {
            src[4 * t + i] = numbers.Next();
        }
        // The low word subtracted for the 64-bit comparison is never 0 or 0x80000000: there the
        // translator's flags of a negated addend are documented to differ from the hardware's.
        std::uint32_t& d = src[4 * t + 3];
        if (d == 0 || d == 0x80000000u) {
            d = 0x1357;
        }
    }
    program.Input.ConstantBuffers[0][0x100 / 4] = 0x600DF00D;
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(32 * Threads, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 4);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B128)); // a, b, c, d
    AddressOf(code, 8, dstAt, 7);
    // words 0-3
    code.Add(Iadd3R(12, 4, 5, 6, 2, 2, false, false));
    code.Add(Iadd3R(13, 4, 5, 6, 0, 0, true, true));
    code.Add(ImadR(14, 4, 5, RZ, false, true, true));
    code.Add(MovR(15, 6));
    code.Add(Imad32i(15, 4, 0x9E3779B9));
    code.Add(Stg(12, 8, 0, B128));
    // words 4-7
    code.Add(IscaddI(12, 4, -0x12345, 2));
    code.Add(XmadR(13, 4, 5, 6, 2, false, false, false, false));
    code.Add(XmadR(14, 4, 5, 6, 1, true, false, true, true));
    code.Add(XmadI(15, 4, 0x8001, 6, true));
    code.Add(Stg(12, 8, 16, B128));
    // words 8-11
    code.Add(IcmpR(12, 4, 5, 6, Lt, true));
    code.Add(IsetR(13, 4, 5, Ge, false, false));
    code.Add(IsetR(14, 4, 5, Gt, true, true));
    code.Add(IsetpR(0, PT, 4, 5, Lt, true));
    code.Add(SelI(15, 4, -5, 0, true));
    code.Add(Stg(12, 8, 32, B128));
    // words 12-15
    code.Add(ShrI(12, 4, 7, true));
    code.Add(Lop32i(16, 5, 63, 0));
    code.Add(ShrR(13, 4, 16, false, false));
    code.Add(ShfRI(14, 4, 40, 6, 2, false));
    code.Add(Lop32i(17, 5, 62, 0));
    code.Add(IaddI(17, 17, 1));
    code.Add(ShfLR(15, 4, 17, 6, 2, true));
    code.Add(Stg(12, 8, 48, B128));
    // words 16-19
    code.Add(BfeI(12, 4, 0x0804, false, true));
    code.Add(FloR(13, 4, false, true, false));
    code.Add(LeaR(14, 4, 5, 4, true));
    code.Add(MovI(15, 0xFFFFF));
    code.Add(LopR(15, 15, 2, 2));
    code.Add(Stg(12, 8, 64, B128));
    // words 20-23
    code.Add(MovC(12, 0, 0x100));
    code.Add(IaddR(12, 12, 4));
    code.Add(IaddR(16, 4, 5, 0, false, true));
    code.Add(Cset(13, CondC, false));
    code.Add(IaddR(RZ, 4, 7, 1, false, true));
    code.Add(IsetpR(1, PT, 5, 6, Lt, true, And, PT, false, true));
    code.Add(IsetpR(2, PT, 5, 6, Ge, false, And, PT, false, true));
    code.Add(Csetp(3, PT, CondV));
    code.Add(P2rI(14, RZ, 0xE));
    code.Add(LopI(15, 4, 3, 0, 2, 5));
    code.Add(ImnmxR(15, 4, 5, true, 5, true));
    code.Add(Stg(12, 8, 80, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 4, "src", 4}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        const std::uint32_t cbWord = p.Input.ConstantBuffers.at(0)[0x100 / 4];
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t a = in[4 * gid], b = in[4 * gid + 1], c = in[4 * gid + 2], d = in[4 * gid + 3];
            std::uint32_t* out = &dst[32 * gid];
            out[0] = (((a >> 16) + b) << 16) + c;
            out[1] = a - b - c;
            out[2] = U((static_cast<std::int64_t>(a) * S(b)) >> 32);
            out[3] = a * 0x9E3779B9u + c;
            out[4] = (a << 2) - 0x12345u;
            out[5] = (a & 0xFFFF) * (b & 0xFFFF) + (c >> 16);
            out[6] = U(static_cast<std::int64_t>(static_cast<std::int16_t>(a >> 16)) *
                       static_cast<std::int16_t>(b & 0xFFFF)) +
                     (c & 0xFFFF);
            out[7] = (((a & 0xFFFF) * 0x8001u) << 16) + c;
            out[8] = S(c) < 0 ? a : b;
            out[9] = a >= b ? 0xFFFFFFFFu : 0;
            out[10] = S(a) > S(b) ? 0x3F800000u : 0;
            out[11] = S(a) < S(b) ? 0xFFFFFFFBu : a;
            out[12] = U(S(a) >> 7);
            const std::uint32_t n = b & 63;
            out[13] = n < 32 ? a >> n : 0;
            out[14] = c >> 8;
            const std::uint32_t m = (b & 62) + 1;
            out[15] = static_cast<std::uint32_t>((((static_cast<std::uint64_t>(c) << 32) | a) << m) >> 32);
            out[16] = (Reverse(a) >> 4) & 0xFF;
            out[17] = HighestBit(~a);
            out[18] = b - (a << 4);
            out[19] = 0xFFFFFu ^ gid;
            out[20] = cbWord + a;
            out[21] = static_cast<std::uint64_t>(a) + b > 0xFFFFFFFFull ? 0xFFFFFFFFu : 0;
            const std::int64_t x = static_cast<std::int64_t>((static_cast<std::uint64_t>(b) << 32) | a);
            const std::int64_t y = static_cast<std::int64_t>((static_cast<std::uint64_t>(c) << 32) | d);
            const bool less = x < y;
            const bool greaterOrEqualUnsigned = static_cast<std::uint64_t>(x) >= static_cast<std::uint64_t>(y);
            const std::int64_t difference = static_cast<std::int64_t>(S(a)) - S(d);
            const bool overflow = difference < INT32_MIN || difference > INT32_MAX;
            out[22] = (less ? 2u : 0u) | (greaterOrEqualUnsigned ? 4u : 0u) | (overflow ? 8u : 0u);
            out[23] = (a & 3) != 0 ? U(std::min(S(a), S(b))) : U(std::max(S(a), S(b)));
        }
    };
    return program;
}

// --- cs_memory_extra: sub-word global, shared and local accesses, a barrier inside a loop and
// atomics that return the old value.
ProgramCase MemoryExtra() {
    ProgramCase program = NewProgram("cs_memory_extra");
    program.Job["shared"] = 1024;
    Numbers numbers;
    std::vector<std::uint32_t> src(Threads);
    std::vector<std::uint32_t> slot(Threads + 1);
    for (std::uint32_t t = 0; t < Threads; t++) {
        src[t] = numbers.Next();
    }
    for (std::uint32_t t = 0; t <= Threads; t++) {
        slot[t] = numbers.Next();
    }
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(16 * Threads, Untouched));
    const std::uint32_t smallAt = AddBuffer(program, "small", std::vector<std::uint32_t>(100, Untouched));
    const std::uint32_t slotAt = AddBuffer(program, "slot", slot);
    const std::uint32_t totAt = AddBuffer(program, "tot", std::vector<std::uint32_t>(4 * Groups, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 2);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B32)); // w
    AddressOf(code, 8, dstAt, 6);
    // Sub-word loads from the thread's own input word.
    code.Add(Ldg(12, 10, 1, S8));
    code.Add(Ldg(13, 10, 2, U16));
    code.Add(Ldg(14, 10, 0, S16));
    // The top byte through a negative offset from the next word's address.
    code.Add(IscaddI(3, 2, 4, 2));
    code.Add(IaddC(16, 3, 0, srcAt, false, true));
    code.Add(IaddC(17, RZ, 0, srcAt + 4, true));
    code.Add(Ldg(15, 16, -1, U8));
    code.Add(Stg(12, 8, 0, B128));
    // Sub-word stores: byte gid and half-word 0x80 + 2 * gid of "small", four and two threads to
    // a word.
    code.Add(LopR(18, 4, 2, 2));     // w ^ gid
    code.Add(ShrI(19, 4, 8, false)); // w >> 8
    code.Add(ShlI(3, 2, 0));
    code.Add(IaddC(16, 3, 0, smallAt, false, true));
    code.Add(IaddC(17, RZ, 0, smallAt + 4, true));
    code.Add(Stg(18, 16, 0, U8));
    AddressOf(code, 16, smallAt, 1);
    code.Add(Stg(19, 16, 0x80, U16));
    // Shared memory: words 0x000-0x0FF, reduction words 0x100-0x1FF, bytes 0x200-0x23F,
    // half-words 0x240-0x2BF, the minimum at 0x300.
    code.Add(ShlI(20, 0, 2));
    code.Add(ShlI(21, 0, 1));
    code.Add(Sts(4, 20, 0, B32));
    code.Add(Lop32i(22, 4, 0xFFFF, 0));
    code.Add(Sts(22, 20, 0x100, B32));
    code.Add(Sts(18, 0, 0x200, U8));
    code.Add(Sts(19, 21, 0x240, U16));
    code.Add(IsetpI(6, 0, 0, Eq, true)); // p6 = thread 0
    code.Add(Mov32i(23, 0x7FFFFFFF));
    code.Add(Guard(Sts(23, RZ, 0x300, B32), 6));
    code.Add(BarSync());
    code.Add(Atoms(RZ, RZ, 4, 0x300 / 4, AtomMin, AtomS32));
    code.Add(Lop32i(24, 0, 1, 2)); // tid ^ 1
    code.Add(Lds(12, 24, 0x200, U8));
    code.Add(IaddI(24, 0, 5));
    code.Add(Lop32i(24, 24, 63, 0));
    code.Add(ShlI(24, 24, 1));
    code.Add(Lds(13, 24, 0x240, S16));
    code.Add(ShrI(24, 0, 1, false));
    code.Add(ShlI(24, 24, 3));
    code.Add(Lds(14, 24, 0, B64));
    code.Add(Stg(12, 8, 16, B128));
    // Tree reduction with a barrier in every step.
    code.Add(Mov32i(25, 32));
    ProgramBuilder::Label step = code.NewLabel();
    code.Bind(step);
    code.Add(IsetpR(0, PT, 0, 25, Lt, false));
    code.Add(IaddR(26, 0, 25));
    code.Add(ShlI(26, 26, 2));
    code.Add(Guard(Lds(27, 26, 0x100, B32), 0));
    code.Add(Guard(Lds(28, 20, 0x100, B32), 0));
    code.Add(Guard(IaddR(28, 28, 27), 0));
    code.Add(Guard(Sts(28, 20, 0x100, B32), 0));
    code.Add(BarSync());
    code.Add(ShrI(25, 25, 1, false));
    code.Add(IsetpI(1, 25, 0, Ne, false));
    code.Add(Guard(Bra(), 1), step);
    // Local memory: 16 bytes written one by one, read back in three widths.
    code.Add(Mov32i(29, 0));
    ProgramBuilder::Label fill = code.NewLabel();
    code.Bind(fill);
    code.Add(Lop32i(30, 29, 3, 0));
    code.Add(ShlI(30, 30, 3));
    code.Add(ShrR(31, 4, 30, false, false));
    code.Add(IaddR(31, 31, 29));
    code.Add(Stl(31, 29, 0, U8));
    code.Add(IaddI(29, 29, 1));
    code.Add(IsetpI(2, 29, 16, Lt, true));
    code.Add(Guard(Bra(), 2), fill);
    code.Add(Lop32i(30, 2, 15, 0));
    code.Add(Ldl(12, 30, 0, S8));
    code.Add(Lop32i(30, 2, 7, 0));
    code.Add(ShlI(30, 30, 1));
    code.Add(Ldl(13, 30, 0, U16));
    code.Add(Lop32i(30, 2, 3, 0));
    code.Add(ShlI(30, 30, 2));
    code.Add(Ldl(14, 30, 0, B32));
    // ATOM.MIN.S32 through a negative offset from the next word: returns the slot's old value.
    code.Add(IscaddI(3, 2, 4, 2));
    code.Add(IaddC(16, 3, 0, slotAt, false, true));
    code.Add(IaddC(17, RZ, 0, slotAt + 4, true));
    code.Add(Atom(15, 16, 4, -4, AtomMin, AtomS32));
    code.Add(Stg(12, 8, 32, B128));
    // Thread 0 of each group writes the reduction and the shared minimum.
    code.Add(Guard(Exit(), 6, true));
    code.Add(Lds(12, RZ, 0x100, B32));
    code.Add(Lds(13, RZ, 0x300, B32));
    code.Add(ShlI(3, 1, 4));
    code.Add(IaddC(8, 3, 0, totAt, false, true));
    code.Add(IaddC(9, RZ, 0, totAt + 4, true));
    code.Add(Stg(12, 8, 0, B64));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 1, "src", 1}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& w = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        std::vector<std::uint32_t>& small = WordsOf(buffers, "small");
        std::vector<std::uint32_t>& slot = WordsOf(buffers, "slot");
        std::vector<std::uint32_t>& tot = WordsOf(buffers, "tot");
        auto setByte = [&](std::uint32_t byte, std::uint32_t value) {
            std::uint32_t& word = small[byte / 4];
            const std::uint32_t shift = (byte % 4) * 8;
            word = (word & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
        };
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            setByte(gid, w[gid] ^ gid);
            setByte(0x80 + 2 * gid, w[gid] >> 8);
            setByte(0x81 + 2 * gid, w[gid] >> 16);
        }
        for (std::uint32_t cta = 0; cta < p.Input.Groups[0]; cta++) {
            std::uint32_t sum = 0;
            std::int32_t minimum = 0x7FFFFFFF;
            for (std::uint32_t tid = 0; tid < LocalSize; tid++) {
                sum += w[cta * LocalSize + tid] & 0xFFFF;
                minimum = std::min(minimum, S(w[cta * LocalSize + tid]));
            }
            tot[4 * cta] = sum;
            tot[4 * cta + 1] = U(minimum);
            for (std::uint32_t tid = 0; tid < LocalSize; tid++) {
                const std::uint32_t gid = cta * LocalSize + tid;
                const std::uint32_t v = w[gid];
                std::uint32_t* out = &dst[16 * gid];
                out[0] = U(static_cast<std::int8_t>(v >> 8));
                out[1] = v >> 16;
                out[2] = U(static_cast<std::int16_t>(v));
                out[3] = v >> 24;
                const std::uint32_t neighbour = cta * LocalSize + (tid ^ 1);
                out[4] = (w[neighbour] ^ neighbour) & 0xFF;
                out[5] = U(static_cast<std::int16_t>(w[cta * LocalSize + ((tid + 5) & 63)] >> 8));
                out[6] = w[cta * LocalSize + 2 * (tid >> 1)];
                out[7] = w[cta * LocalSize + 2 * (tid >> 1) + 1];
                std::uint8_t local[16];
                for (std::uint32_t i = 0; i < 16; i++) {
                    local[i] = static_cast<std::uint8_t>((v >> ((i & 3) * 8)) + i);
                }
                out[8] = U(static_cast<std::int8_t>(local[gid & 15]));
                out[9] = local[2 * (gid & 7)] | (static_cast<std::uint32_t>(local[2 * (gid & 7) + 1]) << 8);
                const std::uint32_t k = 4 * (gid & 3);
                out[10] = local[k] | (local[k + 1] << 8) | (local[k + 2] << 16) |
                          (static_cast<std::uint32_t>(local[k + 3]) << 24);
                out[11] = slot[gid];
                slot[gid] = U(std::min(S(slot[gid]), S(v)));
            }
        }
    };
    return program;
}

// --- cs_flow_extra: eight result words per thread from x.
std::uint32_t Inner(std::uint32_t x) {
    return (x & 1) != 0 ? x + 1 : x ^ 0x1234;
}

ProgramCase FlowExtra() {
    ProgramCase program = NewProgram("cs_flow_extra");
    Numbers numbers;
    const std::vector<std::uint32_t> src = numbers.Words(Threads);
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(8 * Threads, Untouched));

    ProgramBuilder code;
    ProgramBuilder::Label inner = code.NewLabel();
    ProgramBuilder::Label outer = code.NewLabel();
    Prologue(code);
    AddressOf(code, 10, srcAt, 2);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B32)); // x
    AddressOf(code, 8, dstAt, 5);

    // Word 0: sum over i < (x & 7) + 2, skipping multiples of 3 with CONT, of i * x + gid; the loop
    // is left through BRK.
    {
        ProgramBuilder::Label done = code.NewLabel();
        ProgramBuilder::Label head = code.NewLabel();
        ProgramBuilder::Label latch = code.NewLabel();
        code.Add(Lop32i(20, 4, 7, 0));
        code.Add(IaddI(20, 20, 2)); // n
        code.Add(Mov32i(21, 0));    // i
        code.Add(Mov32i(12, 0));    // sum
        code.Add(Pbk(), done);
        code.Bind(head);
        code.Add(IsetpR(0, PT, 21, 20, Ge, true));
        code.Add(Guard(Brk(), 0));
        code.Add(Pcnt(), latch);
        // i % 3 == 0 by i * 0xAAAAAAAB <= 0x55555555 (unsigned)
        code.Add(Mov32i(22, 0xAAAAAAAB));
        code.Add(ImadR(22, 21, 22, RZ, false, false, false));
        code.Add(Mov32i(23, 0x55555555));
        code.Add(IsetpR(1, PT, 22, 23, Le, false));
        code.Add(Guard(Cont(), 1));
        code.Add(ImadR(24, 21, 4, 2, false, false, false));
        code.Add(IaddR(12, 12, 24));
        code.Add(Cont());
        code.Bind(latch);
        code.Add(IaddI(21, 21, 1));
        code.Add(Bra(), head);
        code.Bind(done);
    }
    // Word 1: outer(x) = inner(x) * 3 + inner(x + 7), calls within a call.
    code.Add(MovR(5, 4));
    code.Add(Cal(), outer);
    code.Add(MovR(13, 6));
    // Word 2: for k < (gid & 3) + 2: nested if/else joined by SSY/SYNC on bit k of x.
    {
        ProgramBuilder::Label head = code.NewLabel();
        ProgramBuilder::Label join = code.NewLabel();
        ProgramBuilder::Label zero = code.NewLabel();
        ProgramBuilder::Label odd = code.NewLabel();
        code.Add(Lop32i(20, 2, 3, 0));
        code.Add(IaddI(20, 20, 2));
        code.Add(Mov32i(21, 0));
        code.Add(MovR(14, 2)); // acc = gid
        code.Bind(head);
        code.Add(Ssy(), join);
        code.Add(ShrR(22, 4, 21, false, false));
        code.Add(LopI(RZ, 22, 1, 0, 2, 0)); // p0 = bit k clear
        code.Add(Guard(Bra(), 0), zero);
        code.Add(LopI(RZ, 21, 1, 0, 3, 1)); // p1 = k odd
        code.Add(Guard(Bra(), 1), odd);
        code.Add(IaddI(14, 14, 5));
        code.Add(Sync());
        code.Bind(odd);
        code.Add(Lop32i(14, 14, 0x11, 2));
        code.Add(Sync());
        code.Bind(zero);
        code.Add(IscaddI(14, 14, 1, 1));
        code.Add(Sync());
        code.Bind(join);
        code.Add(IaddI(21, 21, 1));
        code.Add(IsetpR(2, PT, 21, 20, Lt, true));
        code.Add(Guard(Bra(), 2), head);
    }
    // Word 3: a state machine through the jump table in "c1", five steps from state x & 3 and
    // value gid.
    std::vector<ProgramBuilder::Label> cases;
    std::size_t brx = 0;
    {
        ProgramBuilder::Label head = code.NewLabel();
        ProgramBuilder::Label latch = code.NewLabel();
        code.Add(MovR(15, 2));         // v
        code.Add(Lop32i(25, 4, 3, 0)); // state
        code.Add(Mov32i(26, 0));       // step
        code.Bind(head);
        code.Add(Lop32i(11, 25, 3, 0));
        code.Add(ClampCase);
        code.Add(ShlI(10, 10, 2));
        code.Add(Ldc(10, 10, 0x40, 1, B32));
        brx = code.Add(Brx(10));
        for (int i = 0; i < 4; i++) {
            cases.push_back(code.NewLabel());
        }
        code.Bind(cases[0]);
        code.Add(IaddI(15, 15, 3));
        code.Add(Bra(), latch);
        code.Bind(cases[1]);
        code.Add(IscaddI(15, 15, 0, 2)); // v * 4
        code.Add(Bra(), latch);
        code.Bind(cases[2]);
        code.Add(LopR(15, 15, 4, 2));
        code.Add(Bra(), latch);
        code.Bind(cases[3]);
        code.Add(LopR(15, RZ, 15, 3));
        code.Add(Lop32i(15, 15, 0xFFFFFFFF, 2)); // ~v
        code.Bind(latch);
        code.Add(ShrI(25, 15, 3, false)); // next state: bits 3-4 of v
        code.Add(IaddI(26, 26, 1));
        code.Add(IsetpI(3, 26, 5, Lt, true));
        code.Add(Guard(Bra(), 3), head);
    }
    code.Add(Stg(12, 8, 0, B128));
    // Threads with (gid & 7) == 5 stop here: their words 4-7 keep their old contents.
    code.Add(Lop32i(20, 2, 7, 0));
    code.Add(IsetpI(4, 20, 5, Eq, true));
    code.Add(Guard(Exit(), 4));
    // Word 4: the first set bit of x at or above gid & 7, found in a PBK loop whose BRK sits
    // inside an SSY region; 32 when there is none.
    {
        ProgramBuilder::Label done = code.NewLabel();
        ProgramBuilder::Label head = code.NewLabel();
        ProgramBuilder::Label join = code.NewLabel();
        code.Add(Mov32i(12, 0));
        code.Add(Pbk(), done);
        code.Bind(head);
        code.Add(Ssy(), join);
        code.Add(ShrR(22, 4, 12, false, false));
        code.Add(LopI(RZ, 22, 1, 0, 2, 0)); // p0 = bit clear
        code.Add(Guard(Sync(), 0));
        code.Add(IsetpR(1, PT, 12, 20, Ge, true));
        code.Add(Guard(Brk(), 1));
        code.Add(Sync());
        code.Bind(join);
        code.Add(IaddI(12, 12, 1));
        code.Add(IsetpI(2, 12, 32, Lt, true));
        code.Add(Guard(Bra(), 2), head);
        code.Add(Brk());
        code.Bind(done);
    }
    // Word 5: the sum of inner(x + i) for i < 3, a call inside a loop.
    {
        ProgramBuilder::Label head = code.NewLabel();
        code.Add(Mov32i(13, 0));
        code.Add(Mov32i(21, 0));
        code.Bind(head);
        code.Add(IaddR(5, 4, 21));
        code.Add(Cal(), inner);
        code.Add(IaddR(13, 13, 6));
        code.Add(IaddI(21, 21, 1));
        code.Add(IsetpI(2, 21, 3, Lt, true));
        code.Add(Guard(Bra(), 2), head);
    }
    // Words 6, 7: gid ^ x and x.
    code.Add(LopR(14, 2, 4, 2));
    code.Add(MovR(15, 4));
    code.Add(Stg(12, 8, 16, B128));
    code.Add(Exit());
    // inner(r5) -> r6: two return paths.
    {
        ProgramBuilder::Label even = code.NewLabel();
        code.Bind(inner);
        code.Add(LopI(RZ, 5, 1, 0, 2, 5)); // p5 = even
        code.Add(Guard(Bra(), 5), even);
        code.Add(IaddI(6, 5, 1));
        code.Add(Ret());
        code.Bind(even);
        code.Add(Lop32i(6, 5, 0x1234, 2));
        code.Add(Ret());
    }
    // outer(r5) -> r6 = inner(r5) * 3 + inner(r5 + 7); r5 is kept.
    code.Bind(outer);
    code.Add(Cal(), inner);
    code.Add(IscaddI(7, 6, 0, 1)); // 2 * inner
    code.Add(IaddR(7, 7, 6));      // 3 * inner
    code.Add(IaddI(5, 5, 7));
    code.Add(Cal(), inner);
    code.Add(IaddI(5, 5, -7));
    code.Add(IaddR(6, 7, 6));
    code.Add(Ret());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 1, "src", 1}};

    // The jump table: byte offsets of the cases from the instruction after BRX, at c1[0x40].
    std::vector<std::uint32_t> c1(0x50 / 4, 0);
    for (int i = 0; i < 4; i++) {
        c1[0x40 / 4 + i] = code.AddressOf(cases[static_cast<std::size_t>(i)]) - (ProgramBuilder::AddressOf(brx) + 8);
    }
    program.Input.ConstantBuffers[1] = c1;
    std::string hex;
    for (std::uint32_t word : c1) {
        for (int b = 0; b < 4; b++) {
            static const char* digits = "0123456789ABCDEF";
            hex.push_back(digits[(word >> (8 * b + 4)) & 15]);
            hex.push_back(digits[(word >> (8 * b)) & 15]);
        }
    }
    program.Job["c1"] = hex;

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t x = in[gid];
            std::uint32_t* out = &dst[8 * gid];
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < (x & 7) + 2; i++) {
                if (i % 3 != 0) {
                    sum += i * x + gid;
                }
            }
            out[0] = sum;
            out[1] = Inner(x) * 3 + Inner(x + 7);
            std::uint32_t acc = gid;
            for (std::uint32_t k = 0; k < (gid & 3) + 2; k++) {
                if (((x >> k) & 1) == 0) {
                    acc = (acc << 1) + 1;
                } else if ((k & 1) != 0) {
                    acc ^= 0x11;
                } else {
                    acc += 5;
                }
            }
            out[2] = acc;
            std::uint32_t v = gid;
            std::uint32_t state = x & 3;
            for (int step = 0; step < 5; step++) {
                switch (state & 3) {
                case 0:
                    v += 3;
                    break;
                case 1:
                    v *= 4;
                    break;
                case 2:
                    v ^= x;
                    break;
                default:
                    v = ~v;
                    break;
                }
                state = v >> 3;
            }
            out[3] = v;
            if ((gid & 7) == 5) {
                continue;
            }
            std::uint32_t bit = 0;
            while (bit < 32 && !(((x >> bit) & 1) != 0 && bit >= (gid & 7))) {
                bit++;
            }
            out[4] = bit;
            out[5] = Inner(x) + Inner(x + 1) + Inner(x + 2);
            out[6] = gid ^ x;
            out[7] = x;
        }
    };
    return program;
}

// --- cs_generic_memory: byte permutes in every mode and form; generic LD.E/ST.E; addresses built
// with several constants (also through the carry pair of the high word); compare-and-swap loops
// on global and shared memory. 16 result words per thread.
ProgramCase GenericMemory() {
    ProgramCase program = NewProgram("cs_generic_memory");
    program.Job["shared"] = 1024;
    Numbers numbers;
    const std::vector<std::uint32_t> src = numbers.Words(4 * Threads);
    constexpr std::uint32_t CbSelector = 0xC3E1;
    program.Input.ConstantBuffers[0][0x100 / 4] = CbSelector;
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(16 * Threads, Untouched));
    const std::uint32_t cntAt = AddBuffer(program, "cnt", {0x1000, 0x20000, Untouched, Untouched});

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 4);
    const std::size_t load = code.Add(Ld(4, 10, 0, B128)); // a, b, c, selector
    AddressOf(code, 8, dstAt, 6);
    // words 0-3, 4-6: every mode with the selector from a register
    for (int mode = 0; mode < 4; mode++) {
        code.Add(PrmtR(12 + mode, 4, 7, 6, mode));
    }
    code.Add(St(12, 8, 0, B128));
    for (int mode = 4; mode < 7; mode++) {
        code.Add(PrmtR(8 + mode, 4, 7, 6, mode));
    }
    // word 7, 8, 9: immediate selectors (sign replication; an edge clamp) and one from the buffer
    code.Add(PrmtI(15, 4, 0x9A40, 6, 0));
    code.Add(St(12, 8, 16, B128));
    code.Add(PrmtI(12, 4, 2, 6, 5));
    code.Add(PrmtC(13, 4, 0, 0x100, 6, 0));
    // word 10: the byte at (address + 8) - 5, two additions of constants to the address word
    code.Add(IaddI(20, 10, 8));
    code.Add(IaddI(20, 20, -5));
    code.Add(MovR(21, 11));
    code.Add(Ldg(14, 20, 0, U8));
    // word 11: the same chain on the 64-bit pair, with the carry into the high word, then + 1
    code.Add(IaddI(22, 10, 8, false, true));
    code.Add(IaddI(23, 11, 0, true));
    code.Add(IaddI(22, 22, -5, false, true));
    code.Add(IaddI(23, 23, -1, true));
    code.Add(Ld(15, 22, 1, B32));
    code.Add(St(12, 8, 32, B128));
    // Shared words: [0] a sum, [1 + tid] = tid.
    code.Add(ShlI(26, 0, 2));
    code.Add(Sts(0, 26, 4, B32));
    code.Add(IsetpI(6, 0, 0, Eq, true));
    code.Add(Guard(Sts(RZ, RZ, 0, B32), 6));
    code.Add(BarSync());
    // word 12: a swap that succeeds returns tid; word 13: one whose compare value is stale
    // returns the new word tid ^ 0x5A and changes nothing.
    code.Add(MovR(28, 0));
    code.Add(Lop32i(29, 0, 0x5A, 2));
    code.Add(AtomsCas(12, 26, 28, 1));
    code.Add(AtomsCas(13, 26, 28, 1));
    // word 14: the group's sum of tid + 1, added by a compare-and-swap loop
    code.Add(IaddI(27, 0, 1));
    ProgramBuilder::Label sharedLoop = code.NewLabel();
    code.Bind(sharedLoop);
    code.Add(Lds(30, RZ, 0, B32));
    code.Add(IaddR(31, 30, 27));
    code.Add(AtomsCas(32, RZ, 30, 0));
    code.Add(IsetpR(0, PT, 32, 30, Ne, false));
    code.Add(Guard(Bra(), 0), sharedLoop);
    code.Add(BarSync());
    code.Add(Lds(14, RZ, 0, B32));
    code.Add(St(12, 8, 48, B64));
    code.Add(Stg(14, 8, 56, B32));
    // word 15: stored through base + 16, then + 4, then the instruction's own offset 40
    code.Add(Lop32i(15, 2, 0xABC, 2));
    code.Add(IaddI(24, 8, 16));
    code.Add(IaddI(24, 24, 4));
    code.Add(MovR(25, 9));
    code.Add(St(15, 24, 40, B32));
    // A lock-free counter and a lock-free sum of gid on global memory.
    code.Add(MovC(34, 0, cntAt));
    code.Add(MovC(35, 0, cntAt + 4));
    for (int word = 0; word < 2; word++) {
        ProgramBuilder::Label retry = code.NewLabel();
        code.Bind(retry);
        code.Add(Ld(36, 34, 4 * word, B32));
        code.Add(word == 0 ? IaddI(37, 36, 1) : IaddR(37, 36, 2));
        code.Add(AtomCas(38, 34, 36, 4 * word));
        code.Add(IsetpR(0, PT, 38, 36, Ne, false));
        code.Add(Guard(Bra(), 0), retry);
    }
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 4, "src", 4}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        std::vector<std::uint32_t>& cnt = WordsOf(buffers, "cnt");
        const std::uint32_t local = p.LocalSize[0];
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t a = in[4 * gid], b = in[4 * gid + 1], c = in[4 * gid + 2], selector = in[4 * gid + 3];
            const std::uint32_t tid = gid % local;
            std::uint32_t* out = &dst[16 * gid];
            for (int mode = 0; mode < 7; mode++) {
                out[mode] = TestKit::ByteReference::Permute(mode, a, c, selector);
            }
            out[7] = TestKit::ByteReference::Permute(0, a, c, 0x9A40);
            out[8] = TestKit::ByteReference::Permute(5, a, c, 2);
            out[9] = TestKit::ByteReference::Permute(0, a, c, CbSelector);
            out[10] = a >> 24;
            out[11] = b;
            out[12] = tid;
            out[13] = tid ^ 0x5A;
            out[14] = local * (local + 1) / 2;
            out[15] = gid ^ 0xABC;
            cnt[0] += 1;
            cnt[1] += gid;
        }
    };
    return program;
}

// --- cs_constant_bounds: accesses at constant indices beyond shared memory, local memory and
// constant buffer 0 beside in-range ones; those beyond read 0, and the stores and atomics beyond
// change nothing. Nine result words per thread (stride 16).
ProgramCase ConstantBounds() {
    ProgramCase program = NewProgram("cs_constant_bounds");
    program.Job["shared"] = 4 * LocalSize;
    program.Input.ConstantBuffers[0][0] = 0x600DF00D;
    Numbers numbers;
    const std::vector<std::uint32_t> src = numbers.Words(Threads);
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(16 * Threads, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 2);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B32)); // w
    AddressOf(code, 8, dstAt, 6);
    code.Add(IaddI(5, 4, 1));            // w + 1
    code.Add(ShlI(20, 0, 2));            // own shared word
    code.Add(Mov32i(21, 0x8000));        // word 0x2000
    code.Add(Mov32i(22, 4 * LocalSize)); // the first word past the end
    code.Add(Mov32i(23, 0x10000));       // vector 0x1000 of a constant buffer
    code.Add(Sts(4, 20, 0, B32));
    code.Add(Sts(5, 21, 0, B32));
    code.Add(Sts(5, 22, 0, B32));
    code.Add(Stl(4, RZ, 0, B32));
    code.Add(Stl(5, 21, 0, B32));
    code.Add(BarSync());
    code.Add(Atoms(15, 21, 5, 0, AtomAdd, AtomU32));
    code.Add(AtomsCas(16, 22, 4, 0));
    code.Add(BarSync());
    code.Add(Lds(12, 20, 0, B32));
    code.Add(Lds(13, 21, 0, B32));
    code.Add(Lds(14, 22, 0, B32));
    code.Add(Stg(12, 8, 0, B128));
    code.Add(Ldc(17, 23, 0, 0, B32));
    code.Add(Ldl(18, RZ, 0, B32));
    code.Add(Ldl(19, 21, 0, B32));
    code.Add(Stg(16, 8, 16, B128));
    // Beside the one beyond, a read inside the constant buffer.
    code.Add(Ldc(24, RZ, 0, 0, B32));
    code.Add(Stg(24, 8, 32, B32));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 1, "src", 1}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& w = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t out[9] = {w[gid], 0, 0, 0, 0, 0, w[gid], 0, 0x600DF00D};
            std::copy(std::begin(out), std::end(out), dst.begin() + 16 * gid);
        }
    };
    return program;
}

// --- cs_cas64: 64-bit compare-and-swap on global memory. Each thread swaps its own pair once
// (reached through an address 8 bytes below it and the instruction's offset), then tries three
// stale compares: the same pair again, one differing in the high word only, one in the low word
// only. All threads add gid + 1 to one 64-bit counter through a compare-and-swap loop whose low
// word wraps into the high one; then again, odd threads to a second counter, with the address a
// choice between the two buffers (the helper that tells them apart at run time). 8 result words
// per thread.
ProgramCase Cas64() {
    ProgramCase program = NewProgram("cs_cas64");
    Numbers numbers;
    const std::vector<std::uint32_t> pairs = numbers.Words(2 * Threads);
    const std::uint32_t pairsAt = AddBuffer(program, "pairs", pairs);
    const std::uint32_t outAt = AddBuffer(program, "out", std::vector<std::uint32_t>(8 * Threads, Untouched));
    const std::uint32_t cntAt = AddBuffer(program, "cnt", {0xFFFFF000, 7, Untouched, Untouched});
    const std::uint32_t cnt2At = AddBuffer(program, "cnt2", {0xFFFFFF00, 0xFFFFFFFF});

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, pairsAt, 3);
    const std::size_t load = code.Add(Ld(4, 10, 0, B64)); // a, b
    code.Add(IaddI(30, 10, -8, false, true));
    code.Add(IaddI(31, 11, -1, true));
    // compare (a, b), new (~a, gid): succeeds and returns (a, b)
    code.Add(MovR(12, 4));
    code.Add(MovR(13, 5));
    code.Add(Lop32i(14, 4, 0xFFFFFFFF, 2));
    code.Add(MovR(15, 2));
    code.Add(AtomCas64(20, 30, 12, 8));
    // the same compare again: fails and returns (~a, gid)
    code.Add(AtomCas64(22, 10, 12, 0));
    // compare (~a, gid ^ 1), new (a, b): the high word differs
    code.Add(MovR(16, 14));
    code.Add(Lop32i(17, 2, 1, 2));
    code.Add(MovR(18, 4));
    code.Add(MovR(19, 5));
    code.Add(AtomCas64(24, 10, 16, 0));
    // compare (~a ^ 1, gid): the low word differs
    code.Add(Lop32i(16, 14, 1, 2));
    code.Add(MovR(17, 2));
    code.Add(AtomCas64(26, 10, 16, 0));
    AddressOf(code, 8, outAt, 5);
    code.Add(St(20, 8, 0, B128));
    code.Add(St(24, 8, 16, B128));
    // counter += gid + 1
    code.Add(MovC(34, 0, cntAt));
    code.Add(MovC(35, 0, cntAt + 4));
    code.Add(IaddI(40, 2, 1));
    // Adds r40 to the pair at r34:r35 through a compare-and-swap loop.
    auto addThroughSwapLoop = [&code] {
        ProgramBuilder::Label retry = code.NewLabel();
        code.Bind(retry);
        code.Add(Ld(36, 34, 0, B64));
        code.Add(IaddR(38, 36, 40, 0, false, true));
        code.Add(IaddR(39, 37, RZ, 0, true));
        code.Add(AtomCas64(42, 34, 36, 0));
        code.Add(LopR(44, 42, 36, 2));
        code.Add(LopR(45, 43, 37, 2));
        code.Add(LopR(44, 44, 45, 1));
        code.Add(IsetpI(0, 44, 0, Ne, false));
        code.Add(Guard(Bra(), 0), retry);
    };
    addThroughSwapLoop();
    // the same on cnt for even threads, cnt2 for odd ones
    code.Add(MovC(34, 0, cntAt));
    code.Add(MovC(35, 0, cntAt + 4));
    code.Add(LopI(48, 2, 1, 0));
    code.Add(IsetpI(1, 48, 0, Ne, false));
    code.Add(Guard(MovC(34, 0, cnt2At), 1));
    code.Add(Guard(MovC(35, 0, cnt2At + 4), 1));
    addThroughSwapLoop();
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 2, "pairs", 2}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        std::vector<std::uint32_t>& pairs = WordsOf(buffers, "pairs");
        std::vector<std::uint32_t>& out = WordsOf(buffers, "out");
        std::vector<std::uint32_t>& cnt = WordsOf(buffers, "cnt");
        std::vector<std::uint32_t>& cnt2 = WordsOf(buffers, "cnt2");
        std::uint64_t counter = (std::uint64_t{cnt[1]} << 32) | cnt[0];
        std::uint64_t counter2 = (std::uint64_t{cnt2[1]} << 32) | cnt2[0];
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t a = pairs[2 * gid], b = pairs[2 * gid + 1];
            const std::uint32_t words[] = {a, b, ~a, gid, ~a, gid, ~a, gid};
            std::copy(std::begin(words), std::end(words), out.begin() + 8 * gid);
            pairs[2 * gid] = ~a;
            pairs[2 * gid + 1] = gid;
            counter += gid + 1;
            (gid % 2 == 0 ? counter : counter2) += gid + 1;
        }
        cnt[0] = static_cast<std::uint32_t>(counter);
        cnt[1] = static_cast<std::uint32_t>(counter >> 32);
        cnt2[0] = static_cast<std::uint32_t>(counter2);
        cnt2[1] = static_cast<std::uint32_t>(counter2 >> 32);
    };
    return program;
}

// BFE and BFI over any field as the hardware defines them: bit i of an extracted field is bit
// position + i of the value while that lies below bit 32 and i below the length, every other bit
// the sign (signed: the highest field bit below 32; unsigned or length 0: zero); an insertion
// writes the field bits below bit 32 only.
std::uint32_t HardwareExtract(std::uint32_t value, std::uint32_t position, std::uint32_t length, bool isSigned) {
    const std::uint32_t sign = isSigned && length != 0 ? (value >> std::min(position + length - 1, 31u)) & 1u : 0u;
    std::uint32_t result = 0;
    for (std::uint32_t i = 0; i < 32; i++) {
        result |= (i < length && position + i <= 31 ? (value >> (position + i)) & 1u : sign) << i;
    }
    return result;
}

std::uint32_t HardwareInsert(std::uint32_t insert, std::uint32_t base, std::uint32_t position, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length && position + i <= 31; i++) {
        base = (base & ~(1u << (position + i))) | (((insert >> i) & 1u) << (position + i));
    }
    return base;
}

// --- cs_bitfield_edges: BFE and BFI whose fields run past bit 31, start beyond it or are empty,
// from a register (as the independent compiler writes them: bfe.u32 R2, R4, R1 and
// bfi R8, R4, R1, R6) and from immediates. Eight result words per thread.
ProgramCase BitfieldEdges() {
    ProgramCase program = NewProgram("cs_bitfield_edges");
    Numbers numbers;
    // position | length << 8, with bits above that the instructions do not read.
    const std::uint32_t fields[] = {0x1020, 0x2110, 0x0528, 0x051F, 0x011F, 0x0000,     0x0020, 0xFFFF, 0xFF00,
                                    0x1018, 0x1F01, 0x2100, 0x081C, 0x013F, 0xABCD1010, 0x14C8, 0x0808, 0x2000};
    std::vector<std::uint32_t> src(4 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        src[4 * t] = t == 0 ? 0x8765ADA8u : numbers.Next();
        src[4 * t + 1] = t < std::size(fields) ? fields[t] : numbers.Next() & 0xFFFF3F3Fu;
        src[4 * t + 2] = t == 0 ? 0x19F9144Eu : numbers.Next();
        src[4 * t + 3] = 0;
    }
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(8 * Threads, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 4);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B128)); // a, field, base
    AddressOf(code, 12, dstAt, 5);
    code.Add(MovR(1, 5));
    code.Add(BfeR(2, 4, 1, false, false));
    code.Add(BfiR(8, 4, 1, 6));
    code.Add(BfeR(18, 4, 1, true, false));
    code.Add(BfeR(19, 4, 1, false, true));
    code.Add(MovR(16, 2));
    code.Add(MovR(17, 8));
    code.Add(Stg(16, 12, 0, B128));
    code.Add(BfeR(16, 4, 1, true, true));
    code.Add(BfeI(17, 4, 0x1020, false, false));
    code.Add(BfeI(18, 4, 0x2110, true, false));
    code.Add(BfiI(19, 4, 0x0820, 6));
    code.Add(Stg(16, 12, 16, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 3, "src", 4}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t a = in[4 * gid], field = in[4 * gid + 1], base = in[4 * gid + 2];
            const std::uint32_t position = field & 0xFF, length = (field >> 8) & 0xFF;
            std::uint32_t* out = &dst[8 * gid];
            out[0] = HardwareExtract(a, position, length, false);
            out[1] = HardwareInsert(a, base, position, length);
            out[2] = HardwareExtract(a, position, length, true);
            out[3] = HardwareExtract(Reverse(a), position, length, false);
            out[4] = HardwareExtract(Reverse(a), position, length, true);
            out[5] = HardwareExtract(a, 32, 16, false);
            out[6] = HardwareExtract(a, 16, 33, true);
            out[7] = HardwareInsert(a, base, 32, 8);
        }
    };
    return program;
}

// A double source is rounded in double precision, which is where a driver may round wrongly.
double RoundedAs(double value, IntRounding rounding, FloatFormat source) {
    switch (rounding) {
    case RoundNearest:
        return source == FmtF64 ? TestKit::DoubleRounding::ToIntegral(value) : std::nearbyint(value);
    case RoundFloor:
        return std::floor(value);
    case RoundCeil:
        return std::ceil(value);
    default:
        return std::trunc(value);
    }
}

// --- cs_convert_edges: F2I from single and double precision to every integer size with each
// rounding, at NaN, the infinities and the edges of every range, and I2F from 64-bit integers
// that need rounding. Inputs per thread: f, -, d (two words) and, in a buffer of their own, i (two
// words); 24 result words (stride 32).
ProgramCase ConvertEdges() {
    ProgramCase program = NewProgram("cs_convert_edges");
    Numbers numbers;
    const float inf = std::numeric_limits<float>::infinity();
    const float floats[] = {std::numeric_limits<float>::quiet_NaN(),
                            inf,
                            2147483648.0f,
                            3.0e9f,
                            -3.4e18f,
                            -inf,
                            9223372036854775808.0f,
                            18446744073709551616.0f,
                            -2147483904.0f,
                            2147483520.0f,
                            -0.0f,
                            0.5f,
                            2.5f,
                            -2.5f,
                            65535.5f,
                            32767.5f,
                            -32768.5f,
                            4294967040.0f,
                            1.0e30f,
                            -1.0e30f,
                            -std::numeric_limits<float>::quiet_NaN(),
                            9223371487098961920.0f,
                            -9223373136366403584.0f,
                            18446742974197923840.0f};
    const double doubles[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              2147483648.0,
                              3.0e9,
                              static_cast<double>(-3.4e18f),
                              -std::numeric_limits<double>::infinity(),
                              9223372036854775808.0,
                              18446744073709551616.0,
                              9223372036854774784.0,
                              18446744073709549568.0,
                              -9223372036854775808.0,
                              -9223372036854777856.0,
                              2147483647.5,
                              -2147483648.5,
                              4294967295.5,
                              4294967296.0,
                              9007199254740993.0,
                              1.0e300,
                              -0.0,
                              -3.4e18,
                              32767.5,
                              -32768.5,
                              65535.5,
                              -1.0};
    const std::uint64_t integers[] = {(1ull << 53) + 1,
                                      (1ull << 60) + (1ull << 36) + 1,
                                      0x8000000000000000u,
                                      0xFFFFFFFFFFFFFFFFu,
                                      0x7FFFFFFFFFFFFFFFu,
                                      0xD0D0C60000000000u,
                                      0,
                                      1,
                                      (1ull << 24) + 1,
                                      0xFFFFFFFFu,
                                      0x100000000u,
                                      (1ull << 53) + 3,
                                      static_cast<std::uint64_t>(-((1ll << 53) + 1)),
                                      0x8000000000000001u,
                                      (1ull << 60) + (1ull << 36)};
    std::vector<std::uint32_t> src(4 * Threads, 0);
    std::vector<std::uint32_t> ints(4 * Threads, 0);
    for (std::uint32_t t = 0; t < Threads; t++) {
        src[4 * t] = t < std::size(floats) ? std::bit_cast<std::uint32_t>(floats[t]) : numbers.Next();
        const std::uint64_t d = t < std::size(doubles) ? std::bit_cast<std::uint64_t>(doubles[t])
                                                       : (std::uint64_t{numbers.Next()} << 32) | numbers.Next();
        const std::uint64_t i =
            t < std::size(integers) ? integers[t] : (std::uint64_t{numbers.Next()} << 32) | numbers.Next();
        src[4 * t + 2] = static_cast<std::uint32_t>(d);
        src[4 * t + 3] = static_cast<std::uint32_t>(d >> 32);
        ints[4 * t] = static_cast<std::uint32_t>(i);
        ints[4 * t + 1] = static_cast<std::uint32_t>(i >> 32);
    }
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t intsAt = AddBuffer(program, "ints", ints);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(32 * Threads, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, srcAt, 4);
    const std::size_t loadFloats = code.Add(Ldg(4, 10, 0, B128)); // f, -, d
    AddressOf(code, 10, intsAt, 4);
    const std::size_t loadIntegers = code.Add(Ldg(8, 10, 0, B64)); // i
    AddressOf(code, 12, dstAt, 7);
    code.Add(F2iR(16, 4, FmtS32, FmtF32, RoundTrunc));
    code.Add(F2iR(17, 4, FmtU32, FmtF32, RoundTrunc));
    code.Add(F2iR(18, 6, FmtS32, FmtF64, RoundTrunc));
    code.Add(F2iR(19, 6, FmtU32, FmtF64, RoundNearest));
    code.Add(Stg(16, 12, 0, B128));
    code.Add(F2iR(16, 4, FmtS64, FmtF32, RoundTrunc));
    code.Add(F2iR(18, 4, FmtU64, FmtF32, RoundFloor));
    code.Add(Stg(16, 12, 16, B128));
    code.Add(F2iR(16, 6, FmtS64, FmtF64, RoundTrunc));
    code.Add(F2iR(18, 6, FmtU64, FmtF64, RoundCeil));
    code.Add(Stg(16, 12, 32, B128));
    code.Add(I2fR(16, 8, FmtF32, FmtS64));
    code.Add(I2fR(17, 8, FmtF32, FmtU64));
    code.Add(I2fR(18, 8, FmtF64, FmtS64));
    code.Add(Stg(16, 12, 48, B128));
    code.Add(I2fR(16, 8, FmtF64, FmtU64));
    code.Add(F2iR(18, 4, FmtS16, FmtF32, RoundNearest));
    code.Add(F2iR(19, 6, FmtU16, FmtF64, RoundTrunc));
    code.Add(Stg(16, 12, 64, B128));
    code.Add(F2iR(16, 4, FmtS32, FmtF32, RoundFloor));
    code.Add(F2iR(17, 6, FmtS32, FmtF64, RoundCeil));
    code.Add(F2iR(18, 6, FmtS16, FmtF64, RoundFloor));
    code.Add(F2iR(19, 4, FmtU32, FmtF32, RoundNearest));
    code.Add(Stg(16, 12, 80, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{loadFloats, 4, 4, "src", 4}, {loadIntegers, 8, 2, "ints", 4}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        const std::vector<std::uint32_t>& ints = p.Buffer("ints").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t* w = &in[4 * gid];
            const double f = std::bit_cast<float>(w[0]);
            const double d = std::bit_cast<double>((std::uint64_t{w[3]} << 32) | w[2]);
            const std::uint64_t i = (std::uint64_t{ints[4 * gid + 1]} << 32) | ints[4 * gid];
            std::uint32_t* out = &dst[32 * gid];
            auto put64 = [&out](int at, std::uint64_t value) {
                out[at] = static_cast<std::uint32_t>(value);
                out[at + 1] = static_cast<std::uint32_t>(value >> 32);
            };
            auto f2i = [](double value, IntFormat format, IntRounding rounding) {
                return TestKit::ScalarSemantics::F2iResult(RoundedAs(value, rounding, FmtF32), format);
            };
            auto d2i = [](double value, IntFormat format, IntRounding rounding) {
                return TestKit::ScalarSemantics::F2iResult(RoundedAs(value, rounding, FmtF64), format);
            };
            out[0] = static_cast<std::uint32_t>(f2i(f, FmtS32, RoundTrunc));
            out[1] = static_cast<std::uint32_t>(f2i(f, FmtU32, RoundTrunc));
            out[2] = static_cast<std::uint32_t>(d2i(d, FmtS32, RoundTrunc));
            out[3] = static_cast<std::uint32_t>(d2i(d, FmtU32, RoundNearest));
            put64(4, f2i(f, FmtS64, RoundTrunc));
            put64(6, f2i(f, FmtU64, RoundFloor));
            put64(8, d2i(d, FmtS64, RoundTrunc));
            put64(10, d2i(d, FmtU64, RoundCeil));
            out[12] = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int64_t>(i)));
            out[13] = std::bit_cast<std::uint32_t>(static_cast<float>(i));
            put64(14, std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(i))));
            put64(16, std::bit_cast<std::uint64_t>(static_cast<double>(i)));
            out[18] = static_cast<std::uint32_t>(f2i(f, FmtS16, RoundNearest));
            out[19] = static_cast<std::uint32_t>(d2i(d, FmtU16, RoundTrunc));
            out[20] = static_cast<std::uint32_t>(f2i(f, FmtS32, RoundFloor));
            out[21] = static_cast<std::uint32_t>(d2i(d, FmtS32, RoundCeil));
            out[22] = static_cast<std::uint32_t>(d2i(d, FmtS16, RoundFloor));
            out[23] = static_cast<std::uint32_t>(f2i(f, FmtU32, RoundNearest));
        }
    };
    return program;
}

// --- cs_pret_entry: the main function pushes a return target with PRET; threads whose bit 2 of x
// is set take it with a RET from inside two SSY/SYNC ifs and skip the stores before it. The RET
// that ends the program takes the target once more on the paths that did not, and a RET before
// the PRET ends the invocation as EXIT does. Four words per thread: the accumulator at the target
// and after each join.
ProgramCase PretEntry() {
    ProgramCase program = NewProgram("cs_pret_entry");
    Numbers numbers;
    const std::uint32_t srcAt = AddBuffer(program, "src", numbers.Words(Threads));
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(4 * Threads, Untouched));

    ProgramBuilder code;
    ProgramBuilder::Label target = code.NewLabel();
    ProgramBuilder::Label outerJoin = code.NewLabel();
    ProgramBuilder::Label innerJoin = code.NewLabel();
    Prologue(code);
    AddressOf(code, 10, srcAt, 2);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B32)); // x
    AddressOf(code, 8, dstAt, 4);
    code.Add(Lop32i(20, 4, 0x18, 0));
    code.Add(IsetpI(3, 20, 0x18, Eq, false));
    code.Add(Guard(Ret(), 3)); // nothing pushed yet: the thread ends
    code.Add(Pret(), target);
    code.Add(Mov32i(12, 0x100));
    code.Add(LopI(RZ, 4, 1, 0, 3, 1)); // p1 = bit 0
    code.Add(LopI(RZ, 4, 2, 0, 3, 2)); // p2 = bit 1
    code.Add(LopI(RZ, 4, 4, 0, 3, 0)); // p0 = bit 2
    code.Add(Ssy(), outerJoin);
    code.Add(Guard(Sync(), 1, true));
    code.Add(IaddI(12, 12, 1));
    code.Add(Ssy(), innerJoin);
    code.Add(Guard(Sync(), 2, true));
    code.Add(IaddI(12, 12, 2));
    code.Add(Guard(Ret(), 0));
    code.Add(IaddI(12, 12, 4));
    code.Add(Stg(12, 8, 4, B32));
    code.Add(Sync());
    code.Bind(innerJoin);
    code.Add(IaddI(12, 12, 8));
    code.Add(Stg(12, 8, 8, B32));
    code.Add(Sync());
    code.Bind(outerJoin);
    code.Add(IaddI(12, 12, 16));
    code.Add(Stg(12, 8, 12, B32));
    code.Bind(target);
    code.Add(IaddI(12, 12, 32));
    code.Add(Stg(12, 8, 0, B32));
    code.Add(Ret());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 1, "src", 1}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t x = in[gid];
            std::uint32_t* out = &dst[4 * gid];
            if ((x & 0x18) == 0x18) {
                continue;
            }
            std::uint32_t acc = 0x100;
            bool pending = true;
            bool taken = false;
            if ((x & 1) != 0) {
                acc += 1;
                if ((x & 2) != 0) {
                    acc += 2;
                    if ((x & 4) != 0) {
                        pending = false;
                        taken = true;
                    } else {
                        acc += 4;
                        out[1] = acc;
                    }
                }
                if (!taken) {
                    acc += 8;
                    out[2] = acc;
                }
            }
            if (!taken) {
                acc += 16;
                out[3] = acc;
            }
            for (;;) {
                acc += 32;
                out[0] = acc;
                if (!pending) {
                    break;
                }
                pending = false;
            }
        }
    };
    return program;
}

// --- cs_pret_call: a called function pushes a return target with PRET (unless bit 4 of its
// argument is set) and leaves its loop early with a RET that takes it; the normal path falls into
// the target with the entry still pushed, so its last RET takes it once more before it returns.
// Called twice per thread, on x and x + 3: the result and the number of times the code at the
// target ran, per call.
void PretCallee(std::uint32_t v, std::uint32_t& result, std::uint32_t& runs) {
    bool pending = (v & 16) == 0;
    bool early = false;
    result = 0;
    runs = 0;
    for (std::uint32_t i = 0; i < 6; i++) {
        result = 2 * result + i;
        if (i == (v & 7) && (v & 8) != 0) {
            result += 0x1000;
            early = true;
            break;
        }
    }
    if (early) {
        if (!pending) {
            return;
        }
        pending = false;
    }
    for (;;) {
        runs++;
        result = (result << 4) + runs;
        if (!pending) {
            return;
        }
        pending = false;
    }
}

ProgramCase PretCall() {
    ProgramCase program = NewProgram("cs_pret_call");
    Numbers numbers;
    const std::uint32_t srcAt = AddBuffer(program, "src", numbers.Words(Threads));
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(4 * Threads, Untouched));

    ProgramBuilder code;
    ProgramBuilder::Label callee = code.NewLabel();
    Prologue(code);
    AddressOf(code, 10, srcAt, 2);
    const std::size_t load = code.Add(Ldg(4, 10, 0, B32)); // x
    AddressOf(code, 8, dstAt, 4);
    code.Add(MovR(5, 4));
    code.Add(Cal(), callee);
    code.Add(Stg(6, 8, 0, B32));
    code.Add(Stg(7, 8, 4, B32));
    code.Add(IaddI(5, 4, 3));
    code.Add(Cal(), callee);
    code.Add(Stg(6, 8, 8, B32));
    code.Add(Stg(7, 8, 12, B32));
    code.Add(Exit());
    // callee(r5) -> r6, r7
    {
        ProgramBuilder::Label body = code.NewLabel();
        ProgramBuilder::Label head = code.NewLabel();
        ProgramBuilder::Label next = code.NewLabel();
        ProgramBuilder::Label target = code.NewLabel();
        code.Bind(callee);
        code.Add(LopI(RZ, 5, 16, 0, 3, 3)); // p3 = bit 4: no PRET
        code.Add(Guard(Bra(), 3), body);
        code.Add(Pret(), target);
        code.Bind(body);
        code.Add(Mov32i(6, 0));
        code.Add(Mov32i(7, 0));
        code.Add(Mov32i(21, 0));
        code.Add(Lop32i(20, 5, 7, 0));
        code.Bind(head);
        code.Add(IscaddI(6, 6, 0, 1));
        code.Add(IaddR(6, 6, 21));
        code.Add(IsetpR(0, PT, 21, 20, Ne, false));
        code.Add(Guard(Bra(), 0), next);
        code.Add(LopI(RZ, 5, 8, 0, 2, 2)); // p2 = bit 3 clear
        code.Add(Guard(Bra(), 2), next);
        code.Add(IaddI(6, 6, 0x1000));
        code.Add(Ret());
        code.Bind(next);
        code.Add(IaddI(21, 21, 1));
        code.Add(IsetpI(1, 21, 6, Lt, true));
        code.Add(Guard(Bra(), 1), head);
        code.Bind(target);
        code.Add(IaddI(7, 7, 1));
        code.Add(ShlI(6, 6, 4));
        code.Add(IaddR(6, 6, 7));
        code.Add(Ret());
    }
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 1, "src", 1}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            std::uint32_t* out = &dst[4 * gid];
            PretCallee(in[gid], out[0], out[1]);
            PretCallee(in[gid] + 3, out[2], out[3]);
        }
    };
    return program;
}

// --- cs_buffer_array: an array of 14 storage buffers whose addresses the program reads from
// constant buffer 0 at an offset it computes from a per-thread index, as a compiler writes
// buffers[i]: the index bounded by IMNMX.U32 and scaled by SHL, or masked by LOP32I and scaled by
// XMAD, then LDC.64 c0[index * 16 + 0x130] and LDG through that address plus gid * 4. Buffer j
// holds 128 - 4 * j words, so an address past the end of the picked buffer lies in none and
// reads 0. Buffer 0 is also read at its fixed offset, and the bounded index once more through
// (index * 16 - 16) + 0x140, a subtraction the search sees as the addition of 0xFFFFFFF0. Four
// result words per thread.
ProgramCase BufferArray() {
    constexpr std::uint32_t ArrayAt = 0x130;
    constexpr std::uint32_t ArrayLength = 14;
    ProgramCase program = NewProgram("cs_buffer_array");
    program.Input.ConstantBuffers[0].resize((ArrayAt + 16 * ArrayLength) / 4, 0);
    Numbers numbers;
    std::vector<std::uint32_t> indices(Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        // Mostly in range; every seventh thread's index is large and the bound clamps it.
        indices[t] = t % 7 == 0 ? numbers.Next() : numbers.Next() % 16;
    }
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(4 * Threads, Untouched));
    const std::uint32_t idxAt = AddBuffer(program, "idx", indices);
    for (std::uint32_t j = 0; j < ArrayLength; j++) {
        std::vector<std::uint32_t> words(Threads - 4 * j);
        for (std::uint32_t i = 0; i < words.size(); i++) {
            words[i] = ((j + 1) << 24) | i;
        }
        AddBuffer(program, "arr" + std::to_string(j), words);
    }

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 10, idxAt, 2);
    const std::size_t load = code.Add(Ldg(12, 10, 0, B32)); // the index
    code.Add(ShlI(3, 2, 2));                                // gid * 4
    // buffers[min(index, 13)][gid]
    code.Add(ImnmxI(13, 12, ArrayLength - 1, false));
    code.Add(ShlI(4, 13, 4));
    code.Add(Ldc(6, 4, ArrayAt, 0, B64));
    code.Add(IaddR(6, 3, 6, 0, false, true));
    code.Add(IaddR(7, RZ, 7, 0, true));
    code.Add(Ldg(20, 6, 0, B32));
    // buffers[(index >> 2) & 3][gid]
    code.Add(ShrI(14, 12, 2, false));
    code.Add(Lop32i(14, 14, 3, 0));
    code.Add(XmadI(15, 14, 16, RZ, false));
    code.Add(Ldc(16, 15, ArrayAt, 0, B64));
    code.Add(IaddR(16, 3, 16, 0, false, true));
    code.Add(IaddR(17, RZ, 17, 0, true));
    code.Add(Ldg(21, 16, 0, B32));
    // buffer 0 at its own offset
    AddressOf(code, 18, ArrayAt, 2);
    code.Add(Ldg(22, 18, 0, B32));
    // buffers[min(index, 13)][gid] through a negative constant
    code.Add(ShlI(4, 13, 4));
    code.Add(IaddI(4, 4, -16));
    code.Add(Ldc(24, 4, ArrayAt + 16, 0, B64));
    code.Add(IaddR(24, 3, 24, 0, false, true));
    code.Add(IaddR(25, RZ, 25, 0, true));
    code.Add(Ldg(23, 24, 0, B32));
    AddressOf(code, 8, dstAt, 4);
    code.Add(Stg(20, 8, 0, B32));
    code.Add(Stg(21, 8, 4, B32));
    code.Add(Stg(22, 8, 8, B32));
    code.Add(Stg(23, 8, 12, B32));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 12, 1, "idx", 1}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& index = p.Buffer("idx").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        auto read = [&](std::uint32_t j, std::uint32_t gid) {
            const std::vector<std::uint32_t>& words = p.Buffer("arr" + std::to_string(j)).Words;
            return gid < words.size() ? words[gid] : 0u;
        };
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            dst[4 * gid] = read(std::min(index[gid], ArrayLength - 1), gid);
            dst[4 * gid + 1] = read((index[gid] >> 2) & 3, gid);
            dst[4 * gid + 2] = read(0, gid);
            dst[4 * gid + 3] = read(std::min(index[gid], ArrayLength - 1), gid);
        }
    };
    return program;
}

// FSWZADD of a and b in quad lane `lane`, as the hardware orders the lanes.
float Swizzled(std::uint32_t mask, std::uint32_t lane, float a, float b) {
    return std::bit_cast<float>(TestKit::ScalarSemantics::SwizzleAdd(std::bit_cast<std::uint32_t>(a),
                                                                     std::bit_cast<std::uint32_t>(b), mask, lane));
}

// --- cs_quad_lanes: 4 result words per thread from a and b, computed by the words of the
// compiler's per-lane gradient loop: moves into one lane of each quad and swizzled adds. A
// thread's quad lane is its warp lane & 3, here tid & 3. a is far from b and 2b, so that every
// selector gives another value.
ProgramCase QuadLanes() {
    ProgramCase program = NewProgram("cs_quad_lanes");
    std::vector<std::uint32_t> src(2 * Threads);
    for (std::uint32_t t = 0; t < Threads; t++) {
        src[2 * t] = std::bit_cast<std::uint32_t>(1000.0f + static_cast<float>(t));
        src[2 * t + 1] = std::bit_cast<std::uint32_t>(1.0f + 0.5f * static_cast<float>(t * 7 % 13));
    }
    const std::uint32_t srcAt = AddBuffer(program, "src", src);
    const std::uint32_t dstAt = AddBuffer(program, "dst", std::vector<std::uint32_t>(4 * Threads, Untouched));

    ProgramBuilder code;
    Prologue(code);
    AddressOf(code, 24, srcAt, 3);
    const std::size_t load = code.Add(Ldg(4, 24, 0, B64)); // a, b
    AddressOf(code, 26, dstAt, 4);
    code.Add(MovR(0, 4));
    code.Add(MovR(8, 5));
    code.Add(MovR(18, 5));
    code.Add(MovR(10, 5));
    code.Add(0x5C98008000070012ull); // MOV R18, R0, 0x1
    code.Add(0x5C9801000007000Aull); // MOV R10, R0, 0x2
    code.Add(0x50F8004CC0870001ull); // FSWZADD R1, R0, R8, 0xcc
    code.Add(MovR(12, 1));
    code.Add(0x50F8004F00170001ull); // FSWZADD R1, R0, R1, 0xf0
    code.Add(MovR(13, 1));
    code.Add(MovR(14, 18));
    code.Add(MovR(15, 10));
    code.Add(Stg(12, 26, 0, B128));
    code.Add(Exit());
    program.Instructions = code.Finish();
    program.Loads = {{load, 4, 2, "src", 2}};

    program.Reference = [](const ProgramCase& p, Buffers& buffers) {
        const std::vector<std::uint32_t>& in = p.Buffer("src").Words;
        std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
        for (std::uint32_t gid = 0; gid < p.Threads(); gid++) {
            const std::uint32_t lane = gid & 3;
            const float a = std::bit_cast<float>(in[2 * gid]);
            const float b = std::bit_cast<float>(in[2 * gid + 1]);
            const float first = Swizzled(0xCC, lane, a, b);
            dst[4 * gid] = std::bit_cast<std::uint32_t>(first);
            dst[4 * gid + 1] = std::bit_cast<std::uint32_t>(Swizzled(0xF0, lane, a, first));
            dst[4 * gid + 2] = std::bit_cast<std::uint32_t>(lane == 0 ? a : b);
            dst[4 * gid + 3] = std::bit_cast<std::uint32_t>(lane == 1 ? a : b);
        }
    };
    return program;
}

} // namespace

std::vector<ProgramEntry> WrittenPrograms() {
    return {
        {"cs_int_extra", IntExtra, {2, 7, 20}},
        {"cs_memory_extra", MemoryExtra, {3, 9}},
        {"cs_flow_extra", FlowExtra, {1, 8, 30}},
        {"cs_generic_memory", GenericMemory, {5, 77}},
        {"cs_cas64", Cas64, {3}},
        {"cs_constant_bounds", ConstantBounds, {6}},
        {"cs_bitfield_edges", BitfieldEdges, {0, 1, 7}},
        {"cs_convert_edges", ConvertEdges, {0, 1, 4, 16}},
        {"cs_float_edges", FloatEdges, {2, 18, 32, 45, 121, 122}},
        {"cs_float_grouping", FloatGrouping, {0, 2}},
        {"cs_float_set", FloatSet, {5, 60}},
        {"cs_pret_entry", PretEntry, {2, 8, 19}},
        {"cs_pret_call", PretCall, {0, 12, 18}},
        {"cs_buffer_array", BufferArray, {0, 3, 7}},
        {"cs_quad_lanes", QuadLanes, {1, 6}},
    };
}

} // namespace E2e
