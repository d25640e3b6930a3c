#include "Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

namespace Shader::Translation::Optimizations {

void GlobalToStorage::RunPass(HelperFunctionManager& /*hfm*/, std::span<IR::BasicBlock* const> /*blocks*/,
                              ResourceManager& /*resourceManager*/, IGpuAccessor& /*gpuAccessor*/,
                              TargetLanguage /*targetLanguage*/) {}

} // namespace Shader::Translation::Optimizations
