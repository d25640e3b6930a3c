/*
 * Checks how TexturePass rewrites texture and image operations: scaling fetch coordinates,
 * unscaling size queries, biasing gathers, normalizing coordinates and lowering offsets. A fixture
 * test registers its textures with the resource manager, builds a block of IR around the binding
 * it got back, runs the pass and compares the text of the whole block, so operand order and
 * operation order both count. The stage and the host answers held by the accessor steer the pass
 * and have to be set before Run. The last test instead takes a binary program through decoding,
 * emission and translation, and inspects the resulting operations.
 */
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/TextureUsageFlags.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TransformFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace TransformTest {
namespace {

using Shader::SetBindingPair;
using Shader::TextureUsageFlags;
using Shader::IR::TextureOperandLayout;
using Shader::Translation::Transforms::TexturePass;

// Adds shorthands to the shared fixture, which owns the blocks, functions, resources and accessor
// that the tests read. Fragment is the starting stage, so a test that needs another one calls
// SetStage before it builds anything.
class TexturePassTest : public TransformFixture {
public:
    TexturePassTest() { SetStage(ShaderStage::Fragment); }

    // A texture of constant buffer 0 at the handle, bound on first use.
    std::int32_t Texture(std::int32_t handle, SamplerType type, TextureFlags flags = TextureFlags::None) {
        // The handle passed in and the binding returned are different numbers. Bindings count up
        // from 1 in the expected dumps, so a texture at handle 4 that is registered first prints
        // as binding=1.
        return resources
            ->GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, flags, 0, handle)
            .Binding;
    }

    // Emits a real load into the current block, so the call order of In decides the first %n
    // numbers of a dump. The result is not a constant, which is what makes an offset count as a
    // register offset in the tests below.
    Operand* In(std::int32_t component) {
        return Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(component)});
    }

    // Compares the whole instruction value, so a floating-point variant such as FP32(Add) is not
    // counted as a plain Add. Nodes that are not operations are skipped.
    std::int32_t Count(Instruction inst) {
        std::int32_t count = 0;
        for (BasicBlock* block : blocks) {
            for (Shader::IR::INode* node : block->Operations()) {
                Operation* operation = node->AsOperation();
                count += operation != nullptr && operation->Inst() == inst ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(TexturePassTest, IntegerFetchesOf2DTexturesAreScaledPerCoordinate) {
    // Registered only to take the first position. The texture under test then has position 1,
    // which tells the scale index apart from a default of 0 in the expected calls.
    Texture(4, SamplerType::Texture2D);
    const std::int32_t binding = Texture(8, SamplerType::Texture2D | SamplerType::Array, TextureFlags::IntCoords);
    Operand* x = In(0);
    Operand* y = In(1);
    Operand* texel = L();
    // The sources are x, y, the array layer 3 and the level 0. Only x and y may go through the
    // scale helper; the layer and the level have to come out as the same constants.
    Tex(Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Array,
        TextureFlags::IntCoords | TextureFlags::LodLevel, binding, 1, {texel}, {x, y, C(3), C(0)});

    Run<TexturePass>();

    // The fragment helper takes the axis as well; the scale index is the texture's position.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Call 0x1, %0, 0x1, 0x0\n"
                      "  %3 = Call 0x1, %1, 0x1, 0x1\n"
                      "  %4 = TextureSample{Texture2D|Array fmt=Unknown flags=IntCoords|LodLevel set=0 binding=2} #1 "
                      "%2, %3, 0x3, 0x0\n");
    // An assertion rather than an expectation, because the next lines index functions[1]. That
    // index is also the 0x1 that leads each Call in the dump: %2 passes coordinate %0, scale index
    // 1 and axis 0, while %3 passes %1, the same index and axis 1.
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[1]->Name(), "TexelFetchScale");
    EXPECT_EQ(functions[1]->InArgumentsCount(), 3);
    ExpectExactUseSets();
}

// Walks a table of samples that do or do not get their coordinates scaled. Fragment, vertex and
// compute fetches of 2D textures are covered with a positive result, here and in the test above.
// Geometry and tessellation stages, 3D textures, samples without integer coordinates and bindless
// textures must stay without a call.
TEST_F(TexturePassTest, FetchScalingDependsOnStageTypeAndBinding) {
    struct Case {
        ShaderStage stage;
        SamplerType type;
        TextureFlags flags;
        std::int32_t calls;
        // Arguments of the helper without the function index that a Call carries as its first
        // source, hence the 1 + arguments check below. Outside the fragment stage the helper takes
        // two, the coordinate and the scale index, since the axis is dropped.
        std::int32_t arguments;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, SamplerType::Texture2D, TextureFlags::IntCoords, 2, 2},
        {ShaderStage::Compute, SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::IntCoords, 2, 2},
        {ShaderStage::Geometry, SamplerType::Texture2D | SamplerType::Array, TextureFlags::IntCoords, 0, 0},
        {ShaderStage::TessellationEvaluation, SamplerType::Texture2D, TextureFlags::IntCoords, 0, 0},
        {ShaderStage::Fragment, SamplerType::Texture3D, TextureFlags::IntCoords, 0, 0},
        {ShaderStage::Fragment, SamplerType::Texture2D, TextureFlags::None, 0, 0},
        {ShaderStage::Fragment, SamplerType::Texture2D, TextureFlags::IntCoords | TextureFlags::Bindless, 0, 0},
    };
    for (const Case& c : cases) {
        SetStage(c.stage);
        // Without this the calls left by earlier cases would still be in the blocks and would be
        // added to the count of the current one.
        blocks.clear();
        const bool bindless = Common::HasFlag(c.flags, TextureFlags::Bindless);
        // A bindless sample names its texture through a handle source, so nothing is registered
        // for it and the binding is just 0.
        const std::int32_t binding = bindless ? 0 : Texture(8, c.type, c.flags);
        // The handle, then as many sources as the sample's layout takes.
        std::vector<Operand*> sources;
        if (bindless) {
            sources.push_back(In(3));
        }
        const std::int32_t count = TextureOperandLayout::Of(Instruction::TextureSample, c.type, c.flags, 0).Count;
        for (std::int32_t i = 0; i < count; i++) {
            sources.push_back(In(i));
        }
        // The number of sources differs from case to case, so the operation is built from the
        // vector and appended by hand instead of going through Tex with a fixed list.
        auto* sample = IrArena::New<TextureOperation>(Instruction::TextureSample, c.type, TextureFormat::Unknown,
                                                      c.flags, 0, binding, 1, std::initializer_list<Operand*>{L()},
                                                      Operation::Operands(sources));
        Current()->Operations().AddLast(sample);

        Run<TexturePass>();

        EXPECT_EQ(Count(Instruction::Call), c.calls) << Dump();
        for (BasicBlock* block : blocks) {
            for (Shader::IR::INode* node : block->Operations()) {
                if (node->AsOperation()->Inst() == Instruction::Call) {
                    EXPECT_EQ(node->SourcesCount(), 1 + c.arguments) << Dump();
                }
            }
        }
    }
}

// Images share one run of scale indices with the textures and come after them. Two textures take 0
// and 1, the image at handle 3 takes 2, and the loaded image at handle 4 takes 3, which is the 0x3
// in both calls. The coordinates of an image load are scaled although the operation has no
// IntCoords flag.
TEST_F(TexturePassTest, ImageLoadsAreScaledWithTheImagePositionBehindTheSingleTextures) {
    SetStage(ShaderStage::Compute);
    Texture(1, SamplerType::Texture2D);
    Texture(2, SamplerType::Texture2D);
    resources->GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32Float,
                                        TextureFlags::None, 0, 3);
    const std::int32_t image = resources
                                   ->GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                              TextureFormat::R32Float, TextureFlags::None, 0, 4)
                                   .Binding;
    Operand* x = In(0);
    Operand* y = In(1);
    Tex(Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::None, image, 1, {L()}, {x, y});

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Call 0x1, %0, 0x3\n"
                      "  %3 = Call 0x1, %1, 0x3\n"
                      "  %4 = ImageLoad{Texture2D fmt=Unknown flags=None set=0 binding=4} #1 %2, %3\n");
}

// Of the three queries only component 0 of the 2D texture gets a call: component 2 is neither
// width nor height, and the 3D texture is left alone. The readers of the width, an Add that uses
// it twice and a Store, must all switch from %0 to %1. The call itself has to keep reading %0, or
// it would depend on its own result.
TEST_F(TexturePassTest, WidthAndHeightQueriesOf2DTexturesAreUnscaledForEveryReader) {
    const std::int32_t texture2d = Texture(4, SamplerType::Texture2D);
    const std::int32_t texture3d = Texture(8, SamplerType::Texture3D);
    Operand* width = L();
    Tex(Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, texture2d, 0, {width}, {C(0)});
    Operand* depth = L();
    Tex(Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, texture2d, 2, {depth}, {C(0)});
    Operand* width3d = L();
    Tex(Instruction::TextureQuerySize, SamplerType::Texture3D, TextureFlags::None, texture3d, 0, {width3d}, {C(0)});
    Operand* twice = Def(Instruction::Add, {width, width});
    Operand* sum = Def(Instruction::Add, {depth, width3d});
    Store(StorageKind::Output, {Io(IoVariable::FragmentOutputColor), C(0), C(0), twice});
    Store(StorageKind::Output, {Io(IoVariable::FragmentOutputColor), C(0), C(1), width});
    Store(StorageKind::Output, {Io(IoVariable::FragmentOutputColor), C(0), C(2), sum});

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = TextureQuerySize{Texture2D fmt=Unknown flags=None set=0 binding=1} 0x0\n"
                      "  %1 = Call 0x1, %0, 0x0\n"
                      "  %2 = TextureQuerySize{Texture2D fmt=Unknown flags=None set=0 binding=1} #2 0x0\n"
                      "  %3 = TextureQuerySize{Texture3D fmt=Unknown flags=None set=0 binding=2} 0x0\n"
                      "  %4 = Add %1, %1\n"
                      "  %5 = Add %2, %3\n"
                      "  Store<Output> 0xA, 0x0, 0x0, %4\n"
                      "  Store<Output> 0xA, 0x0, 0x1, %1\n"
                      "  Store<Output> 0xA, 0x0, 0x2, %5\n");
    EXPECT_EQ(functions[1]->Name(), "TextureSizeUnscale");
    ExpectExactUseSets();
}

// Runs the pass twice over the same IR. The first run uses the accessor's default precision and
// must change nothing, which is also what lets the second run start from an untouched gather.
TEST_F(TexturePassTest, GathersGainABiasOfAFractionOfATexelWhenTheHostAsks) {
    const std::int32_t binding = Texture(4, SamplerType::Texture2D);
    Operand* u = In(0);
    Operand* v = In(1);
    Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::Gather, binding, 15, {L(), L(), L(), L()},
        {u, v, C(0)});
    const std::string before = Dump();

    Run<TexturePass>();
    EXPECT_EQ(Dump(), before);

    // A precision of 8 leads to the factor 512, or 2 to the power 9, printed as the float bits
    // 0x44000000. For a texture 256 texels wide, u moves by 1 / (256 * 512) = 1 / 131072. The
    // sizes used here are read directly, with no unscale call between the query and the
    // conversion.
    accessor.GatherBiasPrecision = 8;
    Run<TexturePass>();

    // u + 1 / (width * 512), v + 1 / (height * 512).
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather set=0 binding=1} 0x0\n"
                      "  %3 = ConvertS32ToFP32 %2\n"
                      "  %4 = Multiply|FP32 %3, 0x44000000\n"
                      "  %5 = Divide|FP32 0x3F800000, %4\n"
                      "  %6 = Add|FP32 %0, %5\n"
                      "  %7 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather set=0 binding=1} #1 0x0\n"
                      "  %8 = ConvertS32ToFP32 %7\n"
                      "  %9 = Multiply|FP32 %8, 0x44000000\n"
                      "  %10 = Divide|FP32 0x3F800000, %9\n"
                      "  %11 = Add|FP32 %1, %10\n"
                      "  %12, %13, %14, %15 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding=1} #15 "
                      "%6, %11, 0x0\n");
    ExpectExactUseSets();
}

// With the host reporting unnormalized coordinates, each coordinate is divided by its own
// dimension: u = 320 on a width of 640 becomes 0.5. Unlike the gather bias, the queried size first
// goes through a helper call, with the texture's scale index 0 as its last argument.
TEST_F(TexturePassTest, UnnormalizedCoordinatesAreDividedByTheTextureSize) {
    accessor.TextureCoordinatesNormalized = false;
    const std::int32_t binding = Texture(4, SamplerType::Texture2D);
    Operand* u = In(0);
    Operand* v = In(1);
    Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::None, binding, 1, {L()}, {u, v});

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = TextureQuerySize{Texture2D fmt=Unknown flags=None set=0 binding=1} 0x0\n"
                      "  %3 = Call 0x1, %2, 0x0\n"
                      "  %4 = ConvertS32ToFP32 %3\n"
                      "  %5 = Divide|FP32 %0, %4\n"
                      "  %6 = TextureQuerySize{Texture2D fmt=Unknown flags=None set=0 binding=1} #1 0x0\n"
                      "  %7 = Call 0x1, %6, 0x0\n"
                      "  %8 = ConvertS32ToFP32 %7\n"
                      "  %9 = Divide|FP32 %1, %8\n"
                      "  %10 = TextureSample{Texture2D fmt=Unknown flags=None set=0 binding=1} #1 %5, %9\n");
    // The sample has two coordinates to divide, yet the host is asked only once.
    EXPECT_EQ(accessor.CountQuestions("QueryTextureCoordinatesNormalized"), 1u);
    // The helper call depends on a scale value for this texture, so the descriptor must carry the
    // flag that requests one.
    const auto descriptors = resources->GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_TRUE(Common::HasFlag(descriptors[0].Flags, TextureUsageFlags::NeedsScaleValue));
    ExpectExactUseSets();
}

// Both offsets, 1 and -2, are constants, so the operation must keep its Offset flag and its
// sources exactly as built. The next test shows that a single register among them is enough to
// change this.
TEST_F(TexturePassTest, ConstantOffsetsAreLeftForTheHost) {
    const std::int32_t binding = Texture(4, SamplerType::Texture2D);
    Operand* u = In(0);
    Operand* v = In(1);
    Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::Gather | TextureFlags::Offset, binding, 15,
        {L(), L(), L(), L()}, {u, v, C(1), C(-2), C(0)});
    const std::string before = Dump();

    Run<TexturePass>();

    EXPECT_EQ(Dump(), before);
}

// One register offset causes both axes to be lowered, the constant one included: -2 appears as
// 0xFFFFFFFE and is divided by the height, so a height of 100 moves v by -0.02. Afterwards the
// Offset flag and the two offset sources are gone, and the component selector 1 follows the
// coordinates directly. The sizes are those of level 0.
TEST_F(TexturePassTest, AGatherWithARegisterOffsetShiftsItsCoordinatesByOffsetOverBaseSize) {
    const std::int32_t binding = Texture(4, SamplerType::Texture2D);
    Operand* u = In(0);
    Operand* v = In(1);
    Operand* offsetX = In(2);
    Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::Gather | TextureFlags::Offset, binding, 15,
        {L(), L(), L(), L()}, {u, v, offsetX, C(-2), C(1)});

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Load<Input> 0x25, 0x0, 0x2\n"
                      "  %3 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offset set=0 binding=1} 0x0\n"
                      "  %4 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offset set=0 binding=1} #1 0x0\n"
                      "  %5 = ConvertS32ToFP32 %2\n"
                      "  %6 = ConvertS32ToFP32 %3\n"
                      "  %7 = Divide|FP32 %5, %6\n"
                      "  %8 = Add|FP32 %0, %7\n"
                      "  %9 = ConvertS32ToFP32 0xFFFFFFFE\n"
                      "  %10 = ConvertS32ToFP32 %4\n"
                      "  %11 = Divide|FP32 %9, %10\n"
                      "  %12 = Add|FP32 %1, %11\n"
                      "  %13, %14, %15, %16 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding=1} #15 "
                      "%8, %12, 0x1\n");
    ExpectExactUseSets();
}

// The mask 0b0101 asks for texels 0 and 2, so there are two destinations rather than four, packed
// in the order of the set bits. The gather is replaced by two gathers with one result each, and
// mask 8 selects the fourth component.
TEST_F(TexturePassTest, FourOffsetGathersBecomeOneGatherPerWantedTexel) {
    accessor.GatherBiasPrecision = 8;
    const std::int32_t binding = Texture(4, SamplerType::Texture2D);
    Operand* u = In(0);
    Operand* v = In(1);
    std::vector<Operand*> sources{u, v};
    for (std::int32_t i = 0; i < 8; i++) {
        // The eight values are four x, y pairs. Only index 5, the y offset of texel 2, comes from
        // a register, and that is enough to lower the other offsets as well. The plain constants
        // equal their index, so the dump shows which pair ended up in which gather.
        sources.push_back(i == 5 ? In(2) : C(i));
    }
    // The component selector follows the last offset and must reach both new gathers as 0x3.
    sources.push_back(C(3));
    Operand* first = L();
    Operand* second = L();
    auto* gather =
        IrArena::New<TextureOperation>(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                       TextureFlags::Gather | TextureFlags::Offsets, 0, binding, 0b0101,
                                       std::initializer_list<Operand*>{first, second}, Operation::Operands(sources));
    Current()->Operations().AddLast(gather);
    // The new gathers appear in the reverse order of the texels: %31 uses texel 2's coordinates
    // and %32 texel 0's. The two stores prove that each destination still gets its own texel, with
    // first reading %32 and second reading %31.
    Store(StorageKind::Output, {Io(IoVariable::FragmentOutputColor), C(0), C(0), first});
    Store(StorageKind::Output, {Io(IoVariable::FragmentOutputColor), C(0), C(1), second});

    Run<TexturePass>();

    // Texel 0 takes offsets 0 and 1, texel 2 offsets 4 and 5; each gather returns the fourth
    // component of its own footprint. The bias is applied once, to the shared coordinates.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Load<Input> 0x25, 0x0, 0x2\n"
                      "  %3 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offsets set=0 binding=1} 0x0\n"
                      "  %4 = ConvertS32ToFP32 %3\n"
                      "  %5 = Multiply|FP32 %4, 0x44000000\n"
                      "  %6 = Divide|FP32 0x3F800000, %5\n"
                      "  %7 = Add|FP32 %0, %6\n"
                      "  %8 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offsets set=0 binding=1} #1 0x0\n"
                      "  %9 = ConvertS32ToFP32 %8\n"
                      "  %10 = Multiply|FP32 %9, 0x44000000\n"
                      "  %11 = Divide|FP32 0x3F800000, %10\n"
                      "  %12 = Add|FP32 %1, %11\n"
                      "  %13 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offsets set=0 binding=1} 0x0\n"
                      "  %14 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offsets set=0 binding=1} #1 0x0\n"
                      "  %15 = ConvertS32ToFP32 0x0\n"
                      "  %16 = ConvertS32ToFP32 %13\n"
                      "  %17 = Divide|FP32 %15, %16\n"
                      "  %18 = Add|FP32 %7, %17\n"
                      "  %19 = ConvertS32ToFP32 0x1\n"
                      "  %20 = ConvertS32ToFP32 %14\n"
                      "  %21 = Divide|FP32 %19, %20\n"
                      "  %22 = Add|FP32 %12, %21\n"
                      "  %23 = ConvertS32ToFP32 0x4\n"
                      "  %24 = ConvertS32ToFP32 %13\n"
                      "  %25 = Divide|FP32 %23, %24\n"
                      "  %26 = Add|FP32 %7, %25\n"
                      "  %27 = ConvertS32ToFP32 %2\n"
                      "  %28 = ConvertS32ToFP32 %14\n"
                      "  %29 = Divide|FP32 %27, %28\n"
                      "  %30 = Add|FP32 %12, %29\n"
                      "  %31 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding=1} #8 %26, %30, 0x3\n"
                      "  %32 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding=1} #8 %18, %22, 0x3\n"
                      "  Store<Output> 0xA, 0x0, 0x0, %32\n"
                      "  Store<Output> 0xA, 0x0, 0x1, %31\n");
    ExpectExactUseSets();
}

// For a shadow texture the gather stays a single operation with all four results and one pair of
// offsets. The pair comes from indices 0 and 1, the constant 0 for x and the register for y. The
// constants 2 to 7 must not appear as offsets anywhere in the dump.
TEST_F(TexturePassTest, FourOffsetShadowGathersUseOnlyTheFirstOffsets) {
    const std::int32_t shadow = Texture(4, SamplerType::Texture2D | SamplerType::Shadow);
    Operand* u = In(0);
    Operand* v = In(1);
    Operand* offset = In(2);
    // The comparison value sits between the coordinates and the offsets, and no component selector
    // follows them. It is the 0x0 that remains as the last source of the rewritten gather.
    std::vector<Operand*> sources{u, v, C(0)};
    for (std::int32_t i = 0; i < 8; i++) {
        sources.push_back(i == 1 ? offset : C(i));
    }
    auto* gather = IrArena::New<TextureOperation>(
        Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Shadow, TextureFormat::Unknown,
        TextureFlags::Gather | TextureFlags::Offsets, 0, shadow, 15,
        std::initializer_list<Operand*>{L(), L(), L(), L()}, Operation::Operands(sources));
    Current()->Operations().AddLast(gather);

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Load<Input> 0x25, 0x0, 0x2\n"
                      "  %3 = TextureQuerySize{Texture2D|Shadow fmt=Unknown flags=Gather|Offsets set=0 binding=1} 0x0\n"
                      "  %4 = TextureQuerySize{Texture2D|Shadow fmt=Unknown flags=Gather|Offsets set=0 binding=1} #1 "
                      "0x0\n"
                      "  %5 = ConvertS32ToFP32 0x0\n"
                      "  %6 = ConvertS32ToFP32 %3\n"
                      "  %7 = Divide|FP32 %5, %6\n"
                      "  %8 = Add|FP32 %0, %7\n"
                      "  %9 = ConvertS32ToFP32 %2\n"
                      "  %10 = ConvertS32ToFP32 %4\n"
                      "  %11 = Divide|FP32 %9, %10\n"
                      "  %12 = Add|FP32 %1, %11\n"
                      "  %13, %14, %15, %16 = TextureSample{Texture2D|Shadow fmt=Unknown flags=Gather set=0 binding=1} "
                      "#15 %8, %12, 0x0\n");
    ExpectExactUseSets();
}

// A sample's offset is scaled by the size of the level it samples: the level the host picks in a
// fragment shader, level 0 elsewhere.
TEST_F(TexturePassTest, SampleOffsetsUseTheSizeOfTheSampledLevel) {
    // Numbering starts at %3 because the three input loads come first. The level is queried at the
    // coordinates before they are shifted, %0 and %1, and is converted to an integer separately
    // for each size query. The bias 0.5, printed as 0x3F000000, stays a source of the sample and
    // is not added to the level.
    const std::string fragmentSizes =
        "  %3 = Lod{Texture2D fmt=Unknown flags=LodBias|Offset set=0 binding=1} %0, %1\n"
        "  %4 = ConvertFP32ToS32 %3\n"
        "  %5 = TextureQuerySize{Texture2D fmt=Unknown flags=LodBias|Offset set=0 binding=1} %4\n"
        "  %6 = ConvertFP32ToS32 %3\n"
        "  %7 = TextureQuerySize{Texture2D fmt=Unknown flags=LodBias|Offset set=0 binding=1} #1 %6\n"
        "  %8 = ConvertS32ToFP32 0x1\n"
        "  %9 = ConvertS32ToFP32 %5\n"
        "  %10 = Divide|FP32 %8, %9\n"
        "  %11 = Add|FP32 %0, %10\n"
        "  %12 = ConvertS32ToFP32 %2\n"
        "  %13 = ConvertS32ToFP32 %7\n"
        "  %14 = Divide|FP32 %12, %13\n"
        "  %15 = Add|FP32 %1, %14\n"
        "  %16, %17 = TextureSample{Texture2D fmt=Unknown flags=LodBias set=0 binding=1} #3 %11, %15, 0x3F000000\n";
    // No Lod operation is emitted here. The float constant 0 takes its place as the level and runs
    // through the same conversions, so each number from the size queries on is one lower than in
    // the fragment text.
    const std::string vertexSizes =
        "  %3 = ConvertFP32ToS32 0x0\n"
        "  %4 = TextureQuerySize{Texture2D fmt=Unknown flags=LodBias|Offset set=0 binding=1} %3\n"
        "  %5 = ConvertFP32ToS32 0x0\n"
        "  %6 = TextureQuerySize{Texture2D fmt=Unknown flags=LodBias|Offset set=0 binding=1} #1 %5\n"
        "  %7 = ConvertS32ToFP32 0x1\n"
        "  %8 = ConvertS32ToFP32 %4\n"
        "  %9 = Divide|FP32 %7, %8\n"
        "  %10 = Add|FP32 %0, %9\n"
        "  %11 = ConvertS32ToFP32 %2\n"
        "  %12 = ConvertS32ToFP32 %6\n"
        "  %13 = Divide|FP32 %11, %12\n"
        "  %14 = Add|FP32 %1, %13\n"
        "  %15, %16 = TextureSample{Texture2D fmt=Unknown flags=LodBias set=0 binding=1} #3 %10, %14, 0x3F000000\n";
    for (ShaderStage sampleStage : {ShaderStage::Fragment, ShaderStage::Vertex}) {
        SetStage(sampleStage);
        // Both expected texts name binding 1, so the counter has to go back for the second stage.
        // Clearing the blocks likewise makes the value numbers start again at %0.
        accessor.NextBinding = 1;
        blocks.clear();
        const std::int32_t binding = Texture(4, SamplerType::Texture2D);
        Operand* x = In(0);
        Operand* y = In(1);
        Operand* offsetY = In(2);
        Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::Offset | TextureFlags::LodBias, binding,
            3, {L(), L()}, {x, y, C(1), offsetY, CF(0.5f)});

        Run<TexturePass>();

        EXPECT_EQ(Dump(), "B0:\n"
                          "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                          "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                          "  %2 = Load<Input> 0x25, 0x0, 0x2\n" +
                              (sampleStage == ShaderStage::Fragment ? fragmentSizes : vertexSizes));
        ExpectExactUseSets();
    }
}

// Integer coordinates are already in texels, so the offset is added without a size query or a
// division: (10, 10) with the offsets 3 and -1 becomes (13, 9). The geometry stage keeps
// coordinate scaling out of the result. The level 2 precedes the offsets in the sources and has to
// remain when they are removed.
TEST_F(TexturePassTest, IntegerFetchOffsetsAreAddedToTheCoordinates) {
    SetStage(ShaderStage::Geometry);
    const std::int32_t binding = Texture(4, SamplerType::Texture2D, TextureFlags::IntCoords);
    Operand* x = In(0);
    Operand* y = In(1);
    Operand* offsetX = In(2);
    Tex(Instruction::TextureSample, SamplerType::Texture2D,
        TextureFlags::IntCoords | TextureFlags::LodLevel | TextureFlags::Offset, binding, 1, {L()},
        {x, y, C(2), offsetX, C(-1)});

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Load<Input> 0x25, 0x0, 0x2\n"
                      "  %3 = Add %0, %2\n"
                      "  %4 = Add %1, 0xFFFFFFFF\n"
                      "  %5 = TextureSample{Texture2D fmt=Unknown flags=IntCoords|LodLevel set=0 binding=1} #1 %3, %4, "
                      "0x2\n");
    ExpectExactUseSets();
}

// A texture of a handle-indexed array with a sampler array of its own has both indices before the
// coordinates; the new operations keep both and the sampler.
TEST_F(TexturePassTest, IndexedTexturesWithSeparateSamplersKeepBothIndices) {
    // The texture array starts at binding 1 and its 32 entries push the next free binding to 33,
    // which is why the sampler prints as sampler=0,33.
    const SetBindingPair texture =
        resources->GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                            TextureFlags::None, 0, 0x40000000, 32, true);
    const SetBindingPair sampler =
        resources->GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown,
                                            TextureFlags::None, 0, 0x40000000, 32, false);
    // The indices are loaded before the coordinates, so %0 and %1 are the texture and sampler
    // index and %2 and %3 are u and v. A pass that took the first two sources for coordinates
    // would shift the wrong values.
    Operand* textureIndex = In(2);
    Operand* samplerIndex = In(3);
    Operand* u = In(0);
    Operand* v = In(1);
    Operand* offsetX = In(4);
    TextureOperation* gather =
        Tex(Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::Gather | TextureFlags::Offset, 0, 15,
            {L(), L(), L(), L()}, {textureIndex, samplerIndex, u, v, offsetX, C(0), C(1)});
    // The gather is created with binding 0 as a placeholder, and this call gives it the real
    // texture and sampler pairs. It has to happen before the pass runs, because the new size
    // queries repeat both pairs and both indices.
    gather->TurnIntoArray(texture, sampler);

    Run<TexturePass>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x2\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x3\n"
                      "  %2 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %3 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %4 = Load<Input> 0x25, 0x0, 0x4\n"
                      "  %5 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offset set=0 binding=1 sampler=0,33} "
                      "%0, %1, 0x0\n"
                      "  %6 = TextureQuerySize{Texture2D fmt=Unknown flags=Gather|Offset set=0 binding=1 sampler=0,33} "
                      "#1 %0, %1, 0x0\n"
                      "  %7 = ConvertS32ToFP32 %4\n"
                      "  %8 = ConvertS32ToFP32 %5\n"
                      "  %9 = Divide|FP32 %7, %8\n"
                      "  %10 = Add|FP32 %2, %9\n"
                      "  %11 = ConvertS32ToFP32 0x0\n"
                      "  %12 = ConvertS32ToFP32 %6\n"
                      "  %13 = Divide|FP32 %11, %12\n"
                      "  %14 = Add|FP32 %3, %13\n"
                      "  %15, %16, %17, %18 = TextureSample{Texture2D fmt=Unknown flags=Gather set=0 binding=1 "
                      "sampler=0,33} #15 %0, %1, %10, %14, 0x1\n");
    ExpectExactUseSets();
}

// The gather and size query of a game fragment program (TLD4, then TXQ of the width) through
// emission, SSA and the optimizer: with a gather bias the gather's coordinates move by
// 1 / (size * 512), and the width that scales the result is unscaled.
TEST(TexturePassPipelineTest, TheGatherAndSizeQueryOfAFragmentProgram) {
    TestKit::FakeGpuAccessor host;
    host.GatherBiasPrecision = 8;
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/transforms/fs_gather_size.bin", std::ios::binary);
    host.Code.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields an empty buffer, so the test stops here instead of
    // decoding nothing.
    ASSERT_FALSE(host.Code.empty());
    auto context = Shader::Translation::Translator::DecodeShader(
        0, host,
        Shader::Translation::TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan,
                                                Shader::Translation::TranslationFlags::None));
    // Declared after the context whose arena it uses, so it is destroyed before that arena goes
    // away.
    IrArena::Scope scope(context->Arena());
    std::unique_ptr<ResourceManager> resources = context->CreateResourceManager(false);
    std::int32_t initialization = 0;
    auto code = Shader::Translation::Translator::EmitShader(*context, *resources, context->Program(), false, false,
                                                            initialization);
    FeatureFlags features = FeatureFlags::None;
    std::vector<Shader::IR::Function*> functions = context->TranslateFunctions(code, *resources, features);

    // Taken before the checks so that each failure below can print the whole function.
    const std::string text = TestKit::IrDump::Dump(*functions[0]);
    ASSERT_EQ(functions.size(), 2u) << text;
    EXPECT_EQ(functions[1]->Name(), "TextureSizeUnscale");

    // Gives null when the value has no reader or more than one, so a width still read by something
    // other than the call fails the assertion that follows.
    auto onlyUser = [](Operand* value) -> Operation* {
        return value->UseOps().Count() == 1 ? value->UseOps().First()->AsOperation() : nullptr;
    };
    std::int32_t biasedCoordinates = 0;
    std::int32_t unscaledWidths = 0;
    for (BasicBlock* block : functions[0]->Blocks()) {
        for (Shader::IR::INode* node : block->Operations()) {
            TextureOperation* texOp = node->AsTextureOperation();
            if (texOp == nullptr) {
                continue;
            }
            if (texOp->Inst() == Instruction::TextureSample) {
                // Both coordinates carry the bias: size -> float -> * 512 -> 1 / x -> + coordinate.
                for (std::int32_t i = 0; i < 2; i++) {
                    // Follows the second source at each step, from the add to the division and
                    // from there to the multiplication by 512. The assertions have to stop the
                    // test on null, since the next step dereferences the result.
                    Operation* add = Shader::Translation::Optimizations::Utils::AssigningOperation(texOp->GetSource(i));
                    ASSERT_NE(add, nullptr) << text;
                    EXPECT_EQ(add->Inst(), FP32(Instruction::Add)) << text;
                    Operation* reciprocal =
                        Shader::Translation::Optimizations::Utils::AssigningOperation(add->GetSource(1));
                    ASSERT_NE(reciprocal, nullptr) << text;
                    Operation* scaled =
                        Shader::Translation::Optimizations::Utils::AssigningOperation(reciprocal->GetSource(1));
                    ASSERT_NE(scaled, nullptr) << text;
                    EXPECT_EQ(scaled->Inst(), FP32(Instruction::Multiply)) << text;
                    EXPECT_EQ(scaled->GetSource(1)->Value(), 0x44000000) << text;
                    biasedCoordinates++;
                }
            } else if (texOp->Inst() == Instruction::TextureQuerySize &&
                       !Common::HasFlag(texOp->Flags(), TextureFlags::Gather)) {
                // The program's own width query: nothing but the unscale call reads it.
                Operation* call = onlyUser(texOp->Dest());
                ASSERT_NE(call, nullptr) << text;
                EXPECT_EQ(call->Inst(), Instruction::Call) << text;
                // The first source of a call is the function index, so 1 refers to functions[1],
                // whose name was checked above.
                EXPECT_EQ(call->GetSource(0)->Value(), 1) << text;
                unscaledWidths++;
            }
        }
    }
    // The checks inside the loop pass unnoticed if no matching operation exists. These totals
    // require that exactly one sample, with its two coordinates, and one width query were really
    // seen.
    EXPECT_EQ(biasedCoordinates, 2) << text;
    EXPECT_EQ(unscaledWidths, 1) << text;
}

} // namespace
} // namespace TransformTest
