#include "Graphics.Shader/Translation/Optimizations/BindlessElimination.h"

namespace Shader::Translation::Optimizations {

void BindlessElimination::RunPass(IR::BasicBlock* /*block*/, ResourceManager& /*resourceManager*/,
                                  IGpuAccessor& /*gpuAccessor*/) {}

} // namespace Shader::Translation::Optimizations
