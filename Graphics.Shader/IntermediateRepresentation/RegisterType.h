#pragma once

#include <cstdint>
#include <string>

namespace Shader::IR {

// The register file a machine register belongs to.
enum class RegisterType : std::int32_t {
    Flag = 0,
    Gpr = 1,
    Predicate = 2,
};

std::string ToString(RegisterType value);

} // namespace Shader::IR
