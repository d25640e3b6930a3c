#pragma once

#include "Common/FlatMap.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Shader::StructuredIr {

class AstAssignment;
class AstBlock;
class AstOperand;
class AstOperation;
class IAstNode;

// Decides whether the AST optimizer may move the value of an assignment into the places that read
// the variable. Moving an expression is only sound when it reads the same values at its new
// place: nothing between the assignment and a use may write a variable the expression reads, no
// memory write, barrier or call may lie between them when the expression reads writable memory,
// subgroup and derivative operations must stay in the block they were computed in (their result
// depends on which invocations run them together), and a load from a computed address must not
// leave the block it was computed in for a place that runs also when that block is skipped (goto
// elimination reads skipped conditions next to the goto's own). A use inside a loop that does not
// hold the assignment sees the whole loop in between, and so does a use after a loop that holds
// the assignment.
//
// The tree is numbered once, in program order, before the optimizer walks it; assignments are
// only removed afterwards, and removal keeps the numbering valid.
class PropagationSafety {
public:
    // The code generators walk an expression recursively, so a long chain of single-use values
    // folded into one expression would overflow the stack; a value whose expression is this deep
    // stays in its variable.
    static constexpr std::int32_t MaxExpressionHeight = 128;

    explicit PropagationSafety(AstBlock* mainBlock);
    PropagationSafety(const PropagationSafety&) = delete;
    PropagationSafety& operator=(const PropagationSafety&) = delete;

    // Whether source, the value of assignment, may replace variable at each of its uses.
    bool CanPropagate(AstAssignment* assignment, AstOperand* variable, IAstNode* source);

    // Records that source now lives at the uses checked by the last CanPropagate.
    void Propagated(IAstNode* source);

private:
    struct Location {
        AstBlock* Block = nullptr;
        std::int32_t Position = -1;
    };

    struct Summary {
        // The last position that writes a variable or argument the expression reads, and whether
        // some such write has no position at all; only past them is the exact check needed.
        std::int32_t LastWrite = -1;
        bool UnpositionedWrite = false;
        bool ReadsMemory = false;
        bool NeedsSameBlock = false;
        // A load whose address is computed: evaluated where its block was skipped, it would read
        // at an address made of values nothing computed.
        bool HasComputedAddress = false;
    };

    void Number(AstBlock* mainBlock);
    void AnchorTree(IAstNode* root, IAstNode* anchor);
    void Reanchor(IAstNode* root, IAstNode* anchor);
    bool TryGetUseLocation(IAstNode* use, Location& location, IAstNode*& anchor) const;
    bool TryGetAnchorLocation(IAstNode* anchor, Location& location) const;
    bool TryGetPosition(IAstNode* node, std::int32_t& position) const;
    AstBlock* CommonAncestor(AstBlock* a, AstBlock* b) const;
    Summary Summarize(IAstNode* source);
    bool Mark(IAstNode* node) const;
    // The work list of a walk, emptied and seeded with first (when not null). No walk starts
    // another while it runs, so they share one list and its storage stays for the next.
    std::vector<IAstNode*>& Work(IAstNode* first) const;
    std::int32_t Height(IAstNode* root);
    bool TryGetNestedAnchor(IAstNode* operation, IAstNode*& anchor) const;
    void NoteWrites(Summary& summary, AstOperand* operand) const;
    bool IsRegionSafe(IAstNode* source, const Summary& summary, std::int32_t low, std::int32_t high) const;
    bool AreReadsUnwritten(IAstNode* source, std::int32_t low, std::int32_t high) const;

    static bool IsMemoryClobber(IAstNode* statement);

    // clobbers_[i]: memory writes, barriers and calls at positions below i.
    std::vector<std::int32_t> clobbers_;
    // Positions of the assignments to each function argument.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> argumentWrites_;

    // Moving an expression re-anchors everything it holds. Rewriting every nested operation each
    // time would make a chain of single-use values quadratic, so a move only records its root:
    // the operations first reached by it point at that root, and an earlier moved root it holds
    // points at it as well. An operation's anchor is then the one of the latest move among the
    // roots above it (a value propagated to several uses may sit under several roots).
    struct Move {
        std::uint64_t Time = 0;
        IAstNode* Anchor = nullptr;
    };
    Common::FlatMap<IAstNode*, Move> moves_;
    Common::FlatMap<IAstNode*, std::vector<IAstNode*>> movedWith_;
    std::uint64_t clock_ = 0;

    // What is known of each node the checks have reached, in one record per node: the walks
    // read several facts of a node at once, and a node's record is found through the slot it
    // carries rather than a lookup in a table per fact.
    struct NodeFacts {
        // Statement and block positions in program order (-1: none); a loop's condition is
        // evaluated at its close. Depth 0: the block is not numbered.
        std::int32_t Position = -1;
        std::int32_t Close = -1;
        std::int32_t Depth = 0;
        // Operation nesting of a checked expression and of everything it holds (0: not known).
        std::int32_t Height = 0;
        // The statement (or the block, for conditions) that evaluates a nested operation; null
        // when several do.
        IAstNode* Anchor = nullptr;
        bool Anchored = false;
        // The summary of a source already checked. A source is checked when its assignment is
        // visited, in program order; nothing is propagated into it afterwards (that would take a
        // variable defined before it and visited later), so a summary never goes stale and a
        // larger expression holding it reuses it instead of walking it again.
        bool Summarized = false;
        Summary Reads;
        // Per-walk visit mark, stamped instead of cleared so that a walk costs only what it visits.
        std::uint64_t Mark = 0;
    };
    NodeFacts* FindFacts(const IAstNode* node) const;
    NodeFacts& Facts(IAstNode* node) const;
    bool IsNumbered(const AstBlock* block) const;
    // owners_[slot] is the node whose facts are facts_[slot]; a node's slot counts only when it
    // points back at the node (another function's checks may have left it a slot of theirs).
    mutable std::vector<NodeFacts> facts_;
    mutable std::vector<IAstNode*> owners_;
    mutable std::uint64_t walk_ = 0;

    std::vector<IAstNode*> pendingAnchors_;

    mutable std::vector<IAstNode*> work_;
    struct HeightFrame {
        AstOperation* Operation;
        bool Expanded;
    };
    std::vector<HeightFrame> heightWork_;
};

} // namespace Shader::StructuredIr
