/*
 * Turns request text into a JSON tree and reads typed values out of it. The named readers share
 * one path: Find looks the member up and reports the read to the live JobReadLog, then the type
 * check either converts the value or throws through FailKind or AsInteger. The conversions taking
 * `what` skip the lookup, so a caller that already holds an element can use them, but such a read
 * isn't logged here. Nothing is kept between calls, and the returned pointers point into the tree
 * passed in, so that tree must outlive them and stay unmodified.
 */
#include "tool/JobValue.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "tool/JobReadLog.h"

#include <cmath>

namespace DromViruv {

// Scans the text once to measure its nesting, then hands it to the library. The scan doesn't
// validate: mismatched or surplus closing brackets pass it and are left for the parser to reject.
Json JobValue::Parse(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // Brackets inside a string are plain text and must not count, so "[[[" in quotes leaves
        // depth unchanged.
        if (inString) {
            if (c == '\\') {
                i++;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 512 still passes; the 513th bracket open at the same time throws.
            if (++depth > MaxDepth) {
                throw Common::JsonException("The JSON text nests arrays and objects deeper than " +
                                            Common::StringFormat::Dec(MaxDepth) + " levels.");
            }
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    // The arguments are no callback, exceptions on and comments not ignored, so a syntax error
    // throws the library's own parse error instead of returning a discarded value.
    return Json::parse(text, nullptr, true, false);
}

const Json* JobValue::Find(const Json& object, std::string_view name) {
    // A value that is no object has no members, so nothing is looked up and no path is logged.
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(name);
    // JSON null is folded into "absent" here, which gives every reader built on Find the same
    // treatment of both.
    const Json* value = it == object.end() || it->is_null() ? nullptr : &*it;
    // Logged even when nothing was found, so that optional keys a job leaves out still appear
    // among the read paths.
    JobReadLog::Member(object, name, value);
    return value;
}

std::string JobValue::Quote(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::string JobValue::KindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unknown value";
    }
}

void JobValue::FailKind(std::string_view what, std::string_view mustBe, const Json& value) {
    throw Common::JsonException(std::string(what) + " must be " + std::string(mustBe) + ", not " + KindName(value) +
                                ".");
}

std::string JobValue::AsString(const Json& value, std::string_view what) {
    if (!value.is_string()) {
        FailKind(what, "a string", value);
    }
    return value.get<std::string>();
}

// Accepts a number in whichever of the library's three forms the parser stored it: unsigned,
// signed or floating. Both bounds are inclusive. `shown` keeps the rejected number for the message
// at the end.
std::int64_t JobValue::AsInteger(const Json& value, std::string_view what, std::int64_t minimum, std::int64_t maximum) {
    if (!value.is_number()) {
        FailKind(what, "a number", value);
    }
    std::string shown;
    if (value.is_number_unsigned()) {
        std::uint64_t v = value.get<std::uint64_t>();
        // An unsigned value can't be below a minimum of zero or less, which is what both callers
        // pass, so only the upper bound is tested. For AsUInt32, 4294967295 passes and 4294967296
        // falls through to the error.
        if (v <= static_cast<std::uint64_t>(maximum)) {
            return static_cast<std::int64_t>(v);
        }
        shown = Common::StringFormat::UDec(v);
    } else if (value.is_number_integer()) {
        std::int64_t v = value.get<std::int64_t>();
        if (v >= minimum && v <= maximum) {
            return v;
        }
        shown = Common::StringFormat::Dec(v);
    } else {
        // A whole number written with a fraction or exponent (8.0, 1e3) is accepted; anything
        // else would have to be truncated, which would translate a different job than the one given.
        double v = value.get<double>();
        // The range is checked before the cast because converting an out-of-range double to an
        // integer is undefined. 1e3 gives 1000, 8.5 fails the trunc test, and 1e10 fails the upper
        // bound of both callers.
        if (std::isfinite(v) && std::trunc(v) == v && v >= static_cast<double>(minimum) &&
            v <= static_cast<double>(maximum)) {
            return static_cast<std::int64_t>(v);
        }
        shown = Common::StringFormat::Double(v);
    }
    throw Common::JsonException(std::string(what) + " must be a whole number from " +
                                Common::StringFormat::Dec(minimum) + " to " + Common::StringFormat::Dec(maximum) +
                                "; " + shown + " is not.");
}

std::int32_t JobValue::AsInt32(const Json& value, std::string_view what) {
    // The bounds given to AsInteger make this narrowing cast lossless.
    return static_cast<std::int32_t>(AsInteger(value, what, INT32_MIN, INT32_MAX));
}

std::uint32_t JobValue::AsUInt32(const Json& value, std::string_view what) {
    return static_cast<std::uint32_t>(AsInteger(value, what, 0, UINT32_MAX));
}

const Json* JobValue::OfKind(const Json& object, std::string_view name, Json::value_t kind, std::string_view kindName) {
    const Json* value = Find(object, name);
    // Compares the exact stored type, which is enough for objects and arrays; numbers have three
    // stored types and go through AsInteger instead.
    if (value != nullptr && value->type() != kind) {
        FailKind(Quote(name), kindName, *value);
    }
    return value;
}

const Json* JobValue::Object(const Json& object, std::string_view name) {
    return OfKind(object, name, Json::value_t::object, "an object");
}

const Json* JobValue::Array(const Json& object, std::string_view name) {
    return OfKind(object, name, Json::value_t::array, "an array");
}

std::optional<std::string> JobValue::String(const Json& object, std::string_view name) {
    const Json* value = Find(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return AsString(*value, Quote(name));
}

std::optional<bool> JobValue::Boolean(const Json& object, std::string_view name) {
    const Json* value = Find(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        FailKind(Quote(name), "true or false", *value);
    }
    return value->get<bool>();
}

std::optional<std::int32_t> JobValue::Int32(const Json& object, std::string_view name) {
    const Json* value = Find(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return AsInt32(*value, Quote(name));
}

std::optional<std::uint32_t> JobValue::UInt32(const Json& object, std::string_view name) {
    const Json* value = Find(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return AsUInt32(*value, Quote(name));
}

bool JobValue::IsTrue(const Json& object, std::string_view name) {
    const Json* value = Find(object, name);
    // Doesn't throw on a wrong kind, unlike Boolean: the string "true" or the number 1 simply
    // reads as false.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

} // namespace DromViruv
