/*
 * Checks the command line front end inside the test process by giving Main string streams and a
 * callback in place of the real translation. RunMain gathers the exit code, both output streams
 * and the jobs that reached the callback, and the tests compare these. In serve mode a request
 * that fails is answered on standard output and the run still exits with 0. In batch mode failures
 * go to standard error, and the exit code tells success (0), failed jobs (1) and a run that had to
 * stop (2) apart.
 */
#include "tool/Console.h"
#include "tool/DromViruv.h"

#include "Common/Exception.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using DromViruv::Json;
using ToolTest::TempFolder;

// Runs Main over the given standard input with a fake job translation that fails every job whose
// "fail" member is set (with that text as the error) and records the jobs it was given.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
    // Jobs as JSON text in the order the callback got them. A request refused before translation
    // leaves no entry, so the size shows how far a run came.
    std::vector<std::string> jobs;
    // The output folder handed over with each job, index for index with `jobs`.
    std::vector<std::string> folders;
};

Outcome RunMain(const std::vector<std::string>& arguments, const std::string& input = "") {
    Outcome run;
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    DromViruv::Console console(in, out, err);
    run.exitCode = DromViruv::Main(arguments, console, [&](const Json& job, const std::string& folder) {
        run.jobs.push_back(job.dump());
        run.folders.push_back(folder);
        // An empty optional reports success; a set one carries the text that ends up in the answer
        // or failure line.
        std::optional<std::string> error;
        if (auto fail = job.find("fail"); fail != job.end()) {
            error = fail->get<std::string>();
        }
        return error;
    });
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(ServeModeTest, AnswersEveryRequestLineInOrder) {
    TempFolder temp;
    std::string out = temp / "o";
    // The requests end in LF, CR LF, CR or, for the last, nothing, so the request loop is tested
    // together with the console's line splitting. Eleven lines go in and ten answers come out,
    // because only the empty line is skipped.
    std::string input = "{\"job\": {\"key\": \"a\"}, \"out\": \"" + out +
                        "\"}\n" // translated
                        "{\"job\": {}, \"out\": \"" +
                        out +
                        "\"}\r\n" // keyless success
                        "{}\r"    // no job
                        "{\"job\": {\"fail\": \"X: y\"}, \"out\": \"" +
                        out +
                        "\"}\n"                         // keyless failure
                        "\n"                            // empty: skipped
                        "   \n"                         // blanks: a request
                        "{\"job\": {\"key\": \"k\"}}\n" // no "out"
                        "{\"job\": {\"key\": 5}, \"out\": \"" +
                        out +
                        "\"}\n" // key not text
                        "[1]\n"
                        "{\"job\": [], \"out\": \"x\"}\n"
                        "{\"job\": {\"key\": \"last\", \"fail\": \"Kind: msg\"}, \"out\": \"" +
                        out + "\"}";
    Outcome run = RunMain({"--serve"}, input);
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream lines(run.out);
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_FALSE(line.empty());
        // std::getline splits at LF alone, so the CR of each CR LF is still there; it is checked
        // first and then cut off.
        ASSERT_EQ(line.back(), '\r');
        answers.push_back(line.substr(0, line.size() - 1));
    }
    ASSERT_EQ(answers.size(), 10u) << run.out;
    EXPECT_EQ(answers[0], "ok a");
    // A job without a key leaves the key's place empty: "ok " keeps its space, and a failure has
    // two spaces in a row. "?" is used instead when no key could be taken from the request.
    EXPECT_EQ(answers[1], "ok ");
    EXPECT_EQ(answers[2], "fail ? JsonException: The request has no \"job\".");
    EXPECT_EQ(answers[3], "fail  X: y");
    // The three blanks before the end of the line put the parser at column 4. Only the start of
    // the message is compared.
    EXPECT_EQ(answers[4].rfind("fail ? JsonException: Parse error at line 1, column 4:", 0), 0u) << answers[4];
    // The key is known before the missing folder is noticed, so this failure can still name k.
    EXPECT_EQ(answers[5], "fail k ArgumentNullException: The request has no \"out\" folder.");
    EXPECT_EQ(answers[6], "fail ? JsonException: \"key\" must be a string, not a number.");
    EXPECT_EQ(answers[7], "fail ? JsonException: The request must be a JSON object, not an array.");
    EXPECT_EQ(answers[8], "fail ? JsonException: \"job\" must be an object, not an array.");
    EXPECT_EQ(answers[9], "fail last Kind: msg");
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_EQ(run.err, "");
    // The callback saw a, the keyless success, the keyless failure and last; the other six
    // requests were refused before it.
    EXPECT_EQ(run.jobs.size(), 4u);
}

TEST(ServeModeTest, StrictJsonAndFolderFailuresAreAnswered) {
    TempFolder temp;
    ToolTest::WriteFile(temp / "file", "x");
    // The first two requests are refused for a trailing comma and for a comment. The third wants a
    // folder beneath a regular file, and the fourth has an escaped NUL that becomes a real one
    // once the JSON is read.
    std::string input = "{\"job\": {\"key\": \"a\",}, \"out\": \"o\"}\n"
                        "{\"job\": {\"key\": \"a\"} /* c */, \"out\": \"o\"}\n"
                        "{\"job\": {\"key\": \"b\"}, \"out\": \"" +
                        (temp / "file/sub") +
                        "\"}\n"
                        "{\"job\": {\"key\": \"c\"}, \"out\": \"a\\u0000b\"}\n";
    Outcome run = RunMain({"--serve"}, input);
    EXPECT_EQ(run.exitCode, 0);
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("fail ? JsonException: ", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("fail ? JsonException: ", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("fail b IOException: Cannot create", 0), 0u) << line;
    std::getline(lines, line);
    EXPECT_EQ(line, "fail c ArgumentException: The path contains a NUL character after 'a'.\r");
    // The folder is created before the job is translated, so a bad folder keeps even a well-formed
    // job from the callback.
    EXPECT_TRUE(run.jobs.empty());
}

// Keys and error texts come from the input; neither may break an answer into two lines or forge
// one, in serve mode and in batch mode's failure lines alike.
TEST(ServeModeTest, ControlCharactersNeverLeaveTheirAnswerLine) {
    TempFolder temp;
    std::string out = "\"out\": \"" + (temp / "o") + "\"}\n";
    std::string input = "{\"job\": {\"key\": \"x\\r\\nok victim\", \"fail\": \"K: m\"}, " + out +
                        "{\"job\": {\"key\": \"a\\nb\"}, " + out +
                        "{\"job\": {\"key\": \"k\", \"fail\": \"K: a\\u000Bb\\u001Fc\\td\"}, " + out;
    Outcome run = RunMain({"--serve"}, input);
    EXPECT_EQ(run.out, "fail ? K: m\r\nok ?\r\nfail k K: a?b?c?d\r\n");

    // The raw string passes the escapes on to the JSON parser, so the control characters arise
    // only when the jobs file is read.
    ToolTest::WriteFile(temp / "jobs.json", R"([{"key": "a\u000Db", "fail": "K: m"}, {"key": "c", "fail": "K: \n"}])");
    Outcome batch = RunMain({temp / "jobs.json", temp / "o"});
    EXPECT_EQ(batch.err, "【红】?：K: m\r\n【红】c：K: ?\r\n");
}

TEST(ServeModeTest, EndOfInputAtOnceExitsWithZero) {
    Outcome run = RunMain({"--serve"}, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

TEST(BatchModeTest, EmptyArrayPrintsTheSummaryAndCreatesTheFolder) {
    TempFolder temp;
    ToolTest::WriteFile(temp / "jobs.json", "[]");
    Outcome run = RunMain({temp / "jobs.json", temp / "out/deeper"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "翻译 0 成功，0 失败\r\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "out/deeper"));
}

TEST(BatchModeTest, FailedJobsAreReportedInOrderAndGiveExitCodeOne) {
    TempFolder temp;
    // The file starts with a UTF-8 byte order mark, which has to be dropped before the text is
    // parsed.
    ToolTest::WriteFile(temp / "jobs.json", "\xEF\xBB\xBF[{\"key\": \"一\", \"fail\": \"A: one\"}, {\"key\": \"two\"},"
                                            " {\"fail\": \"B: three\"}]");
    Outcome run = RunMain({temp / "jobs.json", temp / "out", "ignored"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "【红】一：A: one\r\n【红】：B: three\r\n");
    EXPECT_EQ(run.out, "翻译 1 成功，2 失败\r\n");
    // All three jobs were handed over, so a failed job does not stop those behind it.
    EXPECT_EQ(run.folders, std::vector<std::string>(3, temp / "out"));
}

TEST(BatchModeTest, RunsThatCannotGoOnStopWithExitCodeTwo) {
    TempFolder temp;
    ToolTest::WriteFile(temp / "file", "x");
    // One run that has to stop: `error` is the expected start of standard error, `translated` the
    // number of jobs that reached the callback first.
    struct Case {
        std::string jobs;
        std::string folder;
        std::string error;
        std::size_t translated;
    };
    // Jobs are checked as their turn comes, not all up front. With null or the key 7 in second
    // place, job 1 is already translated when the run stops, hence 1, and job 3 is not reached.
    // Text that is no array and a folder that cannot be made stop the run before the first job,
    // hence 0.
    const Case cases[] = {
        {"{}", "out", "JsonException: The jobs file must hold a JSON array, not an object.\r\n", 0},
        {"[1,]", "out", "JsonException: Parse error at line 1", 0},
        {"[{\"key\": \"a\"}, null, {\"key\": \"c\"}]", "out",
         "JsonException: Job 2 of the jobs file must be an object, not null.\r\n", 1},
        {"[{\"key\": \"a\"}, {\"key\": 7}, {\"key\": \"c\"}]", "out",
         "JsonException: \"key\" must be a string, not a number.\r\n", 1},
        {"[{\"key\": \"a\"}]", "file/sub", "IOException: Cannot create", 0},
    };
    for (const Case& c : cases) {
        ToolTest::WriteFile(temp / "jobs.json", c.jobs);
        Outcome run = RunMain({temp / "jobs.json", temp / c.folder});
        EXPECT_EQ(run.exitCode, 2) << c.jobs;
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        // A run that stops prints no summary, not even for jobs already translated.
        EXPECT_EQ(run.out, "") << c.jobs;
        EXPECT_EQ(run.jobs.size(), c.translated) << c.jobs;
    }
    Outcome missing = RunMain({temp / "none.json", temp / "out"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "FileNotFoundException: Could not find file '" + (temp / "none.json") + "'.\r\n");
}

TEST(BatchModeTest, CommandLineChoosesTheMode) {
    // "--serve" with anything after it is a jobs file name.
    Outcome serveAndMore = RunMain({"--serve", "x"}, "{\"job\": {}}\n");
    EXPECT_EQ(serveAndMore.exitCode, 2);
    EXPECT_EQ(serveAndMore.err, "FileNotFoundException: Could not find file '--serve'.\r\n");
    EXPECT_EQ(serveAndMore.out, "");
    // The switch is compared exactly, so "--SERVE" counts as a single ordinary argument, one too
    // few for batch mode. The waiting request must stay unanswered.
    for (const auto& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"jobs.json"}, std::vector<std::string>{"--SERVE"}}) {
        Outcome run = RunMain(arguments, "{\"job\": {}}\n");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "Usage: morvane <jobs file> <output folder>, or morvane --serve\r\n");
        EXPECT_EQ(run.out, "");
    }
}

} // namespace

namespace {

TEST(ServeModeTest, DeeplyNestedRequestFailsWithoutExhaustingTheStack) {
    std::string nested = std::string(200000, '[') + std::string(200000, ']');
    // The nested text is sent once as the job and once as the whole line, and both must meet the
    // same limit.
    Outcome run = RunMain({"--serve"}, "{\"job\": " + nested + ", \"out\": \"o\"}\n" + nested + "\n");
    EXPECT_EQ(run.exitCode, 0);
    const std::string tooDeep =
        "fail ? JsonException: The JSON text nests arrays and objects deeper than 512 levels.\r\n";
    EXPECT_EQ(run.out, tooDeep + tooDeep);
    // Within the limit the request is read; brackets inside strings do not count.
    std::string deepest = std::string(511, '[') + std::string(511, ']');
    // The request's own object plus 511 arrays make exactly 512 levels. The complaint about the
    // type of "job" shows that the text was parsed to its end.
    Outcome within = RunMain({"--serve"}, "{\"job\": " + deepest + ", \"out\": \"[[[[\\\"{{\"}\n");
    EXPECT_EQ(within.out, "fail ? JsonException: \"job\" must be an object, not an array.\r\n");
}

} // namespace
