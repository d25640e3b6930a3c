#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Function;
class Operand;
class Operation;
class PhiNode;
} // namespace Shader::IR

namespace TestKit {

// Runs IR functions (after the control-flow graph is built, before or after SSA) on one
// invocation, so that tests can check what generated code computes rather than how it is
// spelled. Values are 32-bit patterns; booleans are -1 and 0, and a condition is true when it is
// not 0. Supported: integer, bitwise, logical and single-precision arithmetic, comparisons and
// conversions, copies, conditional select, loads, stores and atomics on a word memory, branches,
// phis (a source is taken from the predecessor or the nearest of its dominators that is a source
// block), returns, discards and calls between the functions given (in-arguments, out-arguments
// and results in both the register-usage and the helper-call forms). Subgroup shuffles go to a
// hook. Anything else fails with std::logic_error; a run that exceeds the step budget fails with
// std::runtime_error.
class IrInterpreter {
public:
    using Address = std::vector<std::uint32_t>;

    struct Result {
        std::optional<std::uint32_t> ReturnValue;
        // All arguments after the run: the in-arguments as passed, then the out-arguments.
        std::vector<std::uint32_t> Arguments;
        bool Discarded = false;
    };

    // Function ids are positions in this list; null entries cannot be called.
    explicit IrInterpreter(std::vector<Shader::IR::Function*> functions) : functions_(std::move(functions)) {}

    // Words by storage kind and address: the sources of a load, store or atomic other than its
    // values (the first source is the binding, memory id or IoVariable). Unwritten words read 0.
    std::map<std::pair<Shader::IR::StorageKind, Address>, std::uint32_t> Memory;

    // Constant-buffer operands by (slot, word offset); absent words read 0.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;

    // Consulted before Memory on every load; an answer replaces the memory word.
    std::function<std::optional<std::uint32_t>(Shader::IR::StorageKind, const Address&)> LoadHook;
    // Called before every atomic reads memory, so tests can play another invocation.
    std::function<void(Shader::IR::StorageKind, const Address&)> BeforeAtomicHook;
    // The value that Shuffle, ShuffleDown, ShuffleUp or ShuffleXor (two-source form) reads from
    // the other lane: (instruction, own value, lane operand) -> value.
    std::function<std::uint32_t(Shader::IR::Instruction, std::uint32_t, std::uint32_t)> SubgroupHook;

    // Stores in execution order, as "Kind[a, b] = value" (decimal address words, hex value).
    std::vector<std::string> Stores;

    std::int64_t StepBudget = 1000000;

    Result Call(std::int32_t functionId, std::vector<std::uint32_t> arguments);
    Result Run(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments);

    // A pure instruction over its source values; std::logic_error when the interpreter does not
    // know it.
    static std::uint32_t Compute(Shader::IR::Instruction inst, std::span<const std::uint32_t> args);

private:
    struct Frame {
        std::unordered_map<const Shader::IR::Operand*, std::uint32_t> Locals;
        std::unordered_map<std::int32_t, std::uint32_t> Registers;
        std::vector<std::uint32_t> Arguments;
    };

    std::uint32_t Read(Frame& frame, Shader::IR::Operand* operand) const;
    void Write(Frame& frame, Shader::IR::Operand* operand, std::uint32_t value) const;
    void EnterBlock(Frame& frame, Shader::IR::BasicBlock* block, Shader::IR::BasicBlock* from) const;
    // Runs one operation; returns true when it ends the function.
    bool Execute(Frame& frame, Shader::IR::Operation* operation, Result& result);
    void ExecuteCall(Frame& frame, Shader::IR::Operation* operation);
    std::uint32_t LoadWord(Shader::IR::StorageKind kind, const Address& address);

    std::vector<Shader::IR::Function*> functions_;
    std::int64_t steps_ = 0;
};

} // namespace TestKit
