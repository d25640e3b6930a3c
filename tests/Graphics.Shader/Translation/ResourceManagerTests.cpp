/*
 * Checks how ResourceManager turns a shader's resource requests into bindings, declarations and
 * descriptors. A request looks for an existing entry, asks the GPU accessor for a binding when
 * there is none, and declares the resource in Properties. The descriptor lists then report what
 * was requested. Most tests use a fake accessor that counts bindings up from 1 and records each
 * question, so they can check both the numbers and how often the host was asked. Since the numbers
 * come from a counter, the order of requests in a test decides the expected bindings. The last
 * test repeats the main cases with the tool's own accessor.
 */
#include "Graphics.Shader/Translation/ResourceManager.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "TestKit/FakeGpuAccessor.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using Shader::IR::Instruction;
using Shader::IR::TextureFlags;
using Shader::StructuredIr::BufferDefinition;
using Shader::StructuredIr::BufferPacking;
using Shader::StructuredIr::MemoryDefinition;
using Shader::StructuredIr::TextureDefinition;

class ResourceManagerTest : public ::testing::Test {
protected:
    // Replaces the manager made by an earlier call, so references to that one end here. The
    // accessor is not replaced: its counter and recorded questions carry on from one manager to
    // the next.
    ResourceManager& Make(ShaderStage stage) {
        manager_ = std::make_unique<ResourceManager>(stage, accessor, ResourceReservations(false, false));
        return *manager_;
    }

    // Sampling: the usual front-door request of the texture emitters.
    static SetBindingPair Sample(ResourceManager& rm, std::int32_t cbufSlot, std::int32_t handle,
                                 SamplerType type = SamplerType::Texture2D) {
        // Asks for one texture with no format and no flags. The optional parameters keep their
        // defaults, so it is neither an array nor a separate texture.
        return rm.GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, TextureFlags::None,
                                           cbufSlot, handle);
    }

    static const TextureDefinition& DeclaredTexture(const ResourceManager& rm, SetBindingPair pair) {
        // find looks up by binding and returns null when nothing is declared there, while at, used
        // elsewhere in these tests, takes a position in the table.
        const TextureDefinition* definition = rm.Properties().Textures().find(pair);
        EXPECT_NE(definition, nullptr);
        return *definition;
    }

    static const TextureDefinition& DeclaredImage(const ResourceManager& rm, SetBindingPair pair) {
        const TextureDefinition* definition = rm.Properties().Images().find(pair);
        EXPECT_NE(definition, nullptr);
        return *definition;
    }

    // Declared before manager_, so it is destroyed after the manager that was built with it.
    TestKit::FakeGpuAccessor accessor;

private:
    std::unique_ptr<ResourceManager> manager_;
};

TEST_F(ResourceManagerTest, FreshManagerDeclaresOnlyTheSupportBufferAndReportsNothing) {
    ResourceManager& rm = Make(ShaderStage::Fragment);

    const auto& buffers = rm.Properties().ConstantBuffers();
    ASSERT_EQ(buffers.size(), 1u);
    // The entry at position 0 is a pair of binding and definition. The support buffer is declared
    // by the constructor, before any request.
    const auto& support = buffers.at(0);
    EXPECT_EQ(support.first, 0);
    EXPECT_EQ(support.second.Name, "support_buffer");
    EXPECT_EQ(support.second.Set, 0);
    EXPECT_EQ(support.second.Binding, 0);
    EXPECT_EQ(support.second.Layout, BufferPacking::Std140);
    ASSERT_EQ(support.second.Type.Fields().size(), 11u);
    EXPECT_EQ(support.second.Type.Fields()[8].Name, "point_size");

    EXPECT_TRUE(rm.GetConstantBufferDescriptors().empty());
    EXPECT_TRUE(rm.GetStorageBufferDescriptors().empty());
    EXPECT_TRUE(rm.GetTextureDescriptors().empty());
    EXPECT_TRUE(rm.GetImageDescriptors().empty());
    // -1 means that no such memory has been declared.
    EXPECT_EQ(rm.LocalMemoryId(), -1);
    EXPECT_EQ(rm.SharedMemoryId(), -1);
    // Binding 0 is never asked of the host.
    EXPECT_TRUE(accessor.Questions.empty());
}

TEST_F(ResourceManagerTest, StagePrefixes) {
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::Compute), "cp");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::Vertex), "vp");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::TessellationControl), "tcp");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::TessellationEvaluation), "tep");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::Geometry), "gp");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::Fragment), "fp");
    // Count and values outside the enum must still give a usable string.
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(ShaderStage::Count), "invalid");
    EXPECT_EQ(ResourceManager::GetShaderStagePrefix(static_cast<ShaderStage>(200)), "invalid");
}

TEST_F(ResourceManagerTest, ConstantBufferIsDeclaredOnceAtTheFirstHostBinding) {
    ResourceManager& rm = Make(ShaderStage::Fragment);

    EXPECT_EQ(rm.GetConstantBufferBinding(4), 1);
    EXPECT_EQ(rm.GetConstantBufferBinding(4), 1);

    // The second request for slot 4 was answered from the manager's own table, so the host saw one
    // question.
    EXPECT_EQ(accessor.Questions, std::vector<std::string>{"ReserveConstantBufferBinding(4)"});
    const auto& buffers = rm.Properties().ConstantBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    // Declarations are looked up by binding, not by slot: slot 4 is found under binding 1, while
    // its name carries the slot.
    const auto& c4 = *buffers.find(1);
    EXPECT_EQ(c4.Name, "fp_c4");
    EXPECT_EQ(c4.Set, 0);
    EXPECT_EQ(c4.Binding, 1);
    EXPECT_EQ(c4.Layout, BufferPacking::Std140);
    ASSERT_EQ(c4.Type.Fields().size(), 1u);
    EXPECT_EQ(c4.Type.Fields()[0].Name, "data");
    EXPECT_EQ(c4.Type.Fields()[0].Type, AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array);
    // 4096 vectors of 16 bytes make 64 KiB.
    EXPECT_EQ(c4.Type.Fields()[0].ArrayLength, 4096);

    std::int32_t slot = -1;
    // This is the reverse lookup, from binding to slot. When it fails it also sets the output to
    // 0, so callers have to check the returned value and not the slot.
    EXPECT_TRUE(rm.TryGetConstantBufferSlot(1, slot));
    EXPECT_EQ(slot, 4);
    EXPECT_FALSE(rm.TryGetConstantBufferSlot(7, slot));
    EXPECT_EQ(slot, 0);
}

// A host counting from 1 would hand the vertex-info buffer's binding (held by a vertex program run
// as compute) to the first program buffer; a held binding is asked for again instead.
TEST_F(ResourceManagerTest, BindingsTheTranslationHoldsAreNeverHandedOutAgain) {
    ResourceManager& rm = Make(ShaderStage::Vertex);
    StructuredIr::StructureType words{
        StructuredIr::StructureField(AggregateType::Array | AggregateType::U32, "data", 0)};
    // These buffers are added directly to Properties and not requested through the manager, so it
    // can learn of their bindings only from the declarations.
    rm.Properties().AddOrUpdateConstantBuffer(BufferDefinition("vb_info", 0, 1, BufferPacking::Std140, words));
    rm.Properties().AddOrUpdateStorageBuffer(BufferDefinition("vertex_output", 1, 3, BufferPacking::Std430, words));

    // The host's first answer is 1, which vb_info holds, so the manager asks again and takes 2.
    EXPECT_EQ(rm.GetConstantBufferBinding(3), 2);
    EXPECT_EQ(rm.Properties().ConstantBuffers().find(1)->Name, "vb_info");
    EXPECT_EQ(rm.Properties().ConstantBuffers().find(2)->Name, "vp_c3");
    std::int32_t binding = -1;
    // The next answer is 3. The held buffer is declared in set 1, but the binding number alone
    // decides, so the manager moves on to 4.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x110, false, binding));
    EXPECT_EQ(binding, 4); // 3 is held, whatever its set
    EXPECT_EQ(rm.Properties().StorageBuffers().find(3)->Name, "vertex_output");
}

// A host that keeps answering a held binding fails the translation instead of looping or clashing.
TEST_F(ResourceManagerTest, AHostThatOnlyAnswersHeldBindingsFailsTheTranslation) {
    class StuckAccessor : public TestKit::FakeGpuAccessor {
    public:
        // Binding 0 belongs to the support buffer, so this answer can never be accepted, however
        // often the manager asks.
        SetBindingPair ReserveConstantBufferBinding(std::int32_t) override { return {0, 0}; }
    } stuck;
    // Built directly, because Make passes the fixture's own accessor.
    ResourceManager rm(ShaderStage::Fragment, stuck, ResourceReservations(false, false));
    EXPECT_THROW(rm.GetConstantBufferBinding(3), Common::InvalidOperationException);
}

TEST_F(ResourceManagerTest, ConstantBufferDescriptorsFollowSlotOrderAndListOnlyReadBuffers) {
    ResourceManager& rm = Make(ShaderStage::Vertex);

    // Bindings follow first use: slot 5 first, then 2, then 9.
    EXPECT_EQ(rm.GetConstantBufferBinding(5), 1);
    EXPECT_EQ(rm.GetConstantBufferBinding(2), 2);
    EXPECT_EQ(rm.GetConstantBufferBinding(9), 3);
    // Takes a binding, not a slot: 1 is slot 5 and 2 is slot 2. Marking 0, the support buffer, is
    // allowed but adds no descriptor.
    rm.MarkConstantBufferBindingUsed(1);
    rm.MarkConstantBufferBindingUsed(2);
    rm.MarkConstantBufferBindingUsed(0);

    // Slot 9 is never read by the structured program; the support buffer has no slot.
    std::vector<BufferDescriptor> expected = {BufferDescriptor(0, 2, 2), BufferDescriptor(0, 1, 5)};
    // The order comes from the slots, so slot 2 with binding 2 is listed before slot 5 with
    // binding 1.
    EXPECT_EQ(rm.GetConstantBufferDescriptors(), expected);
    // The removed buffer keeps its declaration and its number.
    EXPECT_NE(rm.Properties().ConstantBuffers().find(3), nullptr);
}

TEST_F(ResourceManagerTest, ConstantBufferSlotOutsideTheTableIsAnIndexError) {
    ResourceManager& rm = Make(ShaderStage::Fragment);
    // Valid slots are 0 to 31. The values are the nearest ones on both sides and the lowest
    // possible integer.
    for (std::int32_t slot : {-1, 32, std::numeric_limits<std::int32_t>::min()}) {
        try {
            rm.GetConstantBufferBinding(slot);
            ADD_FAILURE() << "slot " << slot;
        } catch (const Common::IndexOutOfRangeException& e) {
            EXPECT_EQ(e.Report(), "IndexOutOfRangeException: Index was outside the bounds of the array.");
        }
    }
    // The slot is checked before the host is asked, so a failed request uses up no binding.
    EXPECT_TRUE(accessor.Questions.empty());
}

TEST_F(ResourceManagerTest, StorageBuffersTakeIndexesInFirstUseOrderAndReportWrites) {
    ResourceManager& rm = Make(ShaderStage::Compute);

    std::int32_t binding = -1;
    // A storage buffer is identified by the constant buffer slot and offset that hold its address.
    // The bool tells whether this access writes.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x44, false, binding));
    EXPECT_EQ(binding, 1);
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x48, false, binding));
    EXPECT_EQ(binding, 2);
    // The same buffer is now written. It keeps its binding, and only its descriptor gains the
    // written flag.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x48, true, binding));
    EXPECT_EQ(binding, 2);
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x44, false, binding));
    EXPECT_EQ(binding, 1);

    // Storage buffers are numbered by first use, so the host sees indexes 0 and 1 and not the
    // offsets. Repeated requests ask nothing.
    EXPECT_EQ(accessor.Questions,
              (std::vector<std::string>{"ReserveStorageBufferBinding(0)", "ReserveStorageBufferBinding(1)"}));

    std::vector<BufferDescriptor> expected = {BufferDescriptor(0, 1, 0, 0, 0x44, 0),
                                              BufferDescriptor(0, 2, 1, 0, 0x48, BufferDescriptor::FlagWritten)};
    // Index 0 was only read and has no flags. Index 1 was read first and written later, and one
    // write is enough to set its flag.
    EXPECT_EQ(rm.GetStorageBufferDescriptors(), expected);

    const auto& buffers = rm.Properties().StorageBuffers();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers.at(0).second.Name, "cp_s0");
    EXPECT_EQ(buffers.at(1).second.Name, "cp_s1");
    EXPECT_EQ(buffers.at(1).second.Layout, BufferPacking::Std430);
    ASSERT_EQ(buffers.at(1).second.Type.Fields().size(), 1u);
    EXPECT_EQ(buffers.at(1).second.Type.Fields()[0].Type, AggregateType::U32 | AggregateType::Array);
    EXPECT_EQ(buffers.at(1).second.Type.Fields()[0].ArrayLength, 0);
}

TEST_F(ResourceManagerTest, StorageBufferKeyKeepsTheLowBitsOfSlotAndOffset) {
    ResourceManager& rm = Make(ShaderStage::Compute);
    std::int32_t first = -1;
    std::int32_t second = -1;
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(3, 0x10, false, first));
    // Slot 0x103 and offset 0x10010 name the same constant-buffer word as slot 3, offset 0x10.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0x103, 0x10010, false, second));
    // The key drops bit 8 of slot 0x103, which leaves 3, and bit 16 of offset 0x10010, which
    // leaves 0x10. Both requests therefore find one entry.
    EXPECT_EQ(first, second);
    ASSERT_EQ(rm.GetStorageBufferDescriptors().size(), 1u);
    // The descriptor reports the shortened values.
    EXPECT_EQ(rm.GetStorageBufferDescriptors()[0].SbCbSlot, 3);
    EXPECT_EQ(rm.GetStorageBufferDescriptors()[0].SbCbOffset, 0x10);
}

TEST_F(ResourceManagerTest, SeventeenthStorageBufferIsRefused) {
    ResourceManager& rm = Make(ShaderStage::Fragment);
    std::int32_t binding = -1;
    for (std::int32_t i = 0; i < 16; i++) {
        // Offsets 0, 2 and so on up to 30 are 16 different buffers, which fills the table.
        ASSERT_TRUE(rm.TryGetStorageBufferBinding(1, i * 2, false, binding));
        EXPECT_EQ(binding, i + 1);
    }
    // Set to -1 so that the 0 written by the failed request can be seen.
    binding = -1;
    EXPECT_FALSE(rm.TryGetStorageBufferBinding(1, 100, true, binding));
    EXPECT_EQ(binding, 0);
    // The limit is checked before the host is asked, so the refused request used up no binding.
    EXPECT_EQ(accessor.CountQuestions("ReserveStorageBufferBinding"), 16u);

    // Known words still resolve, and the refused word left no trace.
    EXPECT_TRUE(rm.TryGetStorageBufferBinding(1, 30, false, binding));
    // Offset 30 was the last one accepted, with i = 15 and binding 16.
    EXPECT_EQ(binding, 16);
    auto descriptors = rm.GetStorageBufferDescriptors();
    ASSERT_EQ(descriptors.size(), 16u);
    for (const BufferDescriptor& descriptor : descriptors) {
        // The refused request was a write, so a flag here would mean that it had changed another
        // buffer's entry.
        EXPECT_EQ(descriptor.Flags, 0);
    }
    EXPECT_EQ(rm.Properties().StorageBuffers().at(15).second.Name, "fp_s15");
}

// One request for a texture or image and the name its declaration must get.
struct NamingCase {
    ShaderStage Stage;
    Instruction Inst;
    SamplerType Type;
    TextureFormat Format;
    std::int32_t CbufSlot;
    std::int32_t Handle;
    std::int32_t ArrayLength;
    bool Separate;
    const char* Name;
};

TEST_F(ResourceManagerTest, TextureAndImageNames) {
    // A name joins the stage prefix, the kind (t, i or s), the source of the handle and the handle
    // in hexadecimal. The source is "tcb" for slot -1 and otherwise "cb" with the slot. Arrays add
    // their type to the kind, as in "t2da". Images add the format at the end, and an unknown
    // format leaves a bare underscore.
    const NamingCase cases[] = {
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, -1, 0x5A, 1,
         false, "fp_t_tcb_5A"},
        {ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, -1, 0x2A, 1,
         false, "vp_t_tcb_2A"},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture3D, TextureFormat::Unknown, 1, 0x2A, 1,
         false, "fp_t_cb1_2A"},
        // A texture's format never reaches its name or declaration.
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::R32Float, 2, 0xBEEF,
         1, false, "fp_t_cb2_BEEF"},
        {ShaderStage::Compute, Instruction::ImageStore, SamplerType::Texture2D, TextureFormat::R32Sint, -1, 0x10, 1,
         false, "cp_i_tcb_10_r32i"},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R8G8B8A8Unorm, 3, 0x10, 1,
         false, "cp_i_cb3_10_rgba8"},
        {ShaderStage::Fragment, Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::Unknown, -1, 0x8, 1,
         false, "fp_i_tcb_8_"},
        {ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Array,
         TextureFormat::Unknown, 3, 0x8, 4, false, "vp_t2da_cb3_8"},
        {ShaderStage::Geometry, Instruction::ImageAtomic, SamplerType::TextureBuffer, TextureFormat::R32Uint, 1, 0x20,
         2, false, "gp_ib_cb1_20_r32ui"},
        // The sampler half of a separate pair.
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, -1, 0x7, 1, true,
         "fp_s_tcb_7"},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, 4, 0x7, 1, true,
         "fp_s_cb4_7"},
        // Handles print as unsigned 32-bit values.
        {ShaderStage::TessellationControl, Instruction::TextureSample, SamplerType::TextureCube, TextureFormat::Unknown,
         -1, -1, 1, false, "tcp_t_tcb_FFFFFFFF"},
    };

    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The accessor is shared by all cases, so its counter is set back to give each case
        // binding 1.
        accessor.NextBinding = 1;
        ResourceManager& rm = Make(c.Stage);
        SetBindingPair pair = rm.GetTextureOrImageBinding(c.Inst, c.Type, c.Format, TextureFlags::None, c.CbufSlot,
                                                          c.Handle, c.ArrayLength, c.Separate);
        EXPECT_EQ(pair, SetBindingPair(0, 1));
        // Decides which of the two tables must hold the declaration. The request itself makes this
        // choice from the instruction.
        bool isImage =
            c.Inst == Instruction::ImageLoad || c.Inst == Instruction::ImageStore || c.Inst == Instruction::ImageAtomic;
        const TextureDefinition& definition = isImage ? DeclaredImage(rm, pair) : DeclaredTexture(rm, pair);
        EXPECT_EQ(definition.Name, c.Name);
        EXPECT_EQ(definition.ArrayLength, c.ArrayLength);
        EXPECT_EQ(definition.Separate, c.Separate);
        EXPECT_EQ(definition.Type, c.Type);
        // Images keep the requested format, while textures are declared with Unknown whatever was
        // requested.
        EXPECT_EQ(definition.Format, isImage ? c.Format : TextureFormat::Unknown);
        // The other table has to stay empty, or the resource would be declared as both a texture
        // and an image.
        EXPECT_EQ((isImage ? rm.Properties().Textures() : rm.Properties().Images()).size(), 0u);
    }
}

TEST_F(ResourceManagerTest, TextureArrayTakesConsecutiveBindingsAndIsListedAfterSingles) {
    ResourceManager& rm = Make(ShaderStage::Fragment);

    EXPECT_EQ(Sample(rm, 2, 0x20), SetBindingPair(0, 1));
    SetBindingPair array = rm.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                       TextureFormat::Unknown, TextureFlags::None, 2, 0x30, 4);
    SetBindingPair single = Sample(rm, 2, 0x40);

    // The array of 4 takes bindings 2 to 5 in one request to the host, so the next single texture
    // gets 6.
    EXPECT_EQ(array, SetBindingPair(0, 2));
    EXPECT_EQ(single, SetBindingPair(0, 6));
    EXPECT_EQ(accessor.Questions, (std::vector<std::string>{"ReserveTextureBinding(1)", "ReserveTextureBinding(4)",
                                                            "ReserveTextureBinding(1)"}));

    auto descriptors = rm.GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 3u);
    // Single textures come first in order of use, with bindings 1 and 6, and the array follows
    // although its binding 2 lies between them.
    EXPECT_EQ(descriptors[0].Binding, 1);
    EXPECT_EQ(descriptors[1].Binding, 6);
    EXPECT_EQ(descriptors[2], TextureDescriptor(0, 2, SamplerType::Texture2D, TextureFormat::Unknown, 2, 0x30, 4, false,
                                                TextureUsageFlags::None));
    // Passing false leaves the arrays out of the list.
    EXPECT_EQ(rm.GetTextureDescriptors(false).size(), 2u);

    // The second argument selects images instead of textures. Binding 2 is a texture array, so it
    // is not found among the images, and an unknown binding answers false.
    EXPECT_TRUE(rm.IsArrayOfTexturesOrImages(2, false));
    EXPECT_FALSE(rm.IsArrayOfTexturesOrImages(6, false));
    EXPECT_FALSE(rm.IsArrayOfTexturesOrImages(2, true));
    EXPECT_FALSE(rm.IsArrayOfTexturesOrImages(99, false));

    // Returns a position in the given list: binding 2 is the array, which was sorted to position
    // 2, and binding 6 is at position 1.
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(descriptors, 2), 2);
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(descriptors, 6), 1);
    // Binding 3 lies inside the array, which covers 2 to 5, but only an array's first binding is
    // matched.
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(descriptors, 3), -1);

    std::int32_t cbufSlot = -1;
    std::int32_t handle = -1;
    EXPECT_TRUE(rm.TryGetCbufSlotAndHandleForTexture(6, cbufSlot, handle));
    EXPECT_EQ(cbufSlot, 2);
    EXPECT_EQ(handle, 0x40);
    // Fails for the same reason, and a failed lookup sets both outputs to 0.
    EXPECT_FALSE(rm.TryGetCbufSlotAndHandleForTexture(3, cbufSlot, handle));
    EXPECT_EQ(cbufSlot, 0);
    EXPECT_EQ(handle, 0);
}

TEST_F(ResourceManagerTest, SingleTexturesShareAnEntryAcrossTypesWhileArraysDoNot) {
    ResourceManager& rm = Make(ShaderStage::Fragment);

    SetBindingPair a = Sample(rm, -1, 0x5A, SamplerType::Texture2D);
    SetBindingPair b = Sample(rm, -1, 0x5A, SamplerType::Texture3D);
    // The type is not part of a single texture's key, so the same handle gives the same binding
    // for 2D and 3D.
    EXPECT_EQ(a, b);

    auto arrayOf = [&rm](SamplerType type) {
        return rm.GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, TextureFlags::None,
                                           3, 0x10, 2);
    };
    SetBindingPair c = arrayOf(SamplerType::Texture2D);
    SetBindingPair d = arrayOf(SamplerType::TextureCube);
    // For arrays the type is part of the key, so the same handle with two types gives two entries
    // with their own bindings.
    EXPECT_NE(c, d);
    // One shared single texture and two arrays.
    EXPECT_EQ(rm.GetTextureDescriptors().size(), 3u);

    // Images and textures never share an entry, even with one handle.
    SetBindingPair image = rm.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                       TextureFormat::Unknown, TextureFlags::None, -1, 0x5A);
    EXPECT_NE(image, a);
    EXPECT_EQ(rm.GetImageDescriptors().size(), 1u);
}

TEST_F(ResourceManagerTest, SampledTypeWinsOverQueriedType) {
    ResourceManager& rm = Make(ShaderStage::Fragment);

    // A size query names a type, but it does not read texels with it, so the type counts only as a
    // guess.
    auto query = [&rm](SamplerType type) {
        return rm.GetTextureOrImageBinding(Instruction::TextureQuerySize, type, TextureFormat::Unknown,
                                           TextureFlags::None, -1, 0x30);
    };

    SetBindingPair pair = query(SamplerType::Texture2D);
    ASSERT_EQ(rm.UsedTextures().size(), 1u);
    // False marks the type as such a guess, which a later access may replace.
    EXPECT_FALSE(rm.UsedTextures().at(0).second.AccurateType);

    // Sampling needs the real type, so it replaces the queried one and marks the entry as
    // accurate.
    Sample(rm, -1, 0x30, SamplerType::Texture3D);
    EXPECT_TRUE(rm.UsedTextures().at(0).second.AccurateType);
    EXPECT_EQ(rm.GetTextureDescriptors()[0].Type, SamplerType::Texture3D);

    // Once the type is accurate, a later query with another type no longer changes it.
    query(SamplerType::TextureCube);
    EXPECT_EQ(rm.GetTextureDescriptors()[0].Type, SamplerType::Texture3D);
    // The declaration agrees with the descriptor.
    EXPECT_EQ(DeclaredTexture(rm, pair).Type, SamplerType::Texture3D);
    // All three requests used one entry, so the type changed without a new binding.
    EXPECT_EQ(accessor.CountQuestions("ReserveTextureBinding"), 1u);
}

TEST_F(ResourceManagerTest, QueriedTypeFollowsTheLatestQueryUntilSampled) {
    ResourceManager& rm = Make(ShaderStage::Fragment);
    auto query = [&rm](SamplerType type) {
        // A Lod request counts as a query too: it does not fix the type.
        return rm.GetTextureOrImageBinding(Instruction::Lod, type, TextureFormat::Unknown, TextureFlags::None, -1,
                                           0x30);
    };
    SetBindingPair pair = query(SamplerType::Texture2D);
    query(SamplerType::TextureCube);
    // Neither type is accurate, so the later request wins, in the descriptor and in the
    // declaration.
    EXPECT_EQ(rm.GetTextureDescriptors()[0].Type, SamplerType::TextureCube);
    EXPECT_EQ(DeclaredTexture(rm, pair).Type, SamplerType::TextureCube);
}

TEST_F(ResourceManagerTest, RedeclaredImageKeepsEveryUsageFlag) {
    ResourceManager& rm = Make(ShaderStage::Compute);

    // The store adds the flags for storing, for coherent access and for unsupported scaling. The
    // load that follows has none of them.
    SetBindingPair stored = rm.GetTextureOrImageBinding(Instruction::ImageStore, SamplerType::Texture2D,
                                                        TextureFormat::Unknown, TextureFlags::Coherent, -1, 0x12);
    SetBindingPair loaded = rm.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                        TextureFormat::Unknown, TextureFlags::None, -1, 0x12);
    ASSERT_EQ(stored, loaded);

    // A load alone would give only NeedsScaleValue, so replacing the flags instead of joining them
    // would lose what the store had set.
    TextureUsageFlags expected = TextureUsageFlags::NeedsScaleValue | TextureUsageFlags::ResScaleUnsupported |
                                 TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent;
    ASSERT_EQ(rm.GetImageDescriptors().size(), 1u);
    EXPECT_EQ(rm.GetImageDescriptors()[0].Flags, expected);

    const TextureDefinition& definition = DeclaredImage(rm, stored);
    EXPECT_EQ(definition.Flags, expected);
    EXPECT_EQ(definition.Name, "cp_i_tcb_12_");
    // The second request updated the existing declaration and did not add another.
    EXPECT_EQ(rm.Properties().Images().size(), 1u);
}

// One access and the usage flags it must leave on an otherwise unused resource.
struct UsageCase {
    ShaderStage Stage;
    Instruction Inst;
    SamplerType Type;
    TextureFlags Flags;
    std::int32_t ArrayLength;
    TextureUsageFlags Expected;
};

TEST_F(ResourceManagerTest, UsageFlagsOfOneAccess) {
    using U = TextureUsageFlags;
    const U scaled = U::NeedsScaleValue;
    // An access that would need the scale but cannot use it carries both flags, not just the
    // second.
    const U unscalable = U::NeedsScaleValue | U::ResScaleUnsupported;
    // For sampling with integer coordinates and for size queries, the table expects scaling to
    // work for single 2D textures in fragment, vertex and compute shaders. Geometry and
    // tessellation stages, 3D textures and arrays add ResScaleUnsupported. Image stores and
    // atomics are never scalable, while image loads can be.
    const UsageCase cases[] = {
        // Sampling with normalized coordinates needs no scale.
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::None, 1, U::None},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1, scaled},
        {ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1, scaled},
        {ShaderStage::Compute, Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None, 1, scaled},
        {ShaderStage::Geometry, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1,
         unscalable},
        {ShaderStage::TessellationEvaluation, Instruction::TextureQuerySize, SamplerType::Texture2D, TextureFlags::None,
         1, unscalable},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture3D, TextureFlags::IntCoords, 1,
         unscalable},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 2,
         unscalable},
        // Other queries read no coordinates.
        {ShaderStage::Geometry, Instruction::TextureQuerySamples, SamplerType::Texture2D, TextureFlags::None, 1,
         U::None},
        {ShaderStage::Fragment, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::None, 1, scaled},
        {ShaderStage::Fragment, Instruction::ImageStore, SamplerType::Texture2D, TextureFlags::None, 1,
         unscalable | U::ImageStore},
        {ShaderStage::Fragment, Instruction::ImageAtomic, SamplerType::Texture2D, TextureFlags::Coherent, 1,
         unscalable | U::ImageStore | U::ImageCoherent},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::Coherent, 1,
         scaled | U::ImageCoherent},
    };

    int index = 0;
    for (const UsageCase& c : cases) {
        // Adds the position in the table to any failure, since the cases have no names.
        SCOPED_TRACE(index++);
        ResourceManager& rm = Make(c.Stage);
        rm.GetTextureOrImageBinding(c.Inst, c.Type, TextureFormat::Unknown, c.Flags, 1, 0x44, c.ArrayLength);
        auto descriptors =
            IR::InstructionExtensions::IsImage(c.Inst) ? rm.GetImageDescriptors() : rm.GetTextureDescriptors();
        // Each case has a new manager, so the flags come from this one access and are not joined
        // with those of earlier cases.
        ASSERT_EQ(descriptors.size(), 1u);
        EXPECT_EQ(descriptors[0].Flags, c.Expected);
    }
}

TEST_F(ResourceManagerTest, TextureQueryUsageReachesTheTextureWithThatBinding) {
    ResourceManager& rm = Make(ShaderStage::TessellationControl);
    SetBindingPair first = Sample(rm, -1, 0x10);
    SetBindingPair second = Sample(rm, -1, 0x20);

    // The texture is named by its binding, so the manager has to search its entries for it.
    rm.SetUsageFlagsForTextureQuery(second.Binding, SamplerType::Texture2D);
    // No texture has binding 9: nothing changes and nothing fails, whatever the type.
    rm.SetUsageFlagsForTextureQuery(9, SamplerType::None);

    auto descriptors = rm.GetTextureDescriptors();
    EXPECT_EQ(descriptors[0].Flags, TextureUsageFlags::None);
    // The tessellation control stage cannot scale, so the query adds both flags, and only to the
    // second texture.
    EXPECT_EQ(descriptors[1].Flags, TextureUsageFlags::NeedsScaleValue | TextureUsageFlags::ResScaleUnsupported);
    // The declaration has to change together with the descriptor, because the two are stored
    // separately.
    EXPECT_EQ(DeclaredTexture(rm, second).Flags, descriptors[1].Flags);
    EXPECT_EQ(DeclaredTexture(rm, first).Flags, TextureUsageFlags::None);

    // Ends the first manager, so rm may not be used after this line.
    ResourceManager& fragment = Make(ShaderStage::Fragment);
    SetBindingPair pair = Sample(fragment, -1, 0x10);
    fragment.SetUsageFlagsForTextureQuery(pair.Binding, SamplerType::Texture2D);
    EXPECT_EQ(fragment.GetTextureDescriptors()[0].Flags, TextureUsageFlags::NeedsScaleValue);
    // The flags are joined: the 2D query set NeedsScaleValue, and the cube query, which cannot be
    // scaled, adds ResScaleUnsupported to it.
    fragment.SetUsageFlagsForTextureQuery(pair.Binding, SamplerType::TextureCube);
    EXPECT_EQ(fragment.GetTextureDescriptors()[0].Flags,
              TextureUsageFlags::NeedsScaleValue | TextureUsageFlags::ResScaleUnsupported);

    try {
        // None was ignored for binding 9 above because no texture was found. Here the texture
        // exists, so the type is examined and refused.
        fragment.SetUsageFlagsForTextureQuery(pair.Binding, SamplerType::None);
        ADD_FAILURE();
    } catch (const Common::ArgumentException& e) {
        EXPECT_EQ(e.Report(), "ArgumentException: Invalid sampler type \"None\".");
    }
}

TEST_F(ResourceManagerTest, MergeKeepsBindingAndOrsUsage) {
    // The fields are set, binding, whether the type is accurate, type and flags.
    TextureMeta existing{3, 7, false, SamplerType::Texture2D, TextureUsageFlags::ImageStore};
    TextureMeta incoming{0, 0, true, SamplerType::Texture3D, TextureUsageFlags::NeedsScaleValue};
    // The new request comes first and the stored entry second. The binding is taken from the
    // stored entry, and the 0, 0 of the request is dropped.
    TextureMeta merged = ResourceManager::MergeTextureMeta(incoming, existing);
    EXPECT_EQ(merged, (TextureMeta{3, 7, true, SamplerType::Texture3D,
                                   TextureUsageFlags::ImageStore | TextureUsageFlags::NeedsScaleValue}));

    // Now only the stored type is accurate, so it stays Texture2D although the request says
    // Texture3D.
    existing.AccurateType = true;
    incoming.AccurateType = false;
    merged = ResourceManager::MergeTextureMeta(incoming, existing);
    EXPECT_TRUE(merged.AccurateType);
    EXPECT_EQ(merged.Type, SamplerType::Texture2D);
}

TEST_F(ResourceManagerTest, TextureInfoText) {
    TextureInfo info(1, 42, 1, false, SamplerType::Texture2D, TextureFormat::R32Uint);
    // The text has a fixed form: booleans are written with a capital letter and the handle in
    // decimal, unlike the hexadecimal handles in resource names.
    EXPECT_EQ(info.ToString(),
              "TextureInfo { CbufSlot = 1, Handle = 42, ArrayLength = 1, Separate = False, Type = Texture2D, "
              "Format = R32Uint }");
    info.Separate = true;
    info.CbufSlot = -1;
    EXPECT_EQ(info.ToString(),
              "TextureInfo { CbufSlot = -1, Handle = 42, ArrayLength = 1, Separate = True, Type = Texture2D, "
              "Format = R32Uint }");
}

// A size in bytes and the array lengths it must give, in 32-bit words, for local and shared
// memory.
struct MemoryCase {
    std::int64_t Size;
    std::int32_t LocalLength;
    std::int32_t SharedLength;
};

TEST_F(ResourceManagerTest, MemoryLengthsRoundUpToWordsWithDefaults) {
    // Zero and negative sizes give the defaults of 32 and 1024 words. Other sizes are divided by 4
    // and rounded up: 0x102 is 258 bytes, which needs 65 words. The last size is exactly four
    // times the largest 32-bit length, so it is the biggest one accepted.
    const MemoryCase cases[] = {
        {0, 32, 1024},
        {-8, 32, 1024},
        {1, 1, 1},
        {0x102, 65, 65},
        {4096, 1024, 1024},
        {std::numeric_limits<std::int32_t>::max(), 0x20000000, 0x20000000},
        {0x1FFFFFFFCll, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.Size);
        ResourceManager& rm = Make(ShaderStage::Compute);
        rm.SetCurrentLocalMemory(c.Size, true);
        rm.SetCurrentSharedMemory(c.Size, true);
        ASSERT_EQ(rm.LocalMemoryId(), 0);
        ASSERT_EQ(rm.SharedMemoryId(), 0);
        EXPECT_EQ(*rm.Properties().LocalMemories().find(0),
                  MemoryDefinition("local_memory", AggregateType::U32 | AggregateType::Array, c.LocalLength));
        EXPECT_EQ(*rm.Properties().SharedMemories().find(0),
                  MemoryDefinition("shared_memory", AggregateType::U32 | AggregateType::Array, c.SharedLength));
    }
}

TEST_F(ResourceManagerTest, MemoryTooLargeForThirtyTwoBitLengthsFailsTheJob) {
    ResourceManager& rm = Make(ShaderStage::Compute);
    // 0x1FFFFFFFD is one byte over the limit and would round up to 0x80000000 words. The largest
    // 64-bit value also has to reach this error, although adding 3 to it for the rounding would
    // overflow.
    for (std::int64_t size : {std::int64_t{0x1FFFFFFFD}, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_THROW(rm.SetCurrentSharedMemory(size, true), Common::ArgumentOutOfRangeException);
        EXPECT_THROW(rm.SetCurrentLocalMemory(size, true), Common::ArgumentOutOfRangeException);
    }
    try {
        rm.SetCurrentSharedMemory(0x200000000ll, true);
        ADD_FAILURE();
    } catch (const Common::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.Report(), "ArgumentOutOfRangeException: Shared memory size of 8589934592 bytes is too large.");
    }
    // Nothing half-declared.
    EXPECT_EQ(rm.SharedMemoryId(), -1);
    EXPECT_TRUE(rm.Properties().SharedMemories().empty());
    EXPECT_TRUE(rm.Properties().LocalMemories().empty());
}

TEST_F(ResourceManagerTest, UnusedMemoriesAreNotDeclared) {
    ResourceManager& rm = Make(ShaderStage::Compute);
    rm.SetCurrentLocalMemory(256, false);
    rm.SetCurrentSharedMemory(256, false);
    EXPECT_EQ(rm.LocalMemoryId(), -1);
    EXPECT_EQ(rm.SharedMemoryId(), -1);
    EXPECT_TRUE(rm.Properties().LocalMemories().empty());
    EXPECT_TRUE(rm.Properties().SharedMemories().empty());

    // Local ids count on from the memories already added.
    EXPECT_EQ(rm.AddMemoryDefinition("scratch", AggregateType::U32), 0);
    // The scratch memory holds id 0, so local memory gets 1.
    rm.SetCurrentLocalMemory(16, true);
    EXPECT_EQ(rm.LocalMemoryId(), 1);
    // Calling again with false takes back the id, so the latest call decides whether the program
    // has local memory.
    rm.SetCurrentLocalMemory(16, false);
    EXPECT_EQ(rm.LocalMemoryId(), -1);
}

TEST_F(ResourceManagerTest, VertexAsComputeMemories) {
    // Lists the definitions without their ids, in table order. The ids are checked separately
    // through the getters.
    auto memories = [](const ResourceManager& rm) {
        std::vector<MemoryDefinition> result;
        for (const auto& [id, definition] : rm.Properties().LocalMemories()) {
            result.push_back(definition);
        }
        return result;
    };

    ResourceReservations vertexReservations(false, true);
    // Sets the length of local_vertex_data: one 32-bit float for each output component of one
    // invocation.
    vertexReservations.SetOutputSizePerInvocation(9);
    ResourceManager vertex(ShaderStage::Vertex, accessor, vertexReservations);
    // Size 0 gives the default of 32 words. This call comes first, so local_memory takes id 0 and
    // the vertex memories follow from 1.
    vertex.SetCurrentLocalMemory(0, true);
    vertex.SetVertexAsComputeLocalMemories(ShaderStage::Vertex, InputTopology::Points);
    EXPECT_EQ(memories(vertex), (std::vector<MemoryDefinition>{
                                    {"local_memory", AggregateType::U32 | AggregateType::Array, 32},
                                    {"local_vertex_data", AggregateType::FP32 | AggregateType::Array, 9},
                                    {"local_vertex_index_vr", AggregateType::U32, 1},
                                    {"local_vertex_index_ir", AggregateType::U32, 1},
                                }));
    EXPECT_EQ(vertex.LocalVertexDataMemoryId(), 1);
    EXPECT_EQ(vertex.LocalVertexIndexVertexRateMemoryId(), 2);
    EXPECT_EQ(vertex.LocalVertexIndexInstanceRateMemoryId(), 3);

    ResourceManager geometry(ShaderStage::Geometry, accessor, ResourceReservations(false, true));
    // No local memory was set, so the ids start at 0 here. The output size was not set either, so
    // local_vertex_data has length 0. A triangle with adjacency has 6 vertices, which gives the
    // length of local_topology_remap.
    geometry.SetVertexAsComputeLocalMemories(ShaderStage::Geometry, InputTopology::TrianglesAdjacency);
    EXPECT_EQ(memories(geometry), (std::vector<MemoryDefinition>{
                                      {"local_vertex_data", AggregateType::FP32 | AggregateType::Array, 0},
                                      {"local_topology_remap", AggregateType::U32 | AggregateType::Array, 6},
                                      {"local_geometry_output_vertex", AggregateType::U32, 1},
                                      {"local_geometry_output_index", AggregateType::U32, 1},
                                  }));
    EXPECT_EQ(geometry.LocalTopologyRemapMemoryId(), 1);
    EXPECT_EQ(geometry.LocalGeometryOutputVertexCountMemoryId(), 2);
    EXPECT_EQ(geometry.LocalGeometryOutputIndexCountMemoryId(), 3);
}

TEST_F(ResourceManagerTest, BindingsFromOneCounterFollowFirstUseAcrossKinds) {
    ResourceManager& rm = Make(ShaderStage::Fragment);
    std::int32_t sb = -1;
    EXPECT_EQ(rm.GetConstantBufferBinding(3), 1);
    EXPECT_EQ(Sample(rm, -1, 0x5A), SetBindingPair(0, 2));
    // Constant buffers, textures, storage buffers and images all draw from the fake's one counter,
    // so this storage buffer gets 3 although it is the first of its kind.
    EXPECT_TRUE(rm.TryGetStorageBufferBinding(0, 0x44, true, sb));
    EXPECT_EQ(sb, 3);
    EXPECT_EQ(rm.GetTextureOrImageBinding(Instruction::ImageStore, SamplerType::Texture2D, TextureFormat::R32Uint,
                                          TextureFlags::None, -1, 0x60),
              SetBindingPair(0, 4));
    // Slot 0 is requested last and gets the highest binding, which shows that the slot number does
    // not influence the binding.
    EXPECT_EQ(rm.GetConstantBufferBinding(0), 5);
    // For constant and storage buffers the number in a question is the slot or index. For textures
    // and images it is how many bindings are needed.
    EXPECT_EQ(accessor.Questions,
              (std::vector<std::string>{"ReserveConstantBufferBinding(3)", "ReserveTextureBinding(1)",
                                        "ReserveStorageBufferBinding(0)", "ReserveImageBinding(1)",
                                        "ReserveConstantBufferBinding(0)"}));
}

// The tool's own accessor hands out the numbers that the result file reports.
TEST(ResourceManagerToolTest, BindingsFromTheToolsCounter) {
    // The job names only the shader code, so the accessor works with its defaults for the rest.
    DromViruv::Json job = DromViruv::Json::parse(R"({"code": "shader.bin"})");
    DromViruv::Accessor accessor({}, job);
    ResourceManager rm(ShaderStage::Fragment, accessor, ResourceReservations(false, false));

    EXPECT_EQ(rm.GetConstantBufferBinding(4), 1);
    EXPECT_EQ(rm.Properties().ConstantBuffers().find(1)->Name, "fp_c4");
    // As with the fake accessor, the array of 4 takes bindings 2 to 5, so the single texture after
    // it gets 6.
    SetBindingPair array = rm.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                       TextureFormat::Unknown, TextureFlags::None, 2, 0x30, 4);
    EXPECT_EQ(array, SetBindingPair(0, 2));
    SetBindingPair single = rm.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                        TextureFormat::Unknown, TextureFlags::None, -1, 0x5A);
    EXPECT_EQ(single, SetBindingPair(0, 6));
    EXPECT_EQ(rm.Properties().Textures().find(single)->Name, "fp_t_tcb_5A");
    std::int32_t binding = -1;
    EXPECT_TRUE(rm.TryGetStorageBufferBinding(0, 0x44, false, binding));
    // The storage buffer continues after the texture at 6, so the tool's accessor also uses one
    // counter for these kinds.
    EXPECT_EQ(binding, 7);
}

} // namespace
