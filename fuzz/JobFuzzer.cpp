// A job record (JSON text) through the tool's job translation. "code" stands for one of the test
// programs and a text "key" is fixed, so a fuzzed job never reads or writes outside the fuzzer's
// own files; every other field reaches the tool as written.
#include "fuzz/FuzzJobs.h"
#include "fuzz/FuzzOracle.h"
#include "tool/DromViruv.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

using Fuzz::JobValue;
using Fuzz::Json;

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json job;
    try {
        job = JobValue::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (...) {
        return 0;
    }
    if (!job.is_object()) {
        return 0;
    }
    const std::string codeFile = Fuzz::FuzzJobs::Confine(job);
    const std::string& folder = Fuzz::FuzzOracle::ScratchFolder();
    std::ostringstream error;
    std::optional<std::string> failure;
    try {
        failure = DromViruv::Translate(job, folder, error);
    } catch (...) {
        return 0;
    }
    if (failure) {
        return 0;
    }
    Fuzz::FuzzOracle::CheckModule(ReadFile(folder + "/f.spv"), "tool module");
    if (int sample = Fuzz::FuzzOracle::GlslSample({data, size}); sample != 0 && !codeFile.empty()) {
        Fuzz::FuzzOracle::CheckGlsl(ReadFile(codeFile), job, sample == 2);
    }
    return 0;
}
