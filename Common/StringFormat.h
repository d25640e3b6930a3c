#pragma once

#include <cstdint>
#include <string>

namespace Common {

// Small formatting helpers (GCC 12 has no <format>). Output is locale-independent.
class StringFormat {
public:
    static std::string Dec(std::int64_t value);
    static std::string UDec(std::uint64_t value);
    // Upper-case hexadecimal without prefix, zero-padded to at least minWidth digits.
    static std::string Hex(std::uint64_t value, int minWidth = 1);
    // Lower-case variant, for the few texts that need it.
    static std::string HexLower(std::uint64_t value, int minWidth = 1);
    // Shortest text that reads back as the same float ("R" round-trip style: 1, 0.5, 1E+20).
    static std::string Float(float value);
    static std::string Double(double value);
    // Replaces "{0}", "{1}", ... in the pattern by the arguments.
    static std::string Format(const std::string& pattern, std::initializer_list<std::string> args);
};

} // namespace Common
