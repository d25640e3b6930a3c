#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Spv.Generator/IOperand.h"
#include "Spv.Generator/InstructionOperands.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/SpirvEnums.h"

namespace Spv {

class WordWriter;

// One SPIR-V instruction. Instructions are pooled objects: `Set` makes one new, and other
// instructions refer to it by pointer (its id is written), also before it has an id.
class Instruction final {
public:
    // The result id of an instruction without a result, or of one not yet bound to the module.
    static constexpr std::uint32_t InvalidId = 0xFFFFFFFFu;

    // For the pool only; unusable before `Set`.
    Instruction() = default;
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;

    void Set(Enums::Op opcode, std::uint32_t resultId = InvalidId, Instruction* resultType = nullptr) {
        opcode_ = opcode;
        resultId_ = resultId;
        resultType_ = resultType;
        operands_.Clear();
    }

    Enums::Op Opcode() const { return opcode_; }
    std::uint32_t ResultId() const { return resultId_; }
    void SetResultId(std::uint32_t id) { resultId_ = id; }
    Instruction* ResultType() const { return resultType_; }
    const InstructionOperands& Operands() const { return operands_; }

    void AddOperand(const IOperand& operand) { operands_.Add(operand); }
    void AddOperand(std::span<const IOperand> operands) {
        for (const IOperand& operand : operands) {
            operands_.Add(operand);
        }
    }
    void AddOperand(std::span<const LiteralInteger> literals) {
        for (const LiteralInteger& literal : literals) {
            operands_.Add(IOperand(literal));
        }
    }
    void AddOperand(std::span<Instruction* const> instructions) {
        for (Instruction* instruction : instructions) {
            operands_.Add(IOperand(instruction));
        }
    }

    // Number of words the instruction takes. Fails with InvalidOperationException when that does
    // not fit the 16 bits of the first word.
    std::uint16_t GetTotalWordCount() const;
    void Write(WordWriter& writer) const;
    // The instruction as an operand: its id. Fails with InvalidOperationException when it has none.
    void WriteOperand(WordWriter& writer) const;

    // Same id, equal result types and equal operands; the opcode is not compared.
    bool Equals(const Instruction& other) const;
    bool EqualsContent(const Instruction& other) const;
    // The result types agree in opcode and operands (not necessarily in id).
    bool EqualsResultType(const Instruction& other) const;

    std::uint32_t GetHashCode() const;
    std::uint32_t GetHashCodeContent() const;
    std::uint32_t GetHashCodeResultType() const;

    // Debug text, such as "OpTypeInt(Width: Int32 32, Signed: Int32 0)".
    std::string ToString() const;

private:
    Enums::Op opcode_ = Enums::Op::OpNop;
    std::uint32_t resultId_ = 0;
    Instruction* resultType_ = nullptr;
    InstructionOperands operands_;
};

} // namespace Spv
