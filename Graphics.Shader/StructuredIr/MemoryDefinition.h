#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::StructuredIr {

// One local or shared memory array; the length counts elements of the element type.
struct MemoryDefinition {
    std::string Name;
    Translation::AggregateType Type = Translation::AggregateType::Invalid;
    std::int32_t ArrayLength = 1;

    MemoryDefinition() = default;
    MemoryDefinition(std::string name, Translation::AggregateType type, std::int32_t arrayLength = 1)
        : Name(std::move(name)), Type(type), ArrayLength(arrayLength) {}

    friend bool operator==(const MemoryDefinition&, const MemoryDefinition&) = default;
};

} // namespace Shader::StructuredIr
