#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace TestKit {

// A tiny builder of Maxwell code images for fixtures.
//
//   MaxwellCode code;
//   code.Add(MaxwellCode::Word(0xE30000000007000F));                 // EXIT
//   code.Add(MaxwellCode::Word(base).Set(0, 8, 5).Set(8, 8, 4));     // fields by bit range
//   std::vector<uint8_t> image = code.Build();                        // compute: code only
//   std::vector<uint8_t> graphics = code.Build(header);               // 80-byte header first
//
// Code is laid out in groups of four 64-bit words: a scheduling word, then three instructions.
class MaxwellCode {
public:
    // A 64-bit instruction word with bit-field setters.
    class Word {
    public:
        constexpr Word() = default;
        constexpr explicit Word(std::uint64_t value) : value_(value) {}

        // Replaces bits lsb to lsb + width - 1 with the low width bits of value.
        constexpr Word& Set(int lsb, int width, std::uint64_t value) {
            value_ = SetBits(value_, lsb, width, value);
            return *this;
        }
        constexpr Word& SetBit(int bit, bool value) { return Set(bit, 1, value ? 1 : 0); }
        constexpr std::uint64_t Value() const { return value_; }

    private:
        std::uint64_t value_ = 0;
    };

    static constexpr std::uint64_t SetBits(std::uint64_t word, int lsb, int width, std::uint64_t value) {
        std::uint64_t mask = width >= 64 ? ~0ull : ((1ull << width) - 1);
        return (word & ~(mask << lsb)) | ((value & mask) << lsb);
    }

    // The fixed bits of an instruction from its table key, written from bit 63 down: "1" a set
    // bit, anything else ("0", "x") a clear one.
    static constexpr std::uint64_t KeyBits(std::string_view key) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < key.size() && i < 64; i++) {
            if (key[i] == '1') {
                word |= 1ull << (63 - i);
            }
        }
        return word;
    }

    // A program header of 20 words with the stage in bits 10-13 of word 0.
    static std::array<std::uint32_t, 20> Header(std::uint32_t stage);

    MaxwellCode& Add(std::uint64_t instruction);
    MaxwellCode& Add(const Word& instruction) { return Add(instruction.Value()); }
    MaxwellCode& Add(std::initializer_list<std::uint64_t> instructions);

    // The value of every scheduling word (the decoder skips them).
    MaxwellCode& SetSchedulingWord(std::uint64_t value) {
        scheduling_ = value;
        return *this;
    }

    // The instructions only, without scheduling words.
    const std::vector<std::uint64_t>& Instructions() const noexcept { return instructions_; }

    // The code words: a scheduling word before every three instructions.
    std::vector<std::uint64_t> Words() const;

    // The code as little-endian bytes; with a header, its 80 bytes come first.
    std::vector<std::uint8_t> Build() const;
    std::vector<std::uint8_t> Build(const std::array<std::uint32_t, 20>& header) const;

    // Byte address of instruction i within the code (not counting a header).
    static std::uint32_t AddressOf(std::size_t index) {
        return static_cast<std::uint32_t>((index / 3) * 32 + 8 + (index % 3) * 8);
    }

private:
    std::vector<std::uint64_t> instructions_;
    std::uint64_t scheduling_ = 0;
};

} // namespace TestKit
