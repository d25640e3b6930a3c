#pragma once

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Binds bindless texture and image accesses whose handle can be traced to constant-buffer
// words. Not done yet: the IR is left as it is.
class BindlessElimination {
public:
    static void RunPass(IR::BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
};

} // namespace Shader::Translation::Optimizations
