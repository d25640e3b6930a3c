/*
 * Encodes instructions into words and compares them by value. Write emits the first word, the
 * result type's id, the own id and the operands, and GetTotalWordCount counts those parts under
 * the same conditions, so the two must change together. Where an instruction refers to another,
 * writing emits just the id, while equality, hashing and ToString recurse into it. The content and
 * result type variants leave out the instruction's own id, which lets ConstantKey match constants
 * whose ids differ.
 */
#include "Spv.Generator/Instruction.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/OpcodeNames.h"
#include "Spv.Generator/WordWriter.h"

namespace Spv {

using Enums::Op;

std::uint16_t Instruction::GetTotalWordCount() const {
    // Summed in 64 bits so that an oversized instruction reaches the check below instead of
    // wrapping in 16 bits. An OpConstant with a one-word value takes 1 + 1 + 1 + 1 = 4 words.
    std::uint64_t count = 1;
    if (resultType_ != nullptr) {
        count++;
    }
    if (resultId_ != InvalidId) {
        count++;
    }
    for (const IOperand& operand : operands_.AsSpan()) {
        count += operand.WordCount();
    }
    if (count > 0xFFFF) {
        // The count shares the first word with the opcode; a larger one would corrupt the stream.
        throw Common::InvalidOperationException(
            Common::StringFormat::Format("Instruction {0} takes {1} words; at most 65535 fit in one instruction.",
                                         {std::string(OpcodeNames::Get(opcode_)), Common::StringFormat::UDec(count)}));
    }
    return static_cast<std::uint16_t>(count);
}

void Instruction::Write(WordWriter& writer) const {
    // The opcode fills the low half and the word count the high half: a four-word OpConstant
    // (opcode 43) starts with 0x0004002B. An oversized instruction throws here, before any of its
    // words is written.
    std::uint32_t first =
        (static_cast<std::uint32_t>(opcode_) & 0xFFFFu) | (static_cast<std::uint32_t>(GetTotalWordCount()) << 16);
    writer.Write(first);
    if (resultType_ != nullptr) {
        resultType_->WriteOperand(writer);
    }
    if (resultId_ != InvalidId) {
        writer.Write(resultId_);
    }
    for (const IOperand& operand : operands_.AsSpan()) {
        operand.WriteOperand(writer);
    }
}

void Instruction::WriteOperand(WordWriter& writer) const {
    if (resultId_ != InvalidId) {
        writer.Write(resultId_);
        return;
    }
    const char* methodToCall;
    // Variables and labels can be referred to before they are added to the module, so the error
    // names the call that was left out; for other opcodes a missing id is an internal error.
    if (opcode_ == Op::OpVariable) {
        methodToCall = "AddLocalVariable or AddGlobalVariable";
    } else if (opcode_ == Op::OpLabel) {
        methodToCall = "AddLabel";
    } else {
        throw Common::InvalidOperationException("Internal error");
    }
    throw Common::InvalidOperationException(std::string("Id wasn't bound to the module, please make sure to call ") +
                                            methodToCall);
}

bool Instruction::Equals(const Instruction& other) const {
    if (this == &other) {
        return true;
    }
    // Ids take part, so two instructions with the same operands but different ids are unequal. Two
    // without an id both hold InvalidId and go on to the structural comparison.
    if (resultId_ != other.resultId_) {
        return false;
    }
    // Once this has passed, both result types are null or neither is, so the dereference below
    // needs just one null test.
    if ((resultType_ == nullptr) != (other.resultType_ == nullptr)) {
        return false;
    }
    if (resultType_ != nullptr && !resultType_->Equals(*other.resultType_)) {
        return false;
    }
    return EqualsContent(other);
}

// Compares operands in order and nothing else; ConstantKey::Equals and EqualsResultType check the
// opcode beside it.
bool Instruction::EqualsContent(const Instruction& other) const {
    std::span<const IOperand> mine = operands_.AsSpan();
    std::span<const IOperand> theirs = other.operands_.AsSpan();
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (!mine[i].Equals(theirs[i])) {
            return false;
        }
    }
    return true;
}

bool Instruction::EqualsResultType(const Instruction& other) const {
    if (resultType_ == nullptr || other.resultType_ == nullptr) {
        // At least one side is null here, so the pointers match only when both are.
        return resultType_ == other.resultType_;
    }
    // The types' own ids are skipped: two OpTypeInt with the same width and sign match even if one
    // has id 5 and the other id 9.
    return resultType_->opcode_ == other.resultType_->opcode_ && resultType_->EqualsContent(*other.resultType_);
}

std::uint32_t Instruction::GetHashCode() const {
    std::uint32_t resultTypeHash = resultType_ != nullptr ? resultType_->GetHashCode() : 0;
    // The id goes into the hash, so a value stored before the id is assigned no longer fits
    // afterwards.
    return DeterministicHashCode::Combine(static_cast<std::uint32_t>(opcode_), resultId_, resultTypeHash,
                                          GetHashCodeContent());
}

std::uint32_t Instruction::GetHashCodeContent() const {
    return DeterministicHashCode::Combine(operands_.AsSpan());
}

std::uint32_t Instruction::GetHashCodeResultType() const {
    if (resultType_ == nullptr) {
        return 0;
    }
    // Covers exactly what EqualsResultType compares, so that equal result types hash alike; adding
    // the id here would break ConstantKey lookups.
    return DeterministicHashCode::Combine(static_cast<std::uint32_t>(resultType_->opcode_),
                                          resultType_->GetHashCodeContent());
}

std::string Instruction::ToString() const {
    static constexpr const char* IntLabels[] = {"Width", "Signed"};
    static constexpr const char* FloatLabels[] = {"Width"};
    static constexpr const char* ConstantLabels[] = {"Value"};
    // Stays empty for other opcodes, whose operands then print without labels.
    std::span<const char* const> labels;
    if (opcode_ == Op::OpTypeInt) {
        labels = IntLabels;
    } else if (opcode_ == Op::OpTypeFloat) {
        labels = FloatLabels;
    } else if (opcode_ == Op::OpConstant) {
        labels = ConstantLabels;
    }

    std::string text;
    if (resultType_ != nullptr) {
        text = resultType_->ToString() + " ";
    }
    text += OpcodeNames::Get(opcode_);
    text += "(";
    std::span<const IOperand> operands = operands_.AsSpan();
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        // Operands beyond the label list print bare, which also keeps the index within the array.
        if (i < labels.size()) {
            text += labels[i];
            text += ": ";
        }
        text += operands[i].ToString();
    }
    return text + ")";
}

} // namespace Spv
