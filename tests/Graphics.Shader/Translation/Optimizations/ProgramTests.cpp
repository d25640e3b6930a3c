// The optimizer on the IR of a real Maxwell program, as the translation builds it.
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IrDump.h"
#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using Shader::IR::Instruction;

// Compiled-in root, so the test finds its shader binary whatever directory it is started from.
const std::filesystem::path DataFolder = std::filesystem::path(MORVANE_TEST_DATA) / "optimizations";

// Multiplying two 32-bit words on Maxwell takes three 16-bit XMADs whose partial products are
// masked, shifted by 16 and added. The test runs the full path from binary to translated functions
// and then checks the IR twice: no half-word step may remain in the first function, and the stored
// result must come from a single multiply.
TEST(OptimizerProgramTest, ThreeXmadIdiomOfIntegerProgramIsOneMultiply) {
    std::ifstream file(DataFolder / "cs_int_arith.bin", std::ios::binary);
    // The extra parentheses around the first iterator matter: without them this line would declare
    // a function instead of a vector.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DromViruv::Json job = {{"key", "cs_int_arith"}, {"stage", "cs"}, {"local", {64, 1, 1}}};
    DromViruv::Accessor accessor(bytes, job);
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, TranslationFlags::Compute);
    auto context = Translator::DecodeShader(0, accessor, options);
    // Held to the end of the test, so the scope covers both the building of the IR and the walks
    // over it below.
    IR::IrArena::Scope scope(context->Arena());
    auto resources = context->CreateResourceManager(false);
    std::int32_t initialization = 0;
    auto code = Translator::EmitShader(*context, *resources, context->Program(), false, true, initialization);
    FeatureFlags used = context->Program().UsedFeatures();
    auto functions = context->TranslateFunctions(code, *resources, used);
    // Must stop here on failure, because the loop below indexes functions[0].
    ASSERT_FALSE(functions.empty());

    // The half-word masks and shifts of the three XMADs are gone, and the word stored at byte
    // 0x18 of the output (the XMAD result) is the product of the two loaded words.
    IR::Operation* xmadResult = nullptr;
    for (IR::BasicBlock* block : functions[0]->Blocks()) {
        for (IR::INode* node : block->Operations()) {
            IR::Operation* operation = node->AsOperation();
            // The source count is tested first, so GetSource(1) is not reached on operations with
            // fewer sources. Only a constant in the second source counts as a half-word step here.
            bool halfWordStep =
                operation->SourcesCount() == 2 && operation->GetSource(1)->Type() == IR::OperandType::Constant &&
                ((operation->Inst() == Instruction::BitwiseAnd && operation->GetSource(1)->Value() == 0xFFFF) ||
                 ((operation->Inst() == Instruction::ShiftLeft || operation->Inst() == Instruction::ShiftRightU32) &&
                  operation->GetSource(1)->Value() == 16));
            EXPECT_FALSE(halfWordStep) << TestKit::IrDump::Dump(*functions[0]);
            // Global stores have become storage-buffer stores at word (offset >> 2).
            if (operation->Inst() != Instruction::Store || operation->SourcesCount() != 4 ||
                operation->StorageKind() != IR::StorageKind::StorageBuffer) {
                // The half-word check above has already run for this node, so skipping other
                // operations does not narrow that check.
                continue;
            }
            // Source 2 is the word index and source 3 the stored value. AsgOp is null for an
            // operand that no operation defines, such as a constant, so each step back through the
            // definitions is guarded.
            IR::Operation* wordIndex =
                operation->GetSource(2)->AsgOp() != nullptr ? operation->GetSource(2)->AsgOp()->AsOperation() : nullptr;
            IR::Operation* address = wordIndex != nullptr && wordIndex->Inst() == Instruction::ShiftRightU32 &&
                                             wordIndex->GetSource(0)->AsgOp() != nullptr
                                         ? wordIndex->GetSource(0)->AsgOp()->AsOperation()
                                         : nullptr;
            // Matches an index of the form (base + 0x18) >> 2. With a base of 0x100 that is 0x118
            // >> 2 = 0x46, six words past the base word 0x40.
            if (address != nullptr && address->Inst() == Instruction::Add &&
                address->GetSource(1)->Type() == IR::OperandType::Constant && address->GetSource(1)->Value() == 0x18) {
                // The loop goes on after a match, since the remaining operations still need the
                // half-word check.
                xmadResult = operation->GetSource(3)->AsgOp()->AsOperation();
            }
        }
    }
    ASSERT_NE(xmadResult, nullptr) << TestKit::IrDump::Dump(*functions[0]);
    EXPECT_EQ(xmadResult->Inst(), Instruction::Multiply) << TestKit::IrDump::Dump(*functions[0]);
    ASSERT_EQ(xmadResult->SourcesCount(), 2);
    // Both factors must come straight from storage-buffer loads, so a mask or shift left between a
    // load and the multiply also fails here.
    for (IR::Operand* factor : xmadResult->Sources()) {
        IR::Operation* load = factor->AsgOp()->AsOperation();
        EXPECT_EQ(load->Inst(), Instruction::Load);
        EXPECT_EQ(load->StorageKind(), IR::StorageKind::StorageBuffer);
    }
    // Operands are compared by pointer. Without this, a result that squared one loaded word would
    // satisfy the checks above.
    EXPECT_NE(xmadResult->GetSource(0), xmadResult->GetSource(1));
}

} // namespace
