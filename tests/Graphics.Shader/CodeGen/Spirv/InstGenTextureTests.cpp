/*
 * Builds small shaders around texture operations and checks the SPIR-V generated for them, down to
 * single operand words. A test picks a stage, registers its textures and samplers, builds
 * operation nodes over locals and constants, assigns them to locals in the main function and then
 * generates the module. The bindings named by an operation must match registered definitions, or
 * generation fails. Operand words count from zero after the opcode word, so for instructions with
 * a result, word 0 is the type id and word 1 the result id. The last tests expect generation to
 * throw and compare the exact message.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::TextureFlags;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

// Element types and vector widths are joined with |, so F | Vec4 is a vector of four floats.
constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType S = AggregateType::S32;
constexpr AggregateType Vec2 = AggregateType::Vector2;
constexpr AggregateType Vec4 = AggregateType::Vector4;

// Bits of the SPIR-V image-operands word, kept as plain integers because they are compared with
// the raw word. A sample with a level and a constant offset carries 0x2 | 0x8 = 0xA.
constexpr std::uint32_t MaskBias = 0x1;
constexpr std::uint32_t MaskLod = 0x2;
constexpr std::uint32_t MaskGrad = 0x4;
constexpr std::uint32_t MaskConstOffset = 0x8;
constexpr std::uint32_t MaskOffset = 0x10;
constexpr std::uint32_t MaskConstOffsets = 0x20;
constexpr std::uint32_t MaskSample = 0x40;

// Adds texture helpers to the generator fixture. It has no fields of its own: registered textures
// go into the inherited properties, so they last for one test.
class InstGenTextureTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The name follows from the binding (1 gives "fp_t1") and the descriptor set is fixed at 0,
    // the same set that Tex uses. Tests with a separate sampler register that sampler here too,
    // under SamplerType::None.
    void AddTexture(std::int32_t binding, SamplerType type, std::int32_t arrayLength = 1, bool separate = false) {
        properties.AddOrUpdateTexture(TextureDefinition("fp_t" + std::to_string(binding), 0, binding, arrayLength,
                                                        separate, type, TextureFormat::Unknown,
                                                        TextureUsageFlags::None));
    }

    // Here index is the component mask: 0xF keeps four components and 0b1010 keeps y and w. The
    // sources are positional, and the tests list them as array indices, coordinates, layer, depth
    // reference, level or derivatives, offsets and gather component, leaving out what the flags
    // don't ask for. The node is allocated in the IR arena, so callers must not delete it.
    static AstTextureOperation* Tex(Instruction inst, SamplerType type, TextureFlags flags, std::int32_t binding,
                                    std::int32_t index, const std::vector<IAstNode*>& sources,
                                    std::int32_t samplerBinding = -1) {
        // Without a sampler binding both the sampler set and its binding are -1; with one, the
        // sampler lies in set 0 like the texture.
        return IR::IrArena::New<AstTextureOperation>(inst, type, TextureFormat::Unknown, flags, 0, binding,
                                                     samplerBinding < 0 ? -1 : 0, samplerBinding, index,
                                                     AstOperation::Sources(sources.data(), sources.size()));
    }

    // count float locals.
    std::vector<IAstNode*> Floats(std::int32_t count) {
        // A count of zero gives an empty list. The fetch cases rely on this, since their sources
        // are all listed in Extra.
        std::vector<IAstNode*> values;
        for (std::int32_t i = 0; i < count; i++) {
            values.push_back(Local(F));
        }
        return values;
    }

    static std::vector<IAstNode*> Concat(std::initializer_list<std::vector<IAstNode*>> parts) {
        std::vector<IAstNode*> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    // The single instruction of that opcode.
    static const SpvInstruction& Only(const SpvModule& module, spv::Op opcode) {
        // The result refers into the module, which must outlive it. A wrong count is recorded as a
        // non-fatal failure and the test goes on: with several matches the first is returned, with
        // none an empty static instruction, since a reference needs an object to bind to.
        std::vector<const SpvInstruction*> found = module.All(opcode);
        EXPECT_EQ(found.size(), 1u) << static_cast<int>(opcode);
        static const SpvInstruction none;
        return found.empty() ? none : *found[0];
    }

    // An id without a definition gives OpNop, so a comparison with a real type opcode fails
    // instead of dereferencing null.
    static spv::Op TypeOpcode(const SpvModule& module, std::uint32_t id) {
        const SpvInstruction* def = module.Def(id);
        return def != nullptr ? def->Opcode : spv::Op::OpNop;
    }

    // Component count of a vector type (1 for a scalar).
    static std::uint32_t ComponentsOf(const SpvModule& module, std::uint32_t typeId) {
        // OpTypeVector holds its result id, the component type and the count, hence word 2. An
        // unknown id also gives 1, so a result of 1 alone doesn't prove a scalar.
        const SpvInstruction* def = module.Def(typeId);
        return def != nullptr && def->Opcode == spv::Op::OpTypeVector ? def->Word(2) : 1;
    }
};

// TextureSample shapes: opcode, the image-operand mask and the result width per sampler type and
// flags. Sources are float locals unless a case lists others.
struct SampleCase {
    const char* Name;
    SamplerType Type;
    TextureFlags Flags;
    // Number of float locals at the front of the source list; the entries of Extra follow them.
    std::int32_t FloatSources;
    spv::Op Opcode;
    // The image-operands word; its position follows the opcode's fixed operands.
    std::uint32_t Mask;
    // Fragment makes the test call UseGraphics; with another value the fixture keeps the stage it
    // starts with.
    ShaderStage Stage = ShaderStage::Fragment;
    // Types of the remaining sources, in order. ConstS stands for the constant 1 instead of a
    // local.
    std::vector<AggregateType> Extra = {};
    // Passed to the operation as its component mask. It affects the width of the assigned result,
    // not that of the sample instruction.
    std::int32_t ComponentMask = 0xF;
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.Name;
}

// The base fixture is already a gtest test class, so the parameter is mixed in through
// WithParamInterface instead of TestWithParam.
class InstGenSampleTest : public InstGenTextureTest, public ::testing::WithParamInterface<SampleCase> {};

// Builds one operation from the case, then checks the opcode, its image operands, its result width
// and the NaN guard. Exactly one instruction of the expected opcode may appear, so a sample that
// is split into several fails here.
TEST_P(InstGenSampleTest, EmitsTheSampleFormOfTheFlags) {
    const SampleCase& c = GetParam();
    if (c.Stage == ShaderStage::Fragment) {
        UseGraphics(ShaderStage::Fragment);
    }
    AddTexture(1, c.Type);
    std::vector<IAstNode*> sources = Floats(c.FloatSources);
    for (AggregateType type : c.Extra) {
        // Whether an offset is a constant or a local decides the operand form, as ConstantOffset
        // and ComputedGatherOffset show. The cast gives both arms of the conditional one pointer
        // type.
        sources.push_back(type == AggregateType::Invalid ? static_cast<IAstNode*>(Const(1)) : Local(type));
    }
    // A depth comparison yields a single float, but a gather returns one value for each of four
    // texels and an integer fetch compares nothing. ShadowImplicit therefore expects one
    // component, FetchShadowTexture four.
    bool scalarDref = Common::HasFlag(c.Type, SamplerType::Shadow) && !Common::HasFlag(c.Flags, TextureFlags::Gather) &&
                      !Common::HasFlag(c.Flags, TextureFlags::IntCoords);
    AstTextureOperation* op = Tex(Instruction::TextureSample, c.Type, c.Flags, 1, c.ComponentMask, sources);
    // The local must have the type the operation yields. GetVectorType takes the component mask
    // into account, while a scalar depth comparison is always one float.
    AggregateType resultType = scalarDref ? F : op->GetVectorType(F);
    Fill(Main(), {Assign(Local(resultType), op)});
    SpvModule module = GenerateValid();

    const SpvInstruction& sample = Only(module, c.Opcode);
    // Type, result, image and coordinate fill words 0 to 3, so the mask is word 4. Depth
    // comparisons and gathers have one more operand before it, the reference or the component,
    // which moves the mask to word 5. A table mask of 0 means that no image operand is expected.
    std::size_t maskWord = 4;
    if (c.Opcode == spv::Op::OpImageSampleDrefImplicitLod || c.Opcode == spv::Op::OpImageSampleDrefExplicitLod ||
        c.Opcode == spv::Op::OpImageGather || c.Opcode == spv::Op::OpImageDrefGather) {
        maskWord = 5;
    }
    EXPECT_EQ(sample.Word(maskWord), c.Mask);
    // This is the width of the sample instruction itself, before the component mask narrows it.
    // ShadowGatherReadsNoComponent has the mask 0b0011 and still expects four.
    EXPECT_EQ(ComponentsOf(module, sample.Word(0)), scalarDref ? 1u : 4u);
    // Every source was read; integer coordinates are never guarded against NaN.
    EXPECT_EQ(module.Count(spv::Op::OpIsNan), Common::HasFlag(c.Flags, TextureFlags::IntCoords) ? 0u : 1u);
}

const TextureFlags None = TextureFlags::None;
const SamplerType T1D = SamplerType::Texture1D;
const SamplerType T2D = SamplerType::Texture2D;
const SamplerType T3D = SamplerType::Texture3D;
const SamplerType Cube = SamplerType::TextureCube;
const SamplerType Array = SamplerType::Array;
const SamplerType Shadow = SamplerType::Shadow;
const SamplerType Ms = SamplerType::Multisample;
// Marker for a constant source in SampleCase::Extra. It borrows the Invalid type, which no case
// needs as the type of a real local.
constexpr AggregateType ConstS = AggregateType::Invalid;

// The source counts follow from the shape. Derivatives has six floats: two coordinates and two
// derivatives for each axis. GatherOffsets ends in nine constants: four x/y pairs and the
// component. ShadowArrayDerivatives has two coordinates, a layer, a reference and four
// derivatives. Implicit-level sampling needs the derivatives of a fragment shader, so in compute a
// plain sample becomes an explicit one with the Lod operand, and a bias is passed as the level.
// Gathers and fetches keep their opcode in either stage.
const SampleCase SampleCases[] = {
    {"Implicit2D", T2D, None, 2, spv::Op::OpImageSampleImplicitLod, 0},
    {"Implicit1D", T1D, None, 1, spv::Op::OpImageSampleImplicitLod, 0},
    {"Implicit3D", T3D, None, 3, spv::Op::OpImageSampleImplicitLod, 0},
    {"ImplicitCubeArray", Cube | Array, None, 3, spv::Op::OpImageSampleImplicitLod, 0, ShaderStage::Fragment, {S}},
    {"Bias", T2D, TextureFlags::LodBias, 3, spv::Op::OpImageSampleImplicitLod, MaskBias},
    {"Level",
     T2D | Array,
     TextureFlags::LodLevel,
     2,
     spv::Op::OpImageSampleExplicitLod,
     MaskLod,
     ShaderStage::Fragment,
     {S, F}},
    {"Derivatives", T2D, TextureFlags::Derivatives, 6, spv::Op::OpImageSampleExplicitLod, MaskGrad},
    {"ConstantOffset",
     T2D,
     TextureFlags::Offset,
     2,
     spv::Op::OpImageSampleImplicitLod,
     MaskConstOffset,
     ShaderStage::Fragment,
     {ConstS, ConstS}},
    {"LevelAndOffset",
     T3D,
     TextureFlags::LodLevel | TextureFlags::Offset,
     4,
     spv::Op::OpImageSampleExplicitLod,
     MaskLod | MaskConstOffset,
     ShaderStage::Fragment,
     {ConstS, ConstS, ConstS}},
    {"ComputeWithoutLevelSamplesLevelZero", T2D, None, 2, spv::Op::OpImageSampleExplicitLod, MaskLod,
     ShaderStage::Compute},
    {"ComputeBiasBecomesTheLevel", T2D, TextureFlags::LodBias, 3, spv::Op::OpImageSampleExplicitLod, MaskLod,
     ShaderStage::Compute},
    {"Gather", T2D, TextureFlags::Gather, 2, spv::Op::OpImageGather, 0, ShaderStage::Fragment, {ConstS}},
    {"GatherOffsets",
     T2D,
     TextureFlags::Gather | TextureFlags::Offsets,
     2,
     spv::Op::OpImageGather,
     MaskConstOffsets,
     ShaderStage::Fragment,
     {ConstS, ConstS, ConstS, ConstS, ConstS, ConstS, ConstS, ConstS, ConstS}},
    {"GatherInCompute",
     T2D | Array,
     TextureFlags::Gather,
     2,
     spv::Op::OpImageGather,
     0,
     ShaderStage::Compute,
     {S, ConstS}},
    {"ShadowImplicit", T2D | Shadow, None, 3, spv::Op::OpImageSampleDrefImplicitLod, 0},
    {"ShadowCubeArrayLevel",
     Cube | Array | Shadow,
     TextureFlags::LodLevel,
     3,
     spv::Op::OpImageSampleDrefExplicitLod,
     MaskLod,
     ShaderStage::Fragment,
     {S, F, F}},
    {"ShadowArrayLevelWithOffset",
     T2D | Array | Shadow,
     TextureFlags::LodLevel | TextureFlags::Offset,
     2,
     spv::Op::OpImageSampleDrefExplicitLod,
     MaskLod | MaskConstOffset,
     ShaderStage::Fragment,
     {S, F, F, ConstS, ConstS}},
    {"ShadowArrayDerivatives",
     T2D | Array | Shadow,
     TextureFlags::Derivatives,
     2,
     spv::Op::OpImageSampleDrefExplicitLod,
     MaskGrad,
     ShaderStage::Fragment,
     {S, F, F, F, F, F}},
    {"ShadowGatherReadsNoComponent",
     T2D | Shadow,
     TextureFlags::Gather,
     3,
     spv::Op::OpImageDrefGather,
     0,
     ShaderStage::Fragment,
     {},
     0b0011},
    {"Fetch",
     T2D,
     TextureFlags::IntCoords | TextureFlags::LodLevel,
     0,
     spv::Op::OpImageFetch,
     MaskLod,
     ShaderStage::Fragment,
     {S, S, S}},
    {"FetchBufferInCompute",
     SamplerType::TextureBuffer,
     TextureFlags::IntCoords,
     0,
     spv::Op::OpImageFetch,
     0,
     ShaderStage::Compute,
     {S}},
    {"FetchMultisample",
     T2D | Ms,
     TextureFlags::IntCoords,
     0,
     spv::Op::OpImageFetch,
     MaskSample,
     ShaderStage::Fragment,
     {S, S, S}},
    {"FetchOffset",
     T2D | Array,
     TextureFlags::IntCoords | TextureFlags::LodLevel | TextureFlags::Offset,
     0,
     spv::Op::OpImageFetch,
     MaskLod | MaskConstOffset,
     ShaderStage::Fragment,
     {S, S, S, S, ConstS, ConstS}},
    // A fetch from a shadow texture still yields four components.
    {"FetchShadowTexture",
     T2D | Shadow,
     TextureFlags::IntCoords | TextureFlags::LodLevel,
     0,
     spv::Op::OpImageFetch,
     MaskLod,
     ShaderStage::Fragment,
     {S, S, F, S}},
    // Offsets computed at run time: a gather takes the Offset operand, a fetch adds them.
    {"ComputedGatherOffset",
     T2D,
     TextureFlags::Gather | TextureFlags::Offset,
     2,
     spv::Op::OpImageGather,
     MaskOffset,
     ShaderStage::Fragment,
     {S, S, ConstS}},
    {"ComputedFetchOffset",
     T2D | Array,
     TextureFlags::IntCoords | TextureFlags::LodLevel | TextureFlags::Offset,
     0,
     spv::Op::OpImageFetch,
     MaskLod,
     ShaderStage::Fragment,
     {S, S, S, S, S, S}},
};

// The case name becomes the test suffix, so names must be unique and limited to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, InstGenSampleTest, ::testing::ValuesIn(SampleCases),
                         [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.Name); });

TEST_F(InstGenTextureTest, ComponentMaskNarrowsTheResult) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D);
    // Bit n of the mask keeps component n. 0b1010 keeps 1 and 3, which takes a shuffle; 0b0100
    // keeps 2 alone, which takes a plain extract. The locals assigned below have the matching
    // widths, two floats and one.
    AstTextureOperation* yw = Tex(Instruction::TextureSample, T2D, None, 1, 0b1010, Floats(2));
    AstTextureOperation* z = Tex(Instruction::TextureSample, T2D, None, 1, 0b0100, Floats(2));
    Fill(Main(), {Assign(Local(F | Vec2), yw), Assign(Local(F), z)});
    SpvModule module = GenerateValid();

    const SpvInstruction& shuffle = Only(module, spv::Op::OpVectorShuffle);
    // The result type, result id and two input vectors fill words 0 to 3, so the component
    // literals start at word 4.
    EXPECT_EQ(std::vector<std::uint32_t>(shuffle.Words.begin() + 4, shuffle.Words.end()),
              (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(ComponentsOf(module, shuffle.Word(0)), 2u);
    const SpvInstruction& extract = Only(module, spv::Op::OpCompositeExtract);
    // Word 2 of the extract is the composite and word 3 the literal index, here 2 for z.
    EXPECT_EQ(extract.Word(3), 2u);
    EXPECT_EQ(TypeOpcode(module, extract.Word(0)), spv::Op::OpTypeFloat);
}

// Follows the ids from the converted layer through the coordinate vector, the NaN test and the
// select into the sample, so the order of these steps is checked along with their presence.
TEST_F(InstGenTextureTest, NanCoordinatesAreReplacedByZeroAndTheArrayLayerIsConverted) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D | Array);
    AstOperand* layer = Local(S);
    Fill(Main(), {Assign(Local(F | Vec4),
                         Tex(Instruction::TextureSample, T2D | Array, None, 1, 0xF, {Local(F), Local(F), layer}))});
    SpvModule module = GenerateValid();

    // The layer is an integer local but the coordinate vector is all floats, so it has to be
    // converted before it can join.
    const SpvInstruction& convert = Only(module, spv::Op::OpConvertSToF);
    const SpvInstruction& construct = Only(module, spv::Op::OpCompositeConstruct);
    // The constituents start at word 2, so word 4 is the third one: the layer comes after x and y.
    EXPECT_EQ(construct.Word(4), convert.Word(1));
    const SpvInstruction& isNan = Only(module, spv::Op::OpIsNan);
    EXPECT_EQ(isNan.Word(2), construct.Word(1));
    // The NaN test runs on the whole vector at once and gives one boolean per component, so a
    // single NaN coordinate doesn't clear the other two.
    EXPECT_EQ(ComponentsOf(module, isNan.Word(0)), 3u);
    const SpvInstruction& select = Only(module, spv::Op::OpSelect);
    // OpSelect holds the condition in word 2, the value for true in word 3 and the value for false
    // in word 4. A NaN component thus takes the zero and the rest keep their value.
    EXPECT_EQ(select.Word(2), isNan.Word(1));
    EXPECT_EQ(select.Word(4), construct.Word(1));
    const SpvInstruction* zero = module.Def(select.Word(3));
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(zero->Opcode, spv::Op::OpConstantComposite);
    // Word 2 is the first constituent of the constant vector; its bits are 0, which is 0.0f.
    EXPECT_EQ(module.ConstantValue(zero->Word(2)), 0u);
    // Word 3 is the coordinate. It must be the guarded vector, not the one that was constructed
    // first.
    EXPECT_EQ(Only(module, spv::Op::OpImageSampleImplicitLod).Word(3), select.Word(1));
}

// Puts an arrayed and a plain shadow sample into one shader, so the exact instruction counts show
// that only the arrayed one has its reference rewritten.
TEST_F(InstGenTextureTest, ArrayedShadowReferencesAreSnappedTo16Bits) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, Cube | Array | Shadow);
    AddTexture(2, T2D | Shadow);
    AstOperand* arrayRef = Local(F);
    AstOperand* plainRef = Local(F);
    Fill(Main(),
         {Assign(Local(F), Tex(Instruction::TextureSample, Cube | Array | Shadow, None, 1, 1,
                               {Local(F), Local(F), Local(F), Local(S), arrayRef})),
          Assign(Local(F), Tex(Instruction::TextureSample, T2D | Shadow, None, 2, 1, {Local(F), Local(F), plainRef}))});
    SpvModule module = GenerateValid();

    std::vector<std::string> code = module.CodeOpcodes();
    auto clamp = std::find(code.begin(), code.end(), "ExtInst");
    ASSERT_NE(clamp, code.end());
    // Starting at the first extended instruction, the six opcodes must be adjacent, with the
    // arrayed sample directly after the arithmetic on its reference.
    EXPECT_EQ(std::vector<std::string>(clamp, clamp + 6),
              (std::vector<std::string>{"ExtInst", "FMul", "FAdd", "ExtInst", "FMul", "ImageSampleDrefImplicitLod"}));
    std::vector<const SpvInstruction*> muls = module.All(spv::Op::OpFMul);
    ASSERT_EQ(muls.size(), 2u);
    // The reference is scaled up to the 16-bit range of 0 to 65535.
    EXPECT_EQ(std::bit_cast<float>(module.ConstantValue(muls[0]->Word(3))), 65535.0f);
    // The bit pattern of the float nearest to 1/65535, which scales the value back. Comparing bits
    // instead of a decimal literal catches a constant that is off by one unit in the last place.
    EXPECT_EQ(module.ConstantValue(muls[1]->Word(3)), 0x37800080u);
    for (const SpvInstruction* mul : muls) {
        EXPECT_FALSE(module.Decoration(mul->Word(1), spv::Decoration::NoContraction).has_value());
    }
    // The plain 2D shadow sample compares with its reference as it is.
    std::vector<const SpvInstruction*> samples = module.All(spv::Op::OpImageSampleDrefImplicitLod);
    ASSERT_EQ(samples.size(), 2u);
    // Samples are listed in code order, so the first is the arrayed one. Its reference, word 4,
    // must be the result of the last multiplication.
    EXPECT_EQ(samples[0]->Word(4), muls[1]->Word(1));
    // Both extended instructions belong to the arrayed reference, so the plain sample adds none.
    EXPECT_EQ(module.Count(spv::Op::OpExtInst), 2u);
}

// An arrayed 2D shadow sample with an explicit level branches between a single sample and a filter
// that reads many texels. The table above shows the neighbouring shapes that stay a single sample:
// a cube array, or a 2D array with a constant offset or with derivatives.
TEST_F(InstGenTextureTest, ShadowArrayAtExplicitLevelGoesThroughTheSoftShadowFilter) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D | Array | Shadow);
    AstOperand* lod = Local(F);
    Fill(Main(), {Assign(Local(F), Tex(Instruction::TextureSample, T2D | Array | Shadow, TextureFlags::LodLevel, 1, 1,
                                       {Local(F), Local(F), Local(S), Local(F), lod}))});
    SpvModule module = GenerateValid();

    // support_buffer.pcss, member 9.
    const SpvInstruction& chain = Only(module, spv::Op::OpAccessChain);
    // The base pointer is word 2 of the access chain and the first member index is word 3.
    EXPECT_EQ(chain.Word(2), module.IdNamed("support_buffer"));
    EXPECT_EQ(module.ConstantValue(chain.Word(3)), 9u);

    // Fallback first, then the filter, joined by a phi.
    const SpvInstruction& merge = Only(module, spv::Op::OpSelectionMerge);
    const SpvInstruction& branch = Only(module, spv::Op::OpBranchConditional);
    const SpvInstruction& phi = Only(module, spv::Op::OpPhi);
    // A phi lists value and parent block in pairs from word 2 on, and the branch has its true and
    // false targets in words 1 and 2. The first pair is therefore the filter, taken when the
    // condition holds, and the second the fallback. Because the parents are the branch targets
    // themselves, each arm must stay a single block.
    EXPECT_EQ(phi.Word(3), branch.Word(1));
    EXPECT_EQ(phi.Word(5), branch.Word(2));
    EXPECT_EQ(module.Count(spv::Op::OpImageFetch), 8u);
    std::vector<const SpvInstruction*> samples = module.All(spv::Op::OpImageSampleDrefExplicitLod);
    // One sample for the fallback and eight for the filter. The fallback block is emitted first,
    // so samples[0] is its value in the phi.
    ASSERT_EQ(samples.size(), 9u);
    EXPECT_EQ(phi.Word(4), samples[0]->Word(1));
    for (const SpvInstruction* sample : samples) {
        EXPECT_EQ(sample->Word(5), MaskLod);
    }
    std::vector<std::string> code = module.CodeOpcodes();
    // Reduces the code to the opcodes of interest and folds neighbouring repeats, so eight fetches
    // in a row count as one entry. Labels with no listed opcode between them fold as well. The
    // expected list then shows that the filter does its fetches before its samples.
    std::vector<std::string> labels;
    for (const std::string& op : code) {
        if (op == "Label" || op == "ImageSampleDrefExplicitLod" || op == "ImageFetch" || op == "Phi") {
            if (labels.empty() || labels.back() != op) {
                labels.push_back(op);
            }
        }
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Label", "ImageSampleDrefExplicitLod", "Label", "ImageFetch",
                                                "ImageSampleDrefExplicitLod", "Label", "Phi"}));
    (void)merge;
    // The filter's arithmetic is never contracted.
    for (const SpvInstruction* mul : module.All(spv::Op::OpFMul)) {
        EXPECT_FALSE(module.Decoration(mul->Word(1), spv::Decoration::NoContraction).has_value());
    }
}

// SPIR-V requires the result of OpSampledImage to be used in the block that creates it, so one
// combination can't serve both arms of the branch. The test pins the number at three.
TEST_F(InstGenTextureTest, SoftShadowFilterWithSeparateSamplerCombinesInEveryBlock) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D | Array | Shadow, 1, true);
    AddTexture(2, SamplerType::None);
    Fill(Main(), {Assign(Local(F), Tex(Instruction::TextureSample, T2D | Array | Shadow, TextureFlags::LodLevel, 1, 1,
                                       {Local(F), Local(F), Local(S), Local(F), Local(F)}, 2))});
    SpvModule module = GenerateValid();
    EXPECT_EQ(module.Count(spv::Op::OpSampledImage), 3u);
    EXPECT_EQ(module.Count(spv::Op::OpPhi), 1u);
}

// The ConstOffsets operand accepts only constants, so computed offsets are split into one gather
// per x/y pair, each with a single Offset operand. GatherOffsets in the table is the constant
// counterpart, which needs just one gather.
TEST_F(InstGenTextureTest, ComputedGatherOffsetsGatherOncePerTexel) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D);
    std::vector<IAstNode*> sources = Floats(2);
    // Eight integers make four x/y pairs. The gather component comes after them as the last
    // source.
    for (std::int32_t i = 0; i < 8; i++) {
        sources.push_back(Local(S));
    }
    sources.push_back(Const(0));
    Fill(Main(), {Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D,
                                              TextureFlags::Gather | TextureFlags::Offsets, 1, 0xF, sources))});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> gathers = module.All(spv::Op::OpImageGather);
    ASSERT_EQ(gathers.size(), 4u);
    std::vector<const SpvInstruction*> extracts = module.All(spv::Op::OpCompositeExtract);
    ASSERT_EQ(extracts.size(), 4u);
    // Result component i comes from gather i at index i, so the order of the offset pairs decides
    // the order of the texels in the result.
    for (std::size_t i = 0; i < 4; i++) {
        EXPECT_EQ(gathers[i]->Word(5), MaskOffset);
        EXPECT_EQ(extracts[i]->Word(2), gathers[i]->Word(1));
        EXPECT_EQ(extracts[i]->Word(3), i);
    }
}

// With the texture and the sampler registered apart, the shader must load both and join them
// before sampling.
TEST_F(InstGenTextureTest, SeparateSamplerIsCombinedWithTheTexture) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D, 1, true);
    AddTexture(2, SamplerType::None);
    Fill(Main(), {Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D, None, 1, 0xF, Floats(2), 2))});
    SpvModule module = GenerateValid();

    const SpvInstruction& combined = Only(module, spv::Op::OpSampledImage);
    EXPECT_EQ(TypeOpcode(module, combined.Word(0)), spv::Op::OpTypeSampledImage);
    std::vector<const SpvInstruction*> loads = module.All(spv::Op::OpLoad);
    std::vector<spv::Op> loaded;
    // The type of each load is looked up because the module may load other values too; the check
    // needs only one image and one sampler among them.
    for (const SpvInstruction* load : loads) {
        loaded.push_back(TypeOpcode(module, load->Word(0)));
    }
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), spv::Op::OpTypeImage), loaded.end());
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), spv::Op::OpTypeSampler), loaded.end());
    // Word 2 is the sampled image, which must be the combined value.
    EXPECT_EQ(Only(module, spv::Op::OpImageSampleImplicitLod).Word(2), combined.Word(1));
}

struct IndexingCase {
    const char* Name;
    bool DescriptorIndexing;
    bool Separate;
    // Expected number of NonUniform decorations in the module, which holds two identical samples.
    // Combined expects 2 * 2 = 4, for the access chain and the load of each sample.
    std::size_t NonUniform;
};

void PrintTo(const IndexingCase& c, std::ostream* os) {
    *os << c.Name;
}

class InstGenIndexingTest : public InstGenTextureTest, public ::testing::WithParamInterface<IndexingCase> {};

// Samples from descriptor arrays with indices known only at run time, once with a combined texture
// and otherwise with separate arrays of textures and samplers.
TEST_P(InstGenIndexingTest, IndexedTexturesAreNonUniformOnlyWithDescriptorIndexing) {
    const IndexingCase& c = GetParam();
    // Must be set before the module is generated, since it decides on the decorations, the
    // capability and the extension.
    descriptorIndexing = c.DescriptorIndexing;
    UseGraphics(ShaderStage::Fragment);
    // A length above 1 makes the binding an array, so the operation takes an index as its first
    // source.
    AddTexture(1, T2D, 8, c.Separate);
    if (c.Separate) {
        AddTexture(2, SamplerType::None, 4);
    }
    // The texture index comes first, then the sampler index if there is one, then the coordinates.
    std::vector<IAstNode*> sources{Local(S)};
    if (c.Separate) {
        sources.push_back(Local(S));
    }
    sources.push_back(Local(F));
    sources.push_back(Local(F));
    // The same sample appears twice so that the counts show what is repeated per use (chains,
    // loads, decorations) and what is declared once for the module (capability and extension).
    Fill(Main(),
         {Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D, None, 1, 0xF, sources, c.Separate ? 2 : -1)),
          Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D, None, 1, 0xF, sources, c.Separate ? 2 : -1))});
    SpvModule module = GenerateValid();

    std::size_t decorated = 0;
    for (const SpvInstruction* decoration : module.All(spv::Op::OpDecorate)) {
        // OpDecorate holds the target id in word 0 and the decoration in word 1.
        decorated += decoration->Word(1) == static_cast<std::uint32_t>(spv::Decoration::NonUniform) ? 1 : 0;
    }
    EXPECT_EQ(decorated, c.NonUniform);
    std::vector<std::string> extensions = module.Extensions();
    EXPECT_EQ(std::count(extensions.begin(), extensions.end(), "SPV_EXT_descriptor_indexing"),
              c.DescriptorIndexing ? 1 : 0);
    std::vector<spv::Capability> capabilities = module.Capabilities();
    EXPECT_EQ(std::count(capabilities.begin(), capabilities.end(), spv::Capability::ShaderNonUniform),
              c.DescriptorIndexing ? 1 : 0);
    // Each sample needs one chain into the texture array and, with separate samplers, another into
    // the sampler array: 2 * 1 or 2 * 2. Descriptor indexing doesn't change this.
    EXPECT_EQ(module.Count(spv::Op::OpAccessChain), c.Separate ? 4u : 2u);
}

const IndexingCase IndexingCases[] = {
    {"Combined", true, false, 4},
    // Texture chain and load, sampler chain and load, the combination; twice.
    {"Separate", true, true, 10},
    {"WithoutDescriptorIndexing", false, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, InstGenIndexingTest, ::testing::ValuesIn(IndexingCases),
                         [](const ::testing::TestParamInfo<IndexingCase>& info) {
                             return std::string(info.param.Name);
                         });

// The operation asks for binding 5 while only binding 1 is registered. The lookup uses set and
// binding together, and the message names both.
TEST_F(InstGenTextureTest, MissingTextureOrSourcesFail) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D);
    AstOperation* unknown = Tex(Instruction::TextureSample, T2D, None, 5, 0xF, Floats(2));
    Fill(Main(), {Assign(Local(F | Vec4), unknown)});
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }),
              "KeyNotFoundException: The given key 'SetBindingPair { SetIndex = 0, Binding = 5 }' was not present in "
              "the dictionary.");
}

// One offset is a local and the other a constant, so a single computed offset is enough for the
// refusal. The same kind of source is accepted for a gather or a fetch, as ComputedGatherOffset
// and ComputedFetchOffset show.
TEST_F(InstGenTextureTest, ComputedOffsetOfAFilteredSampleIsRefused) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D);
    Fill(Main(), {Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D, TextureFlags::Offset, 1, 0xF,
                                              {Local(F), Local(F), Local(S), Const(1)}))});
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }),
              "NotImplementedException: Texture offsets that are not constant are only supported by gathers and "
              "fetches.");
}

// LodLevel asks for a level after the two coordinates, but the list ends there, so reading the
// third source goes out of range. The failure must be an exception and not a read past the list.
TEST_F(InstGenTextureTest, TooFewSourcesFailWithAnIndexError) {
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D);
    Fill(Main(),
         {Assign(Local(F | Vec4), Tex(Instruction::TextureSample, T2D, TextureFlags::LodLevel, 1, 0xF, Floats(2)))});
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

} // namespace
