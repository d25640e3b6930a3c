/*
 * Builds the helper functions that carry out a global memory access on storage buffers.
 * CollectCandidates walks back from the address to the constant buffer words that may hold its
 * base. The single-target generator emits the access for one known buffer, while the multi-target
 * one chains a range check and an access per candidate and ends with a fallback result. Both first
 * ask the context for an existing helper, then emit into a fresh EmitterContext, turn its
 * operations into a function and register that under an id. A buffer that cannot be reserved ends
 * generation before a function is registered.
 */
#include "Graphics.Shader/Translation/Optimizations/StorageOpGenerator.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/BaseAddressSearch.h"
#include "Graphics.Shader/Translation/Optimizations/GlobalMemoryAccess.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::InstructionExtensions;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;
using IR::StorageKind;
using Insts = EmitterContextInsts;

namespace {

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* Arg(std::int32_t index) {
    return OperandHelper::Argument(index);
}

bool IsLocal(Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

// The label takes the place of the destination and there are no sources. A jump to it may be
// emitted earlier or later: the compare-and-swap loop marks its label first, while the range check
// branches to a label that is marked only after the access.
void MarkLabel(EmitterContext& context, Operand* label) {
    context.Add(IrArena::New<Operation>(Instruction::MarkLabel, label, std::initializer_list<Operand*>{}));
}

void ReturnNoValue(EmitterContext& context) {
    context.Add(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));
}

// Emits a read-modify-write loop for updates with no direct atomic. It loads the word, lets
// makeValue emit the new value from it, and stores that only if the word still holds what was
// loaded; otherwise it goes round again. makeValue is called once here, but the code it emits sits
// inside the loop and runs on each retry, so it must compute from the operand it is given.
template <typename MakeValue>
Operand* GenerateAtomicCasLoop(EmitterContext& context, Operand* wordOffset, std::int32_t binding,
                               MakeValue makeValue) {
    Operand* loop = OperandHelper::Label();
    MarkLabel(context, loop);
    Operand* oldValue = Insts::Load(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset);
    Operand* newValue = makeValue(oldValue);
    Operand* actual = Insts::AtomicCompareAndSwap(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset,
                                                  oldValue, newValue);
    // The swap yields what memory held at that moment. If 7 was loaded but another invocation had
    // made it 9, then 9 != 7 and the loop starts over from a new load.
    Operand* retry = Insts::ICompareNotEqual(context, actual, oldValue);
    Insts::BranchIfTrue(context, loop, retry);
    // The value before the update is returned, as the direct atomics do, so callers can treat both
    // forms alike.
    return oldValue;
}

// The data operands of a helper's access: compare and value of a compare-and-swap (the high words
// only on 64 bits), or the value alone.
struct StorageOpData {
    // Operands stay null when the access has no such data; a load leaves all four null.
    Operand* Compare = nullptr;
    Operand* Value = nullptr;
    Operand* CompareHigh = nullptr;
    Operand* ValueHigh = nullptr;
    // Selects the 64-bit compare-and-swap, the one case in which the high words are set.
    bool Wide = false;
};

// Emits the storage access of one buffer at a byte offset. False when the buffer cannot be
// reserved; produced is the access's value (null for a store).
bool TryGenerateStorageOp(ResourceManager& resourceManager, TargetLanguage targetLanguage, EmitterContext& context,
                          Instruction inst, StorageKind storageKind, Operand* byteOffset, const StorageOpData& data,
                          const SearchResult& result, Operand*& produced, Operand*& producedHigh) {
    // Cleared before anything can fail, because callers test both for null to decide whether there
    // is something to return or copy out.
    produced = nullptr;
    producedHigh = nullptr;
    std::int32_t binding;
    // The reservation is told whether this access writes. It comes before any code is emitted
    // here, so a refusal leaves the context as this function found it.
    if (!resourceManager.TryGetStorageBufferBinding(result.SbCbSlot, result.SbCbOffset,
                                                    GlobalMemoryAccess::IsWrite(inst), binding)) {
        return false;
    }

    // The buffer is addressed in 32-bit words: byte offset 13 gives word 3. The remaining bits of
    // the byte offset matter only to 8-bit and 16-bit accesses, which derive a bit offset from
    // them.
    Operand* wordOffset = Insts::ShiftRightU32(context, byteOffset, Const(2));
    constexpr StorageKind Sb = StorageKind::StorageBuffer;
    Operand* compare = data.Compare;
    Operand* value = data.Value;

    // Handled ahead of the instruction switch, since this form yields two result words and takes
    // its operands in pairs of low and high.
    if (data.Wide) {
        Operand* const address[] = {Const(binding), Const(0), wordOffset};
        std::tie(produced, producedHigh) =
            Insts::AtomicCompareAndSwap64(context, Sb, address, {compare, data.CompareHigh}, {value, data.ValueHigh});
        return true;
    }

    if (InstructionExtensions::IsAtomic(inst)) {
        // The atomics below work on a whole word and would change the neighbouring bytes of a
        // narrower value, so such a combination is rejected.
        if (GlobalMemoryAccess::IsSmallGlobalMemory(storageKind)) {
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
            // Signed minimum is emitted directly for SPIR-V; other target languages get a
            // compare-and-swap loop. The unsigned form has no such split.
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
            // Same split by target language as for the signed minimum.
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
        // Every atomic not named above ends here as an XOR, so a new atomic instruction needs its
        // own case.
        default:
            produced = Insts::AtomicXor(context, Sb, binding, Const(0), wordOffset, value);
            break;
        }
        return true;
    }

    if (inst == Instruction::Store) {
        std::int32_t bitSize = 32;
        // Signedness plays no part in a store: S8 and U8 both write the same 8 bits, and S16 and
        // U16 the same 16.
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
            // Storing 0xAB at bit offset 8 into 0x11223344 gives 0x1122AB44; if another invocation
            // changed the word meanwhile, the insert is redone on the new word. The old value the
            // loop returns is dropped, so produced stays null as for a full store.
            GenerateAtomicCasLoop(context, wordOffset, binding, [&](Operand* memValue) {
                return Insts::BitfieldInsert(context, memValue, value, bitOffset, Const(bitSize));
            });
        }
        return true;
    }

    // The whole word is loaded at any size, and narrower kinds then cut their part out of it.
    Operand* loaded = Insts::Load(context, Sb, binding, Const(0), wordOffset);
    if (GlobalMemoryAccess::IsSmallGlobalMemory(storageKind)) {
        Operand* bitOffset = HelperFunctionManager::GetBitOffset(context, byteOffset);
        switch (storageKind) {
        case StorageKind::GlobalMemoryS8: {
            // The extraction does the sign extension. With 0x0000FF00 and bit offset 8 the shift
            // gives 0xFF, and extracting 8 signed bits gives -1; the unsigned case below would
            // give 255.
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
        // Reached by U16, the small kind without a case of its own. The mask clears whatever lies
        // above the 16 bits.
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

// The name shows the access size and the buffers it touches: an unsigned byte access with
// candidate word 0x00080002 gets the suffix "U8Multi_c2o8", the slot from the low half and the
// offset from the high half.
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
    // The operations must be complete by now, as the flow graph is built from what the context
    // holds at this point. The graph is local, so its blocks are moved into the function.
    ControlFlowGraph graph = ControlFlowGraph::Create(context.Operations());
    return IrArena::New<IR::Function>(std::move(graph.Blocks()), std::move(name), returnsValue, inCount, outCount);
}

// The helper's arguments after the address ones, from the argument first on.
StorageOpData GetStorageOpData(const Operation* operation, std::int32_t first) {
    StorageOpData data;
    // The order of arguments here is the calling convention of the helper, and the code that
    // builds the call has to pass them the same way. With first = 1, a wide access reads compare
    // from 1 and 2 and value from 3 and 4. The wide test comes first because a wide access needs
    // both high words, which the plain compare-and-swap branch would not set.
    if (GlobalMemoryAccess::IsWide(operation)) {
        data.Wide = true;
        data.Compare = Arg(first);
        data.CompareHigh = Arg(first + 1);
        data.Value = Arg(first + 2);
        data.ValueHigh = Arg(first + 3);
    } else if (operation->Inst() == Instruction::AtomicCompareAndSwap) {
        data.Compare = Arg(first);
        data.Value = Arg(first + 1);
    } else if (GlobalMemoryAccess::DataSourceCount(operation) == 1) {
        data.Value = Arg(first);
    }
    return data;
}

// Keeps a buffer reached through several phi sources from being range-checked more than once.
void AddTargetWord(std::vector<std::uint32_t>& targetWords, std::uint32_t word) {
    if (std::find(targetWords.begin(), targetWords.end(), word) == targetWords.end()) {
        targetWords.push_back(word);
    }
}

// Null for anything but a local variable assigned by a phi, so callers can pass the end of a
// constant chain without checking it.
PhiNode* AssigningPhi(Operand* operand) {
    if (!IsLocal(operand) || operand->AsgOp() == nullptr) {
        return nullptr;
    }
    return operand->AsgOp()->AsPhi();
}

} // namespace

// The one buffer the base search finds, or the ones found behind the sources of the phis the
// address is taken from; where the search finds none, the descriptors an offset computed at run
// time can reach.
StorageOpGenerator::Candidates StorageOpGenerator::CollectCandidates(GlobalToStorageContext& gts, BasicBlock* block,
                                                                     Operation* operation) {
    Operand* addressLow = operation->GetSource(0);
    Candidates candidates;
    std::vector<std::uint32_t>& targetWords = candidates.TargetWords;
    std::vector<PhiNode*> phis;
    // Looked up only, never iterated.
    std::unordered_set<PhiNode*> visited;

    // Both flags only ever go from false to true: one source picked at run time marks the whole
    // candidate set, whatever the other sources turn out to be.
    auto addPicked = [&](Operand* address) {
        const RuntimeOffsetSearch search = BaseAddressSearch::FindRuntimeOffsetCandidates(gts, address, targetWords);
        candidates.PickedAtRunTime = candidates.PickedAtRunTime || search != RuntimeOffsetSearch::NotFollowed;
        candidates.PickedWithoutCandidate =
            candidates.PickedWithoutCandidate || search == RuntimeOffsetSearch::NoCandidate;
    };

    // The candidates' ranges are checked at run time, so constants added after a phi do not matter.
    PhiNode* addressPhi = AssigningPhi(BaseAddressSearch::FollowConstantChain(nullptr, addressLow).Start);

    // An address that comes from a phi seeds the worklist below. Otherwise the list stays empty,
    // the loop does nothing, and the result is what this branch finds.
    if (addressPhi != nullptr) {
        phis.push_back(addressPhi);
        visited.insert(addressPhi);
    } else {
        SearchResult result = BaseAddressSearch::FindUniqueBaseAddressCb(gts, block, addressLow, false);
        if (result.Found()) {
            targetWords.push_back(result.TargetWord());
        } else {
            addPicked(addressLow);
        }
    }

    // Walks by index because the body may append to phis, which can reallocate the vector and
    // would invalidate iterators.
    for (std::size_t position = 0; position < phis.size(); position++) {
        PhiNode* phi = phis[position];
        for (const PhiNode::PhiSource& source : phi->Sources()) {
            // The search starts in the block the value arrives from, not in the block of the
            // access, as that is where this source is the one taken.
            SearchResult result = BaseAddressSearch::FindUniqueBaseAddressCb(gts, source.Block, source.Operand, false);
            if (result.Found()) {
                AddTargetWord(targetWords, result.TargetWord());
                continue;
            }
            PhiNode* sourcePhi = AssigningPhi(BaseAddressSearch::FollowConstantChain(nullptr, source.Operand).Start);
            // The insert doubles as the test for a first visit. In a loop a phi can feed itself
            // through another phi; it is then already in the set and is not queued again, so the
            // walk ends.
            if (sourcePhi != nullptr && visited.insert(sourcePhi).second) {
                phis.push_back(sourcePhi);
            } else if (sourcePhi == nullptr) {
                // Only a source with no phi behind it goes to the run-time search. A phi seen
                // before needs nothing more, since its sources are handled when its own turn
                // comes.
                addPicked(source.Operand);
            }
        }
    }

    // The order of discovery depends on the phi layout. Sorting gives the same set of buffers the
    // same list, which the helper lookup, the function name and the order of range checks are all
    // based on.
    std::sort(targetWords.begin(), targetWords.end());
    return candidates;
}

namespace {

// One candidate buffer of a multi-target helper: the access and the return when the address lies
// inside the buffer, else a jump on to the next candidate. False when the buffer cannot be reserved.
bool TryGenerateTargetAccess(GlobalToStorageContext& gts, EmitterContext& context, Operation* operation,
                             std::uint32_t targetWord, const StorageOpData& data, std::int32_t inArgumentsCount,
                             bool returnsValue) {
    // Unpacks the target word: 0x00100003 means slot 3, offset 16.
    SearchResult result{nullptr, static_cast<std::int32_t>(targetWord & 0xFFFF),
                        static_cast<std::int32_t>(targetWord >> 16), 0};

    // The descriptor is read as consecutive words: the low half of the base, the high half, then
    // the size in bytes.
    Operand* baseAddrLow = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset);
    Operand* baseAddrHigh = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset + 1);
    Operand* size = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset + 2);

    // One unsigned compare covers both ends of the range, because an address below the base wraps
    // to a large offset. Example: base 0x1_FFFFFF00, size 0x200, address 0x2_00000010. The low
    // words give offset 0x110, which is below the size, with a borrow of -1; the high word 2
    // becomes 1 and equals that of the base, so the address is inside.
    Operand* offset = Insts::ISubtract(context, Arg(0), baseAddrLow);
    Operand* borrow = Insts::ICompareLessUnsigned(context, Arg(0), baseAddrLow);
    Operand* inRangeLow = Insts::ICompareLessUnsigned(context, offset, size);
    // The borrow is -1 when the low word wrapped, so adding it subtracts one from the high word.
    Operand* addrHighBorrowed = Insts::IAdd(context, Arg(1), borrow);
    Operand* inRangeHigh = Insts::ICompareEqual(context, addrHighBorrowed, baseAddrHigh);
    // Comparisons yield -1 or 0, so a bitwise AND of the two serves as a logical one.
    Operand* inRange = Insts::BitwiseAnd(context, inRangeLow, inRangeHigh);

    Operand* skip = OperandHelper::Label();
    Insts::BranchIfFalse(context, skip, inRange);

    std::int32_t alignment = gts.GpuAccessor().QueryHostStorageBufferOffsetAlignment();
    // Negating a power of two gives a mask that clears the bits below it: alignment 16 gives
    // 0xFFFFFFF0. The subtraction is done unsigned, where wrapping is well defined.
    Operand* alignMask = Const(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(alignment)));
    Operand* baseAddrTrunc = Insts::BitwiseAnd(context, baseAddrLow, alignMask);
    // The access counts from the base rounded down to the host alignment, unlike the range check,
    // which uses the exact base. With base 0x1234, alignment 16 and address 0x1238 the check sees
    // 4, but the access goes to byte 8.
    Operand* byteOffset = Insts::ISubtract(context, Arg(0), baseAddrTrunc);

    Operand* produced;
    Operand* producedHigh;
    if (!TryGenerateStorageOp(gts.Resources(), gts.Language(), context, operation->Inst(), operation->StorageKind(),
                              byteOffset, data, result, produced, producedHigh)) {
        // At this point the branch to skip has been emitted but its label has not been marked, so
        // the caller has to drop the whole context.
        return false;
    }
    if (producedHigh != nullptr) {
        // The out argument is numbered right after the in arguments. It has to be written before
        // the return, which ends the helper.
        Insts::Copy(context, Arg(inArgumentsCount), producedHigh);
    }
    // A reduction without a destination calls a helper that returns nothing, though the
    // atomic itself yields the old value.
    if (returnsValue && produced != nullptr) {
        Insts::Return(context, produced);
    } else {
        ReturnNoValue(context);
    }

    // Follows the return, so only an address outside this buffer gets here and goes on to the next
    // candidate or to the fallback.
    MarkLabel(context, skip);
    return true;
}

} // namespace

bool StorageOpGenerator::TryGenerateSingleTargetStorageOp(GlobalToStorageContext& gts, Operation* operation,
                                                          const SearchResult& result, std::int32_t& functionId) {
    std::vector<std::uint32_t> targetWords{result.TargetWord()};
    // Looked up before anything is emitted; a hit sets functionId and no new helper is built.
    if (gts.TryGetFunctionId(operation, false, targetWords, functionId)) {
        return true;
    }

    Instruction inst = operation->Inst();
    // One address argument, the byte offset, comes before the data, hence the data starts at
    // argument 1.
    std::int32_t inArgumentsCount = 1 + GlobalMemoryAccess::DataSourceCount(operation);
    StorageOpData data = GetStorageOpData(operation, 1);

    EmitterContext context;
    Operand* produced;
    Operand* producedHigh;
    if (!TryGenerateStorageOp(gts.Resources(), gts.Language(), context, inst, operation->StorageKind(), Arg(0), data,
                              result, produced, producedHigh)) {
        functionId = 0;
        return false;
    }
    if (producedHigh != nullptr) {
        Insts::Copy(context, Arg(inArgumentsCount), producedHigh);
    }
    // The return type follows what the access produces, not whether the operation has a
    // destination: an atomic helper returns the old value even if the operation ignores it. The
    // multi-target helper decides this by the destination instead.
    if (produced != nullptr) {
        Insts::Return(context, produced);
    } else {
        ReturnNoValue(context);
    }

    IR::Function* function = MakeFunction(context, GetFunctionName(operation, false, targetWords), produced != nullptr,
                                          inArgumentsCount, data.Wide ? 1 : 0);
    // The target words are moved away only here, after the lookup and the function name have used
    // them.
    functionId = gts.AddFunction(operation, false, std::move(targetWords), function);
    return true;
}

bool StorageOpGenerator::TryGenerateMultiTargetStorageOp(GlobalToStorageContext& gts, Operation* operation,
                                                         std::vector<std::uint32_t> targetWords,
                                                         std::int32_t& functionId) {
    // An empty list is logged but is not a failure. The helper is still made, without a range
    // check, and consists of the fallback alone.
    if (targetWords.empty()) {
        gts.GpuAccessor().Log("Failed to find storage buffer for global memory operation \"" +
                              IR::ToString(operation->Inst()) + "\".");
    }

    if (gts.TryGetFunctionId(operation, true, targetWords, functionId)) {
        return true;
    }

    // Both address words come first, so the data starts at argument 2.
    std::int32_t inArgumentsCount = 2 + GlobalMemoryAccess::DataSourceCount(operation);
    StorageOpData data = GetStorageOpData(operation, 2);

    const bool returnsValue = operation->Dest() != nullptr;

    EmitterContext context;
    // Candidates are tested in list order and a match returns at once, so where two buffers
    // overlap the earlier word wins.
    for (std::uint32_t targetWord : targetWords) {
        if (!TryGenerateTargetAccess(gts, context, operation, targetWord, data, inArgumentsCount, returnsValue)) {
            functionId = 0;
            return false;
        }
    }

    // An address outside every buffer reads 0, on 64 bits too.
    if (data.Wide) {
        // Reached when no candidate matched. The high word leaves through the out argument, which
        // would otherwise stay unset on this path.
        Insts::Copy(context, Arg(inArgumentsCount), Const(0));
    }
    if (returnsValue) {
        Insts::Return(context, Const(0));
    } else {
        ReturnNoValue(context);
    }

    IR::Function* function = MakeFunction(context, GetFunctionName(operation, true, targetWords), returnsValue,
                                          inArgumentsCount, data.Wide ? 1 : 0);
    functionId = gts.AddFunction(operation, true, std::move(targetWords), function);
    return true;
}

} // namespace Shader::Translation::Optimizations
