// Written once beside the enumeration in RegisterType.h and kept by hand: a new member needs its case here.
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
