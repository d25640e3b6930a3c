/*
 * Builds the text that surrounds the statements of a GLSL shader: global declarations ahead of
 * every function, and local variables inside each one. The methods are static and keep nothing
 * themselves; the CodeGenContext passed to each call carries the shared state. GlslGenerator calls
 * Declare once before it prints any function, then DeclareLocals once per function body.
 */
#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shader::StructuredIr {
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::CodeGen::Glsl {

class CodeGenContext;

// The head of a GLSL shader (version, extensions, resources, stage layouts, attributes, helper
// functions) and the locals at the top of each function body.
class Declarations {
public:
    // The generator calls this before it checks that the program has a function, so info.Functions
    // may still be empty here.
    static void Declare(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
    // Has to run just after the function's scope is opened, so that the locals precede the first
    // statement using them.
    static void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function);
    // ArgumentException for array types and combinations GLSL has no name for.
    static std::string GetVarTypeName(const CodeGenContext& context, Translation::AggregateType type, bool precise);

    // A second, 64-bit view of each storage buffer that a 64-bit compare-and-swap works on.
    static void DeclareStorageBuffers64(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
    static void DeclareBuffers(CodeGenContext& context, const StructuredIr::ShaderProperties::BufferMap& buffers,
                               const std::string& storage);
    static void DeclareMemories(CodeGenContext& context, const StructuredIr::ShaderProperties::MemoryMap& memories,
                                bool isShared);
    static void DeclareSamplers(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& textures);
    static void DeclareImages(CodeGenContext& context, const StructuredIr::ShaderProperties::TextureMap& images);
    // GLSL needs a function declared before it is called, so helpers used by the bodies belong in
    // the head.
    static void AppendHelperFunction(CodeGenContext& context, const std::string& path);

    using IoDefinitions = std::vector<StructuredIr::IoDefinition>;
    static void DeclareInputAttributes(CodeGenContext& context, const IoDefinitions& inputs);
    static void DeclareOutputAttributes(CodeGenContext& context, const IoDefinitions& outputs);
    static void DeclareInputAttributesPerPatch(CodeGenContext& context, const IoDefinitions& inputs);
    static void DeclareOutputAttributesPerPatch(CodeGenContext& context, const IoDefinitions& outputs);
    static void DeclareInputAttribute(CodeGenContext& context, std::int32_t location, std::int32_t component);
    static void DeclareOutputAttribute(CodeGenContext& context, std::int32_t location, std::int32_t component);
    static void DeclareInputAttributePerPatch(CodeGenContext& context, std::int32_t index);
    static void DeclareOutputAttributePerPatch(CodeGenContext& context, std::int32_t index);
    // Dual-source blending puts two outputs at one location, told apart by index 0 and 1.
    static void DeclareOutputDualSourceBlendAttribute(CodeGenContext& context, std::int32_t location);
    // Depends on direction as well as stage: in GLSL, geometry inputs are per-vertex arrays but
    // geometry outputs are not.
    static bool IsArrayAttributeGlsl(ShaderStage stage, bool isOutput);
    static bool IsUserDefinedOutput(ShaderStage stage, const StructuredIr::IoDefinition& definition);
};

} // namespace Shader::CodeGen::Glsl
