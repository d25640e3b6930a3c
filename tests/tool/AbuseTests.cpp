// The real morvane under hostile input: thousands of malformed serve requests, and a batch killed
// while it writes.
#include "TestKit/MaxwellCode.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef MORVANE_EXE

namespace {

namespace fs = std::filesystem;
using ToolTest::ReadFile;
using ToolTest::TempFolder;
using ToolTest::WriteFile;

std::string ComputeProgram() {
    TestKit::MaxwellCode code;
    // MOV R1, R0 twice, then EXIT: small, and translates in every run.
    code.Add({0x5C98078000070001ull, 0x5C98078000070001ull, 0xE30000000007000Full});
    std::vector<std::uint8_t> bytes = code.Build();
    return std::string(bytes.begin(), bytes.end());
}

// What an answer must look like: "ok <key>" or "fail <key> ..." for a request whose key is read,
// "fail ? ..." for one that fails before that, or any failure.
struct Expectation {
    enum class Kind { OkOrFail, Fail, FailUnread, Ok, Any } kind;
    std::string key;
};

bool Matches(const std::string& answer, const Expectation& e) {
    bool ok = answer == "ok " + e.key;
    bool fail = answer.rfind("fail " + e.key + " ", 0) == 0;
    switch (e.kind) {
    case Expectation::Kind::OkOrFail:
        return ok || fail;
    case Expectation::Kind::Fail:
        return fail;
    case Expectation::Kind::FailUnread:
        return answer.rfind("fail ? ", 0) == 0;
    case Expectation::Kind::Ok:
        return ok;
    case Expectation::Kind::Any:
        return answer.rfind("ok ", 0) == 0 || answer.rfind("fail ", 0) == 0;
    }
    return false;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Builds the malformed requests from a fixed seed, so every run feeds the same lines.
class RequestMaker {
public:
    RequestMaker(std::string sentinel) : sentinel_(std::move(sentinel)) {}

    std::uint32_t Next() { return static_cast<std::uint32_t>(random_()); }
    std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

    std::string Valid(const std::string& key, const std::string& extra = "", const std::string& out = "outs/v") {
        return "{\"job\": {\"key\": " + Quoted(key) + ", \"code\": \"cs.bin\", \"stage\": \"cs\"" + extra +
               "}, \"out\": " + Quoted(out) + "}";
    }

    std::pair<std::string, Expectation> Make(std::size_t index) {
        using K = Expectation::Kind;
        const std::string key = "r" + std::to_string(index);
        switch (index % 16) {
        case 0:
            return {Valid(key), {K::Ok, key}};
        case 1: { // a request cut short
            std::string line = Valid(key);
            return {line.substr(0, 1 + Below(static_cast<std::uint32_t>(line.size() - 1))), {K::FailUnread, ""}};
        }
        case 2: { // random bytes, NUL and bytes above 0x7F among them, never a line break
            std::string line;
            std::size_t length = 1 + Below(300);
            for (std::size_t i = 0; i < length; i++) {
                char c = static_cast<char>(Below(256));
                line += c == '\n' || c == '\r' ? ' ' : c;
            }
            line[0] = line[0] == ' ' ? '{' : line[0];
            return {line, {K::FailUnread, ""}};
        }
        case 3: { // members of the wrong kind before the key is read
            static const char* forms[] = {
                R"({"job": 1, "out": "outs/w"})",
                R"({"job": "x", "out": "outs/w"})",
                R"({"job": null, "out": "outs/w"})",
                R"({"job": [], "out": "outs/w"})",
                R"({"job": {"key": 5}, "out": "outs/w"})",
                R"({"job": {"key": {}}, "out": "outs/w"})",
                R"({"job": {}, "out": 5})",
                R"({"job": {}, "out": []})",
                R"([{"job": {}}])",
                R"("job")",
                R"(nul)",
                "   \t ",
                R"({"job": {"key": "a"}, "out": "o"} x)",
                R"({"job": {"key": "a",}, "out": "o"})",
                R"({"job": {"key": "a", "local": [1e400]}, "out": "o"})",
            };
            return {forms[Below(std::size(forms))], {K::FailUnread, ""}};
        }
        case 4: { // job values of the wrong kind
            static const char* members[] = {
                R"("code": 5)",      R"("code": ["cs.bin"])", R"("stage": 1)",       R"("debug": "no")",
                R"("c1": 5)",        R"("c1": "ABC")",        R"("c1": "zz")",       R"("local": [1.5])",
                R"("local": ["8"])", R"("shared": "big")",    R"("subgroup": true)", R"("sbuf_align": 3)"};
            std::string member = members[Below(std::size(members))];
            std::string line = "{\"job\": {\"key\": " + Quoted(key) + ", \"code\": \"cs.bin\", \"stage\": \"cs\", " +
                               member + "}, \"out\": \"outs/w\"}";
            // A later member of the same name wins, so "code" and "stage" given again decide.
            return {line, {K::OkOrFail, key}};
        }
        case 5: { // huge and out-of-range numbers
            static const char* members[] = {
                R"("local": [0, 1, 1])",    R"("local": [4294967295])",  R"("local": [1025])",
                R"("local": [32, 32, 2])",  R"("local": [-1])",          R"("shared": 2147483648)",
                R"("shared": 2147483647)",  R"("subgroup": 0)",          R"("subgroup": -1)",
                R"("subgroup": 256)",       R"("alpha_ref_bits": 1e30)", R"("gather_bias": 99999999999999999999999)",
                R"("local": [1024, 1, 1])", R"("subgroup": 1e-300)",
            };
            return {Valid(key, std::string(", ") + members[Below(std::size(members))]), {K::OkOrFail, key}};
        }
        case 6: { // nesting far too deep, at the top or inside the job
            std::size_t depth = std::size_t{500} << Below(9);
            std::string nest = std::string(depth, '[') + std::string(depth, ']');
            if (Below(2) == 0) {
                return {nest, {K::FailUnread, ""}};
            }
            Expectation::Kind kind = depth > 500 ? K::FailUnread : K::OkOrFail;
            return {Valid(key, ", \"tex\": " + nest), {kind, kind == K::FailUnread ? "" : key}};
        }
        case 7: { // NUL: raw in the line, or escaped in the key, the code path or the folder
            switch (Below(4)) {
            case 0: {
                std::string line = Valid(key);
                line.insert(1 + Below(static_cast<std::uint32_t>(line.size() - 1)), 1, '\0');
                return {line, {K::FailUnread, ""}};
            }
            case 1:
                return {"{\"job\": {\"key\": \"a\\u0000b\", \"code\": \"cs.bin\"}, \"out\": \"outs/n\"}",
                        {K::Fail, "?"}};
            case 2:
                return {"{\"job\": {\"key\": " + Quoted(key) + ", \"code\": \"cs.bin\\u0000x\"}, \"out\": \"outs/n\"}",
                        {K::Fail, key}};
            default:
                return {"{\"job\": {\"key\": " + Quoted(key) + ", \"code\": \"cs.bin\"}, \"out\": \"outs/n\\u0000x\"}",
                        {K::Fail, key}};
            }
        }
        case 8: { // very long strings
            std::string longText(1000 + Below(100000), 'a');
            switch (Below(3)) {
            case 0:
                return {Valid(longText), {K::Fail, longText}};
            case 1:
                return {"{\"job\": {\"key\": " + Quoted(key) + ", \"code\": " + Quoted(longText) +
                            "}, \"out\": \"outs/l\"}",
                        {K::Fail, key}};
            default:
                return {Valid(key, "", "outs/" + longText), {K::Fail, key}};
            }
        }
        case 9: { // code files that are missing, unreadable or folders
            // Devices and oversized files are refused unread: "/dev/stdin" would swallow the
            // requests behind it, "/dev/zero" never ends.
            static const char* codes[] = {"missing.bin",    "noread.bin", ".",         "outs",   "/", "",
                                          "../work/cs.bin", "/dev/stdin", "/dev/zero", "big.bin"};
            std::string code = codes[Below(std::size(codes))];
            bool readable = code == "noread.bin" || code == "../work/cs.bin";
            return {"{\"job\": {\"key\": " + Quoted(key) + ", \"code\": " + Quoted(code) +
                        ", \"stage\": \"cs\"}, \"out\": \"outs/c\"}",
                    {readable ? K::OkOrFail : K::Fail, key}};
        }
        case 10: { // output folders that cannot be made or written
            static const char* outs[] = {"cs.bin/sub", "", "ro/sub", "ro", "outs/a/../b", "/dev/null/x"};
            std::string out = outs[Below(std::size(outs))];
            bool writable = out == "outs/a/../b" || out.rfind("ro", 0) == 0;
            return {Valid(key, "", out), {writable ? K::OkOrFail : K::Fail, key}};
        }
        case 11: { // keys that would leave the folder
            std::string keys[] = {"../esc" + key, "..",         "a/../../esc" + key, sentinel_ + "/abs" + key,
                                  "C:esc" + key,  "sub/" + key, "..\\esc" + key,     ""};
            std::string bad = keys[Below(std::size(keys))];
            return {Valid(bad), {K::Fail, bad}};
        }
        case 12: { // keys that would forge or split answer lines
            static const char* keys[] = {"a\\nb", "x\\r\\nok victim", "\\u001b[2J", "tab\\there", "\\u0000"};
            return {"{\"job\": {\"key\": \"" + std::string(keys[Below(std::size(keys))]) +
                        "\", \"code\": \"cs.bin\", \"stage\": \"cs\"}, \"out\": \"outs/k\"}",
                    {K::Fail, "?"}};
        }
        case 13: // a graphics job whose code is far too short for a header
            return {"{\"job\": {\"key\": " + Quoted(key) + ", \"code\": \"cs.bin\"}, \"out\": \"outs/g\"}",
                    {K::OkOrFail, key}};
        default: { // a valid request with one byte of its job changed
            std::string line = Valid(key);
            line[Below(static_cast<std::uint32_t>(line.find("\"out\"")))] = static_cast<char>(0x21 + Below(0x5E));
            return {line, {K::Any, ""}};
        }
        }
    }

private:
    std::mt19937 random_{20261212};
    std::string sentinel_;
};

// The first 300 bytes with every byte outside printable ASCII as \xHH, for messages.
std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text.substr(0, 300)) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            shown += std::string("\\x") + digits[c >> 4] + digits[c & 15];
        }
    }
    return shown;
}

// Every file below `folder`, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_directory()) {
            files.insert(fs::relative(it->path(), folder).string());
        }
    }
    return files;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

TEST(AbuseTest, TenThousandMalformedRequestsGetOneAnswerLineEachAndWriteOnlyIntoTheirFolders) {
    TempFolder temp;
    const fs::path work = temp / "work";
    const fs::path sentinel = temp / "sentinel";
    fs::create_directories(work / "ro");
    fs::create_directories(sentinel);
    fs::create_directories(work / "outs/v");
    WriteFile((sentinel / "target").string(), "keep");
    // Links planted under the names of a later job's files: the job replaces them, never writes
    // through them.
    fs::create_symlink(sentinel / "target", work / "outs/v/planted.spv");
    fs::create_symlink(sentinel / "target", work / "outs/v/planted.res.json");
    WriteFile((work / "big.bin").string(), ComputeProgram());
    fs::resize_file(work / "big.bin", 17u << 20);
    WriteFile((work / "cs.bin").string(), ComputeProgram());
    WriteFile((work / "noread.bin").string(), ComputeProgram());
    fs::permissions(work / "noread.bin", fs::perms::none);
    fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec);

    RequestMaker maker(sentinel.string());
    std::string input;
    std::vector<Expectation> expectations;
    std::vector<std::string> requests;
    constexpr std::size_t Count = 10000;
    for (std::size_t i = 0; i + 2 < Count; i++) {
        auto [line, expectation] = maker.Make(i);
        ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << i;
        ASSERT_FALSE(line.empty()) << i;
        input += line + "\n";
        expectations.push_back(expectation);
        requests.push_back(line);
    }
    for (const char* key : {"planted", "last"}) {
        input += maker.Valid(key) + "\n";
        expectations.push_back({Expectation::Kind::Ok, key});
        requests.push_back(maker.Valid(key));
    }
    WriteFile((temp / "in").c_str(), input);
    const std::set<std::string> before = FilesBelow(work);

    std::string command = "cd " + ShellQuoted(work.string()) + " && unset ZORV_STACK; " + ShellQuoted(MORVANE_EXE) +
                          " --serve < ../in > ../answers 2> ../errors";
    int status = std::system(command.c_str());
    fs::permissions(work / "ro", fs::perms::owner_all);
    fs::permissions(work / "noread.bin", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(temp / "errors"), "");

    std::string answers = ReadFile(temp / "answers");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < answers.size();) {
        std::size_t end = answers.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "an answer without its line break at byte " << start;
        lines.push_back(answers.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), Count);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < Count; i++) {
        const std::string& answer = lines[i];
        bool oneLine = answer.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
        if ((!oneLine || !Matches(answer, expectations[i])) && mismatches++ < 10) {
            ADD_FAILURE() << "request " << i << " " << Printable(requests[i]) << " answered: " << Printable(answer);
        }
    }
    EXPECT_EQ(mismatches, 0u);

    // New files lie only in requested output folders; nothing reached the sentinel beside them.
    for (const std::string& file : FilesBelow(work)) {
        if (before.count(file) == 0) {
            EXPECT_TRUE(file.rfind("outs/", 0) == 0 || file.rfind("ro/", 0) == 0) << file;
            EXPECT_EQ(file.find("esc"), std::string::npos) << file;
        }
    }
    EXPECT_EQ(FilesBelow(sentinel), std::set<std::string>{"target"});
    EXPECT_EQ(ReadFile((sentinel / "target").string()), "keep");
    EXPECT_FALSE(fs::is_symlink(work / "outs/v/planted.spv"));
    // Beside the work folder: the input, the answers, the errors and the sentinel's target.
    EXPECT_EQ(FilesBelow(temp.Path()).size(), FilesBelow(work).size() + 4);
    EXPECT_TRUE(fs::exists(work / "outs/v/last.spv"));
}

// The ".spv" and ".res.json" files under their final names are always whole: a batch killed at
// any moment leaves each of them complete or absent.
TEST(AbuseTest, ABatchKilledWhileWritingLeavesNoPartialResultFiles) {
    TempFolder temp;
    WriteFile(temp / "cs.bin", ComputeProgram());
    constexpr int Jobs = 3000;
    std::string jobs = "[";
    for (int i = 0; i < Jobs; i++) {
        jobs += std::string(i == 0 ? "" : ",") + "{\"key\": \"k" + std::to_string(i) +
                "\", \"code\": \"cs.bin\", \"stage\": \"cs\"}";
    }
    WriteFile(temp / "jobs.json", jobs + "]");
    WriteFile(temp / "one.json", R"([{"key": "k", "code": "cs.bin", "stage": "cs"}])");
    std::string command =
        "cd " + ShellQuoted(temp.Path()) + " && " + ShellQuoted(MORVANE_EXE) + " one.json reference > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string module = ReadFile(temp / "reference/k.spv");
    const std::string result = ReadFile(temp / "reference/k.res.json");
    ASSERT_FALSE(module.empty());

    for (int delayMs : {5, 20, 60}) {
        const std::string out = "killed" + std::to_string(delayMs);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(temp.Path().c_str()) == 0) {
                std::freopen("/dev/null", "w", stdout);
                std::freopen("/dev/null", "w", stderr);
                ::execl(MORVANE_EXE, MORVANE_EXE, "jobs.json", out.c_str(), static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        // Wait until the batch is writing, then kill it mid-run.
        const fs::path folder = temp / out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(folder / "k0.res.json") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before it was killed; give it more jobs";

        std::size_t whole = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            auto dot = name.find('.');
            std::string key = name.substr(0, dot);
            std::string extension = dot == std::string::npos ? "" : name.substr(dot);
            if (extension == ".spv") {
                EXPECT_EQ(ReadFile(entry.path().string()), module) << name;
                whole++;
            } else if (extension == ".res.json") {
                std::string expected = result;
                expected.replace(expected.find("\"k\""), 3, "\"" + key + "\"");
                EXPECT_EQ(ReadFile(entry.path().string()), expected) << name;
                whole++;
            }
        }
        EXPECT_GT(whole, 0u);
        // At most the temporary file of the one job in flight is left, and the next run into
        // the folder clears it away.
        EXPECT_LE(FilesBelow(folder).size(), whole + 1);
        command = "cd " + ShellQuoted(temp.Path()) + " && " + ShellQuoted(MORVANE_EXE) + " one.json " + out +
                  " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (const std::string& file : FilesBelow(folder)) {
            EXPECT_TRUE(file.ends_with(".spv") || file.ends_with(".res.json")) << file;
        }
    }
}

} // namespace

#endif
