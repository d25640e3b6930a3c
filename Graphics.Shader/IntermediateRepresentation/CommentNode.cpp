#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"

namespace Shader::IR {

CommentNode::CommentNode(std::string comment)
    : Operation(NodeKind::Comment, Instruction::Comment, 0, Operands(), Operands()), comment_(std::move(comment)) {}

} // namespace Shader::IR
