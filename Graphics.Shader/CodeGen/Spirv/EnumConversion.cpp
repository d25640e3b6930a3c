/*
 * Maps each shader stage to the SPIR-V execution model of its entry point, and throws for a value
 * outside the six stages.
 */
#include "Graphics.Shader/CodeGen/Spirv/EnumConversion.h"

#include "Common/Exception.h"

namespace Shader::CodeGen::Spirv {

using Spv::Enums::ExecutionModel;

ExecutionModel EnumConversion::Convert(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Compute:
        return ExecutionModel::GLCompute;
    case ShaderStage::Vertex:
        return ExecutionModel::Vertex;
    case ShaderStage::TessellationControl:
        return ExecutionModel::TessellationControl;
    case ShaderStage::TessellationEvaluation:
        return ExecutionModel::TessellationEvaluation;
    case ShaderStage::Geometry:
        return ExecutionModel::Geometry;
    case ShaderStage::Fragment:
        return ExecutionModel::Fragment;
    // Throwing stops a bad value here, before it can end up in a module as a wrong model.
    default:
        throw Common::ArgumentException("Invalid shader stage \"" + ToString(stage) + "\".");
    }
}

} // namespace Shader::CodeGen::Spirv
