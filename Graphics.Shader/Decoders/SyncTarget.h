#pragma once

#include <cstdint>

namespace Shader::Decoders {

struct PushOpInfo;

// One push that a block's final BRK, CONT or SYNC consumes.
struct SyncTarget {
    PushOpInfo* PushOp = nullptr;
    // The number of entries the block's map held before this one: the value the push writes
    // into the popping block's local so that the pop knows where to return.
    std::int32_t PushOpId = 0;
};

} // namespace Shader::Decoders
