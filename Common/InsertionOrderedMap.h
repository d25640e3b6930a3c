#pragma once

#include "Common/FlatMap.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Common {

// A map that enumerates in first-insertion order. Replacing a value keeps its position, so
// anything iterated (and thus anything that reaches the output) is deterministic.
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class InsertionOrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() noexcept {
        entries_.clear();
        index_.clear();
    }

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    bool contains(const K& key) const { return index_.find(key) != index_.end(); }

    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Position of the key in insertion order, or -1.
    std::ptrdiff_t indexOf(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }

    // Adds the key or replaces its value in place. Returns true when the key was new.
    bool set(const K& key, V value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return false;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return true;
    }

    // Adds the key only when it is absent. Returns true when it was added.
    bool tryAdd(const K& key, V value) {
        if (contains(key)) {
            return false;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return true;
    }

    // The value of the key, default-constructed at the end when absent.
    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            return entries_[it->second].second;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }

    // Removes the key; later entries keep their relative order.
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return false;
        }
        std::size_t pos = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (std::size_t i = pos; i < entries_.size(); i++) {
            index_[entries_[i].first] = i;
        }
        return true;
    }

    // Gives an entry a new key without moving it. Fails (returns false) when the old key is
    // absent or the new one is taken.
    bool rekey(const K& oldKey, const K& newKey) {
        auto it = index_.find(oldKey);
        if (it == index_.end() || contains(newKey)) {
            return false;
        }
        std::size_t pos = it->second;
        index_.erase(it);
        index_.emplace(newKey, pos);
        entries_[pos].first = newKey;
        return true;
    }

    value_type& at(std::size_t position) { return entries_[position]; }
    const value_type& at(std::size_t position) const { return entries_[position]; }

private:
    std::vector<value_type> entries_;
    // Pointer keys compared as themselves (most uses) get a flat index without a node per entry.
    using Index = std::conditional_t<std::is_pointer_v<K> && std::is_same_v<Hash, std::hash<K>> &&
                                         std::is_same_v<Eq, std::equal_to<K>>,
                                     FlatMap<K, std::size_t>, std::unordered_map<K, std::size_t, Hash, Eq>>;
    Index index_;
};

} // namespace Common
