// The translator's benchmark: corpus jobs in process, generated programs of growing size, and
// the reference GLSL front end on the GLSL we write for the same corpus. A plain program rather
// than a test: it times things, and timings do not belong in a pass/fail suite.
//
//   morvane-bench [JOBS]                  everything (JOBS defaults to the examples)
//   morvane-bench --sizes 1000,10000 ...   the generated programs at the given sizes only
//   morvane-bench --corpus [JOBS]          the corpus jobs only
//   morvane-bench --glsl JOBS OUT          writes each job's GLSL to OUT/<key>.glsl
//   morvane-bench --shapes OUT             writes each shape's module at 2000 instructions
//   morvane-bench --one SHAPE N time|mem   one measurement, in a fresh process (used by the above)

#include "GlslangCompiler.h"
#include "ProgramShapes.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "tool/Accessor.h"
#include "tool/FileSystem.h"
#include "tool/JobValue.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using DromViruv::Json;
using namespace Shader::Translation;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct CorpusJob {
    std::string key;
    Json job;
    std::vector<std::uint8_t> code;
};

// A relative "code" is read from the jobs file's folder.
std::vector<std::uint8_t> ReadCode(const std::string& jobsPath, const Json& job) {
    std::string code = job.at("code").get<std::string>();
    if (code.empty() || code[0] != '/') {
        code = jobsPath.substr(0, jobsPath.find_last_of('/') + 1) + code;
    }
    return DromViruv::FileSystem::ReadAllBytes(code);
}

Json ReadJobs(const std::string& path) {
    return DromViruv::JobValue::Parse(DromViruv::FileSystem::ReadAllText(path));
}

std::vector<CorpusJob> LoadJobs(const std::string& path) {
    std::vector<CorpusJob> result;
    for (const Json& job : ReadJobs(path)) {
        result.push_back({job.at("key").get<std::string>(), job, ReadCode(path, job)});
    }
    return result;
}

Shader::ShaderProgram Translate(const std::vector<std::uint8_t>& code, const Json& job, TargetLanguage language) {
    DromViruv::Accessor accessor(code, job);
    TranslationFlags flags = TranslationFlags::None;
    const Json* stage = DromViruv::JobValue::Find(job, "stage");
    if (stage != nullptr && *stage == "cs") {
        flags |= TranslationFlags::Compute;
    }
    const Json* debug = DromViruv::JobValue::Find(job, "debug");
    if (debug == nullptr || *debug == true) {
        flags |= TranslationFlags::DebugMode;
    }
    auto context = Translator::DecodeShader(0, accessor, TranslationOptions(language, TargetGraphicsApi::Vulkan, flags));
    return context->Translate(false);
}

// Every job gets its file, a job whose code cannot be read or translated one with the failure: a
// comparison of two builds sees those too, and no job hides the ones after it.
int WriteGlsl(const std::string& jobsPath, const std::string& out) {
    DromViruv::FileSystem::CreateDirectory(out);
    for (const Json& job : ReadJobs(jobsPath)) {
        std::string text;
        try {
            text = *Translate(ReadCode(jobsPath, job), job, TargetLanguage::Glsl).Code();
        } catch (const std::exception& e) {
            text = std::string("failed: ") + e.what() + "\n";
        }
        DromViruv::FileSystem::WriteAllBytes(out + "/" + job.at("key").get<std::string>() + ".glsl", text);
    }
    return 0;
}

const Json& ComputeJob();

int WriteShapes(const std::string& out) {
    DromViruv::FileSystem::CreateDirectory(out);
    for (const std::string& shape : Bench::ProgramShapes::Names()) {
        Shader::ShaderProgram program =
            Translate(Bench::ProgramShapes::Build(shape, 2000), ComputeJob(), TargetLanguage::Spirv);
        const std::vector<std::uint8_t>& module = *program.BinaryCode();
        DromViruv::FileSystem::WriteAllBytes(out + "/" + shape + ".spv",
                                             std::string(module.begin(), module.end()));
    }
    return 0;
}

const Json& ComputeJob() {
    static const Json job = Json::parse(R"({"stage": "cs", "local": [64, 1, 1], "shared": 256, "debug": false})");
    return job;
}

// One size of one shape. "mem" translates once and reports the peak resident memory it added;
// "time" warms up on a small program of the shape, then reports the mean of a few runs.
int MeasureOne(const std::string& shape, std::size_t size, const std::string& what) {
    std::vector<std::uint8_t> code = Bench::ProgramShapes::Build(shape, size);
    std::size_t instructions = code.size() / 8 * 3 / 4;
    if (what == "mem") {
        long before = PeakKb();
        Translate(code, ComputeJob(), TargetLanguage::Spirv);
        std::printf("%.3f\n", static_cast<double>(PeakKb() - before) / static_cast<double>(instructions));
        return 0;
    }
    Translate(Bench::ProgramShapes::Build(shape, std::min<std::size_t>(size, 1000)), ComputeJob(), TargetLanguage::Spirv);
    int runs = static_cast<int>(std::clamp<std::size_t>(20000 / size, 1, 20));
    Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; i++) {
        Translate(code, ComputeJob(), TargetLanguage::Spirv);
    }
    std::printf("%.4f\n", Seconds(start) * 1e6 / runs / static_cast<double>(instructions));
    return 0;
}

double RunChild(const std::string& self, const std::string& shape, std::size_t size, const char* what) {
    std::string command = "'" + self + "' --one " + shape + " " + std::to_string(size) + " " + what;
    FILE* pipe = popen(command.c_str(), "r");
    double value = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%lf", &value) != 1) {
            value = -1;
        }
        if (pclose(pipe) != 0) {
            value = -1;
        }
    }
    return value;
}

void Corpus(const std::vector<CorpusJob>& jobs, int rounds) {
    std::printf("corpus: %zu jobs, the fastest of %d rounds in process\n", jobs.size(), rounds);
    std::vector<std::string> glsl(jobs.size());
    std::vector<Shader::ShaderStage> stages(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); i++) {
        Shader::ShaderProgram program = Translate(jobs[i].code, jobs[i].job, TargetLanguage::Glsl);
        glsl[i] = *program.Code();
        stages[i] = program.Info().Stage();
    }
    const bool withGlslang = Bench::GlslangCompiler::Available();
    std::optional<Bench::GlslangCompiler> compiler;
    std::size_t compiled = 0;
    if (withGlslang) {
        compiler.emplace();
        for (std::size_t i = 0; i < jobs.size(); i++) {
            std::string log = compiler->Compile(glsl[i], stages[i]);
            if (log.empty()) {
                compiled++;
            } else {
                std::fprintf(stderr, "glslang rejects the GLSL of %s: %s\n", jobs[i].key.c_str(), log.c_str());
            }
        }
    }
    // The two take turns round by round and each keeps its fastest round: on a shared machine
    // other work slows some rounds down, and a sum or a mean would measure that work too.
    double ours = std::numeric_limits<double>::infinity();
    double theirs = std::numeric_limits<double>::infinity();
    for (int round = 0; round < rounds; round++) {
        Clock::time_point start = Clock::now();
        for (const CorpusJob& job : jobs) {
            Translate(job.code, job.job, TargetLanguage::Spirv);
        }
        ours = std::min(ours, Seconds(start));
        if (withGlslang) {
            start = Clock::now();
            for (std::size_t i = 0; i < jobs.size(); i++) {
                compiler->Compile(glsl[i], stages[i]);
            }
            theirs = std::min(theirs, Seconds(start));
        }
    }
    const double perJob = 1e6 / static_cast<double>(jobs.size());
    std::printf("  morvane (SPIR-V)          %9.1f us per job\n", ours * perJob);
    if (!withGlslang) {
        std::printf("  glslang                   not built in\n");
        return;
    }
    std::printf("  glslang (our GLSL)        %9.1f us per job (%zu of %zu compile)\n", theirs * perJob, compiled,
                jobs.size());
    std::printf("  ratio morvane / glslang   %9.3f\n", ours / theirs);
}

void Shapes(const std::string& self, const std::vector<std::size_t>& sizes) {
    std::printf("\ngenerated programs: us per instruction (KB peak per instruction)\n%-12s", "shape");
    for (std::size_t size : sizes) {
        std::printf("%20zu", size);
    }
    std::printf("%14s\n", "last/first");
    for (const std::string& shape : Bench::ProgramShapes::Names()) {
        std::printf("%-12s", shape.c_str());
        std::fflush(stdout);
        double first = 0;
        double last = 0;
        for (std::size_t size : sizes) {
            // The fastest of a few processes: on a shared machine a single run is as much the
            // neighbours' figure as ours.
            double us = -1;
            for (int attempt = 0; attempt < 3; attempt++) {
                double run = RunChild(self, shape, size, "time");
                if (run >= 0 && (us < 0 || run < us)) {
                    us = run;
                }
            }
            double kb = RunChild(self, shape, size, "mem");
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.3f (%.2f)", us, kb);
            std::printf("%20s", cell);
            std::fflush(stdout);
            first = first == 0 ? us : first;
            last = us;
        }
        std::printf("%14.2f\n", first > 0 ? last / first : 0.0);
    }
}

std::vector<std::size_t> ParseSizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        sizes.push_back(std::stoul(item));
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "--one") {
            return MeasureOne(args[1], std::stoul(args[2]), args[3]);
        }
        if (args.size() == 2 && args[0] == "--shapes") {
            return WriteShapes(args[1]);
        }
        if (args.size() == 3 && args[0] == "--glsl") {
            return WriteGlsl(args[1], args[2]);
        }
        std::vector<std::size_t> sizes = {1000, 10000, 30000, 100000};
        std::string jobsPath = MORVANE_BENCH_EXAMPLES "/jobs.json";
        bool corpus = true;
        for (std::size_t i = 0; i < args.size(); i++) {
            if (args[i] == "--sizes" && i + 1 < args.size()) {
                sizes = ParseSizes(args[++i]);
                corpus = false;
            } else if (args[i] == "--corpus") {
                sizes.clear();
            } else {
                jobsPath = args[i];
            }
        }
        if (corpus) {
            Corpus(LoadJobs(jobsPath), 50);
        }
        if (!sizes.empty()) {
            Shapes(argv[0], sizes);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-bench: %s\n", e.what());
        return 1;
    }
}
