#include "TestKit/GlslCompiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace TestKit {

namespace {

// Runs the compiler over the text in a file of the stage's extension; for Vulkan the module goes to
// modulePath. "" when the compiler accepts the text, else its output.
std::string Run(const std::string& text, Shader::ShaderStage stage, bool vulkan, const std::string& modulePath) {
    using Shader::ShaderStage;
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
    char pattern[] = "/tmp/morvane_glslXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        return "cannot create a temporary file";
    }
    close(fd);
    std::string path = std::string(pattern) + "." + extension;
    std::rename(pattern, path.c_str());
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string command = std::string(MORVANE_GLSLANG) +
                          (vulkan ? " -V --target-env vulkan1.1 -o " + modulePath + " " : std::string(" ")) + path +
                          " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::remove(path.c_str());
        return "cannot run the compiler";
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
    }
    int status = pclose(pipe);
    std::remove(path.c_str());
    return status == 0 ? "" : output;
}

} // namespace

std::string GlslCompiler::Compile(const std::string& text, Shader::ShaderStage stage, bool vulkan) {
    return Run(text, stage, vulkan, "/dev/null");
}

std::string GlslCompiler::CompileModule(const std::string& text, Shader::ShaderStage stage,
                                        std::vector<std::uint8_t>& module) {
    char pattern[] = "/tmp/morvane_spvXXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        return "cannot create a temporary file";
    }
    close(fd);
    std::string result = Run(text, stage, true, pattern);
    {
        std::ifstream file(pattern, std::ios::binary);
        module.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(pattern);
    return result;
}

} // namespace TestKit
