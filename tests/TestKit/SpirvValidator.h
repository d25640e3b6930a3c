#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// Runs spirv-val (target env vulkan1.1) over a module, then the capability audit. Returns an
// empty string when the module is valid and declares no optional capability it does not use,
// else the messages.
class SpirvValidator {
public:
    static std::string Validate(const std::vector<std::uint8_t>& module);
    static std::string ValidateFile(const std::string& path);
};

} // namespace TestKit
