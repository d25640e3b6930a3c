#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "TestKit/AstInterpreter.h"
#include "TestKit/Failure.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Shader::StructuredIr {
class IAstNode;
class StructuredFunction;
} // namespace Shader::StructuredIr

namespace StructuredIrTests {

using TestKit::FailureOf;

// A readable text of a structured function, one node a line, nested blocks indented by two
// blanks: "%0 = Add(%1, 3)", "If LogicalNot(%2)", "Store<StorageBuffer>(0, 7)", "// text".
// Locals are numbered by first appearance, constants are signed decimals, arguments "a<n>".
class AstDump {
public:
    static std::string Dump(const Shader::StructuredIr::StructuredFunction& function);
    std::string Node(Shader::StructuredIr::IAstNode* node);

private:
    void Block(Shader::StructuredIr::IAstNode* block, std::int32_t depth, std::string& text);
    std::unordered_map<const Shader::StructuredIr::IAstNode*, std::int32_t> locals_;
};

// IR functions built block by block, linked the way the decoder links them: fall-through to the
// next index first, then the branch target.
class CfgBuilder {
public:
    explicit CfgBuilder(std::int32_t blockCount);

    Shader::IR::BasicBlock* operator[](std::int32_t index) const { return blocks_.at(static_cast<std::size_t>(index)); }
    std::int32_t Count() const { return static_cast<std::int32_t>(blocks_.size()); }

    Shader::IR::Operation* Add(std::int32_t block, Shader::IR::Instruction inst, Shader::IR::Operand* dest,
                               std::initializer_list<Shader::IR::Operand*> sources);
    Shader::IR::Operation* Add(std::int32_t block, Shader::IR::Instruction inst, Shader::IR::StorageKind storageKind,
                               Shader::IR::Operand* dest, std::initializer_list<Shader::IR::Operand*> sources);
    // Appends the node as is.
    void Append(std::int32_t block, Shader::IR::Operation* operation);

    // Block ends: falls through; conditional jump (falling through otherwise); unconditional jump;
    // return.
    void Fall(std::int32_t block);
    void BranchIf(std::int32_t block, Shader::IR::Instruction inst, Shader::IR::Operand* cond, std::int32_t target);
    void Jump(std::int32_t block, std::int32_t target);
    void Return(std::int32_t block);

    Shader::IR::Function* Function(std::string name = "fun0", std::int32_t inArguments = 0,
                                   std::int32_t outArguments = 0, bool returnsValue = false);

private:
    std::vector<Shader::IR::BasicBlock*> blocks_;
};

// Runs an IR function (phis included) on the test machine over the interpreter's machine: the
// same memory, step budget and trace. Locals that nothing wrote read 0, as in the interpreter.
class IrRunner {
public:
    explicit IrRunner(TestKit::AstInterpreter::Machine& machine) : machine_(machine) {}
    void Run(Shader::IR::Function& function);

private:
    TestKit::AstInterpreter::Machine& machine_;
};

Shader::IR::Operand* Const(std::int32_t value);
Shader::IR::Operand* Local();

// One translation's worth of state for structuring: arena, accessor, definitions and resources.
class StructuredIrTest : public ::testing::Test {
protected:
    Shader::StructuredIr::StructuredProgramInfo
    Structure(std::vector<Shader::IR::Function*> functions, bool debugMode,
              Shader::Translation::TargetLanguage language = Shader::Translation::TargetLanguage::Spirv);
    // Structures one function and dumps it.
    std::string DumpOf(Shader::IR::Function* function, bool debugMode);

    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
    TestKit::FakeGpuAccessor accessor;
    Shader::Translation::ShaderDefinitions definitions{Shader::ShaderStage::Compute, 1, 1, 1};
    Shader::Translation::AttributeUsage attributeUsage{accessor};
    Shader::Translation::ResourceManager resources{Shader::ShaderStage::Compute, accessor,
                                                   Shader::Translation::ResourceReservations(false, false)};
};

} // namespace StructuredIrTests
