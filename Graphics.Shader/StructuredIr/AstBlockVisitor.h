#pragma once

#include "Graphics.Shader/StructuredIr/BlockVisitationEventArgs.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

namespace Shader::StructuredIr {

class AstBlock;
class IAstNode;

// Walks a function's main block in pre-order and yields every node that is not a block. Before the
// first node of a nested block it raises BlockEntered for it and after its last node BlockLeft
// (blocks that end together are left innermost first); the main block is neither entered nor left.
// The successor of a yielded node is taken before the node is handed out, so the consumer may
// remove it from its block.
class AstBlockVisitor {
public:
    using Handler = std::function<void(AstBlockVisitor& sender, const BlockVisitationEventArgs& e)>;

    // An input range over the walk; it can be consumed once.
    class Sequence {
    public:
        class iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = IAstNode*;
            using difference_type = std::ptrdiff_t;
            using pointer = IAstNode* const*;
            using reference = IAstNode*;

            iterator() = default;
            iterator(AstBlockVisitor* visitor, IAstNode* current) : visitor_(visitor), current_(current) {}
            IAstNode* operator*() const { return current_; }
            iterator& operator++() {
                current_ = visitor_->Next();
                return *this;
            }
            void operator++(int) { ++*this; }
            friend bool operator==(const iterator& a, const iterator& b) { return a.current_ == b.current_; }

        private:
            AstBlockVisitor* visitor_ = nullptr;
            IAstNode* current_ = nullptr;
        };

        explicit Sequence(AstBlockVisitor* visitor) : visitor_(visitor) {}
        iterator begin() { return iterator(visitor_, visitor_->Next()); }
        iterator end() { return iterator(visitor_, nullptr); }

    private:
        AstBlockVisitor* visitor_;
    };

    explicit AstBlockVisitor(AstBlock* mainBlock);

    // The innermost block of the walk: the one that holds the node last yielded, or the block
    // being entered or left while a handler runs.
    AstBlock* CurrentBlock() const noexcept { return currentBlock_; }

    void add_BlockEntered(Handler handler) { entered_.push_back(std::move(handler)); }
    void add_BlockLeft(Handler handler) { left_.push_back(std::move(handler)); }

    Sequence Visit() { return Sequence(this); }

    // The next node of the walk, or null when it has ended.
    IAstNode* Next();

private:
    void Raise(const std::vector<Handler>& handlers, AstBlock* block);

    AstBlock* root_;
    AstBlock* currentBlock_;
    IAstNode* cursor_ = nullptr;
    bool started_ = false;
    bool ended_ = false;
    std::vector<Handler> entered_;
    std::vector<Handler> left_;
};

} // namespace Shader::StructuredIr
