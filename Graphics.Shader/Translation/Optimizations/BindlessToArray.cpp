#include "Graphics.Shader/Translation/Optimizations/BindlessToArray.h"

namespace Shader::Translation::Optimizations {

void BindlessToArray::RunPassOgl(IR::BasicBlock* /*block*/, ResourceManager& /*resourceManager*/) {}

void BindlessToArray::RunPass(IR::BasicBlock* /*block*/, ResourceManager& /*resourceManager*/,
                              IGpuAccessor& /*gpuAccessor*/) {}

} // namespace Shader::Translation::Optimizations
