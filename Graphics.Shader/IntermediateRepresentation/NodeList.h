#pragma once

#include "Common/Exception.h"
#include "Common/LinkedNodeList.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

namespace Shader::IR {

// A node remembers its cell, so that it can be found and removed without a walk, and it is in
// at most one list at a time; cells come from the current IR arena.
struct NodeListHooks {
    static NodeCell* NewCell(INode* node) {
        if (node == nullptr) {
            throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
        }
        if (node->cell_ != nullptr) {
            throw Common::InvalidOperationException("The node already belongs to a block's node list.");
        }
        NodeCell* cell = IrArena::New<NodeCell>(node);
        node->cell_ = cell;
        return cell;
    }

    static void Unlinked(NodeCell* cell) noexcept {
        if (cell->Value()->cell_ == cell) {
            cell->Value()->cell_ = nullptr;
        }
    }

    [[noreturn]] static void ThrowNotOwned(const NodeCell* cell) {
        if (cell == nullptr) {
            throw Common::ArgumentNullException("Value cannot be null. (Parameter 'cell')");
        }
        throw Common::InvalidOperationException("The node list cell does not belong to this list.");
    }

    static NodeCell* CellOf(INode* node) {
        if (node == nullptr) {
            throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
        }
        return node->cell_;
    }
};

// Doubly linked list of a block's nodes in execution order.
using NodeList = Common::LinkedNodeList<INode, NodeListHooks>;

} // namespace Shader::IR
