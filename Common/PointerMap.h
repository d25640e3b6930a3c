#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Common {

// A map from object pointers to values for the passes that annotate every node of a large program:
// one flat array probed linearly instead of one heap node per entry, so a lookup costs about one
// cache miss and filling the map costs no allocation per entry. Pointers are only compared, never
// ordered, and the map cannot be iterated: nothing that reads it can depend on addresses.
//
// Entries are never removed. Growing moves the values, so a reference or iterator into the map is
// valid only until the next insertion.
template <typename Key, typename Value>
class PointerMap {
    static_assert(std::is_pointer_v<Key>);

public:
    struct Slot {
        Key first = nullptr;
        Value second{};
    };
    using iterator = Slot*;
    using const_iterator = const Slot*;

    PointerMap() = default;

    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }

    iterator end() noexcept { return nullptr; }
    const_iterator end() const noexcept { return nullptr; }

    iterator find(Key key) noexcept { return Find(key); }
    const_iterator find(Key key) const noexcept { return const_cast<PointerMap*>(this)->Find(key); }
    bool contains(Key key) const noexcept { return find(key) != nullptr; }

    Value& at(Key key) {
        Slot* slot = Find(key);
        if (slot == nullptr) {
            throw std::out_of_range("PointerMap::at");
        }
        return slot->second;
    }
    const Value& at(Key key) const { return const_cast<PointerMap*>(this)->at(key); }

    // Inserts a default value when the key is missing.
    Value& operator[](Key key) { return Insert(key).first->second; }

    // Inserts value when the key is missing; returns the key's slot and whether it was inserted.
    std::pair<iterator, bool> emplace(Key key, Value value) {
        std::pair<iterator, bool> result = Insert(key);
        if (result.second) {
            result.first->second = std::move(value);
        }
        return result;
    }

    // Empties the map and gives its storage back.
    void clear() noexcept {
        std::vector<Slot>().swap(slots_);
        size_ = 0;
        shift_ = 64;
    }

    // Sizes the table for count entries, so that filling it never rehashes.
    void reserve(std::size_t count) {
        std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, count * 2));
        if (wanted > slots_.size()) {
            Rehash(wanted);
        }
    }

private:
    std::size_t Home(Key key) const noexcept {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    Slot* Find(Key key) noexcept {
        if (size_ == 0 || key == nullptr) {
            return nullptr;
        }
        std::size_t mask = slots_.size() - 1;
        for (std::size_t index = Home(key);; index = (index + 1) & mask) {
            Slot& slot = slots_[index];
            if (slot.first == key) {
                return &slot;
            }
            if (slot.first == nullptr) {
                return nullptr;
            }
        }
    }

    std::pair<iterator, bool> Insert(Key key) {
        if (key == nullptr) {
            throw std::invalid_argument("PointerMap: null key");
        }
        // At most half full, so that probes stay short.
        if ((size_ + 1) * 2 > slots_.size()) {
            Rehash(std::max<std::size_t>(16, slots_.size() * 2));
        }
        std::size_t mask = slots_.size() - 1;
        for (std::size_t index = Home(key);; index = (index + 1) & mask) {
            Slot& slot = slots_[index];
            if (slot.first == key) {
                return {&slot, false};
            }
            if (slot.first == nullptr) {
                slot.first = key;
                size_++;
                return {&slot, true};
            }
        }
    }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(capacity);
        std::size_t mask = capacity - 1;
        for (Slot& entry : old) {
            if (entry.first == nullptr) {
                continue;
            }
            std::size_t index = Home(entry.first);
            while (slots_[index].first != nullptr) {
                index = (index + 1) & mask;
            }
            slots_[index] = std::move(entry);
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    int shift_ = 64;
};

} // namespace Common
