/*
 * Checks the invariants of a function's IR after a pass and throws at the first one broken, naming
 * the pass and the place. Checker works in steps whose order matters: block positions and links
 * come first, then nodes and their operands, then use sets, and last the dominator tree with the
 * checks that rest on it. Each step fills tables that later ones read without testing again. The
 * IR itself is only read. With an arena scope open on the thread, objects are also checked to lie
 * in that arena's memory.
 */
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Shader::IR {

namespace {

// Accepts null, so callers can test an optional destination or a missing source directly. Only
// locals have their assignments and use sets checked here.
bool IsLocal(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

// How many of the node's sources are the operand.
std::int32_t ReadsOf(const INode* node, const Operand* operand) {
    std::int32_t reads = 0;
    for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
        // Compared by identity. An addition of %0 to itself gives 2, which is the number the use
        // set has to hold for that node.
        if (node->GetSource(i) == operand) {
            reads++;
        }
    }
    return reads;
}

// The flags that pick operands, by name ("Gather|Offsets"), for a message.
std::string LayoutFlagsText(TextureFlags flags) {
    std::string text;
    for (TextureFlags flag :
         {TextureFlags::Bindless, TextureFlags::Gather, TextureFlags::Derivatives, TextureFlags::IntCoords,
          TextureFlags::LodBias, TextureFlags::LodLevel, TextureFlags::Offset, TextureFlags::Offsets}) {
        if ((flags & flag) != TextureFlags::None) {
            if (!text.empty()) {
                text += '|';
            }
            text += ToString(flag);
        }
    }
    // Flags that pick no operands are not named, so Coherent alone also reads "None".
    return text.empty() ? "None" : text;
}

// The kind and then each flag ("Texture2D|Array|Shadow"), for a message.
std::string LayoutTypeText(SamplerType type) {
    std::string text = ToString(type & SamplerType::Mask);
    for (SamplerType flag : {SamplerType::Array, SamplerType::Multisample, SamplerType::Shadow}) {
        if ((type & flag) != SamplerType::None) {
            text += '|';
            text += ToString(flag);
        }
    }
    return text;
}

// One check of one function. The maps are for lookups only; every walk that can report goes in
// block and list order, so the same IR always gets the same message.
class Checker {
public:
    // Only views of the block list and the pass name are kept, so both must outlive the checker.
    Checker(std::span<BasicBlock* const> blocks, std::string_view pass, IrVerifier::Report report)
        : blocks_(blocks), pass_(pass), report_(report) {}

    // The order of the calls is part of the contract: CheckBlocks rules out null blocks and
    // foreign links, which lets every later step index and dereference without asking again.
    void Run() {
        // Without an open scope there is no arena to compare with, so checkArena_ stays false and
        // Owned accepts every object.
        if (const Common::Arena* arena = IrArena::Current()) {
            ranges_ = arena->Ranges();
            // Owned searches these ranges by bisection, which needs them ordered by their start.
            std::sort(ranges_.begin(), ranges_.end(),
                      [](const Common::Arena::Range& a, const Common::Arena::Range& b) { return a.begin < b.begin; });
            checkArena_ = true;
        }
        CheckBlocks();
        CheckNodes();
        CheckUseSets();
        ComputeDominators();
        CheckDominance();
    }

private:
    // Where a node stands: the position of its block in the function and its own zero-based
    // position in the block's list.
    struct Place {
        std::int32_t Block;
        std::int32_t Order;
    };

    // Never returns, so code after a failed test can rely on the condition holding.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string message = "The IR is broken after " + std::string(pass_) + ": " + what + ".";
        if (report_ == IrVerifier::Report::FaultAndFunction) {
            // The printer writes a line of its own for a null block, so the function can be shown
            // even when that is the fault.
            message += "\nThe function after " + std::string(pass_) + ":\n" + IrPrinter::Print(blocks_);
        }
        throw Common::InvalidOperationException(message);
    }

    static std::string NodeName(const INode* node) {
        switch (node->Kind()) {
        case NodeKind::Phi:
            return "Phi";
        case NodeKind::Comment:
            return "Comment";
        // Every kind other than Phi and Comment is taken to be an operation, so its instruction
        // serves as the name.
        default:
            return ToString(static_cast<const Operation*>(node)->Inst());
        }
    }

    // The node must already be in places_, as the lookup result is used untested. CheckNodes
    // therefore records a node before any check that describes it this way.
    std::string Where(const INode* node) const {
        auto found = places_.find(node);
        return "block " + std::to_string(found->second.Block) + ", node " + std::to_string(found->second.Order) + " (" +
               NodeName(node) + ")";
    }

    bool Owned(const void* object) const {
        if (!checkArena_) {
            return true;
        }
        auto address = reinterpret_cast<std::uintptr_t>(object);
        // Finds the first range that begins after the address; only the range before it can hold
        // the object. With ranges 100 to 200 and 300 to 400, address 350 falls in the second, 250
        // lands on the first but is past its end, and 50 has no range before it.
        auto after = std::upper_bound(
            ranges_.begin(), ranges_.end(), address,
            [](std::uintptr_t value, const Common::Arena::Range& range) { return value < range.begin; });
        return after != ranges_.begin() && address < std::prev(after)->end;
    }

    // Gives -1 for a block outside the function, and for null. The position comes from the map and
    // not from the block's own index, which is itself under test.
    std::int32_t PositionOf(const BasicBlock* block) const {
        auto found = blockPositions_.find(block);
        return found == blockPositions_.end() ? -1 : found->second;
    }

    void CheckBlocks() {
        // The first block is the entry where ComputeDominators starts, so there must be at least
        // one.
        if (blocks_.empty()) {
            Fail("the function has no blocks");
        }
        for (std::size_t i = 0; i < blocks_.size(); i++) {
            const BasicBlock* block = blocks_[i];
            std::string name = "block " + std::to_string(i);
            if (block == nullptr) {
                Fail(name + " is null");
            }
            // Ownership is judged from the address alone, before the block's fields are read.
            if (!Owned(block)) {
                Fail(name + " belongs to another translation");
            }
            if (!blockPositions_.emplace(block, static_cast<std::int32_t>(i)).second) {
                Fail(name + " appears twice in the function");
            }
            if (block->Index() != static_cast<std::int32_t>(i)) {
                Fail(name + " has the index " + std::to_string(block->Index()));
            }
        }
        // Every block's predecessors are exactly the blocks that name it as a successor, with
        // a block that names it twice listed twice.
        std::vector<std::int32_t> listed(blocks_.size(), 0);
        // A second loop is needed because a successor can stand later in the list, and its
        // position is known only once the first loop has finished.
        for (std::size_t i = 0; i < blocks_.size(); i++) {
            const BasicBlock* block = blocks_[i];
            for (const BasicBlock* successor : {block->Next(), block->Branch()}) {
                if (successor != nullptr && PositionOf(successor) < 0) {
                    Fail("block " + std::to_string(i) + " has a successor outside the function");
                }
            }
            for (const BasicBlock* predecessor : block->Predecessors()) {
                std::int32_t position = PositionOf(predecessor);
                if (position < 0) {
                    Fail("block " + std::to_string(i) + " has a predecessor outside the function");
                }
                // Counts how often each block is listed as a predecessor of this one, to be
                // compared with the real links below.
                listed[static_cast<std::size_t>(position)]++;
            }
            for (const BasicBlock* predecessor : block->Predecessors()) {
                std::int32_t position = PositionOf(predecessor);
                // Gives 0, 1 or 2. A block whose Next and Branch both lead here gives 2 and must
                // be listed twice.
                std::int32_t links = (predecessor->Next() == block ? 1 : 0) + (predecessor->Branch() == block ? 1 : 0);
                if (listed[static_cast<std::size_t>(position)] != links) {
                    Fail("block " + std::to_string(i) + " lists block " + std::to_string(position) +
                         " as a predecessor " + std::to_string(listed[static_cast<std::size_t>(position)]) +
                         " times, but it is linked " + std::to_string(links) + " times");
                }
            }
            // Clears only the entries this block touched, so the shared counters are 0 again for
            // the next block without a sweep over the whole vector.
            for (const BasicBlock* predecessor : block->Predecessors()) {
                listed[static_cast<std::size_t>(PositionOf(predecessor))] = 0;
            }
            // The counts above look only at listed predecessors. A link that is missing from the
            // list altogether shows up only from the side of the block that jumps.
            for (const BasicBlock* successor : {block->Next(), block->Branch()}) {
                if (successor != nullptr &&
                    std::find(successor->Predecessors().begin(), successor->Predecessors().end(), block) ==
                        successor->Predecessors().end()) {
                    Fail("block " + std::to_string(i) + " is not a predecessor of its successor block " +
                         std::to_string(PositionOf(successor)));
                }
            }
        }
    }

    // Visits every node once, in block and list order, and fills places_, nodes_, phis_,
    // definitions_ and the other tables that the later steps read.
    void CheckNodes() {
        std::vector<std::int32_t> phiSources(blocks_.size(), 0);
        for (std::size_t b = 0; b < blocks_.size(); b++) {
            const NodeList& list = blocks_[b]->Operations();
            std::string blockName = "block " + std::to_string(b);
            NodeCell* cell = list.First();
            bool pastPhis = false;
            // The walk is bounded by the list's count and not by a null cell, so it ends even if
            // the cells form a ring.
            for (std::int32_t order = 0; order < list.Count(); order++, cell = cell->Next()) {
                std::string name = blockName + ", node " + std::to_string(order);
                if (cell == nullptr) {
                    Fail(blockName + " holds fewer nodes than it counts");
                }
                INode* node = cell->Value();
                // The link is checked both ways: the cell names this list and its node, and the
                // node names this cell.
                if (cell->List() != &list || node == nullptr || node->ListCell() != cell) {
                    Fail(name + " is not linked into the block's list");
                }
                if (!Owned(node) || !Owned(cell)) {
                    Fail(name + " belongs to another translation");
                }
                // A failed insertion means the node was met before, in this block or an earlier
                // one.
                if (!places_.emplace(node, Place{static_cast<std::int32_t>(b), order}).second) {
                    Fail(name + " appears twice in the function");
                }
                nodes_.push_back(node);

                // Phis must come first in a block; the first node of another kind, a comment
                // included, ends the run.
                if (PhiNode* phi = node->AsPhi()) {
                    if (pastPhis) {
                        Fail(Where(node) + " follows a node that is not a phi");
                    }
                    CheckPhiSources(phi, phiSources);
                } else {
                    pastPhis = true;
                }
                if (Operation* operation = node->AsOperation(); operation != nullptr &&
                                                                BasicBlock::IsControlFlowInst(operation->Inst()) &&
                                                                order != list.Count() - 1) {
                    Fail(Where(node) + " ends control flow but is not the last node of its block");
                }
                CheckOperands(node);
                CheckTextureSources(node);
            }
            // After as many steps as the list counts, the cell must have run off the end, and the
            // list's last cell must hold the node visited last. An empty list skips the second
            // test, because nodes_.back() would then be a node of an earlier block, or nothing at
            // all.
            if (cell != nullptr || (list.Count() != 0 && list.Last()->Value() != nodes_.back())) {
                Fail(blockName + " holds more nodes than it counts");
            }
        }
    }

    // A phi source names the block where its value is defined (the predecessor itself or a
    // block above it), each block once.
    void CheckPhiSources(const PhiNode* phi, std::vector<std::int32_t>& seen) {
        for (const PhiNode::PhiSource& source : phi->Sources()) {
            std::int32_t position = PositionOf(source.Block);
            if (position < 0) {
                Fail(Where(phi) + " has a source from a block outside the function");
            }
            // The old count is tested before it is raised: the first source from a block sees 0
            // and passes, a second one sees 1 and fails.
            if (seen[static_cast<std::size_t>(position)]++ != 0) {
                Fail(Where(phi) + " has two sources from block " + std::to_string(position));
            }
        }
        // The vector is shared by all phis, so the entries used here go back to 0 for the next
        // one.
        for (const PhiNode::PhiSource& source : phi->Sources()) {
            seen[static_cast<std::size_t>(PositionOf(source.Block))] = 0;
        }
        // Kept for CheckPhiCoverage, which has to wait until the dominators are known.
        phis_.push_back(phi);
    }

    // The set tells whether a local is new, while the vector keeps the order in which locals were
    // met. CheckUseSets walks the vector, as the order of a hash set could change which fault is
    // reported first.
    void NoteLocal(Operand* operand) {
        if (seenLocals_.insert(operand).second) {
            locals_.push_back(operand);
        }
    }

    // Holds the node's side of the def-use links to the operand's side: each local has one
    // assigning node that it names in return, and its use set counts this node exactly as often as
    // the node reads it.
    void CheckOperands(INode* node) {
        for (std::int32_t i = 0; i < node->DestsCount(); i++) {
            Operand* dest = node->GetDest(i);
            // A destination may be null, unlike a source, which fails below.
            if (dest == nullptr) {
                continue;
            }
            if (!Owned(dest)) {
                Fail(Where(node) + " writes an operand of another translation");
            }
            if (!IsLocal(dest)) {
                continue;
            }
            // Enforces single assignment. The insertion also fails when one node lists the same
            // local as a destination twice.
            if (!definitions_.emplace(dest, node).second) {
                Fail(Where(node) + " assigns a local that " + Where(definitions_.at(dest)) + " assigns too");
            }
            if (dest->AsgOp() != node) {
                Fail(Where(node) + " assigns destination " + std::to_string(i) +
                     ", which names another assigning node");
            }
            NoteLocal(dest);
        }
        // A phi is not an operation and has no instruction, so the cast is made only for the other
        // kinds.
        const Operation* operation = node->Kind() == NodeKind::Phi ? nullptr : static_cast<const Operation*>(node);
        bool isCall = operation != nullptr && (operation->Inst() & Instruction::Mask) == Instruction::Call;
        // A dead node counts as released only if no local it reads still lists it as a user. If
        // even one does, the node is checked like a live one, so a half-finished release is
        // reported.
        bool released = AwaitsRemoval(node);
        for (std::int32_t i = 0; i < node->SourcesCount() && released; i++) {
            released = !IsLocal(node->GetSource(i)) || !node->GetSource(i)->UseOps().Contains(node);
        }
        if (released) {
            released_.insert(node);
        }
        for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
            Operand* source = node->GetSource(i);
            if (source == nullptr) {
                Fail(Where(node) + " has no source " + std::to_string(i));
            }
            if (!Owned(source)) {
                Fail(Where(node) + " reads an operand of another translation");
            }
            if (!IsLocal(source)) {
                continue;
            }
            // Noted even for a released node, so the local's remaining users are still checked in
            // CheckUseSets.
            NoteLocal(source);
            if (released) {
                continue;
            }
            if (isCall) {
                // Remembers the first call that reads the local, in block order; later calls do
                // not replace it. CheckDominance turns to it when no node has the local as a
                // destination.
                callReaders_.emplace(source, node);
            }
            // Each distinct source is compared once, at its first appearance. For %0 added to
            // itself, the check runs at source 0 with 2 reads and is skipped at source 1.
            bool first = true;
            for (std::int32_t j = 0; j < i && first; j++) {
                first = node->GetSource(j) != source;
            }
            if (!first) {
                continue;
            }
            std::int32_t reads = ReadsOf(node, source);
            std::int32_t counted = source->UseOps().ReadCount(node);
            if (counted != reads) {
                Fail(Where(node) + " reads source " + std::to_string(i) + " in " + std::to_string(reads) +
                     " of its sources, but the source's use set counts " + std::to_string(counted));
            }
        }
    }

    // A texture sample or query holds the sources its layout names. The handle or array indices
    // in front are not visible in the IR (they depend on the bindings), so they are held to their
    // bounds: a bindless operation has its handle, and nothing has more than a texture index and
    // its own sampler's index. A Lod is left alone, as the texture pass builds one without the
    // array index no code generator reads.
    void CheckTextureSources(INode* node) {
        TextureOperation* texOp = node->AsTextureOperation();
        if (texOp == nullptr) {
            return;
        }
        const Instruction inst = texOp->Inst() & Instruction::Mask;
        if (inst != Instruction::TextureSample && inst != Instruction::TextureQuerySize &&
            inst != Instruction::TextureQuerySamples) {
            return;
        }
        // A kind no code generator knows is reported where the type is read.
        const SamplerType kind = texOp->Type() & SamplerType::Mask;
        // Without a known kind there is no layout to compare with, so the count is not judged.
        if (inst == Instruction::TextureSample && (kind == SamplerType::None || kind > SamplerType::TextureCube)) {
            return;
        }
        // Counted from source 0, so body covers only the operands behind any handle or array
        // index.
        const std::int32_t body = TextureOperandLayout::Of(inst, texOp->Type(), texOp->Flags(), 0).Count;
        const std::int32_t least = body + ((texOp->Flags() & TextureFlags::Bindless) != TextureFlags::None ? 1 : 0);
        // With a body of 2 and no sampler binding, a bindless operation must have exactly 3
        // sources, while a bound one may have 2 or 3. A sampler binding of its own raises the
        // upper limit to 4.
        const std::int32_t most = body + 1 + (texOp->SamplerBinding() >= 0 ? 1 : 0);
        const std::int32_t count = texOp->SourcesCount();
        if (count < least || count > most) {
            Fail(Where(node) + " has " + std::to_string(count) + " sources where the layout of its type " +
                 LayoutTypeText(texOp->Type()) + " and flags " + LayoutFlagsText(texOp->Flags()) + " takes " +
                 (least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most)));
        }
    }

    // A node whose last reader went away is dead: the cascading removal releases its reads at
    // once but leaves it linked until the next sweep unlinks it. Such a node reads nothing.
    static bool AwaitsRemoval(const INode* node) {
        // Nodes without destinations, such as stores and jumps, are there for their effect, so
        // having no readers does not make them dead.
        if (node->DestsCount() == 0) {
            return false;
        }
        for (std::int32_t i = 0; i < node->DestsCount(); i++) {
            const Operand* dest = node->GetDest(i);
            // A destination that is not a local keeps the node alive, and so does a local that
            // still has users. Null destinations are passed over, so a node with nothing but null
            // ones counts as dead here; the caller therefore also looks at the use sets before it
            // believes the answer.
            if (dest != nullptr && (!IsLocal(dest) || !dest->UseOps().IsEmpty())) {
                return false;
            }
        }
        return true;
    }

    // The node side was checked with the nodes; here the other side: a use set lists no node
    // that is gone from the function or no longer reads the value.
    void CheckUseSets() {
        for (const Operand* local : locals_) {
            const INode* assigning = local->AsgOp();
            for (const INode* user : local->UseOps()) {
                if (!places_.contains(user)) {
                    // The assigning node may itself be gone from the function, and Where can
                    // describe only nodes with a recorded place.
                    std::string owner = assigning != nullptr && places_.contains(assigning)
                                            ? "the local assigned by " + Where(assigning)
                                            : "a local";
                    Fail("a node that is not in the function still is a user of " + owner);
                }
                // CheckOperands compared the counts starting from the readers; a user that reads
                // the local nowhere can be found only from the use set.
                if (ReadsOf(user, local) == 0) {
                    Fail(Where(user) + " is listed as a user of a local it does not read");
                }
            }
        }
    }

    // Computes in three stages what Reachable and Dominates answer from: an order of the reachable
    // blocks, the immediate dominator of each, and entry and exit times on the resulting tree.
    void ComputeDominators() {
        const std::size_t count = blocks_.size();
        // Reverse post-order from the entry over the successor links.
        std::vector<std::int32_t> order;
        order.reserve(count);
        std::vector<char> visited(count, 0);
        // An explicit stack, so a long chain of blocks does not deepen the call stack. Each entry
        // holds a block and its progress: 0 for Next still to visit, 1 for Branch, 2 for done.
        std::vector<std::pair<std::int32_t, std::int32_t>> stack;
        stack.push_back({0, 0});
        visited[0] = 1;
        while (!stack.empty()) {
            auto& [position, next] = stack.back();
            const BasicBlock* block = blocks_[static_cast<std::size_t>(position)];
            const BasicBlock* successor = nullptr;
            if (next == 0) {
                successor = block->Next();
            } else if (next == 1) {
                successor = block->Branch();
            }
            if (next < 2) {
                // Advanced before the push, because push_back can move the stack's storage and
                // leave the references position and next dangling.
                next++;
                if (successor != nullptr) {
                    std::int32_t target = PositionOf(successor);
                    if (visited[static_cast<std::size_t>(target)] == 0) {
                        visited[static_cast<std::size_t>(target)] = 1;
                        stack.push_back({target, 0});
                    }
                }
                continue;
            }
            // A block is added once both successors are done. If block 0 leads to 1 and 2 and both
            // lead to 3, the blocks finish as 3, 1, 2, 0, and the reversal below gives 0, 2, 1, 3.
            order.push_back(position);
            stack.pop_back();
        }
        std::reverse(order.begin(), order.end());
        // Blocks the walk never reached keep -1, which is what Reachable tests.
        rpo_.assign(count, -1);
        for (std::size_t i = 0; i < order.size(); i++) {
            rpo_[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
        }

        // The iterative scheme over reverse post-order: immediate dominators settle in a few
        // rounds on the graphs the translator makes.
        idom_.assign(count, -1);
        // The entry is its own dominator, which gives every climb in intersect a place to stop.
        idom_[0] = 0;
        // Finds the nearest common dominator by moving whichever block stands later in the order
        // up to its own dominator until both meet. In the example above, 2 and 1 stand at places 1
        // and 2: first 1 climbs to 0, then 2 does, and the result is 0.
        auto intersect = [&](std::int32_t a, std::int32_t b) {
            while (a != b) {
                while (rpo_[static_cast<std::size_t>(a)] > rpo_[static_cast<std::size_t>(b)]) {
                    a = idom_[static_cast<std::size_t>(a)];
                }
                while (rpo_[static_cast<std::size_t>(b)] > rpo_[static_cast<std::size_t>(a)]) {
                    b = idom_[static_cast<std::size_t>(b)];
                }
            }
            return a;
        };
        // Rounds repeat until one changes nothing, since a loop's back edge can bring in a
        // dominator that was not settled when its target was visited.
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 1; i < order.size(); i++) {
                std::int32_t position = order[i];
                std::int32_t dominator = -1;
                for (const BasicBlock* predecessor : blocks_[static_cast<std::size_t>(position)]->Predecessors()) {
                    std::int32_t p = PositionOf(predecessor);
                    // Skips predecessors that are unreachable or not yet visited in the first
                    // round. In this order, at least one predecessor of every block after the
                    // entry already has a dominator.
                    if (idom_[static_cast<std::size_t>(p)] < 0) {
                        continue;
                    }
                    dominator = dominator < 0 ? p : intersect(p, dominator);
                }
                if (idom_[static_cast<std::size_t>(position)] != dominator) {
                    idom_[static_cast<std::size_t>(position)] = dominator;
                    changed = true;
                }
            }
        }

        // Entry and exit times on the dominator tree make each dominance question one compare.
        std::vector<std::vector<std::int32_t>> children(count);
        // Starts after the entry, which is its own dominator; as its own child it would keep the
        // walk below from ending.
        for (std::size_t i = 1; i < order.size(); i++) {
            std::int32_t position = order[i];
            children[static_cast<std::size_t>(idom_[static_cast<std::size_t>(position)])].push_back(position);
        }
        enter_.assign(count, -1);
        leave_.assign(count, -1);
        std::int32_t clock = 0;
        std::vector<std::pair<std::int32_t, std::size_t>> walk;
        walk.push_back({0, 0});
        enter_[0] = clock++;
        while (!walk.empty()) {
            auto& [position, child] = walk.back();
            const auto& list = children[static_cast<std::size_t>(position)];
            if (child < list.size()) {
                std::int32_t next = list[child++];
                // The clock ticks at every entry and every exit, so a block's span encloses the
                // spans of all blocks it dominates. In the example, block 0 gets 0 to 7, block 2
                // gets 1 to 2, block 1 gets 3 to 4 and block 3 gets 5 to 6.
                enter_[static_cast<std::size_t>(next)] = clock++;
                walk.push_back({next, 0});
                continue;
            }
            leave_[static_cast<std::size_t>(position)] = clock++;
            walk.pop_back();
        }
    }

    bool Reachable(std::int32_t position) const { return rpo_[static_cast<std::size_t>(position)] >= 0; }

    // True when the span of b lies within that of a, so a block dominates itself. With the times
    // above, 0 dominates 3, but 1 does not, as it leaves at 4 and 3 leaves at 6. Unreachable
    // blocks all have -1 for both times and would seem to dominate each other, so callers test
    // Reachable first.
    bool Dominates(std::int32_t a, std::int32_t b) const {
        return enter_[static_cast<std::size_t>(a)] <= enter_[static_cast<std::size_t>(b)] &&
               leave_[static_cast<std::size_t>(b)] <= leave_[static_cast<std::size_t>(a)];
    }

    // A read in a block the entry never reaches runs never, so only reachable reads are held to
    // dominance; their definitions must then be reachable too.
    void CheckDominance() {
        for (const INode* node : nodes_) {
            // A released node reads nothing any more, so the definitions of its sources may
            // already be gone.
            if (released_.contains(node)) {
                continue;
            }
            const Place& use = places_.at(node);
            const PhiNode* phi = node->Kind() == NodeKind::Phi ? static_cast<const PhiNode*>(node) : nullptr;
            for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
                const Operand* source = node->GetSource(i);
                if (!IsLocal(source)) {
                    continue;
                }
                // A phi reads at the end of the block its source comes from.
                std::int32_t at =
                    phi != nullptr ? PositionOf(phi->Sources()[static_cast<std::size_t>(i)].Block) : use.Block;
                if (!Reachable(at)) {
                    continue;
                }
                const INode* assigning = nullptr;
                // A real assignment takes precedence; the call table is asked only for locals that
                // no node has as a destination.
                if (auto definition = definitions_.find(source); definition != definitions_.end()) {
                    assigning = definition->second;
                } else if (auto call = callReaders_.find(source); call != callReaders_.end()) {
                    // A helper's out-argument: the call passes the local and writes it.
                    if (call->second == node) {
                        // The call that supplies the value is not held to being dominated by
                        // itself.
                        continue;
                    }
                    assigning = call->second;
                } else {
                    Fail(Where(node) + " reads source " + std::to_string(i) +
                         ", a local no node of the function assigns");
                }
                const Place& def = places_.at(assigning);
                // Within one block the assignment must come earlier in the list. A phi is compared
                // by blocks only, because it reads at the end of the source block, where
                // everything in that block has run; this is how a loop's phi can take a value
                // assigned further down in its own block.
                bool dominates = phi == nullptr && def.Block == use.Block
                                     ? def.Order < use.Order
                                     : Reachable(def.Block) && Dominates(def.Block, at);
                if (!dominates) {
                    Fail(Where(node) + " reads source " + std::to_string(i) + " where its assignment at " +
                         Where(assigning) + " does not dominate");
                }
            }
        }
        for (const PhiNode* phi : phis_) {
            CheckPhiCoverage(phi);
        }
    }

    // Every way into the phi's block passes the end of one of its source blocks, so the phi has
    // a value whichever way control arrives.
    void CheckPhiCoverage(const PhiNode* phi) const {
        const BasicBlock* block = blocks_[static_cast<std::size_t>(places_.at(phi).Block)];
        for (const BasicBlock* predecessor : block->Predecessors()) {
            std::int32_t position = PositionOf(predecessor);
            // Control never arrives from an unreachable predecessor, so the phi needs no value for
            // it.
            if (!Reachable(position)) {
                continue;
            }
            bool covered = false;
            for (const PhiNode::PhiSource& source : phi->Sources()) {
                std::int32_t from = PositionOf(source.Block);
                // The source block need not be the predecessor itself. If 1 and 2 both lead to the
                // phi in 3 and 0 leads to both, a single source from 0 covers both ways in, while
                // a source from 1 covers only the way through 1.
                if (Reachable(from) && Dominates(from, position)) {
                    covered = true;
                    break;
                }
            }
            if (!covered) {
                Fail(Where(phi) + " has no source for the way in from block " + std::to_string(position));
            }
        }
    }

    std::span<BasicBlock* const> blocks_;
    std::string_view pass_;
    IrVerifier::Report report_;
    bool checkArena_ = false;
    std::vector<Common::Arena::Range> ranges_;
    // Filled completely by CheckBlocks before any link is followed.
    std::unordered_map<const BasicBlock*, std::int32_t> blockPositions_;
    std::unordered_map<const INode*, Place> places_;
    std::vector<const INode*> nodes_;
    std::unordered_set<const Operand*> seenLocals_;
    std::vector<const Operand*> locals_;
    // The one node that assigns each local.
    std::unordered_map<const Operand*, const INode*> definitions_;
    std::unordered_map<const Operand*, const INode*> callReaders_;
    std::unordered_set<const INode*> released_;
    std::vector<const PhiNode*> phis_;
    // Indexed by block position, like the three vectors below; -1 marks a block the entry does not
    // reach.
    std::vector<std::int32_t> rpo_;
    std::vector<std::int32_t> idom_;
    std::vector<std::int32_t> enter_;
    std::vector<std::int32_t> leave_;
};

} // namespace

// Each call uses a new checker, so nothing carries over between passes. It returns quietly when
// every check holds and leaves by exception otherwise.
void IrVerifier::Verify(std::span<BasicBlock* const> blocks, std::string_view pass, Report report) {
    Checker(blocks, pass, report).Run();
}

} // namespace Shader::IR
