/*
 * Walks the tree of a structured function and carries out its nodes against a Machine. Execute
 * goes through a block in order, hands plain statements to ExecuteStatement and handles If, Else
 * and DoWhile children itself, while Evaluate computes conditions and values recursively. Control
 * leaves nested blocks as a Signal that the caller consumes or passes up; a spent budget or a full
 * trace throws StopRun, which Run catches. Run resets neither the interpreter's variables nor the
 * machine, so a second run continues from the state the first one left.
 */
#include "TestKit/AstInterpreter.h"

#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "TestKit/ScalarSemantics.h"

#include <stdexcept>

namespace TestKit {

using Shader::IR::Instruction;
using Shader::IR::StorageKind;
using namespace Shader::StructuredIr;

namespace {

std::string AddressText(std::span<const std::uint32_t> address) {
    std::string text;
    for (std::uint32_t word : address) {
        text += (text.empty() ? "" : ",") + std::to_string(word);
    }
    return text;
}

} // namespace

std::uint32_t AstInterpreter::Machine::Load(StorageKind kind, std::span<const std::uint32_t> address) {
    if (kind == StorageKind::ConstantBuffer) {
        if (address.size() != 4) {
            throw std::logic_error("a constant buffer load takes binding, field, vector and element");
        }
        // Binding and field do not take part in the choice of word. Vector 2, element 3 gives word
        // 11. The product is made in 64 bits because vector 0x40000000 times 4 would wrap to 0 in
        // 32 bits and read the first word instead of falling past the end.
        std::uint64_t word = static_cast<std::uint64_t>(address[2]) * 4 + address[3];
        return word < ConstantBuffer.size() ? ConstantBuffer[word] : 0;
    }
    // The whole address is part of the key, so {0} and {0, 0} are different cells. A cell without
    // a store reads as 0.
    auto found = Memory.find({kind, std::vector<std::uint32_t>(address.begin(), address.end())});
    return found == Memory.end() ? 0 : found->second;
}

void AstInterpreter::Machine::Store(StorageKind kind, std::span<const std::uint32_t> address, std::uint32_t value) {
    // Memory changes before the trace entry is made, since Record can throw; a store that ends the
    // run is thus in both. Address {0, 16} with value 5 gives an entry ending in "0,16 = 5".
    Memory[{kind, std::vector<std::uint32_t>(address.begin(), address.end())}] = value;
    Record("Store<" + Shader::IR::ToString(kind) + "> " + AddressText(address) + " = " + std::to_string(value));
}

void AstInterpreter::Machine::Record(std::string entry) {
    Trace.push_back(std::move(entry));
    if (Trace.size() >= MaxTraceLength) {
        Stopped = true;
        throw StopRun{};
    }
}

std::uint32_t AstInterpreter::Machine::UndefinedValue() {
    // Xorshift cannot leave 0, so a seed of 0 needs its own answer; from another seed the state
    // never becomes 0.
    if (UndefinedSeed == 0) {
        return 0;
    }
    // xorshift: a fixed sequence per seed.
    UndefinedSeed ^= UndefinedSeed << 13;
    UndefinedSeed ^= UndefinedSeed >> 17;
    UndefinedSeed ^= UndefinedSeed << 5;
    // The low bit decides between zero and the pattern itself. Seed 1 becomes 0x2001 and then
    // 0x42021, which is odd, so the first read gives 0.
    return (UndefinedSeed & 1u) != 0 ? 0 : UndefinedSeed;
}

void AstInterpreter::Machine::Step() {
    // A budget of 1 pays for one step, and the second one throws.
    if (--StepBudget < 0) {
        Stopped = true;
        throw StopRun{};
    }
}

std::uint32_t AstInterpreter::Machine::Compute(Instruction inst, std::span<const std::uint32_t> args) {
    return ScalarSemantics::Compute(inst, args);
}

void AstInterpreter::Run(const StructuredProgramInfo& program, std::size_t functionId) {
    Run(*program.Functions.at(functionId));
}

void AstInterpreter::Run(const StructuredFunction& function) {
    // StopRun is an ordinary end of the run, whereas std::logic_error passes through to the
    // caller. The main block's signal has no further use here.
    try {
        Execute(function.MainBlock());
    } catch (const StopRun&) {
    }
}

std::uint32_t AstInterpreter::LocalValue(AstOperand* operand) const {
    auto found = locals_.find(operand);
    return found == locals_.end() ? 0 : found->second;
}

AstInterpreter::Signal AstInterpreter::Execute(AstBlock* block) {
    // These belong to one block and pair an If with the Else right after it. A statement or loop
    // in between, even a comment, clears afterIf and makes the Else an error.
    bool afterIf = false;
    bool ifTaken = false;

    for (IAstNode* node : *block) {
        machine_.Step();

        AstBlock* child = node->AsBlock();
        if (child == nullptr) {
            afterIf = false;
            Signal signal = ExecuteStatement(node);
            if (signal != Signal::Normal) {
                return signal;
            }
            continue;
        }

        switch (child->Type()) {
        case AstBlockType::If: {
            ifTaken = Evaluate(child->Condition()) != 0;
            afterIf = true;
            if (ifTaken) {
                Signal signal = Execute(child);
                if (signal != Signal::Normal) {
                    return signal;
                }
            }
            break;
        }
        case AstBlockType::Else: {
            if (!afterIf) {
                throw std::logic_error("an Else block does not follow an If block");
            }
            afterIf = false;
            if (!ifTaken) {
                Signal signal = Execute(child);
                if (signal != Signal::Normal) {
                    return signal;
                }
            }
            break;
        }
        case AstBlockType::DoWhile: {
            afterIf = false;
            while (true) {
                // Paid for each turn, so that a loop with an empty body also uses up the budget
                // and ends.
                machine_.Step();
                Signal signal = Execute(child);
                if (signal == Signal::Break) {
                    break;
                }
                if (signal == Signal::Return) {
                    return signal;
                }
                // Normal and Continue both arrive here, so a continue still tests the condition
                // before the next turn.
                if (Evaluate(child->Condition()) == 0) {
                    break;
                }
            }
            break;
        }
        default:
            throw std::logic_error("unexpected block type " + ToString(child->Type()));
        }
    }

    return Signal::Normal;
}

AstInterpreter::Signal AstInterpreter::ExecuteStatement(IAstNode* node) {
    if (AstAssignment* assignment = node->AsAssignment()) {
        std::uint32_t value = Evaluate(assignment->Source());
        AstOperand* dest = assignment->Destination()->AsOperand();
        if (dest == nullptr) {
            throw std::logic_error("an assignment to something other than an operand");
        }
        // Arguments are keyed by their number, so separate operands with one number share a value.
        // Locals are keyed by the operand object, so a read finds the value only through the same
        // AstOperand pointer.
        if (dest->Type() == Shader::IR::OperandType::Argument) {
            arguments_[dest->Value()] = value;
        } else {
            locals_[dest] = value;
        }
        return Signal::Normal;
    }

    if (node->AsComment() != nullptr) {
        return Signal::Normal;
    }

    AstOperation* operation = node->AsOperation();
    if (operation == nullptr) {
        throw std::logic_error(std::string("unexpected statement ") + node->GetTypeName());
    }

    switch (operation->Inst()) {
    case Instruction::LoopBreak:
        return Signal::Break;
    case Instruction::LoopContinue:
        return Signal::Continue;
    case Instruction::Return:
        return Signal::Return;
    case Instruction::Discard:
        // A discard ends the run as a return does, but its trace entry tells the two apart.
        machine_.Record("Discard");
        return Signal::Return;
    case Instruction::Barrier:
    case Instruction::MemoryBarrier:
        machine_.Record(Shader::IR::ToString(operation->Inst()));
        return Signal::Normal;
    case Instruction::Store: {
        std::vector<std::uint32_t> values;
        for (IAstNode* source : operation->GetSources()) {
            values.push_back(Evaluate(source));
        }
        if (values.empty()) {
            throw std::logic_error("a store without a value");
        }
        // The last source is the value and those before it form the address: sources 0, 16, 5
        // store 5 at {0, 16}.
        std::uint32_t value = values.back();
        values.pop_back();
        machine_.Store(operation->StorageKind(), values, value);
        return Signal::Normal;
    }
    case Instruction::Branch:
    case Instruction::BranchIfFalse:
    case Instruction::BranchIfTrue:
        throw std::logic_error("a goto is left in the structured program");
    default:
        Evaluate(operation);
        return Signal::Normal;
    }
}

std::uint32_t AstInterpreter::Evaluate(IAstNode* node) {
    if (node == nullptr) {
        throw std::logic_error("a missing value");
    }

    if (AstOperand* operand = node->AsOperand()) {
        switch (operand->Type()) {
        case Shader::IR::OperandType::Constant:
            return static_cast<std::uint32_t>(operand->Value());
        case Shader::IR::OperandType::LocalVariable: {
            auto found = locals_.find(operand);
            // The drawn value is not stored, so with a nonzero seed two reads of the same
            // unwritten local can differ.
            return found == locals_.end() ? machine_.UndefinedValue() : found->second;
        }
        case Shader::IR::OperandType::Argument: {
            auto found = arguments_.find(operand->Value());
            return found == arguments_.end() ? 0 : found->second;
        }
        case Shader::IR::OperandType::Undefined:
            return 0;
        default:
            throw std::logic_error("an operand of kind " + Shader::IR::ToString(operand->Type()));
        }
    }

    AstOperation* operation = node->AsOperation();
    if (operation == nullptr) {
        throw std::logic_error(std::string("a value of class ") + node->GetTypeName());
    }

    // Sources are evaluated left to right and without short-circuit, so both choices of a select
    // are computed and may draw undefined values.
    std::vector<std::uint32_t> values;
    for (IAstNode* source : operation->GetSources()) {
        values.push_back(Evaluate(source));
    }

    if (operation->Inst() == Instruction::Load) {
        return machine_.Load(operation->StorageKind(), values);
    }
    return Machine::Compute(operation->Inst(), values);
}

} // namespace TestKit
