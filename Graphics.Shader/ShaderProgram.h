#pragma once

#include "Graphics.Shader/ShaderProgramInfo.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Shader {

// The library's result: the program information and either the GLSL text or the SPIR-V bytes.
class ShaderProgram {
public:
    ShaderProgram(ShaderProgramInfo info, Translation::TargetLanguage language, std::string code)
        : info_(std::move(info)), language_(language), code_(std::move(code)) {}
    ShaderProgram(ShaderProgramInfo info, Translation::TargetLanguage language, std::vector<std::uint8_t> binaryCode)
        : info_(std::move(info)), language_(language), binaryCode_(std::move(binaryCode)) {}

    const ShaderProgramInfo& Info() const noexcept { return info_; }
    Translation::TargetLanguage Language() const noexcept { return language_; }

    // The GLSL source, absent for a binary program.
    const std::optional<std::string>& Code() const noexcept { return code_; }
    // The SPIR-V module, absent for a text program.
    const std::optional<std::vector<std::uint8_t>>& BinaryCode() const noexcept { return binaryCode_; }

private:
    ShaderProgramInfo info_;
    Translation::TargetLanguage language_;
    std::optional<std::string> code_;
    std::optional<std::vector<std::uint8_t>> binaryCode_;
};

} // namespace Shader
