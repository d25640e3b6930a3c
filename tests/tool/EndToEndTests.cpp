// Runs the built morvane program on jobs and checks its console lines, exit codes and files.
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

#ifdef MORVANE_EXE

namespace {

using ToolTest::ReadFile;
using ToolTest::TempFolder;
using ToolTest::WriteFile;

// Has to be an absolute path: it is written into jobs files, and the program reads those after
// changing into a temporary folder.
const std::string DataFolder = std::string(MORVANE_TEST_DATA) + "/tool";

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Wraps the text in single quotes, within which the shell treats nothing but the quote itself as
// special. A quote inside closes the string, adds an escaped quote and opens the string again: a'b
// becomes 'a'\''b'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the program in `folder` with the arguments and standard input; ZORV_STACK is set only
// when asked for.
Outcome RunTool(const std::string& folder, const std::vector<std::string>& arguments, const std::string& input = "",
                bool stackTraces = false) {
    // Input and output pass through three dot files in the folder itself, so a test must not use
    // these names. They are deleted at the end, so that a test sees only what the program wrote.
    WriteFile(folder + "/.stdin", input);
    // Setting ZORV_STACK to nothing is enough to turn traces on, so what counts is that it is
    // present. For that reason the other runs unset it, which keeps a value from the surrounding
    // environment out of them.
    std::string command = "cd " + ShellQuoted(folder) + " && " + (stackTraces ? "ZORV_STACK= " : "unset ZORV_STACK; ") +
                          ShellQuoted(MORVANE_EXE);
    for (const std::string& argument : arguments) {
        command += " " + ShellQuoted(argument);
    }
    command += " < .stdin > .stdout 2> .stderr";
    // std::system returns only after the program has ended, so the redirected files are complete
    // when they are read.
    int status = std::system(command.c_str());
    Outcome outcome;
    // The program is the last command of the line, so its exit code becomes that of the shell. -1
    // marks a shell that did not exit normally.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadFile(folder + "/.stdout");
    outcome.err = ReadFile(folder + "/.stderr");
    std::filesystem::remove(folder + "/.stdin");
    std::filesystem::remove(folder + "/.stdout");
    std::filesystem::remove(folder + "/.stderr");
    return outcome;
}

// Splits at CR LF only, so a lone LF stays inside its line. The ending closes a line and does not
// open another: "a\r\n\r\nb\r\n" gives "a", "" and "b", and empty text gives no lines. A last line
// without CR LF records a test failure but is still returned, so that the caller can go on with
// its own checks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF: " << text.substr(start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The smallest programs: EXIT after a scheduling word, for compute without and for a vertex
// shader with the 80-byte program header.
std::string MinimalCode() {
    std::string code;
    for (std::uint64_t word :
         {0x001F8000FC0007E0ull, 0xE30000000007000Full, 0x50B0000000070F00ull, 0x50B0000000070F00ull}) {
        for (int i = 0; i < 8; i++) {
            // Emits the lowest byte first: the first word, 0x001F8000FC0007E0, starts with the
            // bytes E0 07 00 FC. The four words make 32 bytes.
            code.push_back(static_cast<char>(word >> (8 * i)));
        }
    }
    return code;
}

std::string VertexHeader() {
    // Only the first two of the 80 bytes are set; the others stay zero.
    std::string header(80, '\0');
    header[0] = 0x61;
    header[1] = 0x04;
    return header;
}

// Gives the complete text expected for a program that uses no resources, so that a comparison also
// covers member order, indentation and line ends. `key` and `stage` are inserted as raw JSON: the
// caller brings the quotes, or passes null. `tail` follows the last member directly and therefore
// has to start with its own comma. No line break comes after the closing brace.
std::string ResultFile(const std::string& key, const std::string& stage, const std::string& tail = "") {
    return "{\r\n"
           "  \"key\": " +
           key +
           ",\r\n"
           "  \"stage\": " +
           stage +
           ",\r\n"
           "  \"notes\": [],\r\n"
           "  \"cbufs\": [],\r\n"
           "  \"sbufs\": [],\r\n"
           "  \"textures\": [],\r\n"
           "  \"images\": [],\r\n"
           "  \"uses_frag_coord\": false,\r\n"
           "  \"frag_out_map\": 0,\r\n"
           "  \"tex_queried\": [],\r\n"
           "  \"img_queried\": []" +
           tail +
           "\r\n"
           "}";
}

// ValidateFile returns its complaint as text, which is empty for a valid module. A missing file
// ends only this helper, so a loop over several keys still checks the rest.
void ExpectValidModule(const std::string& path) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(TestKit::SpirvValidator::ValidateFile(path), "") << path;
}

TEST(EndToEndTest, BatchWithAnEmptyArray) {
    TempFolder temp;
    WriteFile(temp / "jobs.json", "[]");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out/a"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "翻译 0 成功，0 失败\r\n");
    EXPECT_EQ(outcome.err, "");
    // Both levels of the folder are made although no job writes into them.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "out/a"));
}

TEST(EndToEndTest, BatchReportsAMissingCodeFile) {
    TempFolder temp;
    WriteFile(temp / "jobs.json", R"([{"key": "k", "code": "missing.bin"}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    // A missing code file is the failure of one job and gives 1, unlike a missing jobs file, which
    // stops the run with 2.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "【红】k：FileNotFoundException: Could not find file 'missing.bin'.\r\n");
    EXPECT_EQ(outcome.out, "翻译 0 成功，1 失败\r\n");
    // A failed job leaves neither of its two output files behind.
    EXPECT_FALSE(std::filesystem::exists(temp / "out/k.spv"));
    EXPECT_FALSE(std::filesystem::exists(temp / "out/k.res.json"));
}

TEST(EndToEndTest, ServeWithAnotherArgumentTakesTheBatchPath) {
    TempFolder temp;
    Outcome outcome = RunTool(temp.Path(), {"--serve", "x"}, "{}\n");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "FileNotFoundException: Could not find file '--serve'.\r\n");
    // The missing jobs file ends the run before the output folder is created.
    EXPECT_FALSE(std::filesystem::exists(temp / "x"));
}

TEST(EndToEndTest, ServeAnswersEachRequestLine) {
    TempFolder temp;
    // Six lines with mixed endings, two of them empty and skipped, so four answers are due. The
    // line of two blanks is a request like the others and fails to parse at column 3.
    const std::string input = "{}\r\n"
                              "\r\n"
                              "{\"job\": {\"code\": \"missing.bin\"}, \"out\": \"o\"}\r"
                              "  \n"
                              "\n"
                              "{\"job\": {\"key\": \"k\", \"code\": \"missing.bin\"}, \"out\": \"o/p\"}";
    Outcome outcome = RunTool(temp.Path(), {"--serve"}, input);
    EXPECT_EQ(outcome.exitCode, 0);
    std::vector<std::string> answers = Lines(outcome.out);
    ASSERT_EQ(answers.size(), 4u) << outcome.out;
    EXPECT_EQ(answers[0], "fail ? JsonException: The request has no \"job\".");
    EXPECT_EQ(answers[1], "fail  FileNotFoundException: Could not find file 'missing.bin'.");
    EXPECT_EQ(answers[2].rfind("fail ? JsonException: Parse error at line 1, column 3:", 0), 0u) << answers[2];
    EXPECT_EQ(answers[3], "fail k FileNotFoundException: Could not find file 'missing.bin'.");
    EXPECT_EQ(outcome.err, "");
    // The folder exists although the one job sent there failed, because it is created ahead of the
    // translation.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "o/p"));
}

TEST(EndToEndTest, StackTraceOfTheFailurePointUnderZorvStack) {
    TempFolder temp;
    const std::string input = "{\"job\": {\"key\": \"k\", \"code\": \"missing.bin\"}, \"out\": \"o\"}\n"
                              "{\"job\": [], \"out\": \"o\"}\n";
    Outcome outcome = RunTool(temp.Path(), {"--serve"}, input, true);
    EXPECT_EQ(outcome.exitCode, 0);
    // Traces go to standard error alone; standard output still holds one answer for each request.
    EXPECT_EQ(Lines(outcome.out).size(), 2u);
    std::vector<std::string> trace = Lines(outcome.err);
    // At least the heading, one frame and the closing blank line.
    ASSERT_GE(trace.size(), 3u) << outcome.err;
    EXPECT_EQ(trace[0], "FileNotFoundException: Could not find file 'missing.bin'.");
    // The trace belongs to the point where the failure was raised, deep in the file reading, and
    // not to the place that caught it. Translate has to appear as one of the callers.
    EXPECT_NE(outcome.err.find("   at DromViruv::FileSystem::ReadAllBytes "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("   at DromViruv::Translate "), std::string::npos) << outcome.err;
    // One trace only: a failure while reading a request writes none.
    EXPECT_EQ(trace.back(), "");
    // The search begins behind the first line, so the heading itself is not found; another
    // "Exception: " would be the heading of a second trace.
    EXPECT_EQ(outcome.err.find("Exception: ", trace[0].size()), std::string::npos) << outcome.err;
}

TEST(EndToEndTest, MinimalComputeAndVertexJobsWriteExactResultFiles) {
    TempFolder temp;
    WriteFile(temp / "cs.bin", MinimalCode());
    WriteFile(temp / "vs.bin", VertexHeader() + MinimalCode());
    // The vertex program runs three times: plainly, with "mvprev" but no stage, and with "debug"
    // off.
    WriteFile(temp / "jobs.json", R"([
        {"key": "cs", "code": "cs.bin", "stage": "cs"},
        {"key": "vs", "code": "vs.bin", "stage": "vs"},
        {"key": "vs_mv", "code": "vs.bin", "mvprev": true},
        {"key": "vs_nodebug", "code": "vs.bin", "stage": "vs", "debug": false}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "翻译 4 成功，0 失败\r\n");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ReadFile(temp / "out/cs.res.json"), ResultFile("\"cs\"", "\"cs\""));
    EXPECT_EQ(ReadFile(temp / "out/vs.res.json"), ResultFile("\"vs\"", "\"vs\""));
    // The stage is recorded as the job gave it, so a job without one gets null even though the
    // program was translated. The two mvprev members appear only when the job asks for them; this
    // program writes no output and reads no bank, which gives -1 and 0.
    EXPECT_EQ(ReadFile(temp / "out/vs_mv.res.json"),
              ResultFile("\"vs_mv\"", "null", ",\r\n  \"mvprev\": -1,\r\n  \"mvprev_banks\": 0"));
    // Apart from the key this equals the file of the vs job: "debug" does not show in the result
    // file.
    EXPECT_EQ(ReadFile(temp / "out/vs_nodebug.res.json"), ResultFile("\"vs_nodebug\"", "\"vs\""));
    for (const char* key : {"cs", "vs", "vs_mv", "vs_nodebug"}) {
        ExpectValidModule(temp / (std::string("out/") + key + ".spv"));
    }
}

TEST(EndToEndTest, ServeAnswersOkAloneForAKeylessJob) {
    TempFolder temp;
    WriteFile(temp / "cs.bin", MinimalCode());
    Outcome outcome =
        RunTool(temp.Path(), {"--serve"}, "{\"job\": {\"code\": \"cs.bin\", \"stage\": \"cs\"}, \"out\": \"o\"}");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "ok \r\n");
    // Without a key the file names shrink to their endings, .res.json and .spv, and the result
    // file records the key as null.
    EXPECT_EQ(ReadFile(temp / "o/.res.json"), ResultFile("null", "\"cs\""));
    ExpectValidModule(temp / "o/.spv");
}

TEST(EndToEndTest, BatchOfThreeJobsTwoFailing) {
    TempFolder temp;
    WriteFile(temp / "cs.bin", MinimalCode());
    // Half a program header: reading it runs past the end of the data, which must fail the job
    // rather than the whole run.
    WriteFile(temp / "short.bin", VertexHeader().substr(0, 40));
    WriteFile(temp / "jobs.json", R"([
        {"key": "missing", "code": "missing.bin"},
        {"key": "good", "code": "cs.bin", "stage": "cs"},
        {"key": "short", "code": "short.bin"}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.exitCode, 1);
    // Failures keep the order of the jobs. The good job between them shows up only in the summary,
    // and the failure before it does not keep it from being translated.
    EXPECT_EQ(outcome.err, "【红】missing：FileNotFoundException: Could not find file 'missing.bin'.\r\n"
                           "【红】short：IndexOutOfRangeException: Index was outside the bounds of the array.\r\n");
    EXPECT_EQ(outcome.out, "翻译 1 成功，2 失败\r\n");
    ExpectValidModule(temp / "out/good.spv");
    EXPECT_FALSE(std::filesystem::exists(temp / "out/short.spv"));
}

TEST(EndToEndTest, KeysAndNotesAreEscapedInTheResultFile) {
    TempFolder temp;
    // The size query of this program asks the host for the texture's type; a plain 2D sample does not.
    std::filesystem::copy_file(DataFolder + "/fs_gather_size.bin", temp / "fs.bin");
    // The key and the stage hold characters that the result file has to escape. "<fs>" is carried
    // over as it stands, and the job still succeeds.
    WriteFile(temp / "jobs.json", R"([{"key": "a+é", "code": "fs.bin", "stage": "<fs>"}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The file name keeps the key's own characters; only the JSON text inside the file escapes
    // them.
    std::string result = ReadFile(temp / "out/a+é.res.json");
    EXPECT_EQ(result.rfind("{\r\n  \"key\": \"a\\u002B\\u00E9\",\r\n  \"stage\": \"\\u003Cfs\\u003E\",\r\n"
                           "  \"notes\": [\r\n    \"\\u8D34\\u56FE\\u53E5\\u67C4 5A\\uFF08\\u5E38\\u91CF\\u6BB5 ",
                           0),
              0u)
        << result;
    EXPECT_NE(result.find("\\u65E0 PC \\u7C7B\\u578B\\uFF0C\\u6309 2D\""), std::string::npos) << result;
    EXPECT_NE(result.find("\"tex_queried\": [\r\n    0\r\n  ],"), std::string::npos) << result;
    // The whole file must be CR, LF or printable ASCII. With an unsigned type a failure prints the
    // byte as 0 to 255.
    for (unsigned char c : result) {
        EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    }
    ExpectValidModule(temp / "out/a+é.spv");
}

TEST(EndToEndTest, LibraryMessagesReachTheNotesInBatchAndServeAlike) {
    TempFolder temp;
    // VABSDIFF twice and CCTL: instructions the translator leaves out, saying so each time.
    TestKit::MaxwellCode code;
    code.Add({0x5400000000070201ull, 0xEF60000000070000ull, 0x5400000000070403ull, 0xE30000000007000Full});
    std::vector<std::uint8_t> bytes = code.Build();
    WriteFile(temp / "cs.bin", std::string(bytes.begin(), bytes.end()));
    WriteFile(temp / "jobs.json", R"([{"key": "cs", "code": "cs.bin", "stage": "cs"}])");
    Outcome batch = RunTool(temp.Path(), {"jobs.json", "batch"});
    EXPECT_EQ(batch.out, "翻译 1 成功，0 失败\r\n") << batch.err;
    Outcome serve =
        RunTool(temp.Path(), {"--serve"}, R"({"job": {"key": "cs", "code": "cs.bin", "stage": "cs"}, "out": "serve"})");
    EXPECT_EQ(serve.out, "ok cs\r\n");
    // Vabsdiff occurs twice in the program but once here: a repeated message is noted a single
    // time, at the place where it first came up.
    const std::string notes = "  \"notes\": [\r\n"
                              "    \"Shader instruction Vabsdiff is not supported.\",\r\n"
                              "    \"Shader instruction Cctl is not supported.\"\r\n"
                              "  ],\r\n";
    std::string expected = ResultFile("\"cs\"", "\"cs\"");
    const std::string noNotes = "  \"notes\": [],\r\n";
    // Only the notes line is exchanged, so the rest of the file must match the plain result
    // exactly. The line has to stay as ResultFile writes it: if it were not found, replace would
    // throw.
    expected.replace(expected.find(noNotes), noNotes.size(), notes);
    EXPECT_EQ(ReadFile(temp / "batch/cs.res.json"), expected);
    EXPECT_EQ(ReadFile(temp / "serve/cs.res.json"), expected);
    // Both modes must produce the same module byte for byte, so the translation may not depend on
    // the mode or differ from run to run.
    EXPECT_EQ(ReadFile(temp / "batch/cs.spv"), ReadFile(temp / "serve/cs.spv"));
    ExpectValidModule(temp / "batch/cs.spv");
}

// Programs and sizes no module can be made of fail their jobs with what went wrong.
TEST(EndToEndTest, RecursionAndSizesOutOfRangeFailTheirJobs) {
    TempFolder temp;
    // Building the string from iterators keeps zero bytes, which the programs contain.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteFile(temp / name, std::string(bytes.begin(), bytes.end()));
    };
    TestKit::MaxwellCode recursive;
    // CAL to the function at 0x18, which calls itself.
    recursive.Add({0xE260000000800040ull, 0xE30000000007000Full, 0xE2600FFFFF800040ull, 0xE32000000007000Full});
    write("rec.bin", recursive.Build());
    TestKit::MaxwellCode exit;
    // A single EXIT is enough for three of the programs below, whose jobs are meant to fail
    // because of their header or their sizes. They differ only in the header given to Build, or
    // have none.
    exit.Add(0xE30000000007000Full);
    write("tcs.bin", exit.Build(TestKit::MaxwellCode::Header(2)));
    auto geometry = TestKit::MaxwellCode::Header(4);
    geometry[2] = 1u << 24;
    geometry[3] = 1u << 24;
    write("gs.bin", exit.Build(geometry));
    write("cs.bin", exit.Build());
    const std::string data = std::string(MORVANE_TEST_DATA) + "/maxwell/";
    WriteFile(temp / "jobs.json", R"([
        {"key": "rec", "code": "rec.bin", "stage": "cs"},
        {"key": "local", "code": "cs.bin", "stage": "cs", "local": [32, 33, 1]},
        {"key": "shared", "code": ")" +
                                      data + R"(cs_shared_mem.bin", "stage": "cs", "local": [64], "shared": 65536},
        {"key": "subgroup", "code": ")" +
                                      data + R"(cs_warp.bin", "stage": "cs", "local": [64], "subgroup": 24},
        {"key": "tcs", "code": "tcs.bin"},
        {"key": "gs", "code": "gs.bin"}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.exitCode, 1);
    // Even when every job fails the run itself goes through to its summary, so the exit code is 1
    // and not 2.
    EXPECT_EQ(outcome.out, "翻译 0 成功，6 失败\r\n");
    // Each message names the offending values. For the local size, 32 and 33 are within range on
    // their own, but 32 x 33 x 1 is 1056 and exceeds the product limit of 1024.
    EXPECT_EQ(outcome.err,
              "【红】rec：InvalidOperationException: The function at 0x000018 calls itself, directly or through other "
              "functions; recursive calls cannot be translated.\r\n"
              "【红】local：ArgumentOutOfRangeException: The compute local size 32 x 33 x 1 is out of range: x and y "
              "must be 1 to 1024, z 1 to 64, and their product at most 1024.\r\n"
              "【红】shared：ArgumentOutOfRangeException: The compute shared memory size of 65536 bytes is out of "
              "range: at most 49152 bytes (48 KiB).\r\n"
              "【红】subgroup：ArgumentOutOfRangeException: \"subgroup\" must be a power of two from 1 to 128; 24 is "
              "not.\r\n"
              "【红】tcs：ArgumentOutOfRangeException: The program header declares 0 threads per input primitive "
              "(output vertices of the patch); at least 1 is needed.\r\n"
              "【红】gs：ArgumentOutOfRangeException: The program header declares 0 output vertices; at least 1 is "
              "needed.\r\n");
    // The folder is made, but the failed jobs may leave nothing in it, neither output nor
    // temporary files.
    EXPECT_TRUE(std::filesystem::is_empty(temp / "out"));
}

TEST(EndToEndTest, MotionPreviousOfATransformedPosition) {
    TempFolder temp;
    std::filesystem::copy_file(DataFolder + "/vs_transform.bin", temp / "vs.bin");
    WriteFile(temp / "jobs.json", R"([{"key": "vs", "code": "vs.bin", "stage": "vs", "mvprev": true}])");
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    std::string result = ReadFile(temp / "out/vs.res.json");
    // User outputs 0 and 1 are written, so the copy goes to 15; the position reads bank 3.
    EXPECT_NE(result.find(",\r\n  \"mvprev\": 15,\r\n  \"mvprev_banks\": 8\r\n}"), std::string::npos) << result;
    EXPECT_NE(result.find("\"slot\": 18\r\n"), std::string::npos) << result;
    ExpectValidModule(temp / "out/vs.spv");
}

TEST(EndToEndTest, ProgramsOfEveryStageTranslateToValidModules) {
    TempFolder temp;
    // "@" marks the place of the data folder, which a raw string literal cannot insert itself.
    const char* jobs = R"([
        {"key": "cs_bitfield", "code": "@/cs_bitfield.bin", "stage": "cs", "local": [64, 1, 1]},
        {"key": "cs_brx", "code": "@/cs_brx.bin", "stage": "cs", "local": [64, 1, 1],
         "c1": "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000008000000180000003000000048000000"},
        {"key": "cs_image", "code": "@/cs_image.bin", "stage": "cs", "local": [8, 8, 1],
         "img": {"0": {"type": "2d", "fmt": "R8G8B8A8Unorm"}, "1": {"type": "2d", "fmt": "R8G8B8A8Unorm"}}},
        {"key": "vs_transform", "code": "@/vs_transform.bin", "stage": "vs"},
        {"key": "fs_textured", "code": "@/fs_textured.bin", "stage": "fs", "tex": {"0": "2d"}},
        {"key": "fs_gather_size", "code": "@/fs_gather_size.bin", "stage": "fs", "tex": {"0": "2d"}},
        {"key": "gs_duplicate", "code": "@/gs_duplicate.bin", "stage": "gs"},
        {"key": "tcs_triangle", "code": "@/tcs_triangle.bin", "stage": "tcs"},
        {"key": "tes_triangle", "code": "@/tes_triangle.bin", "stage": "tes"}])";
    std::string text = jobs;
    // Each pass searches from the start again, so the folder's path must not contain "@", or the
    // loop would keep finding the one it has just inserted.
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, DataFolder);
    }
    WriteFile(temp / "jobs.json", text);
    Outcome outcome = RunTool(temp.Path(), {"jobs.json", "out"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "翻译 9 成功，0 失败\r\n");
    // These keys repeat those of the jobs above. A job added there needs its key here and a higher
    // count in the summary line, or its module goes unchecked.
    for (const char* key : {"cs_bitfield", "cs_brx", "cs_image", "vs_transform", "fs_textured", "fs_gather_size",
                            "gs_duplicate", "tcs_triangle", "tes_triangle"}) {
        ExpectValidModule(temp / (std::string("out/") + key + ".spv"));
    }
    // The image job names both formats, so it needs no note.
    EXPECT_NE(ReadFile(temp / "out/cs_image.res.json").find("\"notes\": [],"), std::string::npos);
}

} // namespace

#endif
