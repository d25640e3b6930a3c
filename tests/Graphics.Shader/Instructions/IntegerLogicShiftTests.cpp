/*
 * Checks the logic, shift, funnel-shift and byte-permute instructions against plain C++
 * arithmetic. A test encodes instruction words field by field, passes them to Emit(), executes the
 * result with Run() and compares registers, flags or predicates with a reference value. Where
 * several forms of an instruction are tested together, they share the same inputs and write
 * different destination registers, so one expected value covers them all. Each new case starts
 * with Fresh(), then seeds the machine, and all of that has to happen before Run().
 */
#include "IntegerEmitTestSupport.h"
#include "TestKit/ByteReference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IntegerEmitTest {
namespace {

class IntegerLogicShiftTest : public EmitFixture {};

// Models the operation by its two-bit code; code 3 falls to the default, which ignores a and
// passes b through. Callers apply the inversions beforehand, so inverting b still matters for code
// 3.
std::uint32_t LogicReference(int op, std::uint32_t a, std::uint32_t b) {
    switch (op) {
    case 0:
        return a & b;
    case 1:
        return a | b;
    case 2:
        return a ^ b;
    default:
        return b;
    }
}

TEST_F(IntegerLogicShiftTest, LopAppliesEveryOperationAndInversionInEveryForm) {
    const Forms forms{Pattern::LopR, Pattern::LopI, Pattern::LopC};
    const std::uint32_t a = 0xF0F0A5A5u;
    for (Form form : {Form::R, Form::I, Form::C}) {
        // The immediate form needs a value of its own because it holds only 20 bits: 0xFFFCC33C is
        // the sign extension of 0xCC33C, while 0xCCCC33CC could not be encoded.
        const std::uint32_t b = form == Form::I ? 0xFFFCC33Cu : 0xCCCC33CCu;
        for (int op = 0; op < 4; op++) {
            // Bit 0 of inv inverts the first operand through word bit 39, and bit 1 the second
            // through word bit 40. With inv = 3, operation 0 is therefore expected to give ~a &
            // ~b.
            for (int inv = 0; inv < 4; inv++) {
                bool negA = inv & 1, negB = inv & 2;
                Fresh();
                machine.Gpr[1] = a;
                Emit(FormWord(form, forms, 0, 1, b).Set(41, 2, op).SetBit(39, negA).SetBit(40, negB).Set(48, 3, PT));
                Run();
                std::uint32_t expected = LogicReference(op, negA ? ~a : a, negB ? ~b : b);
                EXPECT_EQ(machine.Gpr[0], expected) << static_cast<int>(form) << " " << op << " " << inv;
            }
        }
    }
}

TEST_F(IntegerLogicShiftTest, LopWritesItsPredicateAndFlags) {
    struct Case {
        std::uint32_t A, B;
        int PredOp;
        bool Extended;
        std::uint32_t OldZ;
        std::uint32_t Pred, Z, N;
    };
    // PredOp 0 writes false, 1 writes true, 2 tests the result for zero and 3 for nonzero. 0xF0 &
    // 0x0F is 0 and 0xF0 & 0x1F is 0x10. In the sixth case the result is 0 but the extended Z
    // stays clear because OldZ was clear; the predicate is still 0, so it follows the result and
    // not the flag.
    const Case cases[] = {
        {0xF0, 0x0F, 0, false, 0, 0, True, 0},
        {0xF0, 0x0F, 1, false, 0, True, True, 0},
        {0xF0, 0x0F, 2, false, 0, True, True, 0},
        {0xF0, 0x1F, 2, false, 0, 0, 0, 0},
        {0xF0, 0x1F, 3, false, 0, True, 0, 0},
        {0xF0, 0x0F, 3, true, 0, 0, 0, 0},
        {0x80000000u, 0x80000000u, 3, true, True, True, 0, True},
    };
    for (const Case& test : cases) {
        Fresh();
        machine.Gpr[1] = test.A;
        machine.Gpr[2] = test.B;
        machine.Flags[0] = test.OldZ;
        // A seed unlike the 0 expected for PredOp 0, so a write that never happens can't pass for
        // a false.
        machine.Predicates[5] = 0x55;
        Emit(R(Pattern::LopR, 0, 1, 2)
                 .Set(41, 2, 0)
                 .Set(44, 2, test.PredOp)
                 .Set(48, 3, 5)
                 .SetBit(43, test.Extended)
                 .SetBit(47, true));
        Run();
        EXPECT_EQ(machine.Predicates[5], test.Pred) << test.PredOp;
        EXPECT_EQ(machine.Flags[0], test.Z);
        EXPECT_EQ(machine.Flags[1], test.N);
    }

    // PassB with NegB writes NOT b; predicate destination PT writes nothing.
    Fresh();
    machine.Gpr[2] = 0x0000FFFFu;
    Emit(R(Pattern::LopR, 0, 1, 2).Set(41, 2, 3).SetBit(40, true).Set(44, 2, 1).Set(48, 3, PT));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0xFFFF0000u);
    // The emitted text is searched because machine state alone might not reveal a write to the
    // predicate.
    EXPECT_EQ(Dump().find("p7"), std::string::npos);
}

TEST_F(IntegerLogicShiftTest, Lop32iReadsItsOwnFieldsAndNeverWritesAPredicate) {
    for (int op = 0; op < 4; op++) {
        for (int inv = 0; inv < 4; inv++) {
            bool negA = inv & 1, negB = inv & 2;
            Fresh();
            machine.Gpr[1] = 0x12345678u;
            // Z starts out set, so a nonzero result has to clear it actively; leaving the flag
            // alone would fail.
            machine.Flags[0] = True;
            // The immediate fills 32 bits, which pushes the control fields to bit 52 and above:
            // the operation sits at 53 and 54 and the inversions at 55 and 56, instead of 41, 39
            // and 40 in the register form.
            Emit(I32(Pattern::Lop32i, 0, 1, 0xFF00FF00u)
                     .Set(53, 2, op)
                     .SetBit(55, negA)
                     .SetBit(56, negB)
                     .SetBit(57, true)
                     .SetBit(52, true));
            Run();
            std::uint32_t expected =
                LogicReference(op, negA ? ~0x12345678u : 0x12345678u, negB ? 0x00FF00FFu : 0xFF00FF00u);
            EXPECT_EQ(machine.Gpr[0], expected) << op << " " << inv;
            EXPECT_EQ(machine.Flags[0], B(expected == 0));
            EXPECT_EQ(machine.Predicates, (std::array<std::uint32_t, 8>{}));
        }
    }
}

// The counts straddle 32 and 64, where an unmasked shift runs out of bits and a masked one wraps.
// 0x80000001 would be negative if a count were taken as signed; masked to either five or six bits
// it becomes 1.
const std::uint32_t Counts[] = {0, 1, 4, 16, 31, 32, 33, 40, 63, 64, 65, 100, 0x80000001u};

TEST_F(IntegerLogicShiftTest, ShlClearsOnLongCountsUnlessMasked) {
    const std::uint32_t a = 0x87654321u;
    for (bool mask : {false, true}) {
        for (std::uint32_t count : Counts) {
            Fresh();
            machine.Gpr[1] = a;
            machine.Gpr[2] = count;
            Emit(R(Pattern::ShlR, 0, 1, 2).SetBit(39, mask));
            // 0x80000001 doesn't fit the 20-bit immediate, so that form is skipped for it. The
            // check of r4 below must use the same condition, or it would read a register that no
            // instruction wrote.
            if (FitsImm20(count)) {
                Emit(I(Pattern::ShlI, 4, 1, static_cast<std::int32_t>(count)).SetBit(39, mask));
            }
            machine.ConstantBuffers[{1, 3}] = count;
            Emit(C(Pattern::ShlC, 5, 1, 1, 3).SetBit(39, mask));
            Run();
            // For count 33 the masked form shifts by 1 and gives 0x0ECA8642, while the unmasked
            // one gives 0. The s < 32 test also keeps the reference itself clear of an undefined
            // C++ shift.
            std::uint32_t s = mask ? count & 31 : count;
            std::uint32_t expected = s < 32 ? a << s : 0;
            EXPECT_EQ(machine.Gpr[0], expected) << mask << " " << count;
            if (FitsImm20(count)) {
                EXPECT_EQ(machine.Gpr[4], expected);
            }
            EXPECT_EQ(machine.Gpr[5], expected);
        }
    }
}

// Mirrors the word, moving bit i to bit 31 - i, so 1 becomes 0x80000000. It models word bit 40 of
// the right shift.
std::uint32_t Reverse(std::uint32_t value) {
    std::uint32_t result = 0;
    for (int i = 0; i < 32; i++) {
        result |= ((value >> i) & 1u) << (31 - i);
    }
    return result;
}

TEST_F(IntegerLogicShiftTest, ShrFillsWithTheSignOnLongCountsUnlessMasked) {
    for (std::uint32_t a : {0x87654321u, 0x12345678u}) {
        for (int bits = 0; bits < 8; bits++) {
            bool mask = bits & 1, isSigned = bits & 2, reverse = bits & 4;
            for (std::uint32_t count : Counts) {
                Fresh();
                machine.Gpr[1] = a;
                machine.Gpr[2] = count;
                Emit(R(Pattern::ShrR, 0, 1, 2).SetBit(39, mask).SetBit(48, isSigned).SetBit(40, reverse));
                machine.ConstantBuffers[{1, 3}] = count;
                Emit(C(Pattern::ShrC, 5, 1, 1, 3).SetBit(39, mask).SetBit(48, isSigned).SetBit(40, reverse));
                Run();
                // Reversal comes before the shift, so a signed shift then fills with what was bit
                // 0 of the source. 0x87654321 is odd and turns negative when reversed again;
                // 0x12345678 is even and turns non-negative.
                std::uint32_t v = reverse ? Reverse(a) : a;
                std::uint32_t s = mask ? count & 31 : count;
                std::uint32_t expected = 0;
                if (isSigned) {
                    // Widening to a signed type makes the shift bring in sign copies. Counts past
                    // 31 are capped there, which leaves nothing but the sign: 0xFFFFFFFF for
                    // 0x87654321 and 0 for 0x12345678, unreversed.
                    std::int64_t wide = static_cast<std::int32_t>(v);
                    expected = static_cast<std::uint32_t>(wide >> (s < 32 ? s : 31));
                } else {
                    expected = s < 32 ? v >> s : 0;
                }
                EXPECT_EQ(machine.Gpr[0], expected) << std::hex << a << " " << bits << " " << count;
                EXPECT_EQ(machine.Gpr[5], expected);
            }
        }
    }

    Fresh();
    machine.Gpr[1] = 0x80000000u;
    // The immediate form with an unmasked count beyond 31: the sign fills the entire word.
    Emit(I(Pattern::ShrI, 0, 1, 40).SetBit(48, true));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0xFFFFFFFFu);
}

// The funnel shift of c:a, against 64-bit shifts of the pair.
std::uint32_t FunnelReference(bool left, int maxShift, bool mask, std::uint32_t count, std::uint32_t a,
                              std::uint32_t c) {
    // maxShift 0 and 1 work with a width of 32, and 2 and 3 with 64. Count 33 thus gives 0 at
    // width 32, shifts by 1 there when masked, and shifts by 33 at width 64.
    std::uint32_t width = maxShift >= 2 ? 64 : 32;
    std::uint32_t s = mask ? count & (width - 1) : count;
    // This applies to the arithmetic type as well: an unmasked count of 64 or more gives 0 even
    // for a negative pair, not sign copies.
    if (s >= width) {
        return 0;
    }
    // c is the high word. A left shift returns the upper word of the result and a right shift the
    // lower one: with a = 0x89ABCDEF and c = 0x81234567, a count of 4 gives 0x12345678 to the left
    // and 0x789ABCDE to the right.
    std::uint64_t pair = (std::uint64_t{c} << 32) | a;
    if (left) {
        return static_cast<std::uint32_t>((pair << s) >> 32);
    }
    // The sign reaches the returned word only for counts above 32: with c = 0x81234567 and count
    // 40 the result is 0xFF812345, where the logical shift gives 0x00812345.
    if (maxShift == 3) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(pair) >> s));
    }
    return static_cast<std::uint32_t>(pair >> s);
}

TEST_F(IntegerLogicShiftTest, ShfMatches64BitShiftsOfThePair) {
    // The first pair is negative as a 64-bit number and the second is not, so the arithmetic type
    // is tried with both fills.
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0x89ABCDEFu, 0x81234567u}, {0xFFFFFFFFu, 0x7FFFFFFFu}};
    for (bool left : {true, false}) {
        for (int maxShift = 0; maxShift < 4; maxShift++) {
            for (bool mask : {false, true}) {
                for (auto [a, c] : pairs) {
                    for (std::uint32_t count : Counts) {
                        SCOPED_TRACE(testing::Message()
                                     << "left " << left << " max " << maxShift << " mask " << mask << std::hex << " a "
                                     << a << " c " << c << std::dec << " count " << count);
                        Fresh();
                        machine.Gpr[1] = a;
                        machine.Gpr[2] = count;
                        machine.Gpr[3] = c;
                        Emit(R(left ? Pattern::ShfLR : Pattern::ShfRR, 0, 1, 2)
                                 .Set(39, 8, 3)
                                 .Set(37, 2, maxShift)
                                 .SetBit(50, mask)
                                 .SetBit(47, true));
                        // The immediate count field is six bits wide, so larger counts exist only
                        // in the register form. This word leaves bit 47 clear, so the flags
                        // checked below come from the register form.
                        if (count < 64) {
                            Emit(Op(left ? Pattern::ShfLI : Pattern::ShfRI)
                                     .Set(0, 8, 4)
                                     .Set(8, 8, 1)
                                     .Set(20, 6, count)
                                     .Set(39, 8, 3)
                                     .Set(37, 2, maxShift)
                                     .SetBit(50, mask));
                        }
                        Run();
                        std::uint32_t expected = FunnelReference(left, maxShift, mask, count, a, c);
                        EXPECT_EQ(machine.Gpr[0], expected);
                        if (count < 64) {
                            EXPECT_EQ(machine.Gpr[4], expected);
                        }
                        EXPECT_EQ(machine.Flags[0], B(expected == 0));
                        EXPECT_EQ(machine.Flags[1], B((expected & 0x80000000u) != 0));
                    }
                }
            }
        }
    }
}

TEST_F(IntegerLogicShiftTest, ShfByZeroLeavesTheWordUnshifted) {
    machine.Gpr[1] = 0x0000FFFFu;
    machine.Gpr[3] = 0xABCD0000u;
    // Zero is a corner case for a funnel built from two 32-bit shifts, because the complementary
    // count 32 - 0 is itself out of range. The left shift has to return the high word and the
    // right shifts the low word, whether masked or not and also with maxShift 3.
    Emit(Op(Pattern::ShfLI).Set(0, 8, 0).Set(8, 8, 1).Set(39, 8, 3).SetBit(50, true));
    Emit(Op(Pattern::ShfRI).Set(0, 8, 4).Set(8, 8, 1).Set(39, 8, 3).SetBit(50, true));
    Emit(Op(Pattern::ShfRI).Set(0, 8, 5).Set(8, 8, 1).Set(39, 8, 3).Set(37, 2, 3));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0xABCD0000u);
    EXPECT_EQ(machine.Gpr[4], 0x0000FFFFu);
    EXPECT_EQ(machine.Gpr[5], 0x0000FFFFu);
}

// SHF.R.HI: the high word of the 64-bit right shift of c:a.
TEST_F(IntegerLogicShiftTest, ShfRightHiGivesTheHighWordOfThe64BitShift) {
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0x89ABCDEFu, 0x80000001u}, {0x00000001u, 0x7FFFFFFFu}};
    for (const int maxShift : {2, 3}) {
        for (const bool mask : {false, true}) {
            for (auto [a, c] : pairs) {
                // Stopping at 63 keeps the 64-bit C++ shifts defined and means masking to six bits
                // changes nothing, so both mask settings must agree.
                for (std::uint32_t count = 0; count < 64; count++) {
                    SCOPED_TRACE(testing::Message() << "max " << maxShift << " mask " << mask << std::hex << " c " << c
                                                    << std::dec << " count " << count);
                    // For c = 0x80000001 and count 1, the high word is 0x40000000 with maxShift 2
                    // and 0xC0000000 with maxShift 3.
                    const std::uint64_t pair = (std::uint64_t{c} << 32) | a;
                    const std::uint64_t shifted =
                        maxShift == 3 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(pair) >> count)
                                      : pair >> count;
                    const auto expected = static_cast<std::uint32_t>(shifted >> 32);
                    Fresh();
                    machine.Gpr[1] = a;
                    machine.Gpr[2] = count;
                    machine.Gpr[3] = c;
                    // The encoding matches the low-word shift except for bit 48, which selects the
                    // high word. Register and immediate forms write r0 and r4 from the same
                    // inputs.
                    Emit(R(Pattern::ShfRR, 0, 1, 2)
                             .Set(39, 8, 3)
                             .Set(37, 2, maxShift)
                             .SetBit(48, true)
                             .SetBit(50, mask));
                    Emit(Op(Pattern::ShfRI)
                             .Set(0, 8, 4)
                             .Set(8, 8, 1)
                             .Set(20, 6, count)
                             .Set(39, 8, 3)
                             .Set(37, 2, maxShift)
                             .SetBit(48, true)
                             .SetBit(50, mask));
                    Run();
                    EXPECT_EQ(machine.Gpr[0], expected);
                    EXPECT_EQ(machine.Gpr[4], expected);
                }
            }
        }
    }

    // The values a compiled 64-bit shift of hi = 0x80000001 gives on the hardware.
    const std::pair<std::uint32_t, std::uint32_t> hardware[] = {
        {0, 0x80000001u}, {1, 0x40000000u}, {8, 0x800000u}, {31, 1}, {32, 0}, {40, 0}, {63, 0}, {64, 0}, {100, 0}};
    // Unmasked counts of 64 and 100, which the loop above doesn't reach, must give 0. Count 31
    // leaves 1, the top bit of the high word moved down to bit 0.
    for (auto [count, expected] : hardware) {
        Fresh();
        machine.Gpr[2] = count;
        machine.Gpr[3] = 0x80000001u;
        Emit(R(Pattern::ShfRR, 0, RZ, 2).Set(39, 8, 3).Set(37, 2, 2).SetBit(48, true));
        Run();
        EXPECT_EQ(machine.Gpr[0], expected) << "count " << count;
    }
}

TEST_F(IntegerLogicShiftTest, PrmtPermutesBytesInEveryModeAndForm) {
    constexpr std::string_view PrmtR = "010110111100xx";
    constexpr std::string_view PrmtI = "0011011x1100xx";
    constexpr std::string_view PrmtC = "010010111100xx";
    constexpr std::string_view PrmtRc = "010100111100xx";
    // The eight bytes of a and c all differ, so picking a wrong byte shows in the result, and they
    // mix set and clear top bits.
    const std::uint32_t a = 0x80FF017Fu;
    const std::uint32_t c = 0x7E81C300u;
    // Each selector fits in 16 bits, so the 20-bit immediate form can carry all of them without
    // sign extension changing the value.
    const std::uint32_t selectors[] = {0x3210, 0x7654, 0x0123, 0x4567, 0x5140, 0x8888, 0xFEDC, 0x9BAD,
                                       0x0000, 0x0001, 0x0002, 0x0003, 0x7777, 0xC3E1, 0x000E, 0x000F};
    for (int mode = 0; mode < 7; mode++) {
        for (const std::uint32_t selector : selectors) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << std::hex << " selector " << selector);
            Fresh();
            machine.Gpr[1] = a;
            machine.Gpr[2] = selector;
            machine.Gpr[3] = c;
            // Both buffer slots are filled since the forms differ in what they load: one reads the
            // selector from a buffer, another reads c.
            machine.ConstantBuffers[{1, 3}] = selector;
            machine.ConstantBuffers[{1, 4}] = c;
            Emit(R(PrmtR, 10, 1, 2).Set(39, 8, 3).Set(48, 3, mode));
            Emit(I(PrmtI, 11, 1, static_cast<std::int32_t>(selector)).Set(39, 8, 3).Set(48, 3, mode));
            Emit(C(PrmtC, 12, 1, 1, 3).Set(39, 8, 3).Set(48, 3, mode));
            // The Rc form takes the selector from Rc and the high word from the buffer.
            Emit(C(PrmtRc, 13, 1, 1, 4).Set(39, 8, 2).Set(48, 3, mode));
            Run();
            const std::uint32_t expected = TestKit::ByteReference::Permute(mode, a, c, selector);
            EXPECT_EQ(machine.Gpr[10], expected);
            EXPECT_EQ(machine.Gpr[11], expected);
            EXPECT_EQ(machine.Gpr[12], expected);
            EXPECT_EQ(machine.Gpr[13], expected);
        }
    }

    // Mode 7 is refused with a log line instead of an exception, and the destination keeps its old
    // contents. The seed 0x1234 makes a stray write visible.
    Fresh();
    machine.Gpr[10] = 0x1234;
    Emit(R(PrmtR, 10, 1, 2).Set(39, 8, 3).Set(48, 3, 7));
    Run();
    EXPECT_EQ(machine.Gpr[10], 0x1234u);
    // Comparing the whole vector also proves that the message is logged exactly once and nothing
    // else with it.
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"Invalid PRMT mode: 7."});
}

} // namespace
} // namespace IntegerEmitTest
