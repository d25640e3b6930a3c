#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace E2e {

// The descriptor bindings a SPIR-V module declares, read from its words: every set and binding
// number that variables are decorated with, once, with the kind of resource behind it.
class ModuleBindings {
public:
    enum class Kind { UniformBuffer, StorageBuffer, Other };

    struct Binding {
        std::uint32_t Set = 0;
        std::uint32_t Number = 0;
        Kind Type = Kind::Other;
        std::uint32_t Count = 1; // array length, 1 for a single resource
        std::string Name;        // the variables' debug names, when they have them
    };

    // Throws std::runtime_error for words that are not a SPIR-V module, or that declare two kinds of
    // resource at one binding.
    static std::vector<Binding> Read(const std::vector<std::uint32_t>& words);
};

} // namespace E2e
