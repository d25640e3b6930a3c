#pragma once

#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Shader::IR {

// A machine register: index within its register file. The key of register operands, SSA
// renaming and register usage.
struct Register {
    // General register 255 always reads 0; predicate 7 always reads true.
    static constexpr std::int32_t ZeroIndex = 255;
    static constexpr std::int32_t PredicateTrueIndex = 7;

    // The condition flags, as flag register indexes.
    static constexpr std::int32_t FlagZero = 0;
    static constexpr std::int32_t FlagNegative = 1;
    static constexpr std::int32_t FlagCarry = 2;
    static constexpr std::int32_t FlagOverflow = 3;

    std::int32_t Index = 0;
    RegisterType Type = RegisterType::Flag;

    constexpr Register() = default;
    constexpr Register(std::int32_t index, RegisterType type) : Index(index), Type(type) {}

    constexpr bool IsRZ() const noexcept { return Type == RegisterType::Gpr && Index == ZeroIndex; }
    constexpr bool IsPT() const noexcept { return Type == RegisterType::Predicate && Index == PredicateTrueIndex; }

    friend constexpr bool operator==(const Register&, const Register&) = default;

    // Low 16 bits of the index, low 16 bits of the type above them.
    constexpr std::size_t Hash() const noexcept {
        return static_cast<std::size_t>((static_cast<std::uint32_t>(Index) & 0xFFFFu) |
                                        ((static_cast<std::uint32_t>(Type) & 0xFFFFu) << 16));
    }
};

} // namespace Shader::IR

template <> struct std::hash<Shader::IR::Register> {
    std::size_t operator()(const Shader::IR::Register& r) const noexcept { return r.Hash(); }
};
