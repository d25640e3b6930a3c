#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

#include <cstdint>

namespace Shader::IR {
class BasicBlock;
class INode;
class Operand;
class Operation;
class TextureOperation;
} // namespace Shader::IR

namespace Shader::Translation::Optimizations {

// Small queries and edits shared by the optimizer and the transform passes. Every edit keeps
// use sets and assigning nodes exact.
class Utils {
public:
    // A Load with storage kind Input (instruction compared on the whole value).
    static bool IsInputLoad(IR::INode* node);
    // As above, and the load reads exactly (variable, component) given as two constants.
    static bool IsInputLoad(IR::INode* node, IR::IoVariable ioVariable, std::int32_t component);

    // Constants and constant-buffer words compare by kind and value; any other operand only
    // equals itself.
    static bool IsSameOperand(IR::Operand* a, IR::Operand* b);
    static bool AreAllSourcesEqual(IR::INode* a, IR::INode* b);
    // False for a node without sources: there is nothing the node could be replaced by.
    static bool AreAllSourcesTheSameOperand(IR::INode* node);

    // The conditional branch of the first predecessor that falls through into the block.
    static IR::Operation* FindBranchSource(IR::BasicBlock* block);
    static bool IsSameCondition(IR::Operand* a, IR::Operand* b);
    static bool BlockConditionsMatch(IR::BasicBlock* currentBlock, IR::BasicBlock* queryBlock);

    // Looks through phis for the value that reaches the block under the same branch condition,
    // or for the one defined value of a phi whose other sources are all undefined.
    static IR::Operand* FindLastOperation(IR::Operand* source, IR::BasicBlock* block, bool recurse = true);

    // Unlinks the node and releases the operation's sources and destinations without cascading.
    static void DeleteNode(IR::NodeCell* cell, IR::Operation* operation);

    // Source index of the node, or null when it has no such source.
    static IR::Operand* SourceOrNull(IR::INode* node, std::int32_t index);
    // The operation that assigns the operand, or null (not a local, assigned by a phi, ...).
    static IR::Operation* AssigningOperation(IR::Operand* operand);
    static bool IsConstant(IR::Operand* operand, std::int32_t value);

    // Whether the operand has one value for every invocation of a draw or dispatch: constants and
    // constant-buffer words, combined by pure operations and by loads of constant buffers at such
    // places. Anything else (inputs, memory, phis, which may join values of diverged invocations),
    // and anything too far down to follow, may vary.
    static bool IsUniform(IR::Operand* operand);

    // An image atomic through an array of images picked at run time has no handle to ask for a
    // format, yet hosts carry out atomics on 32-bit integer images only: one of unknown format
    // takes R32Sint, the format an unsupported answer gets, and the result file reports it.
    static void SettleArrayAtomicFormat(IR::TextureOperation* texOp);
};

} // namespace Shader::Translation::Optimizations
