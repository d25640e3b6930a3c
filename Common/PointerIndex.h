#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace Common {

// The position index of the insertion-ordered containers when their keys are object pointers:
// one flat array probed linearly, so that adding a key costs no heap node and a lookup about one
// cache miss. It offers the few map operations those containers use (find, emplace, operator[],
// erase, clear) with the same meaning; iterators are slot pointers, `end()` is null, and any of
// them is valid only until the index next changes. It is never iterated, so nothing can depend
// on addresses. A null key is allowed and kept beside the array (the array marks free slots
// with null).
template <typename Key>
class PointerIndex {
    static_assert(std::is_pointer_v<Key>);

public:
    struct Slot {
        Key first = nullptr;
        std::size_t second = 0;
    };
    using iterator = Slot*;
    using const_iterator = const Slot*;

    PointerIndex() = default;
    PointerIndex(const PointerIndex& other) { *this = other; }
    PointerIndex& operator=(const PointerIndex& other) {
        if (this != &other) {
            slots_.reset();
            capacity_ = 0;
            size_ = 0;
            hasNull_ = other.hasNull_;
            null_ = other.null_;
            if (other.size_ != 0) {
                Allocate(other.capacity_);
                std::copy(other.slots_.get(), other.slots_.get() + other.capacity_, slots_.get());
                size_ = other.size_;
            }
        }
        return *this;
    }
    PointerIndex(PointerIndex&& other) noexcept { Take(other); }
    PointerIndex& operator=(PointerIndex&& other) noexcept {
        if (this != &other) {
            Take(other);
        }
        return *this;
    }

    iterator end() noexcept { return nullptr; }
    const_iterator end() const noexcept { return nullptr; }

    iterator find(Key key) noexcept {
        if (key == nullptr) {
            return hasNull_ ? &null_ : nullptr;
        }
        if (size_ == 0) {
            return nullptr;
        }
        for (std::size_t index = Home(key);; index = (index + 1) & (capacity_ - 1)) {
            Slot& slot = slots_[index];
            if (slot.first == key) {
                return &slot;
            }
            if (slot.first == nullptr) {
                return nullptr;
            }
        }
    }
    const_iterator find(Key key) const noexcept { return const_cast<PointerIndex*>(this)->find(key); }

    // Adds the key with the value when it is absent; returns its slot and whether it was added.
    std::pair<iterator, bool> emplace(Key key, std::size_t value) {
        std::pair<iterator, bool> result = Insert(key);
        if (result.second) {
            result.first->second = value;
        }
        return result;
    }

    std::size_t& operator[](Key key) { return Insert(key).first->second; }

    void erase(iterator slot) noexcept {
        if (slot == &null_) {
            hasNull_ = false;
            null_ = Slot{};
            return;
        }
        // Backward-shift deletion: later entries of the same probe run move up, so no lookup
        // ever stops early at the freed slot.
        std::size_t mask = capacity_ - 1;
        auto hole = static_cast<std::size_t>(slot - slots_.get());
        for (std::size_t next = (hole + 1) & mask; slots_[next].first != nullptr; next = (next + 1) & mask) {
            std::size_t home = Home(slots_[next].first);
            bool staysBehindHole = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!staysBehindHole) {
                slots_[hole] = slots_[next];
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

    void clear() noexcept {
        slots_.reset();
        capacity_ = 0;
        size_ = 0;
        hasNull_ = false;
        null_ = Slot{};
    }

private:
    static constexpr std::size_t kFirstCapacity = 4;

    std::size_t Home(Key key) const noexcept {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(capacity_)));
    }

    void Allocate(std::size_t capacity) {
        slots_ = std::make_unique<Slot[]>(capacity);
        capacity_ = capacity;
    }

    std::pair<iterator, bool> Insert(Key key) {
        if (key == nullptr) {
            bool added = !hasNull_;
            hasNull_ = true;
            return {&null_, added};
        }
        // At most half full, so that probe runs stay short.
        if ((size_ + 1) * 2 > capacity_) {
            Grow();
        }
        for (std::size_t index = Home(key);; index = (index + 1) & (capacity_ - 1)) {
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

    void Grow() {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        std::size_t oldCapacity = capacity_;
        Allocate(oldCapacity == 0 ? kFirstCapacity : oldCapacity * 2);
        for (std::size_t i = 0; i < oldCapacity; i++) {
            if (old[i].first == nullptr) {
                continue;
            }
            std::size_t index = Home(old[i].first);
            while (slots_[index].first != nullptr) {
                index = (index + 1) & (capacity_ - 1);
            }
            slots_[index] = old[i];
        }
    }

    void Take(PointerIndex& other) noexcept {
        slots_ = std::move(other.slots_);
        capacity_ = other.capacity_;
        size_ = other.size_;
        hasNull_ = other.hasNull_;
        null_ = other.null_;
        other.capacity_ = 0;
        other.size_ = 0;
        other.hasNull_ = false;
        other.null_ = Slot{};
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    bool hasNull_ = false;
    Slot null_;
};

} // namespace Common
