#pragma once

namespace Shader::Translation {
class EmitterContext;
} // namespace Shader::Translation

namespace Shader::Decoders {

// Turns the context's current instruction into IR.
using InstEmitter = void (*)(Shader::Translation::EmitterContext& context);

} // namespace Shader::Decoders
