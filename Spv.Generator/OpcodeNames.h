#pragma once

#include <string>

#include "Spv.Generator/SpirvEnums.h"

namespace Spv {

// Published names of the SPIR-V opcodes, for debug texts.
class OpcodeNames {
public:
    // The name ("OpTypeInt"), or the decimal value for an opcode without one.
    static std::string Get(Enums::Op opcode);
};

} // namespace Spv
