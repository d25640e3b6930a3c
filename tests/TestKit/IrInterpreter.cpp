/*
 * Runs shader IR on 32-bit values, one invocation at a time, so that tests can compare what a
 * program computes. Run walks the blocks of a function: EnterBlock settles the phis, Execute
 * handles each operation, and the last operation picks the next block. Execute deals with control,
 * memory and calls itself and hands the remaining operations to Compute, which depends only on its
 * arguments. Locals, registers and arguments belong to the frame of one Run, while memory, the
 * store log and the step count are shared by nested calls. Input it cannot handle throws instead
 * of yielding a guessed value.
 */
#include "IrInterpreter.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace TestKit {

using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::StorageKind;

namespace {

// Booleans are all ones or zero, so bitwise operations on comparison results act as logical ones.
constexpr std::uint32_t True = 0xFFFFFFFFu;

std::uint32_t Bool(bool value) {
    return value ? True : 0u;
}

float F(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

std::int32_t S(std::uint32_t bits) {
    return static_cast<std::int32_t>(bits);
}

std::uint32_t U(std::int64_t value) {
    return static_cast<std::uint32_t>(value);
}

// Truncates toward zero and saturates: 3.9 gives 3, -3.9 gives -3, NaN gives 0. The limits are
// tested before the cast because converting an out-of-range float to an integer is undefined in
// C++. Both bounds are powers of two and so exact as floats.
std::uint32_t FloatToS32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -2147483648.0f) {
        return 0x80000000u;
    }
    if (value >= 2147483648.0f) {
        return 0x7FFFFFFFu;
    }
    return U(static_cast<std::int64_t>(value));
}

// Negative values and NaN give 0, and values from 2^32 up give 0xFFFFFFFF. As above, the tests
// keep the cast within the range where it is defined.
std::uint32_t FloatToU32(float value) {
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    if (value >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t BitfieldMask(std::uint32_t bits) {
    // Shifting a 32-bit value by 32 is undefined, so full width is handled apart. A width of 5
    // gives 0x1F and a width of 0 gives 0.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

[[noreturn]] void Unsupported(Instruction inst) {
    throw std::logic_error("IrInterpreter: unsupported instruction " + Shader::IR::ToString(inst));
}

// The address words are decimal and the value is hexadecimal, which matters to tests that compare
// these strings.
std::string Describe(StorageKind kind, const IrInterpreter::Address& address, std::uint32_t value) {
    std::string text = Shader::IR::ToString(kind) + "[";
    for (std::size_t i = 0; i < address.size(); i++) {
        text += (i != 0 ? ", " : "") + Common::StringFormat::UDec(address[i]);
    }
    return text + "] = 0x" + Common::StringFormat::Hex(value);
}

} // namespace

std::uint32_t IrInterpreter::Compute(Instruction inst, std::span<const std::uint32_t> a) {
    // Sources are fetched on use, so a short list throws only when the instruction really reads
    // the missing one.
    auto arg = [&](std::size_t i) -> std::uint32_t {
        if (i >= a.size()) {
            throw std::logic_error("IrInterpreter: missing source of " + Shader::IR::ToString(inst));
        }
        return a[i];
    };
    // The type is a flag above the low 16 bits and the operation is below them. The flag selects
    // one of two tables, so Add on the same bits is a float or an integer sum. The 64-bit float
    // type is refused outright.
    const bool fp32 = (static_cast<std::int32_t>(inst) & static_cast<std::int32_t>(Instruction::FP32)) != 0;
    if ((static_cast<std::int32_t>(inst) & static_cast<std::int32_t>(Instruction::FP64)) != 0) {
        Unsupported(inst);
    }
    const Instruction base = static_cast<Instruction>(static_cast<std::int32_t>(inst) & 0xFFFF);

    if (fp32) {
        float x = F(arg(0));
        switch (base) {
        case Instruction::Absolute:
            return Bits(std::fabs(x));
        case Instruction::Add:
            return Bits(x + F(arg(1)));
        case Instruction::Subtract:
            return Bits(x - F(arg(1)));
        case Instruction::Multiply:
            return Bits(x * F(arg(1)));
        case Instruction::Divide:
            return Bits(x / F(arg(1)));
        case Instruction::Modulo: {
            float y = F(arg(1));
            // The result takes the sign of the divisor: -1 modulo 3 is -1 - 3 * floor(-1/3) = 2,
            // where std::fmod would give -1.
            return Bits(x - y * std::floor(x / y));
        }
        case Instruction::Negate:
            // Flips the sign bit alone, so 0 becomes -0 and the payload of a NaN is kept.
            return arg(0) ^ 0x80000000u;
        case Instruction::Ceiling:
            return Bits(std::ceil(x));
        case Instruction::Floor:
            return Bits(std::floor(x));
        case Instruction::Round:
            // Follows the current rounding mode, which by default sends ties to the even
            // neighbour: 2.5 gives 2 and 3.5 gives 4.
            return Bits(std::nearbyint(x));
        case Instruction::Truncate:
            return Bits(std::trunc(x));
        case Instruction::SquareRoot:
            return Bits(std::sqrt(x));
        case Instruction::ReciprocalSquareRoot:
            return Bits(1.0f / std::sqrt(x));
        case Instruction::Maximum:
            // std::fmax and std::fmin return the other operand when one is NaN, so a single NaN
            // does not spread through Maximum, Minimum or Clamp.
            return Bits(std::fmax(x, F(arg(1))));
        case Instruction::Minimum:
            return Bits(std::fmin(x, F(arg(1))));
        case Instruction::Clamp:
            return Bits(std::fmin(std::fmax(x, F(arg(1))), F(arg(2))));
        case Instruction::FusedMultiplyAdd:
            // Rounds once, so the result can differ in the last bit from a separate Multiply and
            // Add.
            return Bits(std::fma(x, F(arg(1)), F(arg(2))));
        case Instruction::IsNan:
            return Bool(std::isnan(x));
        case Instruction::CompareEqual:
            return Bool(x == F(arg(1)));
        case Instruction::CompareNotEqual:
            // False when either side is NaN, unlike the C++ != operator alone. All six float
            // comparisons therefore give false for NaN.
            return Bool(x != F(arg(1)) && !std::isnan(x) && !std::isnan(F(arg(1))));
        case Instruction::CompareLess:
            return Bool(x < F(arg(1)));
        case Instruction::CompareLessOrEqual:
            return Bool(x <= F(arg(1)));
        case Instruction::CompareGreater:
            return Bool(x > F(arg(1)));
        case Instruction::CompareGreaterOrEqual:
            return Bool(x >= F(arg(1)));
        default:
            Unsupported(inst);
        }
    }

    switch (base) {
    case Instruction::Copy:
        return arg(0);
    case Instruction::Absolute:
        // Works on unsigned values so that the most negative integer wraps instead of overflowing:
        // 0x80000000 stays 0x80000000.
        return S(arg(0)) < 0 ? 0u - arg(0) : arg(0);
    case Instruction::Negate:
        return 0u - arg(0);
    case Instruction::Add:
        return arg(0) + arg(1);
    case Instruction::Subtract:
        return arg(0) - arg(1);
    case Instruction::Multiply:
        return arg(0) * arg(1);
    case Instruction::MultiplyHighS32:
        // Both factors are sign-extended to 64 bits before the product. For 0xFFFFFFFF and 2 the
        // signed form computes -2 and returns 0xFFFFFFFF, while the unsigned one below returns 1.
        return U((static_cast<std::int64_t>(S(arg(0))) * S(arg(1))) >> 32);
    case Instruction::MultiplyHighU32:
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(arg(0)) * arg(1)) >> 32);
    case Instruction::Maximum:
        return S(arg(0)) > S(arg(1)) ? arg(0) : arg(1);
    case Instruction::Minimum:
        return S(arg(0)) < S(arg(1)) ? arg(0) : arg(1);
    case Instruction::MaximumU32:
        return arg(0) > arg(1) ? arg(0) : arg(1);
    case Instruction::MinimumU32:
        return arg(0) < arg(1) ? arg(0) : arg(1);
    case Instruction::Clamp: {
        // The lower bound is applied first and the upper one last, so the upper bound wins if the
        // two are crossed. ClampU32 keeps the same order.
        std::int32_t v = S(arg(0)) < S(arg(1)) ? S(arg(1)) : S(arg(0));
        return static_cast<std::uint32_t>(v > S(arg(2)) ? S(arg(2)) : v);
    }
    case Instruction::ClampU32: {
        std::uint32_t v = arg(0) < arg(1) ? arg(1) : arg(0);
        return v > arg(2) ? arg(2) : v;
    }
    case Instruction::BitwiseAnd:
        return arg(0) & arg(1);
    case Instruction::BitwiseOr:
        return arg(0) | arg(1);
    case Instruction::BitwiseExclusiveOr:
        return arg(0) ^ arg(1);
    case Instruction::BitwiseNot:
        return ~arg(0);
    case Instruction::ShiftLeft:
        // Only the low five bits of the amount count, so a shift by 33 shifts by 1. This also
        // keeps the C++ shift within its defined range; the right shifts do the same.
        return arg(0) << (arg(1) & 31);
    case Instruction::ShiftRightU32:
        return arg(0) >> (arg(1) & 31);
    case Instruction::ShiftRightS32:
        return static_cast<std::uint32_t>(S(arg(0)) >> (arg(1) & 31));
    case Instruction::BitCount:
        return static_cast<std::uint32_t>(std::popcount(arg(0)));
    case Instruction::BitfieldReverse:
        return [](std::uint32_t v) {
            std::uint32_t r = 0;
            for (int i = 0; i < 32; i++) {
                r |= ((v >> i) & 1u) << (31 - i);
            }
            return r;
        }(arg(0));
    case Instruction::BitfieldExtractU32: {
        // The offset wraps at 32. Bits shifted in from above the word are 0, so a field that runs
        // past bit 31 is filled with zeros.
        std::uint32_t offset = arg(1) & 31;
        return (arg(0) >> offset) & BitfieldMask(arg(2));
    }
    case Instruction::BitfieldExtractS32: {
        std::uint32_t offset = arg(1) & 31;
        std::uint32_t bits = arg(2);
        // A width of 0 has no sign bit, and the shift by bits - 1 below would wrap, so it is
        // answered first.
        if (bits == 0) {
            return 0;
        }
        // The field's top bit is copied upward: offset 4 and width 4 of 0xF0 give 0xF, bit 3 is
        // set, and the result is 0xFFFFFFFF.
        std::uint32_t value = (arg(0) >> offset) & BitfieldMask(bits);
        std::uint32_t sign = bits >= 32 ? 0 : 1u << (bits - 1);
        return sign != 0 && (value & sign) != 0 ? value | ~BitfieldMask(bits) : value;
    }
    case Instruction::BitfieldInsert: {
        std::uint32_t offset = arg(2) & 31;
        // Inserting 5 into 0xFFFFFFFF at offset 8 with width 4 uses mask 0xF00 and gives
        // 0xFFFFF5FF. Bits of the inserted value beyond the width are dropped.
        std::uint32_t mask = BitfieldMask(arg(3)) << offset;
        return (arg(0) & ~mask) | ((arg(1) << offset) & mask);
    }
    case Instruction::FindLSB:
        // A zero input has no set bit and gives all ones, which is -1 as a signed result. The two
        // FindMSB cases answer the same way.
        return arg(0) == 0 ? True : static_cast<std::uint32_t>(std::countr_zero(arg(0)));
    case Instruction::FindMSBU32:
        return arg(0) == 0 ? True : static_cast<std::uint32_t>(31 - std::countl_zero(arg(0)));
    case Instruction::FindMSBS32: {
        // For a negative number the search is for the highest bit that differs from the sign,
        // hence the inversion: -2 becomes 1 and gives 0, while -1 becomes 0 and gives -1.
        std::uint32_t v = S(arg(0)) < 0 ? ~arg(0) : arg(0);
        return v == 0 ? True : static_cast<std::uint32_t>(31 - std::countl_zero(v));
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
        // Any nonzero condition counts as true, not only the all-ones pattern.
        return arg(0) != 0 ? arg(1) : arg(2);
    case Instruction::LogicalAnd:
        return Bool(arg(0) != 0 && arg(1) != 0);
    case Instruction::LogicalOr:
        return Bool(arg(0) != 0 || arg(1) != 0);
    case Instruction::LogicalExclusiveOr:
        // Both sides are reduced to truth values first: 1 and 2 are both true, so the result is
        // false, although their bitwise exclusive or is 3.
        return Bool((arg(0) != 0) != (arg(1) != 0));
    case Instruction::LogicalNot:
        return Bool(arg(0) == 0);
    case Instruction::ConvertFP32ToS32:
        return FloatToS32(F(arg(0)));
    case Instruction::ConvertFP32ToU32:
        return FloatToU32(F(arg(0)));
    case Instruction::ConvertS32ToFP32:
        return Bits(static_cast<float>(S(arg(0))));
    case Instruction::ConvertU32ToFP32:
        return Bits(static_cast<float>(arg(0)));
    default:
        Unsupported(inst);
    }
}

IrInterpreter::Result IrInterpreter::Call(std::int32_t functionId, std::vector<std::uint32_t> arguments) {
    // The id is an index into functions_, where a null entry counts as absent.
    if (functionId < 0 || static_cast<std::size_t>(functionId) >= functions_.size() ||
        functions_[static_cast<std::size_t>(functionId)] == nullptr) {
        throw std::logic_error("IrInterpreter: no function " + std::to_string(functionId));
    }
    return Run(*functions_[static_cast<std::size_t>(functionId)], std::move(arguments));
}

IrInterpreter::Result IrInterpreter::Run(const Shader::IR::Function& function, std::vector<std::uint32_t> arguments) {
    Frame frame;
    // Inputs come first and outputs follow in the same vector. Missing entries become 0, so an
    // output that the function never assigns still has a defined value when the caller reads it.
    std::size_t total = static_cast<std::size_t>(function.InArgumentsCount() + function.OutArgumentsCount());
    if (arguments.size() < total) {
        arguments.resize(total, 0);
    }
    frame.Arguments = std::move(arguments);

    Result result;
    BasicBlock* block = function.Blocks().empty() ? nullptr : function.Blocks()[0];
    BasicBlock* from = nullptr;
    while (block != nullptr) {
        EnterBlock(frame, block, from);
        bool ended = false;
        for (Shader::IR::INode* node : block->Operations()) {
            Operation* operation = node->AsOperation();
            if (operation == nullptr) {
                continue;
            }
            // Stops endless loops. The counter is not reset here, so the operations of called
            // functions count against the same budget.
            if (++steps_ > StepBudget) {
                throw std::runtime_error("IrInterpreter: step budget exceeded");
            }
            // True means that the function is over through Return or Discard, so the rest of the
            // block and its successors are skipped.
            if (Execute(frame, operation, result)) {
                ended = true;
                break;
            }
        }
        if (ended) {
            break;
        }
        Shader::IR::INode* last = block->GetLastOp();
        Operation* lastOp = last != nullptr ? last->AsOperation() : nullptr;
        // Falling through to Next is the default: it covers a block without a branch at its end
        // and a conditional branch that is not taken. A null successor ends the loop as a return
        // would.
        BasicBlock* next = block->Next();
        if (lastOp != nullptr) {
            switch (lastOp->Inst()) {
            case Instruction::Branch:
                next = block->Branch();
                break;
            case Instruction::BranchIfTrue:
                // Execute does nothing for a branch. Its condition is read here, after the whole
                // block has run, so it sees the values computed in this block.
                if (Read(frame, lastOp->GetSource(0)) != 0) {
                    next = block->Branch();
                }
                break;
            case Instruction::BranchIfFalse:
                if (Read(frame, lastOp->GetSource(0)) == 0) {
                    next = block->Branch();
                }
                break;
            default:
                break;
            }
        }
        from = block;
        block = next;
    }
    // Arguments are copied back because the callee may have written them; ExecuteCall takes the
    // outputs from this copy.
    result.Arguments = frame.Arguments;
    return result;
}

void IrInterpreter::EnterBlock(Frame& frame, BasicBlock* block, BasicBlock* from) const {
    // Phis read their sources as they were on leaving the predecessor, all at once.
    std::vector<std::pair<Operand*, std::uint32_t>> assignments;
    // Phis are expected at the head of the block, so the scan stops at the first other node.
    for (Shader::IR::INode* node : block->Operations()) {
        PhiNode* phi = node->AsPhi();
        if (phi == nullptr) {
            break;
        }
        if (from == nullptr) {
            throw std::logic_error("IrInterpreter: phi in the entry block");
        }
        Operand* chosen = nullptr;
        // A phi source may name a block further up than the direct predecessor, so the search
        // climbs the dominator tree from `from` until a source matches. The nearest match wins.
        // The climb ends at a null dominator or at a block that is its own dominator.
        for (BasicBlock* dom = from; dom != nullptr && chosen == nullptr;) {
            for (const PhiNode::PhiSource& source : phi->Sources()) {
                if (source.Block == dom) {
                    chosen = source.Operand;
                    break;
                }
            }
            BasicBlock* up = dom->ImmediateDominator();
            dom = up == dom ? nullptr : up;
        }
        if (chosen == nullptr) {
            throw std::logic_error("IrInterpreter: phi without a source for the predecessor");
        }
        assignments.emplace_back(phi->Dest(), Read(frame, chosen));
    }
    // Writing only after every read is what lets two phis exchange values: with a = phi(b) and b =
    // phi(a), writing a at once would give b the new a instead of the old one.
    for (auto& [dest, value] : assignments) {
        Write(frame, dest, value);
    }
}

std::uint32_t IrInterpreter::Read(Frame& frame, Operand* operand) const {
    switch (operand->Type()) {
    case OperandType::Constant:
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::Argument: {
        std::size_t index = static_cast<std::size_t>(operand->Value());
        if (index >= frame.Arguments.size()) {
            throw std::logic_error("IrInterpreter: argument out of range");
        }
        return frame.Arguments[index];
    }
    case OperandType::LocalVariable: {
        auto it = frame.Locals.find(operand);
        if (it == frame.Locals.end()) {
            // A local is keyed by its operand pointer and must have been assigned, so reading one
            // too early exposes a broken pass. Registers are keyed by their packed value and start
            // at 0 instead.
            throw std::logic_error("IrInterpreter: local read before it is written");
        }
        return it->second;
    }
    case OperandType::Register: {
        auto it = frame.Registers.find(operand->Value());
        return it == frame.Registers.end() ? 0u : it->second;
    }
    case OperandType::Undefined:
        return 0;
    case OperandType::ConstantBuffer: {
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    default:
        throw std::logic_error("IrInterpreter: operand kind cannot be read");
    }
}

void IrInterpreter::Write(Frame& frame, Operand* operand, std::uint32_t value) const {
    // An operation without a destination still runs, and its result is dropped here.
    if (operand == nullptr) {
        return;
    }
    switch (operand->Type()) {
    case OperandType::LocalVariable:
        frame.Locals[operand] = value;
        break;
    case OperandType::Register:
        frame.Registers[operand->Value()] = value;
        break;
    case OperandType::Argument: {
        std::size_t index = static_cast<std::size_t>(operand->Value());
        if (index >= frame.Arguments.size()) {
            // Writing past the end extends the vector with zeros, whereas reading past it throws.
            frame.Arguments.resize(index + 1, 0);
        }
        frame.Arguments[index] = value;
        break;
    }
    default:
        throw std::logic_error("IrInterpreter: operand kind cannot be written");
    }
}

std::uint32_t IrInterpreter::LoadWord(StorageKind kind, const Address& address) {
    if (LoadHook) {
        // A hook that returns no value declines the load, which then falls back to Memory. It can
        // thus serve some storage kinds and leave the others alone.
        if (std::optional<std::uint32_t> value = LoadHook(kind, address)) {
            return *value;
        }
    }
    auto it = Memory.find({kind, address});
    // The key is the storage kind plus the complete address, so equal addresses of two kinds are
    // separate entries.
    return it == Memory.end() ? 0u : it->second;
}

bool IrInterpreter::Execute(Frame& frame, Operation* operation, Result& result) {
    const Instruction inst = operation->Inst();
    const Instruction base = static_cast<Instruction>(static_cast<std::int32_t>(inst) & 0xFFFF);
    std::vector<std::uint32_t> values;
    // Refills the shared `values` vector, so what an earlier call read is gone after the next one.
    auto readSources = [&](std::size_t from, std::size_t to) {
        values.clear();
        for (std::size_t i = from; i < to; i++) {
            values.push_back(Read(frame, operation->GetSource(static_cast<std::int32_t>(i))));
        }
    };
    const std::size_t count = static_cast<std::size_t>(operation->SourcesCount());

    switch (base) {
    case Instruction::Comment:
    case Instruction::MarkLabel:
    case Instruction::Branch:
    case Instruction::BranchIfTrue:
    case Instruction::BranchIfFalse:
    case Instruction::Barrier:
    case Instruction::MemoryBarrier:
    case Instruction::GroupMemoryBarrier:
        // Barriers need no action with a single invocation, and branches are resolved by Run once
        // the block is finished.
        return false;
    case Instruction::Return:
        if (count != 0) {
            result.ReturnValue = Read(frame, operation->GetSource(0));
        }
        return true;
    case Instruction::Discard:
        result.Discarded = true;
        return true;
    case Instruction::Call:
        ExecuteCall(frame, operation);
        return false;
    case Instruction::Load: {
        readSources(0, count);
        Write(frame, operation->Dest(), LoadWord(operation->StorageKind(), values));
        return false;
    }
    case Instruction::Store: {
        readSources(0, count);
        // The value is the last source and everything before it is the address, so it must be
        // popped before `values` can serve as the key.
        std::uint32_t value = values.back();
        values.pop_back();
        Stores.push_back(Describe(operation->StorageKind(), values, value));
        Memory[{operation->StorageKind(), values}] = value;
        return false;
    }
    case Instruction::Shuffle:
    case Instruction::ShuffleDown:
    case Instruction::ShuffleUp:
    case Instruction::ShuffleXor: {
        if (!SubgroupHook || count != 2) {
            // A shuffle needs the value of another invocation, which only the hook can supply.
            throw std::logic_error("IrInterpreter: shuffles need the subgroup hook and two sources");
        }
        readSources(0, 2);
        Write(frame, operation->Dest(), SubgroupHook(base, values[0], values[1]));
        return false;
    }
    default:
        break;
    }

    // Tested ahead of the general atomic path, which would treat the sources as one or two value
    // operands and write a single destination.
    if (Shader::IR::InstructionExtensions::IsCompareAndSwap64(inst, operation->Index())) {
        // Low word at the address, high word at the next one (4 bytes on for a global address).
        if (count <= 4 || operation->DestsCount() != 2) {
            throw std::logic_error("IrInterpreter: 64-bit compare-and-swap without an address or a destination pair");
        }
        readSources(0, count);
        Address low(values.begin(), values.end() - 4);
        Address high = low;
        if (operation->StorageKind() == StorageKind::GlobalMemory && low.size() == 2) {
            // The sum is formed in 64 bits so that a low word of 0xFFFFFFFC carries into the upper
            // word. Other kinds step the last address word by one.
            const std::uint64_t next = ((std::uint64_t{low[1]} << 32) | low[0]) + 4;
            high = {static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(next >> 32)};
        } else {
            high.back()++;
        }
        if (BeforeAtomicHook) {
            // Runs before the old value is read, so a change that the hook makes to memory is seen
            // by this atomic, as if another invocation had got in first. It receives the address
            // of the low word only.
            BeforeAtomicHook(operation->StorageKind(), low);
        }
        const std::uint32_t oldLow = LoadWord(operation->StorageKind(), low);
        const std::uint32_t oldHigh = LoadWord(operation->StorageKind(), high);
        const std::size_t at = values.size() - 4;
        // Compares against the two expected words and writes both new words or neither. The old
        // pair goes to the destinations in either case, and Stores is not touched.
        if (oldLow == values[at] && oldHigh == values[at + 1]) {
            Memory[{operation->StorageKind(), low}] = values[at + 2];
            Memory[{operation->StorageKind(), high}] = values[at + 3];
        }
        Write(frame, operation->GetDest(0), oldLow);
        Write(frame, operation->GetDest(1), oldHigh);
        return false;
    }
    if (Shader::IR::InstructionExtensions::IsAtomic(inst)) {
        // Compare-and-swap ends with the expected value and the new one, and the others end with a
        // single operand. What precedes them is the address, and it must not be empty.
        std::size_t valueCount = base == Instruction::AtomicCompareAndSwap ? 2 : 1;
        if (count <= valueCount) {
            throw std::logic_error("IrInterpreter: atomic without an address");
        }
        readSources(0, count);
        Address address(values.begin(), values.end() - static_cast<std::ptrdiff_t>(valueCount));
        if (BeforeAtomicHook) {
            BeforeAtomicHook(operation->StorageKind(), address);
        }
        std::uint32_t old = LoadWord(operation->StorageKind(), address);
        std::uint32_t operand = values.back();
        std::uint32_t updated;
        switch (base) {
        case Instruction::AtomicAdd:
            updated = old + operand;
            break;
        case Instruction::AtomicAnd:
            updated = old & operand;
            break;
        case Instruction::AtomicOr:
            updated = old | operand;
            break;
        case Instruction::AtomicXor:
            updated = old ^ operand;
            break;
        case Instruction::AtomicSwap:
            updated = operand;
            break;
        case Instruction::AtomicMinS32:
            // Only the comparison is signed; the word is stored unchanged. For old 0xFFFFFFFF and
            // operand 1 the signed minimum keeps 0xFFFFFFFF, and the unsigned one below takes 1.
            updated = S(old) < S(operand) ? old : operand;
            break;
        case Instruction::AtomicMaxS32:
            updated = S(old) > S(operand) ? old : operand;
            break;
        case Instruction::AtomicMinU32:
            updated = old < operand ? old : operand;
            break;
        case Instruction::AtomicMaxU32:
            updated = old > operand ? old : operand;
            break;
        default: // compare and swap
            // `operand` is the new value and the entry before it the expected one. On a mismatch
            // the old value is written back, which leaves memory as it was.
            updated = old == values[values.size() - 2] ? operand : old;
            break;
        }
        Memory[{operation->StorageKind(), address}] = updated;
        // The destination receives the value from before the update, for every atomic handled
        // here.
        Write(frame, operation->Dest(), old);
        return false;
    }

    readSources(0, count);
    // The full instruction is passed, not `base`, because Compute needs the type flag to choose
    // between float and integer arithmetic.
    Write(frame, operation->Dest(), Compute(inst, values));
    return false;
}

void IrInterpreter::ExecuteCall(Frame& frame, Operation* operation) {
    // Source 0 is the function id and the arguments start at source 1. The id is read like any
    // operand, so it need not be a constant.
    std::int32_t id = static_cast<std::int32_t>(Read(frame, operation->GetSource(0)));
    if (id < 0 || static_cast<std::size_t>(id) >= functions_.size() ||
        functions_[static_cast<std::size_t>(id)] == nullptr) {
        throw std::logic_error("IrInterpreter: call of unknown function " + std::to_string(id));
    }
    const Shader::IR::Function& callee = *functions_[static_cast<std::size_t>(id)];
    const std::int32_t inCount = callee.InArgumentsCount();
    const std::int32_t outCount = callee.OutArgumentsCount();

    std::vector<std::uint32_t> arguments;
    // A call that passes fewer sources than the callee has inputs is accepted, and Run fills the
    // rest with 0.
    for (std::int32_t i = 1; i <= inCount && i < operation->SourcesCount(); i++) {
        arguments.push_back(Read(frame, operation->GetSource(i)));
    }
    // The callee gets a frame of its own, so its locals and registers cannot disturb the caller's;
    // values cross only through arguments, the return value and shared memory.
    Result result = Run(callee, std::move(arguments));

    if (operation->DestsCount() > 0 && result.ReturnValue.has_value()) {
        Write(frame, operation->GetDest(0), *result.ReturnValue);
    }
    for (std::int32_t k = 0; k < outCount; k++) {
        // Outputs sit behind the inputs in the argument vector: with two inputs, output 0 is
        // Arguments[2]. It goes to destination 1 when the call has several destinations, and
        // otherwise to the operand at source 3. An output with no matching operand is dropped.
        std::uint32_t value = result.Arguments[static_cast<std::size_t>(inCount + k)];
        if (operation->DestsCount() > 1) {
            // Register-usage form: destination 0 is the result, outputs follow.
            if (1 + k < operation->DestsCount()) {
                Write(frame, operation->GetDest(1 + k), value);
            }
        } else if (1 + inCount + k < operation->SourcesCount()) {
            // Helper form: the output operands follow the inputs among the sources.
            Write(frame, operation->GetSource(1 + inCount + k), value);
        }
    }
}

} // namespace TestKit
