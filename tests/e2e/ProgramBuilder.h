#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace E2e {

// Collects instruction words and fills in the branch targets of BRA, SSY, PBK, PCNT, PRET and CAL from
// labels: the 24-bit field at bits 20-43 counts bytes from the instruction after the branch, with
// the scheduling word before every three instructions counted in.
class ProgramBuilder {
public:
    using Label = int;

    Label NewLabel();
    // The label stands for the next instruction added.
    void Bind(Label label);
    std::size_t Add(std::uint64_t word);
    // Adds a branch-like word whose target is the label.
    std::size_t Add(std::uint64_t word, Label target);

    // Byte address of instruction i within the code.
    static std::uint32_t AddressOf(std::size_t index);
    // Byte address of a bound label's instruction.
    std::uint32_t AddressOf(Label label) const;

    // The instructions with every branch target filled in.
    std::vector<std::uint64_t> Finish() const;

private:
    std::vector<std::uint64_t> words_;
    std::vector<std::pair<std::size_t, Label>> targets_;
    std::map<Label, std::size_t> bound_;
    int labels_ = 0;
};

} // namespace E2e
