/*
 * Emits VMAD, VMNMX and VSETP, executes the resulting IR on a simulated machine and compares its
 * registers and predicates with reference functions written in wide host arithmetic. A
 * VideoSources value drives both sides: WithSources encodes it into the instruction, and Part and
 * SourceB widen the operands for the reference. The three tests over source tables call Fresh and
 * Emit once per encoding, then ForEachValue, which resets the machine, runs the code and calls the
 * check for each pair of register values.
 */
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace IntegerEmitTest {
namespace {

constexpr std::string_view VmadPattern = "01011111000000";
constexpr std::string_view VmnmxPattern = "00111010000000";
constexpr std::string_view VsetpPattern = "0101000011110x";

constexpr int Ra = 1;
constexpr int Rb = 2;
constexpr int Rc = 3;
constexpr int Rd = 4;

// Register values that reach every edge of the byte, half-word and word selections.
std::vector<std::uint32_t> Values() {
    std::vector<std::uint32_t> values = {0,          1,          0x7F,       0x80,       0xFF,       0x7FFF,
                                         0x8000,     0xFFFF,     0x12345678, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                         0x80FF7F01, 0xFF7F8000, 0x0000FFFE, 0xFFFE0002};
    // The seed is fixed and the standard defines the output of mt19937, so each run uses the same
    // eight extra values. With the 16 edge values that makes 24, or 576 pairs per encoding.
    std::mt19937 random(12345);
    for (int i = 0; i < 8; i++) {
        values.push_back(static_cast<std::uint32_t>(random()));
    }
    return values;
}

// The selected part of a register as the hardware widens it: bytes 0-3 and half-words 4-5
// unsigned, 8-11 and 12-13 signed, otherwise the whole word (signed with bit 3).
std::int64_t Part(std::uint32_t value, int select) {
    switch (select) {
    case 0:
    case 1:
    case 2:
    case 3:
        return (value >> (8 * select)) & 0xFF;
    case 4:
    case 5:
        return (value >> (16 * (select - 4))) & 0xFFFF;
    case 8:
    case 9:
    case 10:
    case 11:
        // The narrowing cast keeps the lowest byte and the conversion to 64 bits extends its sign.
        // Select 10 of 0x80FF7F01 shifts by 16 and gives 0xFF, which is -1, while select 2 gives
        // 255.
        return static_cast<std::int8_t>(value >> (8 * (select - 8)));
    case 12:
    case 13:
        return static_cast<std::int16_t>(value >> (16 * (select - 12)));
    default:
        // Selects 6, 7, 14 and 15 arrive here. 0x80000000 becomes 2147483648 for 6 and -2147483648
        // for 14, which is why the result has to be wider than 32 bits.
        return (select & 8) != 0 ? static_cast<std::int64_t>(static_cast<std::int32_t>(value)) : value;
    }
}

// The low three bits of a select choose the part and bit 3 makes it signed, so values run from 0
// to 15.
struct VideoSources {
    int ASelect;
    int BSelect;
    bool BVideo;
    // The immediate when BVideo is clear; its bits 8-10 are the low bits of BSelect.
    std::uint32_t Imm16;
};

Word WithSources(Word word, const VideoSources& s) {
    // Each select is split in the encoding: A has its part in bits 36-38 and its sign in bit 48, B
    // its part in bits 28-30 and its sign in bit 49. Bit 50 makes B a register instead of an
    // immediate.
    word = word.Set(8, 8, Ra).Set(36, 3, s.ASelect & 7).SetBit(48, (s.ASelect & 8) != 0);
    word = word.SetBit(49, (s.BSelect & 8) != 0).SetBit(50, s.BVideo);
    if (s.BVideo) {
        return word.Set(20, 8, Rb).Set(28, 3, s.BSelect & 7);
    }
    return word.Set(20, 16, s.Imm16);
}

std::int64_t SourceB(const VideoSources& s, std::uint32_t rb) {
    if (s.BVideo) {
        return Part(rb, s.BSelect);
    }
    // The immediate is taken as a whole half-word, and just the sign bit of BSelect matters for
    // its value: 0xFF80 is -128 when signed and 65408 otherwise.
    return (s.BSelect & 8) != 0 ? static_cast<std::int16_t>(s.Imm16) : static_cast<std::int64_t>(s.Imm16);
}

// Sources with B from the immediate: BSelect takes the immediate's bits 8-10.
VideoSources Immediate(int aSelect, std::uint32_t imm16, bool bSigned) {
    // The immediate starts at bit 20 of the instruction, so its bits 8-10 fall on bits 28-30,
    // where the register form keeps B's part. A signed 0x8123 gives (0x81 & 7) | 8 = 9.
    // VmadReference looks at this select, so it cannot be left at zero.
    return {aSelect, static_cast<int>(((imm16 >> 8) & 7) | (bSigned ? 8 : 0)), false, imm16};
}

class VideoTest : public EmitFixture {
protected:
    // Runs the emitted code for every pair of register values (and Rc); check gets the values.
    template <typename Check> void ForEachValue(const Check& check) {
        const std::vector<std::uint32_t> values = Values();
        for (std::size_t i = 0; i < values.size(); i++) {
            for (std::size_t j = 0; j < values.size(); j++) {
                const std::uint32_t a = values[i];
                const std::uint32_t b = values[j];
                // C is derived from both indices instead of having a loop of its own, which keeps
                // the runs at 576 rather than 24 times as many while C still varies.
                const std::uint32_t c = values[(i * 7 + j * 3) % values.size()];
                machine = TestKit::IrMachine();
                machine.Gpr[Ra] = a;
                machine.Gpr[Rb] = b;
                machine.Gpr[Rc] = c;
                // Predicate 7 has to be true. Predicate 2 is the true source operand of VSETP, and
                // its destinations 5 and 6 start out false.
                machine.Predicates = {True, 0, True, 0, True, 0, 0, True};
                Run();
                check(a, b, c);
                // A fatal assertion inside the check leaves just the lambda, so the loops have to
                // stop by themselves. The failure stays recorded for the test, so later calls end
                // after their first pair.
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
};

// VMAD as the design defines it, on 64-bit values: (A * B, negated by mode 2) + C (negated by
// mode 1, added as an unsigned word) + 1 in mode 3; shifted right by 7 or 15 and saturated as
// signed only with a whole signed word selected or a negation.
std::uint32_t VmadReference(const VideoSources& s, int signMode, int shift, bool sat, std::uint32_t ra,
                            std::uint32_t rb, std::uint32_t rc) {
    // The product of two unsigned words can exceed a signed 64-bit value, so it is formed and
    // negated in 128 bits and then reduced to 64 bits in the sum.
    __int128 product = static_cast<__int128>(Part(ra, s.ASelect)) * SourceB(s, rb);
    if (signMode == 2) {
        product = -product;
    }
    // The negation wraps in 32 bits and the result is added without sign extension: rc = 1 adds
    // 0xFFFFFFFF, not -1, and rc = 0 still adds 0.
    const std::uint32_t c = signMode == 1 ? 0u - rc : rc;
    std::uint64_t value = static_cast<std::uint64_t>(product) + c + (signMode == 3 ? 1 : 0);

    // Select 15 is not counted, although Part widens it just as it does 14, and neither are signed
    // bytes and half-words. Their negative products are shifted and saturated as unsigned values.
    const bool isSigned = s.ASelect == 14 || s.BSelect == 14 || signMode == 1 || signMode == 2;
    // Shift code 3 behaves like 0.
    const int k = shift == 1 ? 7 : shift == 2 ? 15 : 0;
    value = isSigned ? static_cast<std::uint64_t>(static_cast<std::int64_t>(value) >> k) : value >> k;

    auto lo = static_cast<std::uint32_t>(value);
    const auto hi = static_cast<std::uint32_t>(value >> 32);
    if (sat) {
        const bool hiNegative = static_cast<std::int32_t>(hi) < 0;
        if (isSigned) {
            // A signed value fits in 32 bits when its high word repeats the sign of the low word.
            // For 0x80000000 as a positive value, hi is 0 but the sign fill is -1, so it saturates
            // to 0x7FFFFFFF.
            if (static_cast<std::int32_t>(hi) != (static_cast<std::int32_t>(lo) >> 31)) {
                lo = hiNegative ? 0x80000000u : 0x7FFFFFFFu;
            }
        } else if (hi != 0) {
            // Without a shift, a product of -1 has a high word of 0xFFFFFFFF and saturates to 0.
            // Shifted right by 7 first, the high word is 0x01FFFFFF, no longer negative, and the
            // result is all ones.
            lo = hiNegative ? 0u : 0xFFFFFFFFu;
        }
    }
    return lo;
}

TEST_F(VideoTest, VmadMultipliesSelectedPartsAddsAndShiftsAndSaturates) {
    const VideoSources sources[] = {
        {0, 1, true, 0},
        {3, 5, true, 0},
        {4, 6, true, 0},
        {6, 7, true, 0},
        {8, 9, true, 0},
        {12, 13, true, 0},
        {14, 14, true, 0},
        {14, 6, true, 0},
        {6, 14, true, 0},
        {11, 2, true, 0},
        {1, 12, true, 0},
        {15, 0, true, 0},
        {7, 15, true, 0},
        Immediate(0, 0x8123, true),
        Immediate(14, 0xFF80, false),
        Immediate(13, 0x7FFF, true),
    };
    for (const VideoSources& s : sources) {
        for (int signMode = 0; signMode < 4; signMode++) {
            for (int shift = 0; shift < 4; shift++) {
                for (bool sat : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "a " << s.ASelect << " b " << s.BSelect << " video " << s.BVideo << " imm "
                                 << s.Imm16 << " sign " << signMode << " shift " << shift << " sat " << sat);
                    Fresh();
                    Emit(WithSources(Op(VmadPattern), s)
                             .Set(0, 8, Rd)
                             .Set(39, 8, Rc)
                             .Set(51, 2, shift)
                             .Set(53, 2, signMode)
                             .SetBit(55, sat));
                    ForEachValue([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                        ASSERT_EQ(machine.Gpr[Rd], VmadReference(s, signMode, shift, sat, a, b, c))
                            << std::hex << a << " " << b << " " << c;
                    });
                }
            }
        }
    }
}

TEST_F(VideoTest, VmadSaturatesAShiftedUnsignedProductToAllOnes) {
    // 0xFFFFFFFF * 0x100 >> 7 = 0x1FFFFFFFE: the shifted high word is non-zero and positive.
    Emit(WithSources(Op(VmadPattern), {6, 6, true, 0}).Set(0, 8, Rd).Set(39, 8, RZ).Set(51, 2, 1).SetBit(55, true));
    machine.Gpr[Ra] = 0xFFFFFFFF;
    machine.Gpr[Rb] = 0x100;
    Run();
    EXPECT_EQ(machine.Gpr[Rd], 0xFFFFFFFFu);
}

// The true minimum or maximum of the two widened values, saturated to the destination format
// and merged with C by the secondary operation.
std::uint32_t VmnmxReference(const VideoSources& s, bool mn, bool dFormat, bool sat, int videoOp, std::uint32_t ra,
                             std::uint32_t rb, std::uint32_t rc) {
    const std::int64_t a = Part(ra, s.ASelect);
    const std::int64_t b = SourceB(s, rb);
    const bool aSigned = (s.ASelect & 8) != 0;
    const bool bSigned = (s.BSelect & 8) != 0;
    // A set mn takes the maximum, a clear one the minimum. With 64-bit values, -1 and 0xFFFFFFFF
    // are ordered correctly even though their words are the same.
    std::int64_t r = mn ? std::max(a, b) : std::min(a, b);
    // A mixed maximum is never negative and a mixed minimum may be.
    const bool isSigned = aSigned == bSigned ? aSigned : !mn;
    if (sat) {
        // Saturation matters just where the signedness of result and destination differ: an
        // unsigned result can be too large for a signed word, and a signed one can be below zero
        // for an unsigned word. With equal signedness the value already fits.
        if (dFormat && !isSigned) {
            r = std::min<std::int64_t>(r, 0x7FFFFFFF);
        } else if (!dFormat && isSigned) {
            r = std::max<std::int64_t>(r, 0);
        }
    }
    const auto value = static_cast<std::uint32_t>(r);
    auto insert = [&](int offset, int count) {
        // The field comes from the low bits of the saturated value and the rest from C. With C =
        // 0x12345678 and a value of 0xAB, operation 3 uses the mask 0x00FF0000 and gives
        // 0x12AB5678.
        const std::uint32_t mask = ((1u << count) - 1) << offset;
        return (rc & ~mask) | ((value << offset) & mask);
    };
    const auto sc = static_cast<std::int32_t>(rc);
    const auto sv = static_cast<std::int32_t>(value);
    switch (videoOp) {
    case 0:
        return insert(16, 16);
    case 1:
        return insert(0, 16);
    case 2:
        return insert(0, 8);
    case 3:
        return insert(16, 8);
    case 4:
        return value + rc;
    case 5:
        // The destination format also decides how the value and C are compared: 0xFFFFFFFF is the
        // smaller of it and 1 when signed, the larger when unsigned.
        return dFormat ? static_cast<std::uint32_t>(std::min(sv, sc)) : std::min(value, rc);
    case 6:
        return dFormat ? static_cast<std::uint32_t>(std::max(sv, sc)) : std::max(value, rc);
    default:
        return value;
    }
}

TEST_F(VideoTest, VmnmxTakesTheTrueMinimumOrMaximumOfMixedSignednessAndMergesWithC) {
    const VideoSources sources[] = {
        {0, 1, true, 0},
        {6, 7, true, 0},
        {14, 15, true, 0},
        {8, 13, true, 0},
        {6, 14, true, 0},
        {14, 6, true, 0},
        {11, 6, true, 0},
        {4, 9, true, 0},
        {7, 12, true, 0},
        Immediate(6, 0x8001, true),
        Immediate(14, 0xFFFF, false),
    };
    for (const VideoSources& s : sources) {
        for (int flags = 0; flags < 8; flags++) {
            for (int videoOp = 0; videoOp < 8; videoOp++) {
                const bool mn = (flags & 1) != 0;
                const bool dFormat = (flags & 2) != 0;
                const bool sat = (flags & 4) != 0;
                SCOPED_TRACE(testing::Message()
                             << "a " << s.ASelect << " b " << s.BSelect << " imm " << s.Imm16 << " mn " << mn << " d "
                             << dFormat << " sat " << sat << " op " << videoOp);
                Fresh();
                Emit(WithSources(Op(VmnmxPattern), s)
                         .Set(0, 8, Rd)
                         .Set(39, 8, Rc)
                         .Set(51, 3, videoOp)
                         .SetBit(54, dFormat)
                         .SetBit(55, sat)
                         .SetBit(56, mn));
                ForEachValue([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                    ASSERT_EQ(machine.Gpr[Rd], VmnmxReference(s, mn, dFormat, sat, videoOp, a, b, c))
                        << std::hex << a << " " << b << " " << c;
                });
            }
        }
    }
}

// Operation 3 ignores the source predicate and passes the comparison through.
bool Combine(int op, bool a, bool b) {
    switch (op) {
    case 0:
        return a && b;
    case 1:
        return a || b;
    case 2:
        return a != b;
    default:
        return a;
    }
}

TEST_F(VideoTest, VsetpComparesTheWidenedValuesExactlyAndCombinesWithThePredicate) {
    const VideoSources sources[] = {
        {0, 3, true, 0},
        {8, 9, true, 0},
        {6, 7, true, 0},
        {14, 15, true, 0},
        {8, 1, true, 0},
        {12, 5, true, 0},
        {8, 6, true, 0},
        {6, 8, true, 0},
        {14, 6, true, 0},
        {7, 14, true, 0},
        {1, 14, true, 0},
        Immediate(6, 0xFF80, true),
        Immediate(14, 0xFF80, false),
    };
    // ForEachValue sets this predicate to true, so the inverted flag is what supplies a false
    // operand.
    constexpr int SrcPred = 2;
    for (const VideoSources& s : sources) {
        for (int cmp = 0; cmp < 8; cmp++) {
            for (int boolOp = 0; boolOp < 4; boolOp++) {
                for (bool inverted : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "a " << s.ASelect << " b " << s.BSelect << " imm " << s.Imm16
                                                    << " cmp " << cmp << " op " << boolOp << " inv " << inverted);
                    Fresh();
                    Emit(WithSources(Op(VsetpPattern), s)
                             .Set(0, 3, 5)
                             .Set(3, 3, 6)
                             .Set(39, 3, SrcPred)
                             .SetBit(42, inverted)
                             .Set(43, 2, cmp & 3)
                             .SetBit(47, (cmp & 4) != 0)
                             .Set(45, 2, boolOp));
                    ForEachValue([&](std::uint32_t a, std::uint32_t b, std::uint32_t) {
                        // Both operands are widened to 64 bits first, so a signed -1 compares
                        // below an unsigned 0xFFFFFFFF.
                        const bool result = CompareReference(cmp, Part(a, s.ASelect), SourceB(s, b));
                        // Read after the run, which is sound because the instruction writes
                        // predicates 5 and 6 and leaves this one alone.
                        const bool pred = (machine.Predicates[SrcPred] != 0) != inverted;
                        ASSERT_EQ(machine.Predicates[6], B(Combine(boolOp, result, pred))) << std::hex << a << " " << b;
                        // The comparison is inverted before it is combined, so this is not the
                        // opposite of predicate 6: with AND and a false source predicate, both are
                        // false.
                        ASSERT_EQ(machine.Predicates[5], B(Combine(boolOp, !result, pred)))
                            << std::hex << a << " " << b;
                    });
                }
            }
        }
    }
}

} // namespace
} // namespace IntegerEmitTest
