/*
 * Gives the pipeline tests a small language for writing IR by hand. Emit allocates an operation in
 * the fixture's arena and appends it to ops, and the short helpers wrap it for labels, jumps,
 * returns, copies and reads. A test calls them in program order and then hands ops to the code
 * under test. Operand helpers such as R, P and C create the registers and constants to pass in.
 */
#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "TestKit/Failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace PipelineTest {

using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::Operation;
using Shader::IR::RegisterType;

// Tests build IR in one arena, as a translation does.
class IrFixture : public ::testing::Test {
protected:
    Common::Arena arena;
    // scope refers to arena, so arena is declared before it. It is then constructed first and
    // destroyed last.
    IrArena::Scope scope{arena};

    // Holds the operations in the order they were emitted, which is the program order. A test that
    // builds a second program clears it first.
    std::vector<Operation*> ops;

    Operation* Emit(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
        // dest may be null for operations that produce nothing. Labels and branches also use it:
        // their label goes in the destination slot, and a branch condition is the only source.
        Operation* op = IrArena::New<Operation>(inst, dest, sources);
        ops.push_back(op);
        return op;
    }
    Operation* Mark(Operand* label) { return Emit(Instruction::MarkLabel, label, {}); }
    Operation* Jump(Operand* label) { return Emit(Instruction::Branch, label, {}); }
    Operation* JumpIfTrue(Operand* label, Operand* condition) {
        return Emit(Instruction::BranchIfTrue, label, {condition});
    }
    Operation* JumpIfFalse(Operand* label, Operand* condition) {
        return Emit(Instruction::BranchIfFalse, label, {condition});
    }
    Operation* Ret() { return Emit(Instruction::Return, nullptr, {}); }
    // An ordinary operation: dest = Copy(source).
    Operation* Move(Operand* dest, Operand* source) { return Emit(Instruction::Copy, dest, {source}); }
    // An operation that only reads.
    Operation* Use(Operand* source) { return Emit(Instruction::Store, nullptr, {OperandHelper::Constant(0), source}); }

    static Operand* R(std::int32_t index) { return OperandHelper::Register(index, RegisterType::Gpr); }
    static Operand* P(std::int32_t index) { return OperandHelper::Register(index, RegisterType::Predicate); }
    static Operand* Flag(std::int32_t index) { return OperandHelper::Register(index, RegisterType::Flag); }
    static Operand* C(std::int32_t value) { return OperandHelper::Constant(value); }
};

using TestKit::FailureOf;

// Returns the block numbers in list order, so that a test can compare a whole block list in one
// expectation.
inline std::vector<std::int32_t> Indices(const std::vector<BasicBlock*>& blocks) {
    std::vector<std::int32_t> indices;
    for (BasicBlock* block : blocks) {
        indices.push_back(block->Index());
    }
    return indices;
}

} // namespace PipelineTest
