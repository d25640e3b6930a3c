#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Shader::StructuredIr {
class AstBlock;
class AstOperand;
class IAstNode;
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace TestKit {

// Runs a structured program on a small machine, so that tests can compare what it does with what
// the IR it came from does (a runner of IR functions shares the machine). Values are 32-bit
// patterns; booleans are -1 and 0. Supported: integer and logical arithmetic, comparisons,
// conditional select, copies, loads and stores of constant buffers (read-only, from a script),
// local, shared and storage memory and outputs, barriers, discard, return, and the loop
// controls. Every store, barrier and discard is appended to the trace, which is what the runs
// are compared by. Anything else fails the test with std::logic_error.
class AstInterpreter {
public:
    struct Machine {
        // Words of constant buffer reads: word = vector index * 4 + element index.
        std::vector<std::uint32_t> ConstantBuffer;
        std::map<std::pair<Shader::IR::StorageKind, std::vector<std::uint32_t>>, std::uint32_t> Memory;
        std::vector<std::string> Trace;
        // A run stops (without failure) once the trace is this long or the step budget is spent,
        // so programs that loop forever can still be compared by their first steps.
        std::size_t MaxTraceLength = 256;
        std::int64_t StepBudget = 200000;
        // What a local reads before anything wrote it: 0 when the seed is 0, otherwise values made
        // from the seed, a varying mix of zeros and other patterns. Runs with different seeds
        // show whether such reads can change what a program does.
        std::uint32_t UndefinedSeed = 0;
        std::uint32_t UndefinedValue();
        bool Stopped = false;

        std::uint32_t Load(Shader::IR::StorageKind kind, std::span<const std::uint32_t> address);
        void Store(Shader::IR::StorageKind kind, std::span<const std::uint32_t> address, std::uint32_t value);
        void Record(std::string entry);
        // Spends one step; stops the run when the budget is gone.
        void Step();

        // A pure instruction over its source values.
        static std::uint32_t Compute(Shader::IR::Instruction inst, std::span<const std::uint32_t> args);
    };

    // Thrown through a run to stop it; the runners catch it.
    struct StopRun {};

    explicit AstInterpreter(Machine& machine) : machine_(machine) {}

    // Runs function 0 (or the given one) to its end, a return, a discard or a stop.
    void Run(const Shader::StructuredIr::StructuredProgramInfo& program, std::size_t functionId = 0);
    void Run(const Shader::StructuredIr::StructuredFunction& function);

    // Value of a local after the run (0 when never written).
    std::uint32_t LocalValue(Shader::StructuredIr::AstOperand* operand) const;

private:
    enum class Signal { Normal, Break, Continue, Return };

    Signal Execute(Shader::StructuredIr::AstBlock* block);
    Signal ExecuteStatement(Shader::StructuredIr::IAstNode* node);
    std::uint32_t Evaluate(Shader::StructuredIr::IAstNode* node);

    Machine& machine_;
    std::unordered_map<Shader::StructuredIr::AstOperand*, std::uint32_t> locals_;
    std::unordered_map<std::int32_t, std::uint32_t> arguments_;
};

} // namespace TestKit
