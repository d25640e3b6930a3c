#pragma once

#include "ShaderExecution.h"

#include <string>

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
    // The CPU device lacks the ARB ballot extension that the text declares for its subgroup reads.
    // A text whose one such read is the lane index gets it under the core subgroup name, which is
    // the same lane; anything else of that extension then fails to compile rather than to run.
    static std::string WithCoreSubgroupLane(std::string text);
};

} // namespace E2e
