#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// Checks the optional capabilities and extensions of a module against what the module uses: a
// driver without an optional feature may refuse a module that merely declares it, so each one
// must be needed by something in the module (an instruction, a type, a decoration, a built-in, an
// execution mode or model). Capabilities every module carries are not judged here.
class CapabilityAudit {
public:
    // "" when every audited capability and extension is used, else one line per unused one.
    static std::string Unused(const std::vector<std::uint8_t>& module);
};

} // namespace TestKit
