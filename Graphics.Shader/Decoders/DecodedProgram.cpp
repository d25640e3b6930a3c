/*
 * Keeps the decoder's functions under two lookups: by start address, filled in the constructor,
 * and by id, which grows as functions are numbered. Both hold plain pointers, so ReleaseFunctions
 * empties them before it frees the arena, while the usage facts behind GetIoUsage stay readable.
 */
#include "Graphics.Shader/Decoders/DecodedProgram.h"

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"

#include <utility>

namespace Shader::Decoders {

DecodedProgram::DecodedProgram(DecodedFunction* mainFunction, std::vector<DecodedFunction*> functions,
                               Translation::AttributeUsage attributeUsage, Translation::FeatureFlags usedFeatures,
                               std::int32_t cb1DataSize, std::uint8_t clipDistancesWritten,
                               std::unique_ptr<Common::Arena> arena)
    : arena_(std::move(arena)), mainFunction_(mainFunction), functions_(std::move(functions)),
      attributeUsage_(std::move(attributeUsage)), usedFeatures_(usedFeatures), cb1DataSize_(cb1DataSize),
      clipDistancesWritten_(clipDistancesWritten) {
    functionsByAddress_.reserve(functions_.size());
    for (DecodedFunction* function : functions_) {
        // emplace keeps an existing entry, so of two functions with the same address the earlier
        // one is found.
        functionsByAddress_.emplace(function->Address(), function);
    }
}

DecodedProgram::~DecodedProgram() = default;

DecodedFunction* DecodedProgram::GetFunctionByAddress(std::uint64_t address) const {
    auto it = functionsByAddress_.find(address);
    return it == functionsByAddress_.end() ? nullptr : it->second;
}

std::int32_t DecodedProgram::AddFunctionAndSetId(DecodedFunction* function) {
    // The id is the list size before the append: the first function gets 0, the next 1, matching
    // the index GetFunctionById reads.
    const auto id = static_cast<std::int32_t>(functionsWithId_.size());
    functionsWithId_.push_back(function);
    function->SetId(id);
    return id;
}

DecodedFunction* DecodedProgram::GetFunctionById(std::int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= functionsWithId_.size()) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'id')");
    }
    return functionsWithId_[static_cast<std::size_t>(id)];
}

Translation::IoUsage DecodedProgram::GetIoUsage() const noexcept {
    return Translation::IoUsage(usedFeatures_, clipDistancesWritten_, attributeUsage_.UsedOutputAttributes());
}

void DecodedProgram::ReleaseFunctions() noexcept {
    mainFunction_ = nullptr;
    // Swapping with an empty temporary gives the storage back at once; clear() would keep the
    // capacity.
    std::vector<DecodedFunction*>().swap(functions_);
    std::unordered_map<std::uint64_t, DecodedFunction*>().swap(functionsByAddress_);
    std::vector<DecodedFunction*>().swap(functionsWithId_);
    // With a null arena this does nothing, and the functions live on with the caller.
    arena_.reset();
}

} // namespace Shader::Decoders
