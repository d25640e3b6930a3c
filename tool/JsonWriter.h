#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace DromViruv {

// Writes the result file's JSON form: two-blank indentation, one member or element per line,
// CR LF line breaks, one blank after each colon, "[]" for an empty array, no line break after
// the last closing bracket, and strings escaped so that only printable ASCII remains (see
// AppendString).
class JsonWriter {
public:
    static std::string Write(const nlohmann::ordered_json& value);

    // Appends the string in double quotes. Printable ASCII stays as it is except the eight
    // characters " & ' + < > \ and `; backspace, tab, line feed, form feed and carriage return
    // become \b \t \n \f \r, the backslash a doubled backslash, every other escaped character
    // \uXXXX with upper-case digits (a character above U+FFFF as its UTF-16 surrogate pair).
    // Bytes that are not valid UTF-8 are written as U+FFFD.
    static void AppendString(std::string& out, std::string_view text);

private:
    static void AppendValue(std::string& out, const nlohmann::ordered_json& value, int depth);
};

} // namespace DromViruv
