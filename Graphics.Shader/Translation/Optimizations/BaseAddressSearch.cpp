#include "Graphics.Shader/Translation/Optimizations/BaseAddressSearch.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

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

} // namespace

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
        chain.Constant = chain.Links == 0 ? constant : nullptr;
        chain.Links++;
        chain.Start = next;
    }
    chain.Sum = static_cast<std::int32_t>(sum);
    return chain;
}

SearchResult BaseAddressSearch::FindUniqueBaseAddressCb(GlobalToStorageContext& gts, BasicBlock* block,
                                                        Operand* address, bool offsetRequired) {
    address = Utils::FindLastOperation(address, block);
    if (address == nullptr) {
        return SearchResult{};
    }
    if (address->Type() == OperandType::ConstantBuffer) {
        return GetBaseAddressCbWithOffset(address, Const(0), 0);
    }

    // Every constant added on the way down becomes one offset.
    const ConstantChain chain = FollowConstantChain(block, address);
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
    if (src1 != nullptr && src1->Type() == OperandType::ConstantBuffer &&
        (src2 == nullptr || src2->Type() != OperandType::ConstantBuffer)) {
        return GetBaseAddressCbWithOffset(src1, src2, constOffset);
    }
    return GetBaseAddressCbWithOffset(src2, src1, constOffset);
}

} // namespace Shader::Translation::Optimizations
