/*
 * Builds operations and keeps the def-use sets of their sources matching the source array.
 * Construction registers the operation with each source, and SetSource moves that registration
 * when a source is replaced. The in-argument count decides for each position whether a read or a
 * write is recorded.
 */
#include "Graphics.Shader/StructuredIr/AstOperation.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/Translation/AggregateTypeExtensions.h"

#include <algorithm>
#include <bit>

namespace Shader::StructuredIr {

AstOperation::AstOperation(IR::Instruction inst, IR::StorageKind storageKind, bool forcePrecise, Sources sources,
                           std::int32_t inArgumentsCount)
    : AstOperation(AstNodeKind::Operation, inst, storageKind, forcePrecise, sources, inArgumentsCount) {}

AstOperation::AstOperation(IR::Instruction inst, std::initializer_list<IAstNode*> sources)
    : AstOperation(AstNodeKind::Operation, inst, IR::StorageKind::None, false, Sources(sources.begin(), sources.size()),
                   static_cast<std::int32_t>(sources.size())) {}

AstOperation::AstOperation(AstNodeKind kind, IR::Instruction inst, IR::StorageKind storageKind, bool forcePrecise,
                           Sources sources, std::int32_t inArgumentsCount)
    : AstNode(kind), inst_(inst), storageKind_(storageKind), forcePrecise_(forcePrecise) {
    sourcesCount_ = static_cast<std::int32_t>(sources.size());
    // With 3 sources, a count of 5 becomes 3 and a count of -1 becomes 0.
    inArgumentsCount_ = std::clamp(inArgumentsCount, 0, sourcesCount_);
    // The span may view a temporary, such as an initializer list, so the pointers are copied into
    // storage that outlives the call.
    sources_ = IR::IrArena::NewArray<IAstNode*>(sources.size());
    for (std::int32_t index = 0; index < sourcesCount_; index++) {
        IAstNode* source = sources[static_cast<std::size_t>(index)];
        sources_[index] = source;
        if (index < inArgumentsCount_) {
            AstHelper::AddUse(source, this);
        } else {
            AstHelper::AddDef(source, this);
        }
    }
}

void AstOperation::CheckIndex(std::int32_t index) const {
    if (index < 0 || index >= sourcesCount_) {
        throw Common::IndexOutOfRangeException();
    }
}

IAstNode* AstOperation::GetSource(std::int32_t index) const {
    CheckIndex(index);
    return sources_[index];
}

// Each position carries one registration. If the old variable also sits at another read position,
// the operation stays its user through that one.
void AstOperation::SetSource(std::int32_t index, IAstNode* source) {
    CheckIndex(index);
    if (index < inArgumentsCount_) {
        AstHelper::RemoveUse(sources_[index], this);
        AstHelper::AddUse(source, this);
    } else {
        AstHelper::RemoveDef(sources_[index], this);
        AstHelper::AddDef(source, this);
    }
    sources_[index] = source;
}

// Only the number of set bits matters, not their position: index 0b1011 has three and gives a
// three-component vector.
Translation::AggregateType AstOperation::GetVectorType(Translation::AggregateType scalarType) const noexcept {
    return Translation::AggregateTypeExtensions::VectorOf(scalarType,
                                                          std::popcount(static_cast<std::uint32_t>(index_)));
}

} // namespace Shader::StructuredIr
