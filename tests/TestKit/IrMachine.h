#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Shader::IR {
class Operand;
class Operation;
} // namespace Shader::IR

namespace TestKit {

// Runs the flat operation list an emitter context produced (before any control-flow graph) over
// the registers of the machine, so emitter tests check what the emitted IR computes. Register
// operands read the state below and copies to them write it; labels, branches and Return are
// followed, so guarded emission runs too. Values are computed by IrInterpreter::Compute (32-bit
// patterns, booleans -1 and 0, shift counts modulo 32). Anything it cannot run throws
// IrMachine::Error or the interpreter's std::logic_error.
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

    std::array<std::uint32_t, 256> Gpr{};
    std::array<std::uint32_t, 8> Predicates{};
    // Z, N, C, V.
    std::array<std::uint32_t, 4> Flags{};
    // Constant-buffer words by (slot, word offset); absent words read 0.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;
    // Loads and stores, with the operation (its storage kind) and its source values; a run that
    // meets one without its hook fails.
    std::function<std::uint32_t(const Shader::IR::Operation&, std::span<const std::uint32_t>)> LoadHook;
    std::function<void(const Shader::IR::Operation&, std::span<const std::uint32_t>)> StoreHook;
    // Operations without a value (vertex emission, primitive ends, barriers), in execution order;
    // without the hook a run that meets one fails.
    std::function<void(const Shader::IR::Operation&)> EventHook;
    // Guards tests against a branch that never ends.
    std::int32_t StepLimit = 1000000;

    void Run(std::span<Shader::IR::Operation* const> operations);

    // Constants, constant-buffer words, registers, and the locals of the last run.
    std::uint32_t ValueOf(const Shader::IR::Operand* operand) const;

private:
    void Write(const Shader::IR::Operand* destination, std::uint32_t value);

    std::unordered_map<const Shader::IR::Operand*, std::uint32_t> locals_;
};

} // namespace TestKit
