#pragma once

#include "Common/FlatMap.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Common {

// A set that enumerates in first-insertion order; see InsertionOrderedMap.
template <typename T, typename Hash = std::hash<T>, typename Eq = std::equal_to<T>> class InsertionOrderedSet {
public:
    using const_iterator = typename std::vector<T>::const_iterator;

    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    void clear() noexcept {
        items_.clear();
        index_.clear();
    }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    const T& operator[](std::size_t position) const { return items_[position]; }

    bool contains(const T& item) const { return index_.find(item) != index_.end(); }

    // Returns true when the item was added.
    bool add(const T& item) {
        if (contains(item)) {
            return false;
        }
        index_.emplace(item, items_.size());
        items_.push_back(item);
        return true;
    }

    // Removes the item; the others keep their relative order.
    bool remove(const T& item) {
        auto it = index_.find(item);
        if (it == index_.end()) {
            return false;
        }
        std::size_t pos = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (std::size_t i = pos; i < items_.size(); i++) {
            index_[items_[i]] = i;
        }
        return true;
    }

    // Removes every item the predicate selects, in one pass: the others keep their order, and
    // their index entries are updated in place rather than rebuilt. Returns how many went.
    template <typename Predicate> std::size_t removeIf(Predicate predicate) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); i++) {
            if (predicate(static_cast<const T&>(items_[i]))) {
                index_.erase(items_[i]);
                continue;
            }
            if (kept != i) {
                items_[kept] = std::move(items_[i]);
                index_.find(items_[kept])->second = kept;
            }
            kept++;
        }
        std::size_t removed = items_.size() - kept;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
        return removed;
    }

    // A copy, for walks that change the set while they run.
    std::vector<T> Snapshot() const { return items_; }

private:
    std::vector<T> items_;
    // Pointer keys compared as themselves (most uses) get a flat index without a node per entry.
    using Index = std::conditional_t<std::is_pointer_v<T> && std::is_same_v<Hash, std::hash<T>> &&
                                         std::is_same_v<Eq, std::equal_to<T>>,
                                     FlatMap<T, std::size_t>, std::unordered_map<T, std::size_t, Hash, Eq>>;
    Index index_;
};

} // namespace Common
