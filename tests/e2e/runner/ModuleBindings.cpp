/*
 * Works out a module's descriptor bindings by joining the tables of ModuleDeclarations: a
 * variable's decorations give set and number, and its pointer type leads to the resource's type
 * and array length. Variables that share a set and number are merged into one entry.
 */
#include "ModuleBindings.h"

#include "ModuleDeclarations.h"

#include <algorithm>
#include <stdexcept>

namespace E2e {

namespace {

constexpr std::uint32_t DecorationBlock = 2;
constexpr std::uint32_t DecorationBufferBlock = 3;
constexpr std::uint32_t DecorationBinding = 33;
constexpr std::uint32_t DecorationDescriptorSet = 34;
constexpr std::uint32_t StorageUniform = 2;
constexpr std::uint32_t StorageStorageBuffer = 12;

} // namespace

// Entries come in the order in which their first variable is declared.
std::vector<ModuleBindings::Binding> ModuleBindings::Read(const std::vector<std::uint32_t>& words) {
    const ModuleDeclarations module = ModuleDeclarations::Read(words);
    std::vector<Binding> bindings;
    for (const ModuleDeclarations::Variable& variable : module.Variables) {
        const std::uint32_t* binding = module.Decoration(variable.Id, DecorationBinding);
        // Variables without a binding number, such as stage inputs and outputs, are no
        // descriptors.
        if (binding == nullptr) {
            continue;
        }
        Binding entry;
        entry.Number = *binding;
        const std::uint32_t* set = module.Decoration(variable.Id, DecorationDescriptorSet);
        // A missing set decoration counts as set 0.
        entry.Set = set == nullptr ? 0 : *set;
        auto name = module.Names.find(variable.Id);
        if (name != module.Names.end()) {
            entry.Name = name->second;
        }
        // The array is peeled off first because Block and BufferBlock decorate the struct, not the
        // array around it: a pointer to an array of 8 blocks gives the block's type and count 8.
        const auto [type, count] = module.Element(module.Pointee(variable.PointerType));
        entry.Count = count;
        // SPIR-V has two forms of storage buffer: the StorageBuffer class, and the older Uniform
        // class with a BufferBlock struct.
        if (variable.Storage == StorageStorageBuffer ||
            (variable.Storage == StorageUniform && module.Decoration(type, DecorationBufferBlock) != nullptr)) {
            entry.Type = Kind::StorageBuffer;
        } else if (variable.Storage == StorageUniform && module.Decoration(type, DecorationBlock) != nullptr) {
            entry.Type = Kind::UniformBuffer;
        }
        // Views of one buffer through several types (a 64-bit view beside the 32-bit one, decorated
        // Aliased) share the binding: it is one descriptor.
        auto known = std::find_if(bindings.begin(), bindings.end(), [&entry](const Binding& other) {
            return other.Set == entry.Set && other.Number == entry.Number;
        });
        if (known == bindings.end()) {
            bindings.push_back(entry);
        } else if (known->Type != entry.Type || known->Count != entry.Count) {
            throw std::runtime_error("set " + std::to_string(entry.Set) + " binding " + std::to_string(entry.Number) +
                                     " is declared as two kinds of resource (" + known->Name + ", " + entry.Name + ")");
        } else if (!entry.Name.empty()) {
            // Two views named "a" and "b" end up as "a, b"; unnamed ones add nothing.
            known->Name += known->Name.empty() ? entry.Name : ", " + entry.Name;
        }
    }
    return bindings;
}

} // namespace E2e
