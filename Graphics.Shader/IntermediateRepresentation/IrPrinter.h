#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace Shader::IR {

class BasicBlock;
class Function;
class INode;
class Operand;
class Operation;

// A stable text form of IR, for the verifier's failure messages and for tests that compare
// emitted sequences. One line per node:
//
//   %2 = Add|FP32 %0, 0x3F800000
//   Store<Output> 0x17, 0x0, %2
//   %3 = TextureSample{Texture2D fmt=Unknown flags=None set=0 binding=1} #15 %1, %2
//   %4 = Phi [B0: %1], [B1: %3]
//   // comment text
//
// Operands: LocalVariable %n and Label Ln numbered in order of first appearance, Constant as
// 0x plus upper-case hex, ConstantBuffer cb<slot>[<word>], Register r<n> / p<n> / flag Z, N, C,
// V (f<n> beyond), Argument arg<n>, Undefined undef, a missing operand null. A storage kind
// other than None follows the instruction in angle brackets, an index other than 0 as #n,
// force-precise as " precise". Blocks are headed "B<position>:" with their successors; a block
// outside the printed ones is "b<index>". The maps are for lookups only, so the text depends on
// nothing but the IR.
class IrPrinter {
public:
    // One printer numbers consistently across all its calls.
    std::string BlocksText(std::span<BasicBlock* const> blocks);
    std::string NodeText(INode* node);
    std::string OperandText(Operand* operand);

    static std::string Print(std::span<BasicBlock* const> blocks);
    static std::string Print(const Function& function);
    // A flat operation list, one line per operation.
    static std::string Print(std::span<Operation* const> operations);

private:
    std::unordered_map<const Operand*, std::int32_t> locals_;
    std::unordered_map<const Operand*, std::int32_t> labels_;
    std::unordered_map<const BasicBlock*, std::int32_t> blocks_;
};

} // namespace Shader::IR
