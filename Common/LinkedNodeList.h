#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Common {

template <typename T, typename Hooks> class LinkedNodeList;

// One cell of a LinkedNodeList. Cells keep their identity while the list is edited around them;
// a removed cell is unlinked (no list, no neighbours).
template <typename T, typename Hooks> class LinkedNodeCell {
public:
    explicit LinkedNodeCell(T* value) noexcept : value_(value) {}
    LinkedNodeCell(const LinkedNodeCell&) = delete;
    LinkedNodeCell& operator=(const LinkedNodeCell&) = delete;

    T* Value() const noexcept { return value_; }
    LinkedNodeCell* Next() const noexcept { return next_; }
    LinkedNodeCell* Previous() const noexcept { return previous_; }
    LinkedNodeList<T, Hooks>* List() const noexcept { return list_; }

private:
    friend class LinkedNodeList<T, Hooks>;

    T* value_;
    LinkedNodeCell* next_ = nullptr;
    LinkedNodeCell* previous_ = nullptr;
    LinkedNodeList<T, Hooks>* list_ = nullptr;
};

// Doubly linked list of nodes in execution order. Insertion before or after a cell and removal
// are constant time, so passes can edit a block while they walk it. The IR and the structured
// program each keep their blocks in one; Hooks is what differs between them:
//   static Cell* NewCell(T* node)               a cell for the node, from the translation's arena
//   static void Unlinked(Cell* cell) noexcept   told after a cell has left the list
//   [[noreturn]] static void ThrowNotOwned(const Cell* cell)   a cell of no or another list
//   static Cell* CellOf(T* node)                the node's cell, for Find and Remove(node) only
// with Cell = LinkedNodeCell<T, Hooks>.
template <typename T, typename Hooks> class LinkedNodeList {
public:
    using Cell = LinkedNodeCell<T, Hooks>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        const_iterator() = default;
        explicit const_iterator(Cell* cell) : cell_(cell) {}
        T* operator*() const { return cell_->Value(); }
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
        Cell* cell_ = nullptr;
    };

    LinkedNodeList() = default;
    LinkedNodeList(const LinkedNodeList&) = delete;
    LinkedNodeList& operator=(const LinkedNodeList&) = delete;

    Cell* First() const noexcept { return first_; }
    Cell* Last() const noexcept { return last_; }
    std::int32_t Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }

    Cell* AddFirst(T* node) {
        Cell* cell = Hooks::NewCell(node);
        LinkBetween(cell, nullptr, first_);
        return cell;
    }

    Cell* AddLast(T* node) {
        Cell* cell = Hooks::NewCell(node);
        LinkBetween(cell, last_, nullptr);
        return cell;
    }

    // The cell must belong to this list.
    Cell* AddBefore(Cell* at, T* node) {
        CheckOwned(at);
        Cell* cell = Hooks::NewCell(node);
        LinkBetween(cell, at->previous_, at);
        return cell;
    }

    Cell* AddAfter(Cell* at, T* node) {
        CheckOwned(at);
        Cell* cell = Hooks::NewCell(node);
        LinkBetween(cell, at, at->next_);
        return cell;
    }

    // Unlinks the cell; it must belong to this list.
    void Remove(Cell* cell) {
        CheckOwned(cell);
        if (cell->previous_ != nullptr) {
            cell->previous_->next_ = cell->next_;
        } else {
            first_ = cell->next_;
        }
        if (cell->next_ != nullptr) {
            cell->next_->previous_ = cell->previous_;
        } else {
            last_ = cell->previous_;
        }
        cell->previous_ = nullptr;
        cell->next_ = nullptr;
        cell->list_ = nullptr;
        Hooks::Unlinked(cell);
        count_--;
    }

    // Unlinks the node's cell; the node must be in this list.
    void Remove(T* node) { Remove(Hooks::CellOf(node)); }

    // The node's cell when the node is in this list, else null.
    Cell* Find(T* node) const {
        if (node == nullptr) {
            return nullptr;
        }
        Cell* cell = Hooks::CellOf(node);
        return cell != nullptr && cell->list_ == this ? cell : nullptr;
    }

    // Unlinks every cell.
    void Clear() noexcept {
        Cell* cell = first_;
        while (cell != nullptr) {
            Cell* next = cell->next_;
            cell->previous_ = nullptr;
            cell->next_ = nullptr;
            cell->list_ = nullptr;
            Hooks::Unlinked(cell);
            cell = next;
        }
        first_ = nullptr;
        last_ = nullptr;
        count_ = 0;
    }

    // A copy of the nodes in order, for walks that must not see their own edits.
    std::vector<T*> Snapshot() const {
        std::vector<T*> nodes;
        nodes.reserve(static_cast<std::size_t>(count_));
        for (Cell* cell = first_; cell != nullptr; cell = cell->next_) {
            nodes.push_back(cell->value_);
        }
        return nodes;
    }

    // Iteration follows the links as they are when each step is taken: edits behind the
    // current cell are safe, removing the current cell is not.
    const_iterator begin() const { return const_iterator(first_); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    void CheckOwned(const Cell* cell) const {
        if (cell == nullptr || cell->list_ != this) {
            Hooks::ThrowNotOwned(cell);
        }
    }

    void LinkBetween(Cell* cell, Cell* previous, Cell* next) noexcept {
        cell->list_ = this;
        cell->previous_ = previous;
        cell->next_ = next;
        if (previous != nullptr) {
            previous->next_ = cell;
        } else {
            first_ = cell;
        }
        if (next != nullptr) {
            next->previous_ = cell;
        } else {
            last_ = cell;
        }
        count_++;
    }

    Cell* first_ = nullptr;
    Cell* last_ = nullptr;
    std::int32_t count_ = 0;
};

} // namespace Common
