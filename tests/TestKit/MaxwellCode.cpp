/*
 * Collects instruction words and turns them into a code image. Words puts the scheduling word in
 * front of each group of three, Build splits the result into bytes, and the header overload
 * prepends the header to that. Nothing is laid out until then, so a scheduling word set after the
 * instructions still applies to all groups.
 */
#include "TestKit/MaxwellCode.h"

namespace TestKit {

std::array<std::uint32_t, 20> MaxwellCode::Header(std::uint32_t stage) {
    std::array<std::uint32_t, 20> header{};
    header[0] = static_cast<std::uint32_t>(SetBits(0, 10, 4, stage));
    return header;
}

MaxwellCode& MaxwellCode::Add(std::uint64_t instruction) {
    instructions_.push_back(instruction);
    return *this;
}

MaxwellCode& MaxwellCode::Add(std::initializer_list<std::uint64_t> instructions) {
    instructions_.insert(instructions_.end(), instructions.begin(), instructions.end());
    return *this;
}

std::vector<std::uint64_t> MaxwellCode::Words() const {
    std::vector<std::uint64_t> words;
    words.reserve(instructions_.size() + instructions_.size() / 3 + 1);
    for (std::size_t i = 0; i < instructions_.size(); i++) {
        // A last group may be short: four instructions become six words, and no instructions give
        // no words.
        if (i % 3 == 0) {
            words.push_back(scheduling_);
        }
        words.push_back(instructions_[i]);
    }
    return words;
}

std::vector<std::uint8_t> MaxwellCode::Build() const {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t word : Words()) {
        for (int b = 0; b < 8; b++) {
            // Shifting, rather than copying memory, keeps the byte order independent of the host.
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return bytes;
}

std::vector<std::uint8_t> MaxwellCode::Build(const std::array<std::uint32_t, 20>& header) const {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : header) {
        for (int b = 0; b < 4; b++) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    std::vector<std::uint8_t> code = Build();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

} // namespace TestKit
