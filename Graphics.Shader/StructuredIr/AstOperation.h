#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/StructuredIr/AstNode.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace Shader::StructuredIr {

// An operation of the structured program. The first in-argument-count sources are read; the rest
// (call out-arguments, extra destinations) are written, and the operation is recorded as their
// definition instead of their use.
class AstOperation : public AstNode {
public:
    using Sources = std::span<IAstNode* const>;

    AstOperation(IR::Instruction inst, IR::StorageKind storageKind, bool forcePrecise, Sources sources,
                 std::int32_t inArgumentsCount);
    // Every source read, storage kind None, not precise: the form used for conditions.
    AstOperation(IR::Instruction inst, std::initializer_list<IAstNode*> sources);

    IR::Instruction Inst() const noexcept { return inst_; }
    IR::StorageKind StorageKind() const noexcept { return storageKind_; }
    bool ForcePrecise() const noexcept { return forcePrecise_; }

    // The component mask of texture and vector-result operations, the half selector of
    // UnpackHalf2x16, else 0.
    std::int32_t Index() const noexcept { return index_; }
    void SetIndex(std::int32_t index) noexcept { index_ = index; }

    std::int32_t SourcesCount() const noexcept { return sourcesCount_; }
    std::int32_t InArgumentsCount() const noexcept { return inArgumentsCount_; }
    Sources GetSources() const noexcept { return Sources(sources_, static_cast<std::size_t>(sourcesCount_)); }

    // Fail with the index error outside the sources.
    IAstNode* GetSource(std::int32_t index) const;
    // Moves this operation's use (or definition, for an out-argument position) from the old
    // source to the new one.
    void SetSource(std::int32_t index, IAstNode* source);

    // The scalar type widened to a vector of as many components as the index has set bits (2 to 4).
    Translation::AggregateType GetVectorType(Translation::AggregateType scalarType) const noexcept;

protected:
    AstOperation(AstNodeKind kind, IR::Instruction inst, IR::StorageKind storageKind, bool forcePrecise,
                 Sources sources, std::int32_t inArgumentsCount);

private:
    void CheckIndex(std::int32_t index) const;

    IAstNode** sources_ = nullptr;
    std::int32_t sourcesCount_ = 0;
    std::int32_t inArgumentsCount_ = 0;
    IR::Instruction inst_;
    IR::StorageKind storageKind_;
    std::int32_t index_ = 0;
    bool forcePrecise_;
};

} // namespace Shader::StructuredIr
