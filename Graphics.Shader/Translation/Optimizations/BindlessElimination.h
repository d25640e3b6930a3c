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

// Binds bindless texture and image accesses. A handle traced back to one constant-buffer word,
// or to a texture word and a sampler word combined by masks, a shift or a constant, becomes an
// ordinary binding under a packed handle word. A handle read from a constant buffer, an input
// or a storage buffer in a way that cannot be traced indexes fixed 32-entry texture and sampler
// arrays with its bit fields (images alone where the target has no separate samplers). Anything
// else is logged through the accessor and replaced by zeros.
class BindlessElimination {
public:
    static void RunPass(IR::BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                        bool separateSamplers = true);
};

} // namespace Shader::Translation::Optimizations
