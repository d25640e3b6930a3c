#pragma once

#include "Graphics.Shader/StructuredIr/AstBlockType.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class AttributeUsage;
class ResourceManager;
class ShaderDefinitions;
} // namespace Shader::Translation

namespace Shader::StructuredIr {

class AstAssignment;
class AstBlock;
class AstOperand;
class GotoStatement;
class IAstNode;
class StructuredFunction;

// The state of one structurizer call: the program being built and, per function, the open
// blocks, the locals map and the gotos.
class StructuredProgramContext {
public:
    StructuredProgramContext(const Translation::AttributeUsage& attributeUsage,
                             const Translation::ShaderDefinitions& definitions,
                             Translation::ResourceManager& resourceManager, bool debugMode);
    StructuredProgramContext(const StructuredProgramContext&) = delete;
    StructuredProgramContext& operator=(const StructuredProgramContext&) = delete;

    StructuredProgramInfo& Info() noexcept { return info_; }
    const Translation::ShaderDefinitions& Definitions() const noexcept { return *definitions_; }
    Translation::ResourceManager& ResourceManager() const noexcept { return *resourceManager_; }
    bool DebugMode() const noexcept { return debugMode_; }
    StructuredFunction* CurrentFunction() const noexcept { return currentFunction_; }

    void EnterFunction(std::int32_t blocksCount, std::string name, Translation::AggregateType returnType,
                       std::vector<Translation::AggregateType> inArguments,
                       std::vector<Translation::AggregateType> outArguments);
    void LeaveFunction();

    // Closes the blocks that end here, places a pending label and opens the loops headed here.
    void EnterBlock(IR::BasicBlock* block);
    // At the block's branch: an If over the code it jumps over, or a goto.
    void LeaveBlock(IR::BasicBlock* block, IR::Operation* branchOp);

    void AddNode(IAstNode* node);

    std::span<GotoStatement* const> GetGotos() const noexcept { return gotos_; }

    AstOperand* NewTemp(Translation::AggregateType type);
    // Null for null; the one operand of an IR local variable; a new operand otherwise.
    AstOperand* GetOperand(IR::Operand* operand);
    // A constant-buffer word becomes a load of the buffer, whose binding is marked used.
    IAstNode* GetOperandOrCbLoad(IR::Operand* operand);

private:
    struct OpenBlock {
        AstBlock* Block;
        std::int32_t EndIndex;
        std::int32_t LoopEndIndex;
    };

    void LookForDoWhileStatements(IR::BasicBlock* block);
    void LookForIfStatements(IR::BasicBlock* block, IR::Operation* branchOp);
    void NewBlock(AstBlockType type, IAstNode* cond, std::int32_t endIndex);
    IAstNode* GetBranchCond(AstBlockType type, IR::Operation* branchOp);
    AstAssignment* GetGotoTempAsg(std::int32_t index);
    void AddGotoTempReset(IR::BasicBlock* block, AstAssignment* gotoTempAsg);

    StructuredProgramInfo info_;
    const Translation::ShaderDefinitions* definitions_;
    Translation::ResourceManager* resourceManager_;
    bool debugMode_;

    StructuredFunction* currentFunction_ = nullptr;
    AstBlock* currentBlock_ = nullptr;
    std::int32_t currentEndIndex_ = 0;
    std::int32_t loopEndIndex_ = 0;
    std::vector<OpenBlock> blockStack_;

    // Lookups only; never iterated.
    std::unordered_set<IR::BasicBlock*> loopTails_;
    // The tree operand of each IR local of the current function, at the slot the local carries.
    std::vector<std::pair<IR::Operand*, AstOperand*>> locals_;
    std::unordered_map<std::int32_t, AstAssignment*> gotoTempAsgs_;

    std::vector<GotoStatement*> gotos_;
};

} // namespace Shader::StructuredIr
