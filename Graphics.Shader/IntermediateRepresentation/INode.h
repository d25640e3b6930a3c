#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeKind.h"

#include <cstdint>

namespace Shader::IR {

class CommentNode;
class Operand;
class Operation;
class PhiNode;
class TextureOperation;

// A node of a block's list: an Operation (or one of its subclasses) or a PhiNode. Nodes live in
// the translation's arena and are never deleted through this interface.
class INode {
public:
    virtual std::int32_t DestsCount() const = 0;
    virtual std::int32_t SourcesCount() const = 0;
    virtual Operand* GetDest(std::int32_t index) const = 0;
    virtual Operand* GetSource(std::int32_t index) const = 0;
    virtual void SetSource(std::int32_t index, Operand* source) = 0;

    NodeKind Kind() const noexcept { return kind_; }

    // The cell that holds this node in a block's list, or null when it is in none.
    NodeCell* ListCell() const noexcept { return cell_; }

    // This node as the class asked for, or null when it is not one.
    Operation* AsOperation() noexcept;
    TextureOperation* AsTextureOperation() noexcept;
    CommentNode* AsComment() noexcept;
    PhiNode* AsPhi() noexcept;

protected:
    explicit INode(NodeKind kind) noexcept : kind_(kind) {}
    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;
    ~INode() = default;

private:
    friend struct NodeListHooks;

    NodeCell* cell_ = nullptr;
    NodeKind kind_;
};

} // namespace Shader::IR
