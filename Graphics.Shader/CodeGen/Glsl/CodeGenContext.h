#pragma once

#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shader {
class ILogger;
}

namespace Shader::StructuredIr {
class ShaderProperties;
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::Translation {
class AttributeUsage;
struct CodeGenParameters;
class HostCapabilities;
class ShaderDefinitions;
} // namespace Shader::Translation

namespace Shader::CodeGen::Glsl {

// The state of one GLSL generation and the buffer all of its text goes to. Lines always end in
// CR LF and indentation is four blanks a level, whatever the platform.
class CodeGenContext {
public:
    static constexpr const char* Tab = "    ";

    CodeGenContext(const StructuredIr::StructuredProgramInfo& info, const Translation::CodeGenParameters& parameters);
    CodeGenContext(const CodeGenContext&) = delete;
    CodeGenContext& operator=(const CodeGenContext&) = delete;

    StructuredIr::StructuredFunction* CurrentFunction = nullptr;

    const StructuredIr::StructuredProgramInfo& Info() const noexcept { return info_; }
    const Translation::AttributeUsage& AttributeUsage() const noexcept { return attributeUsage_; }
    const Translation::ShaderDefinitions& Definitions() const noexcept { return definitions_; }
    const StructuredIr::ShaderProperties& Properties() const noexcept { return properties_; }
    const Translation::HostCapabilities& HostCapabilities() const noexcept { return hostCapabilities_; }
    ILogger& Logger() const noexcept { return logger_; }
    Glsl::OperandManager& Operands() noexcept { return operandManager_; }
    Translation::TargetGraphicsApi TargetApi() const noexcept { return targetApi_; }
    std::int32_t Level() const noexcept { return level_; }

    void AppendLine();
    void AppendLine(const std::string& text);
    void EnterScope();
    void LeaveScope(const std::string& suffix = "");

    // ArgumentOutOfRangeException outside the program's function list.
    StructuredIr::StructuredFunction* GetFunction(std::int32_t id) const;
    // The name a function is declared and called by: its own, with "_<id>" added when an earlier
    // function took it (helpers generated for different callers may share one).
    const std::string& GetFunctionName(std::int32_t id) const;

    static std::string GetIndentation(std::int32_t level);

    const std::string& GetCode() const noexcept { return buffer_; }

private:
    void UpdateIndentation();

    const StructuredIr::StructuredProgramInfo& info_;
    const Translation::AttributeUsage& attributeUsage_;
    const Translation::ShaderDefinitions& definitions_;
    const StructuredIr::ShaderProperties& properties_;
    const Translation::HostCapabilities& hostCapabilities_;
    ILogger& logger_;
    Glsl::OperandManager operandManager_;
    std::vector<std::string> functionNames_;
    std::string buffer_;
    std::string indentation_;
    Translation::TargetGraphicsApi targetApi_;
    std::int32_t level_ = 0;
};

} // namespace Shader::CodeGen::Glsl
