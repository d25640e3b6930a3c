#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Spv {

// Appends little-endian words and ASCII text to a byte buffer; the form every SPIR-V word and
// string literal takes in the binary module.
class WordWriter {
public:
    explicit WordWriter(std::vector<std::uint8_t>& output) : output_(output) {}

    void Write(std::uint32_t word) {
        output_.push_back(static_cast<std::uint8_t>(word));
        output_.push_back(static_cast<std::uint8_t>(word >> 8));
        output_.push_back(static_cast<std::uint8_t>(word >> 16));
        output_.push_back(static_cast<std::uint8_t>(word >> 24));
    }

    void Write(std::uint64_t value) {
        Write(static_cast<std::uint32_t>(value));
        Write(static_cast<std::uint32_t>(value >> 32));
    }

    // The text as ASCII (a byte outside it becomes '?'), then one to four zero bytes up to the next
    // word boundary: a text whose length is a multiple of four still ends in a whole zero word.
    void WriteString(std::string_view text) {
        std::size_t at = output_.size();
        std::size_t padding = 4 - text.size() % 4;
        output_.resize(at + text.size() + padding, 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<std::uint8_t>(text[i]);
            output_[at + i] = c < 0x80 ? c : static_cast<std::uint8_t>('?');
        }
    }

    std::size_t Size() const { return output_.size(); }

private:
    std::vector<std::uint8_t>& output_;
};

} // namespace Spv
