#pragma once

#include "Graphics.Shader/ShaderStage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

// The reference GLSL compiler (glslang) run over a shader text of a stage, for Vulkan (SPIR-V
// output for Vulkan 1.1) or for OpenGL (GLSL validation only).
class GlslCompiler {
public:
    // "" when the compiler accepts the text, else its output.
    static std::string Compile(const std::string& text, Shader::ShaderStage stage, bool vulkan);
    // As Compile for Vulkan; the module's bytes go to `module` when the compiler accepts the text.
    static std::string CompileForVulkan(const std::string& text, Shader::ShaderStage stage,
                                        std::vector<std::uint8_t>& module);
};

} // namespace TestKit
