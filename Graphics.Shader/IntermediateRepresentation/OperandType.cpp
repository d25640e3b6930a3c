// Written once beside the enumeration in OperandType.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

std::string ToString(OperandType value) {
    switch (value) {
    case OperandType::Argument:
        return "Argument";
    case OperandType::Constant:
        return "Constant";
    case OperandType::ConstantBuffer:
        return "ConstantBuffer";
    case OperandType::Label:
        return "Label";
    case OperandType::LocalVariable:
        return "LocalVariable";
    case OperandType::Register:
        return "Register";
    case OperandType::Undefined:
        return "Undefined";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::IR
