// Every job key of docs/JOBS.md given a value of a JSON kind it does not take, through the tool in
// batch and serve mode: the job fails with JsonException naming the key, the kind it must be and
// the kind it is, and writes nothing; JSON null reads as the key's absence.
#include "JobsPage.h"
#include "TestKit/MaxwellCode.h"
#include "ToolTestSupport.h"
#include "tool/Console.h"
#include "tool/DromViruv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using DromViruv::Json;
using ToolTest::JobsPage;
using ToolTest::TempFolder;

const std::string SourceRoot = MORVANE_SOURCE_ROOT;

enum Kind : unsigned { Number = 1, String = 2, Boolean = 4, Array = 8, Object = 16 };

struct WrongValue {
    Kind kind;
    const char* json;
    const char* name; // as the tool's messages name the kind
};

constexpr WrongValue Values[] = {{Number, "64", "a number"},
                                 {String, R"("64")", "a string"},
                                 {Boolean, "true", "a boolean"},
                                 {Array, "[64]", "an array"},
                                 {Object, R"({"x": 64})", "an object"}};

// Jobs whose programs read the keys placed on them. "code" names a program of examples/, or
// "atomic.bin": an image atomic that asks the format of texture slot 0.
constexpr const char* Compute = R"({"code": "cs_int_arith.bin", "stage": "cs", "local": [64, 1, 1]})";
constexpr const char* SharedMemory = R"({"code": "cs_shared_mem.bin", "stage": "cs", "local": [64, 1, 1]})";
constexpr const char* GlobalMemory = R"({"code": "cs_global_atomics.bin", "stage": "cs", "local": [64, 1, 1]})";
constexpr const char* Warp = R"({"code": "cs_warp.bin", "stage": "cs", "local": [64, 1, 1]})";
constexpr const char* ImageAtomic =
    R"({"code": "atomic.bin", "stage": "cs", "img": {"0": {"type": "2d", "fmt": "R32Uint"}}})";
constexpr const char* Vertex = R"({"code": "vs_transform.bin", "stage": "vs", "attr": {"0": "float"}})";
// A size query and a gather: the type of texture slot 0, the gather's precision, the fragment state.
constexpr const char* Fragment = R"({"code": "fs_gather_size.bin", "stage": "fs", "fout": {"0": "float"}})";
constexpr const char* TexText = R"({"code": "fs_gather_size.bin", "stage": "fs", "tex": {"0": "2d"}})";
constexpr const char* TexObject = R"({"code": "fs_gather_size.bin", "stage": "fs", "tex": {"0": {"type": "2d"}}})";
constexpr const char* ImgObject = R"({"code": "fs_gather_size.bin", "stage": "fs", "img": {"0": {"type": "2d"}}})";

// One key of the page on a job that reads it: `path` is where the value goes ("tex.0.type",
// "local[1]"); a value of a kind outside `kinds` must fail with "`mustBe`, not <kind>.".
struct Row {
    const char* path;
    const char* job;
    unsigned kinds;
    const char* mustBe;
    // The failure that null at `path` gives; none: null reads as if the key were absent.
    const char* null = nullptr;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.path << " on " << row.job;
}

const Row Rows[] = {
    {"key", Compute, String, R"("key" must be a string)"},
    {"code", Compute, String, R"("code" must be a string)"},
    {"stage", Compute, String, R"("stage" must be a string)"},
    {"debug", Compute, Boolean, R"("debug" must be true or false)"},
    {"c1", Compute, String, R"("c1" must be a string)"},
    {"tex", TexText, Object, R"("tex" must be an object)"},
    {"tex.0", TexText, String | Object, R"("tex" entry "0" must be a string or an object)"},
    {"tex.0.type", TexObject, String, R"("tex" entry "0" "type" must be a string)"},
    {"img", ImageAtomic, Object, R"("img" must be an object)"},
    {"img", ImgObject, Object, R"("img" must be an object)"},
    {"img.0", ImageAtomic, String | Object, R"("img" entry "0" must be a string or an object)"},
    {"img.0", ImgObject, String | Object, R"("img" entry "0" must be a string or an object)"},
    {"img.0.type", ImgObject, String, R"("img" entry "0" "type" must be a string)"},
    {"img.0.fmt", ImageAtomic, String, R"("img" entry "0" "fmt" must be a string)"},
    {"local", Compute, Array, R"("local" must be an array)"},
    // An element cannot be left out without moving the ones after it, so null is no absence there.
    {"local[1]", Compute, Number, R"("local" element 1 must be a number)",
     R"(JsonException: "local" element 1 must be a number, not null.)"},
    {"shared", SharedMemory, Number, R"("shared" must be a number)"},
    {"attr", Vertex, Object, R"("attr" must be an object)"},
    {"attr.0", Vertex, String, R"("attr" entry "0" must be a string)"},
    {"fout", Fragment, Object, R"("fout" must be an object)"},
    {"fout.0", Fragment, String, R"("fout" entry "0" must be a string)"},
    {"alpha_test", Fragment, Number, R"("alpha_test" must be a number)"},
    {"alpha_ref_bits", Fragment, Number, R"("alpha_ref_bits" must be a number)"},
    {"gather_bias", Fragment, Number, R"("gather_bias" must be a number)"},
    {"reduced", Fragment, Boolean, R"("reduced" must be true or false)"},
    {"sbuf_align", GlobalMemory, Number, R"("sbuf_align" must be a number)"},
    {"subgroup", Warp, Number, R"("subgroup" must be a number)"},
};

// Keys of the page that take any value, so that no kind is wrong for them.
const char* const TakeAnyKind[] = {
    // Flags: only the JSON value true turns them on; any other value, of any kind, reads as false.
    "early_fragment_tests",
    "softfloat64",
    "mvprev",
};

// "tex.0.type" -> "/tex/0/type", "local[1]" -> "/local/1".
Json::json_pointer Pointer(const std::string& path) {
    std::string pointer = "/";
    for (char c : path) {
        if (c == '.' || c == '[') {
            pointer += '/';
        } else if (c != ']') {
            pointer += c;
        }
    }
    return Json::json_pointer(pointer);
}

std::string Name(const Row& row) {
    std::string name = row.path;
    name += "_on_" + Json::parse(row.job)["code"].get<std::string>();
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// What a run of the tool printed and returned.
struct Answer {
    int exitCode;
    std::string out;
    std::string err;

    friend std::ostream& operator<<(std::ostream& s, const Answer& r) {
        return s << "exit " << r.exitCode << ", out \"" << r.out << "\", err \"" << r.err << "\"";
    }
    bool operator==(const Answer&) const = default;
};

Answer RunTool(const std::vector<std::string>& arguments, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    DromViruv::Console console(in, out, err);
    int exitCode = DromViruv::Main(arguments, console, [](const Json& job, const std::string& folder) {
        return DromViruv::Translate(job, folder);
    });
    return {exitCode, out.str(), err.str()};
}

// The file names and bytes a folder holds.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ToolTest::ReadFile(entry.path().string());
    }
    return files;
}

bool NothingIn(const std::string& folder) {
    return !fs::exists(folder) || fs::is_empty(folder);
}

class JobKindTest : public ::testing::TestWithParam<Row> {
protected:
    // The row's job with the key "k" and its "code" made a path the tool finds.
    Json Job() {
        Json job = Json::parse(GetParam().job);
        job["key"] = "k";
        std::string code = job["code"].get<std::string>();
        if (code == "atomic.bin") {
            // SUATOM.ADD on the 32-bit image of texture slot 0 (handle 0x5A).
            TestKit::MaxwellCode program;
            program.Add({0xEA3005A600800402ull, 0xE30000000007000Full});
            std::vector<std::uint8_t> bytes = program.Build();
            ToolTest::WriteFile(temp_ / code, std::string(bytes.begin(), bytes.end()));
            job["code"] = temp_ / code;
        } else {
            job["code"] = SourceRoot + "/examples/" + code;
        }
        return job;
    }

    Json With(const std::string& value) {
        Json job = Job();
        job[Pointer(GetParam().path)] = Json::parse(value);
        return job;
    }

    Answer Batch(const Json& job, const std::string& folder) {
        const std::string jobs = temp_ / (folder + ".json");
        ToolTest::WriteFile(jobs, Json::array({job}).dump());
        return RunTool({jobs, temp_ / folder}, "");
    }

    Answer Serve(const Json& job, const std::string& folder) {
        return RunTool({"--serve"}, Json{{"job", job}, {"out", temp_ / folder}}.dump() + "\n");
    }

    TempFolder temp_;
};

TEST_P(JobKindTest, AValueOfAnotherKindFailsTheJobNamingTheKeyInBothModes) {
    const Row& row = GetParam();
    const bool key = std::string(row.path) == "key";
    ASSERT_EQ(Serve(Job(), "base"), (Answer{0, "ok k\r\n", ""})) << "the job must translate as given";
    for (const WrongValue& value : Values) {
        if ((row.kinds & value.kind) != 0) {
            continue;
        }
        const std::string failure = "JsonException: " + std::string(row.mustBe) + ", not " + value.name + ".";
        const Json job = With(value.json);
        const std::string folder = std::string("wrong-") + value.name;
        // A job whose key cannot be read stops a batch run; serve mode answers it without a key.
        Answer batch = key ? Answer{2, "", failure + "\r\n"}
                           : Answer{1, "翻译 0 成功，1 失败\r\n", "【红】k：" + failure + "\r\n"};
        Answer serve = key ? Answer{0, "fail ? " + failure + "\r\n", ""} : Answer{0, "fail k " + failure + "\r\n", ""};
        EXPECT_EQ(Batch(job, folder + "-batch"), batch) << value.json;
        EXPECT_EQ(Serve(job, folder + "-serve"), serve) << value.json;
        EXPECT_TRUE(NothingIn(temp_ / (folder + "-batch"))) << value.json;
        EXPECT_TRUE(NothingIn(temp_ / (folder + "-serve"))) << value.json;
    }
}

TEST_P(JobKindTest, NullReadsAsTheKeysAbsence) {
    const Row& row = GetParam();
    Answer null = Serve(With("null"), "null");
    if (row.null != nullptr) {
        EXPECT_EQ(null, (Answer{0, "fail k " + std::string(row.null) + "\r\n", ""}));
        return;
    }
    Json absent = Job();
    Json::json_pointer pointer = Pointer(row.path);
    absent[pointer.parent_pointer()].erase(pointer.back());
    EXPECT_EQ(null, Serve(absent, "absent"));
    EXPECT_EQ(Files(temp_ / "null"), Files(temp_ / "absent"));
}

INSTANTIATE_TEST_SUITE_P(Keys, JobKindTest, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return Name(info.param); });

// The keys the rows and the exceptions name, against those the page lists: a key the page gains
// without a row here fails, as does a row for a key the page no longer lists.
std::string Uncovered(const std::string& page) {
    JobsPage::Keys listed = JobsPage::ListedKeys(page).job;
    JobsPage::Keys covered(std::begin(TakeAnyKind), std::end(TakeAnyKind));
    for (const Row& row : Rows) {
        covered.insert(JobsPage::Generic(row.path));
    }
    std::string drift;
    for (const std::string& key : listed) {
        drift += covered.count(key) == 0 ? " unlisted here: " + key : "";
    }
    for (const std::string& key : covered) {
        drift += listed.count(key) == 0 ? " not on the page: " + key : "";
    }
    return drift;
}

TEST(JobKindCoverageTest, EveryJobKeyOfThePageHasARowOrTakesAnyKind) {
    const std::string page = ToolTest::ReadFile(SourceRoot + "/docs/JOBS.md");
    EXPECT_EQ(Uncovered(page), "");
    EXPECT_EQ(Uncovered(page + "\n| Key | JSON kind |\n|---|---|\n| `late.<slot>` | number |\n"),
              " unlisted here: late.<>");
}

} // namespace
