#pragma once

namespace Shader::Translation::Transforms {

// Placeholder until this transform pass is written: the pass driver leaves the IR unchanged.
class TexturePass {};

} // namespace Shader::Translation::Transforms
