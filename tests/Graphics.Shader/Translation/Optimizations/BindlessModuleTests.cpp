// Bindless accesses through the whole translation, from emitted IR to a validated module.
#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using IR::Instruction;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;
using IR::TextureFlags;
using IR::TextureOperation;

// A compute program that is nothing but EXIT; the test supplies the emitted code.
std::vector<std::uint8_t> ExitProgram() {
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t word :
         {0x001F8000FC0007E0ull, 0xE30000000007000Full, 0x50B0000000070F00ull, 0x50B0000000070F00ull}) {
        for (int i = 0; i < 8; i++) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

class Code {
public:
    std::vector<Operation*> Ops;

    static Operand* C(std::int32_t value) { return OperandHelper::Constant(value); }
    static Operand* Cb(std::int32_t slot, std::int32_t word) { return OperandHelper::ConstantBuffer(slot, word); }

    Operand* Def(Instruction inst, StorageKind kind, std::initializer_list<Operand*> sources) {
        Operand* dest = OperandHelper::Local();
        Ops.push_back(IrArena::New<Operation>(inst, kind, dest, sources));
        return dest;
    }
    // The word at byte offset of the buffer whose address is in c0[word], c0[word + 1].
    Operand* GlobalLoad(std::int32_t word, std::int32_t offset) {
        Operand* low = Def(Instruction::Add, StorageKind::None, {Cb(0, word), C(offset)});
        return Def(Instruction::Load, StorageKind::GlobalMemory, {low, Cb(0, word + 1)});
    }
    void GlobalStore(std::int32_t word, std::int32_t offset, Operand* value) {
        Operand* low = Def(Instruction::Add, StorageKind::None, {Cb(0, word), C(offset)});
        Ops.push_back(IrArena::New<Operation>(Instruction::Store, StorageKind::GlobalMemory, nullptr,
                                              std::initializer_list<Operand*>{low, Cb(0, word + 1), value}));
    }
    // Component x of a bindless operation.
    Operand* Texture(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, Operand* handle,
                     std::vector<Operand*> coordinates) {
        std::vector<Operand*> sources{handle};
        sources.insert(sources.end(), coordinates.begin(), coordinates.end());
        Operand* dest = OperandHelper::Local();
        Operand* dests[] = {dest};
        Ops.push_back(IrArena::New<TextureOperation>(inst, type, format, flags | TextureFlags::Bindless, 0, 0, 1,
                                                     Operation::Operands(dests), Operation::Operands(sources)));
        return dest;
    }
};

TEST(BindlessModuleTest, HandlesFromGlobalMemoryAndPackedConstantBufferWordsMakeAValidModule) {
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = ExitProgram();
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, TranslationFlags::Compute);
    auto context = Translator::DecodeShader(0, accessor, options);
    IrArena::Scope scope(context->Arena());
    auto resources = context->CreateResourceManager(false);

    Code code;
    // A handle read from memory: fallback texture and sampler arrays, and an image array.
    Operand* memoryHandle = code.GlobalLoad(8, 0);
    Operand* sampled = code.Texture(
        Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, TextureFlags::LodLevel,
        memoryHandle,
        {OperandHelper::ConstantFloat(0.5f), OperandHelper::ConstantFloat(0.25f), OperandHelper::ConstantFloat(0.0f)});
    code.GlobalStore(12, 0, sampled);
    Operand* loaded = code.Texture(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32Uint,
                                   TextureFlags::None, memoryHandle, {Code::C(1), Code::C(2)});
    code.GlobalStore(12, 4, loaded);
    // Texture and sampler words masked apart, and a sampler id shifted into place.
    Operand* texture = code.Def(Instruction::BitwiseAnd, StorageKind::None, {Code::Cb(1, 5), Code::C(0xFFFFF)});
    Operand* sampler =
        code.Def(Instruction::BitwiseAnd, StorageKind::None, {Code::Cb(1, 9), Code::C(static_cast<int>(0xFFF00000))});
    Operand* packed = code.Def(Instruction::BitwiseOr, StorageKind::None, {texture, sampler});
    Operand* fetched =
        code.Texture(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                     TextureFlags::IntCoords | TextureFlags::LodLevel, packed, {Code::C(3), Code::C(4), Code::C(0)});
    code.GlobalStore(12, 8, fetched);
    Operand* shifted = code.Def(Instruction::ShiftLeft, StorageKind::None, {Code::Cb(1, 2), Code::C(20)});
    Operand* combined = code.Def(Instruction::BitwiseOr, StorageKind::None, {Code::Cb(1, 6), shifted});
    Operand* size = code.Texture(Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFormat::Unknown,
                                 TextureFlags::None, combined, {Code::C(0)});
    code.GlobalStore(12, 12, size);
    code.Ops.push_back(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));

    std::vector<Translator::FunctionCode> code0(1);
    code0[0].Code = code.Ops;
    FeatureFlags used = FeatureFlags::None;
    std::vector<IR::Function*> functions = context->TranslateFunctions(code0, *resources, used);
    // The handle from memory may differ between invocations: the texture is picked for each, the
    // sampler is not.
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"A texture access picks its sampler per invocation, which "
                                                          "the host cannot index: invocations that run together may "
                                                          "share one sampler."});

    std::vector<std::string> textures;
    for (const TextureDescriptor& d : resources->GetTextureDescriptors()) {
        char text[96];
        std::snprintf(text, sizeof text, "%d %s %X %X x%d%s", d.Binding, ToString(d.Type).c_str(), d.CbufSlot,
                      d.HandleIndex, d.ArrayLength, d.Separate ? " separate" : "");
        textures.emplace_back(text);
    }
    // Single textures first, then the arrays; binding numbers in order of first use.
    EXPECT_EQ(textures, (std::vector<std::string>{"99 Texture2D 20001 10024005 x1", "100 Texture2D 20001 20008006 x1",
                                                  "3 Texture2D 0 40000000 x32 separate", "35 None 0 40000000 x32"}));
    auto images = resources->GetImageDescriptors();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Binding, 67);
    EXPECT_EQ(images[0].ArrayLength, 32);
    auto buffers = resources->GetStorageBufferDescriptors();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].SbCbOffset, 8);
    EXPECT_EQ(buffers[1].SbCbOffset, 12);

    std::optional<ShaderProgram> program;
    program.emplace(context->Generate(functions, context->Program().AttributeUsage(), context->Definitions(),
                                      context->Definitions(), *resources, used, 0));
    ASSERT_TRUE(program->BinaryCode().has_value());
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*program->BinaryCode()), "");
}

} // namespace
