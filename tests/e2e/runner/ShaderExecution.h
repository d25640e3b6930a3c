#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace E2e {

// A buffer that the program reaches through a 64-bit address held in a constant buffer: the
// address words sit at byte CbOffset of constant buffer CbSlot.
struct StorageBuffer {
    std::string Name;
    std::uint32_t CbSlot = 0;
    std::uint32_t CbOffset = 0;
    std::vector<std::uint32_t> Words;
};

// Everything one dispatch of a compute program needs besides its module.
struct DispatchInput {
    std::array<std::uint32_t, 3> Groups{1, 1, 1};
    std::map<std::uint32_t, std::vector<std::uint32_t>> ConstantBuffers; // by slot
    std::vector<StorageBuffer> StorageBuffers;
};

// The two files the tool writes for a job.
struct Translation {
    std::vector<std::uint8_t> Module;
    nlohmann::json Resources;
};

// Translates Maxwell compute programs with the built morvane tool and runs the modules on the
// CPU Vulkan device, binding resources the way the result file describes them.
class ShaderExecution {
public:
    // Runs `morvane` in batch mode on one job: the given job keys plus "code", and "stage": "cs"
    // unless the job names another stage.
    // A failed translation throws std::runtime_error with the tool's failure line.
    static Translation Translate(const std::vector<std::uint8_t>& code, const nlohmann::json& job);

    // Binds the support buffer (zeros) at binding 0, constant buffers by the slots of "cbufs" and
    // storage buffers by the "cb_slot"/"cb_offset" of "sbufs", dispatches, and returns the storage
    // buffers as they are afterwards (a buffer the module does not use keeps its contents).
    static std::vector<StorageBuffer> Run(const Translation& translation, const DispatchInput& input);

    // The entry of a result-file resource list ("cbufs", "sbufs", "textures") with the given
    // binding, or null.
    static const nlohmann::json* FindBinding(const nlohmann::json& list, std::uint32_t binding);
};

} // namespace E2e
