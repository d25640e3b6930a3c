#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/OutputTopology.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "Spv.Generator/SpirvEnums.h"
#include "TestKit/AstProgramBuilder.h"
#include "TestKit/Failure.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SpirvTests {

using TestKit::FailureOf;

// One instruction of a binary module: opcode and the operand words after the first word.
struct SpvInstruction {
    spv::Op Opcode = spv::Op::OpNop;
    std::vector<std::uint32_t> Words;

    std::uint32_t Word(std::size_t index) const { return index < Words.size() ? Words[index] : 0xFFFFFFFFu; }
    // The literal string that starts at a word.
    std::string String(std::size_t firstWord) const;
};

// A binary module read back for checks.
class SpvModule {
public:
    explicit SpvModule(const std::vector<std::uint8_t>& bytes);

    std::vector<std::uint32_t> Header;
    std::vector<SpvInstruction> Instructions;

    std::vector<const SpvInstruction*> All(spv::Op opcode) const;
    std::size_t Count(spv::Op opcode) const { return All(opcode).size(); }
    std::vector<spv::Capability> Capabilities() const;
    std::vector<std::string> Extensions() const;
    std::vector<spv::ExecutionMode> ExecutionModes() const;
    // The literal operands of the execution mode, or none when the module lacks it.
    std::optional<std::vector<std::uint32_t>> ExecutionModeOperands(spv::ExecutionMode mode) const;

    // The instruction that defines an id (for types, constants, variables: their declaration).
    const SpvInstruction* Def(std::uint32_t id) const;
    // The id that OpName gives this name; 0 when none.
    std::uint32_t IdNamed(const std::string& name) const;
    std::string NameOf(std::uint32_t id) const;
    // The values of every decoration of that kind on the id (an empty vector for a decoration
    // without operands); none when the id lacks it.
    std::optional<std::vector<std::uint32_t>> Decoration(std::uint32_t id, spv::Decoration decoration) const;
    std::optional<std::vector<std::uint32_t>> MemberDecoration(std::uint32_t structId, std::uint32_t member,
                                                               spv::Decoration decoration) const;
    std::size_t DecorationCount(std::uint32_t id, spv::Decoration decoration) const;
    std::string MemberName(std::uint32_t structId, std::uint32_t member) const;

    // The value of an OpConstant of a 32-bit type.
    std::uint32_t ConstantValue(std::uint32_t id) const;
    // The type a variable points at (through its pointer type).
    std::uint32_t PointeeType(std::uint32_t variableId) const;
    spv::StorageClass StorageClassOf(std::uint32_t variableId) const;
    // The variables of the entry point's interface.
    std::vector<std::uint32_t> EntryPointInterface() const;

    // The function code as text, one instruction a line: the opcode name without "Op" and the
    // operands, ids written as %n renumbered in order of first appearance in the code, literals
    // as decimals: "SelectionMerge %3 0", "BranchConditional %4 %5 %3".
    std::string CodeText() const;
    // Opcode names of the function code only.
    std::vector<std::string> CodeOpcodes() const;

private:
    std::size_t firstFunction_ = 0;
};

// Makes hand-built structured programs into modules. Every object lives in the test's arena.
class SpirvGeneratorTest : public ::testing::Test, public TestKit::AstProgramBuilder {
public:
    SpirvGeneratorTest();

    static Shader::StructuredIr::AstOperand* Undefined();
    static Shader::StructuredIr::AstOperand* Argument(std::int32_t index, Shader::Translation::AggregateType type);
    // An input or output load/store of a built-in or attribute.
    static Shader::StructuredIr::AstOperation*
    LoadInput(Shader::IR::IoVariable variable, std::initializer_list<Shader::StructuredIr::IAstNode*> more = {});
    Shader::StructuredIr::AstOperation* StoreOutput(Shader::IR::IoVariable variable,
                                                    std::initializer_list<Shader::StructuredIr::IAstNode*> more,
                                                    Shader::StructuredIr::IAstNode* value);
    void UseIo(Shader::IR::StorageKind kind, Shader::IR::IoVariable variable, std::int32_t location = 0,
               std::int32_t component = 0);

    // A generation context over the fixture's state, for driving declarations and generators
    // directly.
    struct ContextHolder;
    std::unique_ptr<ContextHolder> MakeContext();

    std::vector<std::uint8_t> Generate();
    // Generates, checks the module with spirv-val and reads it back.
    SpvModule GenerateValid();

    // Host capabilities; the defaults are the tool's.
    bool reducedPrecision = false;
    bool fragmentInterlock = true;
    bool geometryPassthrough = true;
    bool barrierDivergence = true;
    bool float64 = true;
    bool descriptorIndexing = false;
};

struct SpirvGeneratorTest::ContextHolder {
    ContextHolder(SpirvGeneratorTest& test);

    Shader::Translation::HostCapabilities Capabilities;
    Shader::Translation::CodeGenParameters Parameters;
    Shader::CodeGen::Spirv::CodeGenContext Context;
};

// Disassembly through spirv-dis, for failure messages.
std::string Disassemble(const std::vector<std::uint8_t>& module);

} // namespace SpirvTests
