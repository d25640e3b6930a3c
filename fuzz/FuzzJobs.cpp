/*
 * Maps the bytes of a fuzz input to a code image and a job record, the same way on each run. The
 * first byte is a selector and the remaining bytes are code, so Code and Job must be given the
 * same input to stay in step. Records, headers and the file list are built on first use in
 * function-local statics and handed out as references that stay valid until exit. Headers are cut
 * from the files CodeFiles lists, and Confine and PickCodeFile tie whole fuzzed records to that
 * same list.
 */
#include "fuzz/FuzzJobs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Fuzz {

namespace {

constexpr std::array<const char*, 9> TextureTypes = {"2d",        "cube", "3d",      "1d",       "2darray",
                                                     "cubearray", "2dms", "1darray", "2dmsarray"};
constexpr std::array<const char*, 7> ImageFormats = {"R32Float",      "R32Uint",     "R32Sint", "R16G16B16A16Float",
                                                     "R8G8B8A8Unorm", "R32G32Float", "R16Float"};

// The type and format tables have 9 and 7 entries, so later variants pair them differently.
// Variant 13 takes type 13 % 9 = 4, "2darray", and format 13 % 7 = 6, "R16Float"; being odd it
// gives its images that type too, and 13 % 3 = 1 turns debug off.
Json MakeJob(int variant, bool compute) {
    Json job = Json::object();
    job["key"] = "f";
    if (compute) {
        job["stage"] = "cs";
        job["local"] = Json::array({64, 1, 1});
        job["shared"] = 1024;
    }
    job["c1"] = "0000803F000000400000404000008040";
    Json tex = Json::object();
    Json img = Json::object();
    const char* type = TextureTypes[static_cast<std::size_t>(variant) % TextureTypes.size()];
    const char* format = ImageFormats[static_cast<std::size_t>(variant) % ImageFormats.size()];
    for (int slot = 0; slot < 128; slot++) {
        tex[std::to_string(slot)] = type;
        img[std::to_string(slot)] = Json{{"type", variant % 2 == 0 ? "2d" : type}, {"fmt", format}};
    }
    job["tex"] = tex;
    job["img"] = img;
    // The other variants leave "debug" out, which the oracle reads as true.
    if (variant % 3 == 1) {
        job["debug"] = false;
    }
    return job;
}

// Takes the first file in sorted order whose name starts with the prefix and which holds at least
// 80 bytes; shorter ones are passed over. Without a match no graphics input could be built, so the
// process stops.
std::vector<std::uint8_t> ReadHeader(const char* prefix) {
    for (const std::string& file : FuzzJobs::CodeFiles()) {
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (name.rfind(prefix, 0) == 0) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.size() >= 80) {
                bytes.resize(80);
                return bytes;
            }
        }
    }
    std::fprintf(stderr, "no test program with the prefix %s\n", prefix);
    std::abort();
}

} // namespace

const Json& FuzzJobs::Variant(int variant, bool compute) {
    static const std::array<std::array<Json, VariantCount>, 2> jobs = [] {
        std::array<std::array<Json, VariantCount>, 2> made;
        for (int v = 0; v < VariantCount; v++) {
            made[0][static_cast<std::size_t>(v)] = MakeJob(v, false);
            made[1][static_cast<std::size_t>(v)] = MakeJob(v, true);
        }
        return made;
    }();
    // C++ `%` keeps the sign, hence the second step: -1 becomes -1 + 16 = 15, a valid index.
    int index = ((variant % VariantCount) + VariantCount) % VariantCount;
    return jobs[compute ? 1 : 0][static_cast<std::size_t>(index)];
}

std::vector<std::uint8_t> FuzzJobs::Code(std::span<const std::uint8_t> input, bool compute) {
    std::vector<std::uint8_t> code;
    if (!compute) {
        code = Header(input[0] % 5);
    }
    // Skipping the selector needs at least one byte of input.
    code.insert(code.end(), input.begin() + 1, input.end());
    return code;
}

// Graphics splits the byte between header and record: 13 gives header 13 % 5 = 3 (geometry) and
// variant 13 / 5 = 2. Compute has no header and uses the whole byte, so 13 is variant 13.
const Json& FuzzJobs::Job(std::span<const std::uint8_t> input, bool compute) {
    return Variant(compute ? input[0] : input[0] / 5, compute);
}

std::string FuzzJobs::Confine(Json& job) {
    std::string codeFile;
    if (auto code = job.find("code"); code != job.end()) {
        codeFile = PickCodeFile(*code);
        *code = codeFile;
    }
    // The files are named after the key; an absent key names them ".spv" and ".res.json".
    if (auto key = job.find("key"); key == job.end() || key->is_string()) {
        // A key of another type, such as a number, stays as the input had it.
        job["key"] = "f";
    }
    return codeFile;
}

const std::vector<std::uint8_t>& FuzzJobs::Header(int stage) {
    // The order is the stage numbering. All five are read on the first call, so one absent kind
    // stops the process whichever stage was asked for.
    static const std::array<std::vector<std::uint8_t>, 5> headers = {
        ReadHeader("vs_"), ReadHeader("tcs_"), ReadHeader("tes_"), ReadHeader("gs_"), ReadHeader("fs_")};
    return headers[static_cast<std::size_t>(((stage % 5) + 5) % 5)];
}

const std::vector<std::string>& FuzzJobs::CodeFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(MORVANE_FUZZ_CODE)) {
            if (entry.path().extension() == ".bin") {
                found.push_back(entry.path().string());
            }
        }
        // Directory order is unspecified, and PickCodeFile turns a hash into an index here:
        // without the sort an input could name different files on different machines.
        std::sort(found.begin(), found.end());
        // An empty list would also make PickCodeFile divide by zero.
        if (found.empty()) {
            std::fprintf(stderr, "no code files in %s\n", MORVANE_FUZZ_CODE);
            std::abort();
        }
        return found;
    }();
    return files;
}

// A known file name wins, whatever folder precedes it: "../x/a.bin" is looked up as "a.bin".
// Anything else is hashed to an index, with non-text values hashed as their JSON text. The index
// depends on the number of files, so adding or removing one can move such values to another file.
const std::string& FuzzJobs::PickCodeFile(const Json& code) {
    const std::vector<std::string>& files = CodeFiles();
    std::string name = code.is_string() ? code.get<std::string>() : code.dump();
    std::string base = std::filesystem::path(name).filename().string();
    for (const std::string& file : files) {
        if (std::filesystem::path(file).filename() == base) {
            return file;
        }
    }
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        // FNV-1a over the full name, wrapping at 32 bits. The cast gives bytes above 127 the same
        // hash whether `char` is signed or not.
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    return files[hash % files.size()];
}

} // namespace Fuzz
