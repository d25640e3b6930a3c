#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Common {

// A hash map from object pointers or integers to values, for the passes that annotate every node
// of a large program and for the position index of the insertion-ordered containers: one flat
// array probed linearly instead of one heap node per entry, so a lookup costs about one cache miss
// and filling the map costs no allocation per entry.
//
// The map cannot be iterated, so nothing that reads it can depend on addresses. Iterators are slot
// pointers and `end()` is null; a slot pointer is valid only until the map next changes (growing
// and erasing move entries). The zero key (a null pointer, integer 0) marks free slots in the
// array, so its entry is kept beside it.
template <typename Key, typename Value> class FlatMap {
    static_assert(std::is_pointer_v<Key> || std::is_integral_v<Key>);

public:
    struct Slot {
        Key first{};
        Value second{};
    };
    using iterator = Slot*;
    using const_iterator = const Slot*;

    FlatMap() = default;
    FlatMap(const FlatMap& other) { *this = other; }
    FlatMap& operator=(const FlatMap& other) {
        if (this != &other) {
            slots_.reset();
            capacity_ = 0;
            size_ = 0;
            hasZero_ = other.hasZero_;
            zero_ = other.zero_;
            if (other.capacity_ != 0) {
                Allocate(other.capacity_);
                std::copy(other.slots_.get(), other.slots_.get() + other.capacity_, slots_.get());
                size_ = other.size_;
            }
        }
        return *this;
    }
    FlatMap(FlatMap&& other) noexcept { Take(other); }
    FlatMap& operator=(FlatMap&& other) noexcept {
        if (this != &other) {
            Take(other);
        }
        return *this;
    }

    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept { return size_ + (hasZero_ ? 1 : 0); }

    iterator end() noexcept { return nullptr; }
    const_iterator end() const noexcept { return nullptr; }

    iterator find(Key key) noexcept {
        if (key == Key{}) {
            return hasZero_ ? &zero_ : nullptr;
        }
        if (size_ == 0) {
            return nullptr;
        }
        for (std::size_t index = Home(key);; index = (index + 1) & (capacity_ - 1)) {
            Slot& slot = slots_[index];
            if (slot.first == key) {
                return &slot;
            }
            if (slot.first == Key{}) {
                return nullptr;
            }
        }
    }
    const_iterator find(Key key) const noexcept { return const_cast<FlatMap*>(this)->find(key); }
    bool contains(Key key) const noexcept { return find(key) != nullptr; }

    Value& at(Key key) {
        Slot* slot = find(key);
        if (slot == nullptr) {
            throw std::out_of_range("FlatMap::at");
        }
        return slot->second;
    }
    const Value& at(Key key) const { return const_cast<FlatMap*>(this)->at(key); }

    // Inserts a default value when the key is missing.
    Value& operator[](Key key) { return Insert(key).first->second; }

    // Inserts the value when the key is missing; returns the key's slot and whether it was added.
    std::pair<iterator, bool> emplace(Key key, Value value) {
        std::pair<iterator, bool> result = Insert(key);
        if (result.second) {
            result.first->second = std::move(value);
        }
        return result;
    }

    void erase(iterator slot) noexcept {
        if (slot == &zero_) {
            hasZero_ = false;
            zero_ = Slot{};
            return;
        }
        // Backward-shift deletion: later entries of the same probe run move up, so no lookup
        // ever stops early at the freed slot.
        std::size_t mask = capacity_ - 1;
        auto hole = static_cast<std::size_t>(slot - slots_.get());
        for (std::size_t next = (hole + 1) & mask; slots_[next].first != Key{}; next = (next + 1) & mask) {
            std::size_t home = Home(slots_[next].first);
            bool staysBehindHole = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!staysBehindHole) {
                slots_[hole] = std::move(slots_[next]);
                hole = next;
            }
        }
        slots_[hole] = Slot{};
        size_--;
    }
    void erase(Key key) noexcept {
        if (iterator slot = find(key); slot != nullptr) {
            erase(slot);
        }
    }

    // Empties the map and gives its storage back.
    void clear() noexcept {
        slots_.reset();
        capacity_ = 0;
        size_ = 0;
        hasZero_ = false;
        zero_ = Slot{};
    }

    // Sizes the table for count entries, so that filling it never grows it.
    void reserve(std::size_t count) {
        std::size_t wanted = std::bit_ceil(std::max<std::size_t>(kFirstCapacity, count * 2));
        if (wanted > capacity_) {
            Rehash(wanted);
        }
    }

private:
    static constexpr std::size_t kFirstCapacity = 4;

    std::size_t Home(Key key) const noexcept {
        std::uint64_t bits;
        if constexpr (std::is_pointer_v<Key>) {
            bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        } else {
            bits = static_cast<std::uint64_t>(key);
        }
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(capacity_)));
    }

    void Allocate(std::size_t capacity) {
        slots_ = std::make_unique<Slot[]>(capacity);
        capacity_ = capacity;
    }

    std::pair<iterator, bool> Insert(Key key) {
        if (key == Key{}) {
            bool added = !hasZero_;
            hasZero_ = true;
            return {&zero_, added};
        }
        // At most half full, so that probe runs stay short.
        if ((size_ + 1) * 2 > capacity_) {
            Rehash(capacity_ == 0 ? kFirstCapacity : capacity_ * 2);
        }
        for (std::size_t index = Home(key);; index = (index + 1) & (capacity_ - 1)) {
            Slot& slot = slots_[index];
            if (slot.first == key) {
                return {&slot, false};
            }
            if (slot.first == Key{}) {
                slot.first = key;
                size_++;
                return {&slot, true};
            }
        }
    }

    void Rehash(std::size_t capacity) {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        std::size_t oldCapacity = capacity_;
        Allocate(capacity);
        for (std::size_t i = 0; i < oldCapacity; i++) {
            if (old[i].first == Key{}) {
                continue;
            }
            std::size_t index = Home(old[i].first);
            while (slots_[index].first != Key{}) {
                index = (index + 1) & (capacity_ - 1);
            }
            slots_[index] = std::move(old[i]);
        }
    }

    void Take(FlatMap& other) noexcept {
        slots_ = std::move(other.slots_);
        capacity_ = other.capacity_;
        size_ = other.size_;
        hasZero_ = other.hasZero_;
        zero_ = std::move(other.zero_);
        other.capacity_ = 0;
        other.size_ = 0;
        other.hasZero_ = false;
        other.zero_ = Slot{};
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    bool hasZero_ = false;
    Slot zero_;
};

} // namespace Common
