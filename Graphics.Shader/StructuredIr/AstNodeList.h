#pragma once

#include "Common/Exception.h"
#include "Common/LinkedNodeList.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/AstNodeCell.h"

namespace Shader::StructuredIr {

// The list knows nothing of parents: AstBlock attaches and detaches the nodes and keeps each
// node's cell. Cells come from the current IR arena.
struct AstNodeListHooks {
    static AstNodeCell* NewCell(IAstNode* node) { return IR::IrArena::New<AstNodeCell>(node); }

    static void Unlinked(AstNodeCell*) noexcept {}

    [[noreturn]] static void ThrowNotOwned(const AstNodeCell*) {
        throw Common::InvalidOperationException("The node does not belong to this block.");
    }
};

// The ordered content of a block.
using AstNodeList = Common::LinkedNodeList<IAstNode, AstNodeListHooks>;

} // namespace Shader::StructuredIr
