#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Spv.Generator/SpirvEnums.h"

#include <cstdint>

namespace Shader::CodeGen::Spirv {

// How inputs and outputs map onto SPIR-V built-ins and shapes.
class IoMap {
public:
    struct BuiltInInfo {
        Spv::Enums::BuiltIn BuiltIn;
        // Invalid when the variable has no built-in.
        Translation::AggregateType Type;
    };

    static BuiltInInfo GetSpirvBuiltIn(IR::IoVariable ioVariable);

    // The length of a variable whose type has the array flag.
    static std::int32_t GetSpirvBuiltInArrayLength(IR::IoVariable ioVariable);

    // An input that exists once per vertex of the input primitive (and is declared as an array).
    static bool IsPerVertex(IR::IoVariable ioVariable, ShaderStage stage, bool isOutput);

    // Whether the per-vertex block of that storage is an array with one element per vertex.
    static bool IsPerVertexArrayBuiltIn(IR::StorageKind storageKind, ShaderStage stage);

    // The member of the per-vertex block; ArgumentException for a variable that is not in it.
    static std::int32_t GetPerVertexStructFieldIndex(IR::IoVariable ioVariable);
};

} // namespace Shader::CodeGen::Spirv
