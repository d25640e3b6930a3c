/*
 * Backs two lookups of the global memory rewrite: whether a helper for an equal access already
 * exists, and which constant-buffer word a local or shared memory location got its address from.
 * Each is filled by an Add method and read by a TryGet method, so an address is found only if its
 * store was recorded before the lookup. Helpers are matched by a linear scan, locations through a
 * hash of operand pointer, constant offset and memory type.
 */
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"

#include <functional>
#include <utility>

namespace Shader::Translation::Optimizations {

std::int32_t GlobalToStorageContext::AddFunction(IR::Operation* operation, bool isMultiTarget,
                                                 std::vector<std::uint32_t> targetWords, IR::Function* function) {
    std::int32_t functionId = hfm_.AddFunction(function);
    entries_.push_back({std::move(targetWords), functionId, operation->Inst(), operation->Index(),
                        operation->StorageKind(), isMultiTarget});
    return functionId;
}

bool GlobalToStorageContext::TryGetFunctionId(IR::Operation* operation, bool isMultiTarget,
                                              const std::vector<std::uint32_t>& targetWords,
                                              std::int32_t& functionId) const {
    for (const Entry& entry : entries_) {
        // The target words are compared in order, so {A, B} and {B, A} count as different helpers;
        // reuse depends on the caller listing them in one fixed order.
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

void GlobalToStorageContext::AddMemoryTargetCb(LsMemoryType type, IR::Operand* baseOffset, std::int32_t constOffset,
                                               std::uint32_t targetWord, const SearchResult& result) {
    std::vector<Target>& targets = memoryTargets_[LsKey{baseOffset, constOffset, type}];
    for (Target& target : targets) {
        if (target.Word != targetWord) {
            continue;
        }
        const SearchResult& stored = target.Result;
        // Once the offset is cleared it stays null, whatever is recorded later: storing x + 0 and
        // then x + 4 for one word keeps only the slot and the word offset.
        if (stored.Offset != nullptr && (stored.Offset != result.Offset || stored.ConstOffset != result.ConstOffset)) {
            // The same buffer with different offsets: the buffer is still known, the offset no longer.
            target.Result = SearchResult{nullptr, stored.SbCbSlot, stored.SbCbOffset, 0};
        }
        return;
    }
    targets.push_back({targetWord, result});
}

bool GlobalToStorageContext::TryGetMemoryTargetCb(LsMemoryType type, IR::Operand* baseOffset, std::int32_t constOffset,
                                                  SearchResult& result) const {
    auto it = memoryTargets_.find(LsKey{baseOffset, constOffset, type});
    // On failure result keeps its old contents, unlike functionId above, which is zeroed.
    if (it == memoryTargets_.end() || it->second.size() != 1 || !it->second[0].Result.Found()) {
        return false;
    }
    result = it->second[0].Result;
    return true;
}

std::size_t GlobalToStorageContext::LsKeyHash::operator()(const LsKey& key) const noexcept {
    std::size_t hash = std::hash<const IR::Operand*>()(key.BaseOffset);
    hash = hash * 31 + std::hash<std::int32_t>()(key.ConstOffset);
    return hash * 31 + static_cast<std::size_t>(key.Type);
}

} // namespace Shader::Translation::Optimizations
