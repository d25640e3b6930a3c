#pragma once

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Instructions {

// The emitters of the Maxwell instructions, one per encoding form, declared from the instruction
// table's rows that bind them; each turns the context's current instruction into IR. A new form
// is a new row there and a definition in the family's file.
#define MORVANE_INST(pattern, name, emitter, props) void emitter(Translation::EmitterContext& context);
#include "Graphics.Shader/Decoders/InstTable.def"
#undef MORVANE_INST

} // namespace Shader::Instructions
