#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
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
class ShaderDefinitions;

// What the optimizer and every transform pass get for one function. Built once per function and
// passed by value; everything it names belongs to the translation. The used features are the one
// variable of the translation: a flag a pass adds is seen by every later pass and function.
struct TransformContext {
    HelperFunctionManager& Hfm;
    // The function's blocks, entry first.
    std::span<IR::BasicBlock* const> Blocks;
    const ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    IGpuAccessor& GpuAccessor;
    Translation::TargetLanguage TargetLanguage;
    TargetGraphicsApi TargetApi;
    ShaderStage Stage;
    FeatureFlags& UsedFeatures;
};

} // namespace Shader::Translation
