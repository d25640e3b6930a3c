/*
 * Pins the exact text that DromViruv::JsonWriter produces, byte for byte. The first test goes
 * through AppendString for one string at a time; the other two go through Write for whole values,
 * where layout and member order count as well. Expected texts are spelled out in full, so a change
 * in escaping, indentation or line breaks shows up as a mismatch.
 */
#include "tool/JsonWriter.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Starts from an empty string because AppendString adds to what it is given; the result is
// therefore one literal with its own surrounding quotes.
std::string Escaped(const std::string& text) {
    std::string out;
    DromViruv::JsonWriter::AppendString(out, text);
    return out;
}

TEST(JsonWriterTest, EscapesEverythingButPlainPrintableAscii) {
    struct Case {
        std::string text;
        std::string written;
    };
    // The control character case passes a length of 4, since its leading NUL would otherwise end
    // the text. Characters above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
    // whose upper ten bits give D83D and lower ten DE00. ED A0 80 would encode a lone surrogate,
    // which UTF-8 forbids, so three replacements are expected.
    const Case cases[] = {
        {"plain text 0-9 A_z ~!@#$%^*()=[]{}|;:,./?", "\"plain text 0-9 A_z ~!@#$%^*()=[]{}|;:,./?\""},
        {"\"&'+<>`", "\"\\u0022\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060\""},
        {"\\", "\"\\\\\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\\u007F\""},
        {"é", "\"\\u00E9\""},
        {"贴图", "\"\\u8D34\\u56FE\""},
        {"（，）", "\"\\uFF08\\uFF0C\\uFF09\""},
        {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},
        {"\xF4\x8F\xBF\xBF", "\"\\uDBFF\\uDFFF\""},
        // Bytes that are not UTF-8 cannot be carried; each becomes U+FFFD.
        {"a\xFF"
         "b\xC3",
         "\"a\\uFFFDb\\uFFFD\""},
        {"\xED\xA0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Escaped(c.text), c.written) << c.written;
    }
}

TEST(JsonWriterTest, IndentsWithTwoBlanksAndCrLfWithoutFinalLineBreak) {
    // Json is the ordered variant of the library's type, so members are expected in the order of
    // these assignments, not sorted by name.
    Json value = Json::object();
    value["key"] = "a+b";
    value["stage"] = nullptr;
    value["notes"] = Json::array();
    value["cbufs"] = Json::array({Json{{"binding", 1}, {"slot", 0}}, Json{{"binding", 2}, {"slot", 3}}});
    value["flag"] = true;
    value["off"] = false;
    value["map"] = -1;
    // Larger than a signed 32-bit integer holds; a writer that narrowed it would print -1.
    value["big"] = 4294967295u;
    value["list"] = Json::array({0, 5});
    value["empty"] = Json::object();
    const std::string expected = "{\r\n"
                                 "  \"key\": \"a\\u002Bb\",\r\n"
                                 "  \"stage\": null,\r\n"
                                 "  \"notes\": [],\r\n"
                                 "  \"cbufs\": [\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 1,\r\n"
                                 "      \"slot\": 0\r\n"
                                 "    },\r\n"
                                 "    {\r\n"
                                 "      \"binding\": 2,\r\n"
                                 "      \"slot\": 3\r\n"
                                 "    }\r\n"
                                 "  ],\r\n"
                                 "  \"flag\": true,\r\n"
                                 "  \"off\": false,\r\n"
                                 "  \"map\": -1,\r\n"
                                 "  \"big\": 4294967295,\r\n"
                                 "  \"list\": [\r\n"
                                 "    0,\r\n"
                                 "    5\r\n"
                                 "  ],\r\n"
                                 "  \"empty\": {}\r\n"
                                 "}";
    EXPECT_EQ(DromViruv::JsonWriter::Write(value), expected);
}

// The names are inserted out of alphabetical order, so a sorting writer would put "a" first and
// fail.
TEST(JsonWriterTest, MemberNamesAreEscapedAndKeepInsertionOrder) {
    Json value = Json::object();
    value["z"] = 1;
    value["é<"] = 2;
    value["a"] = 3;
    EXPECT_EQ(DromViruv::JsonWriter::Write(value), "{\r\n  \"z\": 1,\r\n  \"\\u00E9\\u003C\": 2,\r\n  \"a\": 3\r\n}");
}

} // namespace
