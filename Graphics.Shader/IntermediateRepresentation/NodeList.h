#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Shader::IR {

class INode;

// Doubly linked list of nodes in execution order. Insertion before or after a cell and removal
// are constant time, so passes can edit a block while they walk it. A node is in at most one
// list at a time; cells come from the current IR arena.
class NodeList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = INode*;
        using difference_type = std::ptrdiff_t;
        using pointer = INode* const*;
        using reference = INode*;

        const_iterator() = default;
        explicit const_iterator(NodeCell* cell) : cell_(cell) {}
        INode* operator*() const { return cell_->Value(); }
        const_iterator& operator++() {
            cell_ = cell_->Next();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            cell_ = cell_->Next();
            return old;
        }
        NodeCell* Cell() const noexcept { return cell_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.cell_ == b.cell_; }

    private:
        NodeCell* cell_ = nullptr;
    };

    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    NodeCell* First() const noexcept { return first_; }
    NodeCell* Last() const noexcept { return last_; }
    std::int32_t Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }

    NodeCell* AddFirst(INode* node);
    NodeCell* AddLast(INode* node);
    NodeCell* AddBefore(NodeCell* cell, INode* node);
    NodeCell* AddAfter(NodeCell* cell, INode* node);

    // Unlinks the cell; it must belong to this list.
    void Remove(NodeCell* cell);
    // Unlinks the node's cell; the node must be in this list.
    void Remove(INode* node);

    // The node's cell when the node is in this list, else null.
    NodeCell* Find(INode* node) const noexcept;

    // Unlinks every cell.
    void Clear() noexcept;

    // A copy of the nodes in order, for walks that must not see their own edits.
    std::vector<INode*> Snapshot() const;

    // Iteration follows the links as they are when each step is taken: edits behind the
    // current cell are safe, removing the current cell is not.
    const_iterator begin() const { return const_iterator(first_); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    NodeCell* NewCell(INode* node);
    void CheckOwned(const NodeCell* cell) const;
    void LinkBetween(NodeCell* cell, NodeCell* previous, NodeCell* next) noexcept;

    NodeCell* first_ = nullptr;
    NodeCell* last_ = nullptr;
    std::int32_t count_ = 0;
};

} // namespace Shader::IR
