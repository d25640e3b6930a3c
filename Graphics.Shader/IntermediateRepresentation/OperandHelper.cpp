/*
 * Makes IR operands in the current arena, each holding its content as one 32-bit value whose
 * meaning depends on the operand type. Constant-buffer positions are range-checked and packed,
 * floats are stored as their bits, and some registers come back as constants.
 */
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <bit>

namespace Shader::IR {

Operand* OperandHelper::Argument(std::int32_t value) {
    return IrArena::New<Operand>(OperandType::Argument, value);
}

Operand* OperandHelper::ConstantBuffer(std::int32_t slot, std::int32_t offset) {
    // A slot or offset outside its bits would silently turn into another constant-buffer word.
    if (slot < 0 || slot > Operand::MaxCbufSlot) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'slot')");
    }
    if (offset < 0 || offset > Operand::CbufOffsetMask) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'offset')");
    }
    // Slot 2 with offset 5 gives 0x10000005. Slots from 16 up set the sign bit, so the slot must
    // be read back with an unsigned shift, as GetCbufSlot does.
    std::uint32_t value = (static_cast<std::uint32_t>(slot) << 27) | static_cast<std::uint32_t>(offset);
    return IrArena::New<Operand>(OperandType::ConstantBuffer, static_cast<std::int32_t>(value));
}

Operand* OperandHelper::Constant(std::int32_t value) {
    return IrArena::New<Operand>(OperandType::Constant, value);
}

Operand* OperandHelper::ConstantFloat(float value) {
    // Keeps the bits, so 1.0f is stored as 0x3F800000 and AsFloat returns it; a numeric cast would
    // store 1.
    return IrArena::New<Operand>(OperandType::Constant, std::bit_cast<std::int32_t>(value));
}

Operand* OperandHelper::Label() {
    return IrArena::New<Operand>(OperandType::Label);
}

Operand* OperandHelper::Local() {
    return IrArena::New<Operand>(OperandType::LocalVariable);
}

Operand* OperandHelper::Register(IR::Register reg) {
    // These two registers become the constants 0 and -1 (all bits set), so callers can't assume
    // that the result has type Register.
    if (reg.IsRZ()) {
        return Constant(0);
    }
    if (reg.IsPT()) {
        return Constant(-1);
    }
    return IrArena::New<Operand>(reg);
}

Operand* OperandHelper::Undefined() {
    return IrArena::New<Operand>(OperandType::Undefined);
}

} // namespace Shader::IR
