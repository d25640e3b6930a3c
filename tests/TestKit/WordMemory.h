#pragma once

#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Shader::IR {
class Function;
} // namespace Shader::IR

namespace TestKit {

class IrMachine;

// The plainest memory for an IrMachine: one word per storage kind and address, where the address
// is every source of a load, store or atomic but its values (the first is the binding, memory id
// or IoVariable). Unwritten words read 0. It must outlive the machines it serves.
class WordMemory {
public:
    using Address = std::vector<std::uint32_t>;

    std::map<std::pair<Shader::IR::StorageKind, Address>, std::uint32_t> Words;
    // Consulted before Words on every load and atomic; an answer replaces the memory word.
    std::function<std::optional<std::uint32_t>(Shader::IR::StorageKind, const Address&)> LoadHook;
    // Called before every atomic reads memory, so tests can play another invocation.
    std::function<void(Shader::IR::StorageKind, const Address&)> BeforeAtomicHook;
    // Stores in execution order, as "Kind[a, b] = 0xvalue" (decimal address words, hex value).
    std::vector<std::string> Stores;

    // A machine over the functions whose loads, stores and atomics go to this memory.
    IrMachine Machine(std::vector<Shader::IR::Function*> functions = {});

    std::uint32_t Load(Shader::IR::StorageKind kind, const Address& address);
    void Store(Shader::IR::StorageKind kind, const Address& address, std::uint32_t value);
    // Swaps a pair of words; returns the old pair, high word above.
    std::uint64_t CompareAndSwap64(Shader::IR::StorageKind kind, std::span<const std::uint64_t> sources);
};

} // namespace TestKit
