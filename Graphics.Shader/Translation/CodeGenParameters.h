#pragma once

#include "Graphics.Shader/Translation/TargetGraphicsApi.h"

namespace Shader {
class ILogger;
} // namespace Shader

namespace Shader::StructuredIr {
class ShaderProperties;
} // namespace Shader::StructuredIr

namespace Shader::Translation {

class AttributeUsage;
class HostCapabilities;
class ShaderDefinitions;

// What a code generator gets beside the structured program. Everything it names belongs to the
// translation and outlives the generation.
struct CodeGenParameters {
    const Translation::AttributeUsage& AttributeUsage;
    const ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities& HostCapabilities;
    ILogger& Logger;
    TargetGraphicsApi TargetApi;
};

} // namespace Shader::Translation
