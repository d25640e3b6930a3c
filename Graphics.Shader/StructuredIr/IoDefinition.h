#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Shader::StructuredIr {

// One input or output that a program touches, compared by value.
struct IoDefinition {
    IR::StorageKind StorageKind = IR::StorageKind::None;
    IR::IoVariable IoVariable = IR::IoVariable::Invalid;
    // 0 unless the variable is per location.
    std::int32_t Location = 0;
    // 0 unless a single component is declared on its own.
    std::int32_t Component = 0;

    constexpr IoDefinition() = default;
    constexpr IoDefinition(IR::StorageKind storageKind, IR::IoVariable ioVariable, std::int32_t location = 0,
                           std::int32_t component = 0)
        : StorageKind(storageKind), IoVariable(ioVariable), Location(location), Component(component) {}

    friend constexpr bool operator==(const IoDefinition&, const IoDefinition&) = default;

    // storage kind | variable << 8 | location << 16 | component << 24.
    constexpr std::int32_t GetHashCode() const noexcept {
        std::uint32_t hash = static_cast<std::uint32_t>(StorageKind) | static_cast<std::uint32_t>(IoVariable) << 8 |
                             static_cast<std::uint32_t>(Location) << 16 | static_cast<std::uint32_t>(Component) << 24;
        return static_cast<std::int32_t>(hash);
    }

    // "Output.UserDefined.1.0"
    std::string ToString() const;
};

} // namespace Shader::StructuredIr

template <> struct std::hash<Shader::StructuredIr::IoDefinition> {
    std::size_t operator()(const Shader::StructuredIr::IoDefinition& definition) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(definition.GetHashCode()));
    }
};
