/*
 * Builds a small two-block function by hand and compares the whole text that IrPrinter::Print
 * gives for it with one expected string, so a change to the format of these nodes fails here. The
 * nodes print in the order they were appended, each on its own line under the header of its block.
 * Locals carry no number themselves, so %0 to %3 are the printer's own naming, and they match the
 * order in which the locals are made and first printed here.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

using namespace Shader;
using namespace Shader::IR;

namespace {

class IrPrinterTest : public IrTest {};

TEST_F(IrPrinterTest, DumpsBlocksOneLinePerNode) {
    BasicBlock* b0 = IrArena::New<BasicBlock>(0);
    BasicBlock* b1 = IrArena::New<BasicBlock>(1);
    // Both links of B0 lead to B1, and the header still names each of them. B1 has neither, so its
    // header is the bare "B1:".
    b0->SetNext(b1);
    b0->SetBranch(b1);

    Operand* x = OperandHelper::Local();
    Operand* y = OperandHelper::Local();
    Operand* label = OperandHelper::Label();
    b0->Append(IrArena::New<CommentNode>("start"));
    b0->Append(IrArena::New<Operation>(
        Instruction::Load, StorageKind::ConstantBuffer, x,
        std::initializer_list<Operand*>{OperandHelper::Constant(0), OperandHelper::Constant(8)}));
    // The opcode and its type flag are one combined value that prints as "Add|FP32", and the float
    // constant prints as its raw bits, 1.0f as 0x3F800000.
    b0->Append(IrArena::New<Operation>(Instruction::Add | Instruction::FP32, y,
                                       std::initializer_list<Operand*>{x, OperandHelper::ConstantFloat(1.0f)}));
    b0->Append(IrArena::New<Operation>(
        Instruction::BranchIfTrue, label,
        std::initializer_list<Operand*>{OperandHelper::Register(Register(2, RegisterType::Predicate))}));
    Operand* t = OperandHelper::Local();
    // The three numbers after the flags print as set, binding and "#1".
    b1->Append(IrArena::New<TextureOperation>(Instruction::TextureSample, SamplerType::Texture2D | SamplerType::Array,
                                              TextureFormat::Unknown, TextureFlags::Bindless | TextureFlags::LodLevel,
                                              0, 0, 1, std::initializer_list<Operand*>{t},
                                              std::initializer_list<Operand*>{y, OperandHelper::ConstantBuffer(2, 5)}));
    PhiNode* phi = IrArena::New<PhiNode>(OperandHelper::Local());
    phi->AddSource(b0, y);
    // The register type decides the form: predicate 2 printed as p2 above, while flag 2 prints as
    // C.
    phi->AddSource(b1, OperandHelper::Register(Register(2, RegisterType::Flag)));
    b1->Append(phi);

    BasicBlock* blocks[] = {b0, b1};
    EXPECT_EQ(IrPrinter::Print(blocks),
              "B0 (next B1, branch B1):\n"
              "  // start\n"
              "  %0 = Load<ConstantBuffer> 0x0, 0x8\n"
              "  %1 = Add|FP32 %0, 0x3F800000\n"
              "  L0 = BranchIfTrue p2\n"
              "B1:\n"
              "  %2 = TextureSample{Texture2D|Array fmt=Unknown flags=Bindless|LodLevel set=0 binding=0} #1 %1, "
              "cb2[5]\n"
              "  %3 = Phi [B0: %1], [B1: C]\n");
}

} // namespace
