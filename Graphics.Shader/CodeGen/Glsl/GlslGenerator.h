#pragma once

#include "Common/Exception.h"

#include <string>

namespace Shader::StructuredIr {
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::Translation {
struct CodeGenParameters;
} // namespace Shader::Translation

namespace Shader::CodeGen::Glsl {

// Placeholder until the GLSL generator is written: asking for GLSL fails instead of yielding an
// empty program.
class GlslGenerator {
public:
    static std::string Generate(StructuredIr::StructuredProgramInfo& /*info*/,
                                const Translation::CodeGenParameters& /*parameters*/) {
        throw Common::NotImplementedException("Glsl");
    }
};

} // namespace Shader::CodeGen::Glsl
