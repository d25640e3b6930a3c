#pragma once

namespace Shader::StructuredIr {

class AstOperation;
class IAstNode;

// Def-use bookkeeping and list navigation shared by the structurizer and its passes.
class AstHelper {
public:
    // These touch only local-variable operands; any other node is left alone. Null is ignored.
    static void AddUse(IAstNode* node, IAstNode* user);
    static void AddDef(IAstNode* node, IAstNode* definer);
    static void RemoveUse(IAstNode* node, IAstNode* user);
    static void RemoveDef(IAstNode* node, IAstNode* definer);

    // A new LogicalNot of cond.
    static AstOperation* InverseCond(IAstNode* cond);

    // The neighbours of a node in its parent's list; null at either end or outside any block.
    static IAstNode* Next(IAstNode* node) noexcept;
    static IAstNode* Previous(IAstNode* node) noexcept;
};

} // namespace Shader::StructuredIr
