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

// Turns bindless accesses whose handle is read out of a constant buffer at a register index (a
// table of handles) into accesses of a texture array indexed by the handle's position.
class BindlessToArray {
public:
    // OpenGL: tables in constant buffer 2, four entries.
    static void RunPassOgl(IR::BasicBlock* block, ResourceManager& resourceManager);
    // Other APIs: tables in any constant buffer, 32 entries, optionally combined with a sampler
    // word from another constant-buffer word.
    static void RunPass(IR::BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
};

} // namespace Shader::Translation::Optimizations
