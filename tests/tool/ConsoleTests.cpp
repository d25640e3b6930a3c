/*
 * Drives a console over string streams to pin down its line handling in both directions: input
 * lines may end at LF, CR or CR LF, or simply at the end of the input, while written lines end in
 * CR LF.
 */
#include "tool/Console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> ReadAll(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    DromViruv::Console console(in, out, err);
    std::vector<std::string> lines;
    while (auto line = console.ReadLine()) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(ConsoleTest, LinesEndAtLfCrOrCrLf) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReadAll("a\nb\rc\r\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(ReadAll("a\r\n\r\nb\n"), (Lines{"a", "", "b"}));
    // LF, then a lone CR, then CR LF: three endings, so three empty lines.
    EXPECT_EQ(ReadAll("\n\r\r\n"), (Lines{"", "", ""}));
    EXPECT_EQ(ReadAll("x\r"), (Lines{"x"}));
    EXPECT_EQ(ReadAll(""), Lines{});
    EXPECT_EQ(ReadAll("  "), (Lines{"  "}));
    // The lengths 4 and 3 keep the embedded NUL, where a plain C string would be cut.
    EXPECT_EQ(ReadAll(std::string("a\0b\n", 4)), (Lines{std::string("a\0b", 3)}));
}

TEST(ConsoleTest, WritesCrLfLinesToEachStream) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    DromViruv::Console console(in, out, err);
    console.WriteLine("ok 甲");
    console.WriteLine("");
    console.WriteErrorLine("e");
    EXPECT_EQ(out.str(), "ok 甲\r\n\r\n");
    EXPECT_EQ(err.str(), "e\r\n");
}

} // namespace
