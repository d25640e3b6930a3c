#include "Graphics.Shader/Translation/Ssa.h"

#include "Common/Exception.h"
#include "Common/FlatMap.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Shader::Translation {

using IR::BasicBlock;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;
using IR::Register;
using IR::RegisterType;

namespace {

constexpr std::int32_t GprCount = 255;
constexpr std::int32_t PredicateBase = 255;
constexpr std::int32_t PredicateCount = 7;
constexpr std::int32_t FlagBase = 262;
constexpr std::int32_t FlagCount = 4;

// Per block: the registers for which the block needs a phi. The definitions live at each block's
// end are kept for the whole function in one table (`Renamer::definitions_`).
struct DefMap {
    std::array<std::uint64_t, 5> PhiMasks{};

    bool AddPhi(std::int32_t key) {
        std::uint64_t bit = std::uint64_t{1} << (key & 63);
        std::uint64_t& word = PhiMasks[static_cast<std::size_t>(key >> 6)];
        bool added = (word & bit) == 0;
        word |= bit;
        return added;
    }

    bool HasPhi(std::int32_t key) const {
        return (PhiMasks[static_cast<std::size_t>(key >> 6)] & (std::uint64_t{1} << (key & 63))) != 0;
    }
};

// The definitions made so far in the block being renamed; cleared per block in time
// proportional to the keys it set.
struct LocalDefMap {
    std::array<Operand*, Ssa::RegisterKeysCount> Slots{};
    std::array<std::int32_t, Ssa::RegisterKeysCount> Keys{};
    std::int32_t Count = 0;

    void Add(std::int32_t key, Operand* operand) {
        if (Slots[static_cast<std::size_t>(key)] == nullptr) {
            Keys[static_cast<std::size_t>(Count++)] = key;
        }
        Slots[static_cast<std::size_t>(key)] = operand;
    }

    Operand* Get(std::int32_t key) const { return Slots[static_cast<std::size_t>(key)]; }

    void Clear() {
        for (std::int32_t i = 0; i < Count; i++) {
            Slots[static_cast<std::size_t>(Keys[static_cast<std::size_t>(i)])] = nullptr;
        }
        Count = 0;
    }
};

struct Definition {
    BasicBlock* Block;
    Operand* Local;
};

class Renamer {
public:
    explicit Renamer(std::span<BasicBlock* const> blocks) : blocks_(blocks), defMaps_(blocks.size()) {}

    void Run() {
        LocalDefMap& local = localDefs_;

        for (BasicBlock* block : blocks_) {
            for (IR::INode* node : block->Operations()) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
                    Operand* source = operation->GetSource(i);
                    if (source->Type() == OperandType::Register) {
                        Operand* known = local.Get(Ssa::GetKeyFromRegister(source->GetRegister()));
                        if (known != nullptr) {
                            operation->SetSource(i, known);
                        }
                    }
                }
                for (std::int32_t i = 0; i < operation->DestsCount(); i++) {
                    Operand* dest = operation->GetDest(i);
                    if (dest != nullptr && dest->Type() == OperandType::Register) {
                        Operand* fresh = OperandHelper::Local();
                        local.Add(Ssa::GetKeyFromRegister(dest->GetRegister()), fresh);
                        operation->SetDest(i, fresh);
                    }
                }
            }

            for (std::int32_t i = 0; i < local.Count; i++) {
                std::int32_t key = local.Keys[static_cast<std::size_t>(i)];
                definitions_.emplace(BlockRegisterKey(block, key), local.Get(key));
                PlacePhiBits(block, key);
            }
            local.Clear();
        }

        for (std::size_t b = 0; b < blocks_.size(); b++) {
            BasicBlock* block = blocks_[b];
            for (IR::INode* node : block->Operations()) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
                    Operand* source = operation->GetSource(i);
                    if (source->Type() != OperandType::Register) {
                        continue;
                    }
                    std::int32_t key = Ssa::GetKeyFromRegister(source->GetRegister());
                    Operand* resolved = local.Get(key);
                    if (resolved == nullptr) {
                        resolved = FindDefinitionForCurr(block, key);
                        local.Add(key, resolved);
                    }
                    operation->SetSource(i, resolved);
                }
            }
            local.Clear();
        }
    }

private:
    struct PhiFrame {
        BasicBlock* Block;
        PhiNode* Phi;
        std::size_t NextPredecessor;
    };

    DefMap& MapOf(BasicBlock* block) {
        std::int32_t index = block->Index();
        if (index < 0 || static_cast<std::size_t>(index) >= defMaps_.size() ||
            blocks_[static_cast<std::size_t>(index)] != block) {
            throw Common::IndexOutOfRangeException();
        }
        return defMaps_[static_cast<std::size_t>(index)];
    }

    static bool IsEntry(BasicBlock* block) { return block->ImmediateDominator() == block; }

    // Marks the register in every block of the iterated dominance frontier of the block.
    void PlacePhiBits(BasicBlock* block, std::int32_t key) {
        queue_.clear();
        queue_.push_back(block);
        for (std::size_t head = 0; head < queue_.size(); head++) {
            for (BasicBlock* frontier : queue_[head]->DominanceFrontiers()) {
                if (MapOf(frontier).AddPhi(key)) {
                    queue_.push_back(frontier);
                }
            }
        }
    }

    Operand* FindDefinitionForCurr(BasicBlock* block, std::int32_t key) {
        if (MapOf(block).HasPhi(key)) {
            return InsertPhi(block, key);
        }
        BasicBlock* dominator = block->ImmediateDominator();
        // The entry has nothing above it; a block without a dominator is reached by no path.
        if (dominator == block || dominator == nullptr) {
            return OperandHelper::Undefined();
        }
        return FindDefinition(dominator, key).Local;
    }

    Definition FindDefinition(BasicBlock* start, std::int32_t key) {
        PhiNode* created = nullptr;
        Definition definition = Walk(start, key, created);
        if (created != nullptr) {
            Resolve(definition.Block, created, key);
        }
        return definition;
    }

    Operand* InsertPhi(BasicBlock* block, std::int32_t key) {
        PhiNode* phi = CreatePhi(block, key);
        Resolve(block, phi, key);
        return phi->Dest();
    }

    // The block and its dominators up to the entry, without recursing: a phi met on the way is
    // created here and its sources are left to the caller. A block that has neither a definition
    // nor a phi bit for the register never gains one while reads are resolved, so the answer
    // found above it is remembered; long dominator chains are then walked once per register,
    // not once per read.
    Definition Walk(BasicBlock* start, std::int32_t key, PhiNode*& created) {
        created = nullptr;
        if (start->ImmediateDominator() == nullptr) {
            return {start, OperandHelper::Undefined()};
        }
        path_.clear();
        BasicBlock* found = nullptr;
        for (BasicBlock* block = start;;) {
            DefMap& map = MapOf(block);
            if (DefinitionIn(block, key) != nullptr || map.HasPhi(key)) {
                found = block;
                break;
            }
            auto memo = above_.find(BlockRegisterKey(block, key));
            if (memo != above_.end()) {
                found = memo->second;
                break;
            }
            path_.push_back(block);
            BasicBlock* up = block->ImmediateDominator();
            if (up == block || up == nullptr) {
                break;
            }
            block = up;
        }
        for (BasicBlock* block : path_) {
            above_[BlockRegisterKey(block, key)] = found;
        }
        if (found == nullptr) {
            return {start, OperandHelper::Undefined()};
        }
        if (Operand* known = DefinitionIn(found, key)) {
            return {found, known};
        }
        created = CreatePhi(found, key);
        return {found, created->Dest()};
    }

    // The register's definition live at the block's end (made in it or by its phi), or null.
    Operand* DefinitionIn(BasicBlock* block, std::int32_t key) const {
        auto found = definitions_.find(BlockRegisterKey(block, key));
        return found != definitions_.end() ? found->second : nullptr;
    }

    // One key for a block and a register, for the definition table and the memo alike.
    static std::uint64_t BlockRegisterKey(BasicBlock* block, std::int32_t key) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(block->Index())) << 9) |
               static_cast<std::uint64_t>(key);
    }

    PhiNode* CreatePhi(BasicBlock* block, std::int32_t key) {
        Operand* local = OperandHelper::Local();
        PhiNode* phi = IR::IrArena::New<PhiNode>(local);
        AddPhi(block, phi);
        definitions_.emplace(BlockRegisterKey(block, key), local);
        return phi;
    }

    // Resolves the phi's predecessors, and those of every phi that creates, in the order a
    // depth-first recursion would, with an explicit stack so that long chains of joins cannot
    // exhaust the call stack.
    void Resolve(BasicBlock* block, PhiNode* phi, std::int32_t key) {
        std::size_t base = frames_.size();
        frames_.push_back({block, phi, 0});
        while (frames_.size() > base) {
            PhiFrame& frame = frames_.back();
            const std::vector<BasicBlock*>& predecessors = frame.Block->Predecessors();
            if (frame.NextPredecessor >= predecessors.size()) {
                frames_.pop_back();
                continue;
            }
            BasicBlock* predecessor = predecessors[frame.NextPredecessor++];
            PhiNode* target = frame.Phi;
            PhiNode* created = nullptr;
            Definition definition = Walk(predecessor, key, created);
            target->AddSource(definition.Block, definition.Local);
            if (created != nullptr) {
                frames_.push_back({definition.Block, created, 0});
            }
        }
    }

    // Phis stand at the head of the block in the order they were created.
    static void AddPhi(BasicBlock* block, PhiNode* phi) {
        IR::NodeList& nodes = block->Operations();
        IR::NodeCell* cell = nodes.First();
        if (cell == nullptr) {
            nodes.AddFirst(phi);
            return;
        }
        while (cell->Next() != nullptr && cell->Next()->Value()->Kind() == IR::NodeKind::Phi) {
            cell = cell->Next();
        }
        if (cell->Value()->Kind() == IR::NodeKind::Phi) {
            nodes.AddAfter(cell, phi);
        } else {
            nodes.AddFirst(phi);
        }
    }

    std::span<BasicBlock* const> blocks_;
    std::vector<DefMap> defMaps_;
    // By block and register: one table for the function rather than an array per block, which
    // would cost a heap call for nearly every block. Looked up only, never iterated.
    Common::FlatMap<std::uint64_t, Operand*> definitions_;
    LocalDefMap localDefs_;
    std::vector<BasicBlock*> queue_;
    std::vector<PhiFrame> frames_;
    std::vector<BasicBlock*> path_;
    // For a block without a definition or phi bit of a register: the nearest dominator that has
    // one, or null when none has. Looked up only, never iterated.
    Common::FlatMap<std::uint64_t, BasicBlock*> above_;
};

} // namespace

std::int32_t Ssa::GetKeyFromRegister(Register reg) {
    switch (reg.Type) {
    case RegisterType::Gpr:
        if (reg.Index >= 0 && reg.Index < GprCount) {
            return reg.Index;
        }
        break;
    case RegisterType::Predicate:
        if (reg.Index >= 0 && reg.Index < PredicateCount) {
            return PredicateBase + reg.Index;
        }
        break;
    default:
        if (reg.Index >= 0 && reg.Index < FlagCount) {
            return FlagBase + reg.Index;
        }
        break;
    }
    throw Common::IndexOutOfRangeException();
}

Register Ssa::GetRegisterFromKey(std::int32_t key) {
    if (key < 0 || key >= RegisterKeysCount) {
        throw Common::IndexOutOfRangeException();
    }
    if (key < PredicateBase) {
        return Register(key, RegisterType::Gpr);
    }
    if (key < FlagBase) {
        return Register(key - PredicateBase, RegisterType::Predicate);
    }
    return Register(key - FlagBase, RegisterType::Flag);
}

void Ssa::Rename(std::span<BasicBlock* const> blocks) {
    Renamer renamer(blocks);
    renamer.Run();
}

} // namespace Shader::Translation
