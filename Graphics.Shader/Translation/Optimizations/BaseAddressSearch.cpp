#include "Graphics.Shader/Translation/Optimizations/BaseAddressSearch.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <algorithm>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::StorageKind;

namespace {

// Bounds the walk: a loop's induction variable can lead a phi back to an addition of itself.
constexpr std::int32_t MaxChainLinks = 32;

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

bool IsLocal(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

bool IsConstantOperand(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::Constant;
}

SearchResult GetBaseAddressCbWithOffset(Operand* baseAddress, Operand* offset, std::int32_t constOffset) {
    // A base word holds the low half of an address whose high half follows it, so it sits at an
    // even word; the helpers' target words keep the word offset in 16 bits.
    if (baseAddress == nullptr || baseAddress->Type() != OperandType::ConstantBuffer) {
        return SearchResult{};
    }
    std::int32_t word = baseAddress->GetCbufOffset();
    if ((word & 1) != 0 || word > 0xFFFF) {
        return SearchResult{};
    }
    return SearchResult{offset, baseAddress->GetCbufSlot(), word, constOffset};
}

bool TryGetLocalMemoryOffset(Operation* operation, std::int32_t& constOffset) {
    Operand* wordOffset = Utils::SourceOrNull(operation, 1);
    if (!IsConstantOperand(wordOffset)) {
        constOffset = 0;
        return false;
    }
    constOffset = wordOffset->Value();
    return true;
}

bool TryGetSharedMemoryOffsets(Operation* operation, Operand*& baseOffset, std::int32_t& constOffset) {
    baseOffset = nullptr;
    constOffset = 0;

    Operation* shift = Utils::AssigningOperation(Utils::SourceOrNull(operation, 1));
    if (shift == nullptr || shift->Inst() != Instruction::ShiftRightU32 || shift->SourcesCount() != 2 ||
        !Utils::IsConstant(shift->GetSource(1), 2)) {
        return false;
    }
    baseOffset = shift->GetSource(0);

    Operation* add = Utils::AssigningOperation(baseOffset);
    if (add != nullptr && add->Inst() == Instruction::Add && add->SourcesCount() == 2) {
        Operand* src1 = add->GetSource(0);
        Operand* src2 = add->GetSource(1);
        if (IsConstantOperand(src1) && IsLocal(src2)) {
            baseOffset = src2;
            constOffset = src1->Value();
        } else if (IsLocal(src1) && IsConstantOperand(src2)) {
            baseOffset = src1;
            constOffset = src2->Value();
        }
    }
    return IsLocal(baseOffset);
}

SearchResult FindBaseAddressCbFromMemory(GlobalToStorageContext& gts, Operation* operation, std::int32_t constOffset,
                                         bool offsetRequired) {
    LsMemoryType type;
    Operand* baseOffset;
    std::int32_t memoryConstOffset;
    SearchResult result;
    if (!BaseAddressSearch::TryGetMemoryOffsets(operation, type, baseOffset, memoryConstOffset) ||
        !gts.TryGetMemoryTargetCb(type, baseOffset, memoryConstOffset, result)) {
        return SearchResult{};
    }
    if (result.Offset == nullptr && offsetRequired) {
        return SearchResult{};
    }
    if (constOffset != 0) {
        result.ConstOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(result.ConstOffset) +
                                                       static_cast<std::uint32_t>(constOffset));
    }
    return result;
}

// What the search knows of a value computed at run time: it is one of Start + Stride * k for k
// below Count, taken modulo 2^32 as the registers hold it. Start and Stride are kept below 2^32 and
// the sum is formed on 64 bits, so a set whose Last() passes 2^32 is one that wraps: adding -16
// to 0, 16, 32 gives 0xFFFFFFF0, 0, 16.
struct ValueSteps {
    std::uint64_t Start = 0;
    std::uint64_t Stride = 1;
    std::uint64_t Count = 0;

    static constexpr std::uint64_t Unbounded = ~0ull;

    static ValueSteps Any() { return {0, 1, Unbounded}; }
    static ValueSteps One(std::uint64_t value) { return {value, 0, 1}; }
    // 0 to last, one by one.
    static ValueSteps UpTo(std::uint64_t last) { return {0, 1, last + 1}; }

    bool Bounded() const { return Count != Unbounded; }
    std::uint64_t Last() const { return Count <= 1 ? Start : Start + Stride * (Count - 1); }
    ValueSteps Scaled(std::uint64_t factor) const { return Reduced({Start * factor, Stride * factor, Count}); }
    ValueSteps Plus(std::uint64_t value) const { return Reduced({Start + value, Stride, Count}); }

    // A constant is known only as its 32-bit pattern, so a subtraction arrives as the addition of
    // a large number; only the values modulo 2^32 are meaningful.
    static ValueSteps Reduced(ValueSteps steps) {
        steps.Start &= 0xFFFFFFFFull;
        steps.Stride &= 0xFFFFFFFFull;
        if (steps.Stride == 0) {
            return One(steps.Start);
        }
        return steps;
    }
};

// Far enough for an index that is bounded, scaled and offset before the load; a longer chain counts
// as any value.
constexpr std::int32_t MaxStepsDepth = 12;

// A constant buffer holds 4096 vectors of four words.
constexpr std::uint64_t ConstantBufferWords = 4096 * 4;

// The low, high and size words of a descriptor: an array of them has at least this word stride.
constexpr std::uint64_t DescriptorWords = 3;

bool ConstantSource(Operation* operation, Operand*& other, std::uint32_t& value) {
    Operand* a = operation->GetSource(0);
    Operand* b = operation->GetSource(1);
    if (IsConstantOperand(b)) {
        other = a;
        value = static_cast<std::uint32_t>(b->Value());
        return true;
    }
    if (IsConstantOperand(a)) {
        other = b;
        value = static_cast<std::uint32_t>(a->Value());
        return true;
    }
    return false;
}

ValueSteps ReachedValues(Operand* operand, std::int32_t depth);

// The values of operation's result when one source is the constant `value` and the other reaches
// `other`.
ValueSteps ReachedWithConstant(Operation* operation, Operand* other, std::uint32_t value, std::int32_t depth) {
    const Instruction inst = operation->Inst();
    const bool constantFirst = operation->GetSource(0) != other;
    if ((inst == Instruction::ShiftLeft || inst == Instruction::ShiftRightU32) && constantFirst) {
        return ValueSteps::Any();
    }
    const ValueSteps steps = ReachedValues(other, depth + 1);
    switch (inst) {
    case Instruction::Add:
        return steps.Plus(value);
    case Instruction::Multiply:
        return steps.Scaled(value);
    case Instruction::ShiftLeft:
        return steps.Scaled(1ull << (value & 31));
    case Instruction::ShiftRightU32: {
        const std::uint64_t divisor = 1ull << (value & 31);
        if (steps.Count == 1) {
            return ValueSteps::One((steps.Start & 0xFFFFFFFFull) / divisor);
        }
        if (steps.Stride % divisor == 0 && (!steps.Bounded() || steps.Last() <= 0xFFFFFFFFull)) {
            return {steps.Start / divisor, steps.Stride / divisor, steps.Count};
        }
        return ValueSteps::Any();
    }
    case Instruction::MinimumU32:
        if (steps.Bounded() && steps.Last() <= value) {
            return steps;
        }
        return ValueSteps::UpTo(value);
    case Instruction::BitwiseAnd: {
        const std::uint64_t span = static_cast<std::uint64_t>(value) + 1;
        if ((span & value) != 0) {
            // Not a mask of low bits: only an upper bound is known.
            return steps.Bounded() && steps.Last() <= value ? steps : ValueSteps::UpTo(value);
        }
        if (steps.Count == 1 || steps.Stride % span == 0) {
            return ValueSteps::One(steps.Start & value);
        }
        return steps.Bounded() && steps.Last() <= value ? steps : ValueSteps::UpTo(value);
    }
    default:
        return ValueSteps::Any();
    }
}

ValueSteps ReachedValues(Operand* operand, std::int32_t depth) {
    if (IsConstantOperand(operand)) {
        return ValueSteps::One(static_cast<std::uint32_t>(operand->Value()));
    }
    Operation* operation = Utils::AssigningOperation(operand);
    if (operation == nullptr || depth > MaxStepsDepth || operation->SourcesCount() != 2 ||
        operation->StorageKind() != StorageKind::None) {
        return ValueSteps::Any();
    }
    Operand* other;
    std::uint32_t value;
    if (ConstantSource(operation, other, value)) {
        return ReachedWithConstant(operation, other, value, depth);
    }
    if (operation->Inst() == Instruction::Add) {
        // Two values computed at run time: exact only when one of them turns out to be fixed.
        const ValueSteps a = ReachedValues(operation->GetSource(0), depth + 1);
        const ValueSteps b = ReachedValues(operation->GetSource(1), depth + 1);
        if (a.Count == 1) {
            return b.Plus(a.Start);
        }
        if (b.Count == 1) {
            return a.Plus(b.Start);
        }
    }
    return ValueSteps::Any();
}

bool IsConstantBufferLoad(Operand* operand) {
    Operation* operation = Utils::AssigningOperation(operand);
    return operation != nullptr && operation->Inst() == Instruction::Load &&
           operation->StorageKind() == StorageKind::ConstantBuffer && operation->SourcesCount() == 4;
}

// The word offsets a load of a constant buffer (binding, member, vector, element) reads.
ValueSteps LoadedWords(Operation* load) {
    Operand* vector = load->GetSource(2);
    Operand* element = load->GetSource(3);
    const ValueSteps elements = ReachedValues(element, 0);
    if (elements.Count == 1) {
        const ValueSteps vectors = ReachedValues(vector, 0);
        return {vectors.Start * 4 + elements.Start, vectors.Stride * 4, vectors.Count};
    }
    // Both halves of one word offset: (word >> 2, word & 3).
    Operation* high = Utils::AssigningOperation(vector);
    Operation* low = Utils::AssigningOperation(element);
    if (high != nullptr && low != nullptr && high->Inst() == Instruction::ShiftRightU32 &&
        low->Inst() == Instruction::BitwiseAnd && high->SourcesCount() == 2 && low->SourcesCount() == 2 &&
        Utils::IsConstant(high->GetSource(1), 2) && Utils::IsConstant(low->GetSource(1), 3) &&
        high->GetSource(0) == low->GetSource(0)) {
        return ReachedValues(high->GetSource(0), 0);
    }
    return ValueSteps::Any();
}

} // namespace

RuntimeOffsetSearch BaseAddressSearch::FindRuntimeOffsetCandidates(GlobalToStorageContext& gts, Operand* address,
                                                                   std::vector<std::uint32_t>& targetWords) {
    Operand* start = FollowConstantChain(nullptr, address).Start;
    Operand* base = nullptr;
    if (IsConstantBufferLoad(start)) {
        base = start;
    } else if (Operation* add = Utils::AssigningOperation(start);
               add != nullptr && add->Inst() == Instruction::Add && add->SourcesCount() == 2) {
        base = IsConstantBufferLoad(add->GetSource(0))   ? add->GetSource(0)
               : IsConstantBufferLoad(add->GetSource(1)) ? add->GetSource(1)
                                                         : nullptr;
    }
    if (base == nullptr) {
        return RuntimeOffsetSearch::NotFollowed;
    }
    Operation* load = Utils::AssigningOperation(base);
    Operand* binding = load->GetSource(0);
    std::int32_t slot;
    if (!IsConstantOperand(binding) || !Utils::IsConstant(load->GetSource(1), 0) ||
        !gts.Resources().TryGetConstantBufferSlot(binding->Value(), slot)) {
        return RuntimeOffsetSearch::NotFollowed;
    }

    const ValueSteps words = LoadedWords(load);
    // Without a bound the index may pick any descriptor of an array; one whose entries overlap
    // cannot be an array of descriptors.
    if (words.Count <= 1 || words.Stride == 0 || (!words.Bounded() && words.Stride < DescriptorWords)) {
        return RuntimeOffsetSearch::NotFollowed;
    }
    std::size_t found = 0;
    for (std::uint64_t k = 0; k < words.Count && found < ResourceManager::MaxStorageBuffers; k++) {
        const std::uint64_t word = words.Start + words.Stride * k;
        if (word + 2 >= ConstantBufferWords) {
            break;
        }
        if ((word & 1) != 0) {
            continue;
        }
        const SearchResult result{nullptr, slot, static_cast<std::int32_t>(word), 0};
        if (std::find(targetWords.begin(), targetWords.end(), result.TargetWord()) == targetWords.end()) {
            targetWords.push_back(result.TargetWord());
        }
        found++;
    }
    return found != 0 ? RuntimeOffsetSearch::Candidates : RuntimeOffsetSearch::NoCandidate;
}

bool BaseAddressSearch::TryGetMemoryOffsets(Operation* operation, LsMemoryType& type, Operand*& baseOffset,
                                            std::int32_t& constOffset) {
    baseOffset = nullptr;
    constOffset = 0;
    type = LsMemoryType::Local;
    if (operation == nullptr || (operation->Inst() != Instruction::Load && operation->Inst() != Instruction::Store)) {
        return false;
    }
    if (operation->StorageKind() == StorageKind::SharedMemory) {
        type = LsMemoryType::Shared;
        return TryGetSharedMemoryOffsets(operation, baseOffset, constOffset);
    }
    if (operation->StorageKind() == StorageKind::LocalMemory) {
        type = LsMemoryType::Local;
        return TryGetLocalMemoryOffset(operation, constOffset);
    }
    return false;
}

ConstantChain BaseAddressSearch::FollowConstantChain(BasicBlock* block, Operand* operand) {
    ConstantChain chain;
    chain.Start = operand;
    std::uint32_t sum = 0;
    while (chain.Links < MaxChainLinks) {
        Operation* operation = Utils::AssigningOperation(chain.Start);
        if (operation == nullptr || operation->SourcesCount() != 2) {
            break;
        }
        Operand* src1 = operation->GetSource(0);
        Operand* src2 = operation->GetSource(1);
        Operand* variable = nullptr;
        Operand* constant = nullptr;
        std::uint32_t delta = 0;
        if (operation->Inst() == Instruction::Add && IsLocal(src1) && IsConstantOperand(src2)) {
            variable = src1;
            constant = src2;
            delta = static_cast<std::uint32_t>(src2->Value());
        } else if (operation->Inst() == Instruction::Add && IsConstantOperand(src1) && IsLocal(src2)) {
            variable = src2;
            constant = src1;
            delta = static_cast<std::uint32_t>(src1->Value());
        } else if (operation->Inst() == Instruction::Subtract && IsLocal(src1) && IsConstantOperand(src2)) {
            variable = src1;
            delta = 0u - static_cast<std::uint32_t>(src2->Value());
        } else {
            break;
        }
        Operand* next = block != nullptr ? Utils::FindLastOperation(variable, block) : variable;
        if (next == nullptr) {
            break;
        }
        sum += delta;
        chain.ThroughPhi = chain.ThroughPhi || next != variable;
        chain.Constant = chain.Links == 0 ? constant : nullptr;
        chain.Links++;
        chain.Start = next;
    }
    chain.Sum = static_cast<std::int32_t>(sum);
    return chain;
}

SearchResult BaseAddressSearch::FindUniqueBaseAddressCb(GlobalToStorageContext& gts, BasicBlock* block,
                                                        Operand* address, bool offsetRequired) {
    Operand* reaching = Utils::FindLastOperation(address, block);
    if (reaching == nullptr) {
        return SearchResult{};
    }
    if (reaching->Type() == OperandType::ConstantBuffer) {
        return GetBaseAddressCbWithOffset(reaching, Const(0), 0);
    }

    // Every constant added on the way down becomes one offset.
    const ConstantChain chain = FollowConstantChain(block, reaching);
    if (chain.Links != 0 && chain.Start->Type() == OperandType::ConstantBuffer) {
        Operand* offset = chain.Constant != nullptr ? chain.Constant : Const(chain.Sum);
        return GetBaseAddressCbWithOffset(chain.Start, offset, 0);
    }
    const std::int32_t constOffset = chain.Sum;

    Operation* baseAddressOp = Utils::AssigningOperation(chain.Start);
    if (baseAddressOp == nullptr || baseAddressOp->Inst() != Instruction::Add || baseAddressOp->SourcesCount() != 2) {
        return FindBaseAddressCbFromMemory(gts, baseAddressOp, constOffset, offsetRequired);
    }
    Operand* src1 = baseAddressOp->GetSource(0);
    Operand* src2 = baseAddressOp->GetSource(1);
    SearchResult result = src1 != nullptr && src1->Type() == OperandType::ConstantBuffer &&
                                  (src2 == nullptr || src2->Type() != OperandType::ConstantBuffer)
                              ? GetBaseAddressCbWithOffset(src1, src2, constOffset)
                              : GetBaseAddressCbWithOffset(src2, src1, constOffset);
    // Behind a phi the search takes one of the values it joins: the buffer is that value's, but
    // its offset is computed on one path only and may not even be available where the access is,
    // so only the buffer is known and the access checks the address against it at run time.
    if (result.Found() && IsLocal(result.Offset) && (reaching != address || chain.ThroughPhi)) {
        if (offsetRequired) {
            return SearchResult{};
        }
        result.Offset = nullptr;
        result.ConstOffset = 0;
    }
    return result;
}

} // namespace Shader::Translation::Optimizations
