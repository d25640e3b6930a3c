#pragma once

#include "Graphics.Shader/StructuredIr/AstNode.h"

namespace Shader::StructuredIr {

// destination := source. The destination is fixed (an AstOperand in every assignment the
// structurizer makes); the source can be replaced.
class AstAssignment : public AstNode {
public:
    AstAssignment(IAstNode* destination, IAstNode* source);

    IAstNode* Destination() const noexcept { return destination_; }

    IAstNode* Source() const noexcept { return source_; }
    // Moves the assignment's use from the old source to the new one.
    void SetSource(IAstNode* source);

private:
    IAstNode* destination_;
    IAstNode* source_ = nullptr;
};

} // namespace Shader::StructuredIr
