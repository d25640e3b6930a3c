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
#include <cstring>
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
    // Four 64-bit words make 32 bytes, stored low byte first: 0x001F8000FC0007E0 begins with 0xE0,
    // 0x07.
    for (std::uint64_t word :
         {0x001F8000FC0007E0ull, 0xE30000000007000Full, 0x50B0000000070F00ull, 0x50B0000000070F00ull}) {
        for (int i = 0; i < 8; i++) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// Builds a function body by hand. Each helper appends its operations to Ops and returns the
// operand that holds the result, so nested calls come out in the order in which the values are
// needed. Operations are allocated through IrArena::New, which is given no arena, so both tests
// open an IrArena::Scope before using this class.
class Code {
public:
    std::vector<Operation*> Ops;

    static Operand* C(std::int32_t value) { return OperandHelper::Constant(value); }
    static Operand* Cb(std::int32_t slot, std::int32_t word) { return OperandHelper::ConstantBuffer(slot, word); }

    // Every result gets a new local, so no operand made here is assigned twice.
    Operand* Def(Instruction inst, StorageKind kind, std::initializer_list<Operand*> sources) {
        Operand* dest = OperandHelper::Local();
        Ops.push_back(IrArena::New<Operation>(inst, kind, dest, sources));
        return dest;
    }
    // The word at byte offset of the buffer whose address is in c0[word], c0[word + 1].
    Operand* GlobalLoad(std::int32_t word, std::int32_t offset) {
        // The offset goes into the low address word alone and no carry reaches the high word, so a
        // base plus offset must stay within the same 4 GiB.
        Operand* low = Def(Instruction::Add, StorageKind::None, {Cb(0, word), C(offset)});
        return Def(Instruction::Load, StorageKind::GlobalMemory, {low, Cb(0, word + 1)});
    }
    void GlobalStore(std::int32_t word, std::int32_t offset, Operand* value) {
        Operand* low = Def(Instruction::Add, StorageKind::None, {Cb(0, word), C(offset)});
        // A store has no destination, hence the null. The list type is spelled out because a bare
        // braced list gives a template nothing to deduce a type from.
        Ops.push_back(IrArena::New<Operation>(Instruction::Store, StorageKind::GlobalMemory, nullptr,
                                              std::initializer_list<Operand*>{low, Cb(0, word + 1), value}));
    }
    // Component x of a bindless operation.
    Operand* Texture(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, Operand* handle,
                     std::vector<Operand*> coordinates) {
        // The handle has to be the first source, ahead of the coordinates. The Bindless flag is
        // added here, so callers pass just the flags that describe their coordinates.
        std::vector<Operand*> sources{handle};
        sources.insert(sources.end(), coordinates.begin(), coordinates.end());
        Operand* dest = OperandHelper::Local();
        Operand* dests[] = {dest};
        Ops.push_back(IrArena::New<TextureOperation>(inst, type, format, flags | TextureFlags::Bindless, 0, 0, 1,
                                                     Operation::Operands(dests), Operation::Operands(sources)));
        return dest;
    }
};

// Covers three sources of a handle: one loaded from memory, one put together from two masked
// constant buffer words, and one with its sampler id shifted into place. The first cannot be
// traced to a fixed slot and needs arrays; the other two become ordinary single textures.
TEST(BindlessModuleTest, HandlesFromGlobalMemoryAndPackedConstantBufferWordsMakeAValidModule) {
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = ExitProgram();
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, TranslationFlags::Compute);
    auto context = Translator::DecodeShader(0, accessor, options);
    // The scope has to be open before the first operand is made, and the arena belongs to the
    // context, which must outlive everything built here.
    IrArena::Scope scope(context->Arena());
    auto resources = context->CreateResourceManager(false);

    Code code;
    // A handle read from memory: fallback texture and sampler arrays, and an image array.
    Operand* memoryHandle = code.GlobalLoad(8, 0);
    Operand* sampled = code.Texture(
        Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, TextureFlags::LodLevel,
        memoryHandle,
        {OperandHelper::ConstantFloat(0.5f), OperandHelper::ConstantFloat(0.25f), OperandHelper::ConstantFloat(0.0f)});
    // Storing each result gives its access a use. All the stores go through the address in c0[12]
    // and c0[13] at different offsets, so they share one storage buffer.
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
    // Moves a sampler id into bits 20 to 31: an id of 3 becomes 0x300000. There is no mask in this
    // form, so c1[6] is expected to hold a bare texture id.
    Operand* shifted = code.Def(Instruction::ShiftLeft, StorageKind::None, {Code::Cb(1, 2), Code::C(20)});
    Operand* combined = code.Def(Instruction::BitwiseOr, StorageKind::None, {Code::Cb(1, 6), shifted});
    Operand* size = code.Texture(Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFormat::Unknown,
                                 TextureFlags::None, combined, {Code::C(0)});
    code.GlobalStore(12, 12, size);
    code.Ops.push_back(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));

    std::vector<Translator::FunctionCode> code0(1);
    // The decoded program supplies the context and this list replaces its code; entry 0 is the
    // only function.
    code0[0].Code = code.Ops;
    // Starts empty and goes through TranslateFunctions and on to Generate, so the translation must
    // come first.
    FeatureFlags used = FeatureFlags::None;
    std::vector<IR::Function*> functions = context->TranslateFunctions(code0, *resources, used);
    // The handle from memory may differ between invocations: the texture is picked for each, the
    // sampler is not.
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"A texture access picks its sampler per invocation, which "
                                                          "the host cannot index: invocations that run together may "
                                                          "share one sampler."});

    std::vector<std::string> textures;
    for (const TextureDescriptor& d : resources->GetTextureDescriptors()) {
        // Descriptors are compared as text so that a mismatch prints the whole list. Slot and
        // handle index are in hexadecimal: the low bits of 10024005 are word 5 plus word 9 shifted
        // left by 14 (0x24000), and those of 20008006 are words 6 and 2 in the same way.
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
    // An array takes one binding number per element. The textures start at 3 and fill 3 to 34, the
    // samplers 35 to 66 and the images 67 to 98, which is why the two single textures end up at 99
    // and 100.
    EXPECT_EQ(images[0].Binding, 67);
    EXPECT_EQ(images[0].ArrayLength, 32);
    auto buffers = resources->GetStorageBufferDescriptors();
    ASSERT_EQ(buffers.size(), 2u);
    // Storage buffers are identified by the c0 word that holds their address: 8 for the handle's
    // load and 12 for the four stores.
    EXPECT_EQ(buffers[0].SbCbOffset, 8);
    EXPECT_EQ(buffers[1].SbCbOffset, 12);

    std::optional<ShaderProgram> program;
    program.emplace(context->Generate(functions, context->Program().AttributeUsage(), context->Definitions(),
                                      context->Definitions(), *resources, used, 0));
    ASSERT_TRUE(program->BinaryCode().has_value());
    // An empty string is the validator's way of reporting no error.
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*program->BinaryCode()), "");
}

// The instructions of a module with the given opcode, each as its words.
std::vector<std::vector<std::uint32_t>> InstructionsOf(const std::vector<std::uint8_t>& module, std::uint32_t opcode) {
    // Copying into words avoids reading the byte buffer through a pointer that may not be aligned
    // for 32-bit access. The words are taken in host byte order.
    std::vector<std::uint32_t> words(module.size() / 4);
    std::memcpy(words.data(), module.data(), words.size() * 4);
    std::vector<std::vector<std::uint32_t>> found;
    // A SPIR-V module opens with a five-word header. After it, every instruction starts with a
    // word that has its length in words in the upper half and its opcode in the lower.
    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t count = words[at] >> 16;
        // A length of zero would leave the position unchanged and loop forever.
        if (count == 0) {
            break;
        }
        if ((words[at] & 0xFFFF) == opcode) {
            found.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at),
                               words.begin() + static_cast<std::ptrdiff_t>(at + count));
        }
        at += count;
    }
    return found;
}

// Two texel fetches through a table of handles in constant buffer 3: one at an offset read from
// memory, which may differ between threads, and one at an offset from a constant buffer, which
// cannot. Only the first becomes a switch over the 32 elements, each fetching through a constant
// index; no NonUniform decoration is asked of the host, which reports no descriptor indexing.
TEST(BindlessModuleTest, OnlyAnIndexThatMayDifferBetweenThreadsBecomesASwitchOverTheElements) {
    constexpr std::uint32_t OpSwitch = 251;
    constexpr std::uint32_t OpImageFetch = 95;
    constexpr std::uint32_t OpDecorate = 71;
    constexpr std::uint32_t NonUniform = 5300;
    // The counts below must hold with and without debug mode, so debug output may not change how
    // the fetches are lowered.
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "no debug");
        TestKit::FakeGpuAccessor accessor;
        accessor.Code = ExitProgram();
        TranslationFlags flags =
            TranslationFlags::Compute | (debug ? TranslationFlags::DebugMode : TranslationFlags::None);
        TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags);
        auto context = Translator::DecodeShader(0, accessor, options);
        IrArena::Scope scope(context->Arena());
        auto resources = context->CreateResourceManager(false);
        // A Load from constant buffer storage names the buffer by binding, not by slot as Cb does,
        // so the binding for slot 3 is asked from the resource manager.
        const std::int32_t table = resources->GetConstantBufferBinding(3);

        Code code;
        // Turns a byte offset into the vector and component that a constant buffer load needs.
        // Offset 24 is word 6, which is vector 1, component 2.
        auto fetch = [&](Operand* byteOffset) {
            Operand* word = code.Def(Instruction::ShiftRightU32, StorageKind::None, {byteOffset, Code::C(2)});
            Operand* vector = code.Def(Instruction::ShiftRightU32, StorageKind::None, {word, Code::C(2)});
            Operand* element = code.Def(Instruction::BitwiseAnd, StorageKind::None, {word, Code::C(3)});
            Operand* handle =
                code.Def(Instruction::Load, StorageKind::ConstantBuffer, {Code::C(table), Code::C(0), vector, element});
            return code.Texture(Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                TextureFlags::IntCoords | TextureFlags::LodLevel, handle,
                                {Code::C(3), Code::C(4), Code::C(0)});
        };
        // The stores make both fetched values used. The first offset is itself read from global
        // memory and so may vary; the second is c0[4] + 8, the same for every invocation of a
        // dispatch.
        code.GlobalStore(12, 0, fetch(code.GlobalLoad(8, 0)));
        code.GlobalStore(12, 4, fetch(code.Def(Instruction::Add, StorageKind::None, {Code::Cb(0, 4), Code::C(8)})));
        code.Ops.push_back(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));

        std::vector<Translator::FunctionCode> code0(1);
        code0[0].Code = code.Ops;
        FeatureFlags used = FeatureFlags::None;
        std::vector<IR::Function*> functions = context->TranslateFunctions(code0, *resources, used);
        std::optional<ShaderProgram> program;
        program.emplace(context->Generate(functions, context->Program().AttributeUsage(), context->Definitions(),
                                          context->Definitions(), *resources, used, 0));
        ASSERT_TRUE(program->BinaryCode().has_value());
        const std::vector<std::uint8_t>& module = *program->BinaryCode();
        EXPECT_EQ(TestKit::SpirvValidator::Validate(module), "");

        const auto switches = InstructionsOf(module, OpSwitch);
        // Exactly one switch: a second would mean that the uniform offset was also split up.
        // ASSERT protects the indexing that follows.
        ASSERT_EQ(switches.size(), 1u);
        // Selector and default, then a literal and a label for each element but the last (the default).
        ASSERT_EQ(switches[0].size(), 3u + 2u * 31u);
        // Words 0 to 2 are the instruction word, the selector and the default label; the pairs
        // follow. Literal i is at 3 + 2 * i, so literal 30 is word 63 and its label word 64, the
        // last of 65.
        for (std::uint32_t i = 0; i < 31; i++) {
            EXPECT_EQ(switches[0][3 + 2 * i], i);
        }
        // 32 fetches from the switch, the default included, and one for the uniform offset.
        EXPECT_EQ(InstructionsOf(module, OpImageFetch).size(), 33u);
        for (const auto& decoration : InstructionsOf(module, OpDecorate)) {
            // Word 1 of a decoration is its target and word 2 the decoration itself.
            EXPECT_NE(decoration[2], NonUniform);
        }
        // A texel fetch uses no sampler, so the notice about shared samplers from the test above
        // must not appear.
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

} // namespace
