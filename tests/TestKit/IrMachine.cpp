/*
 * Interprets shader IR for one invocation, either as flat operation lists whose branches are
 * resolved through label operands (RunList) or as a graph of basic blocks with phis (RunGraph).
 * Both walkers handle control flow themselves and pass other operations to ExecuteWithSources,
 * which reads the sources with ValueOf, lets Execute ask a hook or ScalarSemantics for the answer,
 * and stores it with Assign. Registers and constant buffers belong to the machine and are shared
 * across calls, while locals and arguments live in the top entry of frames_. Start has to run
 * before a fresh run, since it supplies the first frame; Resume skips it to continue a paused one.
 * In both walkers a false result means stop the whole invocation, and it travels up through the
 * callers.
 */
#include "TestKit/IrMachine.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "TestKit/ScalarSemantics.h"

#include <string>

namespace TestKit {

using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::RegisterType;

namespace {

// Only the low 32 bits decide: 1 and 0xFFFFFFFF are true, while 0x100000000 is false.
bool Truth(std::uint64_t value) {
    return static_cast<std::uint32_t>(value) != 0;
}

// Narrows a value for a place that holds 32 bits and throws rather than dropping high bits:
// 0xFFFFFFFF passes, 0x100000000 does not. The text in what ends the error message.
std::uint32_t Word(std::uint64_t value, const char* what) {
    if (value > 0xFFFFFFFFu) {
        throw IrMachine::Error(std::string("a 64-bit value written to ") + what);
    }
    return static_cast<std::uint32_t>(value);
}

// A range test, so it depends on the atomic enumerators lying together between AtomicAdd and
// AtomicXor. ImageAtomic has its own case in Execute, which is tried first.
bool IsAtomic(Instruction base) {
    return base >= Instruction::AtomicAdd && base <= Instruction::AtomicXor;
}

} // namespace

// Maps a register to one index over all three files laid end to end: Gpr, then Predicates, then
// Flags. If Gpr held 4 entries and Predicates 3, predicate 2 would be slot 4 + 2 = 6 and flag 0
// slot 7. ValueOf and Assign subtract the same bases to get back to the file, so the order here
// and there must agree.
std::size_t IrMachine::RegisterSlot(RegisterType type, std::int32_t index) const {
    std::size_t base = 0;
    // Stays 0 for a register type the switch does not list, so the range check below rejects any
    // index of such a type.
    std::size_t count = 0;
    switch (type) {
    case RegisterType::Gpr:
        count = Gpr.size();
        break;
    case RegisterType::Predicate:
        base = Gpr.size();
        count = Predicates.size();
        break;
    case RegisterType::Flag:
        base = Gpr.size() + Predicates.size();
        count = Flags.size();
        break;
    }
    // The sign is tested first because a negative index cast to size_t would become a huge number
    // and give a misleading comparison.
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw Error("register index " + std::to_string(index) + " out of range");
    }
    return base + static_cast<std::size_t>(index);
}

// Reports writes made through Assign; a value placed directly in a register file leaves no mark.
// Start does not clear the marks, so they carry over from one run to the next. An index out of
// range throws.
bool IrMachine::WasWritten(RegisterType type, std::int32_t index) const {
    return written_.test(RegisterSlot(type, index));
}

// Reads an operand in the context of the innermost frame, so the same argument operand gives
// different values before and after a call pushes its frame. Results are 64 bits wide because
// locals may hold more than a word.
std::uint64_t IrMachine::ValueOf(const Operand* operand) const {
    if (operand == nullptr) {
        throw Error("null operand");
    }
    const Frame& frame = frames_.back();
    switch (operand->Type()) {
    case OperandType::Constant:
        // The cast to unsigned keeps a negative constant from being sign-extended: -1 reads as
        // 0xFFFFFFFF, not as 64 set bits, and so still passes Word.
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::Undefined:
        return 0;
    case OperandType::ConstantBuffer: {
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        // A constant-buffer word that was not supplied reads as 0 instead of failing.
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    case OperandType::Register: {
        Shader::IR::Register reg = operand->GetRegister();
        std::size_t slot = RegisterSlot(reg.Type, reg.Index);
        switch (reg.Type) {
        case RegisterType::Gpr:
            return Gpr[slot];
        case RegisterType::Predicate:
            return Predicates[slot - Gpr.size()];
        case RegisterType::Flag:
            return Flags[slot - Gpr.size() - Predicates.size()];
        }
        break;
    }
    case OperandType::LocalVariable: {
        // Locals are keyed by operand address, so two distinct operand objects are two locals even
        // if they look alike.
        auto it = frame.Locals.find(operand);
        if (it != frame.Locals.end()) {
            return it->second;
        }
        // By default a missing local is an error, which exposes a use before its definition; the
        // switch turns it into a plain zero.
        if (UnwrittenLocalsReadZero) {
            return 0;
        }
        throw Error("read of a local that nothing assigned");
    }
    case OperandType::Argument: {
        auto index = static_cast<std::size_t>(operand->Value());
        // Reading past the arguments throws, whereas Assign extends the list when writing past it.
        if (index >= frame.Arguments.size()) {
            throw Error("argument " + std::to_string(index) + " out of range");
        }
        return frame.Arguments[index];
    }
    default:
        break;
    }
    throw Error("cannot read an operand of kind " + Shader::IR::ToString(operand->Type()));
}

// Writes to the innermost frame or the shared register files. A null destination drops the value,
// which lets callers pass Dest() of an operation whose result is unused.
void IrMachine::Assign(const Operand* destination, std::uint64_t value) {
    if (destination == nullptr) {
        return;
    }
    Frame& frame = frames_.back();
    switch (destination->Type()) {
    case OperandType::LocalVariable:
        // Locals take the full 64 bits with no width check, unlike registers and arguments.
        frame.Locals[destination] = value;
        return;
    case OperandType::Register: {
        Shader::IR::Register reg = destination->GetRegister();
        std::size_t slot = RegisterSlot(reg.Type, reg.Index);
        // The width check comes before the slot is marked, so a rejected value neither changes the
        // register nor counts as a write.
        std::uint32_t word = Word(value, "a register");
        written_.set(slot);
        switch (reg.Type) {
        case RegisterType::Gpr:
            Gpr[slot] = word;
            return;
        case RegisterType::Predicate:
            Predicates[slot - Gpr.size()] = word;
            return;
        case RegisterType::Flag:
            Flags[slot - Gpr.size() - Predicates.size()] = word;
            return;
        }
        break;
    }
    case OperandType::Argument: {
        auto index = static_cast<std::size_t>(destination->Value());
        if (index >= frame.Arguments.size()) {
            // Grows the list to reach the index and fills the gap with zeros: writing argument 4
            // when there are 2 gives 5 entries, with 2 and 3 reading 0.
            frame.Arguments.resize(index + 1, 0);
        }
        frame.Arguments[index] = Word(value, "an argument");
        return;
    }
    default:
        break;
    }
    throw Error("cannot write an operand of kind " + Shader::IR::ToString(destination->Type()));
}

// Resets what belongs to a single run. Register contents and constant buffers are left as they
// are, so a caller can set them up beforehand and inspect them afterwards.
void IrMachine::Start() {
    frames_.clear();
    // The outermost code needs a frame too, since ValueOf and Assign take frames_.back() without
    // checking for an empty stack.
    frames_.emplace_back();
    steps_ = 0;
    depth_ = 0;
    paused_ = false;
    Discarded = false;
}

void IrMachine::Step() {
    if (StepHook) {
        StepHook();
    }
    // Counts before comparing, so exactly StepLimit steps succeed and the next one throws. The
    // hook has already run for that failing step.
    if (++steps_ > StepLimit) {
        throw Error("step limit reached");
    }
}

// Performs one operation that does not steer control flow, given its source values. Memory,
// texture, geometry and subgroup work goes to hooks, and a missing hook is an error except for the
// barrier group; whatever no case claims is computed as scalar arithmetic.
void IrMachine::Execute(const Operation& operation, Values sources) {
    // Masking removes the modifier bits so that variants of an instruction reach the same case.
    // The scalar fallback and the compare-and-swap test still get the unmasked instruction, as
    // they need those bits.
    const Instruction base = operation.Inst() & Instruction::Mask;
    switch (base) {
    case Instruction::Load:
        if (!LoadHook) {
            throw Error("a load without a load hook");
        }
        Assign(operation.Dest(), LoadHook(operation, sources));
        return;
    case Instruction::Store:
    case Instruction::ImageStore:
        if (!StoreHook) {
            throw Error(Shader::IR::ToString(base) + " without a store hook");
        }
        StoreHook(operation, sources);
        return;
    case Instruction::TextureSample:
    case Instruction::TextureQuerySize:
    case Instruction::TextureQuerySamples:
    case Instruction::Lod:
    case Instruction::ImageLoad: {
        if (!TextureHook) {
            throw Error(Shader::IR::ToString(base) + " without a texture hook");
        }
        // Every answer is asked for before any is written, as one operation reads all its
        // sources before it writes.
        answers_.clear();
        // The hook is called once per destination and told which one it is answering for.
        for (std::int32_t index = 0; index < operation.DestsCount(); index++) {
            answers_.push_back(TextureHook(operation, sources, index));
        }
        for (std::int32_t index = 0; index < operation.DestsCount(); index++) {
            Assign(operation.GetDest(index), answers_[static_cast<std::size_t>(index)]);
        }
        return;
    }
    case Instruction::ImageAtomic:
        if (!AtomicHook) {
            throw Error("an image atomic without an atomic hook");
        }
        Assign(operation.Dest(), AtomicHook(operation, sources));
        return;
    case Instruction::EmitVertex:
    case Instruction::EndPrimitive:
        if (!EventHook) {
            throw Error(Shader::IR::ToString(base) + " without an event hook");
        }
        EventHook(operation);
        return;
    case Instruction::Barrier:
    case Instruction::MemoryBarrier:
    case Instruction::GroupMemoryBarrier:
    case Instruction::FSIBegin:
    case Instruction::FSIEnd:
        // These have no effect on the values of a single invocation, so the hook is optional here,
        // unlike for EmitVertex and EndPrimitive.
        if (EventHook) {
            EventHook(operation);
        }
        return;
    case Instruction::Shuffle:
    case Instruction::ShuffleDown:
    case Instruction::ShuffleUp:
    case Instruction::ShuffleXor:
        if (!SubgroupHook) {
            throw Error(Shader::IR::ToString(base) + " without a subgroup hook");
        }
        // With two destinations the hook packs both answers into one value: the low word is the
        // data and bit 32 says whether the lane was valid. An answer of 0x100000007 writes 7 and a
        // true predicate (0xFFFFFFFF); 0x7 writes 7 and 0.
        if (operation.DestsCount() == 2) {
            const std::uint64_t answer = SubgroupHook(operation, sources);
            Assign(operation.GetDest(0), static_cast<std::uint32_t>(answer));
            // The always-true predicate takes no write.
            if (operation.GetDest(1)->Type() != OperandType::Constant) {
                Assign(operation.GetDest(1), (answer >> 32 & 1) != 0 ? 0xFFFFFFFFu : 0u);
            }
            return;
        }
        Assign(operation.Dest(), SubgroupHook(operation, sources));
        return;
    case Instruction::SwizzleAdd:
    case Instruction::VoteAll:
    case Instruction::VoteAny:
    case Instruction::VoteAllEqual:
    case Instruction::Ballot:
        if (!SubgroupHook) {
            throw Error(Shader::IR::ToString(base) + " without a subgroup hook");
        }
        Assign(operation.Dest(), SubgroupHook(operation, sources));
        return;
    default:
        break;
    }
    if (IsAtomic(base)) {
        if (!AtomicHook) {
            throw Error("an atomic without an atomic hook");
        }
        const std::uint64_t old = AtomicHook(operation, sources);
        // A 64-bit compare-and-swap returns the old value as a word pair, low half first:
        // 0x0000000200000005 gives 5 and 2. Other atomics assign the answer whole, so one wider
        // than a word fails if the destination is a register.
        if (Shader::IR::InstructionExtensions::IsCompareAndSwap64(operation.Inst(), operation.Index())) {
            if (operation.DestsCount() != 2) {
                throw Error("a 64-bit compare-and-swap without a destination pair");
            }
            Assign(operation.GetDest(0), static_cast<std::uint32_t>(old));
            Assign(operation.GetDest(1), old >> 32);
            return;
        }
        Assign(operation.Dest(), old);
        return;
    }
    Assign(operation.Dest(), ScalarSemantics::Compute(operation.Inst(), operation.Index(), sources));
}

// Evaluates all sources into the shared buffer before anything is written, so an operation whose
// destination is also a source sees the old value. Even a source that the hook ignores is read,
// and can therefore throw.
void IrMachine::ExecuteWithSources(const Operation& operation) {
    sources_.clear();
    for (std::int32_t i = 0; i < operation.SourcesCount(); i++) {
        sources_.push_back(ValueOf(operation.GetSource(i)));
    }
    Execute(operation, sources_);
}

void IrMachine::Run(std::span<Operation* const> operations) {
    Start();
    // With no function table, RunList rejects any Call in this single list.
    flat_ = nullptr;
    RunList(operations, 0, 0);
}

void IrMachine::Run(const FlatCode& functions, std::int32_t id) {
    Start();
    if (id < 0 || static_cast<std::size_t>(id) >= functions.size()) {
        throw Error("no function " + std::to_string(id));
    }
    flat_ = &functions;
    // Remembered so that Resume can find the same list again after a pause at a barrier.
    resumeFunction_ = id;
    RunList(functions[static_cast<std::size_t>(id)], 0, 0);
}

// Continues after the barrier that paused the run. The stored position is an index, so the caller
// has to pass the same code as before. Start is not called: locals survive, and steps keep
// counting towards the same limit across pauses.
void IrMachine::Resume(const FlatCode& functions) {
    if (!paused_) {
        throw Error("a resume of an invocation that is not paused");
    }
    paused_ = false;
    flat_ = &functions;
    RunList(functions.at(static_cast<std::size_t>(resumeFunction_)), 0, resumeAt_);
}

// Executes a flat list from the given index. True means it returned or ran off its end, so a
// caller may go on; false means the invocation was discarded or has paused, with Discarded and
// paused_ telling the two apart.
bool IrMachine::RunList(std::span<Operation* const> code, std::int32_t depth, std::size_t start) {
    // Collected up front so that branches can go forward to labels not yet reached. The table is
    // built per list, so a branch cannot leave its function.
    std::unordered_map<const Operand*, std::size_t> labels;
    for (std::size_t i = 0; i < code.size(); i++) {
        if (code[i]->Inst() == Instruction::MarkLabel) {
            labels[code[i]->Dest()] = i;
        }
    }
    auto jump = [&](const Operation* branch) {
        auto it = labels.find(branch->Dest());
        if (it == labels.end()) {
            throw Error("branch to a label that is never marked");
        }
        return it->second;
    };

    for (std::size_t pc = start; pc < code.size();) {
        Step();
        // pc already points past the operation while it executes, so a branch not taken needs no
        // further work.
        const Operation* operation = code[pc++];
        switch (operation->Inst() & Instruction::Mask) {
        case Instruction::Comment:
        case Instruction::MarkLabel:
            continue;
        case Instruction::Branch:
            // Lands on the label marker itself, which costs a step, so a label that branches
            // straight back to itself still reaches the step limit.
            pc = jump(operation);
            continue;
        case Instruction::BranchIfTrue:
            if (Truth(ValueOf(operation->GetSource(0)))) {
                pc = jump(operation);
            }
            continue;
        case Instruction::BranchIfFalse:
            if (!Truth(ValueOf(operation->GetSource(0)))) {
                pc = jump(operation);
            }
            continue;
        case Instruction::Return:
            return true;
        case Instruction::Discard:
            Discarded = true;
            return false;
        case Instruction::Call: {
            if (flat_ == nullptr) {
                throw Error("a call in a single operation list");
            }
            // The outermost list has depth 0 and a call from depth 64 is still allowed, so 65
            // calls can be nested. This stops endless recursion before it exhausts the native
            // stack.
            if (depth > 64) {
                throw Error("calls nested this deep");
            }
            auto id = static_cast<std::int32_t>(ValueOf(operation->GetSource(0)));
            if (id < 0 || static_cast<std::size_t>(id) >= flat_->size()) {
                throw Error("a call of function " + std::to_string(id));
            }
            // The callee gets fresh locals and an empty argument list; in flat code, values pass
            // between functions through the shared registers. The function id was read before this
            // push, while the caller's frame was still on top.
            frames_.emplace_back();
            bool goesOn = RunList((*flat_)[static_cast<std::size_t>(id)], depth + 1, 0);
            frames_.pop_back();
            if (!goesOn) {
                return false;
            }
            continue;
        }
        case Instruction::Barrier:
            if (PauseAtBarriers) {
                // A pause saves one function and one index, not a chain of callers, so it is only
                // possible in the outermost list.
                if (depth != 0) {
                    throw Error("a barrier inside a called function");
                }
                paused_ = true;
                // pc is already past the barrier: one at index 5 stores 6, so resuming does not
                // pause on it again. The event hook is not told of a barrier that pauses.
                resumeAt_ = pc;
                return false;
            }
            break;
        default:
            break;
        }
        ExecuteWithSources(*operation);
    }
    return true;
}

// Entry point for callers outside the IR. It goes through Run and so resets the frames and step
// count, which is why a Call operation uses CallFunction instead.
IrMachine::Result IrMachine::Call(std::int32_t functionId, std::vector<std::uint32_t> arguments) {
    if (functionId < 0 || static_cast<std::size_t>(functionId) >= functions_.size() ||
        functions_[static_cast<std::size_t>(functionId)] == nullptr) {
        throw Error("no function " + std::to_string(functionId));
    }
    return Run(*functions_[static_cast<std::size_t>(functionId)], std::move(arguments));
}

IrMachine::Result IrMachine::Run(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments) {
    Start();
    return RunFunction(function, std::move(arguments));
}

// Runs bare blocks with no Function around them. The frame starts without arguments, so reading
// one throws unless the blocks wrote it first.
IrMachine::Result IrMachine::RunBlocks(std::span<BasicBlock* const> blocks) {
    Start();
    Result result;
    RunGraph(blocks, result);
    result.Discarded = Discarded;
    return result;
}

// Runs a function in the frame already on top, pushed by Start or CallFunction. It does not reset
// anything, so steps and depth continue through nested calls.
IrMachine::Result IrMachine::RunFunction(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments) {
    auto total = static_cast<std::size_t>(function.InArgumentsCount() + function.OutArgumentsCount());
    // Pads with zeros up to inputs plus outputs, so output k can be read at InArgumentsCount() + k
    // even if the function never writes it.
    if (arguments.size() < total) {
        arguments.resize(total, 0);
    }
    frames_.back().Arguments = std::move(arguments);
    Result result;
    RunGraph(function.Blocks(), result);
    result.Arguments = frames_.back().Arguments;
    result.Discarded = Discarded;
    return result;
}

// Walks the graph from the first block until a return, a discard or a block with no successor. It
// returns false only for a discard, here or in a callee.
bool IrMachine::RunGraph(std::span<BasicBlock* const> blocks, Result& result) {
    BasicBlock* block = blocks.empty() ? nullptr : blocks[0];
    BasicBlock* from = nullptr;
    while (block != nullptr) {
        EnterBlock(block, from);
        // Falling through is the default; a branch operation replaces this choice but does not
        // leave the block, so operations after it still run.
        BasicBlock* next = block->Next();
        for (Shader::IR::INode* node : block->Operations()) {
            const Operation* operation = node->AsOperation();
            // Phis are skipped here because EnterBlock has already resolved them; they cost no
            // step.
            if (operation == nullptr) {
                continue;
            }
            Step();
            switch (operation->Inst() & Instruction::Mask) {
            case Instruction::Comment:
            case Instruction::MarkLabel:
                continue;
            case Instruction::Branch:
                next = block->Branch();
                continue;
            case Instruction::BranchIfTrue:
                // A condition that holds in a block without a branch target falls through to
                // Next() instead of ending the run.
                next = Truth(ValueOf(operation->GetSource(0))) && block->Branch() != nullptr ? block->Branch()
                                                                                             : block->Next();
                continue;
            case Instruction::BranchIfFalse:
                next = !Truth(ValueOf(operation->GetSource(0))) && block->Branch() != nullptr ? block->Branch()
                                                                                              : block->Next();
                continue;
            case Instruction::Return:
                if (operation->SourcesCount() != 0) {
                    result.ReturnValue = Word(ValueOf(operation->GetSource(0)), "a return value");
                }
                // Set apart from ReturnValue so that a return without a value differs from running
                // off the end of the graph.
                result.Returned = true;
                return true;
            case Instruction::Discard:
                Discarded = true;
                return false;
            case Instruction::Call:
                if (!CallFunction(*operation)) {
                    return false;
                }
                continue;
            default:
                ExecuteWithSources(*operation);
            }
        }
        from = block;
        block = next;
    }
    return true;
}

// Resolves the phis of a block for the edge just taken, before its operations run. The entry block
// has no predecessor on the first visit, so a phi there throws.
void IrMachine::EnterBlock(BasicBlock* block, BasicBlock* from) {
    // Phis read their sources as they were on leaving the predecessor, all at once.
    std::vector<std::pair<const Operand*, std::uint64_t>> assignments;
    for (Shader::IR::INode* node : block->Operations()) {
        PhiNode* phi = node->AsPhi();
        if (phi == nullptr) {
            continue;
        }
        if (from == nullptr) {
            throw Error("a phi in the entry block");
        }
        const Operand* chosen = nullptr;
        // Tries the predecessor first. With PhiSourcesFromDominators set, it then climbs the
        // immediate dominators until one is listed as a source block.
        for (BasicBlock* source = from; source != nullptr && chosen == nullptr;) {
            for (const PhiNode::PhiSource& candidate : phi->Sources()) {
                if (candidate.Block == source) {
                    chosen = candidate.Operand;
                    break;
                }
            }
            BasicBlock* up = PhiSourcesFromDominators ? source->ImmediateDominator() : nullptr;
            // A root may be recorded as its own immediate dominator; stopping there keeps the
            // climb from looping forever.
            source = up == source ? nullptr : up;
        }
        if (chosen == nullptr) {
            throw Error("a phi without a source for its predecessor");
        }
        assignments.emplace_back(phi->Dest(), ValueOf(chosen));
    }
    // Writing waits until all values are read, so phis that swap work: with a = 1 and b = 2, a =
    // phi(b) and b = phi(a) give 2 and 1, where writing at once would give 2 and 2.
    for (const auto& [dest, value] : assignments) {
        Assign(dest, value);
    }
}

// Carries out a Call operation in graph code: source 0 is the function id and the inputs follow
// it. It returns false if the callee discarded, in which case no result or output is copied back.
bool IrMachine::CallFunction(const Operation& operation) {
    auto id = static_cast<std::int32_t>(ValueOf(operation.GetSource(0)));
    if (id < 0 || static_cast<std::size_t>(id) >= functions_.size() ||
        functions_[static_cast<std::size_t>(id)] == nullptr) {
        throw Error("a call of unknown function " + std::to_string(id));
    }
    if (depth_ > 64) {
        throw Error("calls nested this deep");
    }
    const Shader::IR::Function& callee = *functions_[static_cast<std::size_t>(id)];
    const std::int32_t inCount = callee.InArgumentsCount();
    const std::int32_t outCount = callee.OutArgumentsCount();

    std::vector<std::uint32_t> arguments;
    // Inputs are read before the new frame is pushed, since ValueOf would otherwise look them up
    // in the callee. A call with too few sources leaves the rest to RunFunction, which fills them
    // with 0.
    for (std::int32_t i = 1; i <= inCount && i < operation.SourcesCount(); i++) {
        arguments.push_back(Word(ValueOf(operation.GetSource(i)), "an argument"));
    }
    frames_.emplace_back();
    depth_++;
    Result result = RunFunction(callee, std::move(arguments));
    depth_--;
    // The callee's frame must go before results are assigned, so that they land in the caller's
    // locals and arguments.
    frames_.pop_back();
    if (Discarded) {
        return false;
    }

    // If the callee returned no value, the destination keeps what it had.
    if (operation.DestsCount() > 0 && result.ReturnValue.has_value()) {
        Assign(operation.GetDest(0), *result.ReturnValue);
    }
    // Outputs sit after the inputs in the callee's arguments. With 2 inputs, output 0 is argument
    // 2; it goes to destination 1 in the first form and to source 3 in the second, after the id
    // and both inputs.
    for (std::int32_t k = 0; k < outCount; k++) {
        std::uint32_t value = result.Arguments[static_cast<std::size_t>(inCount + k)];
        if (operation.DestsCount() > 1) {
            // Register-usage form: destination 0 is the result, outputs follow.
            if (1 + k < operation.DestsCount()) {
                Assign(operation.GetDest(1 + k), value);
            }
        } else if (1 + inCount + k < operation.SourcesCount()) {
            // Helper form: the output operands follow the inputs among the sources.
            Assign(operation.GetSource(1 + inCount + k), value);
        }
    }
    return true;
}

} // namespace TestKit
