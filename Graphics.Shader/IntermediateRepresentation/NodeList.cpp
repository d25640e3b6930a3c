/*
 * Keeps a block's nodes in order by linking and unlinking their cells. Every insertion gets its
 * cell from NewCell, which also sets the node's back pointer, and LinkBetween then joins it to its
 * neighbours, the list's ends and the count. Removal undoes all of this, so the node can be
 * inserted again, here or in another list. Links and back pointer must change together, since Find
 * and Remove go by the back pointer instead of walking.
 */
#include "Graphics.Shader/IntermediateRepresentation/NodeList.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

namespace Shader::IR {

NodeCell* NodeList::NewCell(INode* node) {
    if (node == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
    }
    // A second cell would overwrite the back pointer, and the first could no longer be found from
    // its node.
    if (node->cell_ != nullptr) {
        throw Common::InvalidOperationException("The node already belongs to a block's node list.");
    }
    NodeCell* cell = IrArena::New<NodeCell>(node);
    node->cell_ = cell;
    return cell;
}

void NodeList::CheckOwned(const NodeCell* cell) const {
    if (cell == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'cell')");
    }
    if (cell->list_ != this) {
        throw Common::InvalidOperationException("The node list cell does not belong to this list.");
    }
}

// A null neighbour makes the cell that end of the list, so in an empty list it becomes both first
// and last.
void NodeList::LinkBetween(NodeCell* cell, NodeCell* previous, NodeCell* next) noexcept {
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

NodeCell* NodeList::AddFirst(INode* node) {
    NodeCell* cell = NewCell(node);
    LinkBetween(cell, nullptr, first_);
    return cell;
}

NodeCell* NodeList::AddLast(INode* node) {
    NodeCell* cell = NewCell(node);
    LinkBetween(cell, last_, nullptr);
    return cell;
}

NodeCell* NodeList::AddBefore(NodeCell* at, INode* node) {
    // Checked before NewCell marks the node, so a bad position throws with the node still free to
    // insert.
    CheckOwned(at);
    NodeCell* cell = NewCell(node);
    LinkBetween(cell, at->previous_, at);
    return cell;
}

NodeCell* NodeList::AddAfter(NodeCell* at, INode* node) {
    CheckOwned(at);
    NodeCell* cell = NewCell(node);
    LinkBetween(cell, at, at->next_);
    return cell;
}

void NodeList::Remove(NodeCell* cell) {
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
    if (cell->value_->cell_ == cell) {
        cell->value_->cell_ = nullptr;
    }
    count_--;
}

void NodeList::Remove(INode* node) {
    if (node == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
    }
    // A node in no list passes on a null cell and throws as a null argument; one in another list
    // throws as an invalid operation.
    Remove(node->cell_ != nullptr ? node->cell_ : nullptr);
}

NodeCell* NodeList::Find(INode* node) const noexcept {
    if (node == nullptr || node->cell_ == nullptr || node->cell_->list_ != this) {
        return nullptr;
    }
    return node->cell_;
}

void NodeList::Clear() noexcept {
    NodeCell* cell = first_;
    while (cell != nullptr) {
        // Read before the links are cleared, or the walk would end after the first cell.
        NodeCell* next = cell->next_;
        cell->previous_ = nullptr;
        cell->next_ = nullptr;
        cell->list_ = nullptr;
        if (cell->value_->cell_ == cell) {
            cell->value_->cell_ = nullptr;
        }
        cell = next;
    }
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
}

// The copy stays as it is while the list changes, so a caller can remove nodes as it walks.
std::vector<INode*> NodeList::Snapshot() const {
    std::vector<INode*> nodes;
    nodes.reserve(static_cast<std::size_t>(count_));
    for (NodeCell* cell = first_; cell != nullptr; cell = cell->next_) {
        nodes.push_back(cell->value_);
    }
    return nodes;
}

} // namespace Shader::IR
