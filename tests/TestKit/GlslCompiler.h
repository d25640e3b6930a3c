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
    // The same for Vulkan, keeping the module the compiler writes.
    static std::string CompileToSpirv(const std::string& text, Shader::ShaderStage stage,
                                      std::vector<std::uint8_t>& module);

private:
    static std::string Run(const std::string& text, Shader::ShaderStage stage, bool vulkan,
                           std::vector<std::uint8_t>* module);
};

} // namespace TestKit
