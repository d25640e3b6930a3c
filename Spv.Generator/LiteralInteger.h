#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "Spv.Generator/IntegerType.h"

namespace Spv {

// A numeric literal operand: a bit pattern, what it was made from, and how many words it takes.
// The kind is part of its identity, so every literal names its kind where it is made; there are
// deliberately no implicit conversions from numbers.
class LiteralInteger {
public:
    // Only for containers and pools: the one-word UInt32 0.
    constexpr LiteralInteger() = default;

    static constexpr LiteralInteger FromInt32(std::int32_t value) {
        return LiteralInteger(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), IntegerType::Int32, 1);
    }
    static constexpr LiteralInteger FromUInt32(std::uint32_t value) {
        return LiteralInteger(value, IntegerType::UInt32, 1);
    }
    static constexpr LiteralInteger FromFloat(float value) {
        return LiteralInteger(std::bit_cast<std::uint32_t>(value), IntegerType::Float32, 1);
    }
    static constexpr LiteralInteger FromDouble(double value) {
        return LiteralInteger(std::bit_cast<std::uint64_t>(value), IntegerType::Float64, 2);
    }
    static constexpr LiteralInteger FromBool(bool value) {
        return LiteralInteger(value ? 1u : 0u, IntegerType::Int32, 1);
    }
    // A SPIR-V enumeration value (decoration, storage class, mask, ...), as the one-word Int32
    // literal the registry's 32-bit enumerations become.
    template <typename E>
    requires std::is_enum_v<E>
    static constexpr LiteralInteger FromEnum(E value) {
        return FromInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }

    constexpr std::uint64_t Value() const { return value_; }
    constexpr IntegerType Kind() const { return kind_; }
    constexpr std::uint16_t WordCount() const { return wordCount_; }

    // Equal when kind and all 64 bits agree; the word count follows from them.
    constexpr bool Equals(const LiteralInteger& other) const { return kind_ == other.kind_ && value_ == other.value_; }
    friend constexpr bool operator==(const LiteralInteger& a, const LiteralInteger& b) { return a.Equals(b); }

    std::uint32_t GetHashCode() const;
    std::string ToString() const;

private:
    friend class IOperand;

    constexpr LiteralInteger(std::uint64_t value, IntegerType kind, std::uint16_t wordCount)
        : value_(value), kind_(kind), wordCount_(wordCount) {}

    std::uint64_t value_ = 0;
    IntegerType kind_ = IntegerType::UInt32;
    std::uint16_t wordCount_ = 1;
};

} // namespace Spv
