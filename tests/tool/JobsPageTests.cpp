// Holds docs/JOBS.md to what the tool does: the job keys it reads, the request keys of serve
// mode and the result fields it writes are observed on real translations (the example jobs and a
// few that set every optional key) and compared, both ways, with the keys the page's tables list.
#include "JobsPage.h"
#include "TestKit/MaxwellCode.h"
#include "ToolTestSupport.h"
#include "tool/Console.h"
#include "tool/DromViruv.h"
#include "tool/JobReadLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace {

using DromViruv::Json;
using ToolTest::JobsPage;
using ToolTest::ReadFile;
using ToolTest::TempFolder;
using Keys = JobsPage::Keys;
using PageKeys = JobsPage::Listed;

const std::string SourceRoot = MORVANE_SOURCE_ROOT;

// Every member path of a result file; an array's objects add their members under "name[]".
void WalkResult(const Json& value, const std::string& path, Keys& paths) {
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            std::string memberPath = path.empty() ? name : path + "." + name;
            paths.insert(memberPath);
            WalkResult(member, memberPath, paths);
        }
    } else if (value.is_array()) {
        for (const Json& element : value) {
            WalkResult(element, path + "[]", paths);
        }
    }
}

struct Drift {
    std::vector<std::string> unlisted; // seen on the tool, missing from the page
    std::vector<std::string> unseen;   // on the page, never seen on the tool
};

Drift Compare(const Keys& listed, const Keys& seen) {
    Drift drift;
    std::set_difference(seen.begin(), seen.end(), listed.begin(), listed.end(), std::back_inserter(drift.unlisted));
    std::set_difference(listed.begin(), listed.end(), seen.begin(), seen.end(), std::back_inserter(drift.unseen));
    return drift;
}

std::string Joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : ", ") + key;
    }
    return text;
}

// SUATOM.ADD on the 32-bit image of texture slot 0 (handle 0x5A) asks the job for its format.
std::string ImageAtomicProgram() {
    TestKit::MaxwellCode code;
    code.Add({0xEA3005A600800402ull, 0xE30000000007000Full});
    std::vector<std::uint8_t> bytes = code.Build();
    return std::string(bytes.begin(), bytes.end());
}

// The jobs that, with the examples, make the tool read every key it can: graphics state and host
// abilities on a fragment shader that gathers, a type that only "img" gives, vertex attributes and
// the motion-vector output, and an image atomic's format.
Json JobsWithEveryKey(const std::string& examples, const std::string& atomicCode) {
    Json jobs = Json::parse(R"([
        {"key": "all_fs", "code": "fs_gather_size.bin", "stage": "fs", "debug": false, "c1": "00000000",
         "tex": {"0": {"type": "2d"}}, "fout": {"0": "float", "1": "uint"}, "early_fragment_tests": true,
         "alpha_test": 5, "alpha_ref_bits": 1056964608, "softfloat64": true, "gather_bias": 8, "reduced": true,
         "sbuf_align": 64, "subgroup": 32, "mvprev": true},
        {"key": "img_type", "code": "fs_gather_size.bin", "stage": "fs", "tex": {}, "img": {"0": {"type": "2d"}}},
        {"key": "all_vs", "code": "vs_transform.bin", "stage": "vs", "attr": {"0": "float", "1": "sint"},
         "mvprev": true},
        {"key": "atomic", "code": "", "stage": "cs", "local": [1, 1, 1], "shared": 0,
         "img": {"0": {"type": "2d", "fmt": "R32Uint"}}}
    ])");
    for (Json& job : jobs) {
        std::string code = job["code"].get<std::string>();
        job["code"] = code.empty() ? atomicCode : examples + "/" + code;
    }
    return jobs;
}

class JobsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        page_ = ReadFile(SourceRoot + "/docs/JOBS.md");
        listed_ = JobsPage::ListedKeys(page_);

        temp_ = new TempFolder();
        const std::string examples = SourceRoot + "/examples";
        ToolTest::WriteFile(*temp_ / "atomic.bin", ImageAtomicProgram());
        jobs_ = Json::parse(ReadFile(examples + "/jobs.json"));
        for (Json& job : jobs_) {
            job["code"] = examples + "/" + job["code"].get<std::string>();
        }
        for (Json& job : JobsWithEveryKey(examples, *temp_ / "atomic.bin")) {
            jobs_.push_back(std::move(job));
        }

        const std::string out = *temp_ / "out";
        std::filesystem::create_directories(out);
        {
            DromViruv::JobReadLog log;
            for (const Json& job : jobs_) {
                std::optional<std::string> error = DromViruv::Translate(job, out);
                failures_ += error ? job["key"].get<std::string>() + ": " + *error + "\n" : "";
            }
            for (const std::string& path : log.Paths()) {
                jobKeysRead_.insert(JobsPage::Generic(path));
            }
        }
        for (const Json& job : jobs_) {
            std::string file = out + "/" + job["key"].get<std::string>() + ".res.json";
            if (std::filesystem::exists(file)) {
                WalkResult(Json::parse(ReadFile(file)), "", resultFieldsWritten_);
            }
        }
    }

    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }

    static inline std::string page_;
    static inline PageKeys listed_;
    static inline TempFolder* temp_ = nullptr;
    static inline Json jobs_;
    static inline std::string failures_;
    static inline Keys jobKeysRead_;
    static inline Keys resultFieldsWritten_;
};

TEST_F(JobsPageTest, EveryJobTranslates) {
    EXPECT_EQ(failures_, "");
}

TEST_F(JobsPageTest, PageListsEveryJobKeyTheToolReadsAndNoOther) {
    Drift drift = Compare(listed_.job, jobKeysRead_);
    EXPECT_EQ(Joined(drift.unlisted), "") << "job keys the tool reads that docs/JOBS.md does not list";
    EXPECT_EQ(Joined(drift.unseen), "") << "job keys docs/JOBS.md lists that no job made the tool read";
}

TEST_F(JobsPageTest, PageListsEveryResultFieldTheToolWritesAndNoOther) {
    Drift drift = Compare(listed_.result, resultFieldsWritten_);
    EXPECT_EQ(Joined(drift.unlisted), "") << "result fields the tool writes that docs/JOBS.md does not list";
    EXPECT_EQ(Joined(drift.unseen), "") << "result fields docs/JOBS.md lists that no job made the tool write";
}

// A request in serve mode: its own keys are the request table's, its job's keys the job table's.
TEST_F(JobsPageTest, PageListsTheServeRequestKeys) {
    TempFolder temp;
    Json request = {{"job", jobs_[0]}, {"out", temp / "out"}};
    std::istringstream input(request.dump() + "\n");
    std::ostringstream output;
    std::ostringstream error;
    DromViruv::Console console(input, output, error);
    Keys requestKeys;
    Keys jobKeys;
    {
        DromViruv::JobReadLog log;
        DromViruv::Main({"--serve"}, console,
                        [](const Json& job, const std::string& folder) { return DromViruv::Translate(job, folder); });
        for (const std::string& path : log.Paths()) {
            bool inJob = path.starts_with("job.") || path.starts_with("job[");
            (inJob ? jobKeys : requestKeys).insert(JobsPage::Generic(inJob ? path.substr(4) : path));
        }
    }
    EXPECT_EQ(output.str(), "ok " + jobs_[0]["key"].get<std::string>() + "\r\n");
    Drift drift = Compare(listed_.request, requestKeys);
    EXPECT_EQ(Joined(drift.unlisted), "");
    EXPECT_EQ(Joined(drift.unseen), "");
    EXPECT_EQ(Joined(Compare(listed_.job, jobKeys).unlisted), "");
}

// The check itself: a page that lost a row, of either table, is caught, and names what it lost.
TEST_F(JobsPageTest, APageWithoutAnEntryFailsTheComparison) {
    struct Case {
        std::string row;
        std::string missing;
        bool job;
    };
    const Case cases[] = {
        {"| `sbuf_align` |", "sbuf_align", true},
        {"| `img.<slot>.fmt` |", "img.<>.fmt", true},
        {"| `sbufs[].cb_offset` |", "sbufs[].cb_offset", false},
        {"| `mvprev_banks` |", "mvprev_banks", false},
    };
    for (const Case& c : cases) {
        std::size_t start = page_.find(c.row);
        ASSERT_NE(start, std::string::npos) << c.row;
        std::string doctored = page_;
        doctored.erase(start, page_.find('\n', start) + 1 - start);
        PageKeys listed = JobsPage::ListedKeys(doctored);
        Drift drift = c.job ? Compare(listed.job, jobKeysRead_) : Compare(listed.result, resultFieldsWritten_);
        EXPECT_EQ(Joined(drift.unlisted), c.missing) << c.row;
        EXPECT_EQ(Joined(drift.unseen), "") << c.row;
    }
}

// The page's example is the example job "fs_textured" and the file the tool writes for it.
TEST_F(JobsPageTest, PageExampleIsARealJobAndItsResultFile) {
    std::vector<std::string> blocks;
    for (std::size_t at = page_.find("```json\n"); at != std::string::npos; at = page_.find("```json\n", at)) {
        at += 8;
        std::size_t end = page_.find("```\n", at);
        ASSERT_NE(end, std::string::npos);
        blocks.push_back(page_.substr(at, end - at));
        at = end;
    }
    ASSERT_EQ(blocks.size(), 2u);
    const Json example = Json::parse(blocks[0]);
    Json job;
    for (const Json& candidate : Json::parse(ReadFile(SourceRoot + "/examples/jobs.json"))) {
        if (candidate["key"] == example["key"]) {
            job = candidate;
        }
    }
    EXPECT_EQ(example, job);

    std::string expected = std::regex_replace(blocks[1], std::regex("\n"), "\r\n");
    expected.resize(expected.size() - 2);
    const std::string written = ReadFile(*temp_ / "out" + "/" + example["key"].get<std::string>() + ".res.json");
    EXPECT_EQ(written, expected);
}

} // namespace
