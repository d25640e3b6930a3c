/*
 * Checks the types, variables, decorations and capabilities that are declared before any function
 * body. A test chooses a stage, registers resources in the properties or inputs and outputs in the
 * program info, generates a module and reads the result back by name, id or decoration. Where the
 * lookup maps matter rather than the words, the declaration step is run directly on a new context
 * and the maps are inspected. Properties and info keep what was added to them for the whole test,
 * so tests that run several configurations reset them in between.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"

#include <algorithm>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::CodeGen::Spirv::Declarations;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

using Cap = spv::Capability;
using Dec = spv::Decoration;
using Words = std::vector<std::uint32_t>;

class DeclarationsTest : public SpirvTests::SpirvGeneratorTest {
protected:
    static bool Has(const std::vector<Cap>& capabilities, Cap capability) {
        return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
    }
    // Comparing the count with 1 proves more than presence: a capability needed by several
    // resources must still be declared only once.
    static std::size_t CountOf(const std::vector<Cap>& capabilities, Cap capability) {
        return static_cast<std::size_t>(std::count(capabilities.begin(), capabilities.end(), capability));
    }

    // The structure a buffer variable's pointer points at.
    static const SpvInstruction* BlockOf(const SpvModule& module, const std::string& name) {
        // An unknown name gives id 0. This is an EXPECT because ASSERT can only be used in
        // functions returning void, so the lookup continues after a failure and callers check the
        // result for null where they need to.
        std::uint32_t variable = module.IdNamed(name);
        EXPECT_NE(variable, 0u) << name;
        return module.Def(module.PointeeType(variable));
    }

    static std::vector<std::uint32_t> MemberOffsets(const SpvModule& module, const SpvInstruction& structType) {
        std::vector<std::uint32_t> offsets;
        // Word 0 is the structure's own id and each later word is a member type. A structure of
        // three members has four words, so the loop visits members 0 to 2.
        for (std::uint32_t member = 0; member + 1 < structType.Words.size(); member++) {
            auto offset = module.MemberDecoration(structType.Word(0), member, Dec::Offset);
            // A member without exactly one offset word yields 0xFFFFFFFF, which no expected layout
            // contains, so a missing decoration shows up as a mismatch rather than a shorter list.
            offsets.push_back(offset && offset->size() == 1 ? (*offset)[0] : 0xFFFFFFFFu);
        }
        return offsets;
    }

    void AddTexture(const std::string& name, std::int32_t binding, SamplerType type, std::int32_t arrayLength = 1,
                    bool separate = false) {
        // The resource goes into set 0 with an unknown format, since sampled textures are declared
        // without one.
        properties.AddOrUpdateTexture(TextureDefinition(name, 0, binding, arrayLength, separate, type,
                                                        TextureFormat::Unknown, TextureUsageFlags::None));
    }

    void AddImage(const std::string& name, std::int32_t binding, SamplerType type, TextureFormat format,
                  TextureUsageFlags flags = TextureUsageFlags::None, std::int32_t arrayLength = 1) {
        properties.AddOrUpdateImage(TextureDefinition(name, 0, binding, arrayLength, false, type, format, flags));
    }

    // The variable declared for an input or output of the given built-in, 0 when none.
    static std::uint32_t BuiltInVariable(const SpvModule& module, spv::BuiltIn builtIn) {
        // Only decorations on whole ids are searched, not those on structure members. A built-in
        // that exists solely inside a per-vertex block is therefore reported as 0, which the
        // vertex test relies on for the position.
        for (const SpvInstruction* decoration : module.All(spv::Op::OpDecorate)) {
            if (static_cast<Dec>(decoration->Word(1)) == Dec::BuiltIn &&
                decoration->Word(2) == static_cast<std::uint32_t>(builtIn)) {
                return decoration->Word(0);
            }
        }
        return 0;
    }

    // Input or output variables with a Location, in declaration order.
    static std::vector<std::uint32_t> LocatedVariables(const SpvModule& module) {
        std::vector<std::uint32_t> variables;
        // The words of a variable are its pointer type, its own id and its storage class.
        // Built-ins and blocks have no location and drop out, so tests can index the result by the
        // order in which located variables were declared.
        for (const SpvInstruction* variable : module.All(spv::Op::OpVariable)) {
            if (module.Decoration(variable->Word(1), Dec::Location)) {
                variables.push_back(variable->Word(1));
            }
        }
        return variables;
    }
};

TEST_F(DeclarationsTest, SupportBufferIsABlockAtSetZeroBindingZeroWithItsLayout) {
    // Nothing has been registered, so the support buffer is declared regardless of what the
    // program uses.
    SpvModule module = GenerateValid();
    std::uint32_t variable = module.IdNamed("support_buffer");
    ASSERT_NE(variable, 0u);
    EXPECT_EQ(module.Decoration(variable, Dec::DescriptorSet), Words{0});
    EXPECT_EQ(module.Decoration(variable, Dec::Binding), Words{0});
    EXPECT_EQ(module.StorageClassOf(variable), spv::StorageClass::Uniform);

    const SpvInstruction* block = module.Def(module.PointeeType(variable));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(module.Decoration(block->Word(0), Dec::Block), Words{});
    // Each array element is padded to 16 bytes, which explains the gaps. The second member starts
    // at 16 and has 8 elements, so the third is at 16 + 8 * 16 = 144. The sixth starts at 192 and
    // the seventh at 1360, which leaves room for 73 elements.
    EXPECT_EQ(MemberOffsets(module, *block), (Words{0, 16, 144, 160, 176, 192, 1360, 1376, 1392, 1408, 1424}));
    // "is_bgra" and "render_scale" are arrays with a 16-byte stride; the members carry no names.
    EXPECT_EQ(module.Decoration(block->Word(2), Dec::ArrayStride), Words{16});
    // Word 6 is the type of the sixth member, because word 0 holds the structure id.
    EXPECT_EQ(module.Decoration(block->Word(6), Dec::ArrayStride), Words{16});
    EXPECT_EQ(module.Count(spv::Op::OpMemberName), 0u);
}

TEST_F(DeclarationsTest, ConstantAndStorageBuffersHaveTheirLayouts) {
    StructureType cbuf{
        StructureField(AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, "data", 4096)};
    // Length 0 marks an array without a fixed size, which becomes a runtime array.
    StructureType sbuf{StructureField(AggregateType::U32 | AggregateType::Array, "data", 0)};
    properties.AddOrUpdateConstantBuffer(BufferDefinition("cp_c1", 0, 1, BufferPacking::Std140, cbuf));
    properties.AddOrUpdateConstantBuffer(BufferDefinition("cp_c2", 0, 2, BufferPacking::Std140, cbuf));
    properties.AddOrUpdateStorageBuffer(BufferDefinition("cp_s0", 0, 3, BufferPacking::Std430, sbuf));
    SpvModule module = GenerateValid();

    const SpvInstruction* c1 = BlockOf(module, "cp_c1");
    const SpvInstruction* c2 = BlockOf(module, "cp_c2");
    ASSERT_NE(c1, nullptr);
    // Equal layouts share one structure, decorated once; each buffer has its own variable.
    EXPECT_EQ(c1->Word(0), c2->Word(0));
    EXPECT_EQ(module.DecorationCount(c1->Word(0), Dec::Block), 1u);
    EXPECT_EQ(MemberOffsets(module, *c1), Words{0});
    const SpvInstruction* array = module.Def(c1->Word(1));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Opcode, spv::Op::OpTypeArray);
    EXPECT_EQ(module.ConstantValue(array->Word(2)), 4096u);
    EXPECT_EQ(module.Def(array->Word(1))->Opcode, spv::Op::OpTypeVector);
    EXPECT_EQ(module.Decoration(array->Word(0), Dec::ArrayStride), Words{16});
    EXPECT_EQ(module.Decoration(module.IdNamed("cp_c2"), Dec::Binding), Words{2});

    const SpvInstruction* s0 = BlockOf(module, "cp_s0");
    ASSERT_NE(s0, nullptr);
    // Constant and storage buffers both live in the Uniform storage class here, so the decoration
    // is the only thing that tells them apart: Block for constant buffers, BufferBlock for storage
    // buffers. Carrying both would be contradictory.
    EXPECT_EQ(module.Decoration(s0->Word(0), Dec::BufferBlock), Words{});
    EXPECT_FALSE(module.Decoration(s0->Word(0), Dec::Block));
    EXPECT_EQ(module.StorageClassOf(module.IdNamed("cp_s0")), spv::StorageClass::Uniform);
    const SpvInstruction* runtimeArray = module.Def(s0->Word(1));
    ASSERT_NE(runtimeArray, nullptr);
    EXPECT_EQ(runtimeArray->Opcode, spv::Op::OpTypeRuntimeArray);
    // The std430 stride of a 32-bit integer is its size, 4 bytes, where std140 would round it up
    // to 16.
    EXPECT_EQ(module.Decoration(runtimeArray->Word(0), Dec::ArrayStride), Words{4});
}

TEST_F(DeclarationsTest, MembersFollowEachOtherInMultiplesOfTheAlignment) {
    StructureType type{StructureField(AggregateType::FP32, "a"),
                       StructureField(AggregateType::FP32 | AggregateType::Vector4, "b"),
                       StructureField(AggregateType::S32, "c")};
    // The last member is unsigned here and signed above, so the two are different structure types.
    // Identical ones would share a single structure, which could not hold the offsets of both
    // packings.
    StructureType other{StructureField(AggregateType::FP32, "a"),
                        StructureField(AggregateType::FP32 | AggregateType::Vector4, "b"),
                        StructureField(AggregateType::U32, "c")};
    properties.AddOrUpdateConstantBuffer(BufferDefinition("std140", 0, 1, BufferPacking::Std140, type));
    SpvModule module = GenerateValid();
    // The float ends at 4, the vector needs a multiple of 16 and moves to 16, and the integer
    // follows it at 32.
    EXPECT_EQ(MemberOffsets(module, *BlockOf(module, "std140")), (Words{0, 16, 32}));

    // The rule packs std430 members tightly, a vector straddling 16 bytes included (storage
    // buffers of this system have a single array member, where that never arises).
    properties.AddOrUpdateStorageBuffer(BufferDefinition("std430", 0, 2, BufferPacking::Std430, other));
    // The vector covers bytes 4 to 20 and so crosses a 16-byte boundary, which the standard block
    // layout rules reject. The module is therefore parsed without going through GenerateValid.
    module = SpvModule(Generate());
    // With tight packing the vector follows the float at 4 and the integer follows the vector at 4
    // + 16 = 20.
    EXPECT_EQ(MemberOffsets(module, *BlockOf(module, "std430")), (Words{0, 4, 20}));
}

TEST_F(DeclarationsTest, DescriptorSetFollowsTheTargetApiWhileTheMapsKeepTheDefinitionsSet) {
    properties.AddOrUpdateTexture(TextureDefinition("tex", 2, 5, 1, false, SamplerType::Texture2D,
                                                    TextureFormat::Unknown, TextureUsageFlags::None));
    for (auto api : {Translation::TargetGraphicsApi::Vulkan, Translation::TargetGraphicsApi::OpenGL}) {
        targetApi = api;
        // Each pass starts from an empty program info, so nothing from the previous API carries
        // over.
        info = StructuredProgramInfo();
        SpvModule module = GenerateValid();
        // OpenGL has no descriptor sets, so everything is declared in set 0 there. The binding is
        // the same for both.
        std::uint32_t expected = api == Translation::TargetGraphicsApi::Vulkan ? 2 : 0;
        EXPECT_EQ(module.Decoration(module.IdNamed("tex"), Dec::DescriptorSet), Words{expected});
        EXPECT_EQ(module.Decoration(module.IdNamed("tex"), Dec::Binding), Words{5});

        auto holder = MakeContext();
        Declarations::DeclareAll(holder->Context, info);
        // Code generation looks a texture up by the set and binding of its definition. The key
        // stays (2, 5) under both APIs, even where the emitted set is 0.
        EXPECT_TRUE(holder->Context.Samplers.contains(SetBindingPair(2, 5)));
    }
}

TEST_F(DeclarationsTest, MemoriesArePrivateAndWorkgroupArraysWithoutNames) {
    // 8 words: the same array type as the support buffer's "is_bgra", which carries a stride.
    std::int32_t local =
        properties.AddLocalMemory(MemoryDefinition("local_memory", AggregateType::U32 | AggregateType::Array, 8));
    std::int32_t shared =
        properties.AddSharedMemory(MemoryDefinition("shared_memory", AggregateType::U32 | AggregateType::Array, 256));

    auto holder = MakeContext();
    Declarations::DeclareAll(holder->Context, info);
    // The maps are keyed by the ids returned when the memories were added, and a lookup returns
    // null for a missing key.
    ASSERT_NE(holder->Context.LocalMemories.find(local), nullptr);
    ASSERT_NE(holder->Context.SharedMemories.find(shared), nullptr);

    info = StructuredProgramInfo();
    // Array types are shared when they are equal, so a memory of 8 words could end up with the
    // decorated type of the support buffer's array. Passing validation shows that the stride does
    // not get in the way.
    SpvModule module = GenerateValid();
    EXPECT_EQ(module.IdNamed("local_memory"), 0u);
    EXPECT_EQ(module.IdNamed("shared_memory"), 0u);
    std::size_t privateArrays = 0;
    std::size_t workgroupArrays = 0;
    for (const SpvInstruction* variable : module.All(spv::Op::OpVariable)) {
        const SpvInstruction* array = module.Def(module.PointeeType(variable->Word(1)));
        // The support buffer points at a structure and other variables may point at scalars, so
        // anything that is not a sized array is skipped.
        if (array == nullptr || array->Opcode != spv::Op::OpTypeArray) {
            continue;
        }
        auto storage = static_cast<spv::StorageClass>(variable->Word(2));
        // Without names, a memory can only be recognised by its storage class and length: Private
        // with 8 elements for the local one, Workgroup with 256 for the shared one.
        if (storage == spv::StorageClass::Private && module.ConstantValue(array->Word(2)) == 8) {
            privateArrays++;
        } else if (storage == spv::StorageClass::Workgroup && module.ConstantValue(array->Word(2)) == 256) {
            workgroupArrays++;
        }
    }
    EXPECT_EQ(privateArrays, 1u);
    EXPECT_EQ(workgroupArrays, 1u);
}

TEST_F(DeclarationsTest, TexturesOfEveryKindValidate) {
    AddTexture("t1d", 1, SamplerType::Texture1D);
    AddTexture("tbuf", 2, SamplerType::TextureBuffer);
    AddTexture("t2d", 3, SamplerType::Texture2D);
    AddTexture("t3d", 4, SamplerType::Texture3D);
    AddTexture("tcube", 5, SamplerType::TextureCube);
    AddTexture("t2darray", 6, SamplerType::Texture2D | SamplerType::Array);
    AddTexture("tcubearray", 7, SamplerType::TextureCube | SamplerType::Array);
    AddTexture("t2dshadow", 8, SamplerType::Texture2D | SamplerType::Shadow);
    AddTexture("t2dms", 9, SamplerType::Texture2D | SamplerType::Multisample);
    AddTexture("tarray4", 10, SamplerType::Texture2D, 4);
    AddTexture("tsingle", 14, SamplerType::Texture2D | SamplerType::Array, 1);
    AddTexture("separate", 15, SamplerType::Texture2D, 1, true);
    AddTexture("sampler", 16, SamplerType::None);
    SpvModule module = GenerateValid();

    std::vector<Cap> capabilities = module.Capabilities();
    EXPECT_EQ(CountOf(capabilities, Cap::Sampled1D), 1u);
    EXPECT_EQ(CountOf(capabilities, Cap::SampledCubeArray), 1u);

    // A variable's type is a pointer, so what the texture really is has to be read from the type
    // it points at.
    auto elementOf = [&](const std::string& name) { return module.Def(module.PointeeType(module.IdNamed(name))); };
    EXPECT_EQ(elementOf("t2d")->Opcode, spv::Op::OpTypeSampledImage);
    EXPECT_EQ(elementOf("tarray4")->Opcode, spv::Op::OpTypeArray);
    EXPECT_EQ(module.ConstantValue(elementOf("tarray4")->Word(2)), 4u);
    // An array of length 1 is a single texture.
    EXPECT_EQ(elementOf("tsingle")->Opcode, spv::Op::OpTypeSampledImage);
    // A separate texture is a plain image without a sampler, and the type None is the opposite: a
    // sampler without an image.
    EXPECT_EQ(elementOf("separate")->Opcode, spv::Op::OpTypeImage);
    EXPECT_EQ(elementOf("sampler")->Opcode, spv::Op::OpTypeSampler);

    // Textures always sample floats: Dim, depth, arrayed, multisampled, sampled 1, format Unknown.
    const SpvInstruction* shadow = module.Def(elementOf("t2dshadow")->Word(1));
    EXPECT_EQ(module.Def(shadow->Word(1))->Opcode, spv::Op::OpTypeFloat);
    // The first two words, the type's id and the sampled type, are skipped. In the Dim field 1
    // means 2D, and the next 1 marks a depth image; the cube array below has Dim 3, no depth and
    // the arrayed flag set.
    EXPECT_EQ(Words(shadow->Words.begin() + 2, shadow->Words.end()), (Words{1, 1, 0, 0, 1, 0}));
    const SpvInstruction* cubeArray = module.Def(elementOf("tcubearray")->Word(1));
    EXPECT_EQ(Words(cubeArray->Words.begin() + 2, cubeArray->Words.end()), (Words{3, 0, 1, 0, 1, 0}));

    auto holder = MakeContext();
    Declarations::DeclareAll(holder->Context, info);
    // Only the array of 4 has to be indexed before it is used. The entry at binding 14 has length
    // 1, and its Array flag concerns the layers of the image, not the number of descriptors.
    EXPECT_TRUE(holder->Context.Samplers.find(SetBindingPair(0, 10))->IsIndexed);
    EXPECT_FALSE(holder->Context.Samplers.find(SetBindingPair(0, 14))->IsIndexed);
    // The full sampler type is kept, array flag included, so later code can tell the layered
    // texture from a plain 2D one.
    EXPECT_EQ(*holder->Context.SamplersTypes.find(SetBindingPair(0, 6)), SamplerType::Texture2D | SamplerType::Array);
}

TEST_F(DeclarationsTest, ImagesTakeTheirFormatsAndCapabilities) {
    AddImage("uimage", 1, SamplerType::Texture2D, TextureFormat::R32Uint, TextureUsageFlags::ImageStore);
    AddImage("stored1", 2, SamplerType::Texture2D, TextureFormat::Unknown, TextureUsageFlags::ImageStore);
    AddImage("stored2", 3, SamplerType::Texture3D, TextureFormat::Unknown,
             TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent);
    AddImage("image1d", 4, SamplerType::Texture1D, TextureFormat::R8G8B8A8Unorm);
    AddImage("imagebuf", 5, SamplerType::TextureBuffer, TextureFormat::R32Float);
    AddImage("cubearray", 6, SamplerType::TextureCube | SamplerType::Array, TextureFormat::R16G16B16A16Float);
    AddImage("ms", 7, SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::R32Sint);
    AddImage("msarray", 8, SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array,
             TextureFormat::R11G11B10Float);
    SpvModule module = GenerateValid();

    std::vector<Cap> capabilities = module.Capabilities();
    // Two images have no format, yet the capability is declared once. Nothing in the program reads
    // an image, so the matching read capability is absent.
    EXPECT_EQ(CountOf(capabilities, Cap::StorageImageWriteWithoutFormat), 1u);
    EXPECT_EQ(CountOf(capabilities, Cap::StorageImageReadWithoutFormat), 0u);
    EXPECT_TRUE(Has(capabilities, Cap::Image1D));
    EXPECT_TRUE(Has(capabilities, Cap::ImageCubeArray));
    EXPECT_TRUE(Has(capabilities, Cap::StorageImageMultisample));
    // This one is needed only when an image is both multisampled and arrayed, as the last image
    // is.
    EXPECT_TRUE(Has(capabilities, Cap::ImageMSArray));
    // R11fG11fB10f is beyond the formats of the Shader capability.
    EXPECT_EQ(CountOf(capabilities, Cap::StorageImageExtendedFormats), 1u);

    auto imageOf = [&](const std::string& name) { return module.Def(module.PointeeType(module.IdNamed(name))); };
    const SpvInstruction* uimage = imageOf("uimage");
    const SpvInstruction* sampledType = module.Def(uimage->Word(1));
    EXPECT_EQ(sampledType->Opcode, spv::Op::OpTypeInt);
    // Word 2 of an integer type is its signedness; 0 means unsigned, as the R32Uint format
    // requires.
    EXPECT_EQ(sampledType->Word(2), 0u);
    // In this field 1 stands for an image used with a sampler and 2 for a storage image.
    EXPECT_EQ(uimage->Word(6), 2u);
    EXPECT_EQ(static_cast<spv::ImageFormat>(uimage->Word(7)), spv::ImageFormat::R32ui);
    EXPECT_EQ(static_cast<spv::ImageFormat>(imageOf("msarray")->Word(7)), spv::ImageFormat::R11fG11fB10f);
    EXPECT_EQ(module.Decoration(module.IdNamed("stored2"), Dec::Coherent), Words{});
    // Coherence comes from each image's own usage flags, so the image declared without the flag
    // must not receive it.
    EXPECT_FALSE(module.Decoration(module.IdNamed("stored1"), Dec::Coherent));
}

// Hosts with typed loads bind integer images through views of their format: the sampled type must
// be that format's, while the declaration stays formatless.
TEST_F(DeclarationsTest, AnUndeclaredIntegerFormatSetsTheSampledTypeOnly) {
    // The last argument keeps the format in the definition but leaves it out of the declaration.
    // The format then decides only whether the image holds signed, unsigned or float values.
    properties.AddOrUpdateImage(TextureDefinition("uimage", 0, 1, 1, false, SamplerType::Texture2D,
                                                  TextureFormat::R32Uint, TextureUsageFlags::ImageStore, true));
    properties.AddOrUpdateImage(TextureDefinition("iimage", 0, 2, 1, false, SamplerType::Texture2D,
                                                  TextureFormat::R32G32Sint, TextureUsageFlags::None, true));
    SpvModule module = GenerateValid();

    auto imageOf = [&](const std::string& name) { return module.Def(module.PointeeType(module.IdNamed(name))); };
    for (const auto& [name, signedness] : {std::pair<std::string, std::uint32_t>{"uimage", 0u}, {"iimage", 1u}}) {
        SCOPED_TRACE(name);
        const SpvInstruction* image = imageOf(name);
        const SpvInstruction* sampledType = module.Def(image->Word(1));
        EXPECT_EQ(sampledType->Opcode, spv::Op::OpTypeInt);
        EXPECT_EQ(sampledType->Word(1), 32u);
        EXPECT_EQ(sampledType->Word(2), signedness);
        EXPECT_EQ(static_cast<spv::ImageFormat>(image->Word(7)), spv::ImageFormat::Unknown);
    }
    EXPECT_EQ(CountOf(module.Capabilities(), Cap::StorageImageWriteWithoutFormat), 1u);
    // R32G32Sint would need this capability if it were declared. As the declared format is
    // Unknown, only the capability for formatless writes remains.
    EXPECT_EQ(CountOf(module.Capabilities(), Cap::StorageImageExtendedFormats), 0u);
}

TEST_F(DeclarationsTest, AFormatlessImageThatIsReadNeedsTheReadCapability) {
    AddImage("loaded", 1, SamplerType::Texture2D, TextureFormat::Unknown);
    AddImage("typed", 2, SamplerType::Texture2D, TextureFormat::R32Float);
    AstOperand* coordinate = Const(0);
    std::vector<IAstNode*> sources{coordinate, Const(1)};
    // The load itself carries an unknown format and identifies its image by set 0 and the given
    // binding. Whether the read capability is needed must thus be decided from the image's
    // definition, not from the operation.
    auto makeLoad = [&](std::int32_t binding) {
        return IR::IrArena::New<AstTextureOperation>(Instruction::ImageLoad, SamplerType::Texture2D,
                                                     TextureFormat::Unknown, IR::TextureFlags::None, 0, binding, -1, -1,
                                                     1, AstOperation::Sources(sources.data(), sources.size()));
    };
    AstOperand* value = Local(AggregateType::FP32);

    // Only the typed image is read: no capability.
    Main()->Add(Assign(value, makeLoad(2)));
    {
        auto holder = MakeContext();
        Declarations::DeclareAll(holder->Context, info);
        // The tree contains a load, but from the image with a declared format. The capability
        // would be superfluous, even though a formatless image is declared next to it.
        EXPECT_FALSE(Has(SpvModule(holder->Context.Generate()).Capabilities(), Cap::StorageImageReadWithoutFormat));
    }

    // Reading the formatless one, even nested in a condition, needs it.
    Main()->Add(Fill(Block(AstBlockType::If, Op(Instruction::CompareEqual, {makeLoad(1), ConstF(0.0f)})), {}));
    // The first load is still in the tree, so both images are read now. The second load appears
    // only inside the condition of a block, so a search limited to assignments would miss it.
    auto holder = MakeContext();
    Declarations::DeclareAll(holder->Context, info);
    EXPECT_EQ(CountOf(SpvModule(holder->Context.Generate()).Capabilities(), Cap::StorageImageReadWithoutFormat), 1u);
}

TEST_F(DeclarationsTest, InvalidTextureAndImageTypesFail) {
    // The value 7 names no sampler type, so the cast produces one that the declaration cannot map.
    AddTexture("bad", 1, static_cast<SamplerType>(7));
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "InvalidOperationException: Invalid sampler type \"7\".");

    // The properties are replaced before each further case; otherwise the earlier bad definition
    // would fail first and hide the error under test.
    properties = ShaderProperties();
    // None is valid for a texture, where it declares a bare sampler, but an image always needs a
    // dimension.
    AddImage("bad", 1, SamplerType::None, TextureFormat::R32Float);
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "ArgumentException: Invalid sampler type \"None\".");

    properties = ShaderProperties();
    AddImage("bad", 1, SamplerType::Texture2D, static_cast<TextureFormat>(40));
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "ArgumentException: Invalid texture format \"40\".");
}

TEST_F(DeclarationsTest, PerVertexBlocksHaveTheirMembersAndBuiltIns) {
    // This stage reads per-vertex data from the previous stage and also writes its own, so both
    // blocks appear in one module.
    UseGraphics(ShaderStage::TessellationEvaluation);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> structs;
    // Both structures bear the same name, so a lookup by name could find only one of them; the
    // name instructions are walked instead.
    for (const SpvInstruction* name : module.All(spv::Op::OpName)) {
        if (name->String(1) == "gl_PerVertex") {
            structs.push_back(name->Word(0));
        }
    }
    // The input and the output block each have a structure of their own.
    ASSERT_EQ(structs.size(), 2u);
    EXPECT_NE(structs[0], structs[1]);
    for (std::uint32_t structId : structs) {
        EXPECT_EQ(module.MemberName(structId, 0), "gl_Position");
        EXPECT_EQ(module.MemberName(structId, 1), "gl_PointSize");
        EXPECT_EQ(module.MemberName(structId, 2), "gl_ClipDistance");
        EXPECT_EQ(module.MemberName(structId, 3), "gl_CullDistance");
        EXPECT_EQ(module.Decoration(structId, Dec::Block), Words{});
        EXPECT_EQ(module.MemberDecoration(structId, 0, Dec::BuiltIn), Words{0});
        EXPECT_EQ(module.MemberDecoration(structId, 0, Dec::Invariant), Words{});
        EXPECT_EQ(module.MemberDecoration(structId, 1, Dec::BuiltIn), Words{1});
        // The built-in numbers do not follow the member order: position is 0 and point size 1, but
        // clip distance is 3 and cull distance 4. Only the position is checked for Invariant,
        // which keeps it identical between shaders that compute it the same way.
        EXPECT_EQ(module.MemberDecoration(structId, 2, Dec::BuiltIn), Words{3});
        EXPECT_EQ(module.MemberDecoration(structId, 3, Dec::BuiltIn), Words{4});
    }

    // "gl_in" (32 vertices for tessellation) first, then the output block.
    std::vector<std::uint32_t> interface = module.EntryPointInterface();
    ASSERT_EQ(interface.size(), 2u);
    EXPECT_EQ(module.NameOf(interface[0]), "gl_in");
    const SpvInstruction* inputArray = module.Def(module.PointeeType(interface[0]));
    EXPECT_EQ(module.ConstantValue(inputArray->Word(2)), 32u);
    EXPECT_EQ(module.StorageClassOf(interface[1]), spv::StorageClass::Output);
}

TEST_F(DeclarationsTest, ComputeAndFragmentShadersHaveNoPerVertexBlock) {
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Fragment}) {
        if (stage == ShaderStage::Compute) {
            UseCompute();
        } else {
            UseGraphics(stage);
        }
        SpvModule module = GenerateValid();
        EXPECT_EQ(module.IdNamed("gl_PerVertex"), 0u);
        // No inputs or outputs were used, so the list is empty. The support buffer is still
        // declared, but uniform variables are not listed in the interface here.
        EXPECT_TRUE(module.EntryPointInterface().empty());
    }
}

TEST_F(DeclarationsTest, VertexAttributesTakeTheirTypesAndLocations) {
    // The attribute type is put into the graphics state before UseGraphics sets up the stage.
    graphicsState.AttributeTypes[2] = AttributeType::Sint;
    UseGraphics(ShaderStage::Vertex);
    UseIo(StorageKind::Input, IoVariable::UserDefined, 2);
    UseIo(StorageKind::Input, IoVariable::InstanceId);
    UseIo(StorageKind::Output, IoVariable::UserDefined, 5);
    UseIo(StorageKind::Output, IoVariable::Position);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> located = LocatedVariables(module);
    ASSERT_EQ(located.size(), 2u);
    EXPECT_EQ(module.Decoration(located[0], Dec::Location), Words{2});
    const SpvInstruction* inputType = module.Def(module.PointeeType(located[0]));
    EXPECT_EQ(inputType->Opcode, spv::Op::OpTypeVector);
    // The vector's component type is an integer with signedness 1, so attribute 2 follows the Sint
    // entry and not the float type of ordinary attributes.
    EXPECT_EQ(module.Def(inputType->Word(1))->Word(2), 1u);
    EXPECT_EQ(module.Decoration(located[1], Dec::Location), Words{5});
    EXPECT_EQ(module.StorageClassOf(located[1]), spv::StorageClass::Output);
    EXPECT_NE(BuiltInVariable(module, spv::BuiltIn::InstanceId), 0u);
    // Position lives in the per-vertex block only: no variable of its own.
    EXPECT_EQ(BuiltInVariable(module, spv::BuiltIn::Position), 0u);
    // Inputs first, then outputs, the per-vertex block last.
    std::vector<std::uint32_t> interface = module.EntryPointInterface();
    // The four entries are attribute 2, the instance id, output 5 and the per-vertex block. The
    // position was used too but adds no entry, as it is a member of that block.
    ASSERT_EQ(interface.size(), 4u);
    EXPECT_EQ(interface[0], located[0]);
    EXPECT_EQ(interface[2], located[1]);
    EXPECT_EQ(module.NameOf(module.PointeeType(interface[3])), "gl_PerVertex");
}

TEST_F(DeclarationsTest, FragmentInputsAreInterpolatedByTheirMaps) {
    UseGraphics(ShaderStage::Fragment);
    // UseGraphics sets every attribute to perspective; location 1 is flat, 2 without perspective.
    std::array<Translation::ImapPixelType, 32> imap{};
    imap[0] = Translation::ImapPixelType(Translation::PixelImap::Perspective, {}, {}, {});
    // The mode sits in the second component and the first is left empty. The location must still
    // come out flat, so the map cannot be judged by its first component alone.
    imap[1] = Translation::ImapPixelType({}, Translation::PixelImap::Flat, {}, {});
    imap[2] = Translation::ImapPixelType(Translation::PixelImap::NoPerspective, {}, {}, {});
    // These definitions replace the ones UseGraphics has just made, so this has to come after that
    // call.
    definitions = std::make_unique<Translation::ShaderDefinitions>(ShaderStage::Fragment, graphicsState, false, 1,
                                                                   OutputTopology::PointList, 1, imap, 0xF, false,
                                                                   false, true, 0, std::nullopt);
    for (std::int32_t location = 0; location < 3; location++) {
        UseIo(StorageKind::Input, IoVariable::UserDefined, location);
    }
    UseIo(StorageKind::Input, IoVariable::PrimitiveId);
    UseIo(StorageKind::Input, IoVariable::FrontFacing);
    UseIo(StorageKind::Input, IoVariable::FragmentCoord);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> located = LocatedVariables(module);
    ASSERT_EQ(located.size(), 3u);
    // Perspective interpolation is the default in SPIR-V and has no decoration, so it is
    // recognised by the absence of the other two.
    EXPECT_FALSE(module.Decoration(located[0], Dec::Flat));
    EXPECT_FALSE(module.Decoration(located[0], Dec::NoPerspective));
    EXPECT_TRUE(module.Decoration(located[1], Dec::Flat));
    EXPECT_TRUE(module.Decoration(located[2], Dec::NoPerspective));
    // Integer built-ins are flat; FrontFacing (a boolean) and FragCoord are not.
    EXPECT_TRUE(module.Decoration(BuiltInVariable(module, spv::BuiltIn::PrimitiveId), Dec::Flat));
    EXPECT_FALSE(module.Decoration(BuiltInVariable(module, spv::BuiltIn::FrontFacing), Dec::Flat));
    EXPECT_FALSE(module.Decoration(BuiltInVariable(module, spv::BuiltIn::FragCoord), Dec::Flat));
}

TEST_F(DeclarationsTest, DualSourceBlendingSharesTheFirstColourLocation) {
    for (bool dualSource : {true, false}) {
        SCOPED_TRACE(dualSource);
        graphicsState.DualSourceBlendEnable = dualSource;
        UseGraphics(ShaderStage::Fragment);
        // Uses accumulate in the program info. Without this reset the second pass would add its
        // outputs to those of the first.
        info = StructuredProgramInfo();
        // The locations are given out of order on purpose of the check that follows: variables
        // keep the order of use, while the dual-source pair is chosen by location.
        for (std::int32_t location : {3, 1, 2}) {
            UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, location);
        }
        SpvModule module = GenerateValid();

        std::vector<std::uint32_t> located = LocatedVariables(module);
        ASSERT_EQ(located.size(), 3u);
        if (dualSource) {
            // Location 3 is outside the pair and keeps its place without an index. The lowest used
            // location, 1, becomes index 0 of the pair, and the next one, 2, is moved to location
            // 1 with index 1.
            EXPECT_EQ(module.Decoration(located[0], Dec::Location), Words{3});
            EXPECT_FALSE(module.Decoration(located[0], Dec::Index));
            EXPECT_EQ(module.Decoration(located[1], Dec::Location), Words{1});
            EXPECT_EQ(module.Decoration(located[1], Dec::Index), Words{0});
            EXPECT_EQ(module.Decoration(located[2], Dec::Location), Words{1});
            EXPECT_EQ(module.Decoration(located[2], Dec::Index), Words{1});
        } else {
            // Without dual-source blending the third output keeps its own location 2, and no
            // output has an index.
            EXPECT_EQ(module.Decoration(located[2], Dec::Location), Words{2});
            for (std::uint32_t variable : located) {
                EXPECT_FALSE(module.Decoration(variable, Dec::Index));
            }
        }
    }
}

TEST_F(DeclarationsTest, PerVertexInputsAreArraysOfTheInputVertices) {
    // A triangle with adjacency has 6 vertices: 3 of its own and 3 from its neighbours. That is
    // the array length expected below.
    graphicsState.Topology = InputTopology::TrianglesAdjacency;
    UseGraphics(ShaderStage::Geometry);
    UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
    UseIo(StorageKind::Input, IoVariable::Layer);
    UseIo(StorageKind::Output, IoVariable::UserDefined, 0);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> located = LocatedVariables(module);
    ASSERT_EQ(located.size(), 2u);
    const SpvInstruction* inputArray = module.Def(module.PointeeType(located[0]));
    EXPECT_EQ(inputArray->Opcode, spv::Op::OpTypeArray);
    EXPECT_EQ(module.ConstantValue(inputArray->Word(2)), 6u);
    const SpvInstruction* layerArray = module.Def(module.PointeeType(BuiltInVariable(module, spv::BuiltIn::Layer)));
    // Built-in inputs are per vertex as well, so the layer is wrapped in the same array as the
    // user attribute.
    EXPECT_EQ(module.ConstantValue(layerArray->Word(2)), 6u);
    // A geometry shader writes one vertex at a time, so its outputs are not arrays.
    EXPECT_EQ(module.Def(module.PointeeType(located[1]))->Opcode, spv::Op::OpTypeVector);
}

TEST_F(DeclarationsTest, TessellationControlOutputsArePerVertexUnlessPerPatch) {
    // The 3 is the number of output vertices per patch. It gives the length of per-vertex outputs,
    // while inputs use the fixed maximum of 32.
    UseGraphics(ShaderStage::TessellationControl, 3);
    UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
    UseIo(StorageKind::Output, IoVariable::UserDefined, 1);
    UseIo(StorageKind::OutputPerPatch, IoVariable::UserDefined, 2);
    UseIo(StorageKind::OutputPerPatch, IoVariable::TessellationLevelOuter);
    UseIo(StorageKind::OutputPerPatch, IoVariable::TessellationLevelInner);
    UseIo(StorageKind::Input, IoVariable::InvocationId);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> located = LocatedVariables(module);
    ASSERT_EQ(located.size(), 3u);
    EXPECT_EQ(module.ConstantValue(module.Def(module.PointeeType(located[0]))->Word(2)), 32u);
    EXPECT_EQ(module.ConstantValue(module.Def(module.PointeeType(located[1]))->Word(2)), 3u);
    // A per-patch output exists once for the whole patch, so it is a plain vector and carries
    // Patch instead of an array dimension.
    EXPECT_EQ(module.Def(module.PointeeType(located[2]))->Opcode, spv::Op::OpTypeVector);
    EXPECT_TRUE(module.Decoration(located[2], Dec::Patch));
    EXPECT_FALSE(module.Decoration(located[1], Dec::Patch));
    std::uint32_t outer = BuiltInVariable(module, spv::BuiltIn::TessLevelOuter);
    EXPECT_TRUE(module.Decoration(outer, Dec::Patch));
    // The outer levels are an array of 4 even for patches with fewer edges, since the built-in has
    // a fixed size.
    EXPECT_EQ(module.ConstantValue(module.Def(module.PointeeType(outer))->Word(2)), 4u);
}

TEST_F(DeclarationsTest, TransformFeedbackOutputsAreSplitByCapturedComponents) {
    std::vector<Translation::TransformFeedbackOutput> table(128);
    // User attribute 1 fully (vec4); only component 2 of attribute 3.
    for (std::int32_t c = 0; c < 4; c++) {
        // The table has one entry per output component, with user attributes starting at 32 and
        // taking 4 entries each. Attribute 1 therefore fills entries 36 to 39, and component 2 of
        // attribute 3 is entry 32 + 12 + 2 = 46.
        table[static_cast<std::size_t>(32 + 4 * 1 + c)] = Translation::TransformFeedbackOutput(true, 1, 4 * c, 16);
    }
    table[32 + 4 * 3 + 2] = Translation::TransformFeedbackOutput(true, 0, 16, 32);
    UseGraphics(ShaderStage::Vertex, 1, OutputTopology::TriangleStrip, 3, false, table);
    UseIo(StorageKind::Output, IoVariable::UserDefined, 1);
    // A single captured component is used by its own number, because it becomes a variable of its
    // own. Attribute 1 is captured as a whole and is used without a component.
    UseIo(StorageKind::Output, IoVariable::UserDefined, 3, 2);
    SpvModule module = GenerateValid();

    std::vector<std::uint32_t> located = LocatedVariables(module);
    ASSERT_EQ(located.size(), 2u);
    const SpvInstruction* vector = module.Def(module.PointeeType(located[0]));
    EXPECT_EQ(vector->Opcode, spv::Op::OpTypeVector);
    EXPECT_EQ(vector->Word(2), 4u);
    // A variable covering the whole location starts at component 0, so it needs no Component
    // decoration.
    EXPECT_FALSE(module.Decoration(located[0], Dec::Component));

    EXPECT_EQ(module.Def(module.PointeeType(located[1]))->Opcode, spv::Op::OpTypeFloat);
    EXPECT_EQ(module.Decoration(located[1], Dec::Location), Words{3});
    // The scalar shares location 3 with whatever else is stored there, so it needs both the
    // location and the component to find its place.
    EXPECT_EQ(module.Decoration(located[1], Dec::Component), Words{2});
}

TEST_F(DeclarationsTest, PassthroughGeometryShaderMarksItsInputs) {
    graphicsState.Topology = InputTopology::Triangles;
    // The last argument turns on passthrough, where the inputs are forwarded to the output without
    // being copied by the shader.
    UseGraphics(ShaderStage::Geometry, 1, OutputTopology::TriangleStrip, 3, true);
    UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
    SpvModule module = SpvModule(Generate());

    EXPECT_TRUE(Has(module.Capabilities(), Cap::GeometryShaderPassthroughNV));
    std::vector<std::string> extensions = module.Extensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), "SPV_NV_geometry_shader_passthrough"), extensions.end());
    std::uint32_t glIn = module.IdNamed("gl_in");
    // The input block is an array with one element per vertex, so the structure is found one step
    // further down, as the array's element type.
    std::uint32_t inputStruct = module.Def(module.PointeeType(glIn))->Word(1);
    for (std::uint32_t member = 0; member < 4; member++) {
        EXPECT_TRUE(module.MemberDecoration(inputStruct, member, Dec::PassthroughNV));
    }
    // User attributes are separate variables outside the block, so they need a decoration of their
    // own to be forwarded.
    EXPECT_TRUE(module.Decoration(LocatedVariables(module)[0], Dec::PassthroughNV));
}

TEST_F(DeclarationsTest, BuiltInsOfEveryStageValidate) {
    using K = StorageKind;
    using V = IoVariable;
    // A stage and the variables to declare together for it. There are no expected values, because
    // the check is that the resulting module validates.
    struct Case {
        ShaderStage stage;
        std::vector<std::pair<K, V>> io;
    };
    std::vector<Case> cases = {
        {ShaderStage::Compute,
         {{K::Input, V::CtaId},
          {K::Input, V::GlobalId},
          {K::Input, V::ThreadId},
          {K::Input, V::SubgroupLaneId},
          {K::Input, V::SubgroupEqMask},
          {K::Input, V::SubgroupGeMask},
          {K::Input, V::SubgroupGtMask},
          {K::Input, V::SubgroupLeMask},
          {K::Input, V::SubgroupLtMask}}},
        {ShaderStage::Vertex,
         {{K::Input, V::BaseInstance},
          {K::Input, V::BaseVertex},
          {K::Input, V::DrawIndex},
          {K::Input, V::InstanceIndex},
          {K::Input, V::VertexIndex},
          {K::Output, V::Layer},
          {K::Output, V::ViewportIndex},
          {K::Output, V::PointSize},
          {K::Output, V::ClipDistance}}},
        {ShaderStage::TessellationControl,
         {{K::Input, V::InvocationId},
          {K::Input, V::PatchVertices},
          {K::Input, V::PrimitiveId},
          {K::Input, V::Position},
          {K::OutputPerPatch, V::TessellationLevelInner},
          {K::OutputPerPatch, V::TessellationLevelOuter}}},
        {ShaderStage::TessellationEvaluation,
         {{K::Input, V::TessellationCoord},
          {K::Input, V::PatchVertices},
          {K::Input, V::PrimitiveId},
          {K::InputPerPatch, V::TessellationLevelInner},
          {K::InputPerPatch, V::TessellationLevelOuter}}},
        {ShaderStage::Geometry,
         {{K::Input, V::InvocationId},
          {K::Input, V::PrimitiveId},
          {K::Output, V::Layer},
          {K::Output, V::ViewportIndex},
          {K::Output, V::PrimitiveId}}},
        {ShaderStage::Fragment,
         {{K::Input, V::FragmentCoord},
          {K::Input, V::FrontFacing},
          {K::Input, V::PointCoord},
          {K::Input, V::PrimitiveId},
          {K::Input, V::Layer},
          {K::Input, V::ViewportIndex},
          {K::Input, V::ClipDistance},
          {K::Input, V::ThreadKill},
          {K::Input, V::SubgroupLaneId},
          {K::Output, V::FragmentOutputDepth},
          {K::Output, V::FragmentOutputColor}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(ToString(test.stage));
        // The uses of one stage would be invalid in the next, so each case starts with an empty
        // program info.
        info = StructuredProgramInfo();
        if (test.stage == ShaderStage::Compute) {
            UseCompute();
        } else {
            UseGraphics(test.stage, 3);
        }
        for (const auto& [kind, variable] : test.io) {
            UseIo(kind, variable);
            // Clip distances take their capability only where they are read or written.
            if (variable == V::ClipDistance) {
                // Declaring the use alone is not enough for clip distances, so a statement that
                // reads or writes element 0 is added, depending on the direction. Other variables
                // are only declared.
                Fill(Main(), {kind == K::Input ? static_cast<IAstNode*>(Assign(Local(AggregateType::FP32),
                                                                               LoadInput(V::ClipDistance, {Const(0)})))
                                               : StoreOutput(V::ClipDistance, {Const(0)}, ConstF(0.0f))});
            }
        }
        GenerateValid();
    }
}

TEST_F(DeclarationsTest, VariablesWithoutABuiltInFail) {
    UseGraphics(ShaderStage::Fragment);
    // The fog coordinate has no SPIR-V built-in to map to. Declaring it must stop generation with
    // an error that names the variable, not drop it silently.
    UseIo(StorageKind::Input, IoVariable::FogCoord);
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "InvalidOperationException: Unknown variable FogCoord.");
}

} // namespace
