#pragma once

#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/PixelImap.h"
#include "Spv.Generator/SpirvEnums.h"

#include <cstdint>
#include <vector>

namespace Spv {
class Instruction;
}

namespace Shader::StructuredIr {
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Spirv {

class CodeGenContext;

// Everything the generators address by name: buffers, memories, textures and images, inputs and
// outputs (declared once per module), and the parameters and locals of every function. Each
// variable is recorded in the context's maps.
class Declarations {
public:
    // Buffers, memories, textures, images, then inputs and outputs.
    static void DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info);

    // One Function-storage pointer parameter per argument, in-arguments first.
    static void DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function);
    // One Function-storage variable per local, placed after the current label.
    static void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function);

    // Every member and array element takes a multiple of the layout's alignment (16 for std140, 4
    // otherwise) and follows the previous one directly.
    static void DeclareBuffers(CodeGenContext& context, const StructuredIr::ShaderProperties::BufferMap& buffers,
                               bool isBuffer);
    // A second, 64-bit view of each storage buffer that a 64-bit compare-and-swap works on.
    static void DeclareStorageBuffers64(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
    static void DeclareMemories(CodeGenContext& context, const StructuredIr::ShaderProperties::MemoryMap& memories,
                                bool isShared);
    static void DeclareSamplers(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& samplers);
    static void DeclareImages(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& images,
                              const StructuredIr::StructuredProgramInfo& info);

    static void DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
    static void DeclareInputOrOutput(CodeGenContext& context, const StructuredIr::IoDefinition& ioDefinition,
                                     bool isOutput, bool isPerPatch, Translation::PixelImap iq,
                                     std::int32_t firstLocation);
    // "gl_in" (every vertex stage but the vertex shader) and the output "gl_PerVertex" block.
    static void DeclarePerVertexBlock(CodeGenContext& context);
    // A fresh "gl_PerVertex" structure, never shared with another declaration.
    static Spv::Instruction* CreatePerVertexStructType(CodeGenContext& context);

    static Spv::Enums::Dim GetDim(SamplerType type);
    static Spv::Enums::ImageFormat GetImageFormat(TextureFormat format);

private:
    static void DeclareParameters(CodeGenContext& context, const std::vector<Translation::AggregateType>& argTypes,
                                  std::int32_t argIndex);
};

} // namespace Shader::CodeGen::Spirv
