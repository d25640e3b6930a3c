// Request lines through serve mode. Lines that parse as requests get the fuzzer's own output
// folder, a fixed text key and a test program as code (so nothing leaves the fuzzer's files);
// every other line reaches the tool as written. Every request is answered by exactly one line,
// and every module answered "ok" validates.
#include "fuzz/FuzzJobs.h"
#include "fuzz/FuzzOracle.h"
#include "tool/Console.h"
#include "tool/DromViruv.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using Fuzz::JobValue;
using Fuzz::Json;

namespace {

// Text that does not parse, and JSON that is not an object, come back byte for byte, so the tool's
// own handling of malformed requests is still exercised.
std::string Confine(const std::string& line) {
    Json request;
    try {
        request = JobValue::Parse(line);
    } catch (...) {
        return line;
    }
    if (!request.is_object()) {
        return line;
    }
    // Only a text "out" is replaced. A missing one, or one of another type, stays as it is, so the
    // tool still sees that mistake.
    if (auto out = request.find("out"); out != request.end() && out->is_string()) {
        *out = Fuzz::FuzzOracle::ScratchFolder();
    }
    if (auto job = request.find("job"); job != request.end() && job->is_object()) {
        Fuzz::FuzzJobs::Confine(*job);
    }
    // An indent of -1 puts the whole object on one line and line breaks inside strings are
    // escaped, so one request stays one line. The replace handler substitutes invalid UTF-8 where
    // the default would throw.
    return request.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string requests;
    std::size_t expected = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // CR and LF each end a line, so "a\r\nb" splits into "a", an empty piece and "b". The
        // empty piece is skipped and expected becomes 2.
        std::size_t end = text.find_first_of("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.empty()) {
            continue;
        }
        requests += Confine(line);
        requests += '\n';
        expected++;
    }
    std::istringstream input(requests);
    std::ostringstream output;
    std::ostringstream error;
    DromViruv::Console console(input, output, error);
    DromViruv::TranslateFunction translate = [&](const Json& job, const std::string& folder) {
        std::optional<std::string> failure = DromViruv::Translate(job, folder, error);
        if (!failure) {
            // The module is checked as soon as its job has translated, because requests share the
            // scratch folder and a later one may replace f.spv.
            std::ifstream in(folder + "/f.spv", std::ios::binary);
            std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Fuzz::FuzzOracle::CheckModule(module, "serve module");
        }
        return failure;
    };
    int exit = DromViruv::Main({"--serve"}, console, translate);
    std::string answers = output.str();
    std::size_t lines = 0;
    for (std::size_t at = answers.find("\r\n"); at != std::string::npos; at = answers.find("\r\n", at + 2)) {
        lines++;
    }
    std::size_t breaks = 0;
    for (char c : answers) {
        breaks += c == '\n' || c == '\r';
    }
    // Two answers give 2 lines and 4 break characters. A stray CR or LF inside an answer makes
    // that 5, so the second count catches what the first would miss.
    if (exit != 0 || lines != expected || breaks != 2 * lines) {
        std::fprintf(stderr, "serve: exit %d, %zu requests, %zu answers:\n%s\n", exit, expected, lines,
                     answers.c_str());
        std::abort();
    }
    return 0;
}
