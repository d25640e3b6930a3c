#pragma once

#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Operand;
class Operation;
} // namespace Shader::IR

namespace FlowMemoryTest {

// Runs the flat operation lists that the emitters produce (or a function after the IR passes), as the GPU would run the
// Maxwell code: one register file shared by all functions (a Call runs the callee's list over the same registers),
// labels and branches followed, and a memory model per storage kind:
// - constant buffers by (slot, word): ConstantBuffer operands read them, and constant-buffer loads
//   (binding, field 0, vector, element) through BindingToSlot; other fields read 0;
// - global memory byte-addressed by the 64-bit address (low word, high word), with the small
//   kinds reading and writing 1 or 2 bytes (signed kinds sign-extend);
// - local and shared memory as words by (memory id, word), the 8- and 16-bit shared stores
//   merging into the word that holds their byte address;
// - inputs by (IoVariable, indices...).
// Stores to outputs and every store's text are recorded. Values are 32-bit patterns; booleans
// are -1 and 0, and a condition is true when not 0. Anything unknown throws std::logic_error.
class Machine {
public:
    using Address = std::vector<std::uint32_t>;

    // Keyed like register operands: type << 24 | index (flags 0, general registers 1 << 24,
    // predicates 2 << 24).
    std::unordered_map<std::int32_t, std::uint32_t> Registers;

    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;
    std::function<std::int32_t(std::int32_t)> BindingToSlot = [](std::int32_t binding) { return binding; };
    std::map<std::uint64_t, std::uint8_t> Global;
    std::map<Address, std::uint32_t> Local;
    std::map<Address, std::uint32_t> Shared;
    std::map<Address, std::uint32_t> Inputs;
    // "Kind[a, b] = 0x..." per store, in execution order (address words in hex).
    std::vector<std::string> Stores;

    bool Discarded = false;
    std::int64_t StepLimit = 1000000;
    // Stops the main function at every barrier, so that the invocations of a workgroup can run
    // in step; Resume goes on after the barrier.
    bool PauseAtBarriers = false;

    // Runs function `id` of the list (function 0 is the main function).
    void Run(const std::vector<std::vector<Shader::IR::Operation*>>& functions, std::int32_t id = 0);
    void Resume(const std::vector<std::vector<Shader::IR::Operation*>>& functions);
    bool Paused() const { return paused_; }
    // Runs one function after the IR passes: blocks with their successors, phis in SSA form.
    // Calls and barriers are not supported there.
    void RunBlocks(std::span<Shader::IR::BasicBlock* const> blocks);

    std::uint32_t Gpr(std::int32_t index) const;
    bool Predicate(std::int32_t index) const;
    bool Flag(std::int32_t index) const;
    void SetGpr(std::int32_t index, std::uint32_t value) { Registers[(1 << 24) | index] = value; }
    void SetPredicate(std::int32_t index, bool value) { Registers[(2 << 24) | index] = value ? ~0u : 0u; }
    void SetFlag(std::int32_t index, bool value) { Registers[index] = value ? ~0u : 0u; }

    std::uint32_t GlobalWord(std::uint64_t address) const;
    void SetGlobalWord(std::uint64_t address, std::uint32_t value);

    // The value of a pure operation from its source values.
    static std::uint32_t Evaluate(Shader::IR::Operation* operation, std::span<const std::uint32_t> sources);

private:
    // False when the invocation stops (a Discard, or a pause at a barrier).
    bool RunFunction(const std::vector<std::vector<Shader::IR::Operation*>>& functions, std::int32_t id,
                     std::int32_t depth, std::size_t start);
    // Loads, stores, atomics and pure operations.
    void ExecuteData(Shader::IR::Operation* operation, std::vector<std::uint32_t>& values);
    std::uint32_t Read(const Shader::IR::Operand* operand) const;
    void Write(const Shader::IR::Operand* operand, std::uint32_t value);
    std::uint32_t Load(Shader::IR::StorageKind kind, const Address& address) const;
    void Store(Shader::IR::StorageKind kind, const Address& address, std::uint32_t value);

    std::unordered_map<const Shader::IR::Operand*, std::uint32_t> locals_;
    std::int64_t steps_ = 0;
    std::int32_t resumeFunction_ = 0;
    std::size_t resumeAt_ = 0;
    bool paused_ = false;
};

} // namespace FlowMemoryTest
