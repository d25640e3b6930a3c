/*
 * Checks GLSL by running an external compiler on temporary files and reading its output through a
 * pipe. Both entry points go through Run, which returns "" on success; CompileForVulkan also has
 * the module written to a second temporary file and loads it.
 */
#include "TestKit/GlslCompiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace TestKit {

namespace {

// Runs the compiler over the text; for Vulkan the module goes to `modulePath` (null: discarded).
std::string Run(const std::string& text, Shader::ShaderStage stage, bool vulkan, const char* modulePath) {
    using Shader::ShaderStage;
    // The compiler picks the stage from the file extension; stages without a case below compile as
    // compute.
    const char* extension = "comp";
    switch (stage) {
    case ShaderStage::Vertex:
        extension = "vert";
        break;
    case ShaderStage::TessellationControl:
        extension = "tesc";
        break;
    case ShaderStage::TessellationEvaluation:
        extension = "tese";
        break;
    case ShaderStage::Geometry:
        extension = "geom";
        break;
    case ShaderStage::Fragment:
        extension = "frag";
        break;
    default:
        break;
    }
    // mkstemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/morvane_glslXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        return "cannot create a temporary file";
    }
    close(fd);
    std::string path = std::string(pattern) + "." + extension;
    std::rename(pattern, path.c_str());
    {
        // The inner scope closes the stream, flushing the text before the compiler opens the file.
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string command = MORVANE_GLSLANG;
    if (vulkan) {
        command += " -V --target-env vulkan1.1 -o " + std::string(modulePath != nullptr ? modulePath : "/dev/null");
    }
    // Merging stderr into stdout lets the pipe carry both.
    command += " " + path + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::remove(path.c_str());
        return "cannot run the compiler";
    }
    char buffer[512];
    // Reading to the end before pclose keeps the compiler from blocking on a full pipe.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
    }
    int status = pclose(pipe);
    std::remove(path.c_str());
    return status == 0 ? "" : output;
}

} // namespace

std::string GlslCompiler::Compile(const std::string& text, Shader::ShaderStage stage, bool vulkan) {
    return Run(text, stage, vulkan, nullptr);
}

std::string GlslCompiler::CompileForVulkan(const std::string& text, Shader::ShaderStage stage,
                                           std::vector<std::uint8_t>& module) {
    char pattern[] = "/tmp/morvane_spvXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        return "cannot create a temporary file";
    }
    close(fd);
    std::string error = Run(text, stage, true, pattern);
    // On failure the caller's module keeps its former contents.
    if (error.empty()) {
        std::ifstream file(pattern, std::ios::binary);
        module.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(pattern);
    return error;
}

} // namespace TestKit
