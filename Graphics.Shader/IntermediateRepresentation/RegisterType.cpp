// Generated once from RegisterType.h by a throwaway script; EnumNamesTests checks the texts.
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

std::string ToString(RegisterType value) {
    switch (value) {
    case RegisterType::Flag:
        return "Flag";
    case RegisterType::Gpr:
        return "Gpr";
    case RegisterType::Predicate:
        return "Predicate";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::IR
