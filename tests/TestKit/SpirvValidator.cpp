/*
 * Validates a module by running the spirv-val command on a file and, only if that succeeds,
 * auditing the file's capabilities. The in-memory form writes its bytes to a temporary file and
 * goes through the same path, so both give the same verdict.
 */
#include "TestKit/SpirvValidator.h"

#include "TestKit/CapabilityAudit.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace TestKit {

std::string SpirvValidator::ValidateFile(const std::string& path) {
    std::string command = std::string(MORVANE_SPIRV_VAL) + " --target-env vulkan1.1 '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "could not run spirv-val";
    }
    std::string output;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    // The pipe is read to its end first, so the child can't block on a full pipe while it is
    // waited for.
    int status = pclose(pipe);
    if (status != 0) {
        // A silent failure still needs some text, because an empty result means valid.
        return output.empty() ? "spirv-val failed" : output;
    }
    // A module on disk gets the same capability audit as one in memory.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> module{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return CapabilityAudit::Unused(module) + CapabilityAudit::Missing(module);
}

std::string SpirvValidator::Validate(const std::vector<std::uint8_t>& module) {
    auto path =
        std::filesystem::temp_directory_path() / ("morvane-val-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(reinterpret_cast<std::uintptr_t>(&module)) + ".spv");
    {
        // The inner scope closes and flushes the stream before spirv-val opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    }
    std::string result = ValidateFile(path.string());
    std::filesystem::remove(path);
    return result;
}

} // namespace TestKit
