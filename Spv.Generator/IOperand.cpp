/*
 * Implements the operand as a tagged union: the methods switch on type_ and read the union member
 * that the tag selects, handing instructions and strings on to the object pointed at and numbers
 * to the inline literal. WordCount and WriteOperand have to agree for each kind, because an
 * instruction puts the summed counts in its first word before its operands are written.
 */
#include "Spv.Generator/IOperand.h"

#include "Common/Exception.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/WordWriter.h"

namespace Spv {

IOperand::IOperand(Instruction* instruction) : type_(OperandType::Instruction), instruction_(instruction) {
    if (instruction == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'instruction')");
    }
}

IOperand::IOperand(const LiteralString* text) : type_(OperandType::String), string_(text) {
    if (text == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'text')");
    }
}

std::uint32_t IOperand::WordCount() const {
    switch (type_) {
    case OperandType::Instruction:
        // An instruction operand is written as its id alone, one word however large the
        // instruction itself is.
        return 1;
    case OperandType::Number:
        return wordCount_;
    case OperandType::String:
        return string_->WordCount();
    case OperandType::Invalid:
        break;
    }
    return 0;
}

void IOperand::WriteOperand(WordWriter& writer) const {
    switch (type_) {
    case OperandType::Instruction:
        instruction_->WriteOperand(writer);
        return;
    case OperandType::Number:
        // The cast picks the 32-bit Write overload and drops the high half of value_; a count
        // other than 1 or 2 writes nothing.
        if (wordCount_ == 2) {
            writer.Write(value_);
        } else if (wordCount_ == 1) {
            writer.Write(static_cast<std::uint32_t>(value_));
        }
        return;
    case OperandType::String:
        writer.WriteString(string_->Text());
        return;
    case OperandType::Invalid:
        break;
    }
}

bool IOperand::Equals(const IOperand& other) const {
    if (type_ != other.type_) {
        return false;
    }
    switch (type_) {
    case OperandType::Instruction:
        return instruction_->Equals(*other.instruction_);
    case OperandType::Number:
        // The integer type is part of the identity, so a UInt32 1 differs from a 1 of another
        // integer type.
        return integerType_ == other.integerType_ && value_ == other.value_;
    case OperandType::String:
        // The pointer test is a shortcut; two separate string objects can still be equal by
        // content.
        return string_ == other.string_ || string_->Equals(*other.string_);
    case OperandType::Invalid:
        break;
    }
    // Reached when both operands are Invalid: they are equal, which fits their shared hash of 0.
    return true;
}

std::uint32_t IOperand::GetHashCode() const {
    switch (type_) {
    case OperandType::Instruction:
        return instruction_->GetHashCode();
    case OperandType::Number:
        return AsLiteral().GetHashCode();
    case OperandType::String:
        return string_->GetHashCode();
    case OperandType::Invalid:
        break;
    }
    return 0;
}

std::string IOperand::ToString() const {
    switch (type_) {
    case OperandType::Instruction:
        return instruction_->ToString();
    case OperandType::Number:
        return AsLiteral().ToString();
    case OperandType::String:
        return string_->ToString();
    case OperandType::Invalid:
        break;
    }
    return "Invalid";
}

} // namespace Spv
