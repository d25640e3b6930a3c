#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Operand;
class Operation;
} // namespace Shader::IR

namespace OptimizerTest {

// Runs the IR of one function for one invocation, so that a test can check that a pass keeps
// what the function computes. Values are 32-bit patterns. Inputs are read by (variable,
// component), constant-buffer words by (slot, word); a constant-buffer load names its buffer by
// binding, mapped to a slot through BindingToSlot. Every store and every Return is recorded as a
// line of text in execution order. Operations the evaluator does not know fail the test.
class IrEvaluator {
public:
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> Inputs;
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;
    std::function<std::int32_t(std::int32_t)> BindingToSlot = [](std::int32_t binding) { return binding; };
    // Guards tests against a loop the pass under test might have broken.
    std::int32_t StepLimit = 100000;

    // The recorded lines, or a line starting with "error:" when evaluation could not go on.
    std::vector<std::string> Run(std::span<Shader::IR::BasicBlock* const> blocks);

private:
    std::uint32_t Value(Shader::IR::Operand* operand);
    std::uint32_t Source(Shader::IR::Operation* operation, std::int32_t index);
    void Assign(Shader::IR::Operation* operation, std::uint32_t value);
    // False when the operation ends the invocation.
    bool Execute(Shader::IR::Operation* operation);

    std::unordered_map<const Shader::IR::Operand*, std::uint32_t> values_;
    std::vector<std::string> lines_;
};

} // namespace OptimizerTest
