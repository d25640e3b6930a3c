#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "Spv.Generator/SpirvEnums.h"

namespace Shader::CodeGen::Spirv {

class EnumConversion {
public:
    // ArgumentException for a value that is not a stage.
    static Spv::Enums::ExecutionModel Convert(ShaderStage stage);
};

} // namespace Shader::CodeGen::Spirv
