/*
 * Adds to a vertex shader a second output position, computed like the first but from constant
 * buffer banks 15 slots higher. Run walks back from the position stores to gather the slice of
 * nodes behind them, marks the values in it that depend on a bank, and clones the nodes producing
 * those values. Cloning and redirecting are separate walks that share a map from original to
 * copied locals. The map has to be complete before sources are rewritten, because a phi can read a
 * value defined later in the program. Original nodes keep their sources, so the current position
 * is still computed as before.
 */
#include "Graphics.Shader/Translation/Transforms/MotionPrevious.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include <utility>
#include <vector>

namespace Shader::Translation::Transforms {

using IR::BasicBlock;
using IR::INode;
using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::NodeCell;
using IR::NodeKind;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::PhiNode;
using IR::StorageKind;

namespace {

constexpr std::int32_t MaxAttribute = 15;
// Banks 3 to 16 move to slots 18 to 31, so the two ranges do not overlap, and a bank slot fits as
// a bit number in a 32-bit mask.
constexpr std::int32_t FirstBank = 3;
constexpr std::int32_t LastBank = 16;
// The previous frame's copy of bank s is bound at slot s + 15.
constexpr std::int32_t PreviousBankDistance = 15;

bool IsBankSlot(std::int32_t slot) {
    return slot >= FirstBank && slot <= LastBank;
}

bool IsBankOperand(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::ConstantBuffer && IsBankSlot(operand->GetCbufSlot());
}

bool IsLocal(const Operand* operand) {
    return operand != nullptr && operand->Type() == OperandType::LocalVariable;
}

// Accepts null, so callers can pass the result of AsOperation directly. The constant check has to
// pass before a caller may use the Value of source 0 as a binding number.
bool IsConstantBufferLoad(Operation* operation) {
    return operation != nullptr && operation->Inst() == Instruction::Load &&
           operation->StorageKind() == StorageKind::ConstantBuffer && operation->SourcesCount() >= 1 &&
           operation->GetSource(0) != nullptr && operation->GetSource(0)->Type() == OperandType::Constant;
}

// An operand without a copy stands for itself. Constants, values that depend on no bank and
// results of nodes that Clone declines are therefore shared by the original and the copied
// computation.
Operand* Mapped(const std::unordered_map<Operand*, Operand*>& operandMap, Operand* operand) {
    auto it = operandMap.find(operand);
    return it == operandMap.end() ? operand : it->second;
}

} // namespace

// The sources are the variable, an index and the value. The stores added by StorePreviousPosition
// have four sources and another variable, so they do not match.
bool MotionPrevious::IsPositionStore(INode* node) {
    Operation* operation = node->AsOperation();
    if (operation == nullptr || operation->Inst() != Instruction::Store ||
        operation->StorageKind() != StorageKind::Output || operation->SourcesCount() != 3) {
        return false;
    }
    Operand* variable = operation->GetSource(0);
    return variable != nullptr && variable->Type() == OperandType::Constant &&
           variable->Value() == static_cast<std::int32_t>(IoVariable::Position);
}

// Translates the load's binding back to its slot, because the bank range is defined on slots and
// not on bindings. The slot is meaningful only when the result is true.
bool MotionPrevious::IsBankLoad(Operation* operation, const ResourceManager& resourceManager, std::int32_t& slot) {
    slot = 0;
    return IsConstantBufferLoad(operation) &&
           resourceManager.TryGetConstantBufferSlot(operation->GetSource(0)->Value(), slot) && IsBankSlot(slot);
}

// One tainted destination is enough, since a node with several destinations is cloned as a whole.
bool MotionPrevious::IsTainted(INode* node, const OperandSet& tainted) {
    for (std::int32_t i = 0; i < node->DestsCount(); i++) {
        if (tainted.contains(node->GetDest(i))) {
            return true;
        }
    }
    return false;
}

// A bank can be reached in three ways: a load through a binding that MapBanks recorded, a direct
// constant buffer operand, or a local already known to depend on a bank.
bool MotionPrevious::Reads(INode* node, const OperandSet& tainted, const BindingMap& bindingRemap) {
    Operation* operation = node->AsOperation();
    if (IsConstantBufferLoad(operation) && bindingRemap.contains(operation->GetSource(0)->Value())) {
        return true;
    }
    for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
        Operand* source = node->GetSource(i);
        if (IsBankOperand(source) || (IsLocal(source) && tainted.contains(source))) {
            return true;
        }
    }
    return false;
}

std::int32_t MotionPrevious::Run(std::span<BasicBlock* const> blocks, ResourceManager& resourceManager,
                                 AttributeUsage& attributeUsage, std::int32_t& bankMask) {
    bankMask = 0;

    // The checks that can give up come before any node is inserted, so a result of -1 leaves the
    // shader's code as it was and bankMask at 0.
    const std::int32_t attribute = HighestFreeAttribute(attributeUsage);
    if (attribute < 0) {
        return -1;
    }

    const NodeSet slice = PositionSlice(blocks);
    if (slice.empty()) {
        return -1;
    }

    BindingMap bindingRemap;
    const std::uint32_t mask = MapBanks(slice, resourceManager, bindingRemap);
    if (mask == 0) {
        return -1;
    }

    // MapBanks has to run before this step, because Reads recognises bank loads by the keys of
    // bindingRemap.
    const OperandSet tainted = TaintBankReaders(slice, bindingRemap);

    OperandMap operandMap;
    const CloneList clones = CloneTainted(blocks, slice, tainted, operandMap);
    RedirectClones(clones, operandMap, bindingRemap);
    StorePreviousPosition(blocks, attribute, operandMap);

    // Marks the attribute as used, so that a later search of the same usage mask does not hand it
    // out again.
    attributeUsage.SetOutputUserAttribute(attribute);
    bankMask = static_cast<std::int32_t>(mask);
    return attribute;
}

std::int32_t MotionPrevious::HighestFreeAttribute(const AttributeUsage& attributeUsage) {
    // With bits 15 and 0 set in the used mask, index 15 is skipped and 14 is returned. With all of
    // bits 0 to 15 set, the loop ends and the result is -1.
    for (std::int32_t index = MaxAttribute; index >= 0; index--) {
        if ((attributeUsage.UsedOutputAttributes() & (1u << index)) == 0) {
            return index;
        }
    }
    return -1;
}

// Every node the stored position values are computed from; empty when nothing stores the position.
MotionPrevious::NodeSet MotionPrevious::PositionSlice(std::span<BasicBlock* const> blocks) {
    NodeSet slice;
    std::vector<Operand*> stack;
    for (BasicBlock* block : blocks) {
        for (INode* node : block->Operations()) {
            if (IsPositionStore(node)) {
                stack.push_back(node->GetSource(2));
            }
        }
    }

    // Follows each value back to the node that assigns it. Adding a node already in the slice
    // fails, which ends the walk on shared values and on the cycles that phis form in loops.
    // Constants, constant buffer operands and locals without an assignment end it too.
    while (!stack.empty()) {
        Operand* operand = stack.back();
        stack.pop_back();
        if (!IsLocal(operand) || operand->AsgOp() == nullptr || !slice.add(operand->AsgOp())) {
            continue;
        }
        INode* node = operand->AsgOp();
        for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
            stack.push_back(node->GetSource(i));
        }
    }
    return slice;
}

// The banks the slice reads, as a slot mask. The previous-frame buffers are declared (and take
// their bindings) in the order the slice meets them.
std::uint32_t MotionPrevious::MapBanks(const NodeSet& slice, ResourceManager& resourceManager,
                                       BindingMap& bindingRemap) {
    std::uint32_t mask = 0;
    // For a slice that loads from slots 3 and 5, the mask becomes 0x28 and the two bindings map to
    // those of slots 18 and 20. Several loads through one binding request the new binding once.
    for (INode* node : slice) {
        std::int32_t slot;
        Operation* operation = node->AsOperation();
        if (IsBankLoad(operation, resourceManager, slot)) {
            mask |= 1u << slot;
            const std::int32_t binding = operation->GetSource(0)->Value();
            if (!bindingRemap.contains(binding)) {
                bindingRemap.emplace(binding, resourceManager.GetConstantBufferBinding(slot + PreviousBankDistance));
            }
        }
        // Banks read directly as operands only need their mask bit: RedirectClones shifts their
        // slot number itself, without a binding.
        for (std::int32_t i = 0; i < node->SourcesCount(); i++) {
            Operand* source = node->GetSource(i);
            if (IsBankOperand(source)) {
                mask |= 1u << source->GetCbufSlot();
            }
        }
    }
    return mask;
}

// The values of the slice that depend on a bank. A node is tainted once it reads a bank or a
// tainted value, so tainting a value revisits its readers in the slice.
MotionPrevious::OperandSet MotionPrevious::TaintBankReaders(const NodeSet& slice, const BindingMap& bindingRemap) {
    OperandSet tainted;
    std::vector<INode*> work;
    auto taint = [&](INode* node) {
        // A node that sits in no block list, or that yields no value, has nothing to clone.
        if (node->ListCell() == nullptr || node->DestsCount() == 0) {
            return;
        }
        for (std::int32_t i = 0; i < node->DestsCount(); i++) {
            Operand* dest = node->GetDest(i);
            // Readers are queued only the first time a value is tainted, so the work list runs
            // empty even when values depend on each other in a loop.
            if (!IsLocal(dest) || !tainted.insert(dest).second) {
                continue;
            }
            for (INode* user : dest->UseOps()) {
                if (slice.contains(user)) {
                    work.push_back(user);
                }
            }
        }
    };
    // The slice was gathered from the position backwards, so a reader can come up here before the
    // value it reads is tainted. The work list below catches those readers.
    for (INode* node : slice) {
        if (Reads(node, tainted, bindingRemap)) {
            taint(node);
        }
    }
    while (!work.empty()) {
        INode* node = work.back();
        work.pop_back();
        taint(node);
    }
    return tainted;
}

// Clones the tainted nodes, each directly after its original, in program order. The clones still
// read what their originals read until RedirectClones points them elsewhere.
MotionPrevious::CloneList MotionPrevious::CloneTainted(std::span<BasicBlock* const> blocks, const NodeSet& slice,
                                                       const OperandSet& tainted, OperandMap& operandMap) {
    CloneList clones;
    for (BasicBlock* block : blocks) {
        for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = cell->Next()) {
            INode* node = cell->Value();
            if (node->DestsCount() == 0 || !slice.contains(node) || !IsTainted(node, tainted)) {
                continue;
            }
            if (INode* clone = Clone(node, operandMap)) {
                // Continuing from the clone's cell makes the loop step over it to the next
                // original node.
                cell = NodeInserter::After(cell, clone);
                clones.emplace_back(node, clone);
            }
        }
    }
    return clones;
}

// A copy of the node with fresh local destinations (recorded in operandMap), or null for a node
// that is not repeated.
INode* MotionPrevious::Clone(INode* node, OperandMap& operandMap) {
    // The phi copy starts without sources. RedirectClones adds them once the values from all
    // incoming blocks have their copies in the map.
    if (PhiNode* phi = node->AsPhi()) {
        Operand* dest = OperandHelper::Local();
        operandMap[phi->Dest()] = dest;
        return IrArena::New<PhiNode>(dest);
    }

    Operation* operation = node->AsOperation();
    // An atomic is not repeated: the copy reads the value it returned this frame rather than
    // changing memory a second time.
    if (node->Kind() != NodeKind::Operation || operation->Inst() == Instruction::Store ||
        IR::InstructionExtensions::IsAtomic(operation->Inst())) {
        // Nothing is entered in operandMap here, so copied readers fall back to the original
        // result through Mapped.
        return nullptr;
    }

    std::vector<Operand*> dests;
    dests.reserve(static_cast<std::size_t>(operation->DestsCount()));
    for (Operand* dest : operation->Dests()) {
        if (IsLocal(dest)) {
            Operand* copy = OperandHelper::Local();
            operandMap[dest] = copy;
            dests.push_back(copy);
        } else {
            // A destination that is not a local is kept as it is and gets no map entry.
            dests.push_back(dest);
        }
    }

    Operation* copy;
    // A storage kind and an instruction index go through different constructors; an operation with
    // a storage kind and a single destination takes the first. Both start out with the original's
    // sources.
    if (operation->StorageKind() != StorageKind::None && dests.size() == 1) {
        copy = IrArena::New<Operation>(operation->Inst(), operation->StorageKind(), dests[0], operation->Sources());
    } else {
        copy = IrArena::New<Operation>(operation->Inst(), operation->Index(), Operation::Operands(dests),
                                       operation->Sources());
    }
    // The flag is not a constructor argument, so it has to be carried over separately for the copy
    // to follow the same precision rule as the original.
    copy->SetForcePrecise(operation->ForcePrecise());
    return copy;
}

// Points the copies at the copied values and the previous-frame banks.
void MotionPrevious::RedirectClones(const CloneList& clones, const OperandMap& operandMap,
                                    const BindingMap& bindingRemap) {
    // Sources are read from the original and written to the clone at the same position, so each
    // lookup starts from an operand that operandMap has as a key.
    for (const auto& [original, clone] : clones) {
        if (PhiNode* phi = original->AsPhi()) {
            PhiNode* phiClone = clone->AsPhi();
            for (const PhiNode::PhiSource& source : phi->Sources()) {
                phiClone->AddSource(source.Block, Mapped(operandMap, source.Operand));
            }
            continue;
        }

        Operation* operation = original->AsOperation();
        const bool isConstantBufferLoad = IsConstantBufferLoad(operation);
        for (std::int32_t j = 0; j < operation->SourcesCount(); j++) {
            Operand* source = operation->GetSource(j);
            Operand* replacement;
            auto remapped = bindingRemap.end();
            // Only source 0 of a constant buffer load is a binding. Another constant that happens
            // to have the same number must not be remapped, so the iterator stays at end for it.
            if (j == 0 && isConstantBufferLoad) {
                remapped = bindingRemap.find(source->Value());
            }
            if (remapped != bindingRemap.end()) {
                replacement = OperandHelper::Constant(remapped->second);
            } else if (IsBankOperand(source)) {
                // The offset stays the same: slot 4 at offset 8 becomes slot 19 at offset 8.
                replacement = OperandHelper::ConstantBuffer(source->GetCbufSlot() + PreviousBankDistance,
                                                            source->GetCbufOffset());
            } else {
                replacement = Mapped(operandMap, source);
            }
            clone->SetSource(j, replacement);
        }
    }
}

// Writes the copied position to the attribute next to every position store.
void MotionPrevious::StorePreviousPosition(std::span<BasicBlock* const> blocks, std::int32_t attribute,
                                           const OperandMap& operandMap) {
    for (BasicBlock* block : blocks) {
        for (NodeCell* cell = block->Operations().First(); cell != nullptr; cell = cell->Next()) {
            INode* node = cell->Value();
            if (!IsPositionStore(node)) {
                continue;
            }
            Operand* userDefined = OperandHelper::Constant(static_cast<std::int32_t>(IoVariable::UserDefined));
            Operand* location = OperandHelper::Constant(attribute);
            // If this value depends on no bank, there is no copy and the attribute receives the
            // current frame's value, which is the same in both computations.
            Operand* value = Mapped(operandMap, node->GetSource(2));
            // The index of the position store is reused, so each part of the position lands in the
            // matching part of the attribute.
            Operation* store = NodeInserter::New(Instruction::Store, StorageKind::Output, nullptr,
                                                 {userDefined, location, node->GetSource(1), value});
            cell = NodeInserter::After(cell, store);
        }
    }
}

} // namespace Shader::Translation::Transforms
