/*
 * A small value type that pairs a set with a binding, compares by both numbers and can key an
 * unordered container.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Shader {

// A descriptor set and binding; -1 and -1 mean not assigned yet.
struct SetBindingPair {
    std::int32_t SetIndex = -1;
    std::int32_t Binding = -1;

    constexpr SetBindingPair() = default;
    constexpr SetBindingPair(std::int32_t setIndex, std::int32_t binding) : SetIndex(setIndex), Binding(binding) {}

    friend constexpr bool operator==(const SetBindingPair&, const SetBindingPair&) = default;

    // "SetBindingPair { SetIndex = 0, Binding = 3 }"
    std::string ToString() const;
};

} // namespace Shader

template <> struct std::hash<Shader::SetBindingPair> {
    // The casts to 32 bits keep -1 from sign-extending. Set 0, binding 3 hashes to 3; set 1,
    // binding 3 to 0x9E3779B2.
    std::size_t operator()(const Shader::SetBindingPair& pair) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(pair.SetIndex)) * 0x9E3779B1u ^
               static_cast<std::uint32_t>(pair.Binding);
    }
};
