/*
 * Checks bitfield extract and insert, highest-bit search and population count by running the
 * emitted code and comparing registers with reference functions. Fields inside the word are
 * checked with mask arithmetic, and fields that cross or start past bit 31 with loops that move
 * one bit at a time. After those edge cases UndefinedFields also walks the emitted operations,
 * using the values machine holds after Run, so a right answer obtained from an out-of-range host
 * extract or insert still fails.
 */
#include "IntegerEmitTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>

namespace IntegerEmitTest {
namespace {

// Holds the shared BFI set-up, so both insert tests compare four encodings of the same operation
// after one Run.
class IntegerBitfieldTest : public EmitFixture {
protected:
    // BFI of insert a with a field and a base c in every form: r0 (R), r4 (I), r5 (C), r6 (Rc: the
    // field from Rc (r2), the base from the constant buffer).
    void RunBfiForms(std::uint32_t a, std::uint32_t field, std::uint32_t c) {
        // Fresh comes first because this is called once per field. The field is also encoded as a
        // short immediate, so callers keep it within 20 bits; the largest one passed is 0x5FFFF.
        Fresh();
        machine.Gpr[1] = a;
        machine.Gpr[2] = field;
        machine.Gpr[3] = c;
        machine.ConstantBuffers[{1, 3}] = field;
        machine.ConstantBuffers[{1, 4}] = c;
        Emit(R(Pattern::BfiR, 0, 1, 2).Set(39, 8, 3));
        Emit(I(Pattern::BfiI, 4, 1, static_cast<std::int32_t>(field)).Set(39, 8, 3));
        Emit(C(Pattern::BfiC, 5, 1, 1, 3).Set(39, 8, 3));
        Emit(C(Pattern::BfiRc, 6, 1, 1, 4).Set(39, 8, 2));
        Run();
    }
};

// Bit i moves to bit 31 - i, so 1 becomes 0x80000000.
std::uint32_t Reverse(std::uint32_t value) {
    std::uint32_t result = 0;
    for (int i = 0; i < 32; i++) {
        result |= ((value >> i) & 1u) << (31 - i);
    }
    return result;
}

// Meant for fields that end at or below bit 32. Taking 8 bits at position 4 of 0xF2345F78 gives
// 0xF7, or 0xFFFFFFF7 when signed.
std::uint32_t ExtractReference(std::uint32_t value, std::uint32_t position, std::uint32_t length, bool isSigned) {
    if (length == 0) {
        return 0;
    }
    // The 64-bit type keeps the mask valid for a length of 32, where shifting a 32-bit 1 would be
    // undefined.
    std::uint64_t field = (std::uint64_t{value} >> position) & ((1ull << length) - 1);
    if (isSigned && ((field >> (length - 1)) & 1) != 0) {
        field |= ~((1ull << length) - 1);
    }
    return static_cast<std::uint32_t>(field);
}

// Each pair is position, then length, and their sum never passes 32, as ExtractReference and the
// mask in the BFI test need.
const std::pair<std::uint32_t, std::uint32_t> Fields[] = {{4, 8},   {0, 32}, {0, 1},   {31, 1},
                                                          {12, 20}, {5, 0},  {16, 16}, {8, 12}};

TEST_F(IntegerBitfieldTest, BfeExtractsFieldsInEveryForm) {
    const Forms forms{Pattern::BfeR, Pattern::BfeI, Pattern::BfeC};
    const std::uint32_t a = 0xF2345F78u;
    for (Form form : {Form::R, Form::I, Form::C}) {
        for (int bits = 0; bits < 4; bits++) {
            bool isSigned = bits & 1, reverse = bits & 2;
            for (auto [position, length] : Fields) {
                Fresh();
                machine.Gpr[1] = a;
                // The position goes into the low byte and the length into the next one, so {4, 8}
                // becomes 0x0804.
                std::uint32_t field = position | (length << 8);
                Emit(FormWord(form, forms, 0, 1, field).SetBit(48, isSigned).SetBit(40, reverse));
                Run();
                // The reversal applies to the whole source word before the field is taken, so the
                // position counts from the original top bit.
                std::uint32_t v = reverse ? Reverse(a) : a;
                EXPECT_EQ(machine.Gpr[0], ExtractReference(v, position, length, isSigned))
                    << static_cast<int>(form) << " " << bits << " " << position << "," << length;
            }
        }
    }

    // Bits above the length byte are ignored.
    Fresh();
    machine.Gpr[1] = 0x00000AB0u;
    // Same field as 0x0804 with the upper half filled: 8 bits from position 4 of 0xAB0 are 0xAB.
    machine.Gpr[2] = 0xFFFF0804u;
    Emit(R(Pattern::BfeR, 0, 1, 2));
    Run();
    EXPECT_EQ(machine.Gpr[0], 0xABu);
}

TEST_F(IntegerBitfieldTest, BfiInsertsTheLowBitsOfAIntoC) {
    const std::uint32_t a = 0x0000ABCDu, c = 0x12345678u;
    for (auto [position, length] : Fields) {
        std::uint32_t field = position | (length << 8);
        RunBfiForms(a, field, c);
        std::uint64_t mask = ((length >= 32 ? 0xFFFFFFFFull : (1ull << length) - 1) << position) & 0xFFFFFFFFull;
        // For {4, 8} the mask is 0xFF0, so 0xCD from a lands there and 0x12345678 becomes
        // 0x12345CD8.
        auto expected = static_cast<std::uint32_t>((c & ~mask) | ((std::uint64_t{a} << position) & mask));
        EXPECT_EQ(machine.Gpr[0], expected) << position << "," << length;
        EXPECT_EQ(machine.Gpr[4], expected);
        EXPECT_EQ(machine.Gpr[5], expected);
        EXPECT_EQ(machine.Gpr[6], expected);
    }
}

// BFE and BFI as the hardware defines them for any field: bit i of an extracted field is bit
// position + i of the value while that lies below bit 32 and i below the length; every other bit
// is the sign (signed: the highest field bit below 32; unsigned, or a length of 0: zero). An
// insertion writes only the field bits below bit 32.
std::uint32_t HardwareExtract(std::uint32_t value, std::uint32_t position, std::uint32_t length, bool isSigned) {
    std::uint32_t sign = 0;
    if (isSigned && length != 0) {
        // A field running past the word takes its sign from bit 31: 16 bits at position 24 of
        // 0xF2345F78 give 0xFFFFFFF2 when signed. The length check above keeps length - 1 from
        // wrapping at position 0.
        sign = (value >> std::min(position + length - 1, 31u)) & 1u;
    }
    std::uint32_t result = 0;
    for (std::uint32_t i = 0; i < 32; i++) {
        // The range test comes first, so the shift count never goes above 31, where the shift
        // would be undefined.
        std::uint32_t bit = i < length && position + i <= 31 ? (value >> (position + i)) & 1u : sign;
        result |= bit << i;
    }
    return result;
}

// The loop ends at the field's length or at bit 31. A position of 32 or more therefore returns
// base unchanged, and {28, 8} writes just the low four bits of insert.
std::uint32_t HardwareInsert(std::uint32_t insert, std::uint32_t base, std::uint32_t position, std::uint32_t length) {
    std::uint32_t result = base;
    for (std::uint32_t i = 0; i < length && position + i <= 31; i++) {
        result = (result & ~(1u << (position + i))) | (((insert >> i) & 1u) << (position + i));
    }
    return result;
}

// The position and length that the host's extract or insert received, checked against its rule
// that they stay within the word; "" when every one did.
std::string UndefinedFields(const Shader::Translation::EmitterContext& context, const TestKit::IrMachine& machine) {
    // Call this after Run with the context and machine of the same program, since the operand
    // values come from that execution.
    std::string found;
    for (const Shader::IR::Operation* operation : context.Operations()) {
        // Index of the source that holds the position; the length follows it. An insert has one
        // more operand ahead of the position than an extract.
        std::int32_t first = 0;
        switch (operation->Inst()) {
        case Shader::IR::Instruction::BitfieldExtractS32:
        case Shader::IR::Instruction::BitfieldExtractU32:
            first = 1;
            break;
        case Shader::IR::Instruction::BitfieldInsert:
            first = 2;
            break;
        default:
            continue;
        }
        // The sum is formed in 64 bits so that a huge position cannot wrap round to a small total
        // and pass.
        std::uint64_t offset = machine.ValueOf(operation->GetSource(first));
        std::uint64_t count = machine.ValueOf(operation->GetSource(first + 1));
        if (offset + count > 32) {
            found += std::to_string(offset) + " + " + std::to_string(count) + "; ";
        }
    }
    return found;
}

// Fields that run past bit 31 or start beyond it, beside some that fit, with lengths of 0.
const std::pair<std::uint32_t, std::uint32_t> EdgeFields[] = {
    {32, 16}, {16, 33}, {40, 5}, {31, 5}, {31, 1}, {0, 0},  {32, 0},  {33, 0}, {255, 255},
    {0, 255}, {24, 16}, {1, 31}, {0, 33}, {28, 8}, {63, 1}, {16, 16}, {30, 2}, {200, 20}};

TEST_F(IntegerBitfieldTest, BfeCutsFieldsPastBit31AsTheHardwareDoes) {
    const Forms forms{Pattern::BfeR, Pattern::BfeI, Pattern::BfeC};
    for (std::uint32_t a : {0xF2345F78u, 0x7ADA0001u, 0x19F9144Eu}) {
        for (Form form : {Form::R, Form::I, Form::C}) {
            for (int bits = 0; bits < 4; bits++) {
                bool isSigned = bits & 1, reverse = bits & 2;
                for (auto [position, length] : EdgeFields) {
                    SCOPED_TRACE(std::to_string(a) + " form " + std::to_string(static_cast<int>(form)) + " bits " +
                                 std::to_string(bits) + " field " + std::to_string(position) + "," +
                                 std::to_string(length));
                    Fresh();
                    machine.Gpr[1] = a;
                    // Bits above the length byte do not count.
                    std::uint32_t field = position | (length << 8) | (form == Form::I ? 0x30000u : 0xABCD0000u);
                    // The extra bits above the length byte are smaller for the immediate form
                    // because the field must still fit its 20 bits.
                    Emit(FormWord(form, forms, 0, 1, field).SetBit(48, isSigned).SetBit(40, reverse));
                    Run();
                    EXPECT_EQ(machine.Gpr[0], HardwareExtract(reverse ? Reverse(a) : a, position, length, isSigned));
                    EXPECT_EQ(UndefinedFields(Context(), machine), "");
                    // A constant field is cut when it is emitted.
                    if (form == Form::I) {
                        // With an immediate, position and length are known while emitting, so no
                        // run-time minimum should be left in the operations.
                        EXPECT_EQ(Dump().find("MinimumU32"), std::string::npos);
                    }
                }
            }
        }
    }
}

TEST_F(IntegerBitfieldTest, BfiInsertsOnlyTheFieldBitsBelow32) {
    const std::uint32_t a = 0x8765ADA8u, c = 0x19F9144Eu;
    for (auto [position, length] : EdgeFields) {
        SCOPED_TRACE(std::to_string(position) + "," + std::to_string(length));
        // 0x50000 sets bits above the length byte that must be ignored, and stays small enough for
        // the immediate form.
        std::uint32_t field = position | (length << 8) | 0x50000u;
        RunBfiForms(a, field, c);
        const std::uint32_t expected = HardwareInsert(a, c, position, length);
        EXPECT_EQ(machine.Gpr[0], expected);
        EXPECT_EQ(machine.Gpr[4], expected);
        EXPECT_EQ(machine.Gpr[5], expected);
        EXPECT_EQ(machine.Gpr[6], expected);
        EXPECT_EQ(UndefinedFields(Context(), machine), "");
    }
}

// Returns the index of the highest set bit, 16 for 0x00010000, and 0xFFFFFFFF when there is none.
std::uint32_t MsbReference(std::uint32_t value) {
    return value == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(31 - std::countl_zero(value));
}

TEST_F(IntegerBitfieldTest, FloFindsTheHighestSetOrSignDifferingBit) {
    const std::uint32_t values[] = {0, 1, 0x00010000u, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFF0000u, 0x00F00F00u};
    for (std::uint32_t value : values) {
        for (int bits = 0; bits < 8; bits++) {
            bool isSigned = bits & 1, shift = bits & 2, invert = bits & 4;
            std::uint32_t v = invert ? ~value : value;
            if (shift && isSigned && (v & 0x80000000u) != 0) {
                // The shift form counts from bit 31 without regard to the sign.
                continue;
            }
            Fresh();
            machine.Gpr[2] = value;
            Emit(R(Pattern::FloR, 0, 0, 2).SetBit(48, isSigned).SetBit(41, shift).SetBit(40, invert));
            Run();
            // For a negative signed input the search is for the highest 0 bit, found by inverting:
            // 0xFFFF0000 gives 15, and 0xFFFFFFFF gives the not-found value.
            std::uint32_t msb = MsbReference(isSigned && (v & 0x80000000u) != 0 ? ~v : v);
            // The shift form returns the left shift that would bring the found bit to bit 31, so
            // 16 becomes 15. The not-found value stays as it is.
            std::uint32_t expected = shift && msb != 0xFFFFFFFFu ? 31 - msb : msb;
            EXPECT_EQ(machine.Gpr[0], expected) << std::hex << value << " " << bits;
        }
    }

    Fresh();
    machine.ConstantBuffers[{1, 3}] = 0x00010000u;
    Emit(I(Pattern::FloI, 0, 0, 0x10000).SetBit(41, true));
    Emit(C(Pattern::FloC, 4, 0, 1, 3));
    Run();
    EXPECT_EQ(machine.Gpr[0], 15u);
    EXPECT_EQ(machine.Gpr[4], 16u);
}

TEST_F(IntegerBitfieldTest, PopcCountsSetBitsOfSourceB) {
    const std::uint32_t values[] = {0, 1, 0xFFFFFFFFu, 0x80000001u, 0x0F0F0F0Fu, 0x7FFFF};
    for (std::uint32_t value : values) {
        for (bool invert : {false, true}) {
            Fresh();
            machine.Gpr[2] = value;
            machine.ConstantBuffers[{1, 3}] = value;
            Emit(R(Pattern::PopcR, 0, 0, 2).SetBit(40, invert));
            Emit(C(Pattern::PopcC, 4, 0, 1, 3).SetBit(40, invert));
            // The immediate form runs only for values it can encode, and the same test guards its
            // check below, because r5 is not written otherwise.
            if (FitsImm20(value)) {
                Emit(I(Pattern::PopcI, 5, 0, static_cast<std::int32_t>(value)).SetBit(40, invert));
            }
            Run();
            auto expected = static_cast<std::uint32_t>(std::popcount(invert ? ~value : value));
            EXPECT_EQ(machine.Gpr[0], expected);
            EXPECT_EQ(machine.Gpr[4], expected);
            if (FitsImm20(value)) {
                EXPECT_EQ(machine.Gpr[5], expected);
            }
        }
    }
}

} // namespace
} // namespace IntegerEmitTest
