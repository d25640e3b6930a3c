#pragma once

namespace Shader::StructuredIr {

class AstBlock;
class AstOperand;
class IAstNode;
class StructuredFunction;
class StructuredProgramContext;

// The last step of structuring a function. Outside debug mode it folds the value of a variable
// assigned once into the places that read it and drops assignments nothing reads; in every mode
// it then removes empty If and Else blocks.
class AstOptimizer {
public:
    static void Optimize(StructuredProgramContext& context);
    // The same for a function already structured; it reads nothing but the function's tree.
    static void Optimize(StructuredFunction* function, bool debugMode);

    static bool HasSideEffects(IAstNode* node);
    static bool IsWorthPropagating(IAstNode* node);
    static void PropagateExpression(AstOperand* propVar, IAstNode* source);
    static void RemoveEmptyBlocks(AstBlock* mainBlock);
};

} // namespace Shader::StructuredIr
