/*
 * Collects the generated GLSL in one string and hands out the inputs of the generation. Text goes
 * in line by line, with EnterScope and LeaveScope moving the indentation that AppendLine puts in
 * front. Function names are settled once in the constructor, so declarations and calls that ask by
 * id get the same name. The context holds references, so the program info and the objects behind
 * the parameters must outlive it.
 */
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"

#include <unordered_set>

namespace Shader::CodeGen::Glsl {

CodeGenContext::CodeGenContext(const StructuredIr::StructuredProgramInfo& info,
                               const Translation::CodeGenParameters& parameters)
    : info_(info), attributeUsage_(parameters.AttributeUsage), definitions_(parameters.Definitions),
      properties_(parameters.Properties), hostCapabilities_(parameters.HostCapabilities), logger_(parameters.Logger),
      targetApi_(parameters.TargetApi) {
    // Function 0 keeps its name unchanged, and "main" is reserved from the start. If functions 2
    // and 5 are both called "Helper", the second becomes "Helper_5"; were that taken too, the
    // suffix would be added again.
    std::unordered_set<std::string> taken{"main"};
    functionNames_.reserve(info.Functions.size());
    for (std::size_t id = 0; id < info.Functions.size(); id++) {
        std::string name = info.Functions[id]->Name();
        if (id > 0) {
            std::string suffix = "_";
            suffix += Common::StringFormat::UDec(id);
            while (!taken.insert(name).second) {
                name.append(suffix);
            }
        }
        functionNames_.push_back(std::move(name));
    }
}

void CodeGenContext::AppendLine() {
    buffer_ += "\r\n";
}

// Indents the start of the text only; line breaks inside it get no indentation.
void CodeGenContext::AppendLine(const std::string& text) {
    buffer_ += indentation_;
    buffer_ += text;
    buffer_ += "\r\n";
}

void CodeGenContext::EnterScope() {
    AppendLine("{");
    // Raised after the brace is written, so the brace stays at the outer level.
    level_++;
    UpdateIndentation();
}

void CodeGenContext::LeaveScope(const std::string& suffix) {
    if (level_ == 0) {
        return;
    }
    // Lowered before the brace is written, so it lines up with its opening one.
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

const std::string& CodeGenContext::GetFunctionName(std::int32_t id) const {
    // Called for its range check, which guards the index below.
    GetFunction(id);
    return functionNames_[static_cast<std::size_t>(id)];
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
