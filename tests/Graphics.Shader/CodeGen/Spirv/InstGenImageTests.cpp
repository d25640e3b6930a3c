/*
 * Small shader bodies holding one or two image or texture operations are turned into SPIR-V, and
 * the emitted instructions are checked operand by operand. A test first declares its images or
 * textures in the inherited `properties`, then builds operation nodes with Tex, puts them in the
 * main function with Fill and calls GenerateValid. The declaration has to come before generation
 * because operations find their resource by set and binding. Checks follow result ids from one
 * instruction to the next. Operand positions count from the first word after the opcode, so for
 * value-producing instructions word 0 is the result type and word 1 the result id.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"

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

constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType S = AggregateType::S32;
constexpr AggregateType U = AggregateType::U32;

class InstGenImageTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The binding number becomes part of the name, so binding 1 is declared as "cp_i1". The atomic
    // test uses that name to find the variable again in the generated module.
    void AddImage(std::int32_t binding, SamplerType type, TextureFormat format,
                  TextureUsageFlags flags = TextureUsageFlags::ImageStore) {
        properties.AddOrUpdateImage(
            TextureDefinition("cp_i" + std::to_string(binding), 0, binding, 1, false, type, format, flags));
    }

    void AddTexture(std::int32_t binding, SamplerType type) {
        properties.AddOrUpdateTexture(TextureDefinition("fp_t" + std::to_string(binding), 0, binding, 1, false, type,
                                                        TextureFormat::Unknown, TextureUsageFlags::None));
    }

    // Builds an operation on set 0 at the given binding. The meaning of `index` depends on the
    // instruction: image loads take it as a component mask, while size and lod queries take it as
    // the number of one component. The sources start with coordinates where the instruction needs
    // them, followed by the values to write or combine.
    static AstTextureOperation* Tex(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags,
                                    std::int32_t binding, std::int32_t index, const std::vector<IAstNode*>& sources) {
        return IR::IrArena::New<AstTextureOperation>(inst, type, format, flags, 0, binding, -1, -1, index,
                                                     AstOperation::Sources(sources.data(), sources.size()));
    }

    // Returns the single instruction with this opcode. A wrong count is recorded as a non-fatal
    // failure, and an empty static instruction stands in when there is no match, so the returned
    // reference stays valid after the local vector is gone.
    static const SpvInstruction& Only(const SpvModule& module, spv::Op opcode) {
        std::vector<const SpvInstruction*> found = module.All(opcode);
        EXPECT_EQ(found.size(), 1u) << static_cast<int>(opcode);
        static const SpvInstruction none;
        return found.empty() ? none : *found[0];
    }

    // Element opcode and component count of a type.
    static std::pair<spv::Op, std::uint32_t> Shape(const SpvModule& module, std::uint32_t typeId) {
        const SpvInstruction* def = module.Def(typeId);
        // An id without a definition gives a shape that no expectation uses, so the comparison
        // fails instead of dereferencing null.
        if (def == nullptr) {
            return {spv::Op::OpNop, 0};
        }
        // OpTypeVector holds its own id, the component type and the component count, in that
        // order.
        if (def->Opcode == spv::Op::OpTypeVector) {
            return {module.Def(def->Word(1))->Opcode, def->Word(2)};
        }
        // A scalar counts as one component, which lets scalar and vector results be compared the
        // same way.
        return {def->Opcode, 1};
    }

    // Float and Int build expected values for Shape. Bit width and signedness are not part of a
    // shape, so Int(2) matches signed and unsigned pairs alike.
    static std::pair<spv::Op, std::uint32_t> Float(std::uint32_t n) { return {spv::Op::OpTypeFloat, n}; }
    static std::pair<spv::Op, std::uint32_t> Int(std::uint32_t n) { return {spv::Op::OpTypeInt, n}; }
};

// The read yields a full four-component texel and the mask then picks from it. Mask 0b0101 has
// bits 0 and 2 set, so two components remain and a shuffle is needed. Mask 0b0010 has only bit 1
// set, so a single extract gives the scalar.
TEST_F(InstGenImageTest, ImageLoadNarrowsTheTexelToTheComponentMask) {
    AddImage(1, SamplerType::Texture2D, TextureFormat::R32G32B32A32Uint);
    AddImage(2, SamplerType::Texture2D, TextureFormat::Unknown);
    Fill(Main(), {Assign(Local(U | AggregateType::Vector2),
                         Tex(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32G32B32A32Uint,
                             TextureFlags::None, 1, 0b0101, {Local(S), Local(S)})),
                  Assign(Local(F), Tex(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::Unknown,
                                       TextureFlags::None, 2, 0b0010, {Local(S), Local(S)}))});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> reads = module.All(spv::Op::OpImageRead);
    ASSERT_EQ(reads.size(), 2u);
    // Reads are expected in statement order. The component type follows the image format: integers
    // for the Uint format, floats for Unknown.
    EXPECT_EQ(Shape(module, reads[0]->Word(0)), Int(4));
    EXPECT_EQ(Shape(module, reads[1]->Word(0)), Float(4));
    for (const SpvInstruction* read : reads) {
        // Word 4 is the image operands mask and word 3 the coordinate, which has two integer
        // components for a 2D image.
        EXPECT_EQ(read->Word(4), 0u);
        EXPECT_EQ(Shape(module, module.Def(read->Word(3))->Word(0)), Int(2));
    }
    const SpvInstruction& shuffle = Only(module, spv::Op::OpVectorShuffle);
    // The first four words are result type, result id and the two input vectors; the selected
    // component numbers start after them.
    EXPECT_EQ(std::vector<std::uint32_t>(shuffle.Words.begin() + 4, shuffle.Words.end()),
              (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(Only(module, spv::Op::OpCompositeExtract).Word(3), 1u);
}

// The five sources are x, y and layer followed by two texel values. The format has two components,
// but the written texel has four, so it becomes (first, second, 0, 0).
TEST_F(InstGenImageTest, ImageStorePadsMissingComponentsWithZero) {
    AddImage(1, SamplerType::Texture2D | SamplerType::Array, TextureFormat::R32G32Sint);
    Fill(Main(), {Tex(Instruction::ImageStore, SamplerType::Texture2D | SamplerType::Array, TextureFormat::R32G32Sint,
                      TextureFlags::None, 1, 0, {Local(S), Local(S), Local(S), Local(S), Local(S)})});
    SpvModule module = GenerateValid();

    const SpvInstruction& write = Only(module, spv::Op::OpImageWrite);
    EXPECT_EQ(write.Word(3), 0u);
    EXPECT_EQ(Shape(module, module.Def(write.Word(1))->Word(0)), Int(3));
    std::vector<const SpvInstruction*> constructs = module.All(spv::Op::OpCompositeConstruct);
    // One construct builds the coordinate and the other the texel, in that order. The match with
    // the write's texel operand below confirms which is which.
    ASSERT_EQ(constructs.size(), 2u);
    const SpvInstruction& texel = *constructs[1];
    EXPECT_EQ(texel.Word(1), write.Word(2));
    // Components start at word 2. The first is a loaded local, while the third and fourth, words 4
    // and 5, share one zero constant id.
    EXPECT_EQ(module.Def(texel.Word(2))->Opcode, spv::Op::OpLoad);
    EXPECT_EQ(module.Def(texel.Word(4))->Opcode, spv::Op::OpConstant);
    EXPECT_EQ(module.ConstantValue(texel.Word(4)), 0u);
    EXPECT_EQ(texel.Word(4), texel.Word(5));
}

// One atomic operation and the opcode expected for it. Kind alone is not enough for minimum and
// maximum: the signedness of Format chooses between the SMin and UMin forms, or SMax and UMax.
struct AtomicCase {
    const char* Name;
    TextureFlags Kind;
    TextureFormat Format;
    spv::Op Opcode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const AtomicCase& c, std::ostream* os) {
    *os << c.Name;
}

class InstGenImageAtomicTest : public InstGenImageTest, public ::testing::WithParamInterface<AtomicCase> {};

TEST_P(InstGenImageAtomicTest, AtomicOnTheTexelPointerAtDeviceScope) {
    const AtomicCase& c = GetParam();
    // The value and result locals must have the same signedness as the image format.
    AggregateType type = c.Format == TextureFormat::R32Sint ? S : U;
    AddImage(1, SamplerType::Texture2D, c.Format, TextureUsageFlags::ImageStore);
    // Two coordinates come first, then the value. Their loads are numbered in the same order, so
    // loads 0 and 1 are coordinates, load 2 is the first value and load 3 the second value of a
    // compare-and-swap.
    std::vector<IAstNode*> sources{Local(S), Local(S), Local(type)};
    if (c.Kind == TextureFlags::CAS) {
        sources.push_back(Local(type));
    }
    Fill(Main(),
         {Assign(Local(type), Tex(Instruction::ImageAtomic, SamplerType::Texture2D, c.Format, c.Kind, 1, 0, sources))});
    SpvModule module = GenerateValid();

    const SpvInstruction& pointer = Only(module, spv::Op::OpImageTexelPointer);
    // The atomic works on a pointer into the image, so the pointer type has Image storage class
    // and its base is the image variable itself, not a loaded image.
    EXPECT_EQ(module.Def(pointer.Word(0))->Word(1), static_cast<std::uint32_t>(spv::StorageClass::Image));
    EXPECT_EQ(pointer.Word(2), module.IdNamed("cp_i1"));
    // Word 4 is the sample number, which SPIR-V requires to be zero for an image that is not
    // multisampled.
    EXPECT_EQ(module.ConstantValue(pointer.Word(4)), 0u);
    const SpvInstruction& atomic = Only(module, c.Opcode);
    EXPECT_EQ(atomic.Word(2), pointer.Word(1));
    // Scope 1 is Device and memory semantics 0 is None, so the atomic adds no ordering of other
    // memory accesses.
    EXPECT_EQ(module.ConstantValue(atomic.Word(3)), 1u);
    EXPECT_EQ(module.ConstantValue(atomic.Word(4)), 0u);
    std::vector<const SpvInstruction*> loads = module.All(spv::Op::OpLoad);
    if (c.Kind == TextureFlags::CAS) {
        // The second value source is the new value, the first the comparator.
        ASSERT_EQ(atomic.Words.size(), 8u);
        // OpAtomicCompareExchange has two semantics operands and then takes the value before the
        // comparator, so words 6 and 7 are in the reverse order of the sources.
        EXPECT_EQ(atomic.Word(6), loads[3]->Word(1));
        EXPECT_EQ(atomic.Word(7), loads[2]->Word(1));
    } else if (c.Kind == TextureFlags::Increment || c.Kind == TextureFlags::Decrement) {
        // These opcodes end after the semantics operand. The value source is supplied all the same
        // and must not appear as an operand.
        EXPECT_EQ(atomic.Words.size(), 5u);
    } else {
        EXPECT_EQ(atomic.Word(5), loads[2]->Word(1));
    }
}

// Minimum and maximum appear with both signed and unsigned formats to cover the opcode choice. The
// last row uses a kind that matches none of the named rows and expects it to be handled as an
// addition.
const AtomicCase AtomicCases[] = {
    {"Add", TextureFlags::Add, TextureFormat::R32Uint, spv::Op::OpAtomicIAdd},
    {"MinimumSigned", TextureFlags::Minimum, TextureFormat::R32Sint, spv::Op::OpAtomicSMin},
    {"MinimumUnsigned", TextureFlags::Minimum, TextureFormat::R32Uint, spv::Op::OpAtomicUMin},
    {"MaximumSigned", TextureFlags::Maximum, TextureFormat::R32Sint, spv::Op::OpAtomicSMax},
    {"MaximumUnsigned", TextureFlags::Maximum, TextureFormat::R32Uint, spv::Op::OpAtomicUMax},
    {"Increment", TextureFlags::Increment, TextureFormat::R32Uint, spv::Op::OpAtomicIIncrement},
    {"Decrement", TextureFlags::Decrement, TextureFormat::R32Uint, spv::Op::OpAtomicIDecrement},
    {"And", TextureFlags::BitwiseAnd, TextureFormat::R32Uint, spv::Op::OpAtomicAnd},
    {"Or", TextureFlags::BitwiseOr, TextureFormat::R32Sint, spv::Op::OpAtomicOr},
    {"Xor", TextureFlags::BitwiseXor, TextureFormat::R32Uint, spv::Op::OpAtomicXor},
    {"Swap", TextureFlags::Swap, TextureFormat::R32Uint, spv::Op::OpAtomicExchange},
    {"CompareAndSwap", TextureFlags::CAS, TextureFormat::R32Uint, spv::Op::OpAtomicCompareExchange},
    {"UnknownKindAdds", static_cast<TextureFlags>(0xF0000), TextureFormat::R32Uint, spv::Op::OpAtomicIAdd},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, InstGenImageAtomicTest, ::testing::ValuesIn(AtomicCases),
                         [](const ::testing::TestParamInfo<AtomicCase>& info) { return std::string(info.param.Name); });

// Size queries: the query form, its width and what the component index selects.
struct SizeCase {
    const char* Name;
    SamplerType Type;
    // 0 to 2 select an extent or the layer count; 3 selects the number of mip levels.
    std::int32_t Index;
    // OpNop marks a case where no query instruction is expected at all.
    spv::Op Opcode;
    // Width of the whole query result, before one component is picked from it.
    std::uint32_t Components;
    // Whether the operation is given a level source. Buffers and multisampled textures have no
    // levels to choose from, so their size query takes none.
    bool ReadsLod;
    // The result is a constant of this value instead of a query component.
    std::int32_t Constant = -1;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.Name;
}

class InstGenQuerySizeTest : public InstGenImageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(InstGenQuerySizeTest, QueriesTheDeclaredTexture) {
    const SizeCase& c = GetParam();
    AddTexture(1, c.Type);
    std::vector<IAstNode*> sources;
    if (c.ReadsLod) {
        sources.push_back(Local(S));
    }
    AstOperand* result = Local(S);
    Fill(Main(), {Assign(result, Tex(Instruction::TextureQuerySize, c.Type, TextureFormat::Unknown, TextureFlags::None,
                                     1, c.Index, sources))});
    SpvModule module = GenerateValid();

    // The assignment to `result` is the module's only store, so its stored value is the final
    // result of the query.
    const SpvInstruction& store = Only(module, spv::Op::OpStore);
    if (c.Opcode == spv::Op::OpNop) {
        EXPECT_EQ(module.ConstantValue(store.Word(1)), static_cast<std::uint32_t>(c.Constant));
        return;
    }
    const SpvInstruction& query = Only(module, c.Opcode);
    EXPECT_EQ(Shape(module, query.Word(0)), Int(c.Components));
    // A constant result does not rule out a query. For "DepthOf2DIsOne" a two-component size query
    // is still emitted, yet index 2 lies outside it and the constant 1 is stored.
    if (c.Constant >= 0) {
        EXPECT_EQ(module.ConstantValue(store.Word(1)), static_cast<std::uint32_t>(c.Constant));
    } else if (c.Components > 1) {
        // A vector result needs an extract of component Index. A one-component result is already a
        // scalar and is stored directly.
        const SpvInstruction& extract = Only(module, spv::Op::OpCompositeExtract);
        EXPECT_EQ(extract.Word(2), query.Word(1));
        EXPECT_EQ(extract.Word(3), static_cast<std::uint32_t>(c.Index));
        EXPECT_EQ(store.Word(1), extract.Word(1));
    } else {
        EXPECT_EQ(store.Word(1), query.Word(1));
    }
}

const SamplerType T2D = SamplerType::Texture2D;

// The component count is the number of extents plus one for array layers: a cube array has width,
// height and layers, so its layer count is component 2 of 3.
const SizeCase SizeCases[] = {
    {"Width2D", T2D, 0, spv::Op::OpImageQuerySizeLod, 2, true},
    {"Width1D", SamplerType::Texture1D, 0, spv::Op::OpImageQuerySizeLod, 1, true},
    {"CubeArrayLayers", SamplerType::TextureCube | SamplerType::Array, 2, spv::Op::OpImageQuerySizeLod, 3, true},
    {"Depth3D", SamplerType::Texture3D, 2, spv::Op::OpImageQuerySizeLod, 3, true},
    {"Levels", SamplerType::Texture3D, 3, spv::Op::OpImageQueryLevels, 1, false},
    {"BufferHasNoLevel", SamplerType::TextureBuffer, 0, spv::Op::OpImageQuerySize, 1, false},
    {"MultisampleHasNoLevel", T2D | SamplerType::Multisample, 1, spv::Op::OpImageQuerySize, 2, false},
    // Extents a texture does not have are 1, and so is the level count of a buffer.
    {"DepthOf2DIsOne", T2D, 2, spv::Op::OpImageQuerySizeLod, 2, true, 1},
    {"LevelsOfBufferAreOne", SamplerType::TextureBuffer, 3, spv::Op::OpNop, 1, false, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, InstGenQuerySizeTest, ::testing::ValuesIn(SizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.Name); });

TEST_F(InstGenImageTest, LodReadsTheRequestedComponentOfTheQuery) {
    // OpImageQueryLod relies on implicit derivatives, which the fragment stage provides.
    UseGraphics(ShaderStage::Fragment);
    AddTexture(1, T2D | SamplerType::Array);
    AstOperand* x = Local(F);
    AstOperand* y = Local(F);
    Fill(Main(), {Assign(Local(F), Tex(Instruction::Lod, T2D | SamplerType::Array, TextureFormat::Unknown,
                                       TextureFlags::None, 1, 1, {x, y}))});
    SpvModule module = GenerateValid();

    const SpvInstruction& query = Only(module, spv::Op::OpImageQueryLod);
    EXPECT_EQ(Shape(module, query.Word(0)), Float(2));
    // No layer: two coordinates.
    EXPECT_EQ(Shape(module, module.Def(query.Word(3))->Word(0)), Float(2));
    // Index 1 was requested, so the second of the two query components is taken.
    const SpvInstruction& extract = Only(module, spv::Op::OpCompositeExtract);
    EXPECT_EQ(extract.Word(2), query.Word(1));
    EXPECT_EQ(extract.Word(3), 1u);
}

// A texture without multisampling has one sample, so its result is the constant 1 and no query is
// emitted for it. Only therefore finds a single OpImageQuerySamples although both textures are
// asked.
TEST_F(InstGenImageTest, SampleCountOfMultisampledTexturesOnly) {
    AddTexture(1, T2D | SamplerType::Multisample);
    AddTexture(2, T2D);
    AstOperand* multi = Local(S);
    AstOperand* single = Local(S);
    Fill(Main(), {Assign(multi, Tex(Instruction::TextureQuerySamples, T2D | SamplerType::Multisample,
                                    TextureFormat::Unknown, TextureFlags::None, 1, 0, {})),
                  Assign(single, Tex(Instruction::TextureQuerySamples, T2D, TextureFormat::Unknown, TextureFlags::None,
                                     2, 0, {}))});
    SpvModule module = GenerateValid();

    const SpvInstruction& query = Only(module, spv::Op::OpImageQuerySamples);
    EXPECT_EQ(Shape(module, query.Word(0)), Int(1));
    std::vector<const SpvInstruction*> stores = module.All(spv::Op::OpStore);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0]->Word(1), query.Word(1));
    EXPECT_EQ(module.ConstantValue(stores[1]->Word(1)), 1u);
}

// No image is declared, so the lookup of set 0, binding 4 fails during generation. The full text
// is compared, including the exception type and the printed form of the key.
TEST_F(InstGenImageTest, MissingImageFails) {
    Fill(Main(), {Tex(Instruction::ImageStore, T2D, TextureFormat::Unknown, TextureFlags::None, 4, 0,
                      {Local(S), Local(S), Local(F)})});
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }),
              "KeyNotFoundException: The given key 'SetBindingPair { SetIndex = 0, Binding = 4 }' was not present in "
              "the dictionary.");
}

} // namespace
