#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <unordered_map>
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
template <typename Node, typename Storage> class CountedNodeSet {
    static_assert(std::is_pointer_v<Node>);
    using Index = std::unordered_map<Node, std::uint32_t>;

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
            for (const Entry* entry = other.Data() + other.head_; entry != other.Data() + other.size_; ++entry) {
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
        head_ = 0;
        live_ = 0;
        if (indexed_) {
            slots_.spill.index->clear();
            indexed_ = false;
        }
    }

    // The node at a position in first-use order (position must be below Count()).
    Node At(std::int32_t position) const {
        for (const Entry* entry = Data() + head_;; ++entry) {
            if (entry->node != nullptr && position-- == 0) {
                return entry->node;
            }
        }
    }
    Node First() const { return live_ == 0 ? nullptr : Data()[head_].node; }

    const_iterator begin() const { return const_iterator(Data() + head_, Data() + size_); }
    const_iterator end() const { return const_iterator(Data() + size_, Data() + size_); }

    // A copy, for walks that edit the set while they run.
    std::vector<Node> Snapshot() const {
        std::vector<Node> nodes;
        nodes.reserve(static_cast<std::size_t>(live_));
        for (Node node : *this) {
            nodes.push_back(node);
        }
        return nodes;
    }

private:
    static constexpr std::uint32_t kInline = 1;
    static constexpr std::uint32_t kIndexed = 8;

    bool Spilled() const noexcept { return capacity_ > kInline; }
    Entry* Data() noexcept { return Spilled() ? slots_.spill.heap : slots_.inline_; }
    const Entry* Data() const noexcept { return Spilled() ? slots_.spill.heap : slots_.inline_; }

    Entry* Find(Node node) { return const_cast<Entry*>(static_cast<const CountedNodeSet*>(this)->Find(node)); }
    const Entry* Find(Node node) const {
        if (node == nullptr) {
            return nullptr;
        }
        if (indexed_) {
            auto found = slots_.spill.index->find(node);
            return found == slots_.spill.index->end() ? nullptr : Data() + found->second;
        }
        const Entry* data = Data();
        for (std::uint32_t i = head_; i < size_; i++) {
            if (data[i].node == node) {
                return data + i;
            }
        }
        return nullptr;
    }

    void Append(Entry entry) {
        if (size_ == capacity_) {
            Grow();
        }
        Data()[size_] = entry;
        if (indexed_) {
            slots_.spill.index->emplace(entry.node, size_);
        }
        size_++;
        live_++;
        if (!indexed_ && size_ - head_ > kIndexed) {
            BuildIndex();
        }
    }

    void Blank(Entry* entry) {
        if (indexed_) {
            slots_.spill.index->erase(entry->node);
        }
        entry->node = nullptr;
        entry->count = 0;
        if (--live_ == 0) {
            Clear();
            return;
        }
        Entry* data = Data();
        while (data[head_].node == nullptr) {
            head_++;
        }
        std::uint32_t blanks = size_ - head_ - static_cast<std::uint32_t>(live_);
        if (blanks > kIndexed && blanks > static_cast<std::uint32_t>(live_)) {
            Compact();
        }
    }

    void Grow() {
        std::uint32_t capacity = capacity_ * 2;
        auto* grown = static_cast<Entry*>(Storage::Allocate(sizeof(Entry) * capacity, alignof(Entry)));
        Entry* data = Data();
        std::uint32_t count = 0;
        for (std::uint32_t i = head_; i < size_; i++) {
            if (data[i].node != nullptr) {
                grown[count++] = data[i];
            }
        }
        if (!Spilled()) {
            // The inline entries were just copied out; their bytes now hold the spilled pointers.
            slots_.spill.index = nullptr;
        } else if constexpr (requires(void* array, std::size_t bytes) { Storage::Release(array, bytes); }) {
            Storage::Release(data, sizeof(Entry) * capacity_);
        }
        slots_.spill.heap = grown;
        capacity_ = capacity;
        size_ = count;
        head_ = 0;
        if (indexed_) {
            BuildIndex();
        }
    }

    void Compact() {
        Entry* data = Data();
        std::uint32_t count = 0;
        for (std::uint32_t i = head_; i < size_; i++) {
            if (data[i].node != nullptr) {
                data[count++] = data[i];
            }
        }
        size_ = count;
        head_ = 0;
        if (indexed_) {
            BuildIndex();
        }
    }

    void BuildIndex() {
        Index*& index = slots_.spill.index;
        if (index == nullptr) {
            index = Storage::template New<Index>();
        }
        indexed_ = true;
        index->clear();
        const Entry* data = Data();
        for (std::uint32_t i = head_; i < size_; i++) {
            if (data[i].node != nullptr) {
                index->emplace(data[i].node, i);
            }
        }
    }

    // Past kInline entries the inline array is no longer used, so the grown array and the index
    // take its place: every operand and variable holds such sets, and their size adds up.
    struct Spill {
        Entry* heap;
        // Kept once made, emptied rather than dropped, so a set that keeps growing and emptying
        // makes one index. An index only exists once the set has spilled.
        Index* index;
    };
    union Slots {
        Entry inline_[kInline];
        Spill spill;
    };

    Slots slots_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = kInline;
    std::uint32_t indexed_ : 1 = 0;
    std::uint32_t head_ = 0;
    std::int32_t live_ = 0;
};

} // namespace Common
