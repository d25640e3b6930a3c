#pragma once

#include "Graphics.Shader/IntermediateRepresentation/INode.h"

#include <cstdint>
#include <vector>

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
    std::int32_t SourcesCount() const override { return static_cast<std::int32_t>(sources_.size()); }
    Operand* GetDest(std::int32_t index) const override;
    Operand* GetSource(std::int32_t index) const override;
    // Replaces the operand of an entry; its block stays. The operand must not be null.
    void SetSource(std::int32_t index, Operand* source) override;

    const std::vector<PhiSource>& Sources() const noexcept { return sources_; }

private:
    void CheckSourceIndex(std::int32_t index) const;

    Operand* dest_;
    std::vector<PhiSource> sources_;
};

} // namespace Shader::IR
