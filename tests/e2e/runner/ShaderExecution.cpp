/*
 * Takes a compute program from machine code to checked memory. Translate runs the command-line
 * tool on a temporary job file and reads back the module and its result file. Run then matches
 * each binding that the module declares with the result file and the test's buffers, dispatches
 * through the shared VulkanCompute, and returns the storage buffers as the shader left them.
 * FindBinding, the lookup in the result file, also serves the graphics runner.
 */
#include "ShaderExecution.h"

#include "ModuleBindings.h"
#include "VulkanCompute.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Handed to posix_spawn so that the tool runs with the test's own environment.
extern char** environ;

namespace E2e {

namespace {

// Size of the support buffer's block: the module declares it, the renderer fills it; zeros are
// right for compute programs, which read none of its fields.
constexpr std::size_t SupportBufferBytes = 1440;
// A constant buffer is declared as 4096 vectors: bind all of it, the listed words first.
constexpr std::size_t ConstantBufferBytes = 65536;

// Owns a fresh folder for one translation and deletes it with its contents on scope exit, also
// when an exception is thrown.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-e2e-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable string, and the real name is
        // known only after it returns.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw for a failed removal, which in a
        // destructor would end the process.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as empty text. That suits the error message in Translate; an
// empty result file then fails to parse, and an empty module is refused by Run.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Also catches a failed open, which leaves the stream in its failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Runs the tool with its output streams in files; returns its exit code.
int RunTool(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
    std::vector<char*> argv;
    std::string program = MORVANE_EXE;
    argv.push_back(program.data());
    // argv needs writable char pointers, so the arguments are copied. The copies must neither be
    // resized nor go away before the spawn, since argv points into them.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input the tool cannot wait for the terminal of the test run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error code itself instead of setting errno, hence strerror(error)
    // below.
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait; the child is still running then, so the wait is
        // repeated.
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed: " + std::string(std::strerror(errno)));
        }
    }
    // A tool killed by a signal has no exit code; -1 makes the caller treat it as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Returns the first match, as a pointer into the list that is valid only as long as the list is.
const nlohmann::json* ShaderExecution::FindBinding(const nlohmann::json& list, std::uint32_t binding) {
    if (!list.is_array()) {
        return nullptr;
    }
    for (const nlohmann::json& entry : list) {
        // An entry without a number reads as -1. The comparison is done in 64 bits, where no
        // unsigned binding equals -1; in 32 bits 0xFFFFFFFF would.
        if (entry.value("binding", -1) == static_cast<std::int64_t>(binding)) {
            return &entry;
        }
    }
    return nullptr;
}

// The job may hold any further settings for the tool; its key and code are overwritten here, and a
// missing stage becomes compute.
Translation ShaderExecution::Translate(const std::vector<std::uint8_t>& code, const nlohmann::json& job) {
    TempFolder folder;
    WriteBytes(folder / "program.bin", code.data(), code.size());
    nlohmann::json record = job;
    // The key names the output files, so it must agree with the paths program.spv and
    // program.res.json read below.
    record["key"] = "program";
    record["code"] = folder / "program.bin";
    if (!record.contains("stage")) {
        record["stage"] = "cs";
    }
    const std::string jobs = nlohmann::json::array({record}).dump();
    WriteBytes(folder / "jobs.json", jobs.data(), jobs.size());

    const int exitCode = RunTool({folder / "jobs.json", folder / "out"}, folder / "stdout", folder / "stderr");
    // Checked before the outputs are read, so that a failure shows the tool's own messages and not
    // a parse error.
    if (exitCode != 0) {
        throw std::runtime_error("morvane failed (exit code " + std::to_string(exitCode) +
                                 "): " + ReadText(folder / "stderr") + ReadText(folder / "stdout"));
    }
    Translation translation;
    const std::string module = ReadText(folder / "out/program.spv");
    translation.Module.assign(module.begin(), module.end());
    translation.Resources = nlohmann::json::parse(ReadText(folder / "out/program.res.json"));
    return translation;
}

// The input stays unchanged: results go into a copy of its storage buffers, in the same order. One
// that the module does not bind comes back as it was given.
std::vector<StorageBuffer> ShaderExecution::Run(const Translation& translation, const DispatchInput& input) {
    if (translation.Module.empty() || translation.Module.size() % 4 != 0) {
        throw std::runtime_error("the module is not a whole number of words");
    }
    std::vector<std::uint32_t> words(translation.Module.size() / 4);
    std::memcpy(words.data(), translation.Module.data(), translation.Module.size());

    std::vector<BufferBinding> bindings;
    // Grows in step with bindings, so that entry i of the results can be traced back to the test's
    // buffer.
    std::vector<int> storageIndex; // per binding: index into input.StorageBuffers, or -1
    for (const ModuleBindings::Binding& declared : ModuleBindings::Read(words)) {
        const std::string where = "binding " + std::to_string(declared.Number) + " (" + declared.Name + ")";
        // Arrays and other descriptor sets are refused here, so the rest can identify a resource
        // by its number alone.
        if (declared.Set != 0 || declared.Count != 1) {
            throw std::runtime_error(where + ": only single resources of set 0 are supported");
        }
        BufferBinding binding;
        binding.Binding = declared.Number;
        int storage = -1;
        if (declared.Number == 0) {
            if (declared.Type != ModuleBindings::Kind::UniformBuffer) {
                throw std::runtime_error(where + " is not the support buffer's uniform block");
            }
            // Only the size is set; the support buffer gets no words of its own.
            binding.Bytes = SupportBufferBytes;
        } else if (const nlohmann::json* cbuf =
                       ShaderExecution::FindBinding(translation.Resources["cbufs"], declared.Number)) {
            if (declared.Type != ModuleBindings::Kind::UniformBuffer) {
                throw std::runtime_error(where + " is a constant buffer in the result file but no uniform block");
            }
            const std::uint32_t slot = cbuf->at("slot").get<std::uint32_t>();
            auto contents = input.ConstantBuffers.find(slot);
            if (contents == input.ConstantBuffers.end()) {
                throw std::runtime_error(where + " reads constant buffer slot " + std::to_string(slot) +
                                         ", which the test does not fill");
            }
            binding.Words = contents->second;
            binding.Bytes = ConstantBufferBytes;
        } else if (const nlohmann::json* sbuf =
                       ShaderExecution::FindBinding(translation.Resources["sbufs"], declared.Number)) {
            if (declared.Type != ModuleBindings::Kind::StorageBuffer) {
                throw std::runtime_error(where + " is a storage buffer in the result file but no buffer block");
            }
            const std::uint32_t cbSlot = sbuf->at("cb_slot").get<std::uint32_t>();
            const std::uint32_t cbOffset = sbuf->at("cb_offset").get<std::uint32_t>();
            // A storage buffer is known by the place in a constant buffer that holds its address:
            // slot 0, offset 16 in the result file selects the test's buffer with the same pair.
            // If two have that pair, the last one is bound.
            for (std::size_t i = 0; i < input.StorageBuffers.size(); i++) {
                if (input.StorageBuffers[i].CbSlot == cbSlot && input.StorageBuffers[i].CbOffset == cbOffset) {
                    storage = static_cast<int>(i);
                }
            }
            if (storage < 0) {
                throw std::runtime_error(where + " is the storage buffer at c" + std::to_string(cbSlot) + "[" +
                                         std::to_string(cbOffset) + "], which the test does not provide");
            }
            binding.Storage = true;
            binding.Words = input.StorageBuffers[static_cast<std::size_t>(storage)].Words;
        } else {
            throw std::runtime_error(where + " is declared by the module but missing from the result file");
        }
        bindings.push_back(std::move(binding));
        storageIndex.push_back(storage);
    }

    std::vector<std::vector<std::uint32_t>> results = VulkanCompute::Get().Run(words, bindings, input.Groups);
    std::vector<StorageBuffer> buffers = input.StorageBuffers;
    for (std::size_t i = 0; i < bindings.size(); i++) {
        // Constant buffers and the support buffer carry -1 and are not read back.
        if (storageIndex[i] >= 0) {
            StorageBuffer& buffer = buffers[static_cast<std::size_t>(storageIndex[i])];
            // Copies as many words as the test supplied, so the returned buffer keeps its size;
            // the result must hold at least that many.
            std::copy_n(results[i].begin(), buffer.Words.size(), buffer.Words.begin());
        }
    }
    return buffers;
}

} // namespace E2e
