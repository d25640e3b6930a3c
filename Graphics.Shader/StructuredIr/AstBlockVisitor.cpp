/*
 * Runs the walk as a resumable state machine. Each call to Next continues from the saved cursor
 * and current block, descends through nested blocks, and climbs out of exhausted ones until it
 * finds a leaf or is back at the root with nothing left. Handlers run inside Next, between two
 * yielded nodes.
 */
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"

#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"

namespace Shader::StructuredIr {

AstBlockVisitor::AstBlockVisitor(AstBlock* mainBlock) : root_(mainBlock), currentBlock_(mainBlock) {}

void AstBlockVisitor::Raise(const std::vector<Handler>& handlers, AstBlock* block) {
    BlockVisitationEventArgs args{block};
    for (const Handler& handler : handlers) {
        handler(*this, args);
    }
}

IAstNode* AstBlockVisitor::Next() {
    if (ended_) {
        return nullptr;
    }
    if (!started_) {
        started_ = true;
        cursor_ = currentBlock_->First();
    }
    while (true) {
        while (cursor_ != nullptr && cursor_->Kind() == AstNodeKind::Block) {
            AstBlock* block = cursor_->AsBlock();
            currentBlock_ = block;
            cursor_ = block->First();
            Raise(entered_, block);
        }
        if (cursor_ != nullptr) {
            IAstNode* node = cursor_;
            // The cursor may turn null here while currentBlock_ stays, so CurrentBlock still names
            // the holder of the yielded node.
            cursor_ = AstHelper::Next(node);
            return node;
        }
        while (cursor_ == nullptr && currentBlock_ != root_) {
            AstBlock* block = currentBlock_;
            Raise(left_, block);
            // Read after the handlers have run, so a node they insert right behind the block is
            // still visited.
            cursor_ = AstHelper::Next(block);
            currentBlock_ = block->Parent();
        }
        if (cursor_ == nullptr) {
            ended_ = true;
            return nullptr;
        }
    }
}

} // namespace Shader::StructuredIr
