#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/TransformFeedbackOutput.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace Shader::Decoders {
class Block;
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {

class AttributeUsage;
class EmitterContext;
class ResourceManager;
class ShaderDefinitions;
class ShaderHeader;
class TranslatorContext;

// The library's entry: decodes a shader into a translator context, and turns the decoded
// program into one IR operation list per function when that context is translated.
class Translator {
public:
    // The operations emitted for one function, in emission order.
    struct FunctionCode {
        std::vector<IR::Operation*> Code;
    };

    // Reads the program header (graphics) or the local size (compute), builds the definitions
    // and decodes the code, which starts 80 bytes after the address for a graphics shader and at
    // the address for a compute shader. Failures of the accessor or the decoder propagate.
    static std::unique_ptr<TranslatorContext> DecodeShader(std::uint64_t address, IGpuAccessor& gpuAccessor,
                                                           TranslationOptions options);

    static ShaderDefinitions CreateGraphicsDefinitions(IGpuAccessor& gpuAccessor, const ShaderHeader& header);
    static ShaderDefinitions CreateComputeDefinitions(IGpuAccessor& gpuAccessor);

    // Absent unless the host captures this shader's outputs; the vector map is then 0.
    static std::optional<std::vector<TransformFeedbackOutput>> GetTransformFeedbackOutputs(IGpuAccessor& gpuAccessor,
                                                                                           std::uint64_t& vecMap);

    // Bytes: local memory low and high sizes plus the call/return stack size / 32.
    static std::int32_t GetLocalMemorySize(const ShaderHeader& header);

    // Numbers the functions (the main function gets id 0) and emits each one; the result is
    // indexed by function id. The caller's IR arena scope must be open.
    static std::vector<FunctionCode> EmitShader(TranslatorContext& translatorContext, ResourceManager& resourceManager,
                                                Decoders::DecodedProgram& program, bool vertexAsCompute,
                                                bool initializeOutputs, std::int32_t& initializationOperations);

    // Gives the outputs a defined value before the shader body runs.
    static void EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                                          IGpuAccessor& gpuAccessor, ShaderStage stage);
    static void InitializeVertexOutputs(EmitterContext& context);
    static void InitializeOutputComponent(EmitterContext& context, std::int32_t location, std::int32_t component,
                                          bool isPerPatch);

    // Emits the block's instructions, each wrapped in its guard predicate.
    static void EmitOps(EmitterContext& context, Decoders::Block& block);
};

} // namespace Shader::Translation
