#pragma once

#include <cstdint>
#include <string>

#include "Spv.Generator/IntegerType.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/OperandType.h"

namespace Spv {

class Instruction;
class LiteralString;
class WordWriter;

// One operand of an instruction, held by value: an instruction (written as its id), a numeric
// literal (kept inline, so a literal costs no allocation and never outlives anything it points
// at) or a string literal (owned by the module). Sixteen bytes.
class IOperand {
public:
    // The Invalid operand; only for containers.
    constexpr IOperand() : value_(0) {}
    // Fails with ArgumentNullException for a null instruction: a null operand has no id to write.
    IOperand(Instruction* instruction);
    constexpr IOperand(const LiteralInteger& literal)
        : type_(OperandType::Number), integerType_(literal.Kind()), wordCount_(literal.WordCount()),
          value_(literal.Value()) {}
    // Fails with ArgumentNullException for a null string.
    IOperand(const LiteralString* text);

    OperandType Type() const { return type_; }
    bool IsInstruction() const { return type_ == OperandType::Instruction; }
    bool IsNumber() const { return type_ == OperandType::Number; }
    bool IsString() const { return type_ == OperandType::String; }

    // The held object; null when the operand is of another kind.
    Instruction* AsInstruction() const { return type_ == OperandType::Instruction ? instruction_ : nullptr; }
    const LiteralString* AsString() const { return type_ == OperandType::String ? string_ : nullptr; }
    // The held literal; the default literal when the operand is of another kind.
    LiteralInteger AsLiteral() const {
        return type_ == OperandType::Number ? LiteralInteger(value_, integerType_, wordCount_) : LiteralInteger();
    }

    std::uint32_t WordCount() const;
    // Fails with InvalidOperationException when an instruction operand was never given an id.
    void WriteOperand(WordWriter& writer) const;

    // Operands of different kinds are never equal; each kind compares as its class does.
    bool Equals(const IOperand& other) const;
    std::uint32_t GetHashCode() const;
    std::string ToString() const;

private:
    OperandType type_ = OperandType::Invalid;
    IntegerType integerType_ = IntegerType::UInt32;
    std::uint16_t wordCount_ = 0;
    union {
        std::uint64_t value_;
        Instruction* instruction_;
        const LiteralString* string_;
    };
};

} // namespace Spv
