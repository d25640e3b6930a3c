/*
 * Builds small structured programs by hand, runs the SPIR-V generator on them and checks the
 * parsed module. A test sets the stage and graphics state, fills the syntax tree with blocks,
 * assignments and operations, and then calls Generate for the bytes or GenerateValid where the
 * module must also validate. The fixture's info holds the program under construction, so tests
 * that loop over cases replace it with a fresh one between cases. Exact comparisons pin down the
 * order of modes, capabilities and instructions; others only count or look for an entry. Expected
 * failures are compared as text made of the exception's type and message.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"

#include <algorithm>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using SpirvTests::SpvModule;

namespace {

using Cap = spv::Capability;
using Mode = spv::ExecutionMode;

class SpirvGeneratorEntryTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The Has overloads tell only whether an entry is present. Order and repeats go unnoticed, so
    // tests that care about those compare whole vectors instead.
    static bool Has(const std::vector<Cap>& capabilities, Cap capability) {
        return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
    }
    static bool Has(const std::vector<std::string>& extensions, const std::string& extension) {
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }
    static bool Has(const std::vector<Mode>& modes, Mode mode) {
        return std::find(modes.begin(), modes.end(), mode) != modes.end();
    }
};

TEST_F(SpirvGeneratorEntryTest, ComputeModuleHasTheHeaderFixedCapabilitiesAndLocalSize) {
    // Three different sizes, so that a swapped axis would show in the LocalSize operands below.
    UseCompute(8, 4, 2);
    SpvModule module = GenerateValid();

    // A SPIR-V header is five words: magic number, version, generator, id bound and schema. The
    // size is asserted first because the words are then read by index.
    ASSERT_EQ(module.Header.size(), 5u);
    EXPECT_EQ(module.Header[0], 0x07230203u);
    // The version word holds the major number in its third byte and the minor in its second, so
    // this is 1.3.
    EXPECT_EQ(module.Header[1], 0x00010300u);

    // The program is empty, so these capabilities are declared without any instruction that needs
    // them. The comparison includes their order.
    std::vector<Cap> expected = {Cap::Shader,
                                 Cap::GroupNonUniformBallot,
                                 Cap::GroupNonUniformShuffle,
                                 Cap::GroupNonUniformVote,
                                 Cap::ImageBuffer,
                                 Cap::ImageGatherExtended,
                                 Cap::ImageQuery,
                                 Cap::SampledBuffer};
    // Double precision is left to the modules that use it, whatever the host supports.
    EXPECT_EQ(module.Capabilities(), expected);

    ASSERT_EQ(module.Count(spv::Op::OpMemoryModel), 1u);
    // Operand 0 is the Logical addressing model and operand 1 the GLSL450 memory model.
    EXPECT_EQ(module.All(spv::Op::OpMemoryModel)[0]->Words, (std::vector<std::uint32_t>{0, 1}));

    auto entries = module.All(spv::Op::OpEntryPoint);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(static_cast<spv::ExecutionModel>(entries[0]->Word(0)), spv::ExecutionModel::GLCompute);
    EXPECT_EQ(entries[0]->String(2), "main");
    EXPECT_EQ(module.ExecutionModeOperands(Mode::LocalSize), (std::vector<std::uint32_t>{8, 4, 2}));

    // An empty function still returns.
    EXPECT_EQ(module.CodeOpcodes(), (std::vector<std::string>{"Function", "Label", "Return", "FunctionEnd"}));
}

TEST_F(SpirvGeneratorEntryTest, IfElseAndDoWhileFollowTheStructuredShapes) {
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* x = Local(AggregateType::S32);
    // The condition belongs to the end of the body: c is loaded afresh after each pass, so a store
    // to c inside the loop would count.
    AstBlock* loop = Block(AstBlockType::DoWhile, c);
    // A LoopBreak or LoopContinue already ends the block of its If. Block %22 therefore goes to
    // %17 and gets no second branch to its own merge %21, which only the false edge reaches.
    Fill(loop, {Fill(Block(AstBlockType::If, c), {Op(Instruction::LoopBreak, {})}),
                Fill(Block(AstBlockType::If, c), {Op(Instruction::LoopContinue, {})}), Assign(x, Const(3))});
    // The Else has to follow its If directly, because the two share one selection. The false edge
    // of %10 goes to the Else block %13 and both sides meet at %11; an If without an Else sends
    // its false edge straight to the merge, as %20 does with %21.
    Fill(Main(), {Assign(c, Const(1)), Fill(Block(AstBlockType::If, c), {Assign(x, Const(1))}),
                  Fill(Block(AstBlockType::Else), {Assign(x, Const(2))}), loop});

    // Ids in the text are numbered by first appearance, so an instruction added in the middle
    // shifts the later numbers. Both variables stand at the top of the first block, where SPIR-V
    // requires function variables to be, with storage class 7, Function.
    SpvModule module = GenerateValid();

    // %5 is c, %7 is x; the loop's break goes to its merge %17, the continue to the condition
    // block %18, and the condition is loaded there.
    EXPECT_EQ(module.CodeText(), "Function %0 %1 0 %2\n"
                                 "Label %3\n"
                                 "Variable %4 %5 7\n"
                                 "Variable %6 %7 7\n"
                                 "Store %5 %8\n"
                                 "Load %9 %10 %5\n"
                                 "SelectionMerge %11 0\n"
                                 "BranchConditional %10 %12 %13\n"
                                 "Label %12\n"
                                 "Store %7 %14\n"
                                 "Branch %11\n"
                                 "Label %13\n"
                                 "Store %7 %15\n"
                                 "Branch %11\n"
                                 "Label %11\n"
                                 "Branch %16\n"
                                 "Label %16\n"
                                 "LoopMerge %17 %18 0\n"
                                 "Branch %19\n"
                                 "Label %19\n"
                                 "Load %9 %20 %5\n"
                                 "SelectionMerge %21 0\n"
                                 "BranchConditional %20 %22 %21\n"
                                 "Label %22\n"
                                 "Branch %17\n"
                                 "Label %21\n"
                                 "Load %9 %23 %5\n"
                                 "SelectionMerge %24 0\n"
                                 "BranchConditional %23 %25 %24\n"
                                 "Label %25\n"
                                 "Branch %18\n"
                                 "Label %24\n"
                                 "Store %7 %26\n"
                                 "Branch %18\n"
                                 "Label %18\n"
                                 "Load %9 %27 %5\n"
                                 "BranchConditional %27 %16 %17\n"
                                 "Label %17\n"
                                 "Return\n"
                                 "FunctionEnd\n");
}

TEST_F(SpirvGeneratorEntryTest, NestedLoopsAndConditionalsValidate) {
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* x = Local(AggregateType::U32);
    // A break from an If inside an inner loop leaves only that loop; the outer loop's body ends
    // in a break of its own, and an If in an Else closes both.
    AstBlock* inner = Fill(
        Block(AstBlockType::DoWhile, c),
        {Fill(Block(AstBlockType::If, c), {Assign(x, Const(1)), Op(Instruction::LoopBreak, {})}),
         Fill(Block(AstBlockType::Else), {Fill(Block(AstBlockType::If, c), {Op(Instruction::LoopContinue, {})})})});
    // With LoopBreak last, no path reaches the outer condition. LoopMerge still has to name a
    // continue target, so that block must be emitted all the same.
    AstBlock* outer =
        Fill(Block(AstBlockType::DoWhile, c), {inner, Assign(x, Const(2)), Op(Instruction::LoopBreak, {})});
    Fill(Main(), {Assign(c, Const(0)), outer,
                  Fill(Block(AstBlockType::If, c), {Fill(Block(AstBlockType::If, c), {Assign(x, Const(4))})})});

    SpvModule module = GenerateValid();
    EXPECT_EQ(module.Count(spv::Op::OpLoopMerge), 2u);
    // Five conditional blocks give four merges: the inner If and Else share one, the If inside
    // that Else has its own, and the two nested Ifs of the main function have one each.
    EXPECT_EQ(module.Count(spv::Op::OpSelectionMerge), 4u);
}

// A SPIR-V block ends at its first terminator, so a statement that follows a return, break or
// continue needs a new label even though nothing jumps to it. The cases put such dead statements
// in different places and ask only that the module validates, without fixing its shape.
TEST_F(SpirvGeneratorEntryTest, CodeAfterAReturnOrLoopExitIsKeptApartAndValidates) {
    struct Case {
        const char* name;
        // The steps reach the builders through a reference to the fixture. Those builders have to
        // be public, since a derived test class may not use protected members through a reference
        // to its base.
        std::function<void(SpirvGeneratorEntryTest&, AstOperand*, AstOperand*)> build;
    };
    std::vector<Case> cases = {
        {"after a return in an if",
         [](SpirvGeneratorEntryTest& t, AstOperand* c, AstOperand* x) {
             t.Main()->Add(
                 t.Fill(t.Block(AstBlockType::If, c), {t.Op(Instruction::Return, {}), t.Assign(x, t.Const(1))}));
         }},
        {"after a break at the end of a loop",
         [](SpirvGeneratorEntryTest& t, AstOperand* c, AstOperand* x) {
             // The assignment stands between the break and the loop's condition, so the dead block
             // has to be closed before the continue block starts.
             t.Main()->Add(t.Fill(t.Block(AstBlockType::DoWhile, c),
                                  {t.Op(Instruction::LoopBreak, {}), t.Assign(x, t.Const(2))}));
         }},
        {"a conditional and a loop after a continue",
         [](SpirvGeneratorEntryTest& t, AstOperand* c, AstOperand* x) {
             // The hardest case, since the dead part has structure of its own. Its If and its
             // inner loop need their merges, and the LoopBreak inside the If still has to find the
             // outer loop's merge.
             t.Main()->Add(t.Fill(
                 t.Block(AstBlockType::DoWhile, c),
                 {t.Op(Instruction::LoopContinue, {}),
                  t.Fill(t.Block(AstBlockType::If, c), {t.Assign(x, t.Const(3)), t.Op(Instruction::LoopBreak, {})}),
                  t.Fill(t.Block(AstBlockType::DoWhile, c), {t.Assign(x, t.Const(4))}), t.Assign(x, t.Const(5))}));
         }},
        {"after the return of the function",
         [](SpirvGeneratorEntryTest& t, AstOperand* c, AstOperand* x) {
             // Here the dead code is at the top level of the function, where no enclosing block
             // supplies a merge label to continue from.
             t.Fill(t.Main(),
                    {t.Op(Instruction::Return, {}), t.Fill(t.Block(AstBlockType::If, c), {t.Assign(x, t.Const(6))}),
                     t.Assign(x, t.Const(7))});
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case needs an empty program, or it would be built behind the statements of the case
        // before. The locals are therefore made again after this line.
        info = StructuredProgramInfo();
        AstOperand* c = Local(AggregateType::Bool);
        AstOperand* x = Local(AggregateType::S32);
        // Without this store the conditions would load a variable that was never written.
        Main()->Add(Assign(c, Const(1)));
        test.build(*this, c, x);
        GenerateValid();
    }
}

// Covers the three ways a void function can come to its end and counts the returns, so that both a
// missing and a doubled terminator would show.
TEST_F(SpirvGeneratorEntryTest, FunctionsEndWithOneTerminator) {
    struct Case {
        const char* name;
        std::function<void(SpirvGeneratorEntryTest&, AstBlock*, AstOperand*)> body;
        std::size_t returns;
    };
    // An empty body gets one return added. A body that already ends in a return stays at one,
    // since a second would stand behind a terminator.
    std::vector<Case> cases = {
        {"empty", [](SpirvGeneratorEntryTest&, AstBlock*, AstOperand*) {}, 1},
        {"ends with return",
         [](SpirvGeneratorEntryTest& t, AstBlock* main, AstOperand*) { main->Add(t.Op(Instruction::Return, {})); }, 1},
        {"ends with an if whose branches return",
         [](SpirvGeneratorEntryTest& t, AstBlock* main, AstOperand* c) {
             // One return comes from each branch and the third from the merge block. No path
             // reaches that block, but it still needs a terminator, and in a void function a plain
             // return will do, so no OpUnreachable is expected.
             t.Fill(main, {t.Fill(t.Block(AstBlockType::If, c), {t.Op(Instruction::Return, {})}),
                           t.Fill(t.Block(AstBlockType::Else), {t.Op(Instruction::Return, {})})});
         },
         3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        info = StructuredProgramInfo();
        AstOperand* c = Local(AggregateType::Bool);
        test.body(*this, Main(), c);
        SpvModule module = GenerateValid();
        EXPECT_EQ(module.Count(spv::Op::OpReturn), test.returns);
        EXPECT_EQ(module.Count(spv::Op::OpUnreachable), 0u);
    }
}

TEST_F(SpirvGeneratorEntryTest, FragmentMainEndingInDiscardGetsNoReturn) {
    UseGraphics(ShaderStage::Fragment);
    // Discard becomes OpKill, which is itself a terminator, so a return after it would have no
    // block to stand in.
    Main()->Add(Op(Instruction::Discard, {}));
    SpvModule module = GenerateValid();
    EXPECT_EQ(module.CodeOpcodes(), (std::vector<std::string>{"Function", "Label", "Kill", "FunctionEnd"}));
}

TEST_F(SpirvGeneratorEntryTest, CallsPassVariablesAndNameLaterFunctions) {
    // Main is asked for before AddFunction so that the callee becomes function 1, the index the
    // calls below give as Const(1).
    Main();
    // The return type comes first, then the input types and then the output types. Argument
    // numbers run on across both lists: 0 is the S32 input and 1 the U32 output.
    StructuredFunction* callee = AddFunction(AggregateType::S32, {AggregateType::S32}, {AggregateType::U32});
    // out = in; return in.
    Fill(callee->MainBlock(), {Assign(Argument(1, AggregateType::U32), Argument(0, AggregateType::S32)),
                               Op(Instruction::Return, {Argument(0, AggregateType::S32)})});

    AstOperand* a = Local(AggregateType::S32);
    AstOperand* b = Local(AggregateType::U32);
    AstOperand* r = Local(AggregateType::S32);
    // The first call is used as a value and stored in r. The second stands as a statement with its
    // result dropped, and must be emitted too. Both name a function whose body comes later in the
    // module, so its id has to exist before it is generated.
    Fill(Main(), {Assign(a, Const(5)), Assign(r, Op(Instruction::Call, {Const(1), a, b})),
                  Op(Instruction::Call, {Const(1), r, b})});

    SpvModule module = GenerateValid();
    auto calls = module.All(spv::Op::OpFunctionCall);
    auto functions = module.All(spv::Op::OpFunction);
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(functions.size(), 2u);
    // Result type, result, function, then the caller's variables themselves.
    EXPECT_EQ(calls[0]->Word(2), functions[1]->Word(1));
    // Inputs and outputs alike are passed as pointers to the caller's variables, not as loaded
    // values. For b this is what lets the callee's write reach the caller.
    EXPECT_EQ(module.Def(calls[0]->Word(3))->Opcode, spv::Op::OpVariable);
    EXPECT_EQ(module.Def(calls[0]->Word(4))->Opcode, spv::Op::OpVariable);
    // Both parameters belong to the callee; the main function takes none.
    EXPECT_EQ(module.Count(spv::Op::OpFunctionParameter), 2u);
    EXPECT_EQ(module.Count(spv::Op::OpEntryPoint), 1u);
    // Only the resources are named.
    EXPECT_EQ(module.Count(spv::Op::OpName), 1u);
}

TEST_F(SpirvGeneratorEntryTest, ValueFunctionWhoseEndIsUnreachableSaysSo) {
    Main();
    StructuredFunction* callee = AddFunction(AggregateType::FP32, {AggregateType::Bool});
    AstOperand* c = Argument(0, AggregateType::Bool);
    // Both branches return, so the block after them can't be reached. Unlike a void function, this
    // one can't end there with a plain return, as it owes a value, and OpUnreachable closes the
    // block instead.
    Fill(callee->MainBlock(), {Fill(Block(AstBlockType::If, c), {Op(Instruction::Return, {ConstF(1.0f)})}),
                               Fill(Block(AstBlockType::Else), {Op(Instruction::Return, {ConstF(2.0f)})})});
    AstOperand* flag = Local(AggregateType::Bool);
    AstOperand* f = Local(AggregateType::FP32);
    Fill(Main(), {Assign(flag, Const(1)), Assign(f, Op(Instruction::Call, {Const(1), flag}))});

    SpvModule module = GenerateValid();
    EXPECT_EQ(module.Count(spv::Op::OpUnreachable), 1u);
    EXPECT_EQ(module.Count(spv::Op::OpReturnValue), 2u);
}

// The idle pools are shared by all generators through static functions. A run takes an idle pool
// out and puts it back when it succeeds, so the count goes 1, 0, 1 across a good, a failed and
// another good run.
TEST_F(SpirvGeneratorEntryTest, BuilderPoolsAreHandedBackOnlyAfterSuccess) {
    GenerateValid();
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleInstructionPoolCount(), 1u);
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleLiteralPoolCount(), 1u);

    // Copies are assignments in a structured program; an operation Copy has no generator.
    AstOperand* x = Local(AggregateType::S32);
    Main()->Add(Op(Instruction::Copy, {x}));
    // FailureOf runs the lambda and yields the exception as "Type: message". The generator gives
    // up midway, so its pools stay out of the idle set.
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "NotImplementedException: Copy");
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleInstructionPoolCount(), 0u);
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleLiteralPoolCount(), 0u);

    // The failing Copy is still in the tree and has to go before a run can succeed.
    info = StructuredProgramInfo();
    GenerateValid();
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleInstructionPoolCount(), 1u);
    EXPECT_EQ(Shader::CodeGen::Spirv::SpirvGenerator::IdleLiteralPoolCount(), 1u);
}

TEST_F(SpirvGeneratorEntryTest, SuccessiveModulesAreIdentical) {
    AstOperand* c = Local(AggregateType::Bool);
    Fill(Main(), {Assign(c, Const(1)), Fill(Block(AstBlockType::If, c), {Op(Instruction::Barrier, {})})});
    // Both runs use the same tree, and the second can pick up the pools the first handed back.
    // Equal bytes show that neither ids nor leftovers carry over from one run to the next.
    std::vector<std::uint8_t> first = Generate();
    std::vector<std::uint8_t> second = Generate();
    EXPECT_EQ(first, second);
}

TEST_F(SpirvGeneratorEntryTest, AssignmentsToOtherDestinationsFail) {
    // A register is an operand, but not one the generator can store to, so the failure names the
    // operand's type.
    Main()->Add(Assign(IR::IrArena::New<AstOperand>(IR::OperandType::Register, 3), Const(1)));
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "NotImplementedException: Register");

    // Drops the first bad assignment, which would otherwise fail again before the second one is
    // reached.
    info = StructuredProgramInfo();
    // Here the destination isn't an operand at all but an operation, so the failure comes from the
    // cast and not from the operand's type.
    Main()->Add(Assign(Op(Instruction::Add, {Const(1), Const(2)}), Const(1)));
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }),
              "InvalidCastException: Unable to cast object of type 'AstOperation' to type 'AstOperand'.");
}

TEST_F(SpirvGeneratorEntryTest, VertexShaderGetsDrawParametersAndThePerVertexOutput) {
    UseGraphics(ShaderStage::Vertex);
    SpvModule module = GenerateValid();

    EXPECT_TRUE(Has(module.Capabilities(), Cap::DrawParameters));
    EXPECT_TRUE(module.ExecutionModes().empty());
    auto entries = module.All(spv::Op::OpEntryPoint);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(static_cast<spv::ExecutionModel>(entries[0]->Word(0)), spv::ExecutionModel::Vertex);

    // The interface is the unnamed output block, whose structure is "gl_PerVertex".
    std::vector<std::uint32_t> interface = module.EntryPointInterface();
    ASSERT_EQ(interface.size(), 1u);
    EXPECT_EQ(module.StorageClassOf(interface[0]), spv::StorageClass::Output);
    EXPECT_EQ(module.NameOf(interface[0]), "");
    // The variable itself has no name; the name sits on the structure type, reached through the
    // variable's pointer type.
    EXPECT_EQ(module.NameOf(module.PointeeType(interface[0])), "gl_PerVertex");
}

TEST_F(SpirvGeneratorEntryTest, TessellationControlDeclaresItsOutputVertices) {
    // The second argument is the number of output vertices for this stage. The geometry tests pass
    // their invocation count in the same place.
    UseGraphics(ShaderStage::TessellationControl, 4);
    SpvModule module = GenerateValid();
    EXPECT_TRUE(Has(module.Capabilities(), Cap::Tessellation));
    EXPECT_EQ(module.ExecutionModeOperands(Mode::OutputVertices), (std::vector<std::uint32_t>{4}));
    // "gl_in" and the arrayed output block.
    EXPECT_EQ(module.EntryPointInterface().size(), 2u);
}

TEST_F(SpirvGeneratorEntryTest, TessellationEvaluationModesFollowTheGraphicsState) {
    // The patch type and spacing are plain integers here so that a row can hold a value outside
    // the enumerations, such as 3.
    struct Case {
        std::int32_t patchType;
        std::int32_t spacing;
        bool clockwise;
        Translation::TargetGraphicsApi api;
        std::vector<Mode> modes;
    };
    using Api = Translation::TargetGraphicsApi;
    // The winding depends on the target: clockwise false gives VertexOrderCw on Vulkan but
    // VertexOrderCcw on OpenGL, and true gives the reverse. The rows hold each of the four
    // combinations once.
    std::vector<Case> cases = {
        {0, 0, false, Api::Vulkan, {Mode::Isolines, Mode::SpacingEqual, Mode::VertexOrderCw}},
        {1, 1, true, Api::Vulkan, {Mode::Triangles, Mode::SpacingFractionalEven, Mode::VertexOrderCcw}},
        {2, 2, true, Api::OpenGL, {Mode::Quads, Mode::SpacingFractionalOdd, Mode::VertexOrderCw}},
        // Values without a mode give none and no failure.
        {3, 3, false, Api::OpenGL, {Mode::VertexOrderCcw}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.patchType);
        graphicsState.PatchType = static_cast<TessPatchType>(test.patchType);
        graphicsState.Spacing = static_cast<TessSpacing>(test.spacing);
        graphicsState.TessCw = test.clockwise;
        targetApi = test.api;
        // The state is set before UseGraphics, in the order the other tests keep; a change made
        // afterwards may not reach the definitions.
        UseGraphics(ShaderStage::TessellationEvaluation);
        SpvModule module = SpvModule(Generate());
        EXPECT_EQ(module.ExecutionModes(), test.modes);
        // The row with patch type 3 lacks a primitive and a spacing mode, so it is only generated
        // and compared, not validated.
        if (test.patchType < 3) {
            GenerateValid();
        }
    }
}

TEST_F(SpirvGeneratorEntryTest, GeometryModesFollowTheTopologies) {
    struct Case {
        InputTopology input;
        OutputTopology output;
        Mode inputMode;
        Mode outputMode;
        // The length expected of the gl_in array, which is the number of vertices in one input
        // primitive, adjacent ones included: 4 for a line with adjacency and 6 for a triangle with
        // adjacency.
        std::uint32_t glInLength;
    };
    std::vector<Case> cases = {
        {InputTopology::Points, OutputTopology::PointList, Mode::InputPoints, Mode::OutputPoints, 1},
        {InputTopology::Lines, OutputTopology::LineStrip, Mode::InputLines, Mode::OutputLineStrip, 2},
        {InputTopology::LinesAdjacency, OutputTopology::TriangleStrip, Mode::InputLinesAdjacency,
         Mode::OutputTriangleStrip, 4},
        {InputTopology::Triangles, OutputTopology::TriangleStrip, Mode::Triangles, Mode::OutputTriangleStrip, 3},
        {InputTopology::TrianglesAdjacency, OutputTopology::LineStrip, Mode::InputTrianglesAdjacency,
         Mode::OutputLineStrip, 6},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.input));
        graphicsState.Topology = test.input;
        // Here 2 is the invocation count and 5 the largest number of output vertices. Both come
        // back as mode operands below.
        UseGraphics(ShaderStage::Geometry, 2, test.output, 5);
        Fill(Main(), {Op(Instruction::EmitVertex, {}), Op(Instruction::EndPrimitive, {})});
        SpvModule module = GenerateValid();
        // Cleared at the end of the work on the tree instead of before it, so the next pass fills
        // an empty main function. The checks below read the parsed module and don't need info.
        info = StructuredProgramInfo();

        EXPECT_TRUE(Has(module.Capabilities(), Cap::Geometry));
        EXPECT_EQ(module.ExecutionModes(),
                  (std::vector<Mode>{test.inputMode, Mode::Invocations, test.outputMode, Mode::OutputVertices}));
        EXPECT_EQ(module.ExecutionModeOperands(Mode::Invocations), (std::vector<std::uint32_t>{2}));
        EXPECT_EQ(module.ExecutionModeOperands(Mode::OutputVertices), (std::vector<std::uint32_t>{5}));

        std::uint32_t glIn = module.IdNamed("gl_in");
        // Goes from the variable to its pointer type and on to the array type, whose word 2 is the
        // id of the length constant.
        const SpirvTests::SpvInstruction* arrayType = module.Def(module.PointeeType(glIn));
        ASSERT_NE(arrayType, nullptr);
        EXPECT_EQ(module.ConstantValue(arrayType->Word(2)), test.glInLength);
    }
}

TEST_F(SpirvGeneratorEntryTest, GeometryTopologiesWithoutAModeFail) {
    graphicsState.Topology = static_cast<InputTopology>(9);
    UseGraphics(ShaderStage::Geometry);
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "InvalidOperationException: Invalid input topology \"9\".");

    // The input has to be valid again, or its failure could hide the one for the output topology.
    graphicsState.Topology = InputTopology::Points;
    UseGraphics(ShaderStage::Geometry, 1, static_cast<OutputTopology>(2));
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "InvalidOperationException: Invalid output topology \"2\".");
}

TEST_F(SpirvGeneratorEntryTest, FragmentModesFollowTheStateAndTheOutputs) {
    graphicsState.EarlyFragmentTests = true;
    UseGraphics(ShaderStage::Fragment);
    // info isn't reset in this test, so the depth output stays declared and DepthReplacing is
    // expected in all three parts.
    UseIo(StorageKind::Output, IoVariable::FragmentOutputDepth);
    info.HelperFunctionsMask = HelperFunctionUsage::FSI;
    Fill(Main(), {Op(Instruction::FSIBegin, {}), Op(Instruction::FSIEnd, {})});
    SpvModule module = GenerateValid();

    EXPECT_EQ(module.ExecutionModes(), (std::vector<Mode>{Mode::OriginUpperLeft, Mode::DepthReplacing,
                                                          Mode::EarlyFragmentTests, Mode::PixelInterlockOrderedEXT}));
    EXPECT_TRUE(Has(module.Capabilities(), Cap::FragmentShaderPixelInterlockEXT));
    EXPECT_TRUE(Has(module.Extensions(), "SPV_EXT_fragment_shader_interlock"));
    EXPECT_EQ(module.Count(spv::Op::OpBeginInvocationInterlockEXT), 1u);
    EXPECT_EQ(module.Count(spv::Op::OpEndInvocationInterlockEXT), 1u);

    // A host with interlock support and a program without the helpers: nothing of it.
    info.HelperFunctionsMask = HelperFunctionUsage::None;
    // The tree still holds FSIBegin and FSIEnd. The mask alone therefore decides whether the
    // capability, the extension and the mode appear.
    UseGraphics(ShaderStage::Fragment);
    module = SpvModule(GenerateValid());
    EXPECT_FALSE(Has(module.Capabilities(), Cap::FragmentShaderPixelInterlockEXT));
    EXPECT_FALSE(Has(module.Extensions(), "SPV_EXT_fragment_shader_interlock"));
    EXPECT_EQ(module.ExecutionModes(),
              (std::vector<Mode>{Mode::OriginUpperLeft, Mode::DepthReplacing, Mode::EarlyFragmentTests}));

    // Without interlock support neither the mode nor the instructions are there.
    info.HelperFunctionsMask = HelperFunctionUsage::FSI;
    fragmentInterlock = false;
    graphicsState.EarlyFragmentTests = false;
    graphicsState.OriginUpperLeft = false;
    UseGraphics(ShaderStage::Fragment);
    // Generated without validation: Vulkan accepts only OriginUpperLeft, so a validator applying
    // its rules would turn this module down.
    module = SpvModule(Generate());
    EXPECT_EQ(module.ExecutionModes(), (std::vector<Mode>{Mode::OriginLowerLeft, Mode::DepthReplacing}));
    EXPECT_EQ(module.Count(spv::Op::OpBeginInvocationInterlockEXT), 0u);
    EXPECT_FALSE(Has(module.Capabilities(), Cap::FragmentShaderPixelInterlockEXT));
}

TEST_F(SpirvGeneratorEntryTest, CapabilitiesForLayersViewportsAndMasks) {
    struct Case {
        ShaderStage stage;
        StorageKind kind;
        IoVariable variable;
        std::vector<Cap> present;
        std::vector<Cap> absent;
        std::vector<std::string> extensions;
    };
    // The same output needs different capabilities by stage. A layer written by a vertex shader
    // takes ShaderViewportIndexLayerEXT and its extension, while a geometry shader manages with
    // Geometry, and its viewport index with MultiViewport.
    std::vector<Case> cases = {
        {ShaderStage::Fragment, StorageKind::Input, IoVariable::PrimitiveId, {Cap::Geometry}, {}, {}},
        {ShaderStage::Fragment, StorageKind::Input, IoVariable::Layer, {Cap::Geometry}, {}, {}},
        {ShaderStage::Fragment, StorageKind::Input, IoVariable::ViewportIndex, {Cap::MultiViewport}, {}, {}},
        {ShaderStage::Vertex,
         StorageKind::Output,
         IoVariable::Layer,
         {Cap::ShaderViewportIndexLayerEXT},
         {},
         {"SPV_EXT_shader_viewport_index_layer"}},
        {ShaderStage::TessellationEvaluation,
         StorageKind::Output,
         IoVariable::ViewportIndex,
         {Cap::ShaderViewportIndexLayerEXT},
         {},
         {"SPV_EXT_shader_viewport_index_layer"}},
        {ShaderStage::Geometry,
         StorageKind::Output,
         IoVariable::Layer,
         {Cap::Geometry},
         {Cap::ShaderViewportIndexLayerEXT},
         {}},
        {ShaderStage::Geometry,
         StorageKind::Output,
         IoVariable::ViewportIndex,
         {Cap::MultiViewport},
         {Cap::ShaderViewportIndexLayerEXT},
         {}},
        {ShaderStage::Vertex,
         StorageKind::Output,
         IoVariable::ViewportMask,
         {Cap::ShaderViewportMaskNV},
         {},
         {"SPV_NV_viewport_array2"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(IR::ToString(test.variable) + " in " + ToString(test.stage));
        info = StructuredProgramInfo();
        UseGraphics(test.stage);
        // The declaration goes into info, so it has to come after the reset above. The main
        // function stays empty: declaring the variable is enough to bring in the capability.
        UseIo(test.kind, test.variable);
        SpvModule module = GenerateValid();
        for (Cap capability : test.present) {
            EXPECT_TRUE(Has(module.Capabilities(), capability)) << static_cast<int>(capability);
        }
        for (Cap capability : test.absent) {
            EXPECT_FALSE(Has(module.Capabilities(), capability)) << static_cast<int>(capability);
        }
        std::vector<std::string> extensions = module.Extensions();
        // The interlock extension is left out of the comparison. What remains has to match
        // exactly, so an empty expected list means no other extension at all.
        extensions.erase(std::remove(extensions.begin(), extensions.end(), "SPV_EXT_fragment_shader_interlock"),
                         extensions.end());
        EXPECT_EQ(extensions, test.extensions);
    }
}

TEST_F(SpirvGeneratorEntryTest, TransformFeedbackAddsItsCapabilityAndMode) {
    std::vector<Translation::TransformFeedbackOutput> table(128);
    // A single entry set in an otherwise default table is enough to switch transform feedback on
    // for the module.
    table[28] = Translation::TransformFeedbackOutput(true, 0, 0, 16);
    UseGraphics(ShaderStage::Vertex, 1, OutputTopology::TriangleStrip, 3, false, table);
    SpvModule module = GenerateValid();
    EXPECT_TRUE(Has(module.Capabilities(), Cap::TransformFeedback));
    EXPECT_TRUE(Has(module.ExecutionModes(), Mode::Xfb));
}

TEST_F(SpirvGeneratorEntryTest, SwizzleAddDeclaresTheLaneInput) {
    // The mask has to be set by hand, because this test builds its tree directly and announces the
    // helpers it uses itself.
    info.HelperFunctionsMask = HelperFunctionUsage::SwizzleAdd;
    AstOperand* f = Local(AggregateType::FP32);
    Main()->Add(Assign(f, Op(Instruction::SwizzleAdd, {ConstF(1.0f), ConstF(2.0f), Const(0x1B)})));
    SpvModule module = GenerateValid();

    // The test never declares this input, yet it is in info once the module is made, so generating
    // can add to the program's definitions.
    EXPECT_TRUE(info.IoDefinitions.contains(IoDefinition(StorageKind::Input, IoVariable::SubgroupLaneId)));
    std::vector<std::uint32_t> interface = module.EntryPointInterface();
    // With no other inputs or outputs in use, the lane id is the only variable in the entry
    // point's interface.
    ASSERT_EQ(interface.size(), 1u);
    EXPECT_EQ(module.Decoration(interface[0], spv::Decoration::BuiltIn),
              (std::vector<std::uint32_t>{static_cast<std::uint32_t>(spv::BuiltIn::SubgroupLocalInvocationId)}));
}

TEST_F(SpirvGeneratorEntryTest, StageWithoutExecutionModelFails) {
    // The definitions are replaced directly, with the enumeration's Count value as a stage that
    // matches no execution model.
    definitions = std::make_unique<Translation::ShaderDefinitions>(ShaderStage::Count, 1, 1, 1);
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "ArgumentException: Invalid shader stage \"Count\".");
}

} // namespace
