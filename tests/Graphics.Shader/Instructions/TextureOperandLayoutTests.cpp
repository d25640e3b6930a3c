/*
 * Checks that the sources the emitters give a texture sample sit at the positions
 * TextureOperandLayout names for them. Each case emits one instruction, picks the TextureSample
 * operations out of the program and turns them into text. ByLayout walks the parts of the layout
 * and labels the sources found there, while Origin traces a source back to the register or
 * constant it came from. As the inputs of an instruction come from different registers or bit
 * fields, two swapped operands change the text and fail the comparison.
 */
#include "TextureSurfaceWords.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TextureTest;
using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::TextureFlags;
using Shader::IR::TextureOperandLayout;
using Shader::IR::TextureOperation;

// Where a source came from: "r8" for a register read, "r9>>4" for the bit field of a register
// that starts at bit 4, the value of a constant.
std::string Origin(const Operand* operand) {
    // Constants are handled first because they need no assigning operation; the padding zeros of
    // 1D forms end here.
    if (operand->Type() == OperandType::Constant) {
        return std::to_string(operand->Value());
    }
    // Stays null both for an operand that nothing assigned and for one assigned by a node that is
    // not an Operation.
    const Operation* assigning = operand->AsgOp() != nullptr ? operand->AsgOp()->AsOperation() : nullptr;
    if (assigning == nullptr) {
        return "?";
    }
    const Operand* source = assigning->GetSource(0);
    if (assigning->Inst() == Instruction::Copy && source->Type() == OperandType::Register) {
        return "r" + std::to_string(source->GetRegister().Index);
    }
    if (assigning->Inst() == Instruction::BitfieldExtractS32) {
        // Both parts go through Origin again. For BitfieldExtractS32 %4, 0x4, 0x4 with %4 copied
        // from r10, the first gives "r10" and the second "4", so the result is "r10>>4". The width
        // is not shown.
        return Origin(source) + ">>" + Origin(assigning->GetSource(1));
    }
    // Other operations are not traced. The layer of an array TXD, for instance, comes from a
    // BitwiseAnd and would print as "?".
    return "?";
}

// The sample's sources read by the names of its layout, part by part; a source no part names, or
// one named twice, shows as a mismatch of the counts.
std::string ByLayout(const TextureOperation& sample) {
    // The last argument is the number of sources in front of the coordinates: one handle for a
    // bindless sample, none for a bound one.
    const TextureOperandLayout layout =
        TextureOperandLayout::Of(sample.Inst(), sample.Type(), sample.Flags(),
                                 (sample.Flags() & TextureFlags::Bindless) != TextureFlags::None ? 1 : 0);
    std::string text;
    std::int32_t named = 0;
    auto part = [&](const char* name, std::int32_t first, std::int32_t count) {
        // An absent part has no valid position, so it must be skipped before GetSource is called
        // with it.
        if (!TextureOperandLayout::Has(first) || count == 0) {
            return;
        }
        if (!text.empty()) {
            text += "; ";
        }
        text += name;
        for (std::int32_t i = 0; i < count; i++) {
            text += " " + Origin(sample.GetSource(first + i));
        }
        named += count;
    };
    // The order of these calls fixes the order of the printed text, not that of the sources: bias
    // is printed after the offsets, and each part is read from the position the layout gives.
    part("handle", 0, layout.Prefix);
    part("coords", layout.Coordinates, layout.CoordinateCount);
    part("layer", layout.ArrayIndex, 1);
    part("ref", layout.DepthReference, 1);
    part("dx", layout.Derivatives, layout.CoordinateCount);
    // DerivativeY is asked only when there are derivatives; otherwise Absent is passed on and the
    // part prints nothing.
    part("dy", TextureOperandLayout::Has(layout.Derivatives) ? layout.DerivativeY(0) : TextureOperandLayout::Absent,
         layout.CoordinateCount);
    part("level", layout.LevelOrSample, 1);
    part("offsets", layout.Offsets, layout.OffsetCount);
    part("bias", layout.LodBias, 1);
    part("component", layout.GatherComponent, 1);
    // The first comparison catches a layout whose parts do not add up to its own count, the second
    // an emitter that built more or fewer sources than the layout expects.
    if (named != layout.Count || layout.Count != sample.SourcesCount()) {
        text += " (" + std::to_string(sample.SourcesCount()) + " sources, the layout names " + std::to_string(named) +
                " of " + std::to_string(layout.Count) + ")";
    }
    return text;
}

// Each form of every sampling instruction, its registers read back through the layout's names:
// the positions the emitters build are the ones the texture pass and the code generators read.
TEST(TextureOperandLayoutTest, EverySamplingFormPlacesItsOperandsWhereTheLayoutNamesThem) {
    struct Case {
        const char* name;
        Word instruction;
        const char* expected;
    };
    // Rd is r4, Ra r0 and Rb r8 throughout, so a register number tells which operand it belongs
    // to. In the TLD4 array case r0 is the layer, r1 and r2 are the coordinates, r8 and r9 hold
    // four offset bytes each, and r10 is the reference.
    const Case cases[] = {
        {"TEX bindless at a level with offsets", TexB(4, 0, 8, D2, 0x3, 3, false, true),
         "handle r8; coords r0 r1; level r9; offsets r10>>0 r10>>4"},
        {"TEX cube array at a level with depth compare", Tex(4, 0, 8, ACube, 0x1, 0x5A, 7, true),
         "coords r1 r2 r3; layer r0; ref r9; level r8"},
        {"TEX 1D with bias and offset, widened", Tex(4, 0, 8, D1, 0x1, 0x5A, 2, false, true),
         "coords r0 0; offsets r9>>0 0; bias r8"},
        {"TLD multisample with offset", Tld(4, 0, 8, D2, 0x1, 0x5A, false, true, true),
         "coords r0 r1; level r8; offsets r9>>0 r9>>4"},
        {"TLD4 array with depth compare and four offsets", Tld4(4, 0, 8, A2, 0xF, 0x5A, 1, 2, true),
         "coords r1 r2; layer r0; ref r10; offsets r8>>0 r8>>8 r8>>16 r8>>24 r9>>0 r9>>8 r9>>16 r9>>24"},
        {"TLD4 bindless of one component", Tld4B(4, 0, 8, D2, 0xF, 2), "handle r8; coords r0 r1; component 2"},
        {"TXD with offset: derivatives come interleaved", Txd(4, 0, 8, D2, 0xF, 0x5A, true),
         "coords r0 r1; dx r8 r10; dy r9 r11; offsets r2>>16 r2>>20"},
        {"TEXS 2D depth compare at a level: level before reference in Rb", Texs(4, RZ, 0, 8, 5, 1),
         "coords r0 r1; ref r9; level r8"},
        {"TLDS 2D multisample", Tlds(4, RZ, 0, 8, 6, 1), "coords r0 r1; level r8"},
        {"TLD4S with depth compare and offset", Tld4s(4, RZ, 0, 8, 0, true, true),
         "coords r0 r1; ref r9; offsets r8>>0 r8>>8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        program.Emit({c.instruction, FlowMemoryTest::Exit()});
        std::vector<std::string> samples;
        for (Operation* operation : program.Operations()) {
            const TextureOperation* sample = operation->AsTextureOperation();
            // The null check skips plain operations such as copies; the second check skips texture
            // operations that do not sample.
            if (sample != nullptr && sample->Inst() == Instruction::TextureSample) {
                samples.push_back(ByLayout(*sample));
            }
        }
        // Comparing with a list of one also fails when no sample or more than one was emitted. The
        // dump of the program then shows what came out.
        EXPECT_EQ(samples, std::vector<std::string>{c.expected}) << testing::PrintToString(program.Lines());
    }
}

} // namespace
