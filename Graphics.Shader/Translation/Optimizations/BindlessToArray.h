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

// Turns bindless accesses whose handle is indexed out of a constant buffer into texture array
// accesses. Not done yet: the IR is left as it is.
class BindlessToArray {
public:
    static void RunPassOgl(IR::BasicBlock* block, ResourceManager& resourceManager);
    static void RunPass(IR::BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
};

} // namespace Shader::Translation::Optimizations
