#pragma once

#include "Common/FlatMap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

namespace Common {

// The nodes that read (or write) a value, in the order they started doing so, each counted per
// read so that a node reading the value through two sources stays listed until both are gone.
//
// Most values have one reader, so the set holds one entry inline and otherwise a small array
// searched linearly; past kIndexed entries it grows a hash index. A node that leaves is blanked in place instead of
// shifting the rest: emptying a set of n readers one by one (every copy propagation does) then
// costs n steps, not n*n. The blanks are squeezed out once they outnumber the live entries.
//
// Storage provides `static void* Allocate(std::size_t bytes, std::size_t align)` and
// `template <typename T> static T* New()` for memory that lives as long as the nodes (an arena):
// the set then needs no destructor, and neither does the node that holds it. A grown array that
// is left behind goes to `static void Release(void* array, std::size_t bytes)` when the storage
// has one, for a later set to take; otherwise it stays in the arena until it ends.
//
// Every operand and local variable holds such sets, so the set is kept to three words: the
// inline entry or the spilled array's pointer, position and capacity, then the counts. An
// array large enough to be indexed keeps the index pointer in its last entry.
template <typename Node, typename Storage> class CountedNodeSet {
    static_assert(std::is_pointer_v<Node>);
    using Index = FlatMap<Node, std::uint32_t>;

    struct Entry {
        Node node;
        std::int32_t count;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = const Node*;
        using reference = const Node&;

        const_iterator() = default;
        const_iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { Skip(); }
        reference operator*() const { return at_->node; }
        pointer operator->() const { return &at_->node; }
        const_iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        void Skip() {
            while (at_ != end_ && at_->node == nullptr) {
                ++at_;
            }
        }

        const Entry* at_ = nullptr;
        const Entry* end_ = nullptr;
    };

    CountedNodeSet() = default;
    CountedNodeSet(const CountedNodeSet& other) { *this = other; }
    CountedNodeSet& operator=(const CountedNodeSet& other) {
        if (this != &other) {
            Clear();
            for (const Entry* entry = other.Data() + other.Head(); entry != other.Data() + other.size_; ++entry) {
                if (entry->node != nullptr) {
                    Append(*entry);
                }
            }
        }
        return *this;
    }

    // Number of distinct nodes.
    std::int32_t Count() const noexcept { return live_; }
    bool IsEmpty() const noexcept { return live_ == 0; }
    bool Contains(Node node) const { return Find(node) != nullptr; }

    // How many reads the node makes (0 when it is not in the set).
    std::int32_t ReadCount(Node node) const {
        const Entry* entry = Find(node);
        return entry == nullptr ? 0 : entry->count;
    }

    // Records one more read by the node.
    void Add(Node node) {
        if (Entry* entry = Find(node)) {
            entry->count++;
            return;
        }
        Append(Entry{node, 1});
    }

    // Drops one read by the node; the node leaves with its last read. False when it was absent.
    bool Remove(Node node) {
        Entry* entry = Find(node);
        if (entry == nullptr) {
            return false;
        }
        if (--entry->count == 0) {
            Blank(entry);
        }
        return true;
    }

    // Forgets the node whatever its read count.
    bool RemoveAll(Node node) {
        Entry* entry = Find(node);
        if (entry == nullptr) {
            return false;
        }
        Blank(entry);
        return true;
    }

    void Clear() noexcept {
        size_ = 0;
        live_ = 0;
        if (Spilled()) {
            slots_.spill.head = 0;
            if (slots_.spill.indexed) {
                GetIndex()->clear();
                slots_.spill.indexed = 0;
            }
        }
    }

    // The node at a position in first-use order (position must be below Count()).
    Node At(std::int32_t position) const {
        for (const Entry* entry = Data() + Head();; ++entry) {
            if (entry->node != nullptr && position-- == 0) {
                return entry->node;
            }
        }
    }
    Node First() const { return live_ == 0 ? nullptr : Data()[Head()].node; }

    const_iterator begin() const { return const_iterator(Data() + Head(), Data() + size_); }
    const_iterator end() const { return const_iterator(Data() + size_, Data() + size_); }

    // A copy in the caller's buffer, for walks that edit the set while they run. Walks that run
    // once per value keep one buffer, so copying allocates nothing once it has grown.
    std::vector<Node>& Snapshot(std::vector<Node>& buffer) const {
        buffer.clear();
        for (Node node : *this) {
            buffer.push_back(node);
        }
        return buffer;
    }

private:
    static constexpr std::uint32_t kInline = 1;
    static constexpr std::uint32_t kIndexed = 8;
    // Arrays of at least this many entries give their last one to the index pointer; only they
    // can hold more than kIndexed entries.
    static constexpr std::uint32_t kIndexSlotFrom = 16;

    bool Spilled() const noexcept { return spilled_ != 0; }
    Entry* Data() noexcept { return Spilled() ? slots_.spill.heap : slots_.inline_; }
    const Entry* Data() const noexcept { return Spilled() ? slots_.spill.heap : slots_.inline_; }
    // Blanks before the first live entry; the inline entry leaves with a Clear, so it has none.
    std::uint32_t Head() const noexcept { return Spilled() ? slots_.spill.head : 0; }
    bool Indexed() const noexcept { return Spilled() && slots_.spill.indexed != 0; }
    static std::uint32_t Usable(std::uint32_t capacity) noexcept {
        return capacity >= kIndexSlotFrom ? capacity - 1 : capacity;
    }

    // The index pointer of an array of kIndexSlotFrom entries or more (null until one is made).
    Index* GetIndex() const noexcept {
        Index* index;
        std::memcpy(&index, slots_.spill.heap + (slots_.spill.capacity - 1), sizeof(index));
        return index;
    }
    static void SetIndex(Entry* array, std::uint32_t capacity, Index* index) noexcept {
        std::memcpy(array + (capacity - 1), &index, sizeof(index));
    }

    Entry* Find(Node node) { return const_cast<Entry*>(static_cast<const CountedNodeSet*>(this)->Find(node)); }
    const Entry* Find(Node node) const {
        if (node == nullptr) {
            return nullptr;
        }
        if (Indexed()) {
            const Index* index = GetIndex();
            auto found = index->find(node);
            return found == index->end() ? nullptr : Data() + found->second;
        }
        const Entry* data = Data();
        for (std::uint32_t i = Head(); i < size_; i++) {
            if (data[i].node == node) {
                return data + i;
            }
        }
        return nullptr;
    }

    void Append(Entry entry) {
        if (size_ == (Spilled() ? Usable(slots_.spill.capacity) : kInline)) {
            Grow();
        }
        Data()[size_] = entry;
        const bool indexed = Indexed();
        if (indexed) {
            GetIndex()->emplace(entry.node, static_cast<std::uint32_t>(size_));
        }
        size_++;
        live_++;
        if (!indexed && size_ - Head() > kIndexed) {
            BuildIndex();
        }
    }

    void Blank(Entry* entry) {
        if (Indexed()) {
            GetIndex()->erase(entry->node);
        }
        entry->node = nullptr;
        entry->count = 0;
        if (--live_ == 0) {
            Clear();
            return;
        }
        // Live entries remain and the inline array holds one, so the set has spilled.
        Entry* data = Data();
        std::uint32_t& head = slots_.spill.head;
        while (data[head].node == nullptr) {
            head++;
        }
        std::uint32_t blanks = size_ - head - static_cast<std::uint32_t>(live_);
        if (blanks > kIndexed && blanks > static_cast<std::uint32_t>(live_)) {
            Compact();
        }
    }

    void Grow() {
        const bool spilled = Spilled();
        const std::uint32_t oldCapacity = spilled ? slots_.spill.capacity : kInline;
        const std::uint32_t capacity = oldCapacity * 2;
        auto* grown = static_cast<Entry*>(Storage::Allocate(sizeof(Entry) * capacity, alignof(Entry)));
        Entry* data = Data();
        std::uint32_t count = 0;
        for (std::uint32_t i = Head(); i < size_; i++) {
            if (data[i].node != nullptr) {
                grown[count++] = data[i];
            }
        }
        // The index, once made, moves with the entries; a reused array may hold a stale pointer there.
        Index* index = spilled && oldCapacity >= kIndexSlotFrom ? GetIndex() : nullptr;
        const bool indexed = Indexed();
        if (capacity >= kIndexSlotFrom) {
            SetIndex(grown, capacity, index);
        }
        if constexpr (requires(void* array, std::size_t bytes) { Storage::Release(array, bytes); }) {
            if (spilled) {
                Storage::Release(data, sizeof(Entry) * oldCapacity);
            }
        }
        // The inline entry was just copied out; its bytes now hold the spilled array's fields.
        slots_.spill.heap = grown;
        slots_.spill.head = 0;
        slots_.spill.capacity = capacity;
        slots_.spill.indexed = indexed ? 1 : 0;
        spilled_ = 1;
        size_ = count;
        if (indexed) {
            BuildIndex();
        }
    }

    void Compact() {
        Entry* data = Data();
        std::uint32_t count = 0;
        for (std::uint32_t i = Head(); i < size_; i++) {
            if (data[i].node != nullptr) {
                data[count++] = data[i];
            }
        }
        size_ = count;
        slots_.spill.head = 0;
        if (Indexed()) {
            BuildIndex();
        }
    }

    // Only a spilled array of kIndexSlotFrom entries or more holds more than kIndexed entries.
    void BuildIndex() {
        Index* index = GetIndex();
        if (index == nullptr) {
            index = Storage::template New<Index>();
            SetIndex(slots_.spill.heap, slots_.spill.capacity, index);
        }
        slots_.spill.indexed = 1;
        index->clear();
        // Sized for the whole array, so that appends until the next growth never rehash.
        index->reserve(slots_.spill.capacity);
        const Entry* data = Data();
        for (std::uint32_t i = slots_.spill.head; i < size_; i++) {
            if (data[i].node != nullptr) {
                index->emplace(data[i].node, i);
            }
        }
    }

    struct Spill {
        Entry* heap;
        std::uint32_t head;
        std::uint32_t capacity : 31;
        std::uint32_t indexed : 1;
    };
    union Slots {
        Entry inline_[kInline];
        Spill spill;
    };

    Slots slots_;
    std::uint32_t size_ : 31 = 0;
    std::uint32_t spilled_ : 1 = 0;
    std::int32_t live_ = 0;
};

} // namespace Common
