#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace E2e {

// Writes the programs the tests hand to the tool as tool jobs, so that two builds of the tool can
// translate exactly the same jobs and be compared byte for byte (scripts/check-identical): the
// execution programs (inputs from buffers and folded, debug on and off), every program of every
// draw, and the committed fuzz inputs as the fuzz targets read them. Code files go to FOLDER/code,
// the jobs to FOLDER/jobs.json; keys and file names come from the programs' names, so two exports
// of the same tree are identical.
class JobExport {
public:
    explicit JobExport(std::string folder);

    void AddExecutionPrograms();
    void AddRenderPrograms();
    // The inputs under FUZZ/<target> for the targets compute, graphics, job and serve; `set` names
    // the collection in the keys ("corpus", "regressions").
    void AddFuzzInputs(const std::string& fuzzFolder, const std::string& set);

    // Writes jobs.json; returns the number of jobs.
    std::size_t Finish();
    // Programs the tests translate through the library with host state a job cannot carry.
    const std::vector<std::string>& LeftOut() const { return leftOut_; }

private:
    // Writes the code under `name` and adds the job with debug on and off.
    void AddBothModes(const std::string& name, const std::vector<std::uint8_t>& code, const nlohmann::json& job);
    std::string WriteCode(const std::string& name, const std::vector<std::uint8_t>& code);
    void AddJob(const std::string& key, nlohmann::json job);

    std::string folder_;
    nlohmann::json jobs_ = nlohmann::json::array();
    std::vector<std::string> leftOut_;
};

} // namespace E2e
