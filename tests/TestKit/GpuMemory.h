#pragma once

#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace TestKit {

class IrMachine;

// The memory kinds of the GPU for an IrMachine, as the Maxwell code sees them:
// - constant buffers: loads (binding, field 0, vector, element) read the machine's constant-buffer
//   words of the slot that BindingToSlot gives; other fields (the support buffer's) read 0;
// - global memory byte-addressed by the 64-bit address (low word, high word), the small kinds
//   reading and writing 1 or 2 bytes (the signed ones sign-extend);
// - local and shared memory as words by (memory id, word), the 8- and 16-bit shared stores
//   merging into the word that holds their byte address;
// - inputs by (IoVariable, indices...); outputs are only recorded.
// Every store and atomic write is recorded as text. Connect it to the machine before each run.
class GpuMemory {
public:
    using Address = std::vector<std::uint32_t>;

    std::function<std::int32_t(std::int32_t)> BindingToSlot = [](std::int32_t binding) { return binding; };
    std::map<std::uint64_t, std::uint8_t> Global;
    std::map<Address, std::uint32_t> Local;
    std::map<Address, std::uint32_t> Shared;
    std::map<Address, std::uint32_t> Inputs;
    // "Kind[a, b] = 0x..." per store, in execution order (address words in hex).
    std::vector<std::string> Stores;

    // Points the machine's load, store and atomic hooks at this memory; both must outlive the run.
    void Connect(IrMachine& machine);

    std::uint32_t GlobalWord(std::uint64_t address) const;
    void SetGlobalWord(std::uint64_t address, std::uint32_t value);

    std::uint32_t Load(const IrMachine& machine, Shader::IR::StorageKind kind, const Address& address) const;
    void Store(Shader::IR::StorageKind kind, const Address& address, std::uint32_t value);
    // Swaps a pair of words; returns the old pair, high word above.
    std::uint64_t CompareAndSwap64(IrMachine& machine, Shader::IR::StorageKind kind,
                                   std::span<const std::uint64_t> sources);
};

} // namespace TestKit
