#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/AstBlockType.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Shader::StructuredIr {

class AstBlock;
class GotoStatement;
class IAstNode;

// Removes every goto from a function's tree: each goto moves outward (leaving loops through
// conditional breaks and skipping the rest of each block it leaves) or inward (widening the
// conditions of the blocks it enters) until it is a sibling of its label; then the code between
// them is enclosed in an If (forward jump) or a DoWhile (backward jump).
class GotoElimination {
public:
    // Handles the gotos from the last created to the first.
    static void Eliminate(std::span<GotoStatement* const> gotos);

    static void MoveOutward(GotoStatement* stmt, std::int32_t gLevel, std::int32_t lLevel);
    static void MoveInward(GotoStatement* stmt);
    static void Lift(GotoStatement* stmt);
    static AstBlock* EncloseDoWhile(GotoStatement* stmt, AstBlock* block, IAstNode* node);
    static void EncloseSingleInst(GotoStatement* stmt, IR::Instruction inst);
    // Moves the nodes from first up to, not including, last (the block's end when null) into a new
    // block inserted before first; an If is entered on the inverted condition. Null when first is
    // last; the single node itself when it already is such a block.
    static AstBlock* Enclose(AstBlock* block, AstBlockType type, IAstNode* cond, IAstNode* first,
                             IAstNode* last = nullptr);

    static bool DirectlyRelated(AstBlock* lBlock, AstBlock* rBlock, std::int32_t lLevel, std::int32_t rLevel);
    static bool IndirectlyRelated(AstBlock* lBlock, AstBlock* rBlock, std::int32_t lLevel, std::int32_t rLevel);
    static bool BlockMatches(IAstNode* node, AstBlockType type, IAstNode* cond);
    static bool IsSameCond(IAstNode* lCond, IAstNode* rCond);
    static bool ContainsCondComb(IAstNode* node, IR::Instruction inst, IAstNode* cond);
    static AstBlock* ParentBlock(IAstNode* node) noexcept;
    // The blocks from bottom up to, not including, top, bottom first.
    static std::vector<AstBlock*> BackwardsPath(AstBlock* top, AstBlock* bottom);
    // Main has level 1.
    static std::int32_t Level(IAstNode* block) noexcept;
};

} // namespace Shader::StructuredIr
