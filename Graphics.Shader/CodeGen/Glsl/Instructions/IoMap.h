/*
 * Declares stateless lookups from an IO variable and its position to a pair of GLSL name and
 * aggregate type. OperandManager::GetNodeDestType uses the type half to tell what a load or atomic
 * on input or output storage yields.
 */
#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::Translation {
class HostCapabilities;
class ShaderDefinitions;
} // namespace Shader::Translation

namespace Shader::CodeGen::Glsl::Instructions {

// GLSL names and types of inputs and outputs.
class IoMap {
public:
    using Variable = std::pair<std::string, Translation::AggregateType>;

    // GetNodeDestType passes location and component as 0 unless the shader definitions call for
    // them, and keeps just the low byte of the returned type.
    static Variable GetGlslVariable(const Translation::ShaderDefinitions& definitions,
                                    const Translation::HostCapabilities& hostCapabilities, IR::IoVariable ioVariable,
                                    std::int32_t location, std::int32_t component, bool isOutput, bool isPerPatch);
    // The same variable can be asked about as input or as output, hence isOutput beside the stage.
    static bool IsPerVertexBuiltIn(ShaderStage stage, IR::IoVariable ioVariable, bool isOutput);
    static Variable GetFragmentOutputColorVariableName(const Translation::ShaderDefinitions& definitions,
                                                       std::int32_t location);
    static Variable GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput);
    static Variable GetSubgroupMaskVariableName(bool supportsShaderBallot, const std::string& cc);
    static Variable GetSubgroupInvocationIdVariableName(bool supportsShaderBallot);
    static Variable GetUserDefinedVariableName(const Translation::ShaderDefinitions& definitions, std::int32_t location,
                                               std::int32_t component, bool isOutput, bool isPerPatch);
};

} // namespace Shader::CodeGen::Glsl::Instructions
