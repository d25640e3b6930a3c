#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"

#include "Common/Exception.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"

namespace Shader::CodeGen::Glsl {

CodeGenContext::CodeGenContext(const StructuredIr::StructuredProgramInfo& info,
                               const Translation::CodeGenParameters& parameters)
    : info_(info), attributeUsage_(parameters.AttributeUsage), definitions_(parameters.Definitions),
      properties_(parameters.Properties), hostCapabilities_(parameters.HostCapabilities), logger_(parameters.Logger),
      targetApi_(parameters.TargetApi) {}

void CodeGenContext::AppendLine() {
    buffer_ += "\r\n";
}

void CodeGenContext::AppendLine(const std::string& text) {
    buffer_ += indentation_;
    buffer_ += text;
    buffer_ += "\r\n";
}

void CodeGenContext::EnterScope() {
    AppendLine("{");
    level_++;
    UpdateIndentation();
}

void CodeGenContext::LeaveScope(const std::string& suffix) {
    if (level_ == 0) {
        return;
    }
    level_--;
    UpdateIndentation();
    AppendLine("}" + suffix);
}

StructuredIr::StructuredFunction* CodeGenContext::GetFunction(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= info_.Functions.size()) {
        throw Common::ArgumentOutOfRangeException();
    }
    return info_.Functions[static_cast<std::size_t>(id)];
}

std::string CodeGenContext::GetIndentation(std::int32_t level) {
    std::string indentation;
    for (std::int32_t i = 0; i < level; i++) {
        indentation += Tab;
    }
    return indentation;
}

void CodeGenContext::UpdateIndentation() {
    indentation_ = GetIndentation(level_);
}

} // namespace Shader::CodeGen::Glsl
