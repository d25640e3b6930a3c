#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Decoders/SyncTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shader::Decoders {

struct PushOpInfo;

// A basic block of decoded code, identified by its start address. Blocks reference each other
// by pointer, so they are arena-allocated and never move.
class Block {
public:
    explicit Block(std::uint64_t address) noexcept : address_(address) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    std::uint64_t Address() const noexcept { return address_; }

    // Exclusive: the address after the last word that filling consumed (0 until filled).
    std::uint64_t EndAddress() const noexcept { return endAddress_; }
    void SetEndAddress(std::uint64_t address) noexcept { endAddress_ = address; }

    std::vector<Block*>& Predecessors() noexcept { return predecessors_; }
    const std::vector<Block*>& Predecessors() const noexcept { return predecessors_; }

    // When the block falls through, the fall-through successor is at index 0.
    std::vector<Block*>& Successors() noexcept { return successors_; }
    const std::vector<Block*>& Successors() const noexcept { return successors_; }

    std::vector<InstOp>& OpCodes() noexcept { return opCodes_; }
    const std::vector<InstOp>& OpCodes() const noexcept { return opCodes_; }

    // The block's SSY, PBK and PCNT instructions in address order.
    std::vector<PushOpInfo*>& PushOpCodes() noexcept { return pushOpCodes_; }
    const std::vector<PushOpInfo*>& PushOpCodes() const noexcept { return pushOpCodes_; }

    // Push instruction address -> the push that the block's final pop consumes.
    Common::InsertionOrderedMap<std::uint64_t, SyncTarget>& SyncTargets() noexcept { return syncTargets_; }
    const Common::InsertionOrderedMap<std::uint64_t, SyncTarget>& SyncTargets() const noexcept { return syncTargets_; }

    // Moves everything from rightBlock's start address on into rightBlock, which then follows
    // this block as its only successor. Fails with ArgumentException when no instruction of
    // this block starts at or after that address.
    void Split(Block* rightBlock);

    // The last instruction, or the all-zero InstOp when the block is empty.
    InstOp GetLastOp() const noexcept;

    // Control can continue at the end address: the block has instructions and does not end in
    // an unconditional branch.
    bool HasNext() const noexcept;

    // Index of the instruction at the address, or the last probed index when none starts
    // there (0 for an empty list).
    static std::size_t BinarySearch(const std::vector<InstOp>& opCodes, std::uint64_t address) noexcept;

private:
    std::vector<Block*> predecessors_;
    std::vector<Block*> successors_;
    std::vector<InstOp> opCodes_;
    std::vector<PushOpInfo*> pushOpCodes_;
    Common::InsertionOrderedMap<std::uint64_t, SyncTarget> syncTargets_;
    std::uint64_t address_;
    std::uint64_t endAddress_ = 0;
};

} // namespace Shader::Decoders
