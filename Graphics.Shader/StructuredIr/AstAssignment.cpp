/*
 * Keeps the use and definition records in step with an assignment; source_ starts null, so the
 * constructor's SetSource has no earlier use to move.
 */
#include "Graphics.Shader/StructuredIr/AstAssignment.h"

#include "Graphics.Shader/StructuredIr/AstHelper.h"

namespace Shader::StructuredIr {

AstAssignment::AstAssignment(IAstNode* destination, IAstNode* source)
    : AstNode(AstNodeKind::Assignment), destination_(destination) {
    SetSource(source);
    AstHelper::AddDef(destination, this);
}

void AstAssignment::SetSource(IAstNode* source) {
    AstHelper::RemoveUse(source_, this);
    AstHelper::AddUse(source, this);
    source_ = source;
}

} // namespace Shader::StructuredIr
