#pragma once

#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include <cstdint>

namespace Shader::IR {
class BasicBlock;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// Generates the helper functions a global access becomes when it cannot become a storage buffer
// access in place: the storage access itself, and for an address that may point into one of
// several buffers, a range check of each candidate. Equal accesses share one helper.
class StorageOpGenerator {
public:
    // The helper takes the byte offset into the found buffer, then the access's data. False when
    // the buffer cannot be reserved.
    static bool TryGenerateSingleTargetStorageOp(GlobalToStorageContext& gts, IR::Operation* operation,
                                                 const SearchResult& result, std::int32_t& functionId);

    // The helper takes both address words, then the access's data, and tries every buffer the
    // address may come from; an address outside all of them reads 0. False when a buffer cannot be
    // reserved.
    static bool TryGenerateMultiTargetStorageOp(GlobalToStorageContext& gts, IR::BasicBlock* block,
                                                IR::Operation* operation, std::int32_t& functionId);
};

} // namespace Shader::Translation::Optimizations
