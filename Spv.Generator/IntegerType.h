#pragma once

#include <cstdint>
#include <string_view>

namespace Spv {

// What a numeric literal was made from. Part of a literal's identity: a constant of the
// UInt32 literal 5 and one of the Int32 literal 5 are two different constants.
enum class IntegerType : std::uint8_t {
    UInt32 = 0,
    Int32 = 1,
    UInt64 = 2,
    Int64 = 3,
    Float32 = 4,
    Float64 = 5,
};

inline std::string_view IntegerTypeName(IntegerType type) {
    switch (type) {
    case IntegerType::UInt32:
        return "UInt32";
    case IntegerType::Int32:
        return "Int32";
    case IntegerType::UInt64:
        return "UInt64";
    case IntegerType::Int64:
        return "Int64";
    case IntegerType::Float32:
        return "Float32";
    case IntegerType::Float64:
        return "Float64";
    }
    return "Unknown";
}

} // namespace Spv
