/*
 * Runs DromViruv::Translate on small jobs and checks how failures are reported. A failed job comes
 * back as an error text that begins with an exception name, a successful one as an empty optional,
 * and a job without a usable key throws instead. Several cases contain two faults or name a
 * missing code file on purpose, so the text that comes back shows which check ran first.
 */
#include "tool/DromViruv.h"

#include "Common/Exception.h"
#include "TestKit/MaxwellCode.h"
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
    // A real file of 32 zero bytes lets the jobs marked with '@' get past the reading of the code,
    // so that the fault under test is the one reported.
    ToolTest::WriteFile(temp / "code.bin", std::string(32, '\0'));
    const std::string code = temp / "code.bin";
    struct Case {
        std::string job;
        std::string error;
    };
    // The job with both a missing file and a wrong "debug" must report the file, which proves that
    // the code is read before "debug" is looked at. In the key case, byte 1 is the NUL after the
    // "a", counted from zero.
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
        {R"({"key": "a\u0000b", "code": "@"})",
         "ArgumentException: The key contains the control character U+0000 at byte 1; a key names files and console "
         "lines and must be printable."},
        {R"({"key": "a", "code": "@\u0000x"})",
         "ArgumentException: The path contains a NUL character after '" + code + "'."},
    };
    for (const Case& c : cases) {
        std::string text = c.job;
        // Only the first '@' stands for the path, and jobs without one keep their own "code"
        // value.
        if (auto at = text.find('@'); at != std::string::npos) {
            text.replace(at, 1, code);
        }
        std::ostringstream error;
        std::optional<std::string> result = DromViruv::Translate(Json::parse(text), temp / "out", error);
        EXPECT_EQ(result.value_or("(success)"), c.error) << c.job;
        EXPECT_EQ(error.str(), "") << c.job;
    }
    // None of these failures may leave even an empty output folder behind.
    EXPECT_FALSE(std::filesystem::exists(temp / "out"));
}

// The key names both result files: a key that could reach outside the output folder, or forge
// console lines, fails its job before anything is read or written.
TEST(TranslateTest, KeysThatCannotNameFilesInTheOutputFolderFailTheJob) {
    TempFolder temp;
    const std::string outside = " result files are written only into the output folder.";
    struct Case {
        std::string key;
        std::string error;
    };
    // Several keys break more than one rule, and the expected text fixes which rule is reported.
    // "../esc" also contains a separator but is refused for its ".." component, and a key that
    // begins with a backslash counts as absolute. JSON escapes are resolved before the check, so
    // "a\\b" in a job is a key with a single backslash.
    const Case cases[] = {
        {R"("a\nb")", "The key contains the control character U+000A at byte 1; a key names files and console lines "
                      "and must be printable."},
        {R"("x\r\nok victim")", "The key contains the control character U+000D at byte 1; a key names files and "
                                "console lines and must be printable."},
        {R"("\u001F")", "The key contains the control character U+001F at byte 0; a key names files and console "
                        "lines and must be printable."},
        {R"("")", "The key is empty; leave \"key\" out for the bare names \".spv\" and \".res.json\"."},
        {R"("/tmp/abs")", "The key \"/tmp/abs\" is an absolute path;" + outside},
        {R"("\\server\\x")", "The key \"\\server\\x\" is an absolute path;" + outside},
        {R"("C:x")", "The key \"C:x\" starts with the drive \"C:\";" + outside},
        {R"("..")", "The key \"..\" has \"..\" as a path component;" + outside},
        {R"("../esc")", "The key \"../esc\" has \"..\" as a path component;" + outside},
        {R"("a\\..")", "The key \"a\\..\" has \"..\" as a path component;" + outside},
        {R"("a/b")", "The key \"a/b\" contains the path separator '/'; result files are written only directly into "
                     "the output folder."},
        {R"("a\\b")", "The key \"a\\b\" contains the path separator '\\'; result files are written only directly "
                      "into the output folder."},
    };
    for (const Case& c : cases) {
        std::ostringstream error;
        // The code file does not exist, so an error about the key shows that the key was checked
        // before the code was read.
        Json job = Json::parse(R"({"code": "missing.bin", "key": )" + c.key + "}");
        EXPECT_EQ(DromViruv::Translate(job, temp / "out", error).value_or("(success)"), "ArgumentException: " + c.error)
            << c.key;
    }
    // Dots and colons inside a name are plain characters: these keys pass on to the code read.
    for (const char* key : {R"("a..b")", R"("..a")", R"(".")", R"("a.")", R"("1:")", R"("é")"}) {
        // Reaching the missing file error is the proof that the key was accepted. "1:" passes
        // while "C:x" above does not, because a drive needs a letter before the colon.
        std::ostringstream error;
        Json job = Json::parse(R"({"code": "missing.bin", "key": )" + std::string(key) + "}");
        EXPECT_EQ(DromViruv::Translate(job, temp / "out", error).value_or("(success)"),
                  "FileNotFoundException: Could not find file 'missing.bin'.")
            << key;
    }
    // Counts the entries of the temporary folder: neither the refused keys nor the accepted ones
    // may have created the output folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 0);
}

// A workgroup the hardware cannot run (x and y above 1024, z above 64, more than 1024 threads, a
// fourth dimension) fails its job instead of giving a module no device has to take.
TEST(TranslateTest, WorkgroupSizesTheHardwareCannotRunFailTheJob) {
    TempFolder temp;
    // A program of a single instruction is enough, since the valid sizes have to go all the way
    // through translation and the invalid ones fail whatever the code does.
    TestKit::MaxwellCode exit;
    exit.Add(0xE30000000007000Full);
    const std::vector<std::uint8_t> code = exit.Build();
    ToolTest::WriteFile(temp / "cs.bin", std::string(code.begin(), code.end()));
    const std::string size = "ArgumentOutOfRangeException: The compute local size ";
    const std::string range = " is out of range: x and y must be 1 to 1024, z 1 to 64, and their product at most 1024.";
    const std::string fourth =
        "ArgumentOutOfRangeException: \"local\" must have at most 3 elements (x, y and z); it has ";
    struct Case {
        const char* local;
        std::string error;
    };
    // An empty error text means the job must succeed. The valid sizes touch the limits: 16 * 1 *
    // 64 is exactly 1024 threads. [1, 1, 1024] has the same product but is refused because z has
    // its own limit of 64. Lists shorter than three, even an empty one, are completed with 1. For
    // four or more elements the count is reported, not the size.
    const Case cases[] = {
        {"[1024, 1, 1]", ""},
        {"[1, 1024, 1]", ""},
        {"[16, 1, 64]", ""},
        {"[1, 1, 64]", ""},
        {"[8, 8]", ""},
        {"[]", ""},
        {"[1, 1, 65]", size + "1 x 1 x 65" + range},
        {"[1, 1, 1024]", size + "1 x 1 x 1024" + range},
        {"[1, 1025, 1]", size + "1 x 1025 x 1" + range},
        {"[1, 1, 1, 1]", fourth + "4."},
        {"[64, 1, 1, 2]", fourth + "4."},
        {"[1, 1, 1, 1, 1]", fourth + "5."},
    };
    for (const Case& c : cases) {
        Json job = Json::parse(std::string(R"({"key": "cs", "stage": "cs", "local": )") + c.local + "}");
        // Set as a value after parsing, so the path needs no JSON escaping, unlike the text of
        // "local" pasted in above.
        job["code"] = temp / "cs.bin";
        std::ostringstream error;
        std::optional<std::string> result = DromViruv::Translate(job, temp.Path(), error);
        EXPECT_EQ(result.value_or(""), c.error) << c.local;
    }
}

// Marks the border between the two ways of failing. Faults inside a job with a readable key come
// back as text; a job that is no object, or whose key is a number or an object, leaves Translate
// as a Common::Exception, so a caller has to be ready for both.
TEST(TranslateTest, AJobThatIsNoObjectOrWhoseKeyIsNoTextIsNotCaught) {
    std::ostringstream error;
    EXPECT_THROW(DromViruv::Translate(Json::parse("[]"), "out", error), Common::Exception);
    EXPECT_THROW(DromViruv::Translate(Json::parse(R"({"key": 1, "code": "x"})"), "out", error), Common::Exception);
    EXPECT_THROW(DromViruv::Translate(Json::parse(R"({"key": {}, "code": "x"})"), "out", error), Common::Exception);
}

} // namespace
