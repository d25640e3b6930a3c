#pragma once

// The address sanitizer is told which given-back blocks nobody may touch; other builds (and
// toolchains without its header) need nothing.
#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ARENA_POISONS 1
#endif
#endif
#ifdef MORVANE_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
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

    template <typename T, typename... Args> T* New(Args&&... args) {
        void* memory = Allocate(sizeof(T), alignof(T));
        T* object = ::new (memory) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            // Qualified: the object is exactly a T, so no virtual lookup is wanted.
            destructors_.push_back({object, [](void* p) { static_cast<T*>(p)->T::~T(); }});
        }
        return object;
    }

    // Uninitialized storage for count trivially destructible elements.
    template <typename T> T* NewArray(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (count == 0) {
            return nullptr;
        }
        return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
    }

    // Bumps within the current chunk, which is nearly every call: small enough to be inlined
    // into the node constructors that call it tens of times per instruction.
    void* Allocate(std::size_t size, std::size_t align) {
        std::size_t offset = (used_ + align - 1) & ~(align - 1);
        if (current_ != nullptr && offset + size <= chunkSize_) {
            used_ = offset + size;
            return current_ + offset;
        }
        return AllocateInNewChunk(size, align);
    }

    // Storage for an array that may later be given back with Recycle: a block of the same size
    // that was given back is handed out again before the chunk grows. Growing arrays (use sets)
    // leave their old storage behind at every doubling, as much again as they finally hold.
    void* AllocateReusable(std::size_t size, std::size_t align) {
        if (IsReusableSize(size)) {
            void*& head = free_[static_cast<std::size_t>(std::countr_zero(size))];
            if (head != nullptr && reinterpret_cast<std::uintptr_t>(head) % align == 0) {
                void* block = head;
                Unpoison(block, size);
                head = *static_cast<void**>(block);
                return block;
            }
        }
        return Allocate(size, align);
    }

    // Gives back a block of size bytes that AllocateReusable handed out, for the next request of
    // that size. Memory of another arena is left alone: this arena may outlive that one (a
    // structured program outlives the IR it was built from, yet IR sets may grow while its arena
    // is the current one), and handing out the other's memory would outlive it too.
    void Recycle(void* block, std::size_t size) {
        if (!IsReusableSize(size) || !Owns(block, size)) {
            return;
        }
        void*& head = free_[static_cast<std::size_t>(std::countr_zero(size))];
        *static_cast<void**>(block) = head;
        head = block;
        // Nothing may read a block while it waits: under the address sanitizer such a read fails.
        Poison(block, size);
    }

    // The bytes lie inside one of this arena's chunks.
    bool Owns(const void* block, std::size_t size) const noexcept {
        auto address = reinterpret_cast<std::uintptr_t>(block);
        auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                                      [](std::uintptr_t a, const Range& range) { return a < range.begin; });
        return after != byAddress_.begin() && address + size <= std::prev(after)->end;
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
        for (std::size_t sizeClass = 0; sizeClass < free_.size(); sizeClass++) {
            while (free_[sizeClass] != nullptr) {
                void* block = free_[sizeClass];
                Unpoison(block, std::size_t{1} << sizeClass);
                free_[sizeClass] = *static_cast<void**>(block);
            }
        }
        byAddress_.clear();
        chunks_.clear();
        current_ = nullptr;
        used_ = 0;
        chunkSize_ = 0;
    }

private:
    static constexpr std::size_t kChunkSize = 64 * 1024;

    [[gnu::noinline]] void* AllocateInNewChunk(std::size_t size, std::size_t align) {
        std::size_t bytes = size + align > kChunkSize ? size + align : kChunkSize;
        // Not zero-filled: every object is constructed in place and NewArray hands out storage
        // its callers write before they read, so the zeroes would only cost page touches.
        chunks_.push_back({std::make_unique_for_overwrite<std::byte[]>(bytes), bytes});
        current_ = chunks_.back().memory.get();
        chunkSize_ = bytes;
        std::size_t base = reinterpret_cast<std::uintptr_t>(current_);
        std::size_t offset = ((base + align - 1) & ~(align - 1)) - base;
        used_ = offset + size;
        Range range{base, base + bytes};
        byAddress_.insert(std::upper_bound(byAddress_.begin(), byAddress_.end(), range,
                                           [](const Range& a, const Range& b) { return a.begin < b.begin; }),
                          range);
        return current_ + offset;
    }

    static void Poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#ifdef MORVANE_ARENA_POISONS
        ASAN_POISON_MEMORY_REGION(block, size);
#endif
    }
    static void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) noexcept {
#ifdef MORVANE_ARENA_POISONS
        ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
    }

    // Powers of two that can hold the link of the free list.
    static bool IsReusableSize(std::size_t size) noexcept {
        return size >= sizeof(void*) && std::has_single_bit(size);
    }

    struct Destructor {
        void* object;
        void (*destroy)(void*);
    };

    struct Chunk {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size;
    };

    std::vector<Chunk> chunks_;
    std::vector<Range> byAddress_; // the chunks sorted by address, for Owns
    std::vector<Destructor> destructors_;
    std::array<void*, 64> free_{}; // given-back blocks, one list per power-of-two size
    std::byte* current_ = nullptr; // the chunk being filled
    std::size_t used_ = 0;
    std::size_t chunkSize_ = 0;
};

} // namespace Common
