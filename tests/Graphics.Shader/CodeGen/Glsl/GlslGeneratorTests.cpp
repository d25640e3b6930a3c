/*
 * Builds small structured programs by hand, has the generator print them as GLSL and compares the
 * text, whole or in parts. The fixture's state (info, properties, graphicsState, targetApi and the
 * precision and barrier switches) is the generator's input, so a test sets it before Generate or
 * GenerateValid. Functions are called by their index, with the entry function at 0, so Main() has
 * to come before helpers are added. Temporaries get their temp_N names while printing, which is
 * why the expected numbers follow the order in the text.
 */
#include "GlslTestSupport.h"

#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"
#include "Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"

namespace GlslTests {
namespace {

using namespace Shader;
using namespace Shader::StructuredIr;
using I = Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;

// Ends each line with CRLF, the last one included, so Lines({"a", "b"}) gives "a\r\nb\r\n". An
// expected text that is compared whole must therefore end in a line break as well.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Gives back the whole text when there is no entry function, so that a failed comparison prints
// what was generated. The search includes the empty parentheses, so a helper printed as main_3 is
// not taken for the entry.
std::string Body(const std::string& text) {
    // Everything from the entry function's head on.
    std::size_t pos = text.find("void main()");
    return pos == std::string::npos ? text : text.substr(pos);
}

TEST_F(GlslGeneratorTest, ContextIndentsWithBlanksAndEndsLinesWithCrLf) {
    Main();
    auto holder = MakeContext();
    auto& context = holder->Context;
    // This comes before any EnterScope in the test and must add no text: the "a" that follows
    // still starts at column zero, with no closing brace before it.
    context.LeaveScope();
    context.AppendLine("a");
    context.EnterScope();
    context.AppendLine();
    // Indentation goes once before the text given, not after line breaks inside it, so b gets four
    // blanks and c none. The empty line before it gets no blanks at all.
    context.AppendLine("b\nc");
    context.LeaveScope(";");
    EXPECT_EQ(context.GetCode(), "a\r\n{\r\n\r\n    b\nc\r\n};\r\n");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // exception's name and leaves the rest of the message free. Index 1 is out of range because
    // the entry function at index 0 is the only one.
    EXPECT_EQ(FailureOf([&] { context.GetFunction(1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(GlslGeneratorTest, ComputeHeadAndEntryOnly) {
    UseCompute(512, 1, 1);
    targetApi = Translation::TargetGraphicsApi::OpenGL;
    std::string text = Generate();
    // The whole text is compared, so the order of the extensions and the blank lines count too.
    // The local size 512 is printed as 0x200, while 1 stays decimal.
    EXPECT_EQ(
        text,
        Lines({"#version 450 core", "#extension GL_ARB_gpu_shader_int64 : enable",
               "#extension GL_KHR_shader_subgroup_basic : enable", "#extension GL_KHR_shader_subgroup_ballot : enable",
               "#extension GL_KHR_shader_subgroup_shuffle : enable", "#extension GL_ARB_shader_group_vote : enable",
               "#extension GL_EXT_shader_image_load_formatted : enable",
               "#extension GL_EXT_texture_shadow_lod : enable", "#extension GL_ARB_compute_shader : enable",
               "#pragma optionNV(fastmath off)", "", "const int undef = 0;", "",
               "layout (local_size_x = 0x200, local_size_y = 1, local_size_z = 1) in;", "", "", "void main()", "{",
               "}"}));
}

TEST_F(GlslGeneratorTest, ResourcesDeclareInMapOrderWithSetsOnlyForVulkan) {
    properties.AddOrUpdateConstantBuffer(BufferDefinition(
        "vp_c1", 0, 3, BufferPacking::Std140,
        StructureType(
            {StructureField(AggregateType::Array | AggregateType::FP32 | AggregateType::Vector4, "data", 4096)})));
    properties.AddOrUpdateStorageBuffer(
        BufferDefinition("sb", 0, 0, BufferPacking::Std430,
                         StructureType({StructureField(AggregateType::Array | AggregateType::U32, "data", 0)})));
    properties.AddSharedMemory(MemoryDefinition("sm", AggregateType::Array | AggregateType::U32, 16));
    // Added in the order t1, t0, t8 and expected in that order, not sorted by binding. The fourth
    // argument is the array length: 1 gives a plain sampler, 0 an array without a size, and 300
    // gives [0x12C].
    properties.AddOrUpdateTexture(TextureDefinition("t1", 0, 1, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    properties.AddOrUpdateTexture(TextureDefinition("t0", 0, 0, 0, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    properties.AddOrUpdateTexture(TextureDefinition("t8", 0, 8, 300, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    properties.AddOrUpdateImage(TextureDefinition("img", 0, 2, 1, false, SamplerType::Texture2D, TextureFormat::Unknown,
                                                  TextureUsageFlags::None));
    targetApi = Translation::TargetGraphicsApi::OpenGL;
    std::string text = Generate();
    EXPECT_NE(text.find(Lines({"layout (binding = 3, std140) uniform _vp_c1", "{", "    precise vec4 data[4096];",
                               "} vp_c1;", "", "layout (binding = 0, std430) buffer _sb", "{", "    uint data[];",
                               "} sb;", "", "shared uint sm[16];", "layout (binding = 1) uniform sampler2D t1;",
                               "layout (binding = 0) uniform sampler2D t0[];",
                               "layout (binding = 8) uniform sampler2D t8[0x12C];"})),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("layout (binding = 2) uniform image2D img;"), std::string::npos) << text;
    // OpenGL has no descriptor sets, so the word must be missing from the whole text and not just
    // from the lines compared above.
    EXPECT_EQ(text.find("set = "), std::string::npos);

    // The same resources are printed again with both switches changed: reduced precision drops
    // "precise" from the buffer's field, and Vulkan adds the set. Buffers name the set before the
    // binding and textures after it, so the two expected lines differ in that order.
    reducedPrecision = true;
    targetApi = Translation::TargetGraphicsApi::Vulkan;
    text = Generate();
    EXPECT_NE(text.find("#version 460 core"), std::string::npos);
    EXPECT_NE(text.find("layout (set = 0, binding = 3, std140) uniform _vp_c1\r\n{\r\n    vec4 data[4096];"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("layout (binding = 1, set = 0) uniform sampler2D t1;"), std::string::npos);
}

// The format still picks the image type, since an unsigned format needs uimage2D and a signed one
// iimage2D, but an undeclared format leaves out the qualifier. The last case has the same format
// as the first and differs only in the flag, which brings r32ui back.
TEST_F(GlslGeneratorTest, ImagesOfAnUndeclaredIntegerFormatTakeItsTypeWithoutAQualifier) {
    const struct {
        TextureFormat Format;
        bool Undeclared;
        const char* Line;
    } cases[] = {
        {TextureFormat::R32Uint, true, "layout (binding = 2, set = 0) uniform uimage2D img;"},
        {TextureFormat::R32G32Sint, true, "layout (binding = 2, set = 0) uniform iimage2D img;"},
        {TextureFormat::R32Uint, false, "layout (binding = 2, set = 0, r32ui) uniform uimage2D img;"},
    };
    for (const auto& c : cases) {
        // Starts each case from empty properties, so the text holds only the image of that case.
        properties = StructuredIr::ShaderProperties();
        properties.AddOrUpdateImage(TextureDefinition("img", 0, 2, 1, false, SamplerType::Texture2D, c.Format,
                                                      TextureUsageFlags::ImageStore, c.Undeclared));
        const std::string text = Generate();
        EXPECT_NE(text.find(c.Line), std::string::npos) << text;
    }
}

// Helpers generated for different callers can share a name; the text still names each once.
TEST_F(GlslGeneratorTest, FunctionsThatShareANameAreDeclaredAndCalledUnderNamesOfTheirOwn) {
    UseCompute();
    Main();
    std::vector<StructuredFunction*> helpers;
    // A name already taken gets the function's index as a suffix. The second StoreMulti, at index
    // 2, becomes StoreMulti_2, and "main" clashes with the entry function and becomes main_3. The
    // helper at index 4 then finds its own name in use by the one at index 2 and becomes
    // StoreMulti_2_4.
    for (const char* name : {"StoreMulti", "StoreMulti", "main", "StoreMulti_2"}) {
        AstBlock* block = Block(AstBlockType::Main);
        helpers.push_back(arena.New<StructuredFunction>(block, name, AggregateType::Void,
                                                        std::vector<AggregateType>{AggregateType::S32},
                                                        std::vector<AggregateType>{}));
        info.Functions.push_back(helpers.back());
        Fill(block, {Op(I::Return, {})});
    }
    // The first source of a call is the function's index and the rest are its arguments. Each call
    // passes a different number, so the text shows which helper it reached.
    Fill(Main(), {Op(I::Call, {Const(1), Const(7)}), Op(I::Call, {Const(2), Const(8)}),
                  Op(I::Call, {Const(3), Const(9)}), Op(I::Call, {Const(4), Const(10)})});
    const std::string text = GenerateValid();
    EXPECT_NE(Body(text).find(
                  Lines({"    StoreMulti(7);", "    StoreMulti_2(8);", "    main_3(9);", "    StoreMulti_2_4(10);"})),
              std::string::npos)
        << text;
}

TEST_F(GlslGeneratorTest, FunctionsAreDeclaredFirstAndMainComesLast) {
    Main();
    // The first list holds the input arguments and the second the output ones. Argument numbers
    // run on from one to the other, so with two inputs the output is argument 2 and prints as "out
    // int a2".
    StructuredFunction* f1 =
        AddFunction(AggregateType::S32, {AggregateType::S32, AggregateType::S32}, {AggregateType::S32});
    StructuredFunction* f2 = AddFunction(AggregateType::FP32, {AggregateType::FP32});
    // Owned by f1, so it is declared at the head of that function's body and not in main.
    AstOperand* local = Local(AggregateType::S32, f1);
    Fill(f1->MainBlock(),
         {Assign(local, Op(I::Add, {IR::IrArena::New<AstOperand>(IR::OperandType::Argument, 0),
                                    IR::IrArena::New<AstOperand>(IR::OperandType::Argument, 1)})),
          Assign(IR::IrArena::New<AstOperand>(IR::OperandType::Argument, 2), local), Op(I::Return, {local})});
    Fill(f2->MainBlock(), {Op(I::Return, {IR::IrArena::New<AstOperand>(IR::OperandType::Argument, 0)})});
    AstOperand* result = Local(AggregateType::S32);
    AstOperand* out = Local(AggregateType::S32);
    // The last source fills the output argument, so it has to be a variable that can be written
    // to, here temp_2. Numbering runs on across functions: f1 uses temp_0 and main starts at
    // temp_1.
    Fill(Main(),
         {Assign(result, Op(I::Call, {Const(1), Const(2), Const(3), out})), IR::IrArena::New<AstComment>("note")});
    std::string text = Body(Generate());
    // This is the second generation from the same tree. It must number its temporaries from temp_0
    // again, so names given in one run may not carry over into the next.
    std::string head = Generate();
    // The first match is the declaration, not the definition, so the text compared runs from the
    // declarations through both bodies to the end of main.
    std::size_t start = head.find("int fun1(");
    EXPECT_EQ(head.substr(start), Lines({"int fun1(int a0, int a1, out int a2);",
                                         "precise float fun2(precise float a0);",
                                         "",
                                         "int fun1(int a0, int a1, out int a2)",
                                         "{",
                                         "    int temp_0;",
                                         "    temp_0 = a0 + a1;",
                                         "    a2 = temp_0;",
                                         "    return temp_0;",
                                         "}",
                                         "",
                                         "precise float fun2(precise float a0)",
                                         "{",
                                         "    return a0;",
                                         "}",
                                         "",
                                         "void main()",
                                         "{",
                                         "    int temp_1;",
                                         "    int temp_2;",
                                         "    temp_1 = fun1(2, 3, temp_2);",
                                         "    // note",
                                         "}"}));
    (void)text;
}

TEST_F(GlslGeneratorTest, BlocksConditionsAndBarriers) {
    // With this off, only a barrier that control flow cannot have split is printed. Of the four
    // barriers below, the one at the top of main stays; those in the loop, in the else block and
    // after the branch that returns are left out.
    barrierDivergence = false;
    AstOperand* i = Local(AggregateType::S32);
    AstBlock* loop = Fill(Block(AstBlockType::DoWhile, Op(I::CompareLess, {i, Const(4)})),
                          {Assign(i, Op(I::Add, {i, Const(1)})), Op(I::Barrier, {})});
    AstBlock* ifBlock = Fill(Block(AstBlockType::If, Const(0)), {Op(I::Return, {})});
    AstBlock* elseBlock = Fill(Block(AstBlockType::Else), {Op(I::Barrier, {})});
    // An integer condition is compared with zero to get the bool GLSL needs, giving (temp_0 != 0),
    // while the constant 0 used for ifBlock is printed directly as false.
    AstBlock* intIf = Block(AstBlockType::If, i);
    // The else block has to follow its if block directly among main's nodes. FSIBegin at the end
    // prints nothing in this setup.
    Fill(Main(), {Op(I::Barrier, {}), loop, ifBlock, elseBlock, Op(I::Barrier, {}), intIf, Op(I::FSIBegin, {})});
    std::string text = Body(Generate());
    EXPECT_EQ(text, Lines({"void main()",
                           "{",
                           "    int temp_0;",
                           "    barrier();",
                           "    do",
                           "    {",
                           "        temp_0 = temp_0 + 1;",
                           "    }",
                           "    while (temp_0 < 4);",
                           "    if (false)",
                           "    {",
                           "        return;",
                           "    }",
                           "    else",
                           "    {",
                           "    }",
                           "    if ((temp_0 != 0))",
                           "    {",
                           "    }",
                           "}"}));
}

TEST_F(GlslGeneratorTest, HelperFunctionsAreAppendedInOrderWithPlaceholdersReplaced) {
    // The mask selects which helper bodies are appended, so it has to cover the operations used
    // below. It names SwizzleAdd first on purpose of the check: the text must still put the signed
    // multiply first, then the unsigned one, then the swizzle.
    info.HelperFunctionsMask =
        HelperFunctionUsage::SwizzleAdd | HelperFunctionUsage::MultiplyHighU32 | HelperFunctionUsage::MultiplyHighS32;
    AstOperand* a = Local(AggregateType::S32);
    AstOperand* u = Local(AggregateType::U32);
    AstOperand* f = Local(AggregateType::FP32);
    Fill(Main(), {Assign(a, Op(I::MultiplyHighS32, {a, a})), Assign(u, Op(I::MultiplyHighU32, {u, u})),
                  Assign(f, Op(I::SwizzleAdd, {f, f, a}))});
    std::string text = GenerateValid();
    std::size_t s32 = text.find("int Helper_MultiplyHighS32(");
    std::size_t u32 = text.find("uint Helper_MultiplyHighU32(");
    std::size_t swizzle = text.find("float Helper_SwizzleAdd(");
    ASSERT_NE(s32, std::string::npos);
    EXPECT_LT(s32, u32);
    EXPECT_LT(u32, swizzle);
    // A dollar sign marks a placeholder in the helper text, so one left over means a name was not
    // filled in.
    EXPECT_EQ(text.find('$'), std::string::npos);
    EXPECT_NE(text.find("gl_SubgroupInvocationID"), std::string::npos);
    EXPECT_NE(text.find("temp_0 = Helper_MultiplyHighS32(temp_0, temp_0);"), std::string::npos);
}

TEST_F(GlslGeneratorTest, FloatMinimumAndMaximumCallHelpersThatGiveTheOtherOperandForANan) {
    info.HelperFunctionsMask = HelperFunctionUsage::FloatMinMax | HelperFunctionUsage::DoubleMinMax;
    AstOperand* f = Local(AggregateType::FP32);
    AstOperand* d = Local(AggregateType::FP64);
    AstOperand* s = Local(AggregateType::S32);
    // GLSL leaves the result of min and max open when an operand is NaN, hence the helpers:
    // Helper_FMin of NaN and 1.0 gives 1.0, and of 2.0 and NaN gives 2.0. Integers have no NaN, so
    // the signed minimum stays a plain min.
    Fill(Main(), {Assign(f, Op(I::Minimum | I::FP32, {f, ConstF(1.0f)})), Assign(d, Op(I::Maximum | I::FP64, {d, d})),
                  Assign(s, Op(I::Minimum, {s, s}))});
    std::string text = GenerateValid();
    EXPECT_NE(text.find("float Helper_FMin(float x, float y)"), std::string::npos);
    EXPECT_NE(text.find("double Helper_FMax(double x, double y)"), std::string::npos);
    EXPECT_NE(text.find("isnan(x) ? y : (isnan(y) ? x : min(x, y))"), std::string::npos);
    EXPECT_NE(text.find("temp_0 = Helper_FMin(temp_0, 1.0);"), std::string::npos);
    EXPECT_NE(text.find("temp_1 = Helper_FMax(temp_1, temp_1);"), std::string::npos);
    EXPECT_NE(text.find("temp_2 = min(temp_2, temp_2);"), std::string::npos);
}

TEST_F(GlslGeneratorTest, ComputeProgramWithBuffersAndLoopsCompiles) {
    UseCompute(64, 1, 1);
    properties.AddOrUpdateStorageBuffer(
        BufferDefinition("sb0", 0, 0, BufferPacking::Std430,
                         StructureType({StructureField(AggregateType::Array | AggregateType::U32, "data", 0)})));
    properties.AddOrUpdateConstantBuffer(BufferDefinition(
        "cb0", 0, 1, BufferPacking::Std140,
        StructureType(
            {StructureField(AggregateType::Array | AggregateType::FP32 | AggregateType::Vector4, "data", 16)})));
    properties.AddSharedMemory(MemoryDefinition("sm", AggregateType::Array | AggregateType::U32, 64));
    AstOperand* id = Local(AggregateType::U32);
    AstOperand* acc = Local(AggregateType::FP32);
    AstOperand* n = Local(AggregateType::S32);
    // The sources are the buffer's binding, the field, the array index and the component, so this
    // reads cb0.data[n].z. It is used as an operand and not assigned, so it prints inside the fma
    // call.
    AstOperation* load = Op(I::Load, StorageKind::ConstantBuffer, {Const(1), Const(0), n, Const(2)});
    AstBlock* loop = Fill(Block(AstBlockType::DoWhile, Op(I::CompareLess, {n, Const(8)})),
                          {Assign(acc, Op(I::FusedMultiplyAdd | I::FP32, {acc, load, ConstF(0.5f)})),
                           Assign(n, Op(I::Add, {n, Const(1)}))});
    // The buffers and the shared memory hold uints while acc is a float, so its bits are
    // reinterpreted on a store, but the atomic add converts the value. Adding a signed constant to
    // the unsigned id needs a cast first, which gives int(temp_0) + 1.
    Fill(Main(),
         {Assign(id,
                 Op(I::Load, StorageKind::Input, {Const(static_cast<std::int32_t>(IoVariable::GlobalId)), Const(0)})),
          Assign(acc, ConstF(0.0f)), Assign(n, Const(0)), loop,
          Op(I::Store, StorageKind::SharedMemory, {Const(0), id, acc}), Op(I::Barrier, {}),
          Op(I::AtomicAdd, StorageKind::StorageBuffer, {Const(0), Const(0), id, Op(I::ConvertFP32ToU32, {acc})}),
          Op(I::Store, StorageKind::StorageBuffer,
             {Const(0), Const(0), Op(I::Add, {id, Const(1)}), Op(I::Negate | I::FP32, {acc})})});
    std::string text = GenerateValid();
    EXPECT_NE(text.find("temp_0 = gl_GlobalInvocationID.x;"), std::string::npos) << text;
    EXPECT_NE(text.find("fma(temp_1, cb0.data[temp_2].z, 0.5)"), std::string::npos) << text;
    EXPECT_NE(text.find("sb0.data[int(temp_0) + 1] = floatBitsToUint(0.0 - temp_1);"), std::string::npos) << text;
}

TEST_F(GlslGeneratorTest, GraphicsStagesCompile) {
    {
        UseGraphics(ShaderStage::Vertex);
        // User attributes are printed only if they are defined here, each with its location: input
        // 0 becomes in_attr0 and output 1 becomes out_attr1. Position is built in and needs no
        // entry.
        info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 0));
        info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::UserDefined, 1));
        AstOperand* x = Local(AggregateType::FP32);
        // A user attribute takes its location and then a component, while a built-in such as
        // Position takes the component alone. So 3 after Position means w, and 1, 0 after
        // UserDefined means the x of out_attr1.
        Fill(Main(),
             {Assign(x, Op(I::Load, StorageKind::Input,
                           {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(0), Const(1)})),
              Op(I::Store, StorageKind::Output, {Const(static_cast<std::int32_t>(IoVariable::Position)), Const(3), x}),
              Op(I::Store, StorageKind::Output,
                 {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(1), Const(0), x})});
        std::string text = GenerateValid();
        EXPECT_NE(text.find("layout (location = 0) in vec4 in_attr0;\r\n\r\nlayout (location = 1) out vec4 out_attr1;"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("gl_Position.w = temp_0;"), std::string::npos) << text;
    }
}

TEST_F(GlslGeneratorTest, FragmentAndGeometryStagesCompile) {
    graphicsState.EarlyFragmentTests = true;
    UseGraphics(ShaderStage::Fragment);
    info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::FragmentOutputColor, 0));
    info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 2));
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    AstOperand* u = Local(AggregateType::FP32);
    AstOperand* v = Local(AggregateType::FP32);
    // The coordinates in order; they are joined into vec2(temp_0, temp_1) for the 2D sampler.
    std::vector<IAstNode*> sources{u, v};
    auto* sample = IR::IrArena::New<AstTextureOperation>(I::TextureSample | I::FP32, SamplerType::Texture2D,
                                                         TextureFormat::Unknown, IR::TextureFlags::None, 0, 0, -1, -1,
                                                         1, AstOperation::Sources(sources.data(), sources.size()));
    // The sample is the stored value itself, so the texture call stands inside the assignment to
    // out_attr0.x. Discard sits in an if block to keep the stores before it reachable.
    Fill(Main(),
         {Assign(u, Op(I::Load, StorageKind::Input,
                       {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(2), Const(0)})),
          Assign(v, Op(I::Load, StorageKind::Input,
                       {Const(static_cast<std::int32_t>(IoVariable::FragmentCoord)), Const(1)})),
          Op(I::Store, StorageKind::Output,
             {Const(static_cast<std::int32_t>(IoVariable::FragmentOutputColor)), Const(0), Const(0), sample}),
          Fill(Block(AstBlockType::If, Op(I::CompareLess | I::FP32, {u, ConstF(0.0f)})), {Op(I::Discard, {})})});
    std::string text = GenerateValid();
    EXPECT_NE(text.find("out_attr0.x = texture(tex, vec2(temp_0, temp_1)).x;"), std::string::npos) << text;
    EXPECT_NE(text.find("layout (early_fragment_tests) in;"), std::string::npos);

    // Clears the fragment program first, since its functions, attributes and texture would
    // otherwise stay in the geometry shader. The attribute definition has to come after this, as
    // it is kept in info.
    info = StructuredProgramInfo();
    properties = ShaderProperties();
    graphicsState.Topology = InputTopology::Triangles;
    UseGraphics(ShaderStage::Geometry, 1, OutputTopology::TriangleStrip, 3);
    info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 2));
    AstOperand* p = Local(AggregateType::FP32);
    // A geometry input is an array over the vertices of the primitive, so the load has a vertex
    // index before the component: 1, 0 reads gl_in[1].gl_Position.x. The output is a single vertex
    // and takes no such index.
    Fill(Main(),
         {Assign(p, Op(I::Load, StorageKind::Input,
                       {Const(static_cast<std::int32_t>(IoVariable::Position)), Const(1), Const(0)})),
          Op(I::Store, StorageKind::Output, {Const(static_cast<std::int32_t>(IoVariable::Position)), Const(0), p}),
          Op(I::EmitVertex, {}), Op(I::EndPrimitive, {})});
    text = GenerateValid();
    EXPECT_NE(text.find("layout (location = 2) in vec4 in_attr2[];"), std::string::npos) << text;
    EXPECT_NE(text.find("temp_0 = gl_in[1].gl_Position.x;"), std::string::npos) << text;
}

TEST_F(GlslGeneratorTest, UnexpectedBlockAndNodeKindsFail) {
    Fill(Main(), {Assign(Local(AggregateType::S32), Const(1))});
    // A bare operand is a value and not a statement, so it may not stand directly in a block. The
    // valid assignment before it shows that the failure comes from this node alone.
    Main()->Add(IR::IrArena::New<AstOperand>(IR::OperandType::Constant, 1));
    EXPECT_EQ(FailureOf([&] { Generate(); }), "InvalidOperationException: Found unexpected node type \"AstOperand\".");
}

} // namespace
} // namespace GlslTests
