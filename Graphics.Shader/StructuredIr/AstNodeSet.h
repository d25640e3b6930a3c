#pragma once

#include "Common/InsertionOrderedMap.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Shader::StructuredIr {

class IAstNode;

// The definitions or uses of a local variable, in the order the nodes started writing or reading
// it. A node that reads the variable through several sources is listed once but counted per
// read, so it stays a user until its last such source is replaced.
class AstNodeSet {
    using Map = Common::InsertionOrderedMap<IAstNode*, std::int32_t>;

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode* const&;

        const_iterator() = default;
        explicit const_iterator(Map::const_iterator it) : it_(it) {}
        reference operator*() const { return it_->first; }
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

    // Number of distinct nodes.
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(map_.size()); }
    bool IsEmpty() const noexcept { return map_.empty(); }
    bool Contains(IAstNode* node) const { return map_.contains(node); }

    void Add(IAstNode* node) { map_[node]++; }

    // Drops one read (or write) by the node; it leaves the set with its last one.
    bool Remove(IAstNode* node) {
        std::int32_t* count = map_.find(node);
        if (count == nullptr) {
            return false;
        }
        if (--*count == 0) {
            map_.erase(node);
        }
        return true;
    }

    IAstNode* First() const { return map_.empty() ? nullptr : map_.at(0).first; }

    std::vector<IAstNode*> Snapshot() const {
        std::vector<IAstNode*> nodes;
        nodes.reserve(map_.size());
        for (const auto& entry : map_) {
            nodes.push_back(entry.first);
        }
        return nodes;
    }

    const_iterator begin() const { return const_iterator(map_.begin()); }
    const_iterator end() const { return const_iterator(map_.end()); }

private:
    Map map_;
};

} // namespace Shader::StructuredIr
