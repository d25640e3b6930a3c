#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>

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

    static bool IsPositionStore(IR::INode* node);
    static bool IsBankLoad(IR::Operation* operation, const ResourceManager& resourceManager, std::int32_t& slot);
    static bool IsTainted(IR::INode* node, const OperandSet& tainted);
    static bool Reads(IR::INode* node, const OperandSet& tainted, const BindingMap& bindingRemap);
};

} // namespace Shader::Translation::Transforms
