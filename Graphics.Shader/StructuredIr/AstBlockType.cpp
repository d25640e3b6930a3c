/*
 * Names a block type through a switch without a default, so a value outside the enumerators drops
 * out of the switch and is returned as its number instead.
 */
#include "Graphics.Shader/StructuredIr/AstBlockType.h"

#include "Common/StringFormat.h"

namespace Shader::StructuredIr {

std::string ToString(AstBlockType value) {
    switch (value) {
    case AstBlockType::DoWhile:
        return "DoWhile";
    case AstBlockType::If:
        return "If";
    case AstBlockType::Else:
        return "Else";
    case AstBlockType::ElseIf:
        return "ElseIf";
    case AstBlockType::Main:
        return "Main";
    case AstBlockType::While:
        return "While";
    }
    return Common::StringFormat::Dec(static_cast<std::int32_t>(value));
}

} // namespace Shader::StructuredIr
