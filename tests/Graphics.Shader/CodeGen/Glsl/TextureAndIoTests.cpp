/*
 * Checks the printing of texture and image operations, the names and types of shader inputs and
 * outputs, and complete shaders for the graphics stages. The texture tests register a resource,
 * build one operation whose sources follow the order set by its type and flags, and compare the
 * expression after putting readable names in place of the numbered locals. The input and output
 * names are asked for directly, without a program. The last tests fill in a program and the
 * graphics state, generate the whole shader and search its text, and two of those shaders also go
 * through the reference compiler.
 */
#include "GlslTestSupport.h"

#include "Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"

namespace GlslTests {
namespace {

using namespace Shader;
using namespace Shader::StructuredIr;
using I = Shader::IR::Instruction;
using Shader::CodeGen::Glsl::Instructions::IoMap;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::IR::TextureFlags;
using Shader::Translation::AggregateType;

// Lets the expected texts use names such as layer and ref instead of temp_2 and temp_3, which
// makes the order of the arguments readable.
class GlslTextureTest : public GlslGeneratorTest {
public:
    GlslTextureTest() {
        Main();
        for (const char* name :
             {"x", "y", "z", "layer", "ref", "lod", "a", "b", "c", "d", "e", "f", "g", "h", "comp"}) {
            names.push_back(name);
        }
    }
    // Named locals rendered by their own names: the test declares them with the name list.
    AstOperand* V(AggregateType type, const char* name) {
        // The position in this list must match the number of the local, since the renaming relies
        // on it. Locals of these tests therefore all have to come from here: one created directly
        // would shift every later name by one.
        AstOperand* local = Local(type);
        named.push_back({local, name});
        return local;
    }
    // The two zeros after the flags choose the resource and match the two zeros in the definitions
    // the tests register. For a sample the index is a mask of wanted components, while for a size
    // query it is the number of one component.
    AstTextureOperation* Tex(I inst, SamplerType type, TextureFlags flags, std::int32_t index,
                             std::vector<IAstNode*> sources, TextureFormat format = TextureFormat::Unknown) {
        return IR::IrArena::New<AstTextureOperation>(inst, type, format, flags, 0, 0, -1, -1, index,
                                                     AstOperation::Sources(sources.data(), sources.size()));
    }
    std::string Render(IAstNode* node) {
        std::string text = Expr0(node);
        // Every local of the entry function is named here, so local k prints as temp_k; the
        // highest numbers go first so that temp_1 does not eat into temp_10.
        for (std::size_t k = named.size(); k-- > 0;) {
            std::string temp = "temp_" + std::to_string(k);
            std::size_t pos;
            // Replaces one occurrence per round until none is left, so a readable name must not
            // itself contain the temp name it stands for, or the loop would not end.
            while ((pos = text.find(temp)) != std::string::npos) {
                text.replace(pos, temp.size(), named[k].second);
            }
        }
        return text;
    }
    // Gives the expression with its numbered names. The locals are declared in a fresh context on
    // every call, so their numbers stay the same from one rendering to the next.
    std::string Expr0(IAstNode* node) {
        auto holder = MakeContext();
        for (AstOperand* local : info.Functions[0]->Locals()) {
            holder->Context.Operands().DeclareLocal(local);
        }
        return CodeGen::Glsl::Instructions::InstGen::GetExpression(holder->Context, node);
    }
    std::vector<const char*> names;
    std::vector<std::pair<AstOperand*, const char*>> named;
};

// Sources come in a fixed order: coordinates, then the layer, the reference value and the level
// where the type and flags ask for them. The cases differ in how GLSL wants these packed into
// arguments.
TEST_F(GlslTextureTest, SampleForms) {
    // One plain 2D definition serves the first group of cases, because the shape of the printed
    // coordinates follows the sampler type of the operation.
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    AstOperand* x = V(AggregateType::FP32, "x");
    AstOperand* y = V(AggregateType::FP32, "y");
    AstOperand* z = V(AggregateType::FP32, "z");
    AstOperand* layer = V(AggregateType::S32, "layer");
    AstOperand* ref = V(AggregateType::FP32, "ref");
    AstOperand* lod = V(AggregateType::FP32, "lod");
    AstOperand* a = V(AggregateType::S32, "a");
    AstOperand* comp = V(AggregateType::S32, "comp");
    const SamplerType shadow2DArray = SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    // The integer layer is converted to float to fit into the coordinate vector, and the reference
    // value takes the fourth component. A shadow lookup returns a single float, so no component
    // letters follow.
    EXPECT_EQ(Render(Tex(I::TextureSample, shadow2DArray, TextureFlags::LodLevel, 1, {x, y, layer, ref, lod})),
              "textureLod(tex, vec4(x, y, float(layer), ref), lod)");
    // Three coordinates and the layer already fill the vec4, so the reference value has to be an
    // argument of its own.
    EXPECT_EQ(Render(Tex(I::TextureSample, SamplerType::TextureCube | SamplerType::Array | SamplerType::Shadow,
                         TextureFlags::None, 1, {x, y, z, layer, ref})),
              "texture(tex, vec4(x, y, z, float(layer)), ref)");
    // GLSL wants a vec3 for a 1D shadow lookup and ignores its second component. The 0.0 fills
    // that gap and keeps the reference value in third place.
    EXPECT_EQ(
        Render(Tex(I::TextureSample, SamplerType::Texture1D | SamplerType::Shadow, TextureFlags::None, 1, {x, ref})),
        "texture(tex, vec3(x, 0.0, ref))");
    // The eight integers after the coordinates are read in pairs as four offsets, and the gathered
    // component comes last. The mask 15 has all four bits set, hence .xyzw.
    EXPECT_EQ(Render(Tex(I::TextureSample, SamplerType::Texture2D, TextureFlags::Gather | TextureFlags::Offsets, 15,
                         {x, y, a, a, a, a, a, a, a, a, comp})),
              "textureGatherOffsets(tex, vec2(x, y), ivec2[4](ivec2(a, a), ivec2(a, a), ivec2(a, a), ivec2(a, a)), "
              "comp).xyzw");
    // With integer coordinates the operation becomes a fetch, and the third source is the level.
    // The mask 3 is 1 + 2, which selects x and y.
    EXPECT_EQ(Render(Tex(I::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords | TextureFlags::LodLevel, 3,
                         {a, a, a})),
              "texelFetch(tex, ivec2(a, a), a).xy");
    // Index 3 of a size query asks for the number of levels, which has its own GLSL function and
    // needs no level as a source.
    EXPECT_EQ(Render(Tex(I::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, 3, {})),
              "textureQueryLevels(tex)");
    // Index 1 is a component number here, so it selects the second component, the height. As a
    // sample mask the same 1 would select the first.
    EXPECT_EQ(Render(Tex(I::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, 1, {a})),
              "textureSize(tex, a).g");
    // The depth of a 2D texture, as the module answers it: there is none to select.
    EXPECT_EQ(Render(Tex(I::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, 2, {a})), "1");
    // Only a multisample texture can be asked for its samples; any other holds one, as the
    // module answers.
    EXPECT_EQ(Render(Tex(I::TextureQuerySamples, SamplerType::Texture2D, TextureFlags::None, 0, {})), "1");
    // A second definition under the same numbers replaces the first, so from here on the texture
    // is a multisample one.
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 1, false,
                                                    SamplerType::Texture2D | SamplerType::Multisample,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    EXPECT_EQ(Render(Tex(I::TextureQuerySamples, SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::None,
                         0, {})),
              "textureSamples(tex)");
    // Multisample and buffer textures have one level, as the module answers: GLSL counts none.
    for (SamplerType type : {SamplerType::Texture2D | SamplerType::Multisample, SamplerType::TextureBuffer}) {
        // The definition is replaced in each round so that it agrees with the type in the
        // operation.
        properties.AddOrUpdateTexture(
            TextureDefinition("tex", 0, 0, 1, false, type, TextureFormat::Unknown, TextureUsageFlags::None));
        EXPECT_EQ(Render(Tex(I::TextureQuerySize, type, TextureFlags::None, 3, {})), "1");
    }
}

TEST_F(GlslTextureTest, ShadowLodArgumentsDroppedForTheHostAreSteppedOver) {
    // The flag is read when the context is made, so it has to be set before the first rendering.
    shadowLod = false;
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    AstOperand* x = V(AggregateType::FP32, "x");
    AstOperand* y = V(AggregateType::FP32, "y");
    AstOperand* layer = V(AggregateType::S32, "layer");
    AstOperand* ref = V(AggregateType::FP32, "ref");
    AstOperand* lod = V(AggregateType::FP32, "lod");
    AstOperand* a = V(AggregateType::S32, "a");
    AstOperand* b = V(AggregateType::S32, "b");
    const SamplerType shadow2DArray = SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    // The level stays among the sources although the host cannot take it. The printer still has to
    // move past it: otherwise the offset would be read one source too early, as ivec2(lod, a)
    // instead of ivec2(a, b).
    EXPECT_EQ(Render(Tex(I::TextureSample, shadow2DArray, TextureFlags::LodLevel | TextureFlags::Offset, 1,
                         {x, y, layer, ref, lod, a, b})),
              "textureOffset(tex, vec4(x, y, float(layer), ref), ivec2(a, b))");
}

// A bias is added to a level computed from screen-space derivatives, which only fragment programs
// have among the stages tried here. In the others that computed level counts as zero, so the bias
// alone is the level.
TEST_F(GlslTextureTest, ABiasOutsideFragmentProgramsIsTheLevel) {
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    AstOperand* x = V(AggregateType::FP32, "x");
    AstOperand* y = V(AggregateType::FP32, "y");
    AstOperand* bias = V(AggregateType::FP32, "bias");
    AstOperand* a = V(AggregateType::S32, "a");
    AstOperand* b = V(AggregateType::S32, "b");
    // With both flags the two offset values stand before the bias in the sources, whatever order
    // the GLSL function wants them in.
    const TextureFlags flags = TextureFlags::LodBias | TextureFlags::Offset;
    struct Case {
        ShaderStage Stage;
        const char* Text;
    };
    // The same sources are printed in different orders: textureLodOffset takes the level before
    // the offset, while textureOffset takes the bias after it.
    for (Case c : {Case{ShaderStage::Vertex, "textureLodOffset(tex, vec2(x, y), bias, ivec2(a, b)).x"},
                   Case{ShaderStage::TessellationEvaluation, "textureLodOffset(tex, vec2(x, y), bias, ivec2(a, b)).x"},
                   Case{ShaderStage::Fragment, "textureOffset(tex, vec2(x, y), ivec2(a, b), bias).x"}}) {
        // Only the stage changes between the rounds. The operation is built again from the same
        // locals, so a difference in the text comes from the stage alone.
        UseGraphics(c.Stage);
        EXPECT_EQ(Render(Tex(I::TextureSample, SamplerType::Texture2D, flags, 1, {x, y, a, b, bias})), c.Text);
    }
}

TEST_F(GlslTextureTest, ImageForms) {
    properties.AddOrUpdateImage(TextureDefinition("img", 0, 0, 1, false, SamplerType::Texture2D,
                                                  TextureFormat::R8G8B8A8Uint, TextureUsageFlags::None));
    AstOperand* x = V(AggregateType::S32, "x");
    AstOperand* y = V(AggregateType::S32, "y");
    AstOperand* r = V(AggregateType::U32, "r");
    // GLSL stores a four-component value whatever the image format, so the one given component is
    // padded with zeros. The unsigned format makes it a uvec4 with 0u as padding.
    EXPECT_EQ(Render(Tex(I::ImageStore, SamplerType::Texture2D, TextureFlags::None, 0, {x, y, r},
                         TextureFormat::R8G8B8A8Uint)),
              "imageStore(img, ivec2(x, y), uvec4(r, 0u, 0u, 0u))");
    // An increment carries no data source, so it is printed as an addition of the literal 1u. The
    // unsigned result is converted to int, which the signed image in the last case does not need.
    EXPECT_EQ(
        Render(Tex(I::ImageAtomic, SamplerType::Texture2D, TextureFlags::Increment, 1, {x, y}, TextureFormat::R32Uint)),
        "int(imageAtomicAdd(img, ivec2(x, y), 1u))");
    properties.AddOrUpdateImage(TextureDefinition("img", 0, 0, 1, false, SamplerType::Texture2D | SamplerType::Array,
                                                  TextureFormat::R32Sint, TextureUsageFlags::None));
    // The layer is the third coordinate and stays an integer, unlike in a sample. The two sources
    // after it are the value to compare with and then the new value.
    EXPECT_EQ(Render(Tex(I::ImageAtomic, SamplerType::Texture2D | SamplerType::Array, TextureFlags::CAS, 1,
                         {x, y, x, y, x}, TextureFormat::R32Sint)),
              "imageAtomicCompSwap(img, ivec3(x, y, x), y, x)");
}

// An element of an array that each invocation picks for itself is named by a constant index, in
// one conditional choice per element; the last takes every index past the others. Without the
// mark the index stays one value.
TEST_F(GlslTextureTest, AnElementPickedPerInvocationIsNamedByAConstantIndex) {
    // The number 3 before the false is the array length, which decides how many choices are
    // printed. The image array below has a length of 2 and so needs just one comparison.
    properties.AddOrUpdateTexture(TextureDefinition("tex", 0, 0, 3, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    properties.AddOrUpdateImage(TextureDefinition("img", 0, 1, 2, false, SamplerType::Texture2D, TextureFormat::R32Uint,
                                                  TextureUsageFlags::None));
    AstOperand* a = V(AggregateType::S32, "a");
    AstOperand* x = V(AggregateType::S32, "x");
    AstOperand* y = V(AggregateType::S32, "y");
    AstOperand* r = V(AggregateType::U32, "r");
    const TextureFlags fetch = TextureFlags::IntCoords | TextureFlags::LodLevel;
    // The array index is the first source, ahead of the coordinates. Three elements give two
    // comparisons, and whatever matches neither, such as 2, 7 or -1, reads tex[2]. The component
    // letter is repeated in each branch.
    EXPECT_EQ(
        Render(Tex(I::TextureSample, SamplerType::Texture2D, fetch | TextureFlags::NonUniformIndex, 1, {a, x, y, x})),
        "((a) == 0 ? texelFetch(tex[0], ivec2(x, y), x).x : (a) == 1 ? texelFetch(tex[1], ivec2(x, y), x).x : "
        "texelFetch(tex[2], ivec2(x, y), x).x)");
    EXPECT_EQ(Render(Tex(I::TextureSample, SamplerType::Texture2D, fetch, 1, {a, x, y, x})),
              "texelFetch(tex[a], ivec2(x, y), x).x");
    // Builds the operation by hand because the shared helper always addresses the resource
    // numbered 0 and 0, while the image array is registered under 0 and 1.
    auto image = [&](I inst, std::vector<IAstNode*> sources) {
        auto* texOp = IR::IrArena::New<AstTextureOperation>(inst, SamplerType::Texture2D, TextureFormat::R32Uint,
                                                            TextureFlags::NonUniformIndex, 0, 1, -1, -1, 1,
                                                            AstOperation::Sources(sources.data(), sources.size()));
        return Render(texOp);
    };
    EXPECT_EQ(image(I::ImageStore, {a, x, y, r}), "((a) == 0 ? imageStore(img[0], ivec2(x, y), uvec4(r, 0u, 0u, 0u)) : "
                                                  "imageStore(img[1], ivec2(x, y), uvec4(r, 0u, 0u, 0u)))");
    // A size query goes through the same chain. Its index source is followed by the level, which
    // is repeated in each branch.
    EXPECT_EQ(Render(Tex(I::TextureQuerySize, SamplerType::Texture2D, TextureFlags::NonUniformIndex, 0, {a, x})),
              "((a) == 0 ? textureSize(tex[0], x).r : (a) == 1 ? textureSize(tex[1], x).r : textureSize(tex[2], x).r)");
}

// Asks the name lookup directly, since a variable's name and type depend on the stage, the host,
// the direction and whether it belongs to a patch.
TEST(GlslIoMap, NamesAndTypes) {
    TestKit::FakeGpuAccessor accessor;
    Translation::ShaderDefinitions geometry(ShaderStage::Geometry, GpuGraphicsState(), false, 1,
                                            OutputTopology::TriangleStrip, 3, {}, 0xF, false, false, true, 0,
                                            std::nullopt);
    // This host and the next differ only in HasBallot, so a difference in the subgroup names below
    // can come from nothing else.
    Translation::HostCapabilities ballot{
        .UseReducedPrecision = false,
        .HasFragmentInterlock = false,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = false,
        .HasBallot = true,
        .HasBarrierDivergence = true,
        .HasFloat64 = true,
        .HasDescriptorIndexing = true,
        .HasShadowTextureLod = true,
        .HasViewportMask = false,
    };
    Translation::HostCapabilities subgroup{
        .UseReducedPrecision = false,
        .HasFragmentInterlock = false,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = false,
        .HasBallot = false,
        .HasBarrierDivergence = true,
        .HasFloat64 = true,
        .HasDescriptorIndexing = true,
        .HasShadowTextureLod = true,
        .HasViewportMask = false,
    };
    // Fixes the geometry stage and the zero argument, leaving the parts that the cases vary.
    auto v = [&](const Translation::HostCapabilities& host, IoVariable variable, std::int32_t location, bool isOutput,
                 bool isPerPatch = false) {
        return IoMap::GetGlslVariable(geometry, host, variable, location, 0, isOutput, isPerPatch);
    };
    EXPECT_EQ(v(ballot, IoVariable::Position, 0, true),
              IoMap::Variable("gl_Position", static_cast<AggregateType>(0x303)));
    // A geometry shader both reads and writes the primitive number, and GLSL gives the two
    // directions different names.
    EXPECT_EQ(v(ballot, IoVariable::PrimitiveId, 0, false).first, "gl_PrimitiveIDIn");
    EXPECT_EQ(v(ballot, IoVariable::PrimitiveId, 0, true).first, "gl_PrimitiveID");
    // The ARB ballot extension holds the mask in one 64-bit integer, which is unpacked into two
    // 32-bit halves. The core subgroup mask in the next case is already a vector of 32-bit words,
    // hence the different type.
    EXPECT_EQ(v(ballot, IoVariable::SubgroupEqMask, 0, false),
              IoMap::Variable("unpackUint2x32(gl_SubGroupEqMaskARB)", static_cast<AggregateType>(0x106)));
    EXPECT_EQ(v(subgroup, IoVariable::SubgroupLtMask, 0, false),
              IoMap::Variable("gl_SubgroupLtMask", static_cast<AggregateType>(0x306)));
    // The same location 2 leads to three names. The per-patch flag decides first, and the
    // direction only matters without it.
    EXPECT_EQ(v(ballot, IoVariable::UserDefined, 2, true, true).first, "patch_attr_2");
    EXPECT_EQ(v(ballot, IoVariable::UserDefined, 2, false).first, "in_attr2");
    EXPECT_EQ(v(ballot, IoVariable::UserDefined, 2, true).first, "out_attr2");
    // A variable without a GLSL counterpart is answered with the Invalid type and not with an
    // exception.
    EXPECT_EQ(v(ballot, IoVariable::Invalid, 0, true), IoMap::Variable("", AggregateType::Invalid));
    // A geometry shader reads its inputs as an array over the vertices of the primitive but writes
    // one output vertex at a time. A tessellation control shader has an array on its output side
    // too.
    EXPECT_TRUE(IoMap::IsPerVertexBuiltIn(ShaderStage::Geometry, IoVariable::Position, false));
    EXPECT_FALSE(IoMap::IsPerVertexBuiltIn(ShaderStage::Geometry, IoVariable::Position, true));
    EXPECT_TRUE(IoMap::IsPerVertexBuiltIn(ShaderStage::TessellationControl, IoVariable::Position, true));
}

// On such a host a barrier is kept only where every invocation is sure to arrive. Here that leaves
// the first one in the entry function, while those in the called function, inside the condition
// and after a possible return are left out.
TEST_F(GlslGeneratorTest, BarriersAreDroppedWhereTheyCouldDiverge) {
    barrierDivergence = false;
    // The entry function has to exist before the next one is added, so that the added one gets
    // number 1. The call below refers to it by that number, and it prints as fun1.
    Main();
    StructuredFunction* other = AddFunction();
    Fill(other->MainBlock(), {Op(I::Barrier, {})});
    // The return matters as much as the barrier in front of it: once some invocations may have
    // left, the last barrier of the entry function could wait for them forever.
    AstBlock* ifBlock = Fill(Block(AstBlockType::If, Const(1)), {Op(I::Barrier, {}), Op(I::Return, {})});
    Fill(Main(), {Op(I::Barrier, {}), Op(I::Call, {Const(1)}), ifBlock, Op(I::MemoryBarrier, {}), Op(I::Barrier, {})});
    std::string text = Generate();
    std::size_t mainPos = text.find("void main()");
    ASSERT_NE(mainPos, std::string::npos);
    // The brace in the search makes it find the definition and not a mere declaration. Everything
    // from there to the end is compared, so a barrier left in the wrong place cannot slip through,
    // and the memory barrier, which waits for no other invocation, has to stay.
    EXPECT_EQ(text.substr(text.find("void fun1()\r\n{")),
              "void fun1()\r\n{\r\n}\r\n\r\nvoid main()\r\n{\r\n    barrier();\r\n"
              "    fun1();\r\n    if (true)\r\n    {\r\n        return;\r\n    }\r\n"
              "    memoryBarrier();\r\n}\r\n");
    barrierDivergence = true;
    // Generates the same program again with only the flag changed. The text ahead of the function
    // is unaffected, so the function with its barrier must start at the same offset as before.
    EXPECT_EQ(Generate().find("void fun1()\r\n{\r\n    barrier();"), text.find("void fun1()\r\n{"));
}

// Covers both tessellation stages in one test, first evaluation and then control. Each is compiled
// for Vulkan, which checks the whole shader and not just the searched pieces.
TEST_F(GlslGeneratorTest, TessellationStagesCompile) {
    // The graphics state is filled in before the stage is chosen, the same order that the geometry
    // and fragment tests below keep.
    graphicsState.PatchType = static_cast<TessPatchType>(1);
    graphicsState.Spacing = static_cast<TessSpacing>(0);
    graphicsState.TessCw = true;
    UseGraphics(ShaderStage::TessellationEvaluation);
    info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 0));
    AstOperand* c = Local(AggregateType::FP32);
    Fill(Main(),
         {Assign(c, Op(I::Load, StorageKind::Input,
                       {Const(static_cast<std::int32_t>(IoVariable::TessellationCoord)), Const(0)})),
          Op(I::Store, StorageKind::Output, {Const(static_cast<std::int32_t>(IoVariable::Position)), Const(0), c})});
    std::string text = GenerateValid();
    EXPECT_NE(text.find(") in;"), std::string::npos);
    // The state asks for clockwise, yet the Vulkan text says ccw and the OpenGL text further down
    // says cw: the winding is turned round for Vulkan.
    EXPECT_NE(text.find(", ccw) in;"), std::string::npos) << text;
    // Inputs of this stage are arrays over the vertices of the patch, so the declaration carries
    // brackets.
    EXPECT_NE(text.find("layout (location = 0) in vec4 in_attr0[];"), std::string::npos) << text;
    targetApi = Translation::TargetGraphicsApi::OpenGL;
    EXPECT_NE(Generate().find(", cw) in;"), std::string::npos);

    // Starts over with an empty program, so the functions and inputs of the evaluation shader are
    // gone and the locals count from temp_0 again.
    info = StructuredProgramInfo();
    targetApi = Translation::TargetGraphicsApi::Vulkan;
    // The 3 is the number of output vertices, which comes back in the layout line searched for
    // below.
    UseGraphics(ShaderStage::TessellationControl, 3);
    info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::UserDefined, 3));
    AstOperand* v = Local(AggregateType::FP32);
    // The sources of the first store are the variable, its location 3, the vertex, the component 1
    // and the value.
    Fill(Main(), {Assign(v, ConstF(1.0f)),
                  Op(I::Store, StorageKind::Output,
                     {Const(static_cast<std::int32_t>(IoVariable::UserDefined)), Const(3), Local(AggregateType::S32),
                      Const(1), v}),
                  Op(I::Store, StorageKind::Output,
                     {Const(static_cast<std::int32_t>(IoVariable::TessellationLevelOuter)), Const(0), v})});
    text = GenerateValid();
    EXPECT_NE(text.find("layout (vertices = 3) out;"), std::string::npos);
    EXPECT_NE(text.find("layout (location = 3) out vec4 out_attr3[];"), std::string::npos) << text;
    // GLSL lets this stage write only to the vertex of its own invocation. The vertex operand is
    // therefore printed as gl_InvocationID, whatever local was given, and component 1 as .y.
    EXPECT_NE(text.find("out_attr3[gl_InvocationID].y = temp_0;"), std::string::npos) << text;
}

TEST_F(GlslGeneratorTest, IndexedAndPerPatchAttributes) {
    graphicsState.Topology = InputTopology::Triangles;
    UseGraphics(ShaderStage::Geometry);
    // Set on the definitions after the stage is chosen, and before the shader is generated from
    // them.
    definitions->SetInputsIndexed(true);
    info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::UserDefined, 2));
    std::string text = Generate();
    // Indexed inputs share one array, with the vertex as the first dimension and the attribute as
    // the second. No separate variable for attribute 2 may remain, which the next check confirms.
    EXPECT_NE(text.find("layout (location = 0) in vec4 in_attr[][16];\r\n\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("in_attr2"), std::string::npos);

    info = StructuredProgramInfo();
    UseGraphics(ShaderStage::TessellationControl, 3);
    // The indices are recorded in descending order for both directions, so a sorted list and an
    // unsorted one cannot look alike.
    info.IoDefinitions.add(IoDefinition(StorageKind::OutputPerPatch, IoVariable::UserDefined, 5));
    info.IoDefinitions.add(IoDefinition(StorageKind::OutputPerPatch, IoVariable::UserDefined, 1));
    info.IoDefinitions.add(IoDefinition(StorageKind::InputPerPatch, IoVariable::UserDefined, 4));
    info.IoDefinitions.add(IoDefinition(StorageKind::InputPerPatch, IoVariable::UserDefined, 2));
    text = Generate();
    // Builds the declaration expected for one index. The location is asked from the attribute
    // usage instead of being written out, so the test checks the names and their order without
    // fixing how locations are handed out.
    auto line = [&](const char* direction, std::int32_t index) {
        return "layout (location = " + std::to_string(attributeUsage.GetPerPatchAttributeLocation(index)) + ") patch " +
               direction + " vec4 patch_attr_" + std::to_string(index) + ";\r\n";
    };
    // Inputs sorted by index, outputs in the order the program recorded them.
    std::string expected = line("in", 2) + line("in", 4) + "\r\n" + line("out", 5) + line("out", 1) + "\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// With dual-source blending the first two colours feed the same target, so they share location 0
// and are told apart by index 0 and 1.
TEST_F(GlslGeneratorTest, FragmentOutputsWithDualSourceBlending) {
    graphicsState.DualSourceBlendEnable = true;
    UseGraphics(ShaderStage::Fragment);
    info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::FragmentOutputColor, 1));
    // Recorded after output 1 but expected before it in the text, which shows that fragment
    // outputs are sorted.
    info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::FragmentOutputColor, 0));
    std::string text = Generate();
    EXPECT_NE(text.find("layout (location = 0, index = 0) out vec4 out_attr0;\r\n"
                        "layout (location = 0, index = 1) out vec4 out_attr1;\r\n\r\nvoid main()"),
              std::string::npos)
        << text;
    // A third output takes no part in the pair and keeps the plain form with its own number as
    // location. The program is generated again with this one definition added.
    info.IoDefinitions.add(IoDefinition(StorageKind::Output, IoVariable::FragmentOutputColor, 2));
    text = Generate();
    EXPECT_NE(text.find("out vec4 out_attr1;\r\nlayout (location = 2) out vec4 out_attr2;\r\n\r\n"), std::string::npos)
        << text;
}

} // namespace
} // namespace GlslTests
