/*
 * Turns numbers into text and fills numbered placeholders in a pattern. The decimal and
 * floating-point methods let std::to_chars write into a stack buffer and copy out the written
 * part, while both hexadecimal methods share one digit loop and differ in their digit table. No
 * state is kept between calls.
 */
#include "Common/StringFormat.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace Common {

std::string StringFormat::Dec(std::int64_t value) {
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the range that ends at
    // result.ptr. The longest value, -9223372036854775808, takes 20 of the 32 characters.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string StringFormat::UDec(std::uint64_t value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Collects digits lowest first, pads, then reverses: 0x2F with minWidth 4 fills the buffer with F,
// 2, 0, 0 and returns "002F". The do loop runs once even for zero, which gives "0".
static std::string HexImpl(std::uint64_t value, int minWidth, const char* digits) {
    char buffer[32];
    int n = 0;
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // A 64-bit value has at most 16 digits; the limit of 32 keeps a larger minWidth inside the
    // buffer.
    while (n < minWidth && n < 32) {
        buffer[n++] = '0';
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; i--) {
        text.push_back(buffer[i]);
    }
    return text;
}

std::string StringFormat::Hex(std::uint64_t value, int minWidth) {
    return HexImpl(value, minWidth, "0123456789ABCDEF");
}

std::string StringFormat::HexLower(std::uint64_t value, int minWidth) {
    return HexImpl(value, minWidth, "0123456789abcdef");
}

std::string StringFormat::Float(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string StringFormat::Double(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// A brace group that is empty, not numeric or beyond the arguments is copied as it stands:
// "a{1}b{7}" with x and y gives "ayb{7}". Inserted arguments are not searched for placeholders.
std::string StringFormat::Format(const std::string& pattern, std::initializer_list<std::string> args) {
    std::vector<std::string> values(args);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); i++) {
        if (pattern[i] == '{') {
            std::size_t close = pattern.find('}', i);
            if (close != std::string::npos && close > i + 1) {
                std::size_t index = 0;
                bool numeric = true;
                for (std::size_t j = i + 1; j < close; j++) {
                    if (pattern[j] < '0' || pattern[j] > '9') {
                        numeric = false;
                        break;
                    }
                    index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
                }
                if (numeric && index < values.size()) {
                    out += values[index];
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(pattern[i]);
    }
    return out;
}

} // namespace Common
