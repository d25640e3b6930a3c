/*
 * Checks how functions made of IR blocks become structured functions: which statements come out,
 * which types the locals get, and what is recorded for the program as a whole. The tests build a
 * graph with CfgBuilder, convert it, and compare the result with a text dump that numbers locals
 * %0, %1 and so on as they appear. Conversion also has effects outside its result, since it marks
 * bindings as used in the fixture's resources and replaces phis in the IR function itself. Each
 * conversion here therefore works on a newly built graph.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "TestKit/IrDump.h"

using namespace Shader::StructuredIr;
using namespace StructuredIrTests;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::IrArena;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using Shader::Translation::TargetLanguage;

namespace {

// The first statement of the block that is an operation with this instruction.
AstOperation* FindStatement(AstBlock* block, Instruction inst) {
    // Looks only at the block's direct statements, so an operation inside an If body or within
    // another expression isn't found. The whole instruction is compared, so a type flag such as
    // FP32 has to be part of inst. Without a match the result is null.
    for (IAstNode* node : *block) {
        AstOperation* operation = node->AsOperation();
        if (operation != nullptr && operation->Inst() == inst) {
            return operation;
        }
    }
    return nullptr;
}

class AddOperationTest : public StructuredIrTest {
protected:
    // The structured local that an IR local became, found through the assignment that writes it.
    static AstOperand* Find(const StructuredFunction& function, const std::string& name) {
        // The names come from the order in which the locals pass through this dump object. They
        // agree with the names in a function's dump as long as Locals() lists the locals in the
        // order they first appear there. An unknown name gives null.
        AstDump dump;
        for (AstOperand* local : function.Locals()) {
            dump.Node(local);
        }
        for (AstOperand* local : function.Locals()) {
            if (dump.Node(local) == name) {
                return local;
            }
        }
        return nullptr;
    }
};

TEST_F(AddOperationTest, SpirvCallsPassEveryInArgumentThroughAVariable) {
    auto build = [&] {
        CfgBuilder caller(1);
        Shader::IR::Operand* a = Local();
        Shader::IR::Operand* b = Local();
        Shader::IR::Operand* out = Local();
        caller.Add(0, Instruction::Add, a, {Const(1), Const(2)});
        caller.Add(0, Instruction::Add, b, {Const(3), Const(4)});
        // The destinations are the return value, null here because fun1 returns nothing, and then
        // the out argument. The first source, 1, is the callee's position in the vector returned
        // below, and the in arguments follow it.
        caller.Append(0, IrArena::New<Shader::IR::Operation>(
                             Instruction::Call, 0, std::initializer_list<Shader::IR::Operand*>{nullptr, out},
                             std::initializer_list<Shader::IR::Operand*>{Const(1), a, b}));
        caller.Add(0, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(0), out});
        caller.Return(0);
        CfgBuilder callee(1);
        callee.Return(0);
        return std::vector<Shader::IR::Function*>{caller.Function(), callee.Function("fun1", 2, 1)};
    };

    // For SPIR-V each in argument is copied to a new local just before the call, so %2 and %3 hold
    // the values of a and b. The out argument, %4, is a variable already and needs no copy.
    StructuredProgramInfo spirv = Structure(build(), true, TargetLanguage::Spirv);
    EXPECT_EQ(AstDump::Dump(*spirv.Functions.at(0)), "Main\n"
                                                     "  %0 = Add(1, 2)\n"
                                                     "  %1 = Add(3, 4)\n"
                                                     "  %2 = %0\n"
                                                     "  %3 = %1\n"
                                                     "  Call(1, %2, %3, %4)\n"
                                                     "  Store<StorageBuffer>(0, %4)\n"
                                                     "  Return()\n");
    AstOperation* call = FindStatement(spirv.Functions.at(0)->MainBlock(), Instruction::Call);
    ASSERT_NE(call, nullptr);
    // The structured call lists the function index, then the in arguments, then the out arguments,
    // so with two in arguments the first out argument is at index 1 + 2 = 3.
    AstOperand* out = call->GetSource(3)->AsOperand();
    // The call writes this operand although it stands among the sources, so it has to count as a
    // definition and not as a use. Otherwise the local would seem to be read before anything
    // assigned it.
    EXPECT_TRUE(out->Defs().Contains(call));
    EXPECT_FALSE(out->Uses().Contains(call));
    EXPECT_EQ(out->VarType(), AggregateType::S32);

    const StructuredFunction& callee = *spirv.Functions.at(1);
    EXPECT_EQ(callee.Name(), "fun1");
    // The types follow from the counts passed to Function, 2 in and 1 out, with S32 for each
    // argument.
    EXPECT_EQ(callee.InArguments(), (std::vector<AggregateType>{AggregateType::S32, AggregateType::S32}));
    EXPECT_EQ(callee.OutArguments(), (std::vector<AggregateType>{AggregateType::S32}));
    EXPECT_EQ(callee.ReturnType(), AggregateType::Void);

    StructuredProgramInfo glsl = Structure(build(), true, TargetLanguage::Glsl);
    // With GLSL as the target the arguments are passed directly, so there are no copies and the
    // out argument is numbered %2 instead of %4.
    EXPECT_EQ(AstDump::Dump(*glsl.Functions.at(0)), "Main\n"
                                                    "  %0 = Add(1, 2)\n"
                                                    "  %1 = Add(3, 4)\n"
                                                    "  Call(1, %0, %1, %2)\n"
                                                    "  Store<StorageBuffer>(0, %2)\n"
                                                    "  Return()\n");
}

TEST_F(AddOperationTest, ConstantBufferWordsBecomeLoadsAndMarkTheirBindingUsed) {
    CfgBuilder cfg(1);
    Shader::IR::Operand* x = Local();
    Shader::IR::Operand* y = Local();
    // The operand names slot 3 and word 13. The word splits into vector 13 / 4 = 3 and component
    // 13 % 4 = 1, the last two sources of the load, and the slot is replaced by its binding, which
    // is 1.
    cfg.Add(0, Instruction::Copy, x, {Shader::IR::OperandHelper::ConstantBuffer(3, 13)});
    cfg.Add(0, Instruction::Load, StorageKind::ConstantBuffer, y, {Const(7), Const(0), Const(1), Const(2)});
    cfg.Add(0, Instruction::Store, StorageKind::StorageBuffer, nullptr, {x, y});

    EXPECT_EQ(DumpOf(cfg.Function(), true), "Main\n"
                                            "  %0 = Load<ConstantBuffer>(1, 0, 3, 1)\n"
                                            "  %1 = Load<ConstantBuffer>(7, 0, 1, 2)\n"
                                            "  Store<StorageBuffer>(%0, %1)\n");
    EXPECT_EQ(resources.GetConstantBufferBinding(3), 1);
    // Both forms have to mark their binding: 1 comes from the slot operand and 7 from the explicit
    // load, whose first source is already a binding and isn't mapped again.
    std::vector<std::int32_t> used(resources.UsedConstantBufferBindings().begin(),
                                   resources.UsedConstantBufferBindings().end());
    EXPECT_EQ(used, (std::vector<std::int32_t>{1, 7}));
}

TEST_F(AddOperationTest, ResultTypesFollowTheInstructionOrTheUses) {
    CfgBuilder cfg(1);
    Shader::IR::Operand* p = Local();
    Shader::IR::Operand* q = Local();
    Shader::IR::Operand* both = Local();
    Shader::IR::Operand* mixed = Local();
    Shader::IR::Operand* select = Local();
    Shader::IR::Operand* sum = Local();
    Shader::IR::Operand* copied = Local();
    Shader::IR::Operand* copiedOn = Local();
    Shader::IR::Operand* floatCopy = Local();
    Shader::IR::Operand* scaled = Local();
    cfg.Add(0, Instruction::CompareLess, p, {Const(1), Const(2)});
    cfg.Add(0, Instruction::CompareLess, q, {Const(3), Const(4)});
    // Both operands are Bool, so the operation turns into LogicalOr and its result is Bool too.
    cfg.Add(0, Instruction::BitwiseOr, both, {p, q});
    // One Bool operand isn't enough: with a plain constant on the other side the operation stays
    // bitwise and gives S32.
    cfg.Add(0, Instruction::BitwiseOr, mixed, {p, Const(1)});
    // The select carries no type flag, so its type comes from its reader, the FP32 add below. The
    // instruction itself then gains the FP32 flag, as line %4 of the dump shows.
    cfg.Add(0, Instruction::ConditionalSelect, select, {p, Const(1), Const(2)});
    cfg.Add(0, Instruction::Add | Instruction::FP32, sum, {select, select});
    // A copy takes its type from its uses as well. This one is read only by the next copy, which
    // nobody reads, so nothing asks for a float and both stay S32.
    cfg.Add(0, Instruction::Copy, copied, {Const(5)});
    cfg.Add(0, Instruction::Copy, copiedOn, {copied});
    // The source is an integer constant just as for copied, but the reader is an FP32 multiply, so
    // this local becomes FP32.
    cfg.Add(0, Instruction::Copy, floatCopy, {Const(6)});
    // 0x3F800000 is the bit pattern of 1.0f. Constants are dumped as raw integers, so it appears
    // as 1065353216.
    cfg.Add(0, Instruction::Multiply | Instruction::FP32, scaled, {floatCopy, Const(0x3F800000)});

    StructuredProgramInfo info = Structure({cfg.Function()}, true);
    const StructuredFunction& function = *info.Functions.at(0);
    EXPECT_EQ(AstDump::Dump(function), "Main\n"
                                       "  %0 = CompareLess(1, 2)\n"
                                       "  %1 = CompareLess(3, 4)\n"
                                       "  %2 = LogicalOr(%0, %1)\n"
                                       "  %3 = BitwiseOr(%0, 1)\n"
                                       "  %4 = ConditionalSelect|FP32(%0, 1, 2)\n"
                                       "  %5 = Add|FP32(%4, %4)\n"
                                       "  %6 = 5\n"
                                       "  %7 = %6\n"
                                       "  %8 = 6\n"
                                       "  %9 = Multiply|FP32(%8, 1065353216)\n");
    const std::pair<const char*, AggregateType> types[] = {
        {"%0", AggregateType::Bool}, {"%2", AggregateType::Bool}, {"%3", AggregateType::S32},
        {"%4", AggregateType::FP32}, {"%6", AggregateType::S32},  {"%7", AggregateType::S32},
        {"%8", AggregateType::FP32},
    };
    for (const auto& [name, type] : types) {
        AstOperand* local = Find(function, name);
        // Stops the test before a null local is dereferenced and names the one that wasn't found.
        ASSERT_NE(local, nullptr) << name;
        EXPECT_EQ(local->VarType(), type) << name;
    }
}

TEST_F(AddOperationTest, MultiComponentTexturesAssignAVectorAndExtractEachComponent) {
    CfgBuilder cfg(1);
    Shader::IR::Operand* x = Local();
    Shader::IR::Operand* z = Local();
    // The mask 0b0101 selects components 0 and 2, and the destinations x and z stand for its set
    // bits from the lowest up. There must be one destination for each set bit.
    cfg.Append(0, IrArena::New<Shader::IR::TextureOperation>(
                      Instruction::TextureSample, Shader::SamplerType::Texture2D, Shader::TextureFormat::Unknown,
                      Shader::IR::TextureFlags::None, 0, 3, 0b0101, std::initializer_list<Shader::IR::Operand*>{x, z},
                      std::initializer_list<Shader::IR::Operand*>{Const(0), Const(1)}));

    StructuredProgramInfo info = Structure({cfg.Function()}, true);
    const StructuredFunction& function = *info.Functions.at(0);
    EXPECT_EQ(AstDump::Dump(function), "Main\n"
                                       "  %0 = TextureSample#5(0, 1)\n"
                                       "  %1 = VectorExtract(%0, 0)\n"
                                       "  %2 = VectorExtract(%0, 1)\n");
    // Two mask bits give a vector of two. The extract index counts within that packed vector, not
    // within the texel, so z, which is component 2 of the mask, is read at index 1.
    EXPECT_EQ(Find(function, "%0")->VarType(), AggregateType::FP32 | AggregateType::Vector2);
    EXPECT_EQ(Find(function, "%1")->VarType(), AggregateType::FP32);
    EXPECT_EQ(Find(function, "%2")->VarType(), AggregateType::FP32);
}

TEST_F(AddOperationTest, InputsOutputsAndHelperNeedsAreRecorded) {
    CfgBuilder cfg(1);
    Shader::IR::Operand* v = Local();
    Shader::IR::Operand* high = Local();
    Shader::IR::Operand* swizzled = Local();
    // This load and the later one of location 2 differ only in their last source, 1 and 3. They
    // yield a single definition, Input.UserDefined.2.0, so the component doesn't make an entry of
    // its own here.
    cfg.Add(0, Instruction::Load, StorageKind::Input, v,
            {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(2), Const(1)});
    cfg.Add(0, Instruction::Store, StorageKind::Output, nullptr,
            {Const(static_cast<std::int32_t>(IoVariable::Position)), Const(0), Const(3), v});
    cfg.Add(0, Instruction::Load, StorageKind::Input, v,
            {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(2), Const(3)});
    cfg.Add(0, Instruction::MultiplyHighS32, high, {v, v});
    cfg.Add(0, Instruction::SwizzleAdd, swizzled, {v, v, Const(0)});
    cfg.Add(0, Instruction::FSIBegin, nullptr, {});

    StructuredProgramInfo info = Structure({cfg.Function()}, true);
    std::vector<std::string> io;
    for (const IoDefinition& definition : info.IoDefinitions) {
        io.push_back(definition.ToString());
    }
    EXPECT_EQ(io, (std::vector<std::string>{"Input.UserDefined.2.0", "Output.Position.0.0"}));
    // The needs of all operations in the function are merged into one mask. FSIBegin adds its bit
    // although it has neither destination nor sources.
    EXPECT_EQ(info.HelperFunctionsMask,
              HelperFunctionUsage::MultiplyHighS32 | HelperFunctionUsage::SwizzleAdd | HelperFunctionUsage::FSI);
}

TEST_F(AddOperationTest, FloatMinimumAndMaximumNeedTheHelperOfTheirPrecision) {
    struct Case {
        Instruction inst;
        HelperFunctionUsage needs;
    };
    // The type flag decides the helper: minimum and maximum share one bit for FP32 and another for
    // FP64, while the integer forms need no helper.
    const Case cases[] = {
        {Instruction::Minimum | Instruction::FP32, HelperFunctionUsage::FloatMinMax},
        {Instruction::Maximum | Instruction::FP32, HelperFunctionUsage::FloatMinMax},
        {Instruction::Minimum | Instruction::FP64, HelperFunctionUsage::DoubleMinMax},
        {Instruction::Maximum | Instruction::FP64, HelperFunctionUsage::DoubleMinMax},
        {Instruction::Minimum, HelperFunctionUsage::None},
        {Instruction::MaximumU32, HelperFunctionUsage::None},
    };
    for (const Case& c : cases) {
        CfgBuilder cfg(1);
        Shader::IR::Operand* v = Local();
        cfg.Add(0, c.inst, Local(), {v, v});
        EXPECT_EQ(Structure({cfg.Function()}, true).HelperFunctionsMask, c.needs) << Shader::IR::ToString(c.inst);
    }
}

TEST_F(AddOperationTest, PassthroughGeometryShadersDeclareTheInputsTheyPassOn) {
    Shader::Translation::ShaderDefinitions geometry(Shader::ShaderStage::Geometry, Shader::GpuGraphicsState(), true, 1,
                                                    Shader::OutputTopology::TriangleStrip, 3, {}, 0, false, false, true,
                                                    0, std::nullopt);
    CfgBuilder cfg(1);
    cfg.Return(0);
    // Calls the converter directly so that it works with the geometry definitions made above.
    StructuredProgramInfo info =
        StructuredProgram::MakeStructuredProgram(std::vector<Shader::IR::Function*>{cfg.Function()}, attributeUsage,
                                                 geometry, resources, TargetLanguage::Spirv, true);
    std::vector<std::string> io;
    for (const IoDefinition& definition : info.IoDefinitions) {
        io.push_back(definition.ToString());
    }
    // The function does nothing but return, so these inputs can't come from loads; they are added
    // because of the definitions. Their order is compared as well.
    EXPECT_EQ(io, (std::vector<std::string>{"Input.Position.0.0", "Input.PointSize.0.0", "Input.ClipDistance.0.0"}));
}

TEST_F(AddOperationTest, PhisBecomeCopiesAtTheEndOfTheirSourceBlocks) {
    CfgBuilder cfg(3);
    Shader::IR::Operand* c = Local();
    Shader::IR::Operand* x = Local();
    cfg.Add(0, Instruction::CompareLess, c, {Const(1), Const(2)});
    // Block 0 jumps to block 2 when c holds and falls into block 1 otherwise, so block 2 can be
    // reached from both. In structured form block 1 becomes the If body, and the condition is
    // inverted because the body runs when the jump isn't taken.
    cfg.BranchIf(0, Instruction::BranchIfTrue, c, 2);
    cfg.Add(1, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(0), Const(1)});
    cfg.Fall(1);
    Shader::IR::PhiNode* phi = IrArena::New<Shader::IR::PhiNode>(x);
    // The phi goes in ahead of the store that reads x, because the copy that defines x takes the
    // phi's place in the block.
    cfg[2]->Operations().AddLast(phi);
    phi->AddSource(cfg[0], Const(5));
    phi->AddSource(cfg[1], Const(6));
    cfg.Add(2, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(0), x});
    cfg.Return(2);

    // Kept in a variable because conversion changes this function, and the second dump has to read
    // it afterwards.
    Shader::IR::Function* function = cfg.Function();
    // One shared local, %1, receives 5 before the If and 6 inside it, and block 2 begins by
    // copying it into x, which is %2. When the body is skipped, the 5 is still there.
    EXPECT_EQ(DumpOf(function, true), "Main\n"
                                      "  %0 = CompareLess(1, 2)\n"
                                      "  %1 = 5\n"
                                      "  If LogicalNot(%0)\n"
                                      "    Store<StorageBuffer>(0, 1)\n"
                                      "    %1 = 6\n"
                                      "  %2 = %1\n"
                                      "  Store<StorageBuffer>(0, %2)\n"
                                      "  Return()\n");
    // The copies sit before block 0's jump, and the phi is gone.
    EXPECT_EQ(TestKit::IrDump::Dump(*function), "B0 (next B1, branch B2):\n"
                                                "  %0 = CompareLess 0x1, 0x2\n"
                                                "  %1 = Copy 0x5\n"
                                                "  BranchIfTrue %0\n"
                                                "B1 (next B2):\n"
                                                "  Store<StorageBuffer> 0x0, 0x1\n"
                                                "  %1 = Copy 0x6\n"
                                                "B2:\n"
                                                "  %2 = Copy %1\n"
                                                "  Store<StorageBuffer> 0x0, %2\n"
                                                "  Return\n");
}

TEST_F(AddOperationTest, FunctionsWithoutBlocksStillTakeTheirPlace) {
    CfgBuilder main(1);
    main.Return(0);
    // A function with no blocks must still produce an entry. Calls name their target by position,
    // so leaving it out would shift the index of each function after it.
    CfgBuilder empty(0);
    // The empty function is declared with one in argument, two out arguments and a return value,
    // which comes out as S32.
    StructuredProgramInfo info = Structure({main.Function(), empty.Function("fun1", 1, 2, true)}, false);
    ASSERT_EQ(info.Functions.size(), 2u);
    const StructuredFunction& function = *info.Functions.at(1);
    EXPECT_EQ(function.MainBlock()->Count(), 0);
    EXPECT_EQ(function.ReturnType(), AggregateType::S32);
    EXPECT_EQ(function.InArguments().size(), 1u);
    EXPECT_EQ(function.OutArguments().size(), 2u);
    // An instruction with no logical form throws instead of being returned unchanged, and the
    // message names it. BitwiseOr, which has one, is covered by the result type test above.
    EXPECT_EQ(FailureOf([] { StructuredProgram::GetLogicalFromBitwiseInst(Instruction::Add); }),
              "ArgumentException: Unexpected instruction \"Add\".");
}

} // namespace
