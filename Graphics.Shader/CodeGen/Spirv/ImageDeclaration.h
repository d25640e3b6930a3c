#pragma once

#include <cstdint>

namespace Spv {
class Instruction;
}

namespace Shader::CodeGen::Spirv {

// A declared storage image; see SamplerDeclaration for the pointer type and the indexed flag.
struct ImageDeclaration {
    Spv::Instruction* ImageType = nullptr;
    Spv::Instruction* ImagePointerType = nullptr;
    Spv::Instruction* Image = nullptr;
    bool IsIndexed = false;
    std::int32_t Length = 1;
};

} // namespace Shader::CodeGen::Spirv
