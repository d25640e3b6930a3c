/*
 * Turns a test program and its input buffers into machine code and expected results, and compares
 * the buffers of a run with them. ExpectedOn runs the reference on copies of the inputs and marks
 * the words that a known driver fault changes; CompareBuffers skips those and judges the rest bit
 * for bit or within the buffer's tolerance. Folded derives a variant of a case with one thread's
 * inputs built into the code as constants. The comparison pairs buffers by position, while loads
 * and tolerances find theirs by name.
 */
#include "ProgramCase.h"

#include "TestKit/MaxwellCode.h"

#include <bit>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace E2e {

std::uint32_t ProgramCase::Threads() const {
    return LocalSize[0] * LocalSize[1] * LocalSize[2] * Input.Groups[0] * Input.Groups[1] * Input.Groups[2];
}

// The reference points into this case's own Input, so it stays valid only as long as the case and
// its buffer list do.
const StorageBuffer& ProgramCase::Buffer(const std::string& name) const {
    for (const StorageBuffer& buffer : Input.StorageBuffers) {
        if (buffer.Name == name) {
            return buffer;
        }
    }
    throw std::runtime_error(Name + " has no buffer " + name);
}

std::vector<std::uint8_t> ProgramCase::Code() const {
    TestKit::MaxwellCode code;
    code.SetSchedulingWord(0x001F8000FC0007E0ull);
    for (std::uint64_t instruction : Instructions) {
        code.Add(instruction);
    }
    return code.Build();
}

std::vector<StorageBuffer> ProgramCase::Expected(TestKit::DoubleRounding::Model rounding) const {
    // The scope has to be a named local: it must still be alive while Reference runs for the
    // rounding model to apply there.
    const TestKit::DoubleRounding::Scope scope(rounding);
    // Reference works in place on a copy of the inputs, so words it leaves alone keep their input
    // value and are compared as well.
    std::vector<StorageBuffer> buffers = Input.StorageBuffers;
    Reference(*this, buffers);
    return buffers;
}

ProgramCase ProgramCase::Folded(std::uint32_t thread) const {
    ProgramCase folded = *this;
    folded.Name = Name + "_folded" + std::to_string(thread);
    // The loads become constants, and their recorded instruction indices would no longer fit once
    // the prologue is inserted.
    folded.Loads.clear();
    std::vector<std::uint64_t> prologue;
    for (const InputLoad& load : Loads) {
        const StorageBuffer& source = Buffer(load.Buffer);
        const std::size_t first = static_cast<std::size_t>(thread) * load.Stride;
        // The thread's whole record must lie in the buffer: thread 3 with stride 4 and count 2
        // reads words 12 and 13, so at least 14 words are needed.
        if (first + static_cast<std::size_t>(load.Count) > source.Words.size() ||
            load.Instruction >= Instructions.size()) {
            throw std::runtime_error(Name + ": the load from " + load.Buffer + " lies outside the program or buffer");
        }
        for (int i = 0; i < load.Count; i++) {
            prologue.push_back(
                Words::Mov32i(load.FirstRegister + i, source.Words[first + static_cast<std::size_t>(i)]));
        }
        // The load is overwritten, not erased, so that later instructions keep their places; the
        // index is still the original one because the prologue goes in last.
        folded.Instructions[load.Instruction] = Words::Nop;
        for (StorageBuffer& buffer : folded.Input.StorageBuffers) {
            if (buffer.Name != load.Buffer) {
                continue;
            }
            // Each complete record gets the chosen thread's values, so the reference computes from
            // the same inputs that the code now holds as constants. Reading from this case's
            // buffer, not the folded copy, keeps the source unchanged during the writes. Stride
            // must not be zero, or the loop would not advance.
            for (std::size_t at = 0; at + static_cast<std::size_t>(load.Count) <= buffer.Words.size();
                 at += load.Stride) {
                for (int i = 0; i < load.Count; i++) {
                    buffer.Words[at + static_cast<std::size_t>(i)] = source.Words[first + static_cast<std::size_t>(i)];
                }
            }
        }
    }
    // Whole groups of three keep every instruction's place relative to the others, so relative
    // branch targets and the jump tables in "c1" stay right.
    while (prologue.size() % 3 != 0) {
        // Four moves, for example, get two Nops, and the program then moves by two full groups, 64
        // bytes.
        prologue.push_back(Words::Nop);
    }
    folded.Instructions.insert(folded.Instructions.begin(), prologue.begin(), prologue.end());
    return folded;
}

// Reverses the layout of the built code: the first of every four 8-byte little-endian words is a
// scheduling word and is dropped, so 64 bytes give six instructions. An incomplete word at the end
// is ignored.
std::vector<std::uint64_t> InstructionsOf(const std::vector<std::uint8_t>& code) {
    std::vector<std::uint64_t> instructions;
    for (std::size_t word = 0; (word + 1) * 8 <= code.size(); word++) {
        if (word % 4 == 0) {
            continue;
        }
        std::uint64_t value = 0;
        for (int b = 0; b < 8; b++) {
            value |= static_cast<std::uint64_t>(code[word * 8 + static_cast<std::size_t>(b)]) << (8 * b);
        }
        instructions.push_back(value);
    }
    return instructions;
}

namespace {

bool WithinTolerance(std::uint32_t actual, std::uint32_t expected, const Tolerance& tolerance) {
    if (actual == expected) {
        return true;
    }
    const float a = std::bit_cast<float>(actual);
    const float e = std::bit_cast<float>(expected);
    // Two NaNs match whatever their payloads; a NaN never matches a number.
    if (std::isnan(a) || std::isnan(e)) {
        return std::isnan(a) && std::isnan(e);
    }
    if (std::fabs(static_cast<double>(a) - static_cast<double>(e)) <= tolerance.Absolute) {
        return true;
    }
    // Distance in units in the last place, on the ordered integer line of binary32 values.
    auto ordered = [](std::uint32_t bits) {
        // Negative values are mirrored below zero, so both zeros map to 0 and the smallest values
        // of either sign, 0x80000001 and 0x00000001, are 2 apart. The 64-bit type keeps the
        // difference from overflowing.
        return (bits & 0x80000000u) != 0 ? -static_cast<std::int64_t>(bits & 0x7FFFFFFFu)
                                         : static_cast<std::int64_t>(bits);
    };
    const std::int64_t distance = ordered(actual) - ordered(expected);
    return (distance < 0 ? -distance : distance) <= static_cast<std::int64_t>(tolerance.Ulp);
}

std::string Hex(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

} // namespace

std::size_t Expectation::JudgedWords() const {
    std::size_t words = 0;
    for (const StorageBuffer& buffer : Buffers) {
        words += buffer.Words.size();
    }
    // Holds only while no word is listed twice in Unjudged; ExpectedOn visits each word once.
    return words - Unjudged.size();
}

std::string Expectation::UnjudgedList() const {
    std::string text;
    for (std::size_t first = 0; first < Unjudged.size();) {
        const DriverFaults::Fault fault = Unjudged[first].Fault;
        std::size_t end = first;
        // Only neighbouring entries with the same fault share a line, so entries have to be
        // grouped by fault to give one line per fault.
        while (end < Unjudged.size() && Unjudged[end].Fault == fault) {
            end++;
        }
        text += "Not judged on this driver (" + std::string(DriverFaults::Name(fault)) + "), " +
                std::to_string(end - first) + " words:";
        for (std::size_t i = first; i < end; i++) {
            const StorageBuffer& buffer = Buffers.at(Unjudged[i].Buffer);
            text += " " + buffer.Name + "[" + std::to_string(Unjudged[i].Word) + "] (" +
                    Hex(buffer.Words.at(Unjudged[i].Word)) + ")";
        }
        text += "\n";
        first = end;
    }
    return text;
}

Expectation ExpectedOn(const ProgramCase& program, const DriverFaults& faults) {
    Expectation expectation;
    expectation.Buffers = program.Expected();
    if (faults.Has(DriverFaults::Fault::DoubleRounding)) {
        const std::vector<StorageBuffer> driver = program.Expected(TestKit::DoubleRounding::Model::BiasedTruncation);
        for (std::size_t b = 0; b < driver.size(); b++) {
            const std::vector<std::uint32_t>& exact = expectation.Buffers[b].Words;
            for (std::size_t i = 0; i < exact.size(); i++) {
                // A word on which both rounding models agree stays judged, since the fault cannot
                // explain a difference there.
                if (driver[b].Words.at(i) != exact[i]) {
                    expectation.Unjudged.push_back({b, i, DriverFaults::Fault::DoubleRounding});
                }
            }
        }
    }
    return expectation;
}

std::string CompareBuffers(const ProgramCase& program, const std::vector<StorageBuffer>& actual,
                           const std::vector<StorageBuffer>& expected) {
    Expectation whole;
    // Unjudged stays empty, so every word is judged.
    whole.Buffers = expected;
    return CompareBuffers(program, actual, whole);
}

std::string CompareBuffers(const ProgramCase& program, const std::vector<StorageBuffer>& actual,
                           const Expectation& expected) {
    std::ostringstream report;
    int shown = 0;
    int differences = 0;
    std::vector<std::vector<bool>> judged(expected.Buffers.size());
    for (std::size_t b = 0; b < expected.Buffers.size(); b++) {
        judged[b].assign(expected.Buffers[b].Words.size(), true);
    }
    for (const UnjudgedWord& word : expected.Unjudged) {
        judged.at(word.Buffer).at(word.Word) = false;
    }
    for (std::size_t b = 0; b < expected.Buffers.size(); b++) {
        const StorageBuffer& want = expected.Buffers[b];
        // Each actual buffer must be in the same position as its expected one and hold at least as
        // many words; extra words are not looked at.
        const StorageBuffer& got = actual.at(b);
        auto tolerance = program.Tolerances.find(want.Name);
        for (std::size_t i = 0; i < want.Words.size(); i++) {
            if (!judged[b][i]) {
                continue;
            }
            // Without a tolerance entry the bits must be equal, so even +0 and -0 differ.
            const bool same = tolerance == program.Tolerances.end()
                                  ? got.Words[i] == want.Words[i]
                                  : WithinTolerance(got.Words[i], want.Words[i], tolerance->second);
            if (same) {
                continue;
            }
            differences++;
            // Only the first 12 differences are printed, but all are counted: 40 mismatches give
            // "40 words differ" and 12 lines.
            if (shown++ < 12) {
                report << "  " << want.Name << "[" << i << "]: expected " << Hex(want.Words[i]) << ", got "
                       << Hex(got.Words[i]) << "\n";
            }
        }
    }
    if (differences == 0) {
        return "";
    }
    return std::to_string(differences) + " words differ:\n" + report.str();
}

} // namespace E2e
