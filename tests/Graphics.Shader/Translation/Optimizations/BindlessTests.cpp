/*
 * Builds small shader programs around a bindless texture or image operation, runs the passes that
 * swap its handle for a numbered binding, and checks what remains. A test appends the definitions
 * of the handle first, then the operation that reads it, then runs the passes. The outcome is read
 * from the operation, which is rewritten or replaced, from the descriptors the resource manager
 * collected, and from the accessor's log. Constant buffers, textures, samplers and images draw
 * binding numbers from one sequence, so the order in which a test touches them decides the numbers
 * it expects.
 */
#include "Common/Arena.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrBuilder.h"
#include "TestKit/IrDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Shader::SamplerType;
using Shader::TextureFormat;
using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::StorageKind;
using Shader::IR::TextureFlags;
using Shader::IR::TextureOperation;
using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::Optimizations::BindlessElimination;
using Shader::Translation::Optimizations::BindlessToArray;

// One translation's IR and resources; table cases make one each.
class BindlessBench : public TestKit::IrBuilder {
public:
    // The accessor lives in the base class, so it is constructed before this member takes it and
    // destroyed after it. Both are new in every bench, which is why the first resource of each
    // table case gets binding 1 again.
    Shader::Translation::ResourceManager resources{Shader::ShaderStage::Fragment, accessor,
                                                   Shader::Translation::ResourceReservations(false, false)};

    // Both passes over every block, as the optimizer runs them.
    void RunPasses(TargetGraphicsApi api = TargetGraphicsApi::Vulkan) {
        // Each block goes through both passes before the next one starts. The array pass goes
        // first, so a handle loaded from a constant-buffer table can become an array element
        // before elimination looks for any other source.
        for (BasicBlock* block : blocks) {
            if (api != TargetGraphicsApi::OpenGL) {
                BindlessToArray::RunPass(block, resources, accessor);
            } else {
                BindlessToArray::RunPassOgl(block, resources);
            }
            BindlessElimination::RunPass(block, resources, accessor);
        }
    }

    // Each call appends a new load and returns a new value, even for a location already read. The
    // dumps print it as Load<Input> with the location and a zero.
    Operand* Input(std::int32_t location) { return Def(Instruction::Load, {C(location), C(0)}, StorageKind::Input); }
    // Entry (v, e) of the vec4 array of the constant buffer in slot.
    Operand* CbLoad(std::int32_t slot, Operand* vecIndex, Operand* elemIndex) {
        // Asking for the binding uses up a number, which is why textures in tests that load a
        // table through this helper start at 2 instead of 1. The 0 after the binding is the field,
        // followed by vector and element.
        Operand* binding = C(resources.GetConstantBufferBinding(slot));
        return Def(Instruction::Load, {binding, C(0), vecIndex, elemIndex}, StorageKind::ConstantBuffer);
    }
    // A bindless operation with two results, at (x, y) unless other sources are given.
    TextureOperation* Texture(Instruction inst, Operand* handle, SamplerType type = SamplerType::Texture2D,
                              TextureFlags flags = TextureFlags::None, TextureFormat format = TextureFormat::Unknown,
                              std::vector<Operand*> coordinates = {}) {
        // An empty list means the default pair, so a caller cannot ask for an operation without
        // coordinates. The pair shows up as 0x10, 0x20 at the end of the expected dumps.
        if (coordinates.empty()) {
            coordinates = {C(0x10), C(0x20)};
        }
        // The handle has to be source 0. The passes either remove that source, which moves the
        // coordinates down by one, or put an array index in its place, which keeps their
        // positions.
        std::vector<Operand*> sources{handle};
        sources.insert(sources.end(), coordinates.begin(), coordinates.end());
        Operand* dests[] = {L(), L()};
        // Bindless is added to whatever flags the caller gives, so tests name only the others and
        // can later see that the passes cleared it. The mask 3 has one bit set for each of the two
        // destinations and is printed as #3.
        auto* texOp = IrArena::New<TextureOperation>(inst, type, format, flags | TextureFlags::Bindless, 0, 0, 3,
                                                     Operation::Operands(dests), Operation::Operands(sources));
        Current()->Operations().AddLast(texOp);
        return texOp;
    }
    TextureOperation* Sample(Operand* handle) { return Texture(Instruction::TextureSample, handle); }

    // "binding type cbslot handle xlength [separate]" per texture and image descriptor.
    static std::vector<std::string> Lines(const std::vector<Shader::TextureDescriptor>& descriptors) {
        std::vector<std::string> lines;
        for (const auto& d : descriptors) {
            char text[96];
            // Slot and handle are printed in hexadecimal because they can hold several packed
            // fields, while binding and length are decimal. The size argument makes an overlong
            // line end early instead of running past the buffer.
            std::snprintf(text, sizeof text, "%d %s %X %X x%d%s", d.Binding, Shader::ToString(d.Type).c_str(),
                          d.CbufSlot, d.HandleIndex, d.ArrayLength, d.Separate ? " separate" : "");
            lines.emplace_back(text);
        }
        return lines;
    }
    std::vector<std::string> Textures() const { return Lines(resources.GetTextureDescriptors()); }
    std::vector<std::string> Images() const { return Lines(resources.GetImageDescriptors()); }
};

using Handle = std::function<Operand*(BindlessBench&)>;

Operand* Masked(BindlessBench& b, Operand* x, std::uint32_t mask, bool maskFirst = false) {
    // The mask can stand on either side of the AND, since the passes must recognise the
    // combination in both orders.
    return maskFirst ? b.Def(Instruction::BitwiseAnd, {BindlessBench::CU(mask), x})
                     : b.Def(Instruction::BitwiseAnd, {x, BindlessBench::CU(mask)});
}

// Each row builds one handle from constant-buffer words and names the single descriptor it must
// produce. The operation must end up as an ordinary sample at a fixed binding, with no handle
// source left and without a question about the sampler type.
TEST(BindlessEliminationTest, HandlesBuiltFromConstantBufferWordsBecomePackedPlainBindings) {
    using B = BindlessBench;
    struct Case {
        const char* name;
        Handle handle;
        const char* texture;
    };
    // Two-word handles are packed. The slot field has the texture slot in its low 16 bits and the
    // sampler slot plus one above them. The handle field has the texture word in its low 14 bits,
    // the sampler word from bit 14 and the kind of combination from bit 28. Texture word 5 and
    // sampler word 9 of slot 0 give slot 0x10000 and handle 0x10000000 + (9 << 14) + 5 =
    // 0x10024005.
    const Case cases[] = {
        {"one word", [](B&) { return B::Cb(3, 5); }, "1 Texture2D 3 5 x1"},
        {"texture and sampler masked apart",
         [](B& b) {
             // The texture id is the low 20 bits of a handle and the sampler id the upper 12, so
             // these two masks cover the word without overlapping.
             Operand* texture = Masked(b, B::Cb(0, 5), 0xFFFFF);
             Operand* sampler = Masked(b, B::Cb(0, 9), 0xFFF00000);
             return b.Def(Instruction::BitwiseOr, {texture, sampler});
         },
         "1 Texture2D 10000 10024005 x1"},
        {"masks swapped between the sources",
         [](B& b) {
             // Both the operands of each AND and those of the OR are exchanged here. The masks,
             // not the positions, must decide which word is the texture, so the descriptor equals
             // that of the previous row.
             Operand* sampler = Masked(b, B::Cb(0, 9), 0xFFF00000, true);
             Operand* texture = Masked(b, B::Cb(0, 5), 0xFFFFF, true);
             return b.Def(Instruction::BitwiseOr, {sampler, texture});
         },
         "1 Texture2D 10000 10024005 x1"},
        {"masks read from constant buffer 1",
         [](B& b) {
             // The masks are words of slot 1 instead of literals, yet the packed result must still
             // name only words 5 and 9 of slot 0. The two ANDs also differ in which side holds the
             // mask.
             Operand* texture = b.Def(Instruction::BitwiseAnd, {B::Cb(1, 0), B::Cb(0, 5)});
             Operand* sampler = b.Def(Instruction::BitwiseAnd, {B::Cb(0, 9), B::Cb(1, 1)});
             return b.Def(Instruction::BitwiseOr, {texture, sampler});
         },
         "1 Texture2D 10000 10024005 x1"},
        {"sampler id shifted into place",
         [](B& b) {
             // A shift by 20 moves a bare sampler id into the upper 12 bits. This is kind 2: word
             // 2 of slot 1 gives slot (1 + 1) << 16 = 0x20000 and handle 0x20000000 + (2 << 14) +
             // 5 = 0x20008005.
             Operand* sampler = b.Def(Instruction::ShiftLeft, {B::Cb(1, 2), B::C(20)});
             return b.Def(Instruction::BitwiseOr, {B::Cb(0, 5), sampler});
         },
         "1 Texture2D 20000 20008005 x1"},
        {"shifted sampler id first",
         [](B& b) {
             Operand* sampler = b.Def(Instruction::ShiftLeft, {B::Cb(1, 2), B::C(20)});
             return b.Def(Instruction::BitwiseOr, {sampler, B::Cb(0, 5)});
         },
         "1 Texture2D 20000 20008005 x1"},
        {"constant sampler id",
         [](B& b) {
             // With a literal, the id itself is packed instead of a word index. This is kind 3:
             // 0x00300000 >> 20 = 3, and 0x30000000 + (3 << 14) + 5 = 0x3000C005.
             return b.Def(Instruction::BitwiseOr, {B::Cb(0, 5), B::CU(0x00300000)});
         },
         "1 Texture2D 10000 3000C005 x1"},
        {"constant sampler id first",
         [](B& b) {
             // The texture word comes from slot 2 here, which shows in the low half of the slot
             // field: 0x10002.
             return b.Def(Instruction::BitwiseOr, {B::CU(0x00300000), B::Cb(2, 5)});
         },
         "1 Texture2D 10002 3000C005 x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindlessBench b;
        // The argument is evaluated before Sample appends anything, so the operations that compute
        // the handle stand ahead of the operation that uses it.
        TextureOperation* texOp = b.Sample(c.handle(b));
        b.RunPasses();
        EXPECT_EQ(b.Textures(), std::vector<std::string>{c.texture});
        EXPECT_EQ(texOp->Flags(), TextureFlags::None);
        EXPECT_EQ(texOp->Binding(), 1);
        // The handle is gone; the coordinates stay.
        ASSERT_EQ(texOp->SourcesCount(), 2);
        // Source 0 is now the first coordinate, which shows that the handle was taken out and not
        // merely overwritten.
        EXPECT_EQ(texOp->GetSource(0)->Value(), 0x10);
        EXPECT_EQ(b.accessor.CountQuestions("QuerySamplerType"), 0u);
        EXPECT_TRUE(b.accessor.LogLines.empty());
    }
}

// Two predecessor blocks compute a handle each and a phi joins them. If both combine the same
// words, the phi can be looked through and one binding serves both paths. If the sampler words
// differ, 9 against 11, no single descriptor fits, so none is declared and one line is logged.
TEST(BindlessEliminationTest, AHandleJoinedFromEqualCombinationsIsTracedThroughThePhi) {
    for (bool equal : {true, false}) {
        SCOPED_TRACE(equal ? "equal" : "different");
        BindlessBench b;
        BasicBlock* left = b.NewBlock();
        // There are no masks on this OR, so position decides: the first word is taken as the
        // texture and the second as the sampler, giving the same packed 0x10024005 as the masked
        // form.
        Operand* handleLeft = b.Def(Instruction::BitwiseOr, {BindlessBench::Cb(0, 5), BindlessBench::Cb(0, 9)});
        BasicBlock* right = b.NewBlock();
        Operand* handleRight =
            b.Def(Instruction::BitwiseOr, {BindlessBench::Cb(0, 5), BindlessBench::Cb(0, equal ? 9 : 11)});
        BasicBlock* join = b.NewBlock();
        Operand* handle = BindlessBench::L();
        // The phi must be in place before the sample is appended, since its destination is the
        // handle that the sample reads.
        b.Phi(join, handle, {{left, handleLeft}, {right, handleRight}});
        b.Sample(handle);
        b.RunPasses();
        if (equal) {
            EXPECT_EQ(b.Textures(), std::vector<std::string>{"1 Texture2D 10000 10024005 x1"});
        } else {
            EXPECT_TRUE(b.Textures().empty());
            EXPECT_EQ(b.accessor.LogLines.size(), 1u);
        }
    }
}

// Covers the cases in which the type written in the shader is replaced by the one the accessor
// reports. Size queries take the reported type as it is. Buffer accesses to a texture reported as
// 1D are rewritten to 2D and get a second coordinate of zero.
TEST(BindlessEliminationTest, QueriesTakeTheReportedTypeAndBufferFetchesOfA1DTextureBecome2D) {
    BindlessBench b;
    // The reported types are keyed by handle word, so each operation below reads a different word
    // of slot 0 to get its own answer.
    b.accessor.SamplerTypes[4] = SamplerType::TextureCube;
    b.accessor.SamplerTypes[6] = SamplerType::Texture1D;
    b.accessor.SamplerTypes[8] = SamplerType::Texture1D;
    Operand* x = b.Input(0);
    TextureOperation* query = b.Texture(Instruction::TextureQuerySize, BindlessBench::Cb(0, 4), SamplerType::Texture2D,
                                        TextureFlags::None, TextureFormat::Unknown, {x});
    TextureOperation* fetch = b.Texture(Instruction::TextureSample, BindlessBench::Cb(0, 6), SamplerType::TextureBuffer,
                                        TextureFlags::IntCoords, TextureFormat::Unknown, {x});
    TextureOperation* image = b.Texture(Instruction::ImageLoad, BindlessBench::Cb(0, 8), SamplerType::TextureBuffer,
                                        TextureFlags::None, TextureFormat::R32Uint, {x});
    // A sample declared as 2D needs no answer from the accessor, so this fourth operation adds no
    // question to the three counted below.
    TextureOperation* plain = b.Texture(Instruction::TextureSample, BindlessBench::Cb(0, 10));
    b.RunPasses();

    EXPECT_EQ(query->Type(), SamplerType::TextureCube);
    // The question carries the handle word first and the slot second. The query comes first in the
    // block, so its question is also the first asked.
    EXPECT_EQ(b.accessor.Questions[0], "QuerySamplerType(4, 0)");
    EXPECT_EQ(b.accessor.CountQuestions("QuerySamplerType"), 3u);
    // A sampled buffer fetch gains two zeros, one for y and one for the level of detail that the
    // new LodLevel flag announces. The numbering covers just this node: two results, then x.
    EXPECT_EQ(TestKit::IrDump().NodeText(fetch),
              "%0, %1 = TextureSample{Texture2D fmt=Unknown flags=IntCoords|LodLevel set=0 binding=2} #3 %2, 0x0, 0x0");
    EXPECT_EQ(image->Type(), SamplerType::Texture2D);
    EXPECT_EQ(image->Flags(), TextureFlags::None);
    // An image load gets only the y of zero, with no level and no new flag, so two sources remain:
    // x and 0.
    ASSERT_EQ(image->SourcesCount(), 2);
    EXPECT_EQ(image->GetSource(1)->Value(), 0);
    EXPECT_EQ(plain->Type(), SamplerType::Texture2D);
    // Textures and images share one numbering in program order, so the image takes 3 and the plain
    // sample after it takes 4. Handle 10 prints as A.
    EXPECT_EQ(b.Textures(),
              (std::vector<std::string>{"1 TextureCube 0 4 x1", "2 Texture2D 0 6 x1", "4 Texture2D 0 A x1"}));
    EXPECT_EQ(b.Images(), std::vector<std::string>{"3 Texture2D 0 8 x1"});
}

// An atomic needs a concrete format, so an unknown one is looked up by handle. A reported R32Uint
// is used as is, while R8G8B8A8Unorm is logged and replaced with R32Sint. A plain load may keep
// its format unknown.
TEST(BindlessEliminationTest, ImagesWithoutAFormatTakeTheOneTheirUseNeeds) {
    BindlessBench b;
    b.accessor.TextureFormats[6] = TextureFormat::R32Uint;
    TextureOperation* atomic = b.Texture(Instruction::ImageAtomic, BindlessBench::Cb(0, 6));
    TextureOperation* load = b.Texture(Instruction::ImageLoad, BindlessBench::Cb(0, 7));
    // This is set after earlier operations were built, but before the passes run, which is when
    // the format is looked up.
    b.accessor.TextureFormats[9] = TextureFormat::R8G8B8A8Unorm;
    TextureOperation* unsupported = b.Texture(Instruction::ImageAtomic, BindlessBench::Cb(0, 9));
    b.RunPasses();
    EXPECT_EQ(atomic->Format(), TextureFormat::R32Uint);
    EXPECT_EQ(load->Format(), TextureFormat::Unknown);
    EXPECT_EQ(unsupported->Format(), TextureFormat::R32Sint);
    EXPECT_EQ(b.accessor.LogLines, std::vector<std::string>{"Unsupported format for texture 9: R8G8B8A8Unorm."});
    EXPECT_EQ(b.Images(), (std::vector<std::string>{"1 Texture2D 0 6 x1", "2 Texture2D 0 7 x1", "3 Texture2D 0 9 x1"}));
}

// A handle that comes straight from an input or a storage buffer names no constant-buffer word. It
// is split at run time into a texture id, the low 20 bits, and a sampler id, the upper 12. Both
// index arrays of 32 and are limited to 0x1F, so a larger id takes the last element.
TEST(BindlessEliminationTest, HandlesReadFromMemoryIndexFallbackArraysOf32) {
    BindlessBench b;
    Operand* inputHandle = b.Input(0);
    // One value feeds both the image store and the second sample. The index computation is
    // nevertheless emitted anew in front of each use, as %8 and %13 show.
    Operand* bufferHandle = b.Def(Instruction::Load, {BindlessBench::C(1), BindlessBench::C(0), BindlessBench::C(4)},
                                  StorageKind::StorageBuffer);
    b.Sample(inputHandle);
    b.Texture(Instruction::ImageStore, bufferHandle);
    b.Sample(bufferHandle);
    b.RunPasses();
    // Both samples name bindings 1 and 33, so the arrays are declared once and shared. The image
    // store uses its own array at 65 and takes only the texture index, hence one index source
    // against two for the samples.
    EXPECT_EQ(b.Dump(),
              "B0:\n"
              "  %0 = Load<Input> 0x0, 0x0\n"
              "  %1 = Load<StorageBuffer> 0x1, 0x0, 0x4\n"
              "  %2 = BitwiseAnd %0, 0xFFFFF\n"
              "  %3 = ShiftRightU32 %0, 0x14\n"
              "  %4 = MinimumU32 %2, 0x1F\n"
              "  %5 = MinimumU32 %3, 0x1F\n"
              "  %6, %7 = TextureSample{Texture2D fmt=Unknown flags=NonUniformIndex set=0 binding=1 "
              "sampler=0,33} #3 %4, %5, 0x10, 0x20\n"
              "  %8 = BitwiseAnd %1, 0xFFFFF\n"
              "  %9 = ShiftRightU32 %1, 0x14\n"
              "  %10 = MinimumU32 %8, 0x1F\n"
              "  %11, %12 = ImageStore{Texture2D fmt=Unknown flags=NonUniformIndex set=0 binding=65} #3 %10, 0x10, "
              "0x20\n"
              "  %13 = BitwiseAnd %1, 0xFFFFF\n"
              "  %14 = ShiftRightU32 %1, 0x14\n"
              "  %15 = MinimumU32 %13, 0x1F\n"
              "  %16 = MinimumU32 %14, 0x1F\n"
              "  %17, %18 = TextureSample{Texture2D fmt=Unknown flags=NonUniformIndex set=0 binding=1 "
              "sampler=0,33} #3 %15, %16, 0x10, 0x20\n");
    // The texture array, the sampler array and the image array take 32 bindings each.
    EXPECT_EQ(b.Textures(),
              (std::vector<std::string>{"1 Texture2D 0 40000000 x32 separate", "33 None 0 40000000 x32"}));
    // The arrays lie one after another: textures 1 to 32, samplers 33 to 64 and images 65 to 96.
    // The next free binding is therefore 97. The handle field holds 0x40000000, kind 4 with no
    // word index.
    EXPECT_EQ(b.Images(), std::vector<std::string>{"65 Texture2D 0 40000000 x32"});
    EXPECT_EQ(b.accessor.NextBinding, 97);
}

// A sum of two inputs is no source that either pass can trace. The operation is removed, each of
// its results becomes a copy of zero so that later readers still have a definition, and one
// message names the type.
TEST(BindlessEliminationTest, UnresolvedHandlesReadZerosAndAreLoggedWithTheirGlslType) {
    struct Case {
        Instruction inst;
        SamplerType type;
        TextureFormat format;
        const char* log;
    };
    // The logged name leaves out the shadow property, as the cube array row shows. For images the
    // prefix follows the format: a signed integer one gives iimage, a normalized one gives image.
    const Case cases[] = {
        {Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, "texture2D"},
        {Instruction::TextureSample, SamplerType::TextureCube | SamplerType::Array | SamplerType::Shadow,
         TextureFormat::Unknown, "textureCubeArray"},
        {Instruction::ImageLoad, SamplerType::Texture2D | SamplerType::Array, TextureFormat::R32Sint, "iimage2DArray"},
        {Instruction::ImageLoad, SamplerType::Texture3D, TextureFormat::R8G8B8A8Unorm, "image3D"},
    };
    for (const Case& c : cases) {
        BindlessBench b;
        // A braced list is evaluated from left to right, so the input at location 0 is always %0
        // and the one at location 1 is %1 in the dump.
        Operand* sum = b.Def(Instruction::Add, {b.Input(0), b.Input(1)});
        TextureOperation* texOp = b.Texture(c.inst, sum, c.type, TextureFlags::None, c.format);
        // The destination is fetched before the passes because the operation will be replaced. Its
        // defining operation can then be checked to be the copy.
        Operand* first = texOp->GetDest(0);
        b.RunPasses();
        EXPECT_EQ(b.accessor.LogLines,
                  std::vector<std::string>{std::string("Failed to find handle source for bindless access of type \"") +
                                           c.log + "\"."});
        EXPECT_EQ(b.Dump(), "B0:\n"
                            "  %0 = Load<Input> 0x0, 0x0\n"
                            "  %1 = Load<Input> 0x1, 0x0\n"
                            "  %2 = Add %0, %1\n"
                            "  %3 = Copy 0x0\n"
                            "  %4 = Copy 0x0\n");
        EXPECT_EQ(first->AsgOp()->AsOperation()->Inst(), Instruction::Copy);
        // Removing the operation must also drop its use of the handle; otherwise the sum would
        // still count as read by something no longer in the block.
        EXPECT_TRUE(sum->UseOps().IsEmpty());
        EXPECT_TRUE(b.Textures().empty());
        EXPECT_TRUE(b.Images().empty());
    }
}

// Byte offset x + 16 is turned into a word index, then split into vector and element. A table read
// this way from slot 2 becomes an array of four handles, each two words long. The same code on
// slot 1 must stay untouched.
TEST(BindlessToArrayTest, OpenGlHandleTablesInConstantBuffer2BecomeFourEntryArrays) {
    for (std::int32_t slot : {2, 1}) {
        SCOPED_TRACE(slot);
        BindlessBench b;
        Operand* x = b.Input(0);
        Operand* sum = b.Def(Instruction::Add, {x, BindlessBench::C(16)});
        Operand* shift1 = b.Def(Instruction::ShiftRightU32, {sum, BindlessBench::C(2)});
        Operand* vecIndex = b.Def(Instruction::ShiftRightU32, {shift1, BindlessBench::C(2)});
        Operand* elemIndex = b.Def(Instruction::BitwiseAnd, {shift1, BindlessBench::C(3)});
        Operand* handle = b.CbLoad(slot, vecIndex, elemIndex);
        TextureOperation* texOp = b.Sample(handle);
        // The array pass is called alone, so in the slot 1 run the operation can be seen still
        // bindless, before elimination would deal with it.
        BindlessToArray::RunPassOgl(b.blocks[0], b.resources);
        if (slot == 1) {
            EXPECT_EQ(texOp->Flags(), TextureFlags::Bindless);
            // This compares operand identity: the very same value must remain the source, not an
            // equal one computed again.
            EXPECT_EQ(texOp->GetSource(0), handle);
            continue;
        }
        // The constant 16 bytes is word 4, which becomes the handle index, and the rest of the
        // offset becomes the array index. For x = 8 the word is (8 + 16) >> 2 = 6, two words past
        // 4, so element 8 >> 3 = 1.
        EXPECT_EQ(b.Textures(), std::vector<std::string>{"2 Texture2D 2 4 x4"});
        EXPECT_EQ(TestKit::IrDump().NodeText(texOp->GetSource(0)->AsgOp()), "%0 = ShiftRightU32 %1, 0x3");
        EXPECT_EQ(texOp->GetSource(0)->AsgOp()->GetSource(0), x);
        // The offset is read from an input, so each invocation picks its own handle.
        EXPECT_EQ(texOp->Flags(), TextureFlags::NonUniformIndex);
        EXPECT_TRUE(handle->UseOps().IsEmpty());
    }
}

// The position of a handle in the table is its word index halved, because a handle takes two
// words. With vector v and element e that is (v * 4 + e) / 2, computed as (v << 1) + (e >> 1). For
// v = 3 and e = 2 the word is 14 and the handle 6 + 1 = 7.
TEST(BindlessToArrayTest, HandleTablesBecome32EntryArraysIndexedByTheHandlePosition) {
    for (bool withSampler : {false, true}) {
        SCOPED_TRACE(withSampler ? "with a sampler word" : "table entry alone");
        BindlessBench b;
        Operand* vecIndex = b.Input(0);
        Operand* elemIndex = b.Input(1);
        Operand* handle = b.CbLoad(3, vecIndex, elemIndex);
        if (withSampler) {
            // The sampler word is the first operand here and the table load the second, so the
            // pass has to find the load on either side.
            handle = b.Def(Instruction::BitwiseOr, {BindlessBench::Cb(1, 6), handle});
        }
        TextureOperation* texOp = b.Sample(handle);
        b.RunPasses();
        // With the sampler word the fields are packed: slot ((1 + 1) << 16) + 3 = 0x20003 and
        // handle 0x10000000 + (6 << 14) = 0x10018000. The texture part is 0, the start of the
        // table.
        EXPECT_EQ(b.Textures(),
                  std::vector<std::string>{withSampler ? "2 Texture2D 20003 10018000 x32" : "2 Texture2D 3 0 x32"});
        std::string dump = b.Dump();
        std::string index = withSampler ? "  %3 = BitwiseOr cb1[6], %2\n"
                                          "  %4 = ShiftLeft %0, 0x1\n"
                                          "  %5 = ShiftRightU32 %1, 0x1\n"
                                          "  %6 = Add %4, %5\n"
                                          "  %7 = MinimumU32 %6, 0x1F\n"
                                          "  %8, %9 = TextureSample{Texture2D fmt=Unknown flags=NonUniformIndex set=0 "
                                          "binding=2} #3 %7, 0x10, 0x20\n"
                                        : "  %3 = ShiftLeft %0, 0x1\n"
                                          "  %4 = ShiftRightU32 %1, 0x1\n"
                                          "  %5 = Add %3, %4\n"
                                          "  %6 = MinimumU32 %5, 0x1F\n"
                                          "  %7, %8 = TextureSample{Texture2D fmt=Unknown flags=NonUniformIndex set=0 "
                                          "binding=2} #3 %6, 0x10, 0x20\n";
        // Only the end of the dump is compared, leaving out the two inputs and the table load. On
        // failure the whole dump is printed.
        EXPECT_TRUE(dump.ends_with(index)) << dump;
        EXPECT_EQ(texOp->Flags(), TextureFlags::NonUniformIndex);
        // The array index replaced the handle in place, so the count is the index plus two
        // coordinates.
        EXPECT_EQ(texOp->SourcesCount(), 3);
    }
}

// An index that every invocation computes alike stays one value; one that may differ is marked,
// so that the generators pick each invocation's element.
TEST(BindlessToArrayTest, OnlyAnIndexThatMayDifferBetweenInvocationsIsMarked) {
    struct Case {
        const char* Name;
        std::function<Operand*(BindlessBench&)> VecIndex;
        TextureFlags Expected;
    };
    using B = BindlessBench;
    // Rows expecting no flag depend on constant-buffer words alone, directly or through another
    // load. One input or storage-buffer word anywhere in the computation is enough to mark the
    // index.
    const Case cases[] = {
        {"constant-buffer words",
         [](B& b) {
             return b.Def(Instruction::Add, {B::Cb(0, 4), B::Cb(0, 5)});
         },
         TextureFlags::None},
        {"a constant-buffer load at a constant-buffer word",
         [](B& b) {
             // The load itself is indexed by a value from a constant buffer. The check has to
             // follow the load's own indices as well, since a load at a varying position would
             // vary too.
             Operand* vector = b.Def(Instruction::ShiftRightU32, {B::Cb(0, 4), B::C(4)});
             Operand* word = b.CbLoad(0, vector, B::C(1));
             return b.Def(Instruction::ShiftRightU32, {word, B::C(4)});
         },
         TextureFlags::None},
        {"an input",
         [](B& b) {
             return b.Def(Instruction::Add, {b.Input(0), B::Cb(0, 5)});
         },
         TextureFlags::NonUniformIndex},
        {"a storage buffer word",
         [](B& b) {
             return b.Def(Instruction::Load, {B::C(1), B::C(0), B::C(4)}, StorageKind::StorageBuffer);
         },
         TextureFlags::NonUniformIndex},
        // Invocations that took different ways through the program meet with different values.
        {"a phi of constant-buffer words",
         [](B& b) {
             // The starting block is taken before NewBlock is called, so that it can serve as the
             // left predecessor. Both incoming words are alike for all invocations; the choice
             // between them is not.
             BasicBlock* left = b.Current();
             BasicBlock* right = b.NewBlock();
             BasicBlock* join = b.NewBlock();
             Operand* joined = B::L();
             b.Phi(join, joined, {{left, B::Cb(0, 4)}, {right, B::Cb(0, 5)}});
             return joined;
         },
         TextureFlags::NonUniformIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BindlessBench b;
        Operand* vecIndex = c.VecIndex(b);
        Operand* elemIndex = b.Def(Instruction::BitwiseAnd, {vecIndex, BindlessBench::C(3)});
        TextureOperation* texOp = b.Sample(b.CbLoad(3, vecIndex, elemIndex));
        b.RunPasses();
        ASSERT_EQ(b.Textures().size(), 1u);
        // The binding is left out of the comparison because the row that loads from slot 0 uses up
        // one more number before the texture gets its own.
        EXPECT_TRUE(b.Textures()[0].ends_with("Texture2D 3 0 x32")) << b.Textures()[0];
        EXPECT_EQ(texOp->Flags(), c.Expected);
        EXPECT_TRUE(b.accessor.LogLines.empty());
    }
}

// Only the first 32 handles of a table are bound: a handle whose constant offset alone lies past
// them takes the last bound one, and the log says so.
TEST(BindlessToArrayTest, ATableEntryPastTheBoundOnesIsNoted) {
    struct Case {
        std::uint32_t Offset;
        Instruction Inst;
        std::vector<std::string> Log;
    };
    const std::string past = " is beyond the declared size and takes element 0x1F instead.";
    // Offsets are in bytes and a handle takes eight, so 0xF8 >> 3 = 31 is the last bound element,
    // 0x100 >> 3 = 0x20 the first past it and 0x400 >> 3 = 0x80. An empty list requires that
    // nothing at all is logged.
    const Case cases[] = {
        {0xF8, Instruction::TextureSample, {}},
        {0x100, Instruction::TextureSample, {"Texture array fp_t2d_cb3_0 access at element 0x20" + past}},
        {0x400, Instruction::ImageLoad, {"Image array fp_i2d_cb3_0_ access at element 0x80" + past}},
        // A negative offset leaves where the register takes the index open.
        {0xFFFFFF00u, Instruction::TextureSample, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Offset);
        BindlessBench b;
        // The input is unknown to the pass, so only the constant part of the sum can be judged.
        // The steps below turn it from bytes into words, then into vector and element.
        Operand* sum = b.Def(Instruction::Add, {b.Input(0), BindlessBench::CU(c.Offset)});
        Operand* word = b.Def(Instruction::ShiftRightU32, {sum, BindlessBench::C(2)});
        Operand* vecIndex = b.Def(Instruction::ShiftRightU32, {word, BindlessBench::C(2)});
        Operand* elemIndex = b.Def(Instruction::BitwiseAnd, {word, BindlessBench::C(3)});
        b.Texture(c.Inst, b.CbLoad(3, vecIndex, elemIndex));
        b.RunPasses();
        EXPECT_EQ(b.accessor.LogLines, c.Log);
    }
}

} // namespace
