#pragma once

#include "Common/Exception.h"
#include "Common/InsertionOrderedMap.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace Shader::IR {

class INode;

// The nodes that read an operand, in the order they started reading it. A node that reads the
// operand through several sources is listed once but counted per read, so it stays a user until
// its last such source is replaced.
class UseSet {
    using Map = Common::InsertionOrderedMap<INode*, std::int32_t>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = INode*;
        using difference_type = std::ptrdiff_t;
        using pointer = INode* const*;
        using reference = INode* const&;

        const_iterator() = default;
        explicit const_iterator(Map::const_iterator it) : it_(it) {}
        reference operator*() const { return it_->first; }
        pointer operator->() const { return &it_->first; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++it_;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }

    private:
        Map::const_iterator it_;
    };

    // Number of distinct reading nodes.
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(map_.size()); }
    bool IsEmpty() const noexcept { return map_.empty(); }
    bool Contains(INode* node) const { return map_.contains(node); }

    // How many sources of the node read the operand (0 when it is not a user).
    std::int32_t ReadCount(INode* node) const {
        const std::int32_t* count = map_.find(node);
        return count == nullptr ? 0 : *count;
    }

    // Records one more read by the node.
    void Add(INode* node) { map_[node]++; }

    // Drops one read by the node; the node leaves the set with its last read. Returns false when
    // the node was not a user.
    bool Remove(INode* node) {
        std::int32_t* count = map_.find(node);
        if (count == nullptr) {
            return false;
        }
        if (--*count == 0) {
            map_.erase(node);
        }
        return true;
    }

    // Forgets the node whatever its read count.
    bool RemoveAll(INode* node) { return map_.erase(node); }

    void Clear() noexcept { map_.clear(); }

    // The user at a position in first-use order.
    INode* At(std::int32_t position) const {
        if (position < 0 || position >= Count()) {
            throw Common::ArgumentOutOfRangeException(
                "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter "
                "'index')");
        }
        return map_.at(static_cast<std::size_t>(position)).first;
    }
    INode* First() const { return map_.empty() ? nullptr : map_.at(0).first; }

    const_iterator begin() const { return const_iterator(map_.begin()); }
    const_iterator end() const { return const_iterator(map_.end()); }

    // A copy, for walks that edit uses while they run.
    std::vector<INode*> Snapshot() const {
        std::vector<INode*> nodes;
        nodes.reserve(map_.size());
        for (const auto& entry : map_) {
            nodes.push_back(entry.first);
        }
        return nodes;
    }

private:
    Map map_;
};

} // namespace Shader::IR
