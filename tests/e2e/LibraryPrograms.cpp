// The Maxwell fixture programs (and three from an independent compiler) with references of their own: inputs and
// constant buffers come from the .expect.json files, the expected words from the C++ below (the files' expected words
// only cross-check these references).
#include "Programs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace E2e {

// The build has to define MORVANE_TEST_DATA as the test data directory. The trailing slash matters
// because callers append a bare file name.
std::string DataFolder() {
    return std::string(MORVANE_TEST_DATA) + "/e2e/";
}

// Returns a reference into the vector, so a reference program can write results in place. It stays
// valid as long as the vector isn't resized. The first buffer with the name wins, and an unknown
// name throws instead of creating an empty buffer.
std::vector<std::uint32_t>& WordsOf(std::vector<StorageBuffer>& buffers, const std::string& name) {
    for (StorageBuffer& buffer : buffers) {
        if (buffer.Name == name) {
            return buffer.Words;
        }
    }
    throw std::runtime_error("no buffer " + name);
}

namespace {

using Buffers = std::vector<StorageBuffer>;

// Binary mode and istreambuf_iterator keep each byte as it is, with no newline translation and no
// skipped whitespace, which machine code needs.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Index among the instructions of the instruction at a byte address of the listing.
std::size_t AtAddress(std::uint32_t address) {
    // Code comes in groups of four 8-byte words, a control word followed by three instructions.
    // Subtracting word / 4 + 1 removes the control words up to and including the current group's.
    // Address 0x48 is word 9, giving 9 - 2 - 1 = 6, and 0x70 is word 14, giving 14 - 3 - 1 = 10.
    // The address must be that of an instruction: a multiple of 32 is a control word, and 0 would
    // wrap around.
    const std::size_t word = address / 8;
    return word - word / 4 - 1;
}

// Writes the words as hex text in little-endian byte order, so 0x12345678 becomes "78563412". An
// empty vector gives an empty string.
std::string HexBytes(const std::vector<std::uint32_t>& words) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint32_t word : words) {
        // Byte 0 is the lowest one, while inside a byte the high digit comes first.
        for (int b = 0; b < 4; b++) {
            const std::uint32_t byte = (word >> (8 * b)) & 0xFF;
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 15]);
        }
    }
    return text;
}

// Builds the program from NAME.bin and the inputs of NAME.expect.json.
ProgramCase Load(const std::string& name, std::vector<InputLoad> loads) {
    // The caller sets Reference afterwards. Both files must exist: ReadBytes throws for the
    // program, and parsing an unopened JSON stream throws a parse error. Fields read with [] are
    // required, since the document is const and can't add them, whereas value() supplies a default
    // for the optional ones.
    ProgramCase program;
    program.Name = name;
    program.Instructions = InstructionsOf(ReadBytes(DataFolder() + name + ".bin"));
    std::ifstream file(DataFolder() + name + ".expect.json");
    const nlohmann::json expect = nlohmann::json::parse(file);
    // The three entries are the x, y and z axes, for the group size as well as for the number of
    // groups.
    for (std::size_t axis = 0; axis < 3; axis++) {
        program.LocalSize[axis] = expect["local_size"][axis].get<std::uint32_t>();
        program.Input.Groups[axis] = expect["dispatch"][axis].get<std::uint32_t>();
    }
    program.Job["local"] = expect["local_size"];
    // The shared entry is left out of the job when the program uses no shared memory.
    if (expect.value("shared_bytes", 0) > 0) {
        program.Job["shared"] = expect["shared_bytes"];
    }
    for (const nlohmann::json& cbuf : expect["constant_buffers"]) {
        const std::uint32_t slot = cbuf["slot"].get<std::uint32_t>();
        program.Input.ConstantBuffers[slot] = cbuf["words"].get<std::vector<std::uint32_t>>();
        // Slot 1 is also handed to the job, as bytes in hex; the other slots are kept in the
        // program's input alone.
        if (slot == 1) {
            program.Job["c1"] = HexBytes(program.Input.ConstantBuffers[slot]);
        }
    }
    for (const nlohmann::json& sbuf : expect["storage_buffers"]) {
        StorageBuffer buffer;
        buffer.Name = sbuf["name"].get<std::string>();
        // CbSlot and CbOffset tell where in the constant buffers this storage buffer is described,
        // so they have to agree with the constant buffer words loaded above.
        buffer.CbSlot = sbuf["cb_slot"].get<std::uint32_t>();
        buffer.CbOffset = sbuf["cb_offset"].get<std::uint32_t>();
        buffer.Words = sbuf["initial"].get<std::vector<std::uint32_t>>();
        program.Input.StorageBuffers.push_back(std::move(buffer));
        // A buffer without a mode is compared exactly and gets no entry in Tolerances. With
        // "f32_tol" both limits, ulp and abs, must be present. The name is read from the JSON
        // again because buffer has been moved from by now.
        const nlohmann::json& compare = sbuf["compare"];
        if (compare.value("mode", "exact") == "f32_tol") {
            program.Tolerances[sbuf["name"].get<std::string>()] = {compare["ulp"].get<std::uint32_t>(),
                                                                   compare["abs"].get<double>()};
        }
    }
    program.Loads = std::move(loads);
    return program;
}

// Describes a load of count consecutive registers by the instruction at a listing address. The
// count is also the last member, and it equals the number of words per thread by which the
// reference indexes that buffer: 2 goes with src[2 * gid]. Changing one without the other makes
// them disagree.
InputLoad LoadAt(std::uint32_t address, int firstRegister, int count, const char* buffer) {
    return InputLoad{AtAddress(address), firstRegister, count, buffer, static_cast<std::uint32_t>(count)};
}

// Runs body(gid) for every thread of the dispatch.
template <typename Body> void ForEachThread(const ProgramCase& program, Body body) {
    // Threads run one after another in ascending gid, so a reference needs no locking, but its
    // results must not depend on this order if the real dispatch is to match them.
    for (std::uint32_t gid = 0; gid < program.Threads(); gid++) {
        body(gid);
    }
}

// Bits and Float reinterpret the 32 bits without converting the number, so NaN payloads and the
// sign of zero can be stored and compared as words.
std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
float Float(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}
std::int32_t Signed(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}
// Keeps the low 32 bits. The wide parameter accepts both sign-extended 32-bit values and 64-bit
// intermediate results: Unsigned(-1) is 0xFFFFFFFF.
std::uint32_t Unsigned(std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
}

// Index of the highest set bit, 0xFFFFFFFF for none.
std::uint32_t HighestBit(std::uint32_t value) {
    // Zero is handled apart because countl_zero gives 32 for it. For 0x80 there are 24 leading
    // zeros, so the result is 31 - 24 = 7.
    return value == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(31 - std::countl_zero(value));
}

// IEEE minNum/maxNum: a NaN operand gives the other one.
float MinNum(float a, float b) {
    // The NaN tests must come first, because std::min compares with < and its result would then
    // depend on the order of the operands. Two NaNs give b, which is a NaN. Zeros of different
    // sign compare equal, so a is returned.
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}
float MaxNum(float a, float b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}

// Float to integer with clamping at the integer's range; NaN gives 0.
std::uint32_t ToInt(double value, bool isSigned) {
    // NaN has to be caught before the clamp, which would pass it through to an undefined
    // conversion.
    if (std::isnan(value)) {
        return 0;
    }
    if (isSigned) {
        // Clamping comes before the cast because converting an out-of-range value is undefined in
        // C++. Both limits are exact in double, which float couldn't offer for 2147483647. So 3e9
        // gives 2147483647 when signed, and -5 gives 0 when unsigned. The cast drops any fraction,
        // so callers apply their rounding beforehand.
        value = std::clamp(value, -2147483648.0, 2147483647.0);
        return Unsigned(static_cast<std::int64_t>(value));
    }
    value = std::clamp(value, 0.0, 4294967295.0);
    return static_cast<std::uint32_t>(value);
}

// Widening is exact, as each finite half value fits in a float. The sign moves from bit 15 to bit
// 31.
float HalfToFloat(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    // Exponent 0 means zero or a subnormal, whose value is mantissa * 2^-24 with no implicit
    // leading one. Negating the magnitude keeps negative zero.
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    // Infinity has mantissa 0, and a NaN keeps its payload in the upper mantissa bits.
    if (exponent == 31) {
        return Float(sign | 0x7F800000u | (mantissa << 13));
    }
    // 112 is the difference between the exponent biases, 127 - 15. For 0x3C00 the exponent 15
    // becomes 127, which is 1.0.
    return Float(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// Round to nearest even; the test values are exact, which the assertion keeps honest.
std::uint16_t FloatToHalf(float value) {
    const std::uint32_t bits = Bits(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const float magnitude = std::fabs(value);
    // Zero returns early with its sign, as it has no leading bit to normalize.
    if (magnitude == 0.0f) {
        return sign;
    }
    int exponent = 0;
    std::frexp(magnitude, &exponent); // magnitude = m * 2^exponent, m in [0.5, 1)
    // Below 2^-14 the result is subnormal and counts units of 2^-24. If rounding gives 1024 units,
    // the bits are 0x0400, the smallest normal half, so no separate carry is needed.
    if (exponent - 1 < -14) {
        return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(std::nearbyint(std::ldexp(magnitude, 24))));
    }
    // Scaling puts the implicit one at bit 10. For 1.5, frexp gives 0.75 and exponent 1, so scaled
    // is 1536, the biased exponent is 15 and the result is 0x3C00 | 0x200 = 0x3E00. nearbyint
    // follows the current rounding mode, by default nearest even.
    const float scaled = std::nearbyint(std::ldexp(magnitude, 11 - exponent)); // 1024..2048
    std::uint32_t mantissa = static_cast<std::uint32_t>(scaled);
    int biased = exponent - 1 + 15;
    // Rounding up to 2048 carries into the exponent. The value 65520 scales to 2047.5, rounds to
    // 2048 and ends with a biased exponent of 31, so the test below turns it into infinity.
    if (mantissa == 2048) {
        mantissa = 1024;
        biased++;
    }
    if (biased >= 31) {
        return static_cast<std::uint16_t>(sign | 0x7C00);
    }
    return static_cast<std::uint16_t>(sign | (biased << 10) | (mantissa & 0x3FF));
}

// Packs two halves into a word with lo in bits 0 to 15: Halves(1.0f, 2.0f) is 0x40003C00.
std::uint32_t Halves(float lo, float hi) {
    return FloatToHalf(lo) | (static_cast<std::uint32_t>(FloatToHalf(hi)) << 16);
}

// Like the references that follow, this one reads inputs from the program and writes results into
// the buffers passed in. Each thread owns 16 words of dst, of which 12 are written; the rest keep
// their contents. Unsigned arithmetic gives the wraparound of 32-bit registers.
void IntArith(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t a = src[2 * gid];
        const std::uint32_t b = src[2 * gid + 1];
        std::uint32_t* out = &dst[16 * gid];
        out[0] = a + b;
        out[1] = a - b;
        out[2] = a + b + gid;
        out[3] = a * b + gid;
        // The signed and unsigned high halves differ: with a and b both 0xFFFFFFFF the signed
        // product is 1, so this word is 0, while the unsigned one below is 0xFFFFFFFE.
        out[4] = Unsigned((static_cast<std::int64_t>(Signed(a)) * Signed(b)) >> 32);
        out[5] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(a) * b) >> 32);
        out[6] = a * b;
        out[7] = (a << 3) + b;
        out[8] = (a << 5) + b;
        out[9] = a * static_cast<std::uint32_t>(-7);
        out[10] = b + 0x12345678u;
        // The high word of the 64-bit value gid:a shifted left by 4, plus b. With gid 1 and a =
        // 0xF0000000 the high word is 0x1F.
        out[11] = static_cast<std::uint32_t>(((static_cast<std::uint64_t>(gid) << 32 | a) << 4) >> 32) + b;
    });
}

void LogicShift(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t a = src[2 * gid];
        const std::uint32_t b = src[2 * gid + 1];
        const std::uint32_t n = gid & 31;
        // m lies in 1 to 16, so both m and 32 - m are valid shift counts in the funnel shifts
        // below. With m = 0 the shift by 32 would be undefined.
        const std::uint32_t m = (gid & 15) + 1;
        std::uint32_t* out = &dst[16 * gid];
        out[0] = a & b;
        out[1] = a | ~b;
        out[2] = a ^ b;
        out[3] = a & 0xFF00FF00u;
        out[4] = a ^ b ^ gid;
        // A bitwise majority of a, b and gid; the next line uses a to select between the bits of b
        // and gid.
        out[5] = (a & b) | (a & gid) | (b & gid);
        out[6] = (a & b) | (~a & gid);
        out[7] = ~b;
        out[8] = a << n;
        out[9] = a >> n;
        out[10] = Unsigned(Signed(a) >> n);
        // The high word of b:a shifted left by m. The next line is the low word of b:a shifted
        // right by m.
        out[11] = (b << m) | (a >> (32 - m));
        out[12] = (a >> m) | (b << (32 - m));
        out[13] = Unsigned(Signed(b) >> m);
        // The minimum compares signed values and the maximum unsigned ones, so a = 0xFFFFFFFF is
        // -1 here and the largest value there.
        out[14] = Unsigned(std::min(Signed(a), Signed(b)));
        out[15] = std::max(a, b);
    });
}

void Bitfield(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t a = src[2 * gid];
        const std::uint32_t b = src[2 * gid + 1];
        const std::uint32_t pos = gid & 15;
        // The width is 8 to 15 and pos + len is at most 30, so no shift below reaches 32. Thread 5
        // gets pos 5 and len 13, hence the mask 0x3FFE0.
        const std::uint32_t len = 8 + (gid & 7);
        const std::uint32_t mask = ((1u << len) - 1) << pos;
        std::uint32_t* out = &dst[16 * gid];
        out[0] = (a >> 8) & 0xFF;
        // Sign-extending extract: the left shift puts the field's top bit at bit 31, and the
        // arithmetic right shift copies it down.
        out[1] = Unsigned(Signed(a << (32 - pos - len)) >> (32 - len));
        out[2] = (a & ~mask) | ((b << pos) & mask);
        out[3] = (a & ~0x000FFFF0u) | ((b & 0xFFFF) << 4);
        out[4] = static_cast<std::uint32_t>(std::popcount(a));
        out[5] = static_cast<std::uint32_t>(std::popcount(~b));
        out[6] = HighestBit(a);
        // For a negative value this finds the highest zero bit instead, so both 0 and 0xFFFFFFFF
        // give 0xFFFFFFFF.
        out[7] = HighestBit(Signed(b) < 0 ? ~b : b);
        // Counts from the top where out[6] counts from the bottom. For 0x80 this is 24 and out[6]
        // is 7.
        out[8] = a == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::countl_zero(a));
        out[9] = (b >> 8) & 0xFFFF;
        out[10] = Unsigned(Signed(b) >> 1);
        out[11] = a;
    });
}

// Each thread reads four words of src and one of fsrc, and writes eight words. The array p stands
// for the predicate registers, which are packed into a word twice, before and after being partly
// overwritten, so the order of the statements matters.
void Predicates(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    const std::vector<std::uint32_t>& fsrc = program.Buffer("fsrc").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t a = src[4 * gid];
        const std::uint32_t b = src[4 * gid + 1];
        const std::uint32_t c = src[4 * gid + 2];
        const std::uint32_t d = src[4 * gid + 3];
        const float f = Float(fsrc[gid]);
        bool p[7];
        p[0] = Signed(a) < Signed(b);
        p[1] = !p[0];
        p[2] = a < b;
        // A NaN compares false here, so p[3] is then false as well.
        p[3] = f > 0.0f;
        p[4] = (p[0] && p[2]) || p[3];
        p[5] = p[1] != p[3];
        p[6] = !(p[1] != p[3]);
        std::uint32_t* out = &dst[8 * gid];
        out[0] = 0;
        // Predicate i goes to bit i, so the packed word uses bits 0 to 6.
        for (int i = 0; i < 7; i++) {
            out[0] |= static_cast<std::uint32_t>(p[i]) << i;
        }
        out[1] = p[0] ? a : b;
        // Adds the 64-bit values b:a and d:c, so a carry out of the low words reaches out[3].
        const std::uint64_t sum =
            ((static_cast<std::uint64_t>(b) << 32) | a) + ((static_cast<std::uint64_t>(d) << 32) | c);
        out[2] = static_cast<std::uint32_t>(sum);
        out[3] = static_cast<std::uint32_t>(sum >> 32);
        // Only p[0] to p[3] are replaced, by the low four bits of c. p[4] to p[6] keep their
        // earlier results, and out[5] packs this mixture.
        for (int i = 0; i < 4; i++) {
            p[i] = ((c >> i) & 1) != 0;
        }
        out[4] = (a & ~0xF00u) | ((c & 0xF) << 8);
        out[5] = 0;
        for (int i = 0; i < 7; i++) {
            out[5] |= static_cast<std::uint32_t>(p[i]) << i;
        }
        out[6] = a != b ? 0xFFFFFFFFu : 0;
        // The comparison is written out again because p[0] now holds a bit of c.
        out[7] = Signed(a) < Signed(b) ? 7 : 9;
    });
}

void Loops(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t x = src[gid];
        std::uint32_t* out = &dst[4 * gid];
        std::uint32_t v = x;
        std::uint32_t steps = 0;
        // Counts Collatz steps until 1: for 6 the sequence 3, 10, 5, 16, 8, 4, 2, 1 gives 8. The
        // input must not be 0, since 0 halves to itself and the loop would never end.
        while (v != 1) {
            v = (v & 1) != 0 ? 3 * v + 1 : v / 2;
            steps++;
        }
        out[0] = steps;
        std::uint32_t sum = 0;
        // Runs 1 to 8 times depending on the thread. For gid 2 the terms are 2, 5 and 8, so the
        // sum is 15.
        for (std::uint32_t i = 0; i < (gid & 7) + 1; i++) {
            sum += 3 * i + gid;
        }
        out[1] = sum;
        std::uint32_t length = 0;
        std::uint32_t w = x;
        // The body runs before the test, so 0 counts as one bit. For 5 the value goes 2, 1, 0 and
        // the length is 3.
        do {
            w >>= 1;
            length++;
        } while (w != 0);
        out[2] = length;
        out[3] = x;
    });
}

void Call(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t a = src[2 * gid];
        const std::uint32_t b = src[2 * gid + 1];
        std::uint32_t* out = &dst[4 * gid];
        out[0] = a * a + 7;
        out[1] = b * b + 7;
        // The comparison is signed while the subtraction wraps. With a = 0xFFFFFFFF and b = 2, a
        // counts as -1 and the result is 3.
        out[2] = Signed(a) < Signed(b) ? b - a : a - b;
        // Uses the two results stored just above, so it has to come after them.
        out[3] = out[0] ^ out[1] ^ gid;
    });
}

void Brx(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t v = src[gid];
        // Values 3 to 7 of the low three bits share the default case. For v = 13 the selector is
        // 5, clamped to 3, and the result is ~13 = 0xFFFFFFF2.
        switch (std::min<std::uint32_t>(v & 7, 3)) {
        case 0:
            dst[gid] = v + 100;
            break;
        case 1:
            dst[gid] = v * 3;
            break;
        case 2:
            dst[gid] = v ^ 0x5A5A;
            break;
        default:
            dst[gid] = ~v;
            break;
        }
    });
}

// Walks group by group, because the threads of a group exchange values and add up totals among
// themselves. Only the x axis is followed, so the dispatch is taken to be one-dimensional.
void SharedMemory(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    std::vector<std::uint32_t>& tot = WordsOf(buffers, "tot");
    const std::uint32_t local = program.LocalSize[0];
    for (std::uint32_t cta = 0; cta < program.Input.Groups[0]; cta++) {
        std::uint32_t sum = 0;
        std::uint32_t max = 0;
        std::uint32_t bits = 0;
        for (std::uint32_t tid = 0; tid < local; tid++) {
            const std::uint32_t gid = cta * local + tid;
            const std::uint32_t v = src[gid];
            // Thread tid gets the word of the mirrored thread, then that of its right neighbour,
            // with the last wrapping to the first. The constant 63 ties this to a local size of
            // 64.
            dst[2 * gid] = src[cta * local + (63 - tid)];
            dst[2 * gid + 1] = src[cta * local + ((tid + 1) & 63)];
            sum += v;
            max = std::max(max, v);
            bits |= 1u << (v & 31);
        }
        // Four words are set aside per group and the fourth is left alone. The three accumulators
        // start at 0 for each group, so groups don't mix.
        tot[4 * cta] = sum;
        tot[4 * cta + 1] = max;
        tot[4 * cta + 2] = bits;
    }
}

void GlobalAtomics(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& cnt = WordsOf(buffers, "cnt");
    std::vector<std::uint32_t>& slot = WordsOf(buffers, "slot");
    std::vector<std::uint32_t>& xch = WordsOf(buffers, "xch");
    std::vector<std::uint32_t>& out = WordsOf(buffers, "out");
    // The cnt updates continue from the buffer's initial words and end the same in whatever order
    // threads run. The old values kept in out are fixed too, because slot and xch have one element
    // per thread.
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t v = src[gid];
        cnt[0] += 1;
        cnt[1] += gid;
        cnt[2] = std::max(cnt[2], v);
        // Signed minimum, in contrast to the unsigned maximum in cnt[2].
        cnt[3] = Unsigned(std::min(Signed(cnt[3]), Signed(v)));
        cnt[4] |= 1u << (gid & 31);
        cnt[5] ^= v;
        // The OR with 0xFFF0FFFF means that a thread can clear only bits 16 to 19.
        cnt[6] &= v | 0xFFF0FFFFu;
        // The old value has to be saved before the update, as an atomic operation returns what was
        // there before it.
        out[2 * gid] = slot[gid];
        slot[gid] += 5;
        out[2 * gid + 1] = xch[gid];
        xch[gid] = gid ^ 0x55;
    });
}

// Programs of an independent compiler (64-bit idioms): every thread reads (low, high, third,
// fourth) and writes one 64-bit result.
void U64ShiftRight(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint64_t value = (static_cast<std::uint64_t>(src[4 * gid + 1]) << 32) | src[4 * gid];
        // The mask keeps the count in 0 to 63, as a C++ shift by 64 is undefined; a count of 64
        // therefore leaves the value unchanged. The fourth input word isn't used.
        const std::uint64_t shifted = value >> (src[4 * gid + 2] & 63);
        dst[2 * gid] = static_cast<std::uint32_t>(shifted);
        dst[2 * gid + 1] = static_cast<std::uint32_t>(shifted >> 32);
    });
}

void I64Minimum(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const auto a = static_cast<std::int64_t>((static_cast<std::uint64_t>(src[4 * gid + 1]) << 32) | src[4 * gid]);
        const auto b =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(src[4 * gid + 3]) << 32) | src[4 * gid + 2]);
        // The signed 64-bit comparison lets the high word's sign decide: 0xFFFFFFFF00000000 is
        // below 1, though it would be far above it if unsigned.
        const auto minimum = static_cast<std::uint64_t>(std::min(a, b));
        dst[2 * gid] = static_cast<std::uint32_t>(minimum);
        dst[2 * gid + 1] = static_cast<std::uint32_t>(minimum >> 32);
    });
}

// RED adds every thread's word at the second buffer's base - 4 (word 3 of its binding, whose base
// the constant buffer places 16 bytes in); the ATOM at base - 8 fails its bounds check, so every
// thread stores 0 over its input word.
void ReductionAtNegativeOffset(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& out = WordsOf(buffers, "src");
    std::vector<std::uint32_t>& red = WordsOf(buffers, "red");
    ForEachThread(program, [&](std::uint32_t gid) {
        // The addend is read before the thread's word is zeroed. The additions wrap at 32 bits and
        // continue from the initial content of red[3].
        red[3] += src[gid];
        out[gid] = 0;
    });
}

void ConstantAndLocal(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    const std::vector<std::uint32_t>& c1 = program.Input.ConstantBuffers.at(1);
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t v = src[gid];
        std::uint32_t* out = &dst[4 * gid];
        // Constant buffer 1 needs at least 48 words: 16 single words indexed by gid, followed by
        // 16 pairs.
        out[0] = c1[gid & 15];
        // The pair index wraps at 16. For gid 12 it is 17 & 15 = 1, which selects words 18 and 19.
        const std::uint32_t pair = (gid + 5) & 15;
        out[1] = c1[16 + 2 * pair];
        out[2] = c1[17 + 2 * pair];
        std::uint32_t local[8];
        for (std::uint32_t j = 0; j < 8; j++) {
            local[j] = v * j + gid;
        }
        // Both indices are masked to the eight elements. For gid 1 they are 4 and 5, so the sum is
        // (4 * v + 1) + (5 * v + 1) = 9 * v + 2.
        out[3] = local[(gid + 3) & 7] + local[(5 * gid) & 7];
    });
}

void FloatArith(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    const float c1 = Float(program.Input.ConstantBuffers.at(1)[0]);
    ForEachThread(program, [&](std::uint32_t gid) {
        const float x = Float(src[2 * gid]);
        const float y = Float(src[2 * gid + 1]);
        std::uint32_t* out = &dst[16 * gid];
        out[0] = Bits(x + y);
        out[1] = Bits(x - y);
        out[2] = Bits(x * y);
        // std::fma rounds once, as opposed to a product followed by a sum, so replacing it with x
        // * c1 + y could change the last bit.
        out[3] = Bits(std::fma(x, c1, y));
        out[4] = Bits(MinNum(x, y));
        out[5] = Bits(MaxNum(x, y));
        out[6] = Bits(std::fabs(x) - 1.0f);
        out[7] = Bits(x * 0.25f);
        const float p = static_cast<float>(static_cast<std::int32_t>(gid)) * 0.000244140625f + 1.0f;
        // The product is rounded to float before 1 is subtracted. For gid 1, p is 1 + 2^-12 and
        // its square needs a 2^-24 term that float drops, so the result is 2^-11. A fused
        // operation would keep that term, which makes this word tell the two apart.
        const float square = p * p;
        out[8] = Bits(square - 1.0f);
        out[9] = Bits(x * y * 0.5f);
        const float sum = x + y;
        // Saturation maps NaN to 0, which std::clamp alone would pass through.
        out[10] = Bits(std::isnan(sum) ? 0.0f : std::clamp(sum, 0.0f, 1.0f));
        out[11] = Bits(x > y ? 1.0f : 0.0f);
        out[12] = Bits(x + 1.5f);
        out[13] = Bits(std::fma(x, 3.0f, y));
        // A NaN fails the comparison and takes the doubling branch, so it stays a NaN.
        out[14] = Bits(x < 0.0f ? 0.0f - x : x * 2.0f);
        out[15] = Bits(x * y * 4.0f);
    });
}

void Convert(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const float f = Float(src[2 * gid]);
        const std::uint32_t i = src[2 * gid + 1];
        std::uint32_t* out = &dst[16 * gid];
        // The four signed conversions differ just in how they round: for -2.5 they give -2, -3, -2
        // and -2, and for 2.5 they give 2, 2, 3 and 2. Ties go to the even number.
        out[0] = ToInt(std::trunc(f), true);
        out[1] = ToInt(std::floor(f), true);
        out[2] = ToInt(std::ceil(f), true);
        out[3] = ToInt(std::nearbyint(f), true);
        out[4] = ToInt(std::trunc(std::fabs(f)), false);
        out[5] = Bits(static_cast<float>(Signed(i)));
        out[6] = Bits(static_cast<float>(i));
        // Takes the upper 16 bits as a signed number, while the next line takes byte 1 as an
        // unsigned one.
        out[7] = Bits(static_cast<float>(static_cast<std::int16_t>(i >> 16)));
        out[8] = Bits(static_cast<float>((i >> 8) & 0xFF));
        out[9] = Bits(std::nearbyint(f));
        out[10] = Bits(std::floor(f));
        out[11] = Bits(std::ceil(f));
        out[12] = Bits(std::trunc(f));
        // The same byte as in out[8], now sign-extended: for i = 0xFF00 that one is 255.0 and this
        // one is 0xFFFFFFFF.
        out[13] = Unsigned(static_cast<std::int8_t>((i >> 8) & 0xFF));
        // Unsigned saturation to a byte, then signed saturation to 16 bits. For i = 0xFFFFFFFF the
        // first gives 255 and the second stays -1.
        out[14] = std::min<std::uint32_t>(i, 255);
        out[15] = Unsigned(std::clamp(Signed(i), -32768, 32767));
    });
}

void Mufu(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    std::vector<std::uint32_t>& trig = WordsOf(buffers, "trig");
    ForEachThread(program, [&](std::uint32_t gid) {
        // The functions are evaluated in double and rounded to float at the end, so the reference
        // is closer than the approximations it is compared with. The sine and cosine go to a
        // buffer of their own, and since tolerances are kept by buffer name, it can have separate
        // limits.
        const double x = Float(src[2 * gid]);
        const double k = Float(src[2 * gid + 1]);
        dst[4 * gid] = Bits(static_cast<float>(1.0 / x));
        // The absolute value keeps negative inputs from turning the square root, and the logarithm
        // below, into a NaN.
        dst[4 * gid + 1] = Bits(static_cast<float>(1.0 / std::sqrt(std::fabs(x))));
        dst[4 * gid + 2] = Bits(static_cast<float>(std::exp2(k)));
        dst[4 * gid + 3] = Bits(static_cast<float>(std::log2(std::fabs(x))));
        trig[2 * gid] = Bits(static_cast<float>(std::sin(k / 4)));
        trig[2 * gid + 1] = Bits(static_cast<float>(std::cos(k / 4)));
    });
}

void Double(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& dsrc = program.Buffer("dsrc").Words;
    const std::vector<std::uint32_t>& fsrc = program.Buffer("fsrc").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    // The index counts 32-bit words, with the low word of the double first.
    auto read = [&](std::size_t at) {
        return std::bit_cast<double>(static_cast<std::uint64_t>(dsrc[at + 1]) << 32 | dsrc[at]);
    };
    ForEachThread(program, [&](std::uint32_t gid) {
        const double a = read(4 * gid);
        const double b = read(4 * gid + 2);
        const float f = Float(fsrc[2 * gid]);
        const std::uint32_t i = fsrc[2 * gid + 1];
        std::uint32_t* out = &dst[16 * gid];
        // Here the index counts doubles, so indices 0 to 5 fill words 0 to 11 and leave 12 and 13
        // for the two 32-bit results below.
        auto write = [&](int index, double value) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
            out[2 * index] = static_cast<std::uint32_t>(bits);
            out[2 * index + 1] = static_cast<std::uint32_t>(bits >> 32);
        };
        write(0, a + b);
        write(1, a * b);
        write(2, std::fma(a, b, a));
        write(3, a - b);
        write(4, static_cast<double>(f));
        write(5, static_cast<double>(Signed(i)));
        // The product is rounded to double first and then to float, as two separate steps.
        out[12] = Bits(static_cast<float>(a * b));
        out[13] = ToInt(std::trunc(a), true);
    });
}

void Half(const ProgramCase& program, Buffers& buffers) {
    const std::vector<std::uint32_t>& src = program.Buffer("src").Words;
    std::vector<std::uint32_t>& dst = WordsOf(buffers, "dst");
    ForEachThread(program, [&](std::uint32_t gid) {
        const std::uint32_t h = src[2 * gid];
        const std::uint32_t k = src[2 * gid + 1];
        const float hLo = HalfToFloat(static_cast<std::uint16_t>(h));
        const float hHi = HalfToFloat(static_cast<std::uint16_t>(h >> 16));
        const float kLo = HalfToFloat(static_cast<std::uint16_t>(k));
        const float kHi = HalfToFloat(static_cast<std::uint16_t>(k >> 16));
        std::uint32_t* out = &dst[8 * gid];
        // Sums are formed in float and then rounded to half, each lane on its own.
        out[0] = Halves(hLo + kLo, hHi + kHi);
        // Both lanes add the high half of k, unlike out[0], which pairs low with low.
        out[1] = Halves(hLo + kHi, hHi + kHi);
        // Goes through half and back, so the float stored has no more precision than a half.
        out[2] = Bits(HalfToFloat(FloatToHalf(hLo + kLo)));
        out[3] = Halves(-hLo + std::fabs(kLo), -hHi + std::fabs(kHi));
        // Only the upper half is computed; the lower one is carried over from h unchanged, as in a
        // partial register write.
        out[4] = (h & 0xFFFF) | (static_cast<std::uint32_t>(FloatToHalf(hHi + kHi)) << 16);
        out[5] = Halves(hLo + 1.0f, hHi + 1.0f);
    });
}

} // namespace

// Builds the list without touching a file. Each entry holds a closure that loads its program when
// called, so a missing fixture shows up when that program is built and not while the list is made.
std::vector<ProgramEntry> LibraryPrograms() {
    auto entry = [](const char* name, std::vector<InputLoad> loads,
                    void (*reference)(const ProgramCase&, std::vector<StorageBuffer>&),
                    std::vector<std::uint32_t> foldThreads) {
        std::string key = name;
        // The name is the base name of the fixture files as well as the entry's key. The closure
        // captures key, loads and the reference by value because it outlives this call, and since
        // Load receives a copy of loads, it can be called repeatedly and gives a fresh program
        // each time.
        return ProgramEntry{key,
                            [key, loads, reference] {
                                ProgramCase program = Load(key, loads);
                                program.Reference = reference;
                                return program;
                            },
                            std::move(foldThreads)};
    };
    // The addresses passed to LoadAt come from each program's listing, so they have to be updated
    // whenever a fixture is assembled anew. The _ldg programs describe no input loads and have
    // empty thread lists.
    return {
        entry("cs_int_arith", {LoadAt(0x48, 6, 2, "src")}, IntArith, {1, 2, 4}),
        entry("cs_logic_shift", {LoadAt(0x48, 6, 2, "src")}, LogicShift, {1, 4, 6}),
        entry("cs_bitfield", {LoadAt(0x48, 6, 2, "src")}, Bitfield, {1, 4, 7}),
        entry("cs_predicates", {LoadAt(0x48, 12, 4, "src"), LoadAt(0x70, 6, 1, "fsrc")}, Predicates, {0, 2, 3}),
        entry("cs_loops", {LoadAt(0x48, 6, 1, "src")}, Loops, {2, 7}),
        entry("cs_call", {LoadAt(0x48, 10, 2, "src")}, Call, {1, 3}),
        entry("cs_brx", {LoadAt(0x48, 6, 1, "src")}, Brx, {0, 1, 2, 13}),
        entry("cs_shared_mem", {LoadAt(0x48, 6, 1, "src")}, SharedMemory, {1}),
        entry("cs_global_atomics", {LoadAt(0x48, 6, 1, "src")}, GlobalAtomics, {3}),
        entry("cs_ldc_local", {LoadAt(0x48, 6, 1, "src")}, ConstantAndLocal, {2, 5}),
        entry("cs_float_arith", {LoadAt(0x48, 6, 2, "src")}, FloatArith, {1, 3}),
        entry("cs_convert", {LoadAt(0x48, 6, 2, "src")}, Convert, {3, 6}),
        entry("cs_mufu", {LoadAt(0x48, 6, 2, "src")}, Mufu, {2, 5}),
        entry("cs_double", {LoadAt(0x48, 20, 4, "dsrc"), LoadAt(0x70, 6, 2, "fsrc")}, Double, {1, 6}),
        entry("cs_half", {LoadAt(0x48, 6, 2, "src")}, Half, {2, 5}),
        entry("cs_u64shr_hi_ldg", {}, U64ShiftRight, {}),
        entry("cs_i64min_x_ldg", {}, I64Minimum, {}),
        ProgramEntry{"cs_red_neg_ldg",
                     [] {
                         // Written out instead of using the helper because the job needs one more
                         // setting after loading.
                         ProgramCase program = Load("cs_red_neg_ldg", {});
                         program.Reference = ReductionAtNegativeOffset;
                         // Storage buffers may start off the host's alignment, which lets the
                         // run see the word before the second buffer's base.
                         program.Job["sbuf_align"] = 256;
                         return program;
                     },
                     {}},
    };
}

} // namespace E2e
