#pragma once

#include "Common/InsertionOrderedSet.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class INode;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class AttributeUsage;
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Gives a vertex shader a second position: the one of the previous frame, for motion vectors. The
// part of the shader that computes the position is copied, and in the copy every read of constant
// buffer slots 3 to 16 (the banks) goes to the slot 15 higher, where the host keeps the previous
// frame's data. The copy is written to the highest free output user attribute.
class MotionPrevious {
public:
    // Returns the output user attribute written (0 to 15), or -1 when nothing was added: no free
    // attribute, no position store, or a position that reads no bank. bankMask gets bit s for every
    // bank slot s the position reads (0 with -1).
    static std::int32_t Run(std::span<IR::BasicBlock* const> blocks, ResourceManager& resourceManager,
                            AttributeUsage& attributeUsage, std::int32_t& bankMask);

private:
    // Looked up only, never iterated.
    using OperandSet = std::unordered_set<IR::Operand*>;
    using BindingMap = std::unordered_map<std::int32_t, std::int32_t>;
    using OperandMap = std::unordered_map<IR::Operand*, IR::Operand*>;

    using NodeSet = Common::InsertionOrderedSet<IR::INode*>;
    // Original and copy, in program order.
    using CloneList = std::vector<std::pair<IR::INode*, IR::INode*>>;

    // The steps of Run, in order.
    static std::int32_t HighestFreeAttribute(const AttributeUsage& attributeUsage);
    static NodeSet PositionSlice(std::span<IR::BasicBlock* const> blocks);
    static std::uint32_t MapBanks(const NodeSet& slice, ResourceManager& resourceManager, BindingMap& bindingRemap);
    static OperandSet TaintBankReaders(const NodeSet& slice, const BindingMap& bindingRemap);
    static CloneList CloneTainted(std::span<IR::BasicBlock* const> blocks, const NodeSet& slice,
                                  const OperandSet& tainted, OperandMap& operandMap);
    static IR::INode* Clone(IR::INode* node, OperandMap& operandMap);
    static void RedirectClones(const CloneList& clones, const OperandMap& operandMap, const BindingMap& bindingRemap);
    static void StorePreviousPosition(std::span<IR::BasicBlock* const> blocks, std::int32_t attribute,
                                      const OperandMap& operandMap);

    static bool IsPositionStore(IR::INode* node);
    static bool IsBankLoad(IR::Operation* operation, const ResourceManager& resourceManager, std::int32_t& slot);
    static bool IsTainted(IR::INode* node, const OperandSet& tainted);
    static bool Reads(IR::INode* node, const OperandSet& tainted, const BindingMap& bindingRemap);
};

} // namespace Shader::Translation::Transforms
