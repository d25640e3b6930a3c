#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

namespace Shader::StructuredIr {

// A branch that did not become a block: the goto node where the branch was, and the label, the
// target's "temporary := false" at the start of the target's code. The temporary holds true
// exactly when the jump is to be taken.
class GotoStatement {
public:
    GotoStatement(AstOperation* gotoNode, AstAssignment* label, bool isLoop) noexcept
        : Goto(gotoNode), Label(label), IsLoop(isLoop) {}

    AstOperation* Goto;
    AstAssignment* Label;
    // The target lies at or before the branching block (a backward jump).
    bool IsLoop;

    IAstNode* Condition() const noexcept { return Label->Destination(); }
    bool IsUnconditional() const noexcept { return Goto->Inst() == IR::Instruction::Branch; }
};

} // namespace Shader::StructuredIr
