#include "Graphics.Shader/Decoders/Block.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/Decoder.h"
#include "Graphics.Shader/Decoders/PushOpInfo.h"

#include <algorithm>
#include <iterator>

namespace Shader::Decoders {

void Block::Split(Block* rightBlock) {
    const std::uint64_t rightAddress = rightBlock->Address();

    std::size_t splitIndex = BinarySearch(opCodes_, rightAddress);
    if (splitIndex < opCodes_.size() && opCodes_[splitIndex].Address < rightAddress) {
        splitIndex++;
    }
    if (splitIndex >= opCodes_.size()) {
        throw Common::ArgumentException("Can't split at right block address.");
    }

    rightBlock->endAddress_ = endAddress_;
    rightBlock->successors_.insert(rightBlock->successors_.end(), successors_.begin(), successors_.end());

    // The former successors are now reached from the right block. This is done before this
    // block becomes the right block's predecessor: when the right block is itself one of the
    // successors (a branch back into the block's own middle), that new fall-through edge must
    // keep naming this block.
    for (Block* successor : successors_) {
        std::replace(successor->predecessors_.begin(), successor->predecessors_.end(), this, rightBlock);
    }
    rightBlock->predecessors_.push_back(this);

    endAddress_ = rightAddress;
    successors_.clear();
    successors_.push_back(rightBlock);

    const auto splitAt = opCodes_.begin() + static_cast<std::ptrdiff_t>(splitIndex);
    rightBlock->opCodes_.insert(rightBlock->opCodes_.end(), splitAt, opCodes_.end());
    opCodes_.erase(splitAt, opCodes_.end());

    // The final pop moved to the right block, and so did the pushes it consumes.
    for (auto& [pushAddress, target] : syncTargets_) {
        target.PushOp->Consumers.rekey(this, rightBlock);
        rightBlock->syncTargets_.tryAdd(pushAddress, target);
    }
    syncTargets_.clear();

    const auto firstMoved =
        std::find_if(pushOpCodes_.begin(), pushOpCodes_.end(),
                     [rightAddress](const PushOpInfo* push) { return push->Op.Address >= rightAddress; });
    rightBlock->pushOpCodes_.insert(rightBlock->pushOpCodes_.end(), firstMoved, pushOpCodes_.end());
    pushOpCodes_.erase(firstMoved, pushOpCodes_.end());
}

InstOp Block::GetLastOp() const noexcept {
    return opCodes_.empty() ? InstOp{} : opCodes_.back();
}

bool Block::HasNext() const noexcept {
    return !opCodes_.empty() && !Decoder::IsUnconditionalBranch(opCodes_.back());
}

std::size_t Block::BinarySearch(const std::vector<InstOp>& opCodes, std::uint64_t address) noexcept {
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(opCodes.size()) - 1;
    std::ptrdiff_t index = 0;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + ((hi - lo) >> 1);
        index = mid;
        const std::uint64_t midAddress = opCodes[static_cast<std::size_t>(mid)].Address;
        if (midAddress == address) {
            break;
        }
        if (address < midAddress) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return static_cast<std::size_t>(index);
}

} // namespace Shader::Decoders
