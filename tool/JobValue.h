#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DromViruv {

using Json = nlohmann::ordered_json;

// Strict reads of job and request values. A member that is absent or JSON null reads as none;
// a value of the wrong JSON kind, or a number that is not a whole number in the asked range,
// fails with JsonException naming the member, never truncated or wrapped.
class JobValue {
public:
    // The deepest nesting of arrays and objects that a request or jobs file may have.
    static constexpr int MaxDepth = 512;

    // Parses strict RFC 8259 JSON (no comments, no trailing commas). Text nested deeper than
    // MaxDepth fails with JsonException before it is parsed: the reader copies and frees values
    // recursively, so unbounded nesting would exhaust the stack.
    static Json Parse(std::string_view text);

    // The member's value, or null when the value is no object, the member is absent or null.
    static const Json* Find(const Json& object, std::string_view name);

    // The member when it is an object (an array), none when absent or null; any other kind fails.
    static const Json* Object(const Json& object, std::string_view name);
    static const Json* Array(const Json& object, std::string_view name);

    static std::optional<std::string> String(const Json& object, std::string_view name);
    static std::optional<bool> Boolean(const Json& object, std::string_view name);
    static std::optional<std::int32_t> Int32(const Json& object, std::string_view name);
    static std::optional<std::uint32_t> UInt32(const Json& object, std::string_view name);
    // True only for the JSON value true; any other value, of any kind, is false.
    static bool IsTrue(const Json& object, std::string_view name);

    // Conversions of a value already found; `what` names it in the message ("\"local\" element 1").
    static std::string AsString(const Json& value, std::string_view what);
    static std::int32_t AsInt32(const Json& value, std::string_view what);
    static std::uint32_t AsUInt32(const Json& value, std::string_view what);

    // Fails with JsonException: "<what> must be <mustBe>, not <the value's kind>."
    [[noreturn]] static void FailKind(std::string_view what, std::string_view mustBe, const Json& value);

    // "a string", "a number", ... for messages.
    static std::string KindName(const Json& value);
    static std::string Quote(std::string_view name);

private:
    static const Json* OfKind(const Json& object, std::string_view name, Json::value_t kind, std::string_view kindName);
    static std::int64_t AsInteger(const Json& value, std::string_view what, std::int64_t minimum, std::int64_t maximum);
};

} // namespace DromViruv
