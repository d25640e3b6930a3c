/*
 * Gives transform-feedback lookups a small value key that compares by all three fields and hashes
 * by packing them into one word. The hash specialization at the end forwards to the key's own
 * function, so standard unordered containers can use the type directly.
 */
#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Shader::Translation {

// Key of the transform-feedback map: an input or output variable, location and component.
struct TransformFeedbackVariable {
    IR::IoVariable IoVariable = IR::IoVariable::Invalid;
    std::int32_t Location = 0;
    std::int32_t Component = 0;

    constexpr TransformFeedbackVariable() = default;
    constexpr TransformFeedbackVariable(IR::IoVariable ioVariable, std::int32_t location = 0,
                                        std::int32_t component = 0)
        : IoVariable(ioVariable), Location(location), Component(component) {}

    friend constexpr bool operator==(const TransformFeedbackVariable&, const TransformFeedbackVariable&) = default;

    // io variable | location << 8 | component << 16
    constexpr std::size_t Hash() const noexcept {
        // Location 2 and component 1 give 0x10200 with the variable's number OR-ed into the low
        // bits. Wider values overlap and merely collide, since equality still compares the fields.
        return static_cast<std::size_t>(static_cast<std::uint32_t>(IoVariable) |
                                        (static_cast<std::uint32_t>(Location) << 8) |
                                        (static_cast<std::uint32_t>(Component) << 16));
    }

    // "Position.0.0"
    std::string ToString() const;
};

} // namespace Shader::Translation

template <> struct std::hash<Shader::Translation::TransformFeedbackVariable> {
    std::size_t operator()(const Shader::Translation::TransformFeedbackVariable& v) const noexcept { return v.Hash(); }
};
