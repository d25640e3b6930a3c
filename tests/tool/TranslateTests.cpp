#include "tool/DromViruv.h"

#include "Common/Exception.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using DromViruv::Json;
using ToolTest::TempFolder;

// Failures before the library is reached: the order of the reads decides which one a job reports.
TEST(TranslateTest, JobFailuresBeforeTheLibraryBecomeErrorTexts) {
    TempFolder temp;
    ToolTest::WriteFile(temp / "code.bin", std::string(32, '\0'));
    const std::string code = temp / "code.bin";
    struct Case {
        std::string job;
        std::string error;
    };
    const Case cases[] = {
        {R"({"key": "a"})", "ArgumentNullException: The job has no \"code\"."},
        {R"({"key": "a", "code": null})", "ArgumentNullException: The job has no \"code\"."},
        {R"({"key": "a", "code": 5})", "JsonException: \"code\" must be a string, not a number."},
        {R"({"key": "a", "code": "missing.bin", "debug": 1})",
         "FileNotFoundException: Could not find file 'missing.bin'."},
        {R"({"key": "a", "code": "@", "c1": "123"})",
         "FormatException: \"c1\" has an odd number of hexadecimal digits (3)."},
        {R"({"key": "a", "code": "@", "debug": "no"})",
         "JsonException: \"debug\" must be true or false, not a string."},
        {R"({"key": "a", "code": "@", "stage": 1})", "JsonException: \"stage\" must be a string, not a number."},
        {R"({"key": "a\u0000b", "code": "@"})", "ArgumentException: The path contains a NUL character after 'a'."},
        {R"({"key": "a", "code": "@\u0000x"})",
         "ArgumentException: The path contains a NUL character after '" + code + "'."},
    };
    for (const Case& c : cases) {
        std::string text = c.job;
        if (auto at = text.find('@'); at != std::string::npos) {
            text.replace(at, 1, code);
        }
        std::ostringstream error;
        std::optional<std::string> result = DromViruv::Translate(Json::parse(text), temp / "out", error);
        EXPECT_EQ(result.value_or("(success)"), c.error) << c.job;
        EXPECT_EQ(error.str(), "") << c.job;
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "out"));
}

TEST(TranslateTest, AJobThatIsNoObjectOrWhoseKeyIsNoTextIsNotCaught) {
    std::ostringstream error;
    EXPECT_THROW(DromViruv::Translate(Json::parse("[]"), "out", error), Common::Exception);
    EXPECT_THROW(DromViruv::Translate(Json::parse(R"({"key": 1, "code": "x"})"), "out", error), Common::Exception);
    EXPECT_THROW(DromViruv::Translate(Json::parse(R"({"key": {}, "code": "x"})"), "out", error), Common::Exception);
}

} // namespace
