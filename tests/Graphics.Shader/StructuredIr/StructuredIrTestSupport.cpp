/*
 * Provides the shared tools of the structured program tests: printing a syntax tree as text,
 * building control flow graphs by block number, running a function before structuring, and calling
 * the structuring itself. A typical test fills the builder block by block, turns it into a
 * function and either compares the dump of the structured result or runs the function. The runner
 * forwards memory accesses and events to the machine of the tree interpreter, so both forms of a
 * program can be observed in the same terms.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "TestKit/IrMachine.h"

#include <limits>
#include <stdexcept>

namespace StructuredIrTests {

using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::OperandType;
using Shader::IR::StorageKind;

// Uses a new dumper for each call, so the numbering of locals starts at %0 again and does not
// depend on earlier dumps.
std::string AstDump::Dump(const StructuredFunction& function) {
    AstDump dump;
    std::string text;
    dump.Block(function.MainBlock(), 0, text);
    return text;
}

// The node must be a block, as the result of AsBlock() is used unchecked. The condition is printed
// in the heading, before the children, even for a DoWhile that tests it last; its locals therefore
// get the lower numbers. Each level adds two spaces, so a child of a block at depth 1 is indented
// by four.
void AstDump::Block(IAstNode* node, std::int32_t depth, std::string& text) {
    AstBlock* block = node->AsBlock();
    text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + ToString(block->Type());
    if (block->Condition() != nullptr) {
        text += " " + Node(block->Condition());
    }
    text += "\n";
    for (IAstNode* child : *block) {
        if (child->AsBlock() != nullptr) {
            Block(child, depth + 1, text);
        } else {
            text += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + Node(child) + "\n";
        }
    }
}

// Turns one node into text on a single line, calling itself for operands and sources. It is not a
// pure function: printing a local for the first time gives it its number, so the order of the
// calls shows in the result.
std::string AstDump::Node(IAstNode* node) {
    if (node == nullptr) {
        return "null";
    }
    if (AstOperand* operand = node->AsOperand()) {
        switch (operand->Type()) {
        case OperandType::Constant:
            return std::to_string(operand->Value());
        case OperandType::Argument:
            return "a" + std::to_string(operand->Value());
        case OperandType::Undefined:
            return "undef";
        case OperandType::LocalVariable: {
            // Locals are recognised by their address, so two operands of the same type stay
            // distinct. The size is read before the insertion, which makes the first local 0 and
            // the next one 1.
            auto found = locals_.find(operand);
            if (found == locals_.end()) {
                found = locals_.emplace(operand, static_cast<std::int32_t>(locals_.size())).first;
            }
            return "%" + std::to_string(found->second);
        }
        default:
            return Shader::IR::ToString(operand->Type()) + "(" + std::to_string(operand->Value()) + ")";
        }
    }
    if (AstAssignment* assignment = node->AsAssignment()) {
        // The destination needs a statement of its own: within one + expression the compiler could
        // evaluate the source first, and the numbering of locals would then vary between
        // compilers.
        std::string dest = Node(assignment->Destination());
        return dest + " = " + Node(assignment->Source());
    }
    if (AstComment* comment = node->AsComment()) {
        return "// " + comment->Comment();
    }
    if (AstOperation* operation = node->AsOperation()) {
        // Flags are masked off to find the name, then FP32 is added back as a suffix. Storage kind
        // and index are printed only when they differ from None and 0, which keeps the expected
        // texts short: an FP32 Add reads Add|FP32(...).
        std::string text = Shader::IR::ToString(operation->Inst() & Instruction::Mask);
        if ((operation->Inst() & Instruction::FP32) == Instruction::FP32) {
            text += "|FP32";
        }
        if (operation->StorageKind() != StorageKind::None) {
            text += "<" + Shader::IR::ToString(operation->StorageKind()) + ">";
        }
        if (operation->Index() != 0) {
            text += "#" + std::to_string(operation->Index());
        }
        text += "(";
        for (std::int32_t index = 0; index < operation->SourcesCount(); index++) {
            text += (index == 0 ? "" : ", ") + Node(operation->GetSource(index));
        }
        return text + ")";
    }
    // Node kinds without a format of their own show up by type name.
    return node->GetTypeName();
}

// Each block's index equals its position in the vector, which the other methods rely on when they
// refer to blocks by number. Blocks come from the arena, so an arena scope must be active.
CfgBuilder::CfgBuilder(std::int32_t blockCount) {
    for (std::int32_t index = 0; index < blockCount; index++) {
        blocks_.push_back(IrArena::New<Shader::IR::BasicBlock>(index));
    }
}

Shader::IR::Operation* CfgBuilder::Add(std::int32_t block, Instruction inst, Shader::IR::Operand* dest,
                                       std::initializer_list<Shader::IR::Operand*> sources) {
    return Add(block, inst, StorageKind::None, dest, sources);
}

// Returns the new operation so that a test can refer to it later; the block already holds it.
Shader::IR::Operation* CfgBuilder::Add(std::int32_t block, Instruction inst, StorageKind storageKind,
                                       Shader::IR::Operand* dest, std::initializer_list<Shader::IR::Operand*> sources) {
    Shader::IR::Operation* operation = IrArena::New<Shader::IR::Operation>(inst, storageKind, dest, sources);
    Append(block, operation);
    return operation;
}

// Operations run in the order in which they are added, so branches and returns have to be added
// after the rest of a block's code.
void CfgBuilder::Append(std::int32_t block, Shader::IR::Operation* operation) {
    (*this)[block]->Operations().AddLast(operation);
}

// Needs a following block, so it must not be used on the last one. It adds no operation, only the
// edge.
void CfgBuilder::Fall(std::int32_t block) {
    (*this)[block]->SetNext((*this)[block + 1]);
}

// Not taking the branch leads to block + 1, taking it leads to the target. For example,
// BranchIf(1, BranchIfTrue, x, 3) goes to block 3 if x is true and to block 2 otherwise. As with
// Fall, the block must not be the last.
void CfgBuilder::BranchIf(std::int32_t block, Instruction inst, Shader::IR::Operand* cond, std::int32_t target) {
    Add(block, inst, nullptr, {cond});
    (*this)[block]->SetNext((*this)[block + 1]);
    (*this)[block]->SetBranch((*this)[target]);
}

// Sets only the branch edge: an unconditional jump has no next block, so the code after it is
// reached only by other edges.
void CfgBuilder::Jump(std::int32_t block, std::int32_t target) {
    Add(block, Instruction::Branch, nullptr, {});
    (*this)[block]->SetBranch((*this)[target]);
}

// Sets no edge at all, since control leaves the function here.
void CfgBuilder::Return(std::int32_t block) {
    Add(block, Instruction::Return, nullptr, {});
}

// The constructor takes returnsValue before the two counts, in a different order from this
// method's parameters.
Shader::IR::Function* CfgBuilder::Function(std::string name, std::int32_t inArguments, std::int32_t outArguments,
                                           bool returnsValue) {
    return IrArena::New<Shader::IR::Function>(blocks_, std::move(name), returnsValue, inArguments, outArguments);
}

Shader::IR::Operand* Const(std::int32_t value) {
    return Shader::IR::OperandHelper::Constant(value);
}

Shader::IR::Operand* Local() {
    return Shader::IR::OperandHelper::Local();
}

// Sets up an instruction machine whose hooks hand steps, loads, stores and events to machine_,
// then runs the function once. Memory contents and the list of events thus end up in machine_,
// where a test can compare them with those of the structured program.
void IrRunner::Run(Shader::IR::Function& function) {
    TestKit::IrMachine ir;
    ir.UnwrittenLocalsReadZero = true;
    // The interpreter's machine keeps the budget and stops the run its own way.
    ir.StepLimit = std::numeric_limits<std::int64_t>::max();
    // Called for the run's steps, so that the interpreter's machine counts them and can end the
    // run by throwing StopRun.
    ir.StepHook = [this] { machine_.Step(); };
    // All sources of a load form the address; the storage kind tells the machine which memory is
    // meant.
    ir.LoadHook = [this](const Shader::IR::Operation& operation, TestKit::IrMachine::Values sources) -> std::uint64_t {
        std::vector<std::uint32_t> address(sources.begin(), sources.end());
        return machine_.Load(operation.StorageKind(), address);
    };
    ir.StoreHook = [this](const Shader::IR::Operation& operation, TestKit::IrMachine::Values sources) {
        std::vector<std::uint32_t> address(sources.begin(), sources.end());
        // A store's last source is the value and those before it are the address: sources 1, 4, 7
        // write 7 to the address 1, 4. The value has to be taken off before the address is passed
        // on, and there must be at least one source.
        std::uint32_t value = address.back();
        address.pop_back();
        machine_.Store(operation.StorageKind(), address, value);
    };
    ir.EventHook = [this](const Shader::IR::Operation& operation) {
        // Just these two barriers leave a trace in the event list. Anything else that arrives here
        // throws a logic_error, which the handler for StopRun below does not catch, so the test
        // fails instead of ignoring the operation.
        if (operation.Inst() != Instruction::Barrier && operation.Inst() != Instruction::MemoryBarrier) {
            throw std::logic_error("no interpretation of " + Shader::IR::ToString(operation.Inst()));
        }
        machine_.Record(Shader::IR::ToString(operation.Inst()));
    };
    // StopRun is an ordinary way for a run to end, so it is swallowed and whatever was recorded up
    // to then stays. A discard is recorded after the run returns, which makes it the last event.
    try {
        if (ir.Run(function).Discarded) {
            machine_.Record("Discard");
        }
    } catch (const TestKit::AstInterpreter::StopRun&) {
    }
}

// The attribute usage, definitions and resources come from the fixture, so a test that needs other
// values sets them before this call. The vector is taken by value because a named object is passed
// on to MakeStructuredProgram.
Shader::StructuredIr::StructuredProgramInfo StructuredIrTest::Structure(std::vector<Shader::IR::Function*> functions,
                                                                        bool debugMode,
                                                                        Shader::Translation::TargetLanguage language) {
    return StructuredProgram::MakeStructuredProgram(functions, attributeUsage, definitions, resources, language,
                                                    debugMode);
}

// For a single function with the default target language. Using at() makes an empty result throw
// instead of reading past the end.
std::string StructuredIrTest::DumpOf(Shader::IR::Function* function, bool debugMode) {
    StructuredProgramInfo info = Structure({function}, debugMode);
    return AstDump::Dump(*info.Functions.at(0));
}

} // namespace StructuredIrTests
