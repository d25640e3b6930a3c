#pragma once

#include "Graphics.Shader/ShaderStage.h"

#include <string>

namespace TestKit {

// The reference GLSL compiler (glslang) run over a shader text of a stage, for Vulkan (SPIR-V
// output for Vulkan 1.1) or for OpenGL (GLSL validation only).
class GlslCompiler {
public:
    // "" when the compiler accepts the text, else its output.
    static std::string Compile(const std::string& text, Shader::ShaderStage stage, bool vulkan);
};

} // namespace TestKit
