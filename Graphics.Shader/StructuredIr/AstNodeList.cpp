/*
 * Maintains a doubly linked list whose cells each record the list that owns them. The insertions
 * allocate a cell and pass its future neighbours to one linking routine, while removal closes the
 * gap itself. Cells used as a position or removed are checked for ownership first.
 */
#include "Graphics.Shader/StructuredIr/AstNodeList.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

namespace Shader::StructuredIr {

// A removed cell has a null list_, so removing it twice or inserting next to it throws before a
// link is touched.
void AstNodeList::CheckOwned(const AstNodeCell* cell) const {
    if (cell == nullptr || cell->list_ != this) {
        throw Common::InvalidOperationException("The node does not belong to this block.");
    }
}

// The two neighbours must be adjacent. A null one means the cell becomes that end of the list; in
// an empty list both are null, so the cell becomes first_ and last_.
void AstNodeList::LinkBetween(AstNodeCell* cell, AstNodeCell* previous, AstNodeCell* next) noexcept {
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

AstNodeCell* AstNodeList::AddFirst(IAstNode* node) {
    AstNodeCell* cell = IR::IrArena::New<AstNodeCell>(node);
    LinkBetween(cell, nullptr, first_);
    return cell;
}

AstNodeCell* AstNodeList::AddLast(IAstNode* node) {
    AstNodeCell* cell = IR::IrArena::New<AstNodeCell>(node);
    LinkBetween(cell, last_, nullptr);
    return cell;
}

AstNodeCell* AstNodeList::AddBefore(AstNodeCell* at, IAstNode* node) {
    CheckOwned(at);
    AstNodeCell* cell = IR::IrArena::New<AstNodeCell>(node);
    LinkBetween(cell, at->previous_, at);
    return cell;
}

AstNodeCell* AstNodeList::AddAfter(AstNodeCell* at, IAstNode* node) {
    CheckOwned(at);
    AstNodeCell* cell = IR::IrArena::New<AstNodeCell>(node);
    LinkBetween(cell, at, at->next_);
    return cell;
}

void AstNodeList::Remove(AstNodeCell* cell) {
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
    // Once these are cleared the cell leads nowhere, so a loop that removes cells has to read the
    // successor beforehand.
    cell->previous_ = nullptr;
    cell->next_ = nullptr;
    cell->list_ = nullptr;
    count_--;
}

// The copy stays valid while the caller adds or removes cells.
std::vector<IAstNode*> AstNodeList::Snapshot() const {
    std::vector<IAstNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(count_));
    for (AstNodeCell* cell = first_; cell != nullptr; cell = cell->next_) {
        nodes.push_back(cell->value_);
    }
    return nodes;
}

} // namespace Shader::StructuredIr
