// Compute programs that reach their buffers through addresses kept in constant buffer 0, run
// through the built morvane program: the result file lists one storage buffer per address word.
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifdef MORVANE_EXE

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "binding slot cb_slot cb_offset flags" per entry of "sbufs".
std::vector<std::string> StorageBuffers(const nlohmann::json& result) {
    std::vector<std::string> lines;
    for (const auto& buffer : result.at("sbufs")) {
        lines.push_back(
            std::to_string(buffer.at("binding").get<int>()) + " " + std::to_string(buffer.at("slot").get<int>()) + " " +
            std::to_string(buffer.at("cb_slot").get<int>()) + " " + std::to_string(buffer.at("cb_offset").get<int>()) +
            " " + std::to_string(buffer.at("flags").get<int>()));
    }
    return lines;
}

// An empty scratch folder of this process.
std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("morvane-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(GlobalToStorageToolTest, GlobalAccessesBecomeStorageBuffersInTheResultFile) {
    const std::filesystem::path data = std::filesystem::path(MORVANE_TEST_DATA) / "global_to_storage";
    const std::filesystem::path folder = FreshFolder("gts");
    for (const char* name : {"cs_int_arith.bin", "cs_global_atomics.bin"}) {
        std::filesystem::copy_file(data / name, folder / name);
    }
    std::ofstream(folder / "jobs.json")
        << R"([{"key": "int", "code": "cs_int_arith.bin", "stage": "cs", "local": [64, 1, 1]},
               {"key": "atomics", "code": "cs_global_atomics.bin", "stage": "cs", "local": [64, 1, 1]},
               {"key": "atomics_nodebug", "code": "cs_global_atomics.bin", "stage": "cs", "local": [64, 1, 1],
                "debug": false}])";

    std::string command =
        "cd '" + folder.string() + "' && '" + std::string(MORVANE_EXE) + "' jobs.json out > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadText(folder / "stdout.txt") << ReadText(folder / "stderr.txt");

    // LDG through c0[0x110], STG through c0[0x120].
    nlohmann::json integer = nlohmann::json::parse(ReadText(folder / "out" / "int.res.json"));
    EXPECT_EQ(StorageBuffers(integer), (std::vector<std::string>{"1 0 0 272 0", "2 1 0 288 1"}));

    // In order of first use: the loaded source, the reduced counters, the two atomically
    // updated arrays and the output.
    const std::vector<std::string> atomicBuffers{"1 0 0 336 0", "2 1 0 272 1", "3 2 0 288 1", "4 3 0 304 1",
                                                 "5 4 0 320 1"};
    for (const char* key : {"atomics", "atomics_nodebug"}) {
        nlohmann::json result = nlohmann::json::parse(ReadText(folder / "out" / (std::string(key) + ".res.json")));
        EXPECT_EQ(StorageBuffers(result), atomicBuffers) << key;
    }

    for (const char* key : {"int", "atomics", "atomics_nodebug"}) {
        std::filesystem::path module = folder / "out" / (std::string(key) + ".spv");
        EXPECT_EQ(TestKit::SpirvValidator::ValidateFile(module.string()), "") << key;
    }
    std::filesystem::remove_all(folder);
}

// Programs where a branch or a predicate skips the address arithmetic on one path before a later
// LDG or STG (kept as fuzz regressions: their first byte picks the fuzzer's job). The base search
// finds the buffer behind the phi, but the offset it computes exists on one path only: the access
// checks the address against the buffer at run time instead, so the IR stays in SSA form and the
// module validates, in debug mode and without it.
TEST(GlobalToStorageToolTest, AddressesComputedOnOnePathOnlyStillFindTheirBuffer) {
    const std::filesystem::path regressions = std::filesystem::path(MORVANE_FUZZ_REGRESSIONS) / "compute";
    const std::filesystem::path folder = FreshFolder("gts-phi");
    const char* const names[] = {"global-address-computed-on-one-path-only",
                                 "global-address-offset-computed-on-one-path-only",
                                 "global-address-added-under-a-predicate"};
    nlohmann::json jobs = nlohmann::json::array();
    for (const char* name : names) {
        const std::string input = ReadText(regressions / name);
        ASSERT_GT(input.size(), 1u) << name;
        std::ofstream(folder / (std::string(name) + ".bin"), std::ios::binary) << input.substr(1);
        for (bool debug : {true, false}) {
            jobs.push_back({{"key", std::string(name) + (debug ? "-d1" : "-d0")},
                            {"code", std::string(name) + ".bin"},
                            {"stage", "cs"},
                            {"local", {64, 1, 1}},
                            {"debug", debug}});
        }
    }
    std::ofstream(folder / "jobs.json") << jobs.dump();

    std::string command =
        "cd '" + folder.string() + "' && '" + std::string(MORVANE_EXE) + "' jobs.json out > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(folder / "stdout.txt") << ReadText(folder / "stderr.txt");

    for (const nlohmann::json& job : jobs) {
        const std::string key = job.at("key").get<std::string>();
        std::filesystem::path module = folder / "out" / (key + ".spv");
        ASSERT_TRUE(std::filesystem::exists(module)) << key;
        EXPECT_EQ(TestKit::SpirvValidator::ValidateFile(module.string()), "") << key;
        nlohmann::json result = nlohmann::json::parse(ReadText(folder / "out" / (key + ".res.json")));
        EXPECT_EQ(result.at("notes"), nlohmann::json::array()) << key;
        // The skipped address is the one of c0[0x110], the input buffer.
        EXPECT_EQ(StorageBuffers(result).at(0), "1 0 0 272 0") << key;
    }
    std::filesystem::remove_all(folder);
}

} // namespace

#endif
