/*
 * Interprets shader IR on the CPU over plain maps, so that a test can seed registers and memory,
 * run the code and look at the state it leaves. Run and Resume walk flat operation lists through
 * RunFunction, while RunBlocks walks a graph of basic blocks with phis. Both fetch source values
 * with Read, handle control flow themselves and hand the remaining operations to ExecuteData. That
 * step moves data through Load and Store or computes it with Evaluate, then puts results back with
 * Write. Registers, locals, memory and the step count belong to the machine and carry over from
 * one run to the next, and Resume needs a run that stopped at a barrier.
 */
#include "FlowMemoryMachine.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace FlowMemoryTest {

using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::StorageKind;

namespace {

// True is all ones rather than 1, so BitwiseNot, BitwiseAnd and BitwiseOr work on conditions as
// logic: ~0xFFFFFFFF is 0, whereas ~1 would still count as true.
std::uint32_t Bool(bool value) {
    return value ? ~0u : 0u;
}

std::int32_t S(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

float F(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A shift by 32 is undefined in C++, so widths of 32 and up take the full mask directly. A width
// of 8 gives 0xFF and a width of 0 gives an empty mask.
std::uint32_t FieldMask(std::uint32_t bits) {
    return bits >= 32 ? ~0u : (1u << bits) - 1u;
}

// Being noreturn, it can end the default case of a function that returns a value, with no dummy
// result after it.
[[noreturn]] void Unknown(const std::string& what) {
    throw std::logic_error("Machine: cannot run " + what);
}

// Builds the text that Store records; a test that compares Stores depends on this exact form.
std::string Describe(StorageKind kind, const Machine::Address& address, std::uint32_t value) {
    std::string text = Shader::IR::ToString(kind) + "[";
    for (std::size_t i = 0; i < address.size(); i++) {
        text += (i == 0 ? "" : ", ") + Common::StringFormat::Hex(address[i]);
    }
    return text + "] = 0x" + Common::StringFormat::Hex(value);
}

// The low word comes first: {0x10, 0x1} is address 0x100000010. Any other word count throws, so an
// address meant for another storage kind cannot be read as a global one.
std::uint64_t GlobalAddress(const Machine::Address& address) {
    if (address.size() != 2) {
        Unknown("a global access without a two-word address");
    }
    return (static_cast<std::uint64_t>(address[1]) << 32) | address[0];
}

} // namespace

// A register that was never written reads 0, the same as in Read.
std::uint32_t Machine::Gpr(std::int32_t index) const {
    auto it = Registers.find((1 << 24) | index);
    return it == Registers.end() ? 0u : it->second;
}

// A stricter read than Gpr: a stored value other than 0 or all ones throws, which exposes code
// that leaves a plain integer such as 1 in a predicate. One that was never written is false.
bool Machine::Predicate(std::int32_t index) const {
    auto it = Registers.find((2 << 24) | index);
    if (it != Registers.end() && it->second != 0 && it->second != ~0u) {
        throw std::logic_error("Machine: predicate " + std::to_string(index) + " is not a boolean");
    }
    return it != Registers.end() && it->second != 0;
}

// Flags carry no type bits in their key, so the index alone is the key; the boolean check is the
// one Predicate makes.
bool Machine::Flag(std::int32_t index) const {
    auto it = Registers.find(index);
    if (it != Registers.end() && it->second != 0 && it->second != ~0u) {
        throw std::logic_error("Machine: flag " + std::to_string(index) + " is not a boolean");
    }
    return it != Registers.end() && it->second != 0;
}

// Assembles the word in little-endian order from single bytes, so the address needs no alignment.
// Bytes 78 56 34 12 (hex) give 0x12345678, and bytes never stored count as 0.
std::uint32_t Machine::GlobalWord(std::uint64_t address) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        auto it = Global.find(address + static_cast<std::uint64_t>(i));
        value |= static_cast<std::uint32_t>(it == Global.end() ? 0 : it->second) << (8 * i);
    }
    return value;
}

// The mirror of GlobalWord, lowest byte first. It writes memory without an entry in Stores, so a
// test can use it for setup; entries come from Store alone.
void Machine::SetGlobalWord(std::uint64_t address, std::uint32_t value) {
    for (int i = 0; i < 4; i++) {
        Global[address + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Clears only a pending pause. Registers, locals, memory, Stores, Discarded and the step count
// stay as the previous run left them, so a fresh start needs a fresh machine.
void Machine::Run(const std::vector<std::vector<Operation*>>& functions, std::int32_t id) {
    paused_ = false;
    // Kept for Resume, which has to enter the same function again.
    resumeFunction_ = id;
    RunFunction(functions, id, 0, 0);
}

// Needs the same function list that Run was given, because the saved position is an index into it.
// The label map is rebuilt on entry, while locals and registers are still in the machine.
void Machine::Resume(const std::vector<std::vector<Operation*>>& functions) {
    if (!paused_) {
        Unknown("a resume of an invocation that is not paused");
    }
    paused_ = false;
    RunFunction(functions, resumeFunction_, 0, resumeAt_);
}

// Interprets one list from index start, which is nonzero only on a resume. Each call of a shader
// function is a recursive C++ call with its own label map and position, over the shared registers
// and locals. True means the function returned and its caller goes on; false ends the whole
// invocation for now.
bool Machine::RunFunction(const std::vector<std::vector<Operation*>>& functions, std::int32_t id, std::int32_t depth,
                          std::size_t start) {
    if (id < 0 || static_cast<std::size_t>(id) >= functions.size()) {
        Unknown("a call of function " + std::to_string(id));
    }
    // The main function has depth 0, so 64 nested calls pass and the next one throws. This turns
    // endless recursion in the shader into a test failure instead of a C++ stack overflow.
    if (depth > 64) {
        Unknown("calls nested this deep");
    }
    const std::vector<Operation*>& code = functions[static_cast<std::size_t>(id)];
    std::unordered_map<const Operand*, std::size_t> labels;
    // Labels are collected before execution so that forward branches resolve too. They are matched
    // by operand identity, so a branch has to use the very operand object that its MarkLabel
    // holds, and it cannot reach a label of another function.
    for (std::size_t i = 0; i < code.size(); i++) {
        if (code[i]->Inst() == Instruction::MarkLabel) {
            labels[code[i]->Dest()] = i;
        }
    }
    auto jump = [&](const Operand* label) {
        auto it = labels.find(label);
        if (it == labels.end()) {
            Unknown("a branch to a label that is never marked");
        }
        return it->second;
    };

    std::vector<std::uint32_t> values;
    for (std::size_t pc = start; pc < code.size();) {
        // Bounds endless loops. The count spans called functions and also later runs on the same
        // machine, because it is not set back.
        if (++steps_ > StepLimit) {
            throw std::runtime_error("Machine: step limit exceeded");
        }
        // The position moves on before the operation runs: a taken branch simply overwrites it,
        // and a barrier can save it as the point to resume after.
        Operation* op = code[pc++];
        const Instruction inst = op->Inst();
        // The mask drops the type flags, so the cases match by operation alone; Evaluate looks at
        // the flags again.
        const Instruction base = inst & Instruction::Mask;
        values.clear();
        // Sources are read before the operation is dispatched, so a destination that is also a
        // source still supplies its old value. A local that has not been written throws here.
        for (std::int32_t i = 0; i < op->SourcesCount(); i++) {
            values.push_back(Read(op->GetSource(i)));
        }
        switch (base) {
        case Instruction::Barrier:
            if (PauseAtBarriers) {
                // Only one function and one position are saved for Resume. A pause in a callee
                // would also need the callers' positions, so it is refused.
                if (depth != 0) {
                    Unknown("a barrier inside a called function");
                }
                paused_ = true;
                resumeAt_ = pc;
                return false;
            }
            // Without pausing, the invocation runs alone to its end and a barrier has nothing to
            // wait for.
            continue;
        case Instruction::Comment:
        case Instruction::MarkLabel:
        case Instruction::MemoryBarrier:
        case Instruction::GroupMemoryBarrier:
        case Instruction::FSIBegin:
        case Instruction::FSIEnd:
            continue;
        case Instruction::Branch:
            pc = jump(op->Dest());
            continue;
        case Instruction::BranchIfTrue:
            if (values.at(0) != 0) {
                pc = jump(op->Dest());
            }
            continue;
        case Instruction::BranchIfFalse:
            if (values.at(0) == 0) {
                pc = jump(op->Dest());
            }
            continue;
        case Instruction::Return:
            return true;
        case Instruction::Discard:
            Discarded = true;
            return false;
        case Instruction::Call:
            // Source 0 is the id of the callee. When the callee stops on a Discard, false passes
            // up through every caller, so the operations after their calls do not run.
            if (!RunFunction(functions, S(values.at(0)), depth + 1, 0)) {
                return false;
            }
            continue;
        default:
            break;
        }
        ExecuteData(op, values);
    }
    // Running off the end of the list counts as a return.
    return true;
}

// Executes the operations without control flow, for RunFunction and RunBlocks alike. It expects
// the sources already read into values, in source order; a store shortens that vector, so callers
// refill it for each operation.
void Machine::ExecuteData(Operation* op, std::vector<std::uint32_t>& values) {
    const Instruction base = op->Inst() & Instruction::Mask;
    switch (base) {
    case Instruction::Load:
        Write(op->Dest(), Load(op->StorageKind(), values));
        return;
    case Instruction::Store: {
        if (values.empty()) {
            Unknown("a store without a value");
        }
        // The stored value is the last source and everything before it is the address, so taking
        // it off leaves exactly the address for Store.
        std::uint32_t value = values.back();
        values.pop_back();
        Store(op->StorageKind(), values, value);
        return;
    }
    default:
        break;
    }
    if (Shader::IR::InstructionExtensions::IsCompareAndSwap64(base, op->Index())) {
        // The last four sources are expected low, expected high, new low and new high. Requiring
        // more than four leaves at least one address word, which the increment of the last word
        // below relies on.
        if (values.size() <= 4 || op->DestsCount() != 2) {
            Unknown("a 64-bit compare-and-swap without an address or a destination pair");
        }
        Address low(values.begin(), values.end() - 4);
        Address high = low;
        // Global memory is addressed in bytes, so the high half lies 4 further on, with the carry
        // taken into the upper word: {0xFFFFFFFC, 0} is followed by {0, 1}. The other kinds are
        // addressed by word, where {id, 5} is followed by {id, 6}.
        if (op->StorageKind() == StorageKind::GlobalMemory && low.size() == 2) {
            const std::uint64_t next = ((static_cast<std::uint64_t>(low[1]) << 32) | low[0]) + 4;
            high = {static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(next >> 32)};
        } else {
            high.back()++;
        }
        // Both halves are read before either is stored, and the swap needs both to match. On a
        // mismatch nothing is stored and Stores gets no entry; the destinations receive the old
        // pair either way.
        const std::uint32_t oldLow = Load(op->StorageKind(), low);
        const std::uint32_t oldHigh = Load(op->StorageKind(), high);
        const std::size_t at = values.size() - 4;
        if (oldLow == values[at] && oldHigh == values[at + 1]) {
            Store(op->StorageKind(), low, values[at + 2]);
            Store(op->StorageKind(), high, values[at + 3]);
        }
        Write(op->GetDest(0), oldLow);
        Write(op->GetDest(1), oldHigh);
        return;
    }
    // The range test depends on the order of the enumerators: an atomic handled here has to lie
    // between AtomicAdd and AtomicXor.
    if (base >= Instruction::AtomicAdd && base <= Instruction::AtomicXor) {
        // Compare-and-swap ends in two values, the expected one and then the new one; the other
        // atomics end in one. What precedes them is the address.
        const std::size_t valueCount = base == Instruction::AtomicCompareAndSwap ? 2 : 1;
        if (values.size() <= valueCount) {
            Unknown("an atomic without an address");
        }
        Address address(values.begin(), values.end() - static_cast<std::ptrdiff_t>(valueCount));
        const std::uint32_t old = Load(op->StorageKind(), address);
        const std::uint32_t value = values.back();
        std::uint32_t updated = 0;
        switch (base) {
        case Instruction::AtomicAdd:
            updated = old + value;
            break;
        case Instruction::AtomicAnd:
            updated = old & value;
            break;
        case Instruction::AtomicOr:
            updated = old | value;
            break;
        case Instruction::AtomicXor:
            updated = old ^ value;
            break;
        case Instruction::AtomicSwap:
            updated = value;
            break;
        case Instruction::AtomicMinS32:
            updated = S(old) < S(value) ? old : value;
            break;
        case Instruction::AtomicMaxS32:
            updated = S(old) > S(value) ? old : value;
            break;
        case Instruction::AtomicMinU32:
            updated = old < value ? old : value;
            break;
        case Instruction::AtomicMaxU32:
            updated = old > value ? old : value;
            break;
        default:
            // Compare-and-swap: with old 5, expected 5 and new 9 the result is 9, and with
            // expected 4 it stays 5.
            updated = old == values[values.size() - 2] ? value : old;
            break;
        }
        // The store runs whatever the outcome, so an atomic that leaves the value unchanged still
        // adds an entry to Stores.
        Store(op->StorageKind(), address, updated);
        // The result is the value from before the update, as for the 64-bit form.
        Write(op->Dest(), old);
        return;
    }
    Write(op->Dest(), Evaluate(op, values));
}

// Starts at the first block and follows Next and Branch until a block has no successor or a Return
// or Discard is met; an empty span does nothing. It keeps the previous block to resolve phis. That
// is null for the first one, so a phi there throws unless it has a source with a null block.
void Machine::RunBlocks(std::span<Shader::IR::BasicBlock* const> blocks) {
    Shader::IR::BasicBlock* block = blocks.empty() ? nullptr : blocks[0];
    Shader::IR::BasicBlock* from = nullptr;
    std::vector<std::uint32_t> values;
    while (block != nullptr) {
        // Phis take the source of the block control came from, all at once.
        std::vector<std::pair<const Operand*, std::uint32_t>> phis;
        // All sources are read before any destination is written, since phis of one block may read
        // each other. With a = 1 and b = 2, the pair a = phi(b), b = phi(a) has to give 2 and 1;
        // writing each at once would give 2 and 2.
        for (Shader::IR::INode* node : block->Operations()) {
            if (Shader::IR::PhiNode* phi = node->AsPhi()) {
                const Operand* chosen = nullptr;
                for (const auto& source : phi->Sources()) {
                    if (source.Block == from) {
                        chosen = source.Operand;
                    }
                }
                if (chosen == nullptr) {
                    Unknown("a phi without a source for its predecessor");
                }
                phis.emplace_back(phi->Dest(), Read(chosen));
            }
        }
        for (const auto& [dest, value] : phis) {
            Write(dest, value);
        }
        // The fall-through successor applies unless a branch below picks another one.
        Shader::IR::BasicBlock* next = block->Next();
        for (Shader::IR::INode* node : block->Operations()) {
            Operation* op = node->AsOperation();
            if (op == nullptr) {
                continue;
            }
            if (++steps_ > StepLimit) {
                throw std::runtime_error("Machine: step limit exceeded");
            }
            values.clear();
            for (std::int32_t i = 0; i < op->SourcesCount(); i++) {
                values.push_back(Read(op->GetSource(i)));
            }
            // A branch here only selects the next block and the loop goes on through the rest of
            // this one, whereas RunFunction jumps at once.
            switch (op->Inst() & Instruction::Mask) {
            case Instruction::Comment:
            case Instruction::MemoryBarrier:
            case Instruction::GroupMemoryBarrier:
                continue;
            case Instruction::Branch:
                next = block->Branch();
                continue;
            case Instruction::BranchIfTrue:
                next = values.at(0) != 0 ? block->Branch() : block->Next();
                continue;
            case Instruction::BranchIfFalse:
                next = values.at(0) == 0 ? block->Branch() : block->Next();
                continue;
            case Instruction::Return:
                return;
            case Instruction::Discard:
                Discarded = true;
                return;
            case Instruction::Call:
            case Instruction::Barrier:
                Unknown(Shader::IR::ToString(op->Inst()) + " in a function of blocks");
            default:
                ExecuteData(op, values);
            }
        }
        from = block;
        block = next;
    }
}

// Unset registers and constant-buffer words read 0, so a test need not fill them in. A local has
// no such default: reading it too early means the code under test lost or misplaced an assignment,
// so it throws.
std::uint32_t Machine::Read(const Operand* operand) const {
    switch (operand->Type()) {
    case OperandType::Constant:
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::Register: {
        auto it = Registers.find(operand->Value());
        return it == Registers.end() ? 0u : it->second;
    }
    case OperandType::LocalVariable: {
        auto it = locals_.find(operand);
        if (it == locals_.end()) {
            Unknown("a read of a local before it is written");
        }
        return it->second;
    }
    case OperandType::ConstantBuffer: {
        // An operand names its slot directly; only constant-buffer loads go through BindingToSlot.
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    default:
        Unknown("an operand of kind " + Shader::IR::ToString(operand->Type()));
    }
}

// A null destination means that the result is not wanted, as when an atomic is run for its effect
// alone. Only registers and locals can be written; constants and constant buffers throw.
void Machine::Write(const Operand* operand, std::uint32_t value) {
    if (operand == nullptr) {
        return;
    }
    switch (operand->Type()) {
    case OperandType::Register:
        Registers[operand->Value()] = value;
        break;
    case OperandType::LocalVariable:
        locals_[operand] = value;
        break;
    default:
        Unknown("a write to an operand of kind " + Shader::IR::ToString(operand->Type()));
    }
}

// Words and bytes that were never stored read 0. Outputs and the 8- and 16-bit shared kinds have
// no load here and throw.
std::uint32_t Machine::Load(StorageKind kind, const Address& address) const {
    auto wordAt = [](const std::map<Address, std::uint32_t>& memory, const Address& key) {
        auto it = memory.find(key);
        return it == memory.end() ? 0u : it->second;
    };
    switch (kind) {
    case StorageKind::Input:
        return wordAt(Inputs, address);
    case StorageKind::ConstantBuffer: {
        // Fields other than a constant buffer's word array (the support buffer's) read 0.
        if (address.size() != 4 || address[1] != 0) {
            return 0;
        }
        // The address holds binding, field, vector and element, with four words to a vector:
        // vector 3, element 2 is word 14.
        auto it = ConstantBuffers.find({BindingToSlot(S(address[0])), S(address[2] * 4 + address[3])});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    case StorageKind::LocalMemory:
        return wordAt(Local, address);
    case StorageKind::SharedMemory:
        return wordAt(Shared, address);
    case StorageKind::GlobalMemory:
        return GlobalWord(GlobalAddress(address));
    case StorageKind::GlobalMemoryU8:
    case StorageKind::GlobalMemoryS8: {
        auto it = Global.find(GlobalAddress(address));
        std::uint32_t byte = it == Global.end() ? 0u : it->second;
        // Going through int8_t extends the sign: byte 0x80 becomes 0xFFFFFF80 for the signed kind
        // and stays 0x80 for the unsigned one.
        return kind == StorageKind::GlobalMemoryS8 ? static_cast<std::uint32_t>(static_cast<std::int8_t>(byte)) : byte;
    }
    case StorageKind::GlobalMemoryU16:
    case StorageKind::GlobalMemoryS16: {
        std::uint64_t at = GlobalAddress(address);
        auto low = Global.find(at);
        auto high = Global.find(at + 1);
        // The byte at the higher address is the upper one. Bytes 34 80 (hex) give 0x8034, which
        // the signed kind widens to 0xFFFF8034.
        std::uint32_t half = (low == Global.end() ? 0u : low->second) |
                             (static_cast<std::uint32_t>(high == Global.end() ? 0u : high->second) << 8);
        return kind == StorageKind::GlobalMemoryS16 ? static_cast<std::uint32_t>(static_cast<std::int16_t>(half))
                                                    : half;
    }
    default:
        Unknown("a load from " + Shader::IR::ToString(kind));
    }
}

void Machine::Store(StorageKind kind, const Address& address, std::uint32_t value) {
    // Recorded before the kind is examined and with the full 32-bit value, even where a small kind
    // keeps only its low bits.
    Stores.push_back(Describe(kind, address, value));
    switch (kind) {
    // Outputs have no memory behind them; the text in Stores is all that remains of them.
    case StorageKind::Output:
    case StorageKind::OutputPerPatch:
        break;
    case StorageKind::LocalMemory:
        Local[address] = value;
        break;
    case StorageKind::SharedMemory:
        Shared[address] = value;
        break;
    case StorageKind::SharedMemory8:
    case StorageKind::SharedMemory16: {
        if (address.size() != 2) {
            Unknown("a small shared store without (memory id, byte address)");
        }
        const std::uint32_t bits = kind == StorageKind::SharedMemory8 ? 8 : 16;
        // The low two address bits select the byte within the word. A 16-bit store of 0xABCD to
        // byte address 6 goes to word 1 with shift 16 and mask 0xFFFF0000, leaving the lower half
        // as it was.
        const std::uint32_t shift = (address[1] & 3) * 8;
        // Indexing creates the word as 0 when it is absent, so the bytes around the first small
        // store read 0.
        std::uint32_t& word = Shared[{address[0], address[1] >> 2}];
        const std::uint32_t mask = FieldMask(bits) << shift;
        word = (word & ~mask) | ((value << shift) & mask);
        break;
    }
    case StorageKind::GlobalMemory:
        SetGlobalWord(GlobalAddress(address), value);
        break;
    case StorageKind::GlobalMemoryU8:
    case StorageKind::GlobalMemoryS8:
        Global[GlobalAddress(address)] = static_cast<std::uint8_t>(value);
        break;
    case StorageKind::GlobalMemoryU16:
    case StorageKind::GlobalMemoryS16:
        Global[GlobalAddress(address)] = static_cast<std::uint8_t>(value);
        Global[GlobalAddress(address) + 1] = static_cast<std::uint8_t>(value >> 8);
        break;
    default:
        Unknown("a store to " + Shader::IR::ToString(kind));
    }
}

// Depends on nothing but the operation's code and the given sources, so it can be called without a
// machine. The FP32 flag chooses between float and integer meaning; signed and unsigned integer
// forms are separate operations.
std::uint32_t Machine::Evaluate(Operation* operation, std::span<const std::uint32_t> a) {
    const Instruction inst = operation->Inst();
    // Checks the count at each use, so an operation with too few sources throws instead of reading
    // past the span.
    auto arg = [&](std::size_t i) {
        if (i >= a.size()) {
            Unknown(Shader::IR::ToString(inst) + " with too few sources");
        }
        return a[i];
    };
    if ((inst & Instruction::FP64) != Instruction{}) {
        Unknown(Shader::IR::ToString(inst));
    }
    const Instruction base = inst & Instruction::Mask;
    if ((inst & Instruction::FP32) != Instruction{}) {
        const float x = F(arg(0));
        switch (base) {
        case Instruction::Add:
            return Bits(x + F(arg(1)));
        case Instruction::Subtract:
            return Bits(x - F(arg(1)));
        case Instruction::Multiply:
            return Bits(x * F(arg(1)));
        case Instruction::FusedMultiplyAdd:
            // Rounds once, after the addition; a separate multiply and add could differ in the
            // last bit.
            return Bits(std::fma(x, F(arg(1)), F(arg(2))));
        case Instruction::Negate:
            // Works on the sign bit alone, so zero becomes negative zero and the payload of a NaN
            // is kept.
            return arg(0) ^ 0x80000000u;
        case Instruction::Absolute:
            return arg(0) & 0x7FFFFFFFu;
        case Instruction::Minimum:
            // fmin and fmax return the other operand when one is NaN, unlike a comparison with a
            // ternary. In Clamp, a NaN input therefore ends up at the lower bound.
            return Bits(std::fmin(x, F(arg(1))));
        case Instruction::Maximum:
            return Bits(std::fmax(x, F(arg(1))));
        case Instruction::Clamp:
            return Bits(std::fmin(std::fmax(x, F(arg(1))), F(arg(2))));
        case Instruction::CompareEqual:
            return Bool(x == F(arg(1)));
        case Instruction::CompareLess:
            return Bool(x < F(arg(1)));
        case Instruction::CompareLessOrEqual:
            return Bool(x <= F(arg(1)));
        case Instruction::CompareGreater:
            return Bool(x > F(arg(1)));
        case Instruction::CompareGreaterOrEqual:
            return Bool(x >= F(arg(1)));
        case Instruction::CompareNotEqual:
            // An ordered comparison, false when either side is NaN; the C++ operator alone would
            // give true there.
            return Bool(x != F(arg(1)) && !std::isnan(x) && !std::isnan(F(arg(1))));
        default:
            Unknown(Shader::IR::ToString(inst));
        }
    }
    switch (base) {
    case Instruction::Copy:
        return arg(0);
    case Instruction::Add:
        return arg(0) + arg(1);
    case Instruction::Subtract:
        return arg(0) - arg(1);
    case Instruction::Multiply:
        return arg(0) * arg(1);
    case Instruction::Negate:
        return 0u - arg(0);
    case Instruction::Absolute:
        // Negating as unsigned avoids signed overflow: 0x80000000 has no positive counterpart and
        // stays as it is.
        return S(arg(0)) < 0 ? 0u - arg(0) : arg(0);
    case Instruction::MultiplyHighS32:
        // The factors are widened with their sign before multiplying: -1 times 2 has the high word
        // 0xFFFFFFFF, where the unsigned form gives 1.
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(S(arg(0))) * S(arg(1))) >> 32);
    case Instruction::MultiplyHighU32:
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(arg(0)) * arg(1)) >> 32);
    case Instruction::Minimum:
        return S(arg(0)) < S(arg(1)) ? arg(0) : arg(1);
    case Instruction::Maximum:
        return S(arg(0)) > S(arg(1)) ? arg(0) : arg(1);
    case Instruction::MinimumU32:
        return arg(0) < arg(1) ? arg(0) : arg(1);
    case Instruction::MaximumU32:
        return arg(0) > arg(1) ? arg(0) : arg(1);
    case Instruction::BitwiseAnd:
        return arg(0) & arg(1);
    case Instruction::BitwiseOr:
        return arg(0) | arg(1);
    case Instruction::BitwiseExclusiveOr:
        return arg(0) ^ arg(1);
    case Instruction::BitwiseNot:
        return ~arg(0);
    case Instruction::ShiftLeft:
        // Only the low five bits of the amount count, so a shift by 32 leaves the value unchanged.
        // Masking also keeps the C++ shift defined.
        return arg(0) << (arg(1) & 31);
    case Instruction::ShiftRightU32:
        return arg(0) >> (arg(1) & 31);
    case Instruction::ShiftRightS32:
        return static_cast<std::uint32_t>(S(arg(0)) >> (arg(1) & 31));
    case Instruction::BitCount:
        return static_cast<std::uint32_t>(std::popcount(arg(0)));
    case Instruction::BitfieldExtractU32:
        return (arg(0) >> (arg(1) & 31)) & FieldMask(arg(2));
    case Instruction::BitfieldExtractS32: {
        const std::uint32_t bits = arg(2);
        // A zero width has no sign bit, and the shift by bits - 1 below would be out of range.
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t value = (arg(0) >> (arg(1) & 31)) & FieldMask(bits);
        // At full width there is nothing left to extend, so the sign test is switched off.
        // Extracting 4 bits at offset 4 from 0xF0 gives 0xF with sign bit 8 set, hence 0xFFFFFFFF;
        // from 0x70 it gives 7.
        const std::uint32_t sign = bits >= 32 ? 0 : 1u << (bits - 1);
        return (value & sign) != 0 ? value | ~FieldMask(bits) : value;
    }
    case Instruction::BitfieldInsert: {
        // Sources are base, insert, offset and width. Inserting 0 into 0xFFFFFFFF at offset 8 with
        // width 8 gives 0xFFFF00FF; insert bits beyond the width are masked off.
        const std::uint32_t offset = arg(2) & 31;
        const std::uint32_t mask = FieldMask(arg(3)) << offset;
        return (arg(0) & ~mask) | ((arg(1) << offset) & mask);
    }
    case Instruction::CompareEqual:
        return Bool(arg(0) == arg(1));
    case Instruction::CompareNotEqual:
        return Bool(arg(0) != arg(1));
    case Instruction::CompareLess:
        return Bool(S(arg(0)) < S(arg(1)));
    case Instruction::CompareLessOrEqual:
        return Bool(S(arg(0)) <= S(arg(1)));
    case Instruction::CompareGreater:
        return Bool(S(arg(0)) > S(arg(1)));
    case Instruction::CompareGreaterOrEqual:
        return Bool(S(arg(0)) >= S(arg(1)));
    case Instruction::CompareLessU32:
        return Bool(arg(0) < arg(1));
    case Instruction::CompareLessOrEqualU32:
        return Bool(arg(0) <= arg(1));
    case Instruction::CompareGreaterU32:
        return Bool(arg(0) > arg(1));
    case Instruction::CompareGreaterOrEqualU32:
        return Bool(arg(0) >= arg(1));
    case Instruction::ConditionalSelect:
        return arg(0) != 0 ? arg(1) : arg(2);
    case Instruction::Clamp: {
        // The lower bound is applied first, so the upper bound wins when they cross: clamping 5 to
        // 10 and 3 gives 3. ClampU32 has the same order.
        const std::int32_t low = S(arg(0)) < S(arg(1)) ? S(arg(1)) : S(arg(0));
        return static_cast<std::uint32_t>(low > S(arg(2)) ? S(arg(2)) : low);
    }
    case Instruction::ClampU32: {
        const std::uint32_t low = arg(0) < arg(1) ? arg(1) : arg(0);
        return low > arg(2) ? arg(2) : low;
    }
    case Instruction::ConvertS32ToFP32:
        // The same bits convert differently by signedness: 0xFFFFFFFF is -1.0 here, while the
        // unsigned case below rounds it to 4294967296.0.
        return Bits(static_cast<float>(S(arg(0))));
    case Instruction::ConvertU32ToFP32:
        return Bits(static_cast<float>(arg(0)));
    default:
        Unknown(Shader::IR::ToString(inst));
    }
}

} // namespace FlowMemoryTest
