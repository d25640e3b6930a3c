#include "ModuleBindings.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace E2e {

namespace {

constexpr std::uint32_t Magic = 0x07230203;
constexpr std::uint32_t OpName = 5;
constexpr std::uint32_t OpTypeArray = 28;
constexpr std::uint32_t OpTypeRuntimeArray = 29;
constexpr std::uint32_t OpTypePointer = 32;
constexpr std::uint32_t OpConstant = 43;
constexpr std::uint32_t OpVariable = 59;
constexpr std::uint32_t OpDecorate = 71;
constexpr std::uint32_t DecorationBlock = 2;
constexpr std::uint32_t DecorationBufferBlock = 3;
constexpr std::uint32_t DecorationBinding = 33;
constexpr std::uint32_t DecorationDescriptorSet = 34;
constexpr std::uint32_t StorageUniform = 2;
constexpr std::uint32_t StorageStorageBuffer = 12;

std::string LiteralString(const std::vector<std::uint32_t>& words, std::size_t first, std::size_t end) {
    std::string text;
    for (std::size_t i = first; i < end; i++) {
        for (int b = 0; b < 4; b++) {
            char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return text;
            }
            text.push_back(c);
        }
    }
    return text;
}

} // namespace

std::vector<ModuleBindings::Binding> ModuleBindings::Read(const std::vector<std::uint32_t>& words) {
    if (words.size() < 5 || words[0] != Magic) {
        throw std::runtime_error("not a SPIR-V module");
    }
    std::map<std::uint32_t, std::uint32_t> bindingOf;
    std::map<std::uint32_t, std::uint32_t> setOf;
    std::map<std::uint32_t, std::uint32_t> blockKind; // struct id -> Block or BufferBlock
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::uint32_t> pointee;                          // pointer type id -> pointee type id
    std::map<std::uint32_t, std::uint32_t> constants;                        // 32-bit constant id -> value
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> arrays; // id -> element, length id
    std::map<std::uint32_t, std::uint32_t> runtimeArrays;                    // id -> element
    struct Variable {
        std::uint32_t Id;
        std::uint32_t Type;
        std::uint32_t Storage;
    };
    std::vector<Variable> variables;

    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t opcode = words[at] & 0xFFFF;
        const std::uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            throw std::runtime_error("malformed SPIR-V instruction at word " + std::to_string(at));
        }
        const std::uint32_t* op = &words[at];
        switch (opcode) {
        case OpName:
            if (count >= 3) {
                names[op[1]] = LiteralString(words, at + 2, at + count);
            }
            break;
        case OpDecorate:
            if (count >= 3) {
                if (op[2] == DecorationBinding && count >= 4) {
                    bindingOf[op[1]] = op[3];
                } else if (op[2] == DecorationDescriptorSet && count >= 4) {
                    setOf[op[1]] = op[3];
                } else if (op[2] == DecorationBlock || op[2] == DecorationBufferBlock) {
                    blockKind[op[1]] = op[2];
                }
            }
            break;
        case OpTypePointer:
            if (count >= 4) {
                pointee[op[1]] = op[3];
            }
            break;
        case OpConstant:
            if (count >= 4) {
                constants[op[2]] = op[3];
            }
            break;
        case OpTypeArray:
            if (count >= 4) {
                arrays[op[1]] = {op[2], op[3]};
            }
            break;
        case OpTypeRuntimeArray:
            if (count >= 3) {
                runtimeArrays[op[1]] = op[2];
            }
            break;
        case OpVariable:
            if (count >= 4) {
                variables.push_back({op[2], op[1], op[3]});
            }
            break;
        default:
            break;
        }
        at += count;
    }

    std::vector<Binding> bindings;
    for (const Variable& variable : variables) {
        auto binding = bindingOf.find(variable.Id);
        if (binding == bindingOf.end()) {
            continue;
        }
        Binding entry;
        entry.Number = binding->second;
        auto set = setOf.find(variable.Id);
        entry.Set = set == setOf.end() ? 0 : set->second;
        auto name = names.find(variable.Id);
        if (name != names.end()) {
            entry.Name = name->second;
        }
        std::uint32_t type = pointee.count(variable.Type) != 0 ? pointee[variable.Type] : 0;
        if (auto array = arrays.find(type); array != arrays.end()) {
            auto length = constants.find(array->second.second);
            entry.Count = length == constants.end() ? 0 : length->second;
            type = array->second.first;
        } else if (auto runtime = runtimeArrays.find(type); runtime != runtimeArrays.end()) {
            entry.Count = 0;
            type = runtime->second;
        }
        auto block = blockKind.find(type);
        if (variable.Storage == StorageStorageBuffer) {
            entry.Type = Kind::StorageBuffer;
        } else if (variable.Storage == StorageUniform && block != blockKind.end()) {
            entry.Type = block->second == DecorationBufferBlock ? Kind::StorageBuffer : Kind::UniformBuffer;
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
            known->Name += known->Name.empty() ? entry.Name : ", " + entry.Name;
        }
    }
    return bindings;
}

} // namespace E2e
