#pragma once

#include <cstdint>
#include <vector>

#include "Spv.Generator/SpirvEnums.h"

namespace SpvTest {

// A written module read back as words and split into instructions, so tests can find what
// a module wrote without depending on everything around it.
struct WrittenInstruction {
    spv::Op Opcode;
    std::vector<std::uint32_t> Words; // all words, the first one included
};

inline std::vector<std::uint32_t> ToWords(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return words;
}

// The instructions after the five header words. Stops at a word count of 0 or one that runs past
// the end (the test then sees fewer instructions than it expects).
inline std::vector<WrittenInstruction> Instructions(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> words = ToWords(bytes);
    std::vector<WrittenInstruction> result;
    std::size_t at = 5;
    while (at < words.size()) {
        std::uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            break;
        }
        result.push_back({static_cast<spv::Op>(words[at] & 0xFFFF),
                          std::vector<std::uint32_t>(words.begin() + static_cast<std::ptrdiff_t>(at),
                                                     words.begin() + static_cast<std::ptrdiff_t>(at + count))});
        at += count;
    }
    return result;
}

inline std::vector<WrittenInstruction> Find(const std::vector<std::uint8_t>& bytes, spv::Op opcode) {
    std::vector<WrittenInstruction> found;
    for (auto& instruction : Instructions(bytes)) {
        if (instruction.Opcode == opcode) {
            found.push_back(instruction);
        }
    }
    return found;
}

} // namespace SpvTest
