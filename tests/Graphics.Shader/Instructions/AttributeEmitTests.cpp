#include "AttributeEmitFixture.h"

#include "Graphics.Shader/AttributeType.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/PixelImap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AttributeEmitTest {
namespace {

using Shader::AttributeType;
using Shader::ShaderStage;
using Shader::Translation::PixelImap;
using Shader::Translation::TargetGraphicsApi;
using Strings = std::vector<std::string>;

constexpr std::string_view AldPattern = "1110111111011x";
constexpr std::string_view AstPattern = "1110111111110x";
constexpr std::string_view IpaPattern = "11100000000000";
constexpr std::string_view OutRPattern = "1111101111100x";
constexpr std::string_view OutIPattern = "1111011011100x";
constexpr std::string_view OutCPattern = "1110101111100x";
constexpr std::string_view PixldPattern = "1110111111101x";

Word Ald(int rd, int offset, int count, int vertex = RZ, int index = RZ) {
    return Op(AldPattern).Set(0, 8, rd).Set(8, 8, index).Set(20, 11, offset).Set(39, 8, vertex).Set(47, 2, count - 1);
}

Word Ast(int rs, int offset, int count, int index = RZ) {
    return Op(AstPattern).Set(0, 8, rs).Set(8, 8, index).Set(20, 11, offset).Set(39, 8, RZ).Set(47, 2, count - 1);
}

// IPA into r0 with the multiplier in r2.
Word Ipa(int offset, int mode, bool sat = false) {
    return Op(IpaPattern).Set(0, 8, 0).Set(8, 8, RZ).Set(20, 8, 2).Set(28, 10, offset).Set(54, 2, mode).SetBit(51, sat);
}

// IPA into r0 that reads at the centroid (sample mode 1) or at the offset in r4 (sample mode 2).
Word IpaAt(int offset, int mode, int sampleMode) {
    return Ipa(offset, mode).Set(52, 2, sampleMode).Set(39, 8, 4);
}

Word Pixld(int rd, int mode, int pd = PT) {
    return Op(PixldPattern).Set(0, 8, rd).Set(8, 8, RZ).Set(31, 3, mode).Set(45, 3, pd);
}

// Log lines with the instruction address that "at 0x" gives replaced by "....": the fixture's
// addresses run on from test case to test case.
Strings WithoutAddresses(Strings lines) {
    for (std::string& line : lines) {
        const std::size_t at = line.find(" at 0x");
        if (at != std::string::npos && line.size() >= at + 10) {
            line.replace(at + 6, 4, "....");
        }
    }
    return lines;
}

class AttributeEmitTest : public AttributeFixture {
protected:
    std::string EmitDump(const Word& word) {
        Make();
        Emit(word);
        return Dump();
    }

    // Runs the emitted code; every input or output load yields 0x1000 * its first index +
    // 0x100 * its second + 0x10 * its third, and stores are recorded as text.
    std::vector<std::string> Run(TestKit::IrMachine& machine) {
        std::vector<std::string> stores;
        machine.LoadHook = [](const Shader::IR::Operation&, TestKit::IrMachine::Values sources) {
            std::uint32_t value = 0;
            for (std::size_t i = 1; i < sources.size(); i++) {
                value += sources[i] << (16 - 4 * i);
            }
            return value;
        };
        machine.StoreHook = [&](const Shader::IR::Operation&, TestKit::IrMachine::Values sources) {
            std::string text;
            for (std::uint32_t source : sources) {
                text += (text.empty() ? "" : " ") + std::to_string(source);
            }
            stores.push_back(text);
        };
        machine.Run(Context().Operations());
        return stores;
    }
};

TEST_F(AttributeEmitTest, AldReadsConsecutiveComponentsAndStopsAtRz) {
    setup.Stage = ShaderStage::Geometry;
    EXPECT_EQ(EmitDump(Ald(4, 0x070, 4, 9)),
              "%0 = Copy r9\n"
              "%1 = Load<Input> 0x17, %0, 0x0\nr4 = Copy %1\n%2 = Load<Input> 0x17, %0, 0x1\nr5 = Copy %2\n"
              "%3 = Load<Input> 0x17, %0, 0x2\nr6 = Copy %3\n%4 = Load<Input> 0x17, %0, 0x3\nr7 = Copy %4\n");
    EXPECT_EQ(EmitDump(Ald(253, 0x070, 4, 9)), "%0 = Copy r9\n"
                                               "%1 = Load<Input> 0x17, %0, 0x0\nr253 = Copy %1\n"
                                               "%2 = Load<Input> 0x17, %0, 0x1\nr254 = Copy %2\n");
    // The primitive id is per primitive: no vertex, and halved when the state asks.
    setup.State.HalvePrimitiveId = true;
    EXPECT_EQ(EmitDump(Ald(4, 0x060, 1)), "%0 = Load<Input> 0x18\n%1 = ShiftRightS32 %0, 0x1\nr4 = Copy %1\n");
    EXPECT_TRUE(accessor.LogLines.empty());
}

TEST_F(AttributeEmitTest, AldOfVertexShaderIdsAndScaledAttributes) {
    struct Case {
        TargetGraphicsApi Api;
        std::int32_t Offset;
        AttributeType Type;
        bool ScaledFormats;
        std::string Expected;
    };
    const Case cases[] = {
        {TargetGraphicsApi::Vulkan, 0x2F8, AttributeType::Float, true,
         "%0 = Load<Input> 0x11\n%1 = Load<Input> 0x3\n%2 = Subtract %0, %1\nr4 = Copy %2\n"},
        {TargetGraphicsApi::OpenGL, 0x2F8, AttributeType::Float, true, "%0 = Load<Input> 0x10\nr4 = Copy %0\n"},
        {TargetGraphicsApi::Vulkan, 0x2FC, AttributeType::Float, true, "%0 = Load<Input> 0x27\nr4 = Copy %0\n"},
        {TargetGraphicsApi::OpenGL, 0x2FC, AttributeType::Float, true, "%0 = Load<Input> 0x26\nr4 = Copy %0\n"},
        // User attribute 2, component 1: scaled formats the host cannot read are converted here.
        {TargetGraphicsApi::Vulkan, 0x0A4, AttributeType::Uscaled, true,
         "%0 = Load<Input> 0x25, 0x2, 0x1\nr4 = Copy %0\n"},
        {TargetGraphicsApi::Vulkan, 0x0A4, AttributeType::Uscaled, false,
         "%0 = Load<Input> 0x25, 0x2, 0x1\n%1 = ConvertU32ToFP32 %0\nr4 = Copy %1\n"},
        {TargetGraphicsApi::Vulkan, 0x0A4, AttributeType::Sscaled, false,
         "%0 = Load<Input> 0x25, 0x2, 0x1\n%1 = ConvertS32ToFP32 %0\nr4 = Copy %1\n"},
        {TargetGraphicsApi::Vulkan, 0x0A4, AttributeType::Sint, false,
         "%0 = Load<Input> 0x25, 0x2, 0x1\nr4 = Copy %0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Offset << " api " << static_cast<int>(c.Api) << " type "
                                        << static_cast<int>(c.Type) << " scaled " << c.ScaledFormats);
        setup.Stage = ShaderStage::Vertex;
        setup.Api = c.Api;
        setup.ScaledFormats = c.ScaledFormats;
        setup.State.AttributeTypes[2] = c.Type;
        EXPECT_EQ(EmitDump(Ald(4, c.Offset, 1)), c.Expected);
        EXPECT_TRUE(accessor.LogLines.empty());
    }

    // Other stages have no such ids: the attribute map refuses them.
    setup.Stage = ShaderStage::Geometry;
    setup.Api = TargetGraphicsApi::Vulkan;
    EXPECT_EQ(EmitDump(Ald(4, 0x2F8, 1)), "%0 = Copy 0x0\nr4 = Copy 0x0\n");
    EXPECT_EQ(accessor.LogLines, Strings{"Attribute offset 0x2F8 (InstanceId) is not valid for stage Geometry."});
}

TEST_F(AttributeEmitTest, IndexedAldReadsOneComponentPerRegisterFromTheIndexRegister) {
    setup.Stage = ShaderStage::Geometry;
    setup.InputsIndexed = true;
    Make();
    // Attribute offset 0 with an index register: r3 holds the byte offset of user attribute 1,
    // component 3; a vector read goes on into attribute 2.
    Emit(Ald(4, 0, 3, 9, 3));
    TestKit::IrMachine machine;
    machine.Gpr[3] = 0x9C;
    machine.Gpr[9] = 2;
    EXPECT_TRUE(Run(machine).empty());
    // Vertex 2 first, then location and component.
    EXPECT_EQ(machine.Gpr[4], 0x2130u);
    EXPECT_EQ(machine.Gpr[5], 0x2200u);
    EXPECT_EQ(machine.Gpr[6], 0x2210u);

    // A control shader reading its outputs through an index without a vertex register reads them
    // at its invocation.
    setup.Stage = ShaderStage::TessellationControl;
    Make();
    Emit(Ald(4, 0, 1, RZ, 3).SetBit(32, true));
    EXPECT_EQ(Dump(), "%0 = Subtract r3, 0x80\n%1 = ShiftRightU32 %0, 0x4\n%2 = ShiftRightU32 %0, 0x2\n"
                      "%3 = BitwiseAnd %2, 0x3\n%4 = Load<Input> 0x12\n%5 = Load<Output> 0x25, %4, %1, %3\n"
                      "r4 = Copy %5\n");
}

// On the hardware a control program's output load with a vertex register reads the outputs of the
// invocation in that lane: the patch's invocations take consecutive lanes, so the program forms
// the register as its lane id minus its invocation id plus the invocation it wants.
TEST_F(AttributeEmitTest, AControlProgramReadsTheOutputsOfTheInvocationItsVertexRegisterNames) {
    setup.Stage = ShaderStage::TessellationControl;
    struct Case {
        const char* Name;
        Word Instruction;
        std::uint32_t Index;
    };
    // ld.o R0, a[0x80], R5 (four components) as a compiler writes it; the same through an index
    // register (r3 holds 0x88: user attribute 0, component 2).
    const Case cases[] = {
        {"direct", Word(0xEFD982810807FF00ull), RZ},
        {"indexed", Ald(0, 0, 1, 5, 3).SetBit(32, true), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        setup.OutputsIndexed = c.Index != RZ;
        Make();
        Emit(c.Instruction);
        TestKit::IrMachine machine;
        constexpr std::uint32_t Lane = 13;
        constexpr std::uint32_t Invocation = 1;
        machine.Gpr[3] = 0x88;
        machine.Gpr[5] = Lane - Invocation + 2;
        std::vector<std::uint32_t> vertices;
        machine.LoadHook = [&](const Shader::IR::Operation& operation, TestKit::IrMachine::Values sources) {
            const auto variable = static_cast<Shader::IR::IoVariable>(sources[0]);
            if (operation.StorageKind() == Shader::IR::StorageKind::Output) {
                // UserDefined: the location comes before the vertex unless the outputs are indexed.
                vertices.push_back(static_cast<std::uint32_t>(sources[c.Index != RZ ? 1 : 2]));
                return std::uint64_t{0};
            }
            return std::uint64_t{variable == Shader::IR::IoVariable::SubgroupLaneId ? Lane : Invocation};
        };
        ASSERT_NO_THROW(machine.Run(Context().Operations())) << Dump();
        EXPECT_EQ(vertices, std::vector<std::uint32_t>(c.Index != RZ ? 1 : 4, 2u));
        // Other invocations' writes are waited for first.
        ASSERT_FALSE(Context().Operations().empty());
        const Shader::IR::Operation& first = *Context().Operations().front();
        EXPECT_EQ(first.Inst(), Shader::IR::Instruction::Barrier);
        EXPECT_EQ(first.Index(), 1);
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

// A control program's per-vertex outputs are shared by the patch: an output read of another
// invocation waits for the writes before it, a write waits for such reads before it. Consecutive
// reads, or writes, share one wait, and the program's own barrier counts as one.
TEST_F(AttributeEmitTest, AccessesOfOtherInvocationsOutputsAreOrderedByAddedBarriers) {
    const Word write = Ast(4, 0x080, 1);
    const Word writePerPatch = Ast(4, 0x018, 1).SetBit(31, true);
    const Word readOwn = Ald(8, 0x080, 1).SetBit(32, true);
    const Word readOther = Ald(8, 0x080, 1, 5).SetBit(32, true);
    const Word bar = Op("1111000010101x");
    struct Case {
        const char* Name;
        std::vector<Word> Program;
        // "B" for an added barrier, "b" for the program's own, "." for any other instruction.
        std::string Expected;
    };
    const Case cases[] = {
        {"a function may begin after writes", {readOther}, "B."},
        {"reads one after another", {write, readOther, readOther}, ".B.."},
        {"a write after a read", {readOther, write, readOther}, "B.B.B."},
        {"the program's own barrier", {write, bar, readOther}, ".b."},
        {"an own read needs none", {write, readOwn, write}, "..."},
        {"per-patch outputs are not the invocations'", {readOther, writePerPatch}, "B.."},
    };
    setup.Stage = ShaderStage::TessellationControl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        std::string events;
        for (const Word& word : c.Program) {
            const std::size_t before = Context().Operations().size();
            Emit(word);
            bool barrier = false;
            for (std::size_t i = before; i < Context().Operations().size(); i++) {
                const Shader::IR::Operation& operation = *Context().Operations()[i];
                if (operation.Inst() == Shader::IR::Instruction::Barrier) {
                    events += operation.Index() == 1 ? "B" : "b";
                    barrier = operation.Index() == 0;
                }
            }
            if (!barrier) {
                events += ".";
            }
        }
        EXPECT_EQ(events, c.Expected);
    }
    // Other stages share no outputs.
    setup.Stage = ShaderStage::Geometry;
    EXPECT_EQ(EmitDump(readOther).find("Barrier"), std::string::npos);
}

TEST_F(AttributeEmitTest, AstStoresRegistersToMappedOffsetsUpToRz) {
    struct Case {
        int Source;
        std::int32_t Offset;
        int Count;
        std::string Expected;
    };
    const Case cases[] = {
        // Fixed-function outputs move to user attributes: colours from attribute 1, fog to
        // attribute 0 keeping its byte within the vector, texture coordinates from attribute 5.
        {5, 0x280, 1, "Store<Output> 0x25, 0x1, 0x0, r5\n"},
        {5, 0x2E8, 1, "Store<Output> 0x25, 0x0, 0x2, r5\n"},
        {5, 0x310, 2, "Store<Output> 0x25, 0x6, 0x0, r5\nStore<Output> 0x25, 0x6, 0x1, r6\n"},
        {5, 0x2B4, 1, "Store<Output> 0x25, 0x4, 0x1, r5\n"},
        {5, 0x39C, 1, "Store<Output> 0x25, 0xE, 0x3, r5\n"},
        // RZ stores 0 and ends the registers.
        {254, 0x080, 4, "Store<Output> 0x25, 0x0, 0x0, r254\nStore<Output> 0x25, 0x0, 0x1, 0x0\n"},
        {5, 0x070, 2, "Store<Output> 0x17, 0x0, r5\nStore<Output> 0x17, 0x1, r6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Offset);
        setup.Stage = ShaderStage::Vertex;
        EXPECT_EQ(EmitDump(Ast(c.Source, c.Offset, c.Count)), c.Expected);
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

TEST_F(AttributeEmitTest, AstSkipsOnlyTheComponentsTheNextStageDoesNotRead) {
    setup.Stage = ShaderStage::Vertex;
    Make();
    Usage().SetNextUsedInputAttributes(1u << 2);
    // Components 2 and 3 of attribute 1, then 0 and 1 of attribute 2.
    Emit(Ast(4, 0x098, 4));
    EXPECT_EQ(Dump(), "Store<Output> 0x25, 0x2, 0x0, r6\nStore<Output> 0x25, 0x2, 0x1, r7\n");
}

TEST_F(AttributeEmitTest, IndexedAstOfAControlShaderWritesEachComponentAtItsInvocation) {
    setup.Stage = ShaderStage::TessellationControl;
    setup.OutputsIndexed = true;
    Make();
    Emit(Ast(4, 0, 2, 3));
    TestKit::IrMachine machine;
    machine.Gpr[3] = 0x88;
    machine.Gpr[4] = 11;
    machine.Gpr[5] = 22;
    // Variable, invocation (loaded as 0 by the hook), location, component, value.
    EXPECT_EQ(Run(machine), (Strings{"37 0 0 2 11", "37 0 0 3 22"}));
}

TEST_F(AttributeEmitTest, IndexedOutputAccessesOfAFragmentProgramAreLeftOutWithANote) {
    setup.Stage = ShaderStage::Fragment;
    EXPECT_EQ(EmitDump(Ast(4, 0, 2, 3)), "");
    EXPECT_EQ(accessor.LogLines,
              Strings{"Shader instruction Ast at 0x0000 is left out: fragment programs have no output attributes."});
    // Reading outputs back gives 0.
    EXPECT_EQ(EmitDump(Ald(4, 0, 2, RZ, 3).SetBit(32, true)), "r4 = Copy 0x0\nr5 = Copy 0x0\n");
    EXPECT_EQ(accessor.LogLines, Strings{"Shader instruction Ald at 0x0008 is left out: fragment programs have no "
                                         "output attributes; the registers get 0."});
}

TEST_F(AttributeEmitTest, PerPatchOffsetsAreNotMovedToUserAttributes) {
    setup.Stage = ShaderStage::TessellationControl;
    EXPECT_EQ(EmitDump(Ast(4, 0x300, 1).SetBit(31, true)), "");
    EXPECT_EQ(accessor.LogLines, Strings{"Attribute offset 0x300 is not valid."});
    EXPECT_EQ(EmitDump(Ast(4, 0x018, 1).SetBit(31, true)), "Store<OutputPerPatch> 0x25, 0x0, 0x0, r4\n");
}

TEST_F(AttributeEmitTest, IpaInterpolatesUserFixedFunctionAndPositionInputs) {
    struct Case {
        std::int32_t Offset;
        int Mode;
        bool Sat;
        TargetGraphicsApi Api;
        bool YNegate;
        std::string Expected;
    };
    const Case cases[] = {
        // Perspective user attributes are multiplied by w, then by the multiplier register.
        {0x080, 1, false, TargetGraphicsApi::Vulkan, false,
         "%0 = Load<Input> 0x25, 0x0, 0x0\n%1 = Load<Input> 0x9, 0x3\n%2 = Multiply|FP32 %0, %1\n"
         "%3 = Multiply|FP32 %2, r2\nr0 = Copy %3\n"},
        // Attribute 1 is flat: no w.
        {0x094, 0, false, TargetGraphicsApi::Vulkan, false, "%0 = Load<Input> 0x25, 0x1, 0x1\nr0 = Copy %0\n"},
        // Back colours read as opaque black and are never multiplied.
        {0x2AC, 1, false, TargetGraphicsApi::Vulkan, false, "r0 = Copy 0x3F800000\n"},
        {0x2B8, 1, false, TargetGraphicsApi::Vulkan, false, "r0 = Copy 0x0\n"},
        // Front colours, fog and texture coordinates come from free user attributes.
        {0x284, 1, false, TargetGraphicsApi::Vulkan, false, "%0 = Load<Input> 0x25, 0x1, 0x1\nr0 = Copy %0\n"},
        {0x2E8, 1, false, TargetGraphicsApi::Vulkan, false, "%0 = Load<Input> 0x25, 0x0, 0x2\nr0 = Copy %0\n"},
        {0x308, 0, true, TargetGraphicsApi::Vulkan, false,
         "%0 = Load<Input> 0x25, 0x5, 0x2\n%1 = CompareLess|FP32 0x0, %0\n%2 = Minimum|FP32 %0, 0x3F800000\n"
         "%3 = ConditionalSelect %1, %2, 0x0\nr0 = Copy %3\n"},
        // Positions are reported at the game's scale; y is flipped on a host other than OpenGL.
        {0x070, 0, false, TargetGraphicsApi::Vulkan, true,
         "%0 = Load<Input> 0x9, 0x0\n%1 = Load<ConstantBuffer> 0x0, 0x5, 0x0\n%2 = Divide|FP32 %0, %1\n"
         "r0 = Copy %2\n"},
        {0x074, 0, false, TargetGraphicsApi::Vulkan, true,
         "%0 = Load<Input> 0x9, 0x1\n%1 = Load<ConstantBuffer> 0x0, 0x5, 0x0\n%2 = Divide|FP32 %0, %1\n"
         "%3 = Load<ConstantBuffer> 0x0, 0x3, 0x1\n%4 = Subtract|FP32 %3, %2\nr0 = Copy %4\n"},
        {0x074, 0, false, TargetGraphicsApi::OpenGL, true,
         "%0 = Load<Input> 0x9, 0x1\n%1 = Load<ConstantBuffer> 0x0, 0x5, 0x0\n%2 = Divide|FP32 %0, %1\n"
         "r0 = Copy %2\n"},
        {0x074, 0, false, TargetGraphicsApi::Vulkan, false,
         "%0 = Load<Input> 0x9, 0x1\n%1 = Load<ConstantBuffer> 0x0, 0x5, 0x0\n%2 = Divide|FP32 %0, %1\n"
         "r0 = Copy %2\n"},
        {0x07C, 0, false, TargetGraphicsApi::Vulkan, true, "%0 = Load<Input> 0x9, 0x3\nr0 = Copy %0\n"},
        {0x3FC, 1, false, TargetGraphicsApi::Vulkan, false,
         "%0 = Load<Input> 0xE\n%1 = Multiply|FP32 %0, r2\nr0 = Copy %1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Offset << " mode " << c.Mode);
        setup.Stage = ShaderStage::Fragment;
        setup.Api = c.Api;
        setup.State.YNegateEnabled = c.YNegate;
        setup.Imaps[0].X = PixelImap::Perspective;
        setup.Imaps[1].Y = PixelImap::Flat;
        EXPECT_EQ(EmitDump(Ipa(c.Offset, c.Mode, c.Sat)), c.Expected);
        EXPECT_TRUE(accessor.LogLines.empty());
    }
}

TEST_F(AttributeEmitTest, IndexedIpaAndHalvedPrimitiveId) {
    setup.Stage = ShaderStage::Fragment;
    EXPECT_EQ(EmitDump(Ipa(0, 0).Set(8, 8, 3).SetBit(38, true)),
              "%0 = Subtract r3, 0x80\n%1 = ShiftRightU32 %0, 0x4\n%2 = ShiftRightU32 %0, 0x2\n"
              "%3 = BitwiseAnd %2, 0x3\n%4 = Load<Input> 0x25, %1, %3\n%5 = Load<Input> 0x9, 0x3\n"
              "%6 = Multiply|FP32 %4, %5\nr0 = Copy %6\n");

    setup.State.HalvePrimitiveId = true;
    EXPECT_EQ(EmitDump(Ipa(0x060, 0)), "%0 = Load<Input> 0x18\n%1 = ShiftRightS32 %0, 0x1\nr0 = Copy %1\n");
}

TEST_F(AttributeEmitTest, FixedFunctionAttributesBeyondSixteenUserAttributesKeepTheirOffset) {
    setup.Stage = ShaderStage::Fragment;
    Make();
    for (int attribute = 0; attribute < 16; attribute++) {
        Usage().SetInputUserAttribute(attribute, 0);
    }
    Emit(Ipa(0x284, 0));
    EXPECT_EQ(Dump(), "%0 = Load<Input> 0xC, 0x1\nr0 = Copy %0\n");
    EXPECT_EQ(accessor.LogLines, Strings{"No enough user attributes for fixed attribute offset 0x284."});
}

TEST_F(AttributeEmitTest, OutEmitsAndCutsInThatOrder) {
    setup.Stage = ShaderStage::Geometry;
    // Stream 0: RZ in the register form, 0 in the immediate form.
    const Word forms[] = {Op(OutRPattern).Set(20, 8, RZ), Op(OutIPattern)};
    for (const Word& form : forms) {
        SCOPED_TRACE(testing::Message() << std::hex << form.Value());
        EXPECT_EQ(EmitDump(Word(form).Set(39, 2, 3)), "EmitVertex\nEndPrimitive\n");
        EXPECT_EQ(EmitDump(Word(form).Set(39, 2, 1)), "EmitVertex\n");
        EXPECT_EQ(EmitDump(Word(form).Set(39, 2, 2)), "EndPrimitive\n");
        EXPECT_EQ(EmitDump(form), "");
    }
    EXPECT_TRUE(accessor.LogLines.empty());
    EXPECT_EQ(accessor.CountQuestions("QueryHostSupportsGeometryStreams"), 0u);
}

// The second source of OUT names the vertex stream; only stream 0 is rasterised. A host with
// streams gets the stream in the operation's index; on one without, the other streams' vertices
// and primitive ends are left out with a note.
TEST_F(AttributeEmitTest, OutSendsVerticesToTheStreamItNames) {
    struct Case {
        const char* Name;
        Word Instruction;
        bool HostHasStreams;
        std::string Expected;
        Strings Log;
    };
    // out.emit R12, R12, 0x1 and its neighbours, as a compiler writes them.
    const Word emitStream1{0xF6E0008000170C0Cull};
    const Word emitStream1Other{0xF6E0008000170C04ull};
    const Word emitStream1Third{0xF6E0008000170400ull};
    const Word emitThenCutStream2 = Op(OutIPattern).Set(39, 2, 3).Set(20, 19, 2);
    const std::string leftOut = "Shader instruction Out at 0x.... is left out: it names vertex stream ";
    const Case cases[] = {
        {"stream 1 on a host with streams", emitStream1, true, "EmitVertex #1\n", {}},
        {"stream 1 with other registers", emitStream1Other, true, "EmitVertex #1\n", {}},
        {"stream 1 with a third pair of registers", emitStream1Third, true, "EmitVertex #1\n", {}},
        {"emit then cut on stream 2", emitThenCutStream2, true, "EmitVertex #2\nEndPrimitive #2\n", {}},
        {"stream 1 on a host without streams",
         emitStream1,
         false,
         "",
         {leftOut + "1, and only stream 0 is drawn: the host has no other stream."}},
        {"stream 4, which no hardware has",
         Op(OutIPattern).Set(39, 2, 1).Set(20, 19, 4),
         true,
         "",
         {leftOut + "4, and streams run from 0 to 3."}},
        {"a negative stream",
         Op(OutIPattern).Set(39, 2, 1).Set(20, 19, 0x7FFFF).SetBit(56, true),
         true,
         "",
         {leftOut + "-1, and streams run from 0 to 3."}},
    };
    setup.Stage = ShaderStage::Geometry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        accessor.SupportsGeometryStreams = c.HostHasStreams;
        EXPECT_EQ(EmitDump(c.Instruction), c.Expected);
        EXPECT_EQ(WithoutAddresses(accessor.LogLines), c.Log);
    }

    // A geometry program run as compute writes the vertices that are drawn: stream 0's, whatever
    // the host has.
    setup.AsCompute = true;
    accessor.SupportsGeometryStreams = true;
    accessor.Questions.clear();
    EXPECT_EQ(EmitDump(emitStream1), "");
    EXPECT_EQ(WithoutAddresses(accessor.LogLines),
              Strings{leftOut + "1, and only stream 0 is drawn: the host has no other stream."});
    EXPECT_EQ(accessor.CountQuestions("QueryHostSupportsGeometryStreams"), 0u);
    EXPECT_EQ(EmitDump(Op(OutRPattern).Set(39, 2, 1).Set(20, 8, 9)),
              "%0 = Copy r9\n%1 = CompareEqual %0, 0x0\nL0 = BranchIfFalse %1\nEmitVertex\nL0 = MarkLabel\n");
}

// A stream from a register or a constant buffer is known at run time only, while the host names a
// stream by a constant: the emission takes a branch per stream, on a host without streams the one
// of stream 0.
TEST_F(AttributeEmitTest, OutToAStreamChosenAtRunTimeBranchesOnIt) {
    setup.Stage = ShaderStage::Geometry;
    struct Case {
        bool HostHasStreams;
        std::uint32_t Stream;
        Strings Events;
    };
    const Case cases[] = {
        {true, 0, {"EmitVertex 0", "EndPrimitive 0"}},
        {true, 2, {"EmitVertex 2", "EndPrimitive 2"}},
        {true, 4, {}},
        {false, 0, {"EmitVertex 0", "EndPrimitive 0"}},
        {false, 1, {}},
    };
    const std::string runTimeNote = "Shader instruction Out at 0x.... emits to stream 0 only: its stream is chosen at "
                                    "run time, and only stream 0 is drawn: the host has no other stream.";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "streams " << c.HostHasStreams << ", stream " << c.Stream);
        accessor.SupportsGeometryStreams = c.HostHasStreams;
        Make();
        Emit(Op(OutRPattern).Set(39, 2, 3).Set(20, 8, 9));
        TestKit::IrMachine machine;
        machine.Gpr[9] = c.Stream;
        Strings events;
        machine.EventHook = [&](const Shader::IR::Operation& operation) {
            const bool emit = operation.Inst() == Shader::IR::Instruction::EmitVertex;
            events.push_back((emit ? "EmitVertex " : "EndPrimitive ") + std::to_string(operation.Index()));
        };
        ASSERT_NO_THROW(machine.Run(Context().Operations())) << Dump();
        EXPECT_EQ(events, c.Events);
        EXPECT_EQ(WithoutAddresses(accessor.LogLines), c.HostHasStreams ? Strings{} : Strings{runTimeNote});
    }
    // The constant-buffer form reads its stream from the buffer when it runs.
    accessor.SupportsGeometryStreams = false;
    EXPECT_EQ(EmitDump(Op(OutCPattern).Set(39, 2, 1).Set(20, 14, 3).Set(34, 5, 2)),
              "%0 = Copy cb2[3]\n%1 = CompareEqual %0, 0x0\nL0 = BranchIfFalse %1\nEmitVertex\nL0 = MarkLabel\n");
    EXPECT_EQ(WithoutAddresses(accessor.LogLines), Strings{runTimeNote});
}

TEST_F(AttributeEmitTest, OutWithTheViewportTransformDisabledRestoresThePositionAfterTheVertex) {
    setup.Stage = ShaderStage::Geometry;
    setup.State.ViewportTransformDisable = true;
    Make();
    Emit(Op(OutRPattern).Set(39, 2, 1));
    TestKit::IrMachine machine;
    std::vector<std::string> events;
    std::uint32_t position[2] = {0x40000000, 0x40400000}; // 2.0, 3.0
    machine.LoadHook = [&](const Shader::IR::Operation& operation, TestKit::IrMachine::Values sources) {
        if (operation.StorageKind() == Shader::IR::StorageKind::ConstantBuffer) {
            return 0x3F000000u; // viewport_inverse 0.5
        }
        return position[sources[1]];
    };
    machine.StoreHook = [&](const Shader::IR::Operation&, TestKit::IrMachine::Values sources) {
        position[sources[1]] = sources[2];
        events.push_back("store " + std::to_string(sources[1]) + " " + std::to_string(sources[2]));
    };
    machine.EventHook = [&](const Shader::IR::Operation& operation) {
        events.push_back(operation.Inst() == Shader::IR::Instruction::EmitVertex ? "emit" : "other");
    };
    ASSERT_NO_THROW(machine.Run(Context().Operations())) << Dump();
    // The vertex gets the fix-up (2 * 0.5 - 1 = 0, 3 * 0.5 - 1 = 0.5); the next one starts from
    // the position the program wrote, not from the fixed-up one.
    EXPECT_EQ(events, (Strings{"store 0 0", "store 1 1056964608", "emit", "store 0 1073741824", "store 1 1077936128"}));
}

TEST_F(AttributeEmitTest, IsberdCopiesAndAl2pAddsTheOffset) {
    setup.Stage = ShaderStage::Geometry;
    EXPECT_EQ(EmitDump(Op("1110111111010x").Set(0, 8, 1).Set(8, 8, 2)), "r1 = Copy r2\n");
    EXPECT_EQ(EmitDump(Op("1110111110100x").Set(0, 8, 1).Set(8, 8, 2).Set(20, 11, 0x7FF)),
              "%0 = Add r2, 0x7FF\nr1 = Copy %0\n");
}

TEST_F(AttributeEmitTest, IpaSampleModesReadAtTheCentroidOrAtTheDecodedOffset) {
    // x in the low, y in the high half of r4, signed with 12 fraction bits.
    const std::string offset = "%0 = BitfieldExtractS32 r4, 0x0, 0x10\n%1 = ShiftRightS32 r4, 0x10\n"
                               "%2 = ConvertS32ToFP32 %0\n%3 = ConvertS32ToFP32 %1\n"
                               "%4 = Multiply|FP32 %2, 0x39800000\n%5 = Multiply|FP32 %3, 0x39800000\n";
    // A value at the centre moved to the offset along its slopes, into locals from `first` on.
    auto plane = [](const std::string& centre, int first) {
        auto local = [first](int i) { return "%" + std::to_string(first + i); };
        return local(0) + " = Ddx " + centre + "\n" + local(1) + " = Ddy " + centre + "\n" + local(2) +
               " = Multiply|FP32 " + local(0) + ", %4\n" + local(3) + " = Multiply|FP32 " + local(1) + ", %5\n" +
               local(4) + " = Add|FP32 " + centre + ", " + local(2) + "\n" + local(5) + " = Add|FP32 " + local(4) +
               ", " + local(3) + "\n";
    };
    struct Case {
        const char* Name;
        Word Instruction;
        std::string Expected;
        Strings Log = {};
    };
    const Case cases[] = {
        {"perspective at the centroid, multiplied as at the centre", IpaAt(0x084, 1, 1),
         "%0 = InterpolateAtCentroid<Input> 0x25, 0x0, 0x1\n%1 = Load<Input> 0x9, 0x3\n"
         "%2 = Multiply|FP32 %0, %1\n%3 = Multiply|FP32 %2, r2\nr0 = Copy %3\n"},
        // The value over w at the centre, moved along its slopes to the offset, as the hardware
        // evaluates the plane there.
        {"perspective at an offset", IpaAt(0x080, 1, 2),
         offset + "%6 = Load<Input> 0x25, 0x0, 0x0\n%7 = Load<Input> 0x9, 0x3\n%8 = Multiply|FP32 %6, %7\n" +
             plane("%8", 9) + "%15 = Multiply|FP32 %14, r2\nr0 = Copy %15\n"},
        {"linear at an offset", IpaAt(0x098, 0, 2),
         offset + "%6 = InterpolateAtOffset<Input> 0x25, 0x1, 0x2, %4, %5\nr0 = Copy %6\n"},
        {"linear at the centroid", IpaAt(0x090, 0, 1),
         "%0 = InterpolateAtCentroid<Input> 0x25, 0x1, 0x0\nr0 = Copy %0\n"},
        {"a flat input has one value everywhere", IpaAt(0x0A0, 2, 1),
         "%0 = Load<Input> 0x25, 0x2, 0x0\nr0 = Copy %0\n"},
        {"w at an offset: 1 / w is a plane too", IpaAt(0x07C, 0, 2),
         offset + "%6 = Load<Input> 0x9, 0x3\n" + plane("%6", 7) + "r0 = Copy %12\n"},
        {"w at the centroid stays the centre's, as the centroid reads are multiplied by it", IpaAt(0x07C, 0, 1),
         "%0 = Load<Input> 0x9, 0x3\nr0 = Copy %0\n"},
        {"an unknown sample mode reads at the centre, with a note",
         IpaAt(0x090, 0, 3),
         "%0 = Load<Input> 0x25, 0x1, 0x0\nr0 = Copy %0\n",
         {"IPA sample mode 3 is not supported; the attribute is read at the pixel centre."}},
        {"a texture coordinate moved to a user attribute", IpaAt(0x308, 1, 1),
         "%0 = InterpolateAtCentroid<Input> 0x25, 0x5, 0x2\nr0 = Copy %0\n"},
        {"a back colour is a constant", IpaAt(0x2AC, 1, 2), "r0 = Copy 0x3F800000\n"},
        {"an indexed attribute is read at the centre, with a note",
         IpaAt(0, 0, 1).Set(8, 8, 3).SetBit(38, true),
         "%0 = Subtract r3, 0x80\n%1 = ShiftRightU32 %0, 0x4\n%2 = ShiftRightU32 %0, 0x2\n"
         "%3 = BitwiseAnd %2, 0x3\n%4 = Load<Input> 0x25, %1, %3\n%5 = Load<Input> 0x9, 0x3\n"
         "%6 = Multiply|FP32 %4, %5\nr0 = Copy %6\n",
         {"IPA at the centroid of an indexed attribute is not supported; it is read at the pixel centre."}},
        {"a built-in at the centroid is read at the centre, with a note",
         IpaAt(0x070, 0, 1),
         "%0 = Load<Input> 0x9, 0x0\n%1 = Load<ConstantBuffer> 0x0, 0x5, 0x0\n%2 = Divide|FP32 %0, %1\n"
         "r0 = Copy %2\n",
         {"IPA at the centroid of attribute offset 0x70 is not supported; it is read at the pixel centre."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        setup.Stage = ShaderStage::Fragment;
        setup.Imaps[0].Y = PixelImap::Perspective;
        setup.Imaps[0].X = PixelImap::Perspective;
        setup.Imaps[1].X = PixelImap::NoPerspective;
        setup.Imaps[1].Z = PixelImap::NoPerspective;
        setup.Imaps[2].X = PixelImap::Flat;
        EXPECT_EQ(EmitDump(c.Instruction), c.Expected);
        EXPECT_EQ(WithoutAddresses(accessor.LogLines), c.Log);
    }
}

TEST_F(AttributeEmitTest, PixldReadsTheSampleIdCoverageAndSampleOffset) {
    struct Case {
        const char* Name;
        Word Instruction;
        std::string Expected;
        Strings Log = {};
    };
    const Case cases[] = {
        {"my_index", Pixld(3, 5), "%0 = Load<Input> 0x2A\nr3 = Copy %0\n"},
        {"covmask", Pixld(5, 1), "%0 = Load<Input> 0x2B, 0x0\nr5 = Copy %0\n"},
        {"offset: the sample position less the centre, packed as IPA takes it", Pixld(4, 3),
         "%0 = Load<Input> 0x2C, 0x0\n%1 = Load<Input> 0x2C, 0x1\n%2 = Subtract|FP32 %0, 0x3F000000\n"
         "%3 = Multiply|FP32 %2, 0x45800000\n%4 = ConvertFP32ToS32 %3\n%5 = Subtract|FP32 %1, 0x3F000000\n"
         "%6 = Multiply|FP32 %5, 0x45800000\n%7 = ConvertFP32ToS32 %6\n%8 = BitwiseAnd %4, 0xFFFF\n"
         "%9 = ShiftLeft %7, 0x10\n%10 = BitwiseOr %8, %9\nr4 = Copy %10\n"},
        {"count", Pixld(4, 0), "", {"PIXLD mode 0 is not supported."}},
        {"centroid offset", Pixld(4, 4), "", {"PIXLD mode 4 is not supported."}},
        {"a predicate destination is noted",
         Pixld(3, 5, 2),
         "%0 = Load<Input> 0x2A\nr3 = Copy %0\n",
         {"PIXLD predicate destination P2 is not supported; it is left unchanged."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        setup.Stage = ShaderStage::Fragment;
        EXPECT_EQ(EmitDump(c.Instruction), c.Expected);
        EXPECT_EQ(WithoutAddresses(accessor.LogLines), c.Log);
    }
}

} // namespace
} // namespace AttributeEmitTest
