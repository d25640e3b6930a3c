#pragma once

#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include <cstdint>
#include <vector>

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

    // Every buffer the address of the access may point into, as sorted target words.
    struct Candidates {
        std::vector<std::uint32_t> TargetWords;
        // Some were found behind a descriptor read at an offset computed at run time: the program
        // picks among them, so they are only candidates, and any of them may be left out.
        bool PickedAtRunTime = false;
        // Some descriptor read at a run-time offset reaches no word that can hold a base, so the
        // addresses computed that way lie in no candidate.
        bool PickedWithoutCandidate = false;
    };
    static Candidates CollectCandidates(GlobalToStorageContext& gts, IR::BasicBlock* block, IR::Operation* operation);

    // The helper takes both address words, then the access's data, and tries every candidate
    // buffer; an address outside all of them reads 0. False when a buffer cannot be reserved.
    static bool TryGenerateMultiTargetStorageOp(GlobalToStorageContext& gts, IR::Operation* operation,
                                                std::vector<std::uint32_t> targetWords, std::int32_t& functionId);
};

} // namespace Shader::Translation::Optimizations
