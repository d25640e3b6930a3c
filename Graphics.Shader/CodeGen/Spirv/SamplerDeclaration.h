#pragma once

#include <cstdint>

namespace Spv {
class Instruction;
}

namespace Shader::CodeGen::Spirv {

// A declared texture (or separate sampler). The element pointer type points at one element of an
// array variable; Indexed is set when the variable is such an array (length other than 1), whose
// length is Length (0 for a runtime array).
struct SamplerDeclaration {
    Spv::Instruction* ImageType = nullptr;
    Spv::Instruction* SampledImageType = nullptr;
    Spv::Instruction* ImagePointerType = nullptr;
    Spv::Instruction* Image = nullptr;
    bool IsIndexed = false;
    std::int32_t Length = 1;
};

} // namespace Shader::CodeGen::Spirv
