/*
 * Works out which registers a function takes from its caller and which it hands back, and turns
 * both into explicit arguments. RunPass collects the reads and writes of each block, spreads them
 * over the graph until nothing changes, then inserts copies from arguments at the entry and copies
 * to arguments before each return. FixupCalls gives calls the matching operands, so it needs the
 * RunPass results of the called functions first, placed by function id. Both sides rely on the
 * register order in which ForEachRegister fills the argument lists.
 */
#include "Graphics.Shader/Translation/RegisterUsage.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"

#include <bit>
#include <cstddef>

namespace Shader::Translation {

using IR::BasicBlock;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::Register;
using IR::RegisterType;

namespace {

// Puts a new empty block in front of an entry that something branches back to, so that the
// function has a block without predecessors to load its arguments in.
void EnsureEntryWithoutPredecessors(ControlFlowGraph& graph) {
    std::vector<BasicBlock*>& oldBlocks = graph.Blocks();
    if (oldBlocks.empty() || oldBlocks[0]->Predecessors().empty()) {
        return;
    }
    std::vector<BasicBlock*> blocks;
    blocks.reserve(oldBlocks.size() + 1);
    BasicBlock* entry = IR::IrArena::New<BasicBlock>(0);
    entry->SetNext(oldBlocks[0]);
    blocks.push_back(entry);
    for (BasicBlock* block : oldBlocks) {
        // Blocks move up by one, so the old entry gets index 1. RunPass uses the index to address
        // its mask arrays, so it must agree with the position in the list.
        block->SetIndex(static_cast<std::int32_t>(blocks.size()));
        blocks.push_back(block);
    }
    graph = ControlFlowGraph(std::move(blocks));
}

// Visits registers in a fixed order: general registers ascending, then predicates, then flags.
// Argument numbers are handed out in this order, so changing it changes the numbering. Bit 3 of
// word 1, for example, is visited as general register 67.
template <typename Visit> void ForEachRegister(const RegisterMask& mask, Visit visit) {
    for (std::int32_t word = 0; word < RegisterMask::WordsCount; word++) {
        std::uint64_t bits = mask.Words[static_cast<std::size_t>(word)];
        auto [type, baseIndex] = RegisterUsage::GetRegTypeAndBaseIndex(word);
        while (bits != 0) {
            std::int32_t bit = std::countr_zero(bits);
            // Clears the lowest set bit, so the loop runs once per register in the word.
            bits &= bits - 1;
            visit(Register(baseIndex + bit, type));
        }
    }
}

} // namespace

// The set with this one register, or the empty set for a register type that is not tracked.
// General register 70 gives word 1, bit 6. Flag and predicate indexes wrap at 64, while a general
// index outside 0 to 255 throws.
RegisterMask RegisterUsage::GetMask(Register reg) {
    RegisterMask mask;
    switch (reg.Type) {
    case RegisterType::Flag:
        mask.Words[5] = std::uint64_t{1} << (reg.Index & 63);
        break;
    case RegisterType::Predicate:
        mask.Words[4] = std::uint64_t{1} << (reg.Index & 63);
        break;
    case RegisterType::Gpr: {
        if (reg.Index < 0 || reg.Index >= 256) {
            throw Common::IndexOutOfRangeException();
        }
        mask.Words[static_cast<std::size_t>(reg.Index / 64)] = std::uint64_t{1} << (reg.Index & 63);
        break;
    }
    default:
        break;
    }
    return mask;
}

// The reverse of the word choice in GetMask: word 2 gives general registers from 128 on. An index
// outside 0 to 4 yields flags, without an error.
std::pair<RegisterType, std::int32_t> RegisterUsage::GetRegTypeAndBaseIndex(std::int32_t wordIndex) noexcept {
    if (wordIndex >= 0 && wordIndex <= 3) {
        return {RegisterType::Gpr, wordIndex * 64};
    }
    if (wordIndex == 4) {
        return {RegisterType::Predicate, 0};
    }
    return {RegisterType::Flag, 0};
}

// False for an empty block and for one whose last node is not an operation.
bool RegisterUsage::EndsWithReturn(BasicBlock* block) noexcept {
    IR::INode* last = block->GetLastOp();
    if (last == nullptr) {
        return false;
    }
    Operation* operation = last->AsOperation();
    return operation != nullptr && operation->Inst() == Instruction::Return;
}

RegisterUsage::FunctionRegisterUsage RegisterUsage::RunPass(ControlFlowGraph& graph) {
    // Has to come before the references below are taken, as it may replace the whole graph along
    // with its block list and indexes.
    EnsureEntryWithoutPredecessors(graph);

    const std::vector<BasicBlock*>& blocks = graph.Blocks();
    const std::vector<BasicBlock*>& postOrder = graph.PostOrderBlocks();
    const std::size_t count = blocks.size();

    // Registers the block reads before it has written them itself.
    std::vector<RegisterMask> localInputs(count);
    // Registers the block writes.
    std::vector<RegisterMask> localOutputs(count);
    // Registers written on every path before the block starts; the block's own writes are not
    // included.
    std::vector<RegisterMask> globalCmnOutputs(count);
    // Registers written on at least one path up to the end of the block.
    std::vector<RegisterMask> globalOutputs(count);
    // Registers whose value from the caller may still be needed at the start of the block or
    // later.
    std::vector<RegisterMask> globalInputs(count);
    RegisterMask allOutputs;
    // Narrowed at each return to what every path to it has written, so it has to start full.
    RegisterMask allCmnOutputs = RegisterMask::All();

    auto at = [](std::vector<RegisterMask>& masks, BasicBlock* block) -> RegisterMask& {
        return masks[static_cast<std::size_t>(block->Index())];
    };

    for (BasicBlock* block : blocks) {
        RegisterMask& uses = at(localInputs, block);
        RegisterMask& defs = at(localOutputs, block);
        for (IR::INode* node : block->Operations()) {
            Operation* operation = node->AsOperation();
            if (operation == nullptr) {
                continue;
            }
            // Sources are looked at before destinations, so an operation that reads and writes the
            // same register counts as reading the incoming value.
            for (Operand* source : operation->Sources()) {
                if (source->Type() == OperandType::Register) {
                    uses |= GetMask(source->GetRegister()) & ~defs;
                }
            }
            for (Operand* dest : operation->Dests()) {
                // A destination can be null, as the first one that FixupCalls appends to a call
                // is.
                if (dest != nullptr && dest->Type() == OperandType::Register) {
                    defs |= GetMask(dest->GetRegister());
                }
            }
        }
    }

    bool firstPass = true;
    bool modified;
    do {
        modified = false;

        // Walking the post order backwards visits predecessors before their successors, except
        // across loop edges, so writes travel forward in few rounds.
        for (std::size_t i = postOrder.size(); i-- > 0;) {
            BasicBlock* block = postOrder[i];
            const std::vector<BasicBlock*>& predecessors = block->Predecessors();
            // Nothing is written ahead of a block without predecessors: its common set stays
            // empty, and its outputs are just its own writes.
            if (predecessors.empty()) {
                RegisterMask& outputs = at(globalOutputs, block);
                const RegisterMask& defs = at(localOutputs, block);
                if (outputs != defs) {
                    outputs = defs;
                    allOutputs |= defs;
                    modified = true;
                }
                continue;
            }

            RegisterMask cmnOutputs = RegisterMask::All();
            RegisterMask outputs;
            for (BasicBlock* predecessor : predecessors) {
                // A predecessor contributes its own writes plus those common to all paths into it;
                // a register survives only if each predecessor has it.
                cmnOutputs &= at(localOutputs, predecessor) | at(globalCmnOutputs, predecessor);
                outputs |= at(globalOutputs, predecessor);
            }

            // Written on some but not all paths in: the caller's value may still be there.
            at(globalInputs, block) |= outputs & ~cmnOutputs;

            // The stored set is still empty in the first round, and intersecting with it would
            // keep it empty for good. From the second round on the set can only shrink, which lets
            // the outer loop come to an end.
            if (!firstPass) {
                cmnOutputs &= at(globalCmnOutputs, block);
            }

            if (EndsWithReturn(block)) {
                // If one return is reached with R0 and R1 written and another with only R0, R1
                // drops out here. It remains in allOutputs and therefore becomes an input below.
                allCmnOutputs &= cmnOutputs | at(localOutputs, block);
            }

            RegisterMask& storedCmn = at(globalCmnOutputs, block);
            if (storedCmn != cmnOutputs) {
                storedCmn = cmnOutputs;
                modified = true;
            }

            outputs |= at(localOutputs, block);
            RegisterMask& storedOutputs = at(globalOutputs, block);
            RegisterMask merged = storedOutputs | outputs;
            if (merged != storedOutputs) {
                storedOutputs = merged;
                allOutputs |= outputs;
                modified = true;
            }
        }

        // Needs travel against the control flow, so the post order is walked forwards here, with
        // successors ahead of their predecessors except on loop edges.
        for (BasicBlock* block : postOrder) {
            RegisterMask inputs = at(localInputs, block);
            if (block->Next() != nullptr) {
                inputs |= at(globalInputs, block->Next());
            }
            if (block->Branch() != nullptr) {
                inputs |= at(globalInputs, block->Branch());
            }
            // A register written on every path into the block can no longer hold the caller's
            // value, so the block does not ask for it.
            inputs &= ~at(globalCmnOutputs, block);

            RegisterMask& stored = at(globalInputs, block);
            // Inputs are only ever added, never taken back, so this half of the iteration settles
            // too.
            RegisterMask merged = stored | inputs;
            if (merged != stored) {
                stored = merged;
                modified = true;
            }
        }

        firstPass = false;
    } while (modified);

    FunctionRegisterUsage usage;
    for (BasicBlock* block : blocks) {
        if (block->Predecessors().empty()) {
            // Registers written on some but not all paths to a return are inputs too, so that
            // the paths that leave them alone hand the caller's value back.
            LoadLocals(block, at(globalInputs, block) | (allOutputs & ~allCmnOutputs), usage.InArguments);
        }
        // The entry stands first in the list and has filled InArguments by now, even when it is
        // itself the returning block. Output arguments are numbered on from there: with three
        // inputs the first output is argument 3. Every return stores the same set, so one
        // OutArguments list fits them all.
        if (EndsWithReturn(block)) {
            StoreLocals(block, allOutputs, static_cast<std::int32_t>(usage.InArguments.size()), usage.OutArguments);
        }
    }
    return usage;
}

void RegisterUsage::LoadLocals(BasicBlock* block, const RegisterMask& mask, std::vector<Register>& arguments) {
    // The list is filled by the first call that has registers to add; later calls insert their
    // copies without listing the registers again.
    const bool fillList = arguments.empty();
    std::int32_t argumentIndex = 0;
    IR::NodeCell* previous = nullptr;
    ForEachRegister(mask, [&](Register reg) {
        if (fillList) {
            arguments.push_back(reg);
        }
        Operand* dest = OperandHelper::Register(reg);
        Operand* source = OperandHelper::Argument(argumentIndex++);
        Operation* copy = IR::IrArena::New<Operation>(Instruction::Copy, dest, std::initializer_list<Operand*>{source});
        // The first copy goes to the head of the block and the others behind it, so they all run
        // ahead of the block's own operations, in argument order.
        previous =
            previous == nullptr ? block->Operations().AddFirst(copy) : block->Operations().AddAfter(previous, copy);
    });
}

void RegisterUsage::StoreLocals(BasicBlock* block, const RegisterMask& mask, std::int32_t firstIndex,
                                std::vector<Register>& arguments) {
    // With several returns only the first one records the registers; the others repeat the same
    // copies with the same argument numbers.
    const bool fillList = arguments.empty();
    std::int32_t argumentIndex = firstIndex;
    IR::NodeCell* previous = nullptr;
    ForEachRegister(mask, [&](Register reg) {
        if (fillList) {
            arguments.push_back(reg);
        }
        Operand* dest = OperandHelper::Argument(argumentIndex++);
        Operand* source = OperandHelper::Register(reg);
        Operation* copy = IR::IrArena::New<Operation>(Instruction::Copy, dest, std::initializer_list<Operand*>{source});
        IR::NodeList& nodes = block->Operations();
        if (previous != nullptr) {
            previous = nodes.AddAfter(previous, copy);
        } else if (nodes.Last() != nullptr) {
            // The last node is the Return that ends the block, so the copies must go in ahead of
            // it to take effect.
            previous = nodes.AddBefore(nodes.Last(), copy);
        } else {
            // Only an empty block gets here; RunPass calls this for blocks that end with a Return.
            previous = nodes.AddLast(copy);
        }
    });
}

// Operands are appended, not replaced, so a second run over the same blocks would add them twice.
// Calls whose target is not a constant are left as they are.
void RegisterUsage::FixupCalls(std::span<BasicBlock* const> blocks, std::span<const FunctionRegisterUsage> usages) {
    std::vector<Operand*> operands;
    for (BasicBlock* block : blocks) {
        for (IR::INode* node : block->Operations()) {
            Operation* operation = node->AsOperation();
            if (operation == nullptr || operation->Inst() != Instruction::Call || operation->SourcesCount() == 0) {
                continue;
            }
            Operand* target = operation->GetSource(0);
            if (target->Type() != OperandType::Constant) {
                continue;
            }
            // The constant target is the index into usages, so the span has to be ordered by
            // function id; an id outside it throws.
            std::int32_t id = target->Value();
            if (id < 0 || static_cast<std::size_t>(id) >= usages.size()) {
                throw Common::IndexOutOfRangeException();
            }
            const FunctionRegisterUsage& usage = usages[static_cast<std::size_t>(id)];

            operands.clear();
            // Sources follow InArguments in order, the same order in which LoadLocals numbered the
            // arguments of the called function.
            for (const Register& reg : usage.InArguments) {
                operands.push_back(OperandHelper::Register(reg));
            }
            operation->AppendSources(operands);

            operands.clear();
            // Destination 0 is the return value, which calls of translated functions never have.
            operands.push_back(nullptr);
            // Listing the registers as destinations makes the call count as a write of them when
            // RunPass collects the caller's outputs.
            for (const Register& reg : usage.OutArguments) {
                operands.push_back(OperandHelper::Register(reg));
            }
            operation->AppendDests(operands);
        }
    }
}

} // namespace Shader::Translation
