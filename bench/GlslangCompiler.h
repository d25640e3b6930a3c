#pragma once

#include "Graphics.Shader/ShaderStage.h"

#include <string>

namespace Bench {

// The reference front end, in process: parses, links and writes SPIR-V for one GLSL source.
// Built only when glslang's development files are present.
class GlslangCompiler {
public:
    GlslangCompiler();
    ~GlslangCompiler();
    GlslangCompiler(const GlslangCompiler&) = delete;
    GlslangCompiler& operator=(const GlslangCompiler&) = delete;

    static bool Available();

    // Empty on success, otherwise the compiler's log.
    std::string Compile(const std::string& source, Shader::ShaderStage stage);
};

} // namespace Bench
