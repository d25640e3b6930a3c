#include "Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::InstructionExtensions;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;
using IR::StorageKind;
using Insts = EmitterContextInsts;

namespace {

// Where the base address of a global access was found: the constant-buffer word holding its low
// half, the value added to it (may be absent when only the buffer is known), and a constant byte
// offset still to be added to that value.
struct SearchResult {
    Operand* Offset = nullptr;
    std::int32_t SbCbSlot = -1;
    std::int32_t SbCbOffset = 0;
    std::int32_t ConstOffset = 0;

    bool Found() const noexcept { return SbCbSlot != -1; }

    // Word offset in the high half, slot in the low half: sorting these orders the buffers of a
    // multi-target helper by offset first.
    std::uint32_t TargetWord() const noexcept {
        return (static_cast<std::uint32_t>(SbCbOffset) << 16) | static_cast<std::uint32_t>(SbCbSlot);
    }
};

enum class LsMemoryType { Local = 0, Shared = 1 };

// A location of local or shared memory: the dynamic word offset (absent for local memory), a
// constant byte or word offset, and which memory.
struct LsKey {
    Operand* BaseOffset;
    std::int32_t ConstOffset;
    LsMemoryType Type;

    friend bool operator==(const LsKey& a, const LsKey& b) noexcept {
        return a.BaseOffset == b.BaseOffset && a.ConstOffset == b.ConstOffset && a.Type == b.Type;
    }
};

struct LsKeyHash {
    std::size_t operator()(const LsKey& key) const noexcept {
        std::size_t hash = std::hash<const Operand*>()(key.BaseOffset);
        hash = hash * 31 + std::hash<std::int32_t>()(key.ConstOffset);
        return hash * 31 + static_cast<std::size_t>(key.Type);
    }
};

// What one run of the pass remembers: the helper functions it generated (reused for equal
// accesses) and the buffer addresses seen stored to local or shared memory.
class GtsContext {
public:
    explicit GtsContext(HelperFunctionManager& hfm) : hfm_(hfm) {}

    HelperFunctionManager& Hfm() noexcept { return hfm_; }

    std::int32_t AddFunction(Operation* operation, bool isMultiTarget, std::vector<std::uint32_t> targetWords,
                             IR::Function* function) {
        std::int32_t functionId = hfm_.AddFunction(function);
        entries_.push_back({std::move(targetWords), functionId, operation->Inst(), operation->Index(),
                            operation->StorageKind(), isMultiTarget});
        return functionId;
    }

    bool TryGetFunctionId(Operation* operation, bool isMultiTarget, const std::vector<std::uint32_t>& targetWords,
                          std::int32_t& functionId) const {
        for (const Entry& entry : entries_) {
            if (entry.Inst == operation->Inst() && entry.Index == operation->Index() &&
                entry.StorageKind == operation->StorageKind() && entry.IsMultiTarget == isMultiTarget &&
                entry.TargetWords == targetWords) {
                functionId = entry.FunctionId;
                return true;
            }
        }
        functionId = 0;
        return false;
    }

    void AddMemoryTargetCb(LsMemoryType type, Operand* baseOffset, std::int32_t constOffset, std::uint32_t targetWord,
                           const SearchResult& result) {
        std::vector<Target>& targets = memoryTargets_[LsKey{baseOffset, constOffset, type}];
        for (Target& target : targets) {
            if (target.Word != targetWord) {
                continue;
            }
            const SearchResult& stored = target.Result;
            if (stored.Offset != nullptr &&
                (stored.Offset != result.Offset || stored.ConstOffset != result.ConstOffset)) {
                // The same buffer with different offsets: the buffer is still known, the offset no longer.
                target.Result = SearchResult{nullptr, stored.SbCbSlot, stored.SbCbOffset, 0};
            }
            return;
        }
        targets.push_back({targetWord, result});
    }

    // A location written with the addresses of two different buffers is ambiguous.
    bool TryGetMemoryTargetCb(LsMemoryType type, Operand* baseOffset, std::int32_t constOffset,
                              SearchResult& result) const {
        auto it = memoryTargets_.find(LsKey{baseOffset, constOffset, type});
        if (it == memoryTargets_.end() || it->second.size() != 1 || !it->second[0].Result.Found()) {
            return false;
        }
        result = it->second[0].Result;
        return true;
    }

private:
    struct Entry {
        std::vector<std::uint32_t> TargetWords;
        std::int32_t FunctionId;
        Instruction Inst;
        // Tells a 64-bit compare-and-swap from the 32-bit one.
        std::int32_t Index;
        IR::StorageKind StorageKind;
        bool IsMultiTarget;
    };

    struct Target {
        std::uint32_t Word;
        SearchResult Result;
    };

    HelperFunctionManager& hfm_;
    std::vector<Entry> entries_;
    // Looked up only, never iterated.
    std::unordered_map<LsKey, std::vector<Target>, LsKeyHash> memoryTargets_;
};

struct PassState {
    GtsContext& Gts;
    ResourceManager& Resources;
    IGpuAccessor& GpuAccessor;
    TargetLanguage Language;
};

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* Arg(std::int32_t index) {
    return OperandHelper::Argument(index);
}

Operand* Local() {
    return OperandHelper::Local();
}

bool IsGlobalMemory(StorageKind kind) {
    return kind == StorageKind::GlobalMemory || kind == StorageKind::GlobalMemoryS8 ||
           kind == StorageKind::GlobalMemoryS16 || kind == StorageKind::GlobalMemoryU8 ||
           kind == StorageKind::GlobalMemoryU16;
}

bool IsSmallGlobalMemory(StorageKind kind) {
    return kind == StorageKind::GlobalMemoryS8 || kind == StorageKind::GlobalMemoryS16 ||
           kind == StorageKind::GlobalMemoryU8 || kind == StorageKind::GlobalMemoryU16;
}

bool IsWrite(Instruction inst) {
    return inst == Instruction::Store || InstructionExtensions::IsAtomic(inst);
}

bool IsWide(const Operation* operation) {
    return InstructionExtensions::IsCompareAndSwap64(operation->Inst(), operation->Index());
}

// The sources after the two address words: the value of a store or atomic, the compare and new
// values of a compare-and-swap (two words each on 64 bits), nothing for a load.
std::int32_t DataSourceCount(const Operation* operation) {
    if (IsWide(operation)) {
        return 4;
    }
    if (operation->Inst() == Instruction::AtomicCompareAndSwap) {
        return 2;
    }
    return IsWrite(operation->Inst()) ? 1 : 0;
}

bool IsLocal(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

bool IsConstantOperand(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::Constant;
}

NodeCell* InsertBefore(NodeCell* cell, Operation* operation) {
    return cell->List()->AddBefore(cell, operation);
}

Operand* InsertOp(NodeCell* cell, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = Local();
    InsertBefore(cell, IrArena::New<Operation>(inst, dest, sources));
    return dest;
}

void MarkLabel(EmitterContext& context, Operand* label) {
    context.Add(IrArena::New<Operation>(Instruction::MarkLabel, label, std::initializer_list<Operand*>{}));
}

void ReturnNoValue(EmitterContext& context) {
    context.Add(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));
}

// ---------------------------------------------------------------------------------------------
// Base search.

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

bool TryGetMemoryOffsets(Operation* operation, LsMemoryType& type, Operand*& baseOffset, std::int32_t& constOffset) {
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

SearchResult FindBaseAddressCbFromMemory(GtsContext& gts, Operation* operation, std::int32_t constOffset,
                                         bool offsetRequired) {
    LsMemoryType type;
    Operand* baseOffset;
    std::int32_t memoryConstOffset;
    SearchResult result;
    if (!TryGetMemoryOffsets(operation, type, baseOffset, memoryConstOffset) ||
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

// A run of constant additions and subtractions, as compilers leave them when they build an
// address in several steps: (base + x + 8) - 5, or base + 16 in one instruction and + 4 in the next.
struct ConstantChain {
    Operand* Start = nullptr;    // the operand the constants are added to
    Operand* Constant = nullptr; // the constant operand of a chain of one addition, else none
    std::int32_t Sum = 0;        // all constants, wrapping like the 32-bit address arithmetic
    std::int32_t Links = 0;
};

// Bounds the walk: a loop's induction variable can lead a phi back to an addition of itself.
constexpr std::int32_t MaxChainLinks = 32;

// Follows the chain down from operand. With a block, every step looks through phis for the value
// that reaches the block (as the base search does); without one, phis end the chain.
ConstantChain FollowConstantChain(BasicBlock* block, Operand* operand) {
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

SearchResult FindUniqueBaseAddressCb(GtsContext& gts, BasicBlock* block, Operand* address, bool offsetRequired) {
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

// ---------------------------------------------------------------------------------------------
// Storage operations.

template <typename MakeValue>
Operand* GenerateAtomicCasLoop(EmitterContext& context, Operand* wordOffset, std::int32_t binding,
                               MakeValue makeValue) {
    Operand* loop = OperandHelper::Label();
    MarkLabel(context, loop);
    Operand* oldValue = Insts::Load(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset);
    Operand* newValue = makeValue(oldValue);
    Operand* actual = Insts::AtomicCompareAndSwap(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset,
                                                  oldValue, newValue);
    Operand* retry = Insts::ICompareNotEqual(context, actual, oldValue);
    Insts::BranchIfTrue(context, loop, retry);
    return oldValue;
}

// Emits the storage access of one buffer at a byte offset. False when the buffer cannot be
// reserved; produced is the access's value (null for a store).
// The data operands of a helper's access: compare and value of a compare-and-swap (the high words
// only on 64 bits), or the value alone.
struct StorageOpData {
    Operand* Compare = nullptr;
    Operand* Value = nullptr;
    Operand* CompareHigh = nullptr;
    Operand* ValueHigh = nullptr;
    bool Wide = false;
};

bool TryGenerateStorageOp(ResourceManager& resourceManager, TargetLanguage targetLanguage, EmitterContext& context,
                          Instruction inst, StorageKind storageKind, Operand* byteOffset, const StorageOpData& data,
                          const SearchResult& result, Operand*& produced, Operand*& producedHigh) {
    produced = nullptr;
    producedHigh = nullptr;
    std::int32_t binding;
    if (!resourceManager.TryGetStorageBufferBinding(result.SbCbSlot, result.SbCbOffset, IsWrite(inst), binding)) {
        return false;
    }

    Operand* wordOffset = Insts::ShiftRightU32(context, byteOffset, Const(2));
    constexpr StorageKind Sb = StorageKind::StorageBuffer;
    Operand* compare = data.Compare;
    Operand* value = data.Value;

    if (data.Wide) {
        Operand* const address[] = {Const(binding), Const(0), wordOffset};
        std::tie(produced, producedHigh) =
            Insts::AtomicCompareAndSwap64(context, Sb, address, {compare, data.CompareHigh}, {value, data.ValueHigh});
        return true;
    }

    if (InstructionExtensions::IsAtomic(inst)) {
        if (IsSmallGlobalMemory(storageKind)) {
            throw Common::NotImplementedException();
        }
        switch (inst) {
        case Instruction::AtomicAdd:
            produced = Insts::AtomicAdd(context, Sb, binding, Const(0), wordOffset, value);
            break;
        case Instruction::AtomicAnd:
            produced = Insts::AtomicAnd(context, Sb, binding, Const(0), wordOffset, value);
            break;
        case Instruction::AtomicCompareAndSwap:
            produced = Insts::AtomicCompareAndSwap(context, Sb, binding, Const(0), wordOffset, compare, value);
            break;
        case Instruction::AtomicMinS32:
            if (targetLanguage == TargetLanguage::Spirv) {
                produced = Insts::AtomicMinS32(context, Sb, binding, Const(0), wordOffset, value);
            } else {
                produced = GenerateAtomicCasLoop(context, wordOffset, binding, [&](Operand* memValue) {
                    return Insts::IMinimumS32(context, memValue, value);
                });
            }
            break;
        case Instruction::AtomicMinU32:
            produced = Insts::AtomicMinU32(context, Sb, binding, Const(0), wordOffset, value);
            break;
        case Instruction::AtomicMaxS32:
            if (targetLanguage == TargetLanguage::Spirv) {
                produced = Insts::AtomicMaxS32(context, Sb, binding, Const(0), wordOffset, value);
            } else {
                produced = GenerateAtomicCasLoop(context, wordOffset, binding, [&](Operand* memValue) {
                    return Insts::IMaximumS32(context, memValue, value);
                });
            }
            break;
        case Instruction::AtomicMaxU32:
            produced = Insts::AtomicMaxU32(context, Sb, binding, Const(0), wordOffset, value);
            break;
        case Instruction::AtomicOr:
            produced = Insts::AtomicOr(context, Sb, binding, Const(0), wordOffset, value);
            break;
        case Instruction::AtomicSwap:
            produced = Insts::AtomicSwap(context, Sb, binding, Const(0), wordOffset, value);
            break;
        default:
            produced = Insts::AtomicXor(context, Sb, binding, Const(0), wordOffset, value);
            break;
        }
        return true;
    }

    if (inst == Instruction::Store) {
        std::int32_t bitSize = 32;
        if (storageKind == StorageKind::GlobalMemoryS8 || storageKind == StorageKind::GlobalMemoryU8) {
            bitSize = 8;
        } else if (storageKind == StorageKind::GlobalMemoryS16 || storageKind == StorageKind::GlobalMemoryU16) {
            bitSize = 16;
        }
        if (bitSize == 32) {
            Insts::Store(context, Sb, binding, Const(0), wordOffset, value);
        } else {
            // Only part of the word is ours: the neighbouring bytes may be written by other
            // invocations at the same time.
            Operand* bitOffset = HelperFunctionManager::GetBitOffset(context, byteOffset);
            GenerateAtomicCasLoop(context, wordOffset, binding, [&](Operand* memValue) {
                return Insts::BitfieldInsert(context, memValue, value, bitOffset, Const(bitSize));
            });
        }
        return true;
    }

    Operand* loaded = Insts::Load(context, Sb, binding, Const(0), wordOffset);
    if (IsSmallGlobalMemory(storageKind)) {
        Operand* bitOffset = HelperFunctionManager::GetBitOffset(context, byteOffset);
        switch (storageKind) {
        case StorageKind::GlobalMemoryS8: {
            Operand* shifted = Insts::ShiftRightS32(context, loaded, bitOffset);
            loaded = Insts::BitfieldExtractS32(context, shifted, Const(0), Const(8));
            break;
        }
        case StorageKind::GlobalMemoryS16: {
            Operand* shifted = Insts::ShiftRightS32(context, loaded, bitOffset);
            loaded = Insts::BitfieldExtractS32(context, shifted, Const(0), Const(16));
            break;
        }
        case StorageKind::GlobalMemoryU8: {
            Operand* shifted = Insts::ShiftRightU32(context, loaded, bitOffset);
            loaded = Insts::BitwiseAnd(context, shifted, Const(0xFF));
            break;
        }
        default: {
            Operand* shifted = Insts::ShiftRightU32(context, loaded, bitOffset);
            loaded = Insts::BitwiseAnd(context, shifted, Const(0xFFFF));
            break;
        }
        }
    }
    produced = loaded;
    return true;
}

std::string GetFunctionName(Operation* operation, bool isMultiTarget, const std::vector<std::uint32_t>& targetWords) {
    std::string name = IR::ToString(operation->Inst());
    switch (operation->StorageKind()) {
    case StorageKind::GlobalMemoryS8:
        name += "S8";
        break;
    case StorageKind::GlobalMemoryS16:
        name += "S16";
        break;
    case StorageKind::GlobalMemoryU8:
        name += "U8";
        break;
    case StorageKind::GlobalMemoryU16:
        name += "U16";
        break;
    default:
        break;
    }
    if (isMultiTarget) {
        name += "Multi";
    }
    for (std::uint32_t targetWord : targetWords) {
        name +=
            "_c" + Common::StringFormat::Dec(targetWord & 0xFFFF) + "o" + Common::StringFormat::Dec(targetWord >> 16);
    }
    return name;
}

IR::Function* MakeFunction(EmitterContext& context, std::string name, bool returnsValue, std::int32_t inCount,
                           std::int32_t outCount) {
    ControlFlowGraph graph = ControlFlowGraph::Create(context.Operations());
    return IrArena::New<IR::Function>(std::move(graph.Blocks()), std::move(name), returnsValue, inCount, outCount);
}

// The helper's arguments after the address ones, from the argument first on.
StorageOpData GetStorageOpData(const Operation* operation, std::int32_t first) {
    StorageOpData data;
    if (IsWide(operation)) {
        data.Wide = true;
        data.Compare = Arg(first);
        data.CompareHigh = Arg(first + 1);
        data.Value = Arg(first + 2);
        data.ValueHigh = Arg(first + 3);
    } else if (operation->Inst() == Instruction::AtomicCompareAndSwap) {
        data.Compare = Arg(first);
        data.Value = Arg(first + 1);
    } else if (DataSourceCount(operation) == 1) {
        data.Value = Arg(first);
    }
    return data;
}

bool TryGenerateSingleTargetStorageOp(PassState& state, Operation* operation, const SearchResult& result,
                                      std::int32_t& functionId) {
    std::vector<std::uint32_t> targetWords{result.TargetWord()};
    if (state.Gts.TryGetFunctionId(operation, false, targetWords, functionId)) {
        return true;
    }

    Instruction inst = operation->Inst();
    std::int32_t inArgumentsCount = 1 + DataSourceCount(operation);
    StorageOpData data = GetStorageOpData(operation, 1);

    EmitterContext context;
    Operand* produced;
    Operand* producedHigh;
    if (!TryGenerateStorageOp(state.Resources, state.Language, context, inst, operation->StorageKind(), Arg(0), data,
                              result, produced, producedHigh)) {
        functionId = 0;
        return false;
    }
    if (producedHigh != nullptr) {
        Insts::Copy(context, Arg(inArgumentsCount), producedHigh);
    }
    if (produced != nullptr) {
        Insts::Return(context, produced);
    } else {
        ReturnNoValue(context);
    }

    IR::Function* function = MakeFunction(context, GetFunctionName(operation, false, targetWords), produced != nullptr,
                                          inArgumentsCount, data.Wide ? 1 : 0);
    functionId = state.Gts.AddFunction(operation, false, std::move(targetWords), function);
    return true;
}

void AddTargetWord(std::vector<std::uint32_t>& targetWords, std::uint32_t word) {
    if (std::find(targetWords.begin(), targetWords.end(), word) == targetWords.end()) {
        targetWords.push_back(word);
    }
}

PhiNode* AssigningPhi(Operand* operand) {
    if (!IsLocal(operand) || operand->AsgOp() == nullptr) {
        return nullptr;
    }
    return operand->AsgOp()->AsPhi();
}

bool TryGenerateMultiTargetStorageOp(PassState& state, BasicBlock* block, Operation* operation,
                                     std::int32_t& functionId) {
    Operand* addressLow = operation->GetSource(0);

    std::vector<std::uint32_t> targetWords;
    std::vector<PhiNode*> phis;
    // Looked up only, never iterated.
    std::unordered_set<PhiNode*> visited;

    // The candidates' ranges are checked at run time, so constants added after a phi do not matter.
    PhiNode* addressPhi = AssigningPhi(FollowConstantChain(nullptr, addressLow).Start);

    if (addressPhi != nullptr) {
        phis.push_back(addressPhi);
        visited.insert(addressPhi);
    } else {
        SearchResult result = FindUniqueBaseAddressCb(state.Gts, block, addressLow, false);
        if (result.Found()) {
            targetWords.push_back(result.TargetWord());
        }
    }

    for (std::size_t position = 0; position < phis.size(); position++) {
        PhiNode* phi = phis[position];
        for (const PhiNode::PhiSource& source : phi->Sources()) {
            SearchResult result = FindUniqueBaseAddressCb(state.Gts, source.Block, source.Operand, false);
            if (result.Found()) {
                AddTargetWord(targetWords, result.TargetWord());
                continue;
            }
            PhiNode* sourcePhi = AssigningPhi(FollowConstantChain(nullptr, source.Operand).Start);
            if (sourcePhi != nullptr && visited.insert(sourcePhi).second) {
                phis.push_back(sourcePhi);
            }
        }
    }

    std::sort(targetWords.begin(), targetWords.end());

    if (targetWords.empty()) {
        state.GpuAccessor.Log("Failed to find storage buffer for global memory operation \"" +
                              IR::ToString(operation->Inst()) + "\".");
    }

    if (state.Gts.TryGetFunctionId(operation, true, targetWords, functionId)) {
        return true;
    }

    Instruction inst = operation->Inst();
    std::int32_t inArgumentsCount = 2 + DataSourceCount(operation);
    StorageOpData data = GetStorageOpData(operation, 2);

    const bool returnsValue = operation->Dest() != nullptr;

    EmitterContext context;
    for (std::uint32_t targetWord : targetWords) {
        SearchResult result{nullptr, static_cast<std::int32_t>(targetWord & 0xFFFF),
                            static_cast<std::int32_t>(targetWord >> 16), 0};

        Operand* baseAddrLow = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset);
        Operand* baseAddrHigh = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset + 1);
        Operand* size = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset + 2);

        Operand* offset = Insts::ISubtract(context, Arg(0), baseAddrLow);
        Operand* borrow = Insts::ICompareLessUnsigned(context, Arg(0), baseAddrLow);
        Operand* inRangeLow = Insts::ICompareLessUnsigned(context, offset, size);
        // The borrow is -1 when the low word wrapped, so adding it subtracts one from the high word.
        Operand* addrHighBorrowed = Insts::IAdd(context, Arg(1), borrow);
        Operand* inRangeHigh = Insts::ICompareEqual(context, addrHighBorrowed, baseAddrHigh);
        Operand* inRange = Insts::BitwiseAnd(context, inRangeLow, inRangeHigh);

        Operand* skip = OperandHelper::Label();
        Insts::BranchIfFalse(context, skip, inRange);

        std::int32_t alignment = state.GpuAccessor.QueryHostStorageBufferOffsetAlignment();
        Operand* alignMask = Const(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(alignment)));
        Operand* baseAddrTrunc = Insts::BitwiseAnd(context, baseAddrLow, alignMask);
        Operand* byteOffset = Insts::ISubtract(context, Arg(0), baseAddrTrunc);

        Operand* produced;
        Operand* producedHigh;
        if (!TryGenerateStorageOp(state.Resources, state.Language, context, inst, operation->StorageKind(), byteOffset,
                                  data, result, produced, producedHigh)) {
            functionId = 0;
            return false;
        }
        if (producedHigh != nullptr) {
            Insts::Copy(context, Arg(inArgumentsCount), producedHigh);
        }
        // A reduction without a destination calls a helper that returns nothing, though the
        // atomic itself yields the old value.
        if (returnsValue && produced != nullptr) {
            Insts::Return(context, produced);
        } else {
            ReturnNoValue(context);
        }

        MarkLabel(context, skip);
    }

    // An address outside every buffer reads 0, on 64 bits too.
    if (data.Wide) {
        Insts::Copy(context, Arg(inArgumentsCount), Const(0));
    }
    if (returnsValue) {
        Insts::Return(context, Const(0));
    } else {
        ReturnNoValue(context);
    }

    IR::Function* function = MakeFunction(context, GetFunctionName(operation, true, targetWords), returnsValue,
                                          inArgumentsCount, data.Wide ? 1 : 0);
    functionId = state.Gts.AddFunction(operation, true, std::move(targetWords), function);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rewriting the operation.

NodeCell* GenerateInlineStorageOp(PassState& state, NodeCell* cell, Operation* operation, Operand* offset,
                                  const SearchResult& result) {
    std::int32_t binding;
    if (!state.Resources.TryGetStorageBufferBinding(result.SbCbSlot, result.SbCbOffset, IsWrite(operation->Inst()),
                                                    binding)) {
        return nullptr;
    }

    Operand* wordOffset = InsertOp(cell, Instruction::ShiftRightU32, {offset, Const(2)});

    std::vector<Operand*> sources{Const(binding), Const(0), wordOffset};
    for (std::int32_t index = 2; index < operation->SourcesCount(); index++) {
        sources.push_back(operation->GetSource(index));
    }

    Operation* storageOp;
    if (IsWide(operation)) {
        storageOp = IrArena::New<Operation>(operation->Inst(), operation->Index(), operation->Dests(),
                                            Operation::Operands(sources));
        storageOp->SetStorageKind(StorageKind::StorageBuffer);
    } else {
        storageOp = IrArena::New<Operation>(operation->Inst(), StorageKind::StorageBuffer, operation->Dest(),
                                            Operation::Operands(sources));
    }
    NodeCell* storageCell = InsertBefore(cell, storageOp);
    Utils::DeleteNode(cell, operation);
    return storageCell;
}

NodeCell* GenerateCallStorageOp(NodeCell* cell, Operation* operation, Operand* offset, std::int32_t functionId) {
    std::vector<Operand*> sources{Const(functionId)};
    if (offset != nullptr) {
        sources.push_back(offset);
        for (std::int32_t index = 2; index < operation->SourcesCount(); index++) {
            sources.push_back(operation->GetSource(index));
        }
    } else {
        for (Operand* source : operation->Sources()) {
            sources.push_back(source);
        }
    }

    if (IsWide(operation)) {
        // The helper returns the low word and hands the high word out through its out-argument,
        // which the call's second destination receives.
        Operation* call =
            IrArena::New<Operation>(Instruction::Call, 0, operation->Dests(), Operation::Operands(sources));
        NodeCell* callCell = InsertBefore(cell, call);
        Utils::DeleteNode(cell, operation);
        return callCell;
    }

    if (operation->Dest() != nullptr) {
        Operand* result = Local();
        InsertBefore(cell, IrArena::New<Operation>(Instruction::Call, result, Operation::Operands(sources)));
        operation->TurnInto(Instruction::Copy, result);
        operation->SetStorageKind(StorageKind::None);
        return cell;
    }

    NodeCell* callCell =
        InsertBefore(cell, IrArena::New<Operation>(Instruction::Call, nullptr, Operation::Operands(sources)));
    Utils::DeleteNode(cell, operation);
    return callCell;
}

bool CanUseInlineStorageOp(Operation* operation, TargetLanguage targetLanguage) {
    if (operation->StorageKind() != StorageKind::GlobalMemory) {
        return false;
    }
    return targetLanguage == TargetLanguage::Spirv ||
           (operation->Inst() != Instruction::AtomicMinS32 && operation->Inst() != Instruction::AtomicMaxS32);
}

// The cell after which the walk goes on, or null when the operation could not be rewritten.
NodeCell* ReplaceGlobalMemoryWithStorage(PassState& state, BasicBlock* block, NodeCell* cell, Operation* operation) {
    if (operation->SourcesCount() < 2 + DataSourceCount(operation)) {
        return nullptr;
    }

    Operand* addressLow = operation->GetSource(0);
    SearchResult result = FindUniqueBaseAddressCb(state.Gts, block, addressLow, true);

    if (!result.Found()) {
        std::int32_t functionId;
        if (!TryGenerateMultiTargetStorageOp(state, block, operation, functionId)) {
            return nullptr;
        }
        return GenerateCallStorageOp(cell, operation, nullptr, functionId);
    }

    Operand* offset = result.Offset;

    if (state.GpuAccessor.QueryHasUnalignedStorageBuffer()) {
        // The host binds the buffer from an aligned address below the base, so the offset is
        // taken from there, whatever was added to the base.
        std::int32_t alignment = state.GpuAccessor.QueryHostStorageBufferOffsetAlignment();
        Operand* baseAddrLow = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset);
        Operand* alignMask = Const(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(alignment)));
        Operand* baseAddrTrunc = InsertOp(cell, Instruction::BitwiseAnd, {baseAddrLow, alignMask});
        offset = InsertOp(cell, Instruction::Subtract, {addressLow, baseAddrTrunc});
    } else if (result.ConstOffset != 0) {
        offset = InsertOp(cell, Instruction::Add, {offset, Const(result.ConstOffset)});
    }

    if (CanUseInlineStorageOp(operation, state.Language)) {
        return GenerateInlineStorageOp(state, cell, operation, offset, result);
    }

    std::int32_t functionId;
    if (!TryGenerateSingleTargetStorageOp(state, operation, result, functionId)) {
        return nullptr;
    }
    return GenerateCallStorageOp(cell, operation, offset, functionId);
}

} // namespace

void GlobalToStorage::RunPass(HelperFunctionManager& hfm, std::span<BasicBlock* const> blocks,
                              ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                              TargetLanguage targetLanguage) {
    GtsContext gts(hfm);
    PassState state{gts, resourceManager, gpuAccessor, targetLanguage};

    for (BasicBlock* block : blocks) {
        NodeCell* cell = block->Operations().First();
        while (cell != nullptr) {
            Operation* operation = cell->Value()->AsOperation();
            if (operation == nullptr) {
                cell = cell->Next();
                continue;
            }

            if (IsGlobalMemory(operation->StorageKind())) {
                NodeCell* after = ReplaceGlobalMemoryWithStorage(state, block, cell, operation);
                if (after != nullptr) {
                    cell = after->Next();
                    continue;
                }

                gpuAccessor.Log("Failed to reserve storage buffer for global memory operation \"" +
                                IR::ToString(operation->Inst()) + "\".");
                NodeCell* next = cell->Next();
                if (operation->DestsCount() > 1) {
                    // Each word of a 64-bit result reads 0.
                    Operand* high = operation->GetDest(1);
                    operation->SetDest(operation->Dest());
                    operation->SetIndex(0);
                    cell->List()->AddAfter(cell, IrArena::New<Operation>(Instruction::Copy, high,
                                                                         std::initializer_list<Operand*>{Const(0)}));
                    next = cell->Next();
                }
                if (operation->Dest() != nullptr) {
                    operation->TurnInto(Instruction::Copy, Const(0));
                    operation->SetStorageKind(StorageKind::None);
                } else {
                    Utils::DeleteNode(cell, operation);
                }
                cell = next;
                continue;
            }

            if (operation->Inst() == Instruction::Store && (operation->StorageKind() == StorageKind::SharedMemory ||
                                                            operation->StorageKind() == StorageKind::LocalMemory)) {
                LsMemoryType type;
                Operand* baseOffset;
                std::int32_t constOffset;
                if (TryGetMemoryOffsets(operation, type, baseOffset, constOffset) && operation->SourcesCount() >= 3) {
                    Operand* value = operation->GetSource(operation->SourcesCount() - 1);
                    SearchResult result = FindUniqueBaseAddressCb(gts, block, value, false);
                    if (result.Found()) {
                        gts.AddMemoryTargetCb(type, baseOffset, constOffset, result.TargetWord(), result);
                    }
                }
            }

            cell = cell->Next();
        }
    }
}

} // namespace Shader::Translation::Optimizations
