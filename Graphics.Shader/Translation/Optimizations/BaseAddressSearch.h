#pragma once

#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include <cstdint>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// A run of constant additions and subtractions, as compilers leave them when they build an
// address in several steps: (base + x + 8) - 5, or base + 16 in one instruction and + 4 in the next.
struct ConstantChain {
    IR::Operand* Start = nullptr;    // the operand the constants are added to
    IR::Operand* Constant = nullptr; // the constant operand of a chain of one addition, else none
    std::int32_t Sum = 0;            // all constants, wrapping like the 32-bit address arithmetic
    std::int32_t Links = 0;
    // Some step took the value a phi passes on in place of the phi (see Utils::FindLastOperation).
    bool ThroughPhi = false;
};

// What following a descriptor read at a run-time offset gave.
enum class RuntimeOffsetSearch {
    NotFollowed, // the address's base is not read that way, or the offset is not understood
    NoCandidate, // no word the offset reaches can hold a base: all odd, or past the buffer's end
    Candidates,  // the words it reaches were appended
};

// Traces the address of a global access back to the constant-buffer word the driver keeps a
// buffer's base address in: through phis, constant offsets, and values stored to local or shared
// memory and read back (which the context remembers).
class BaseAddressSearch {
public:
    // The buffer the address points into, or a result that is not Found(). With offsetRequired,
    // a buffer whose offset is no longer known does not count.
    static SearchResult FindUniqueBaseAddressCb(GlobalToStorageContext& gts, IR::BasicBlock* block,
                                                IR::Operand* address, bool offsetRequired);

    // For an address whose base is read from a constant buffer at an offset computed at run time
    // (an array of buffers indexed by a register): appends the target word of every descriptor
    // that offset can reach, as far as the index is bounded by the program, else up to as many as
    // a shader may have storage buffers, within the constant buffer.
    static RuntimeOffsetSearch FindRuntimeOffsetCandidates(GlobalToStorageContext& gts, IR::Operand* address,
                                                           std::vector<std::uint32_t>& targetWords);

    // Follows the chain down from operand. With a block, every step looks through phis for the
    // value that reaches the block (as the base search does); without one, phis end the chain.
    static ConstantChain FollowConstantChain(IR::BasicBlock* block, IR::Operand* operand);

    // The location a load or store of local or shared memory reaches, when it is one the search
    // can tell apart from others.
    static bool TryGetMemoryOffsets(IR::Operation* operation, LsMemoryType& type, IR::Operand*& baseOffset,
                                    std::int32_t& constOffset);
};

} // namespace Shader::Translation::Optimizations
