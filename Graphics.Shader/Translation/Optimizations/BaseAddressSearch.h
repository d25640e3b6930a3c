#pragma once

#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include <cstdint>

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

    // Follows the chain down from operand. With a block, every step looks through phis for the
    // value that reaches the block (as the base search does); without one, phis end the chain.
    static ConstantChain FollowConstantChain(IR::BasicBlock* block, IR::Operand* operand);

    // The location a load or store of local or shared memory reaches, when it is one the search
    // can tell apart from others.
    static bool TryGetMemoryOffsets(IR::Operation* operation, LsMemoryType& type, IR::Operand*& baseOffset,
                                    std::int32_t& constOffset);
};

} // namespace Shader::Translation::Optimizations
