#pragma once

#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/IntermediateRepresentation/UseSet.h"

#include <bit>
#include <cstdint>

namespace Shader::IR {

class INode;

// One IR value. Operands are compared by identity: every register read and every factory call
// makes a new object. For LocalVariable operands the IR keeps the assigning node and the use set
// up to date through the node operations.
class Operand {
public:
    // Largest constant-buffer slot and word offset the value encoding holds.
    static constexpr std::int32_t MaxCbufSlot = 31;
    static constexpr std::int32_t CbufOffsetMask = 0x7FFFFFF;

    Operand(OperandType type, std::int32_t value) noexcept : type_(type), value_(value) {}
    explicit Operand(OperandType type) noexcept : Operand(type, 0) {}
    // A Register operand: type << 24 | index.
    explicit Operand(Register reg) noexcept;

    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    OperandType Type() const noexcept { return type_; }
    std::int32_t Value() const noexcept { return value_; }

    // The node whose destination this operand is (kept for LocalVariable operands).
    INode* AsgOp() const noexcept { return asgOp_; }
    void SetAsgOp(INode* node) noexcept { asgOp_ = node; }

    // The nodes that read this operand (kept for LocalVariable operands).
    UseSet& UseOps() noexcept { return useOps_; }
    const UseSet& UseOps() const noexcept { return useOps_; }

    // A local variable has no value of its own (0), so the structuring step keeps there the slot
    // of the tree operand it made for the local; a slot counts only where it points back here.
    void SetStructuringSlot(std::int32_t slot) noexcept { value_ = slot; }

    // Unpacks a Register operand: index in bits 0-23, register type above.
    Register GetRegister() const noexcept;

    // Constant-buffer operands: slot in bits 27-31 (unsigned: slots 16 to 31 exist), word offset below.
    std::int32_t GetCbufSlot() const noexcept {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) >> 27);
    }
    std::int32_t GetCbufOffset() const noexcept { return value_ & CbufOffsetMask; }

    // The value's bits read as a float.
    float AsFloat() const noexcept { return std::bit_cast<float>(value_); }

private:
    INode* asgOp_ = nullptr;
    UseSet useOps_;
    OperandType type_;
    std::int32_t value_;
};

} // namespace Shader::IR
