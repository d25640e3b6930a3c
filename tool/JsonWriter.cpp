/*
 * Serializes a JSON tree into one string by recursive descent. Write starts AppendValue at depth
 * 0, which appends to a single shared buffer and calls itself one level deeper for each element or
 * member. Strings and member names both pass through AppendString, which decodes UTF-8 to code
 * points and re-encodes them as ASCII with escapes. Members come out in insertion order, because
 * the ordered JSON type keeps it, so whoever builds the tree decides the layout of the file.
 */
#include "tool/JsonWriter.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <cstdint>

namespace DromViruv {

namespace {

// Fixed rather than taken from the platform, so the same tree gives the same bytes on every
// system.
constexpr std::string_view LineBreak = "\r\n";

void Indent(std::string& out, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void AppendUnit(std::string& out, std::uint32_t unit) {
    out += "\\u";
    out += Common::StringFormat::Hex(unit, 4);
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i. An invalid or
// truncated sequence yields U+FFFD and consumes one byte.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t b0 = byte(i);
    int length;
    std::uint32_t c;
    // The smallest code point that needs this sequence length; a lower result means an overlong
    // encoding. The bytes C0 AF decode to 0x2F, below 0x80, and are refused.
    std::uint32_t minimum;
    if (b0 < 0x80) {
        i++;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
        minimum = 0x10000;
    } else {
        // Reached by a stray continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up.
        i++;
        return 0xFFFD;
    }
    // Must come before the loop, which reads the continuation bytes without a bounds check. Text
    // ending in E2 82 yields U+FFFD twice, once for each byte.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        i++;
        return 0xFFFD;
    }
    for (int k = 1; k < length; k++) {
        std::uint8_t b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            i++;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // Well-formed bits can still be no character: overlong forms, values past U+10FFFF, and UTF-16
    // surrogates, which UTF-8 may not encode.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        i++;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

} // namespace

void JsonWriter::AppendString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t c = NextCodePoint(text, i);
        // Each case that writes something uses `continue`, which goes on with the while loop and
        // so skips the general handling below the switch.
        switch (c) {
        case '\b':
            out += "\\b";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '"':
        case '&':
        case '\'':
        case '+':
        case '<':
        case '>':
        case '`':
            AppendUnit(out, c);
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c <= 0x7E) {
            out.push_back(static_cast<char>(c));
        } else if (c > 0xFFFF) {
            std::uint32_t v = c - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, c);
        }
    }
    out.push_back('"');
}

// The caller has already written the indentation or member name before the value, and adds the
// comma and line break after it. `depth` is the level of the line the value starts on, so its
// closing bracket is indented by `depth` and its contents by one more.
void JsonWriter::AppendValue(std::string& out, const nlohmann::ordered_json& value, int depth) {
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
        out += "null";
        return;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Type::number_integer:
        out += Common::StringFormat::Dec(value.get<std::int64_t>());
        return;
    case Type::number_unsigned:
        out += Common::StringFormat::UDec(value.get<std::uint64_t>());
        return;
    case Type::number_float:
        out += Common::StringFormat::Double(value.get<double>());
        return;
    case Type::string:
        AppendString(out, value.get_ref<const std::string&>());
        return;
    case Type::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[";
        out += LineBreak;
        std::size_t index = 0;
        for (const auto& element : value) {
            Indent(out, depth + 1);
            AppendValue(out, element, depth + 1);
            // Counting before the comparison leaves out the comma after the last element, which
            // JSON forbids.
            if (++index < value.size()) {
                out.push_back(',');
            }
            out += LineBreak;
        }
        Indent(out, depth);
        out += "]";
        return;
    }
    case Type::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{";
        out += LineBreak;
        std::size_t index = 0;
        for (const auto& [name, member] : value.items()) {
            Indent(out, depth + 1);
            AppendString(out, name);
            out += ": ";
            AppendValue(out, member, depth + 1);
            if (++index < value.size()) {
                out.push_back(',');
            }
            out += LineBreak;
        }
        Indent(out, depth);
        out += "}";
        return;
    }
    // Reached by the library's binary and discarded types, which have no JSON text form.
    default:
        throw Common::InvalidOperationException("The result file holds a value that JSON cannot express.");
    }
}

std::string JsonWriter::Write(const nlohmann::ordered_json& value) {
    std::string out;
    AppendValue(out, value, 0);
    return out;
}

} // namespace DromViruv
