#include "TestKit/GlslCompiler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace TestKit {

std::string GlslCompiler::Compile(const std::string& text, Shader::ShaderStage stage, bool vulkan) {
    return Run(text, stage, vulkan, nullptr);
}

std::string GlslCompiler::CompileToSpirv(const std::string& text, Shader::ShaderStage stage,
                                         std::vector<std::uint8_t>& module) {
    return Run(text, stage, true, &module);
}

std::string GlslCompiler::Run(const std::string& text, Shader::ShaderStage stage, bool vulkan,
                              std::vector<std::uint8_t>* module) {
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
    const std::string outputPath = module != nullptr ? path + ".spv" : "/dev/null";
    std::string command = std::string(MORVANE_GLSLANG) +
                          (vulkan ? " -V --target-env vulkan1.1 -o " + outputPath + " " : " ") + path + " 2>&1";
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
    if (module != nullptr) {
        std::ifstream file(outputPath, std::ios::binary);
        module->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        std::remove(outputPath.c_str());
        if (status == 0 && module->empty()) {
            return "the compiler wrote no module";
        }
    }
    return status == 0 ? "" : output;
}

} // namespace TestKit
