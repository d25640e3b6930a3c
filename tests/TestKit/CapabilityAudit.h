#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// Checks the optional capabilities and extensions of a module against what the module uses: a
// driver without an optional feature may refuse a module that merely declares it, so each one
// must be needed by something in the module (an instruction, a type, a decoration, a built-in, an
// execution mode or model). Capabilities every module carries are not judged here. The other way
// round, the built-ins the module uses must come with the capabilities they need.
class CapabilityAudit {
public:
    // "" when every audited capability and extension is used, else one line per unused one.
    static std::string Unused(const std::vector<std::uint8_t>& module);
    // "" when every built-in the code reads or writes has a capability the SPIR-V grammar gives it
    // among those the module declares (or they declare along with themselves), else one line per
    // built-in without one. A built-in that is only declared, as the members of the per-vertex
    // blocks are, needs none.
    static std::string Missing(const std::vector<std::uint8_t>& module);
};

} // namespace TestKit
