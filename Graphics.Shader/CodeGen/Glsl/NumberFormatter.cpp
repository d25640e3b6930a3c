/*
 * Prints 32-bit values as GLSL literals chosen by type. TryFormat takes a raw bit pattern and
 * passes it to the float, signed or unsigned printer, and FormatFloat wraps TryFormatFloat to turn
 * its refusal into an exception. Float text is rebuilt from scientific notation so that it reads
 * as a float literal.
 */
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace Shader::CodeGen::Glsl {

using Translation::AggregateType;

namespace {

std::string InvalidType(AggregateType type) {
    return "Invalid variable type \"" + ToString(type) + "\".";
}

} // namespace

// False comes back only for FP32 patterns that have no literal, with text left untouched; a type
// other than the four listed throws instead.
bool NumberFormatter::TryFormat(std::int32_t value, AggregateType type, std::string& text) {
    switch (type) {
    case AggregateType::FP32:
        return TryFormatFloat(std::bit_cast<float>(value), text);
    case AggregateType::S32:
        text = FormatInt(value);
        return true;
    case AggregateType::U32:
        text = FormatUint(static_cast<std::uint32_t>(value));
        return true;
    case AggregateType::Bool:
        text = value != 0 ? "true" : "false";
        return true;
    default:
        throw Common::ArgumentException(InvalidType(type));
    }
}

std::string NumberFormatter::FormatFloat(float value) {
    std::string text;
    if (!TryFormatFloat(value, text)) {
        throw Common::ArgumentException("Failed to convert float value to string.");
    }
    return text;
}

bool NumberFormatter::TryFormatFloat(float value, std::string& text) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // An exponent field of all ones means infinity or NaN, which GLSL has no literal for.
    if ((bits & 0x7F800000u) == 0x7F800000u) {
        return false;
    }
    // Nine significant digits round-trip every float; the exact value is rounded by the C library.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.8e", static_cast<double>(value));
    std::string scientific(buffer);
    bool negative = scientific[0] == '-';
    std::size_t start = negative ? 1 : 0;
    std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = start; i < ePos; i++) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    int exponent = std::atoi(scientific.c_str() + ePos + 1);
    // One digit is kept so that zero still prints: 0.0f ends as "0" and gains its ".0" below.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string result = negative ? "-" : "";
    // Plain notation covers exponents -5 to 8. With digits "3125", exponent 1 gives "31.25" and
    // exponent -2 gives "0.03125"; 2^30 has exponent 9 and becomes "1.07374182E+09".
    if (exponent >= -5 && exponent < 9) {
        if (exponent >= 0) {
            std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                result += digits + std::string(integerDigits - digits.size(), '0');
            } else {
                result += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
            }
        } else {
            result += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        result += digits.substr(0, 1);
        if (digits.size() > 1) {
            result += "." + digits.substr(1);
        }
        result += exponent < 0 ? "E-" : "E+";
        std::string exponentDigits = std::to_string(exponent < 0 ? -exponent : exponent);
        if (exponentDigits.size() < 2) {
            exponentDigits = "0" + exponentDigits;
        }
        result += exponentDigits;
    }
    // Without a point or exponent the text would be an integer literal in GLSL, so 100.0f goes
    // from "100" to "100.0".
    if (result.find_first_of(".eE") == std::string::npos) {
        result += ".0";
    }
    text = result;
    return true;
}

std::string NumberFormatter::FormatInt(std::int32_t value, AggregateType type) {
    if (type == AggregateType::S32) {
        return FormatInt(value);
    }
    if (type == AggregateType::U32) {
        return FormatUint(static_cast<std::uint32_t>(value));
    }
    throw Common::ArgumentException(InvalidType(type));
}

std::string NumberFormatter::FormatInt(std::int32_t value) {
    // Both bounds are inclusive, so -256 stays decimal while -257 is printed as the hex of its
    // two's complement bits.
    if (value <= 256 && value >= -256) {
        return Common::StringFormat::Dec(value);
    }
    return "0x" + Common::StringFormat::Hex(static_cast<std::uint32_t>(value));
}

std::string NumberFormatter::FormatUint(std::uint32_t value) {
    if (value <= 256) {
        // The u suffix makes the literal a uint; without it GLSL would read an int.
        return Common::StringFormat::UDec(value) + "u";
    }
    return "0x" + Common::StringFormat::Hex(value) + "u";
}

} // namespace Shader::CodeGen::Glsl
