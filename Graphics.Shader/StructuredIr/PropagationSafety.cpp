/*
 * Answers whether an assigned expression can be evaluated at the uses of its variable instead, and
 * keeps track of where moved expressions end up. Construction gives statements and blocks
 * positions in program order, counts memory clobbers by position, and ties nested operations to
 * the statement or block that evaluates them. CanPropagate then turns the assignment and each use
 * into positions, widens the interval between them over loops, and tests it against what the
 * expression reads. Once it has returned true, Propagated must come before the next CanPropagate,
 * because it consumes the anchors that check collected.
 */
#include "Graphics.Shader/StructuredIr/PropagationSafety.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"

#include <algorithm>

namespace Shader::StructuredIr {

using IR::Instruction;
using IR::InstructionEffect;
using IR::StorageKind;

namespace {

Instruction Opcode(const AstOperation* operation) noexcept {
    return operation->Inst() & Instruction::Mask;
}

bool IsLoop(const AstBlock* block) noexcept {
    return block->Type() == AstBlockType::DoWhile || block->Type() == AstBlockType::While;
}

// Constant buffers and inputs never change while the shader runs; what else a memory read reads may.
bool ReadsWritableMemory(const AstOperation* operation) noexcept {
    if (IR::GetEffect(operation->Inst()) != InstructionEffect::ReadsMemory) {
        return false;
    }
    switch (operation->StorageKind()) {
    case StorageKind::ConstantBuffer:
    case StorageKind::Input:
    case StorageKind::InputPerPatch:
        return false;
    // Unlisted storage kinds count as writable, so a kind added later blocks moves across writes
    // until it is listed above.
    default:
        return true;
    }
}

// Subgroup operations and implicit derivatives depend on which invocations evaluate them together.
bool DependsOnInvocationGroup(AstOperation* operation) noexcept {
    switch (IR::GetEffect(operation->Inst())) {
    case InstructionEffect::Subgroup:
        return true;
    case InstructionEffect::Derivative: {
        // A sample that gives its own level, gradients or integer texel coordinates, or gathers,
        // takes no derivatives.
        if (Opcode(operation) != Instruction::TextureSample) {
            return true;
        }
        AstTextureOperation* texOp = operation->AsTextureOperation();
        constexpr IR::TextureFlags explicitLod = IR::TextureFlags::LodLevel | IR::TextureFlags::IntCoords |
                                                 IR::TextureFlags::Derivatives | IR::TextureFlags::Gather;
        // A sample without a texture operation node has no flags to consult, so it is treated as
        // taking derivatives.
        return texOp == nullptr || !Common::HasAnyFlag(texOp->Flags(), explicitLod);
    }
    default:
        return false;
    }
}

bool HasComputedAddress(AstOperation* operation) noexcept {
    // The other memory reads are the interpolated ones: they name their input by constants, and
    // what they compute is only the offset, which cannot take them outside that input.
    Instruction opcode = Opcode(operation);
    if (opcode != Instruction::Load && opcode != Instruction::ImageLoad) {
        return false;
    }
    // One source that is not a constant is enough, and a null source counts as computed too. A
    // load whose sources are all constants may leave its block, as its address does not depend on
    // code that was skipped.
    for (IAstNode* source : operation->GetSources()) {
        AstOperand* operand = source != nullptr ? source->AsOperand() : nullptr;
        if (operand == nullptr || operand->Type() != IR::OperandType::Constant) {
            return true;
        }
    }
    return false;
}

bool IsClobberingOperation(const AstOperation* operation) noexcept {
    InstructionEffect effect = IR::GetEffect(operation->Inst());
    return effect == InstructionEffect::WritesMemory || effect == InstructionEffect::Barrier;
}

} // namespace

PropagationSafety::PropagationSafety(AstBlock* mainBlock) {
    // Slot 0 belongs to no node, so that a node no walk has reached yet is never taken for one.
    owners_.push_back(nullptr);
    facts_.emplace_back();
    Number(mainBlock);
}

// Looks at a bare operation or at the outermost operation of an assignment's source. Operations
// nested deeper are not examined, and blocks yield false because their statements get positions
// and flags of their own.
bool PropagationSafety::IsMemoryClobber(IAstNode* statement) {
    if (AstOperation* operation = statement->AsOperation()) {
        return IsClobberingOperation(operation);
    }
    if (AstAssignment* assignment = statement->AsAssignment()) {
        AstOperation* source = assignment->Source() != nullptr ? assignment->Source()->AsOperation() : nullptr;
        return source != nullptr && IsClobberingOperation(source);
    }
    return false;
}

// Walks the tree with an explicit stack, so block nesting does not consume call stack. A block
// takes one position on entry and another on close, with its contents in between: a main block
// holding statement A, a loop around B, then C gives main 0, A 1, loop 2, B 3, loop close 4, C 5,
// main close 6.
void PropagationSafety::Number(AstBlock* mainBlock) {
    struct Frame {
        AstBlock* Block;
        AstNodeCell* Cell;
    };

    // The counter and flags advance together: every position handed out needs one flag pushed, or
    // the clobber counts would be shifted against the positions.
    std::int32_t counter = 0;
    std::vector<std::int32_t> flags;
    std::vector<Frame> stack;

    Facts(mainBlock).Position = counter++;
    Facts(mainBlock).Depth = 1;
    flags.push_back(0);
    stack.push_back(Frame{mainBlock, mainBlock->Nodes().First()});

    while (!stack.empty()) {
        std::size_t top = stack.size() - 1;
        AstNodeCell* cell = stack[top].Cell;
        AstBlock* parent = stack[top].Block;

        if (cell == nullptr) {
            Facts(parent).Close = counter++;
            flags.push_back(0);
            stack.pop_back();
            continue;
        }

        // The cursor moves on before a child block is pushed, so the parent resumes after that
        // block. The push may also reallocate the stack, which is why the frame is reached by
        // index and not held by reference.
        stack[top].Cell = cell->Next();
        IAstNode* node = cell->Value();

        if (AstBlock* block = node->AsBlock()) {
            std::int32_t depth = Facts(parent).Depth + 1;
            NodeFacts& facts = Facts(block);
            facts.Position = counter++;
            facts.Depth = depth;
            flags.push_back(0);
            if (block->Condition() != nullptr) {
                // A condition is anchored to its block rather than to a statement;
                // TryGetAnchorLocation later decides from the block's type where it is evaluated.
                AnchorTree(block->Condition(), block);
            }
            stack.push_back(Frame{block, block->Nodes().First()});
            continue;
        }

        std::int32_t position = counter++;
        Facts(node).Position = position;
        flags.push_back(IsMemoryClobber(node) ? 1 : 0);

        if (AstAssignment* assignment = node->AsAssignment()) {
            AnchorTree(assignment->Source(), node);
            AstOperand* dest = assignment->Destination() != nullptr ? assignment->Destination()->AsOperand() : nullptr;
            // Argument writes are collected by argument number here, whereas writes to locals are
            // found later through the operand's own definitions.
            if (dest != nullptr && dest->Type() == IR::OperandType::Argument) {
                argumentWrites_[dest->Value()].push_back(position);
            }
        } else if (AstOperation* operation = node->AsOperation()) {
            for (IAstNode* source : operation->GetSources()) {
                AnchorTree(source, node);
            }
        }
    }

    // Prefix sums make a range test two lookups. Flags 0, 1, 0, 1 give 0, 0, 1, 1, 2, so the
    // clobbers at positions 1 to 2 are entry 3 minus entry 1, which is 1.
    clobbers_.assign(flags.size() + 1, 0);
    for (std::size_t index = 0; index < flags.size(); index++) {
        clobbers_[index + 1] = clobbers_[index] + flags[index];
    }
}

void PropagationSafety::AnchorTree(IAstNode* root, IAstNode* anchor) {
    // Most sources are leaves, which anchor nothing: they need no walk and no list.
    if (root == nullptr || root->AsOperation() == nullptr) {
        return;
    }
    std::vector<IAstNode*>& pending = Work(root);
    while (!pending.empty()) {
        IAstNode* node = pending.back();
        pending.pop_back();

        AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
        if (operation == nullptr) {
            continue;
        }

        NodeFacts& facts = Facts(operation);
        if (!facts.Anchored) {
            facts.Anchored = true;
            facts.Anchor = anchor;
        } else if (facts.Anchor != nullptr && facts.Anchor != anchor) {
            facts.Anchor = nullptr;
        } else {
            continue;
        }

        for (IAstNode* source : operation->GetSources()) {
            pending.push_back(source);
        }
    }
}

// Records a move of root to anchor without touching the anchors stored for nested operations. The
// clock is incremented before use, so move times start at 1 and 0 can mean that no move was found.
// A null anchor is recorded too, and says that root now sits in several places.
void PropagationSafety::Reanchor(IAstNode* root, IAstNode* anchor) {
    AstOperation* top = root != nullptr ? root->AsOperation() : nullptr;
    if (top == nullptr) {
        return;
    }
    moves_[top] = Move{++clock_, anchor};

    walk_++;
    Mark(top);
    std::vector<IAstNode*>& pending = Work(nullptr);
    pending.assign(top->GetSources().begin(), top->GetSources().end());
    while (!pending.empty()) {
        IAstNode* node = pending.back();
        pending.pop_back();

        AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
        if (operation == nullptr || !Mark(operation)) {
            continue;
        }

        std::vector<IAstNode*>& roots = movedWith_[operation];
        if (roots.empty() || roots.back() != top) {
            roots.push_back(top);
        }
        // An earlier moved root brings everything it holds along.
        if (moves_.contains(operation)) {
            continue;
        }
        for (IAstNode* source : operation->GetSources()) {
            pending.push_back(source);
        }
    }
}

// Computes nesting depth in post-order with an explicit stack, since recursion would be exposed to
// the very depth being measured. Leaves count 0 and an operation is one more than its tallest
// source: in add(mul(a, b), c), mul is 1 and add is 2.
std::int32_t PropagationSafety::Height(IAstNode* root) {
    AstOperation* top = root != nullptr ? root->AsOperation() : nullptr;
    if (top == nullptr) {
        return 0;
    }
    std::vector<HeightFrame>& stack = heightWork_;
    stack.assign(1, HeightFrame{top, false});
    while (!stack.empty()) {
        HeightFrame& frame = stack.back();
        AstOperation* operation = frame.Operation;
        // An operation shared by several parents can be on the stack more than once; the later
        // frames end here.
        if (Facts(operation).Height != 0) {
            stack.pop_back();
            continue;
        }
        if (!frame.Expanded) {
            // Set before the pushes below, which may reallocate the stack and leave the frame
            // reference dangling.
            frame.Expanded = true;
            for (IAstNode* source : operation->GetSources()) {
                AstOperation* child = source != nullptr ? source->AsOperation() : nullptr;
                if (child != nullptr && Facts(child).Height == 0) {
                    stack.push_back(HeightFrame{child, false});
                }
            }
            continue;
        }
        std::int32_t height = 1;
        for (IAstNode* source : operation->GetSources()) {
            AstOperation* child = source != nullptr ? source->AsOperation() : nullptr;
            if (child != nullptr) {
                height = std::max(height, Facts(child).Height + 1);
            }
        }
        Facts(operation).Height = height;
        stack.pop_back();
    }
    return Facts(top).Height;
}

std::vector<IAstNode*>& PropagationSafety::Work(IAstNode* first) const {
    work_.clear();
    if (first != nullptr) {
        work_.push_back(first);
    }
    return work_;
}

PropagationSafety::NodeFacts* PropagationSafety::FindFacts(const IAstNode* node) const {
    std::uint32_t slot = node->PassSlot();
    return slot < owners_.size() && owners_[slot] == node ? &facts_[slot] : nullptr;
}

// Returns the node's record, creating it on first contact. Creating one may reallocate facts_, so
// a reference or pointer obtained earlier must not be used after a call that could add a node.
PropagationSafety::NodeFacts& PropagationSafety::Facts(IAstNode* node) const {
    if (NodeFacts* facts = FindFacts(node)) {
        return *facts;
    }
    auto slot = static_cast<std::uint32_t>(owners_.size());
    owners_.push_back(node);
    facts_.emplace_back();
    node->SetPassSlot(slot);
    return facts_.back();
}

bool PropagationSafety::IsNumbered(const AstBlock* block) const {
    const NodeFacts* facts = FindFacts(block);
    return facts != nullptr && facts->Depth != 0;
}

// Returns true on the first visit of a node in the current walk. The caller must increment walk_
// beforehand: new records carry mark 0, and with walk_ still at 0 they would look visited already.
bool PropagationSafety::Mark(IAstNode* node) const {
    std::uint64_t& mark = Facts(node).Mark;
    if (mark == walk_) {
        return false;
    }
    mark = walk_;
    return true;
}

// Climbs from the operation through the roots it was moved with and takes the anchor of the latest
// move. If op1 moved into add at time 1, and add then moved to statement S at time 2, a use in op1
// resolves to S. Without a recorded move, the anchor from numbering applies. It fails when the
// anchor is null, since the operation then has no single place.
bool PropagationSafety::TryGetNestedAnchor(IAstNode* operation, IAstNode*& anchor) const {
    std::uint64_t latest = 0;
    if (!moves_.empty()) {
        walk_++;
        std::vector<IAstNode*>& pending = Work(operation);
        while (!pending.empty()) {
            IAstNode* node = pending.back();
            pending.pop_back();
            if (!Mark(node)) {
                continue;
            }
            auto move = moves_.find(node);
            if (move != moves_.end() && move->second.Time > latest) {
                latest = move->second.Time;
                anchor = move->second.Anchor;
            }
            auto roots = movedWith_.find(node);
            if (roots != movedWith_.end()) {
                pending.insert(pending.end(), roots->second.begin(), roots->second.end());
            }
        }
    }
    if (latest == 0) {
        const NodeFacts* facts = FindFacts(operation);
        if (facts == nullptr || !facts->Anchored) {
            return false;
        }
        anchor = facts->Anchor;
    }
    return anchor != nullptr;
}

bool PropagationSafety::TryGetPosition(IAstNode* node, std::int32_t& position) const {
    const NodeFacts* facts = FindFacts(node);
    if (facts == nullptr || facts->Position < 0) {
        return false;
    }
    position = facts->Position;
    return true;
}

bool PropagationSafety::TryGetAnchorLocation(IAstNode* anchor, Location& location) const {
    if (AstBlock* block = anchor->AsBlock()) {
        // A loop evaluates its condition after its body, every iteration; a conditional evaluates
        // it in its parent, before it is entered.
        if (IsLoop(block)) {
            const NodeFacts* facts = FindFacts(block);
            if (facts == nullptr || facts->Close < 0) {
                return false;
            }
            // The location is the loop itself, not its parent, so the climb in CanPropagate passes
            // through this loop and counts its whole body as lying in between.
            location = Location{block, facts->Close};
            return true;
        }
        if (block->Parent() == nullptr) {
            return false;
        }
        location.Block = block->Parent();
        return IsNumbered(location.Block) && TryGetPosition(block, location.Position);
    }

    // Every ancestor of a numbered block is numbered too, so the walks up from here stay in the maps.
    if (anchor->Parent() == nullptr || !IsNumbered(anchor->Parent())) {
        return false;
    }
    location.Block = anchor->Parent();
    return TryGetPosition(anchor, location.Position);
}

bool PropagationSafety::TryGetUseLocation(IAstNode* use, Location& location, IAstNode*& anchor) const {
    anchor = use;
    // Blocks, and nodes with a parent, serve as their own anchor. A parentless node that is not a
    // block is treated as an operation nested in some expression, and its statement has to be
    // looked up.
    if (use->AsBlock() == nullptr && use->Parent() == nullptr && !TryGetNestedAnchor(use, anchor)) {
        return false;
    }
    return TryGetAnchorLocation(anchor, location);
}

// Both blocks must be numbered, because their records are dereferenced unchecked. The deeper one
// climbs to the other's depth, then both climb in step until they meet, at the latest in the main
// block.
AstBlock* PropagationSafety::CommonAncestor(AstBlock* a, AstBlock* b) const {
    std::int32_t depthA = FindFacts(a)->Depth;
    std::int32_t depthB = FindFacts(b)->Depth;
    while (depthA > depthB) {
        a = a->Parent();
        depthA--;
    }
    while (depthB > depthA) {
        b = b->Parent();
        depthB--;
    }
    while (a != b) {
        a = a->Parent();
        b = b->Parent();
    }
    return a;
}

// Gathers everything the checks need to know about the expression in one walk, so that many uses
// do not each repeat it. Flags are merged with OR and write positions by maximum, so a nested
// expression that was summarized earlier is folded in without descending into it.
PropagationSafety::Summary PropagationSafety::Summarize(IAstNode* source) {
    if (const NodeFacts* cached = source != nullptr ? FindFacts(source) : nullptr;
        cached != nullptr && cached->Summarized) {
        return cached->Reads;
    }

    Summary summary;
    walk_++;
    std::vector<IAstNode*>& pending = Work(source);

    while (!pending.empty()) {
        IAstNode* node = pending.back();
        pending.pop_back();

        if (node == nullptr || !Mark(node)) {
            continue;
        }

        // Mark has just made sure the node has a record, so the lookup cannot return null.
        if (const NodeFacts* known = FindFacts(node); known->Summarized) {
            const Summary& part = known->Reads;
            summary.LastWrite = std::max(summary.LastWrite, part.LastWrite);
            summary.UnpositionedWrite |= part.UnpositionedWrite;
            summary.ReadsMemory |= part.ReadsMemory;
            summary.NeedsSameBlock |= part.NeedsSameBlock;
            summary.HasComputedAddress |= part.HasComputedAddress;
            continue;
        }

        if (AstOperand* operand = node->AsOperand()) {
            NoteWrites(summary, operand);
        } else if (AstOperation* operation = node->AsOperation()) {
            summary.ReadsMemory |= ReadsWritableMemory(operation);
            summary.NeedsSameBlock |= DependsOnInvocationGroup(operation);
            summary.HasComputedAddress |= HasComputedAddress(operation);
            for (IAstNode* child : operation->GetSources()) {
                pending.push_back(child);
            }
        }
    }

    // Only expressions are kept: a bare variable is summarized in one step anyway.
    if (source != nullptr && source->AsOperation() != nullptr) {
        NodeFacts& facts = Facts(source);
        facts.Summarized = true;
        facts.Reads = summary;
    }
    return summary;
}

void PropagationSafety::NoteWrites(Summary& summary, AstOperand* operand) const {
    if (operand->Type() == IR::OperandType::LocalVariable) {
        for (IAstNode* def : operand->Defs()) {
            std::int32_t position;
            if (TryGetPosition(def, position)) {
                summary.LastWrite = std::max(summary.LastWrite, position);
            } else {
                summary.UnpositionedWrite = true;
            }
        }
    } else if (operand->Type() == IR::OperandType::Argument) {
        auto writes = argumentWrites_.find(operand->Value());
        if (writes != argumentWrites_.end()) {
            for (std::int32_t position : writes->second) {
                summary.LastWrite = std::max(summary.LastWrite, position);
            }
        }
    }
}

// Tests the positions low to high, both included. The bounds cross when nothing lies in between:
// an assignment at 4 used at 5 gives low 5 and high 4.
bool PropagationSafety::IsRegionSafe(IAstNode* source, const Summary& summary, std::int32_t low,
                                     std::int32_t high) const {
    if (low > high) {
        return true;
    }

    if (summary.ReadsMemory &&
        clobbers_[static_cast<std::size_t>(high) + 1] != clobbers_[static_cast<std::size_t>(low)]) {
        return false;
    }

    // Definitions only go away while the optimizer runs, so a bound taken earlier still holds.
    if (!summary.UnpositionedWrite && summary.LastWrite < low) {
        return true;
    }
    // A last write at or after low proves nothing yet. With low 3, high 5 and a last write at 9,
    // the write is beyond the use and harmless, so the individual positions have to be compared.
    return AreReadsUnwritten(source, low, high);
}

bool PropagationSafety::AreReadsUnwritten(IAstNode* source, std::int32_t low, std::int32_t high) const {
    walk_++;
    std::vector<IAstNode*>& pending = Work(source);
    while (!pending.empty()) {
        IAstNode* node = pending.back();
        pending.pop_back();

        if (node == nullptr || !Mark(node)) {
            continue;
        }

        if (AstOperand* operand = node->AsOperand()) {
            if (operand->Type() == IR::OperandType::LocalVariable) {
                for (IAstNode* def : operand->Defs()) {
                    std::int32_t position;
                    if (!TryGetPosition(def, position)) {
                        // A definition without a position could lie anywhere, so it counts as
                        // falling inside the range.
                        return false;
                    }
                    if (position >= low && position <= high) {
                        return false;
                    }
                }
            } else if (operand->Type() == IR::OperandType::Argument) {
                auto writes = argumentWrites_.find(operand->Value());
                if (writes == argumentWrites_.end()) {
                    // No assignment to this argument was seen during numbering, so it cannot
                    // change in the range.
                    continue;
                }
                for (std::int32_t position : writes->second) {
                    if (position >= low && position <= high) {
                        return false;
                    }
                }
            }
        } else if (AstOperation* operation = node->AsOperation()) {
            for (IAstNode* child : operation->GetSources()) {
                pending.push_back(child);
            }
        }
    }
    return true;
}

// All uses must pass, as a single failure rejects the whole propagation. A rejected call can leave
// some anchors collected, which is why the list is cleared at the start.
bool PropagationSafety::CanPropagate(AstAssignment* assignment, AstOperand* variable, IAstNode* source) {
    pendingAnchors_.clear();

    Location def;
    if (!TryGetAnchorLocation(assignment, def)) {
        return false;
    }

    // Tested before the source grows any larger by being placed in another expression; a source of
    // height 127 still passes and one of 128 does not.
    if (Height(source) >= MaxExpressionHeight) {
        return false;
    }
    Summary summary = Summarize(source);

    for (IAstNode* use : variable->Uses()) {
        Location location;
        IAstNode* anchor;
        if (!TryGetUseLocation(use, location, anchor)) {
            return false;
        }

        // A use before the assignment reads the value of an earlier iteration.
        if (location.Position <= def.Position) {
            return false;
        }
        if (summary.NeedsSameBlock && location.Block != def.Block) {
            return false;
        }

        std::int32_t low = def.Position + 1;
        std::int32_t high = location.Position - 1;

        AstBlock* common = CommonAncestor(def.Block, location.Block);
        // The common ancestor equals the assignment's block just when the use is in that block or
        // nested in it. For an assignment inside a conditional and a use after it, the ancestor is
        // the outer block, and the use could run with the assignment skipped.
        if (summary.HasComputedAddress && common != def.Block) {
            return false;
        }
        // Leaving a loop that holds the assignment pulls low back to the loop's start. With a loop
        // from 2 to 6, the assignment at 4 and a use at 8, the range grows from 5..7 to 2..7.
        for (AstBlock* block = def.Block; block != common; block = block->Parent()) {
            if (IsLoop(block)) {
                low = std::min(low, FindFacts(block)->Position);
            }
        }
        // Entering a loop that does not hold the assignment pushes high to its close, since later
        // iterations read the value after the whole body has run. With the assignment at 1, a loop
        // from 2 to 6 and a use at 4, the range grows from 2..3 to 2..6.
        for (AstBlock* block = location.Block; block != common; block = block->Parent()) {
            if (IsLoop(block)) {
                high = std::max(high, FindFacts(block)->Close);
            }
        }

        if (!IsRegionSafe(source, summary, low, high)) {
            return false;
        }

        pendingAnchors_.push_back(anchor);
    }

    return true;
}

// Uses that share one anchor give the source that anchor; differing anchors, or no uses, give
// null. After a null anchor, variables read inside this source can no longer be located there, so
// CanPropagate refuses them.
void PropagationSafety::Propagated(IAstNode* source) {
    IAstNode* anchor = pendingAnchors_.empty() ? nullptr : pendingAnchors_.front();
    for (IAstNode* other : pendingAnchors_) {
        if (other != anchor) {
            anchor = nullptr;
            break;
        }
    }
    Reanchor(source, anchor);
    pendingAnchors_.clear();
}

} // namespace Shader::StructuredIr
