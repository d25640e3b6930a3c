#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace E2e {

// The descriptor bindings a SPIR-V module declares, read from its words: every variable with a
// DescriptorSet and Binding decoration, with the kind of resource behind it.
class ModuleBindings {
public:
    enum class Kind { UniformBuffer, StorageBuffer, Other };

    struct Binding {
        std::uint32_t Set = 0;
        std::uint32_t Number = 0;
        Kind Type = Kind::Other;
        std::uint32_t Count = 1; // array length, 1 for a single resource
        std::string Name;        // the variable's debug name, when it has one
    };

    // Throws std::runtime_error for words that are not a SPIR-V module.
    static std::vector<Binding> Read(const std::vector<std::uint32_t>& words);
};

} // namespace E2e
