/*
 * Chooses the GLSL call that opens or closes a fragment shader's ordered section from the host's
 * capabilities, preferring the ARB interlock over the Intel ordering extension.
 */
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenFSI.h"

#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

namespace Shader::CodeGen::Glsl::Instructions {

std::optional<std::string> InstGenFSI::FSIBegin(CodeGenContext& context) {
    if (context.HostCapabilities().HasFragmentInterlock) {
        return "beginInvocationInterlockARB()";
    }
    if (context.HostCapabilities().HasFragmentOrderingIntel) {
        return "beginFragmentShaderOrderingINTEL()";
    }
    return std::nullopt;
}

std::optional<std::string> InstGenFSI::FSIEnd(CodeGenContext& context) {
    if (context.HostCapabilities().HasFragmentInterlock) {
        return "endInvocationInterlockARB()";
    }
    // The Intel extension has only a begin call, so its section closes with no text.
    return std::nullopt;
}

} // namespace Shader::CodeGen::Glsl::Instructions
