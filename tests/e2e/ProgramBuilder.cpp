/*
 * Records instruction words and branch-to-label pairs and patches the branches only in Finish, so
 * a branch can be added before its label is bound, but each label used as a target must be bound
 * by then.
 */
#include "ProgramBuilder.h"

#include "MaxwellIsa.h"

#include <stdexcept>

namespace E2e {

ProgramBuilder::Label ProgramBuilder::NewLabel() {
    return labels_++;
}

void ProgramBuilder::Bind(Label label) {
    bound_[label] = words_.size();
}

std::size_t ProgramBuilder::Add(std::uint64_t word) {
    words_.push_back(word);
    return words_.size() - 1;
}

std::size_t ProgramBuilder::Add(std::uint64_t word, Label target) {
    targets_.emplace_back(words_.size(), target);
    return Add(word);
}

std::uint32_t ProgramBuilder::AddressOf(std::size_t index) {
    // Three 8-byte instructions follow each 8-byte scheduling word, so index 2 gives 24 and index
    // 3 skips to 40.
    return static_cast<std::uint32_t>((index / 3) * 32 + 8 + (index % 3) * 8);
}

std::uint32_t ProgramBuilder::AddressOf(Label label) const {
    auto bound = bound_.find(label);
    if (bound == bound_.end()) {
        throw std::runtime_error("label " + std::to_string(label) + " is not bound");
    }
    return AddressOf(bound->second);
}

std::vector<std::uint64_t> ProgramBuilder::Finish() const {
    std::vector<std::uint64_t> words = words_;
    for (const auto& [index, label] : targets_) {
        const std::int64_t offset =
            static_cast<std::int64_t>(AddressOf(label)) - static_cast<std::int64_t>(AddressOf(index) + 8);
        // A backward branch has a negative offset; Field keeps its low 24 bits, which is its two's
        // complement form.
        words[index] = Isa::Field(words[index], 20, 24, static_cast<std::uint64_t>(offset));
    }
    return words;
}

} // namespace E2e
