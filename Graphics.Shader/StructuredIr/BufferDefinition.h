/*
 * Plain value type that joins a block's member structure to the set and binding it occupies and
 * the packing its members follow.
 */
#pragma once

#include "Graphics.Shader/StructuredIr/BufferPacking.h"
#include "Graphics.Shader/StructuredIr/StructureType.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Shader::StructuredIr {

// One uniform or storage block a shader declares.
struct BufferDefinition {
    std::string Name;
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    BufferPacking Layout = BufferPacking::Std140;
    StructureType Type;

    BufferDefinition() = default;
    BufferDefinition(std::string name, std::int32_t set, std::int32_t binding, BufferPacking layout, StructureType type)
        : Name(std::move(name)), Set(set), Binding(binding), Layout(layout), Type(std::move(type)) {}

    // Memberwise comparison: a differing name alone makes two definitions unequal, even at the
    // same set and binding.
    friend bool operator==(const BufferDefinition&, const BufferDefinition&) = default;
};

} // namespace Shader::StructuredIr
