#pragma once

#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <span>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {
class HelperFunctionManager;
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Rewrites global memory accesses into storage buffer accesses. Not done yet: the IR is left
// as it is, so global memory operations reach the code generators unchanged.
class GlobalToStorage {
public:
    static void RunPass(HelperFunctionManager& hfm, std::span<IR::BasicBlock* const> blocks,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage);
};

} // namespace Shader::Translation::Optimizations
