/*
 * Replaces accesses to global memory with accesses to storage buffers, found by tracing each
 * address back to a constant-buffer word that holds a buffer base. RunPass walks the blocks once,
 * rewriting an access either as a direct storage operation or as a call to a generated helper, and
 * recording buffer addresses that are stored to local or shared memory. Accesses whose buffer is
 * picked at run time are queued and rewritten after the walk, so the others reserve their buffers
 * first. An access that cannot be rewritten is logged and dropped.
 */
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/Optimizations/BaseAddressSearch.h"
#include "Graphics.Shader/Translation/Optimizations/GlobalMemoryAccess.h"
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"
#include "Graphics.Shader/Translation/Optimizations/StorageOpGenerator.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shader::Translation::Optimizations {

using IR::BasicBlock;
using IR::Instruction;
using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;

namespace {

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* Local() {
    return OperandHelper::Local();
}

NodeCell* InsertBefore(NodeCell* cell, Operation* operation) {
    return cell->List()->AddBefore(cell, operation);
}

// Places the operation directly before the given cell and returns its fresh result. Repeated calls
// with the same cell keep their order, so a later one can use the result of an earlier one.
Operand* InsertOp(NodeCell* cell, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = Local();
    InsertBefore(cell, IrArena::New<Operation>(inst, dest, sources));
    return dest;
}

NodeCell* GenerateInlineStorageOp(GlobalToStorageContext& gts, NodeCell* cell, Operation* operation, Operand* offset,
                                  const SearchResult& result) {
    std::int32_t binding;
    // The binding is reserved before anything is emitted here. On failure the access itself is
    // untouched, and null tells RunPass to drop it.
    if (!gts.Resources().TryGetStorageBufferBinding(result.SbCbSlot, result.SbCbOffset,
                                                    GlobalMemoryAccess::IsWrite(operation->Inst()), binding)) {
        return nullptr;
    }

    // The storage operation is indexed by 32-bit word while the offset counts bytes: byte 20 is
    // word 5.
    Operand* wordOffset = InsertOp(cell, Instruction::ShiftRightU32, {offset, Const(2)});

    std::vector<Operand*> sources{Const(binding), Const(0), wordOffset};
    // Sources 0 and 1 are the two address words, which the binding and word offset replace; the
    // data starts at source 2.
    for (std::int32_t index = 2; index < operation->SourcesCount(); index++) {
        sources.push_back(operation->GetSource(index));
    }

    Operation* storageOp;
    // A 64-bit compare-and-swap has two destinations and is recognised by its index, so both are
    // carried over. That constructor takes no storage kind, which is why it is set afterwards.
    if (GlobalMemoryAccess::IsWide(operation)) {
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
    // With an offset, the helper works on one known buffer and the offset takes the place of both
    // address words. A null offset means the helper has to choose among several buffers, so it
    // gets the original sources with the full address.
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

    if (GlobalMemoryAccess::IsWide(operation)) {
        // The helper returns the low word and hands the high word out through its out-argument,
        // which the call's second destination receives.
        Operation* call =
            IrArena::New<Operation>(Instruction::Call, 0, operation->Dests(), Operation::Operands(sources));
        NodeCell* callCell = InsertBefore(cell, call);
        Utils::DeleteNode(cell, operation);
        return callCell;
    }

    // The call writes a fresh local and the access turns into a copy of it, so the original
    // destination keeps its assigning operation. The storage kind is cleared because a copy no
    // longer touches global memory. The cell survives, so the walk can go on from it.
    if (operation->Dest() != nullptr) {
        Operand* result = Local();
        InsertBefore(cell, IrArena::New<Operation>(Instruction::Call, result, Operation::Operands(sources)));
        operation->TurnInto(Instruction::Copy, result);
        operation->SetStorageKind(StorageKind::None);
        return cell;
    }

    // Nothing receives a result, so the call replaces the access entirely and its own cell becomes
    // the point to go on from.
    NodeCell* callCell =
        InsertBefore(cell, IrArena::New<Operation>(Instruction::Call, nullptr, Operation::Operands(sources)));
    Utils::DeleteNode(cell, operation);
    return callCell;
}

bool CanUseInlineStorageOp(Operation* operation, TargetLanguage targetLanguage) {
    // The 8- and 16-bit kinds reach part of a word, while the inline form addresses whole words,
    // so they go through a helper.
    if (operation->StorageKind() != StorageKind::GlobalMemory) {
        return false;
    }
    // For targets other than SPIR-V, signed atomic minimum and maximum go through a helper as
    // well.
    return targetLanguage == TargetLanguage::Spirv ||
           (operation->Inst() != Instruction::AtomicMinS32 && operation->Inst() != Instruction::AtomicMaxS32);
}

// An access through a buffer the program picks at run time, rewritten once every other access of
// the function has its buffer.
struct PickedAccess {
    // The cell has to stay in its list until the queue is handled, as the replacement is inserted
    // in front of it.
    NodeCell* Cell;
    Operation* Access;
    // Each entry packs a constant-buffer slot in the low 16 bits and the word offset above it:
    // slot 2, offset 5 is 0x00050002.
    std::vector<std::uint32_t> TargetWords;
    bool WithoutCandidate;
};

// The cell after which the walk goes on, or null when the operation could not be rewritten.
NodeCell* ReplaceGlobalMemoryWithStorage(GlobalToStorageContext& gts, BasicBlock* block, NodeCell* cell,
                                         Operation* operation, std::vector<PickedAccess>& picked) {
    // Guards the source reads that follow: a load needs 2 sources, a store 3 and a 64-bit
    // compare-and-swap 6.
    if (operation->SourcesCount() < 2 + GlobalMemoryAccess::DataSourceCount(operation)) {
        return nullptr;
    }

    Operand* addressLow = operation->GetSource(0);
    SearchResult result = BaseAddressSearch::FindUniqueBaseAddressCb(gts, block, addressLow, true);

    if (!result.Found()) {
        StorageOpGenerator::Candidates candidates = StorageOpGenerator::CollectCandidates(gts, block, operation);
        if (candidates.PickedAtRunTime) {
            // The access stays as it is for now. Returning its own cell lets the walk step past it
            // as if it were done.
            picked.push_back({cell, operation, std::move(candidates.TargetWords), candidates.PickedWithoutCandidate});
            return cell;
        }
        std::int32_t functionId;
        // The address may come from any of several bases, so the helper is generated for all
        // candidates and compares at run time.
        if (!StorageOpGenerator::TryGenerateMultiTargetStorageOp(gts, operation, std::move(candidates.TargetWords),
                                                                 functionId)) {
            return nullptr;
        }
        return GenerateCallStorageOp(cell, operation, nullptr, functionId);
    }

    Operand* offset = result.Offset;

    if (gts.GpuAccessor().QueryHasUnalignedStorageBuffer()) {
        // The host binds the buffer from an aligned address below the base, so the offset is
        // taken from there, whatever was added to the base.
        std::int32_t alignment = gts.GpuAccessor().QueryHostStorageBufferOffsetAlignment();
        Operand* baseAddrLow = OperandHelper::ConstantBuffer(result.SbCbSlot, result.SbCbOffset);
        Operand* alignMask = Const(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(alignment)));
        // With an alignment of 16 the mask is 0xFFFFFFF0 and a base of 0x1008 is cut to 0x1000.
        // The mask relies on the alignment being a power of two.
        Operand* baseAddrTrunc = InsertOp(cell, Instruction::BitwiseAnd, {baseAddrLow, alignMask});
        // Continuing the example, address 0x1010 gives offset 0x10, although it lies only 8 bytes
        // above the base. The full address already contains any constant part, so ConstOffset must
        // not be added again in this case.
        offset = InsertOp(cell, Instruction::Subtract, {addressLow, baseAddrTrunc});
    } else if (result.ConstOffset != 0) {
        // The search returns the constant part of the address separately, so it has to be added
        // back; a zero needs no operation.
        offset = InsertOp(cell, Instruction::Add, {offset, Const(result.ConstOffset)});
    }

    if (CanUseInlineStorageOp(operation, gts.Language())) {
        return GenerateInlineStorageOp(gts, cell, operation, offset, result);
    }

    std::int32_t functionId;
    if (!StorageOpGenerator::TryGenerateSingleTargetStorageOp(gts, operation, result, functionId)) {
        return nullptr;
    }
    return GenerateCallStorageOp(cell, operation, offset, functionId);
}

void LogReserveFailure(GlobalToStorageContext& gts, Operation* operation) {
    gts.GpuAccessor().Log("Failed to reserve storage buffer for global memory operation \"" +
                          IR::ToString(operation->Inst()) + "\".");
}

// An access that could not be rewritten is dropped: a load or atomic reads 0, a store does
// nothing. Returns the cell the walk goes on with.
NodeCell* DropGlobalAccess(NodeCell* cell, Operation* operation) {
    // Read before the access can be deleted, since a deleted cell can no longer lead to its
    // neighbour.
    NodeCell* next = cell->Next();
    if (operation->DestsCount() > 1) {
        // Each word of a 64-bit result reads 0.
        Operand* high = operation->GetDest(1);
        // The high operand was fetched above because this call rewrites the destinations, leaving
        // the low word for the copy below.
        operation->SetDest(operation->Dest());
        operation->SetIndex(0);
        cell->List()->AddAfter(
            cell, IrArena::New<Operation>(Instruction::Copy, high, std::initializer_list<Operand*>{Const(0)}));
        // Read again because a cell was just added behind this one; the walk then visits the new
        // copy and passes over it.
        next = cell->Next();
    }
    if (operation->Dest() != nullptr) {
        operation->TurnInto(Instruction::Copy, Const(0));
        operation->SetStorageKind(StorageKind::None);
    } else {
        Utils::DeleteNode(cell, operation);
    }
    return next;
}

// The candidates of a buffer picked at run time come after the buffers the function surely uses,
// and take only the storage buffers that remain; an address in a candidate left out reads 0.
void ReplacePickedAccess(GlobalToStorageContext& gts, PickedAccess& access) {
    Operation* operation = access.Access;
    if (access.WithoutCandidate) {
        gts.GpuAccessor().Log("Failed to find storage buffer for global memory operation \"" +
                              IR::ToString(operation->Inst()) +
                              "\": no candidate descriptor word was found for its run-time offset.");
    }
    // With no candidate at all there is nothing to reserve, so the access is dropped without the
    // reservation message.
    if (access.TargetWords.empty()) {
        DropGlobalAccess(access.Cell, operation);
        return;
    }
    const bool write = GlobalMemoryAccess::IsWrite(operation->Inst());
    std::vector<std::uint32_t> reserved;
    for (std::uint32_t targetWord : access.TargetWords) {
        std::int32_t binding;
        // Unpacks slot and offset from the target word. A candidate that gets no binding is left
        // out, and the others are still tried.
        if (gts.Resources().TryGetStorageBufferBinding(static_cast<std::int32_t>(targetWord & 0xFFFF),
                                                       static_cast<std::int32_t>(targetWord >> 16), write, binding)) {
            reserved.push_back(targetWord);
        }
    }
    if (reserved.size() != access.TargetWords.size()) {
        gts.GpuAccessor().Log("Storage buffers left out of global memory operation \"" +
                              IR::ToString(operation->Inst()) +
                              "\": " + Common::StringFormat::UDec(access.TargetWords.size() - reserved.size()) +
                              " of the " + Common::StringFormat::UDec(access.TargetWords.size()) +
                              " its address may point into have no storage buffer left.");
    }
    std::int32_t functionId;
    // The order of the two tests matters: the helper is generated only when at least one buffer
    // was reserved.
    if (reserved.empty() ||
        !StorageOpGenerator::TryGenerateMultiTargetStorageOp(gts, operation, std::move(reserved), functionId)) {
        LogReserveFailure(gts, operation);
        DropGlobalAccess(access.Cell, operation);
        return;
    }
    // The returned cell is not needed, because the walk over the blocks has already ended.
    GenerateCallStorageOp(access.Cell, operation, nullptr, functionId);
}

// A buffer address stored to local or shared memory is remembered, so that an access through the
// address read back from there still finds its buffer.
void RecordStoredAddress(GlobalToStorageContext& gts, BasicBlock* block, Operation* operation) {
    LsMemoryType type;
    Operand* baseOffset;
    std::int32_t constOffset;
    // Applies only when the memory address splits into a base operand and a constant offset. These
    // two and the memory type form the key under which the buffer is remembered.
    if (BaseAddressSearch::TryGetMemoryOffsets(operation, type, baseOffset, constOffset) &&
        operation->SourcesCount() >= 3) {
        // The stored value is the last source of the store, whatever number of address sources
        // comes before it.
        Operand* value = operation->GetSource(operation->SourcesCount() - 1);
        SearchResult result = BaseAddressSearch::FindUniqueBaseAddressCb(gts, block, value, false);
        if (result.Found()) {
            gts.AddMemoryTargetCb(type, baseOffset, constOffset, result.TargetWord(), result);
        }
    }
}

} // namespace

void GlobalToStorage::RunPass(HelperFunctionManager& hfm, std::span<BasicBlock* const> blocks,
                              ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                              TargetLanguage targetLanguage) {
    // One context serves all the blocks, so an address recorded in one block can be found from
    // another.
    GlobalToStorageContext gts(hfm, resourceManager, gpuAccessor, targetLanguage);
    std::vector<PickedAccess> picked;

    // An address store is recorded only when the walk reaches it, so the order of the blocks
    // decides which accesses can make use of it.
    for (BasicBlock* block : blocks) {
        NodeCell* cell = block->Operations().First();
        while (cell != nullptr) {
            Operation* operation = cell->Value()->AsOperation();
            if (operation == nullptr) {
                cell = cell->Next();
                continue;
            }

            if (GlobalMemoryAccess::IsGlobalMemory(operation->StorageKind())) {
                NodeCell* after = ReplaceGlobalMemoryWithStorage(gts, block, cell, operation, picked);
                if (after != nullptr) {
                    // Goes on behind the replacement, so the operations just inserted are not
                    // visited again.
                    cell = after->Next();
                    continue;
                }

                LogReserveFailure(gts, operation);
                // DropGlobalAccess already returns the next cell to visit, unlike the rewrite
                // above, whose result still has to be advanced.
                cell = DropGlobalAccess(cell, operation);
                continue;
            }

            if (operation->Inst() == Instruction::Store && (operation->StorageKind() == StorageKind::SharedMemory ||
                                                            operation->StorageKind() == StorageKind::LocalMemory)) {
                // The store itself stays unchanged; only the origin of its value is noted.
                RecordStoredAddress(gts, block, operation);
            }

            cell = cell->Next();
        }
    }

    // Runs last so that optional candidates cannot take bindings from buffers that are certain to
    // be used. Queue order matters too, since earlier entries reserve first.
    for (PickedAccess& access : picked) {
        ReplacePickedAccess(gts, access);
    }
}

} // namespace Shader::Translation::Optimizations
