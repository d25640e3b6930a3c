/*
 * Turns test programs and fuzz inputs into jobs for the tool. Code bytes go to their own file as
 * soon as a program is added, while the job records gather in one JSON array in memory. Nothing of
 * that array reaches the disk until Finish, so it has to come after the Add calls, and the order
 * of those calls is the order of the jobs.
 */
#include "JobExport.h"

#include "../Programs.h"
#include "../RenderingCases.h"
#include "fuzz/FuzzJobs.h"
#include "tool/FileSystem.h"
#include "tool/JobValue.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace E2e {

namespace {

std::vector<std::string> SortedFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // A missing folder counts as an empty one; directory_iterator would throw on it.
    if (!std::filesystem::is_directory(folder)) {
        return names;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // directory_iterator promises no order, so without the sort two exports could list the same
    // jobs differently.
    std::sort(names.begin(), names.end());
    return names;
}

// A fuzzed job record as the job and serve targets hand it to the tool, under our own key (a key
// that is not text would end a whole batch run rather than fail its job).
void AddConfinedJob(DromViruv::Json job, const std::string& key, nlohmann::json& jobs) {
    Fuzz::FuzzJobs::Confine(job);
    // Set after Confine, so this key replaces whatever key the input carried.
    job["key"] = key;
    // Goes through text to get from the tool's Json to the type of the array. The replace handler
    // puts U+FFFD where a string is not valid UTF-8; the strict default would throw and end the
    // export.
    jobs.push_back(nlohmann::json::parse(job.dump(-1, ' ', false, DromViruv::Json::error_handler_t::replace)));
}

} // namespace

JobExport::JobExport(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(std::filesystem::path(folder_) / "code");
}

// Returns the path relative to the export folder, so the text of a job does not depend on where
// the folder lies.
std::string JobExport::WriteCode(const std::string& name, const std::vector<std::uint8_t>& code) {
    const std::string path = "code/" + name + ".bin";
    DromViruv::FileSystem::WriteAllBytes(folder_ + "/" + path,
                                         std::string(reinterpret_cast<const char*>(code.data()), code.size()));
    return path;
}

void JobExport::AddJob(const std::string& key, nlohmann::json job) {
    job["key"] = key;
    jobs_.push_back(std::move(job));
}

void JobExport::AddBothModes(const std::string& name, const std::vector<std::uint8_t>& code,
                             const nlohmann::json& job) {
    // The code is written once and both records point to the same file. AddJob takes its job by
    // value, so the next round can change `record` without touching the job already added.
    nlohmann::json record = job;
    record["code"] = WriteCode(name, code);
    for (bool debug : {true, false}) {
        record["debug"] = debug;
        AddJob(name + (debug ? "-d1" : "-d0"), record);
    }
}

void JobExport::AddExecutionPrograms() {
    std::vector<ProgramEntry> entries = LibraryPrograms();
    for (ProgramEntry& entry : WrittenPrograms()) {
        entries.push_back(std::move(entry));
    }
    for (const ProgramEntry& entry : entries) {
        const ProgramCase program = entry.Build();
        // With FoldThreads {0, 3} the runs are "runtime", "folded0" and "folded3". Each has its
        // own code file, and with both debug modes they make six jobs.
        std::vector<std::pair<std::string, ProgramCase>> runs = {{"runtime", program}};
        for (std::uint32_t thread : entry.FoldThreads) {
            runs.emplace_back("folded" + std::to_string(thread), program.Folded(thread));
        }
        for (const auto& [run, variant] : runs) {
            nlohmann::json job = variant.Job;
            // The execution runs give no stage; the tool then reads the code as a compute program.
            if (!job.contains("stage")) {
                job["stage"] = "cs";
            }
            AddBothModes("e2e_" + entry.Name + "_" + run, variant.Code(), job);
        }
    }
}

void JobExport::AddRenderPrograms() {
    for (const RenderCase& entry : RenderCases()) {
        const RenderSetup setup = entry.Build();
        for (std::size_t i = 0; i < setup.Programs.size(); i++) {
            const ProgramSource& source = setup.Programs[i];
            // The index keeps apart two programs of one draw that have the same stage.
            const std::string name =
                "render_" + entry.Name + "_" + std::to_string(i) + "_" + source.Job.value("stage", std::string("cs"));
            // Only the name is kept, without a debug suffix; no code file and no job come of it.
            if (source.Translate) {
                leftOut_.push_back(name);
                continue;
            }
            AddBothModes(name, source.Code, source.Job);
        }
    }
}

void JobExport::AddFuzzInputs(const std::string& fuzzFolder, const std::string& set) {
    for (const char* target : {"compute", "graphics", "job", "serve"}) {
        const std::filesystem::path folder = std::filesystem::path(fuzzFolder) / target;
        for (const std::string& file : SortedFiles(folder)) {
            const std::string name = "fuzz_" + set + "_" + target + "_" + file;
            const std::vector<std::uint8_t> input = DromViruv::FileSystem::ReadAllBytes((folder / file).string());
            const std::string text(input.begin(), input.end());
            const std::string what = target;
            if (what == "compute" || what == "graphics") {
                // The targets skip an empty input.
                if (input.empty()) {
                    continue;
                }
                const bool compute = what == "compute";
                // One input gives both the job and the code, so both calls must get the same
                // `compute` flag. Unlike the programs above, it makes a single job with no debug
                // suffix.
                nlohmann::json job = nlohmann::json::parse(Fuzz::FuzzJobs::Job(input, compute).dump());
                job["code"] = WriteCode(name, Fuzz::FuzzJobs::Code(input, compute));
                AddJob(name, job);
                continue;
            }
            // A job input is one record; a serve input holds one request a line. Text that is no
            // record the targets skip as well.
            std::vector<std::string> records;
            if (what == "job") {
                records.push_back(text);
            } else {
                std::istringstream lines(text);
                for (std::string line; std::getline(lines, line);) {
                    // getline drops only the newline, so a file with CRLF line ends would leave a
                    // carriage return on each record.
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    records.push_back(line);
                }
            }
            // The index counts skipped records too, so it stays the zero-based line of the
            // request: if the second of three lines does not parse, the keys end in _0 and _2.
            for (std::size_t i = 0; i < records.size(); i++) {
                DromViruv::Json record;
                try {
                    record = DromViruv::JobValue::Parse(records[i]);
                } catch (const std::exception&) {
                    continue;
                }
                const DromViruv::Json* job = what == "job" ? &record : DromViruv::JobValue::Find(record, "job");
                if (job == nullptr || !job->is_object()) {
                    continue;
                }
                AddConfinedJob(*job, what == "job" ? name : name + "_" + std::to_string(i), jobs_);
            }
        }
    }
}

std::size_t JobExport::Finish() {
    // nlohmann::json keeps object keys sorted, so the text does not depend on the order in which
    // fields were set.
    DromViruv::FileSystem::WriteAllBytes(folder_ + "/jobs.json", jobs_.dump(1) + "\n");
    return jobs_.size();
}

} // namespace E2e
