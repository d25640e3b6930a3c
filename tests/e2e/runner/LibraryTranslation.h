#pragma once

#include "ShaderExecution.h"

namespace Shader {
class IGpuAccessor;
}

namespace E2e {

// Translates through the shader library with an accessor of the caller's, for what the tool never
// asks for: host state it does not report, or a vertex or geometry program run as compute.
class LibraryTranslation {
public:
    // The module and the result file the tool would write for it. Library failures throw
    // std::runtime_error with the failure's report.
    static Translation Translate(Shader::IGpuAccessor& accessor, bool debug, bool vertexAsCompute = false);
    // The program printed as GLSL for Vulkan and compiled by glslang, with the result file the tool
    // would write for it. A text that glslang rejects throws std::runtime_error with its report.
    // A compute program's code has no header to name its stage, so the caller says so.
    static Translation TranslateGlsl(Shader::IGpuAccessor& accessor, bool debug, bool compute = false);
};

} // namespace E2e
