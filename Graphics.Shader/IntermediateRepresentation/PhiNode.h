#pragma once

#include "Graphics.Shader/IntermediateRepresentation/INode.h"

#include <cstdint>
#include <span>

namespace Shader::IR {

class BasicBlock;
class Operand;

// An SSA phi: one destination and at most one (block, operand) source per predecessor block,
// in the order they were added.
class PhiNode final : public INode {
public:
    struct PhiSource {
        BasicBlock* Block;
        IR::Operand* Operand;
    };

    // The destination must not be null; the phi becomes its assigning node.
    explicit PhiNode(Operand* dest);

    Operand* Dest() const noexcept { return dest_; }

    // Makes the phi the assigning node of a LocalVariable operand; returns the operand.
    Operand* AssignDest(Operand* operand) noexcept;

    // Adds the pair unless the block already is a source (the first operand then stays).
    void AddSource(BasicBlock* block, Operand* operand);

    bool HasSourceBlock(BasicBlock* block) const noexcept;

    // The block of source entry index.
    BasicBlock* GetBlock(std::int32_t index) const;

    std::int32_t DestsCount() const override { return dest_ != nullptr ? 1 : 0; }
    std::int32_t SourcesCount() const override { return static_cast<std::int32_t>(count_); }
    Operand* GetDest(std::int32_t index) const override;
    Operand* GetSource(std::int32_t index) const override;
    // Replaces the operand of an entry; its block stays. The operand must not be null.
    void SetSource(std::int32_t index, Operand* source) override;

    std::span<const PhiSource> Sources() const noexcept { return {sources_, count_}; }

private:
    void CheckSourceIndex(std::int32_t index) const;

    Operand* dest_;
    // In the translation's arena: most phis join two blocks, and a heap array per phi would cost
    // a heap call for nearly every join of a program.
    PhiSource* sources_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

} // namespace Shader::IR
