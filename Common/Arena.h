#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Common {

// Owns every node of one translation. Objects are bump-allocated from chunks, never move and
// are never freed one by one: a node a pass removes stays valid until the arena ends.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() { Reset(); }

    template <typename T, typename... Args>
    T* New(Args&&... args) {
        void* memory = Allocate(sizeof(T), alignof(T));
        T* object = ::new (memory) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            // Qualified: the object is exactly a T, so no virtual lookup is wanted.
            destructors_.push_back({object, [](void* p) { static_cast<T*>(p)->T::~T(); }});
        }
        return object;
    }

    // Uninitialized storage for count trivially destructible elements.
    template <typename T>
    T* NewArray(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (count == 0) {
            return nullptr;
        }
        return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
    }

    void* Allocate(std::size_t size, std::size_t align) {
        std::size_t offset = (used_ + align - 1) & ~(align - 1);
        if (chunks_.empty() || offset + size > chunkSize_) {
            std::size_t bytes = size + align > kChunkSize ? size + align : kChunkSize;
            // Not zero-filled: every object is constructed in place and NewArray hands out storage
            // its callers write before they read, so the zeroes would only cost page touches.
            chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(bytes), bytes});
            chunkSize_ = bytes;
            used_ = 0;
            std::size_t base = reinterpret_cast<std::uintptr_t>(chunks_.back().memory.get());
            offset = ((base + align - 1) & ~(align - 1)) - base;
        }
        used_ = offset + size;
        return chunks_.back().memory.get() + offset;
    }

    // The address ranges of the chunks, in allocation order, so that a checker can tell whether
    // an object belongs to this arena (and so to this translation).
    struct Range {
        std::uintptr_t begin;
        std::uintptr_t end;
    };
    std::vector<Range> Ranges() const {
        std::vector<Range> ranges;
        ranges.reserve(chunks_.size());
        for (const Chunk& chunk : chunks_) {
            auto begin = reinterpret_cast<std::uintptr_t>(chunk.memory.get());
            ranges.push_back({begin, begin + chunk.size});
        }
        return ranges;
    }

    void Reset() {
        for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) {
            it->destroy(it->object);
        }
        destructors_.clear();
        chunks_.clear();
        used_ = 0;
        chunkSize_ = 0;
    }

private:
    static constexpr std::size_t kChunkSize = 64 * 1024;

    struct Destructor {
        void* object;
        void (*destroy)(void*);
    };

    struct Chunk {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size;
    };

    std::vector<Chunk> chunks_;
    std::vector<Destructor> destructors_;
    std::size_t used_ = 0;
    std::size_t chunkSize_ = 0;
};

} // namespace Common
