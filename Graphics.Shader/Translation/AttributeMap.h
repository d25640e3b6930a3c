#pragma once

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {

class EmitterContext;
class ShaderDefinitions;

// The attribute space of Maxwell shaders: a byte offset names the same input or output in every
// stage. The table turns an offset into an IR variable with its type and the stages that may read
// or write it, and writes the load or store for it. Built once on first use, read-only after.
class AttributeMap {
public:
    // Bit s is ShaderStage value s.
    enum class StagesMask : std::uint8_t {
        None = 0,
        Vertex = 1 << 1,
        TessellationControl = 1 << 2,
        TessellationEvaluation = 1 << 3,
        Geometry = 1 << 4,
        Fragment = 1 << 5,
    };

    struct AttributeEntry {
        // The first offset of the table row the key belongs to.
        std::int32_t BaseOffset = 0;
        AggregateType Type = AggregateType::Invalid;
        IR::IoVariable IoVariable = IR::IoVariable::Invalid;
        StagesMask InputMask = StagesMask::None;
        StagesMask OutputMask = StagesMask::None;
    };

    // 1 to 4 from the vector size; an array counts its element type only.
    static std::int32_t GetElementCount(AggregateType type) noexcept;

    // Null when the offset is not a key of that map.
    static const AttributeEntry* FindAttribute(std::int32_t offset) noexcept;
    static const AttributeEntry* FindPerPatchAttribute(std::int32_t offset) noexcept;

    // The value at the offset, or the constant 0 (with a log line) when the offset is unknown,
    // not readable in this stage or refused by the host. primVertex may be null.
    static IR::Operand* GenerateAttributeLoad(EmitterContext& context, IR::Operand* primVertex, std::int32_t offset,
                                              bool isOutput, bool isPerPatch);
    // Stores value at the offset; logs and stores nothing under the conditions of a failed load.
    static void GenerateAttributeStore(EmitterContext& context, std::int32_t offset, bool isPerPatch,
                                       IR::Operand* value);

    static bool IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage, IR::IoVariable ioVariable);

    // The output variable written at the offset in the definitions' stage, Invalid when there is
    // none; location is the user attribute (0 for the rest).
    static IR::IoVariable GetIoVariable(const ShaderDefinitions& definitions, std::int32_t offset,
                                        std::int32_t& location);

    // Inputs of the stages whose inputs are indexed by vertex; never outputs.
    static bool HasPrimitiveVertex(ShaderStage stage, bool isOutput) noexcept;
};

MORVANE_ENUM_FLAGS(AttributeMap::StagesMask)

} // namespace Shader::Translation
