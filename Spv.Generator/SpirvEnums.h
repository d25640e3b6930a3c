#pragma once

// The SPIR-V enumerations (opcodes, capabilities, decorations, storage classes, ...) and the
// GLSL.std.450 instruction numbers, with the values of the published registry headers. The
// registry's own namespace is `spv`; inside the module builder they are reached as
// `Spv::Enums`.
#include <spirv/unified1/GLSL.std.450.h>
#include <spirv/unified1/spirv.hpp11>

namespace Spv {

namespace Enums = ::spv;

} // namespace Spv
