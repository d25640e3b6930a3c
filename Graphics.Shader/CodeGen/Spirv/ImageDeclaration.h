#pragma once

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
};

} // namespace Shader::CodeGen::Spirv
