#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Function;
class INode;
class Operand;
class Operation;
} // namespace Shader::IR

namespace TestKit {

// A stable text form of IR for comparing emitted sequences. One line per node:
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
// force-precise as " precise". Blocks are headed "B<position>:" with their successors.
class IrDump {
public:
    // One dumper numbers consistently across all its calls.
    std::string BlocksText(std::span<Shader::IR::BasicBlock* const> blocks);
    std::string NodeText(Shader::IR::INode* node);
    std::string OperandText(Shader::IR::Operand* operand);

    static std::string Dump(std::span<Shader::IR::BasicBlock* const> blocks);
    static std::string Dump(const Shader::IR::Function& function);
    // A flat operation list, one line per operation.
    static std::string Dump(std::span<Shader::IR::Operation* const> operations);

private:
    std::unordered_map<const Shader::IR::Operand*, std::int32_t> locals_;
    std::unordered_map<const Shader::IR::Operand*, std::int32_t> labels_;
    std::unordered_map<const Shader::IR::BasicBlock*, std::int32_t> blocks_;
};

} // namespace TestKit
