#pragma once

#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::StructuredIr {

// One member of a buffer block. An array member carries the Array flag in its type and its element
// count as length; a runtime-sized array has length 0.
struct StructureField {
    Translation::AggregateType Type = Translation::AggregateType::Invalid;
    std::string Name;
    std::int32_t ArrayLength = 1;

    StructureField() = default;
    StructureField(Translation::AggregateType type, std::string name, std::int32_t arrayLength = 1)
        : Type(type), Name(std::move(name)), ArrayLength(arrayLength) {}

    friend bool operator==(const StructureField&, const StructureField&) = default;
};

} // namespace Shader::StructuredIr
