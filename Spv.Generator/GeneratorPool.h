#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Common/Exception.h"

namespace Spv {

// A chunked pool of ready-made objects that one module after another takes from. Objects never
// move (other instructions point at them) and are never freed one by one; `Reset` makes the pool
// hand out the same objects again, and the taker resets each one. Not thread-safe: one pool
// serves one module at a time.
template <typename T> class GeneratorPool {
public:
    GeneratorPool(int initialSize, int chunkSize) : chunkSize_(chunkSize) {
        if (chunkSize <= 0) {
            throw Common::ArgumentOutOfRangeException(
                "Specified argument was out of the range of valid values. (Parameter 'chunkSize')");
        }
        if (initialSize > 0) {
            chunks_.reserve(static_cast<std::size_t>(initialSize) * 2);
        }
        AddChunkIfNeeded();
    }

    GeneratorPool(const GeneratorPool&) = delete;
    GeneratorPool& operator=(const GeneratorPool&) = delete;

    T* Allocate() {
        objectIndex_++;
        if (objectIndex_ >= chunkSize_) {
            AddChunkIfNeeded();
            objectIndex_ = 0;
        }
        return &chunks_[static_cast<std::size_t>(chunkIndex_)][static_cast<std::size_t>(objectIndex_)];
    }

    // Moves to the next chunk, building it when no earlier module needed it.
    void AddChunkIfNeeded() {
        chunkIndex_++;
        if (static_cast<std::size_t>(chunkIndex_) >= chunks_.size()) {
            chunks_.push_back(std::make_unique<T[]>(static_cast<std::size_t>(chunkSize_)));
        }
    }

    // Back to the start: the next `Allocate` returns the first object of chunk 0 again.
    void Reset() {
        chunkIndex_ = 0;
        objectIndex_ = -1;
    }

    int ChunkSize() const { return chunkSize_; }
    std::size_t ChunkCount() const { return chunks_.size(); }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    int chunkIndex_ = -1;
    int objectIndex_ = -1;
    int chunkSize_;
};

} // namespace Spv
