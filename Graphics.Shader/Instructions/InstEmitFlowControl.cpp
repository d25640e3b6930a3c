#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Decoders/PushOpInfo.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace Shader::Instructions {

using Decoders::Block;
using Decoders::Ccc;
using Decoders::InstOp;
using IR::Instruction;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::RegisterType;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// The fields every flow-control word shares.
Ccc ConditionCode(const InstOp& op) {
    return static_cast<Ccc>(op.RawOpCode & 0x1F);
}

std::int32_t GuardPredicate(const InstOp& op) {
    return static_cast<std::int32_t>((op.RawOpCode >> 16) & 7);
}

bool GuardInverted(const InstOp& op) {
    return ((op.RawOpCode >> 19) & 1) != 0;
}

void Append(EmitterContext& context, Instruction inst, Operand* dest = nullptr) {
    context.Add(IrArena::New<Operation>(inst, dest, std::initializer_list<Operand*>{}));
}

Block& RequireBlock(EmitterContext& context) {
    Block* block = context.CurrentBlock();
    if (block == nullptr) {
        throw Common::InvalidOperationException("No block is being emitted.");
    }
    return *block;
}

// A branch to the block at target under the instruction's guard and condition code. A branch
// to the next instruction is dropped: control gets there anyway.
void EmitBranch(EmitterContext& context, std::uint64_t target) {
    const InstOp& op = context.CurrentOp();
    if (target == op.Address + 8) {
        return;
    }
    Operand* label = context.EnsureBlockLabel(target).Label;
    const std::int32_t guard = GuardPredicate(op);
    const bool inverted = GuardInverted(op);
    Operand* pred = OperandHelper::Register(guard, RegisterType::Predicate);
    const Ccc code = ConditionCode(op);

    if (code == Ccc::T) {
        if (guard == IR::Register::PredicateTrueIndex) {
            Append(context, Instruction::Branch, label);
        } else if (inverted) {
            Insts::BranchIfFalse(context, label, pred);
        } else {
            Insts::BranchIfTrue(context, label, pred);
        }
        return;
    }

    Operand* condition = InstEmit::GetCondition(context, code, -1);
    if (guard != IR::Register::PredicateTrueIndex) {
        Operand* guardValue = inverted ? Insts::BitwiseNot(context, pred) : pred;
        condition = Insts::BitwiseAnd(context, guardValue, condition);
    }
    Insts::BranchIfTrue(context, label, condition);
}

// A pop that several pushes can reach learns from a variable which of them ran last. That value
// must survive SSA and the optimizer, which take every local to have one definition that
// dominates its uses: a local written by each push would be folded to one push's identifier, and
// the pop would always return to that push's target. A private variable per popping block keeps
// the stores and the load apart. Pops with a single target need no identifier.
std::int32_t PopTargetVariable(EmitterContext& context, const Block& consumer) {
    Translation::ResourceManager* resources = context.GetResourceManager();
    Decoders::DecodedProgram* program = context.Program();
    if (resources == nullptr || program == nullptr) {
        throw Common::InvalidOperationException("Synchronization instructions need the translation's resources.");
    }
    // Named after the function and the block, so that every push and the pop find the same one.
    std::uint64_t functionAddress = 0;
    for (Decoders::DecodedFunction* function : *program) {
        const std::vector<Block*>& blocks = function->Blocks();
        if (std::find(blocks.begin(), blocks.end(), &consumer) != blocks.end()) {
            functionAddress = function->Address();
            break;
        }
    }
    const std::string name = "local_sync_target_" + Common::StringFormat::Hex(functionAddress) + "_" +
                             Common::StringFormat::Hex(consumer.Address());
    for (const auto& entry : resources->Properties().LocalMemories()) {
        if (entry.second.Name == name) {
            return entry.first;
        }
    }
    return resources->AddMemoryDefinition(name, Translation::AggregateType::U32);
}

// The record the decoder made of the current push instruction.
Decoders::PushOpInfo& CurrentPush(EmitterContext& context) {
    Block& block = RequireBlock(context);
    const InstOp& op = context.CurrentOp();
    for (Decoders::PushOpInfo* candidate : block.PushOpCodes()) {
        if (candidate->Op.Address == op.Address) {
            return *candidate;
        }
    }
    throw Common::InvalidOperationException("The push instruction at 0x" + Common::StringFormat::Hex(op.Address) +
                                            " is not recorded in its block.");
}

// SSY, PBK and PCNT: tell every pop that consumes this push which push it returns to.
void EmitPbkPcntSsy(EmitterContext& context) {
    const InstOp& op = context.CurrentOp();
    Decoders::PushOpInfo* push = &CurrentPush(context);
    for (const auto& [consumer, local] : push->Consumers) {
        const Decoders::SyncTarget* target = consumer->SyncTargets().find(op.Address);
        if (target == nullptr) {
            throw Common::InvalidOperationException("The push instruction at 0x" +
                                                    Common::StringFormat::Hex(op.Address) +
                                                    " is not a target of its consumer.");
        }
        Operand* id = OperandHelper::Constant(target->PushOpId);
        if (consumer->SyncTargets().size() > 1) {
            Insts::Store(context, IR::StorageKind::LocalMemory, PopTargetVariable(context, *consumer), id);
        } else {
            Insts::Copy(context, local, id);
        }
    }
}

// SYNC, BRK and CONT: back to the target of the push that reached this pop.
void EmitBrkContSync(EmitterContext& context) {
    Block& block = RequireBlock(context);
    auto& targets = block.SyncTargets();
    if (targets.size() == 1) {
        EmitBranch(context, targets.begin()->second.PushOp->Op.GetAbsoluteAddress());
        return;
    }
    if (targets.empty()) {
        return;
    }
    // The guard was applied by EmitOps; the push that ran last left its identifier.
    Operand* id = Insts::Load(context, IR::StorageKind::LocalMemory, PopTargetVariable(context, block));
    for (const auto& entry : targets) {
        const Decoders::SyncTarget& target = entry.second;
        Operand* label = context.EnsureBlockLabel(target.PushOp->Op.GetAbsoluteAddress()).Label;
        Operand* matches = Insts::ICompareEqual(context, id, OperandHelper::Constant(target.PushOpId));
        Insts::BranchIfTrue(context, label, matches);
    }
}

std::int32_t Low32(std::uint64_t address) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(address));
}

// The part of the return stack that belongs to the current function: 0 when it holds nothing
// above the caller's entry, else the address of the PRET whose target the next RET takes (an
// instruction address is never 0, where a scheduling word stands). One variable serves every RET
// of the function, since a target one RET takes is gone for all of them; it is a private variable
// for the reason PopTargetVariable gives.
std::int32_t ReturnTargetVariable(EmitterContext& context) {
    if (context.ReturnTargetMemory() >= 0) {
        return context.ReturnTargetMemory();
    }
    Translation::ResourceManager* resources = context.GetResourceManager();
    const Decoders::DecodedFunction* function = context.CurrentFunction();
    if (resources == nullptr || function == nullptr) {
        throw Common::InvalidOperationException("Return targets need the translation's resources and function.");
    }
    // A context emits one function, so the variable is declared once per function.
    const std::int32_t id = resources->AddMemoryDefinition(
        "local_return_target_" + Common::StringFormat::Hex(function->Address()), Translation::AggregateType::U32);
    context.SetReturnTargetMemory(id);
    return id;
}

// A PRET that no RET takes changes nothing the program can see.
bool IsTakenReturnTarget(const Decoders::PushOpInfo& push) {
    return push.Op.Name == Decoders::InstName::Pret && !push.Consumers.empty();
}

} // namespace

void InstEmit::ClearReturnTargets(EmitterContext& context) {
    const Decoders::DecodedFunction* function = context.CurrentFunction();
    if (function == nullptr) {
        return;
    }
    for (const Block* block : function->Blocks()) {
        for (const Decoders::PushOpInfo* push : block->PushOpCodes()) {
            if (IsTakenReturnTarget(*push)) {
                // Each call starts with an empty stack: the variable outlives the call.
                Insts::Store(context, IR::StorageKind::LocalMemory, ReturnTargetVariable(context),
                             OperandHelper::Constant(0));
                return;
            }
        }
    }
}

void Bra(EmitterContext& context) {
    Block& block = RequireBlock(context);
    if (block.Successors().empty()) {
        throw Common::InvalidOperationException(
            "The branch at 0x" + Common::StringFormat::Hex(context.CurrentOp().Address) + " has no target block.");
    }
    EmitBranch(context, block.Successors().back()->Address());
}

void Brx(EmitterContext& context) {
    Block& block = RequireBlock(context);
    const InstOp& op = context.CurrentOp();
    Decoders::InstBrx format = context.GetOp<Decoders::InstBrx>();

    const std::size_t first = block.HasNext() ? 1 : 0;
    const std::vector<Block*>& successors = block.Successors();
    if (successors.size() <= first) {
        context.GpuAccessor().Log("Failed to find targets for BRX instruction at 0x" +
                                  Common::StringFormat::Hex(op.Address) + ".");
        return;
    }

    Operand* ra = OperandHelper::Register(format.Ra(), RegisterType::Gpr);
    Operand* value = Insts::IAdd(context, ra, OperandHelper::Constant(Low32(op.GetAbsoluteAddress())));

    std::vector<Block*> targets(successors.begin() + static_cast<std::ptrdiff_t>(first), successors.end());
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Block* a, const Block* b) { return a->Address() < b->Address(); });

    // A chain of tests at the targets' entries works when no other path enters them.
    bool chain = true;
    for (std::size_t i = 0; i + 1 < targets.size(); i++) {
        if (targets[i]->Predecessors().size() > 1 || targets[i]->Address() <= block.Address()) {
            chain = false;
            break;
        }
    }

    if (chain) {
        for (std::size_t i = 0; i + 1 < targets.size(); i++) {
            const std::uint64_t address = targets[i]->Address();
            const std::uint64_t next = targets[i + 1]->Address();
            if (address == next) {
                continue;
            }
            EmitterContext::BlockLabel& entry = context.EnsureBlockLabel(address);
            entry.PendingValue = value;
            entry.PendingTarget = next;
            entry.PendingMatch = Low32(address);
        }
        Append(context, Instruction::Branch, context.EnsureBlockLabel(targets.front()->Address()).Label);
        return;
    }

    // Otherwise a ladder of compares, highest address first; the lowest target is the default.
    std::vector<Block*> descending(targets.rbegin(), targets.rend());
    std::stable_sort(descending.begin(), descending.end(),
                     [](const Block* a, const Block* b) { return a->Address() > b->Address(); });
    std::optional<std::uint64_t> lastSeen;
    for (std::size_t i = 0; i < descending.size(); i++) {
        const std::uint64_t address = descending[i]->Address();
        Operand* label = context.EnsureBlockLabel(address).Label;
        if (i + 1 == descending.size()) {
            Append(context, Instruction::Branch, label);
            break;
        }
        if (!lastSeen.has_value() || *lastSeen != address) {
            Operand* matches = Insts::ICompareEqual(context, value, OperandHelper::Constant(Low32(address)));
            Insts::BranchIfTrue(context, label, matches);
        }
        lastSeen = address;
    }
}

void Cal(EmitterContext& context) {
    const InstOp& op = context.CurrentOp();
    Decoders::DecodedProgram* program = context.Program();
    Decoders::DecodedFunction* function =
        program != nullptr ? program->GetFunctionByAddress(op.GetAbsoluteAddress()) : nullptr;
    if (function == nullptr) {
        throw Common::InvalidOperationException("The call at 0x" + Common::StringFormat::Hex(op.Address) +
                                                " has no decoded target function.");
    }
    switch (function->Kind()) {
    case Decoders::DecodedFunctionKind::Emitted:
        // Register usage adds the arguments and results later.
        context.Add(IrArena::New<Operation>(Instruction::Call, nullptr,
                                            std::initializer_list<Operand*>{OperandHelper::Constant(function->Id())}));
        break;
    case Decoders::DecodedFunctionKind::FsiBeginHelper:
        Append(context, Instruction::FSIBegin);
        break;
    case Decoders::DecodedFunctionKind::FsiEndHelper:
        Append(context, Instruction::FSIEnd);
        break;
    case Decoders::DecodedFunctionKind::Dropped:
        break;
    }
}

// RET takes the newest entry of the return stack: the target of a PRET of this function that is
// still pending, else the caller (in the main function: the end of the invocation, as EXIT).
void Ret(EmitterContext& context) {
    Block& block = RequireBlock(context);
    const auto& targets = block.SyncTargets();
    if (!targets.empty()) {
        // Which PRET is pending depends on the path: the same RET may take a target on one pass
        // and return on the next. Taken or not, nothing of this function is left on the stack.
        const std::int32_t variable = ReturnTargetVariable(context);
        Operand* pending = Insts::Load(context, IR::StorageKind::LocalMemory, variable);
        Insts::Store(context, IR::StorageKind::LocalMemory, variable, OperandHelper::Constant(0));
        for (const auto& entry : targets) {
            const InstOp& push = entry.second.PushOp->Op;
            Operand* label = context.EnsureBlockLabel(push.GetAbsoluteAddress()).Label;
            Operand* matches = Insts::ICompareEqual(context, pending, OperandHelper::Constant(Low32(push.Address)));
            Insts::BranchIfTrue(context, label, matches);
        }
    }
    if (context.IsNonMain()) {
        Append(context, Instruction::Return);
        return;
    }
    if (targets.empty()) {
        context.GpuAccessor().Log("RET at 0x" + Common::StringFormat::Hex(context.CurrentOp().Address) +
                                  " in the main function has no PRET target to take and ends the invocation, as "
                                  "EXIT does.");
    }
    if (context.PrepareForReturn()) {
        Append(context, Instruction::Return);
    }
}

void Pret(EmitterContext& context) {
    Decoders::PushOpInfo& push = CurrentPush(context);
    if (IsTakenReturnTarget(push)) {
        Insts::Store(context, IR::StorageKind::LocalMemory, ReturnTargetVariable(context),
                     OperandHelper::Constant(Low32(push.Op.Address)));
    }
}

void Exit(EmitterContext& context) {
    const InstOp& op = context.CurrentOp();
    if (context.IsNonMain()) {
        context.GpuAccessor().Log("EXIT at 0x" + Common::StringFormat::Hex(op.Address) +
                                  " inside a called function was ignored.");
        return;
    }
    const Ccc code = ConditionCode(op);
    if (code == Ccc::T) {
        if (context.PrepareForReturn()) {
            Append(context, Instruction::Return);
        }
        return;
    }
    Operand* condition = InstEmit::GetCondition(context, code, 0);
    if (condition->Type() == OperandType::Constant && condition->Value() == 0) {
        return;
    }
    Operand* skip = OperandHelper::Label();
    Insts::BranchIfFalse(context, skip, condition);
    if (context.PrepareForReturn()) {
        Append(context, Instruction::Return);
    }
    Append(context, Instruction::MarkLabel, skip);
}

void Kil(EmitterContext& context) {
    // Only fragments can be discarded; a thread of another stage that is killed just ends, which
    // is what EXIT does.
    const ShaderStage stage = context.Definitions().Stage();
    if (stage != ShaderStage::Fragment) {
        context.GpuAccessor().Log(
            "Shader instruction KIL at 0x" + Common::StringFormat::Hex(context.CurrentOp().Address, 4) +
            " ends the thread as EXIT does: the " + ToString(stage) + " stage discards no fragments.");
        Exit(context);
        return;
    }
    Append(context, Instruction::Discard);
}

void Ssy(EmitterContext& context) {
    EmitPbkPcntSsy(context);
}

void Pbk(EmitterContext& context) {
    EmitPbkPcntSsy(context);
}

void Pcnt(EmitterContext& context) {
    EmitPbkPcntSsy(context);
}

void Sync(EmitterContext& context) {
    EmitBrkContSync(context);
}

void Brk(EmitterContext& context) {
    EmitBrkContSync(context);
}

void Cont(EmitterContext& context) {
    EmitBrkContSync(context);
}

} // namespace Shader::Instructions
