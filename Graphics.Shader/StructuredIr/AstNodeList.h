#pragma once

#include "Graphics.Shader/StructuredIr/AstNodeCell.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Shader::StructuredIr {

class IAstNode;

// The ordered content of a block: a doubly linked list whose cells come from the current IR
// arena. It knows nothing of parents; AstBlock attaches and detaches the nodes.
class AstNodeList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode*;

        const_iterator() = default;
        explicit const_iterator(AstNodeCell* cell) : cell_(cell) {}
        IAstNode* operator*() const { return cell_->Value(); }
        const_iterator& operator++() {
            cell_ = cell_->Next();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            cell_ = cell_->Next();
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.cell_ == b.cell_; }

    private:
        AstNodeCell* cell_ = nullptr;
    };

    AstNodeList() = default;
    AstNodeList(const AstNodeList&) = delete;
    AstNodeList& operator=(const AstNodeList&) = delete;

    AstNodeCell* First() const noexcept { return first_; }
    AstNodeCell* Last() const noexcept { return last_; }
    std::int32_t Count() const noexcept { return count_; }

    AstNodeCell* AddFirst(IAstNode* node);
    AstNodeCell* AddLast(IAstNode* node);
    // The cell must belong to this list (InvalidOperationException otherwise).
    AstNodeCell* AddBefore(AstNodeCell* at, IAstNode* node);
    AstNodeCell* AddAfter(AstNodeCell* at, IAstNode* node);
    void Remove(AstNodeCell* cell);

    std::vector<IAstNode*> Snapshot() const;

    // Follows the links as they are at each step: removing the current node is not safe.
    const_iterator begin() const { return const_iterator(first_); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    void CheckOwned(const AstNodeCell* cell) const;
    void LinkBetween(AstNodeCell* cell, AstNodeCell* previous, AstNodeCell* next) noexcept;

    AstNodeCell* first_ = nullptr;
    AstNodeCell* last_ = nullptr;
    std::int32_t count_ = 0;
};

} // namespace Shader::StructuredIr
