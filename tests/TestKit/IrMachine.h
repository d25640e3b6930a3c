#pragma once

#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Function;
class Operand;
class Operation;
} // namespace Shader::IR

namespace TestKit {

// Runs IR for one invocation, so that tests check what code computes rather than how it is
// spelled. It takes the flat operation lists of emitter contexts (labels and branches followed, a
// Call runs the callee's list over the same registers, a run may pause at barriers so that the
// invocations of a workgroup go in step) and functions made of blocks (phis, arguments, returns,
// calls between the functions given in both the register-usage and the helper form).
//
// Values are 64-bit slots: a double fills one, every other value is a 32-bit pattern
// zero-extended; registers, arguments and returns hold words. What operations compute comes from
// ScalarSemantics. Memory is the hooks' business, so each test picks the model it needs (a
// WordMemory, or lambdas of its own); IrWarp runs machines as the lanes of a warp. Anything the
// machine cannot run throws IrMachine::Error or ScalarSemantics' std::logic_error.
//
//   TestKit::IrMachine machine;
//   machine.Gpr[1] = 5;
//   machine.Run(context.Operations());
//   EXPECT_EQ(machine.Gpr[0], 6u);
class IrMachine {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    using Values = std::span<const std::uint64_t>;
    // One flat operation list per function; function 0 is the main function.
    using FlatCode = std::vector<std::vector<Shader::IR::Operation*>>;

    struct Result {
        std::optional<std::uint32_t> ReturnValue;
        // All arguments after the run: the in-arguments as passed, then the out-arguments.
        std::vector<std::uint32_t> Arguments;
        // Whether a Return ended the function (rather than its last block).
        bool Returned = false;
        bool Discarded = false;
    };

    IrMachine() = default;
    // Function ids of calls between functions of blocks are positions in this list; null
    // entries cannot be called.
    explicit IrMachine(std::vector<Shader::IR::Function*> functions) : functions_(std::move(functions)) {}

    std::array<std::uint32_t, 256> Gpr{};
    std::array<std::uint32_t, 8> Predicates{};
    // Z, N, C, V.
    std::array<std::uint32_t, 4> Flags{};
    // Constant-buffer operands by (slot, word offset); absent words read 0.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;

    // Loads get the operation (its storage kind) and its source values; stores get the sources
    // with the value last; atomics get theirs (address, then comparand and value) and answer the
    // word memory held before. A run that meets one of them without its hook fails.
    std::function<std::uint64_t(const Shader::IR::Operation&, Values)> LoadHook;
    std::function<void(const Shader::IR::Operation&, Values)> StoreHook;
    std::function<std::uint64_t(const Shader::IR::Operation&, Values)> AtomicHook;
    // Samples, fetches, gathers, level queries, size and sample-count queries and image loads:
    // asked once per destination (its position among them, in order), with the texture operation
    // and every source value read before any destination is written. An image store goes to the
    // store hook and an image atomic to the atomic hook, as the memory forms do. A run that meets
    // one of them without its hook fails.
    std::function<std::uint64_t(const Shader::IR::Operation&, Values, std::int32_t destination)> TextureHook;
    // Operations without a value (vertex emission, primitive ends, barriers, the interlock), in
    // execution order. Without the hook barriers and the interlock do nothing, and a vertex or
    // primitive end fails the run.
    std::function<void(const Shader::IR::Operation&)> EventHook;
    // What a shuffle, vote, ballot or quad swizzle finds in the other lanes, for a machine that
    // runs alone. A shuffle's answer holds the value in its low word and, in bit 32, whether the
    // source lane was in range: the machine writes them to its two destinations.
    std::function<std::uint64_t(const Shader::IR::Operation&, Values)> SubgroupHook;
    // Called before every operation; it may throw to end a run its own way.
    std::function<void()> StepHook;

    // Guards tests against a branch that never ends; counted per run.
    std::int64_t StepLimit = 1000000;
    // Stops the main flat function at every barrier; Resume goes on after it.
    bool PauseAtBarriers = false;
    // A phi with no source for the block control came from takes the source of the nearest of
    // that block's dominators instead.
    bool PhiSourcesFromDominators = false;
    // Locals that nothing wrote read 0 instead of failing the run.
    bool UnwrittenLocalsReadZero = false;
    // Set by a Discard, which ends the invocation.
    bool Discarded = false;

    // Flat operation lists.
    void Run(std::span<Shader::IR::Operation* const> operations);
    void Run(const FlatCode& functions, std::int32_t id = 0);
    void Resume(const FlatCode& functions);
    bool Paused() const { return paused_; }

    // Functions of blocks (after the control-flow graph is built, before or after SSA).
    Result Call(std::int32_t functionId, std::vector<std::uint32_t> arguments);
    Result Run(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments = {});
    Result RunBlocks(std::span<Shader::IR::BasicBlock* const> blocks);

    // Constants, constant-buffer words, registers, arguments, and the locals of the last run.
    std::uint64_t ValueOf(const Shader::IR::Operand* operand) const;
    void Assign(const Shader::IR::Operand* destination, std::uint64_t value);
    // Whether a run wrote the register, even with the value it held.
    bool WasWritten(Shader::IR::RegisterType type, std::int32_t index) const;

    // One operation that is not control flow, over its source values.
    void Execute(const Shader::IR::Operation& operation, Values sources);

private:
    friend class IrWarp;

    struct Frame {
        std::unordered_map<const Shader::IR::Operand*, std::uint64_t> Locals;
        std::vector<std::uint32_t> Arguments;
    };

    void Start();
    void Step();
    // False when the invocation stops (a Discard, or a pause at a barrier).
    bool RunList(std::span<Shader::IR::Operation* const> code, std::int32_t depth, std::size_t start);
    bool RunGraph(std::span<Shader::IR::BasicBlock* const> blocks, Result& result);
    void EnterBlock(Shader::IR::BasicBlock* block, Shader::IR::BasicBlock* from);
    bool CallFunction(const Shader::IR::Operation& operation);
    Result RunFunction(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments);
    void ExecuteWithSources(const Shader::IR::Operation& operation);
    std::size_t RegisterSlot(Shader::IR::RegisterType type, std::int32_t index) const;

    std::vector<Shader::IR::Function*> functions_;
    const FlatCode* flat_ = nullptr;
    // The main function's frame stays after a run, for ValueOf.
    std::deque<Frame> frames_{Frame{}};
    std::bitset<256 + 8 + 4> written_;
    std::vector<std::uint64_t> sources_;
    std::vector<std::uint64_t> answers_;
    std::int64_t steps_ = 0;
    std::int32_t depth_ = 0;
    std::int32_t resumeFunction_ = 0;
    std::size_t resumeAt_ = 0;
    bool paused_ = false;
};

} // namespace TestKit
