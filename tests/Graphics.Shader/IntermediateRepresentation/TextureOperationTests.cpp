/*
 * Checks how a texture operation's flags, binding and source list change together when a bindless
 * handle gives way to a fixed set and binding. SetBinding drops the handle from the sources of a
 * bindless operation, while TurnIntoArray clears the same flag but keeps the handle as source 0 to
 * index the array. The tests rely on Make putting the handle first.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

using namespace Shader;
using namespace Shader::IR;

namespace {

class TextureOperationTest : public IrTest {
protected:
    Operand* handle = OperandHelper::Local();
    Operand* x = OperandHelper::Local();
    Operand* y = OperandHelper::Local();

    // The handle is source 0 even when flags lacks Bindless, so a test can show that a bound
    // operation keeps it.
    TextureOperation* Make(TextureFlags flags) {
        return IrArena::New<TextureOperation>(
            Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, flags, 0, 0, 0xF,
            std::initializer_list<Operand*>{OperandHelper::Local()}, std::initializer_list<Operand*>{handle, x, y});
    }
};

TEST_F(TextureOperationTest, ConstructorHasNoSeparateSampler) {
    TextureOperation* op = Make(TextureFlags::Bindless | TextureFlags::LodLevel);
    EXPECT_EQ(op->SamplerSet(), -1);
    EXPECT_EQ(op->SamplerBinding(), -1);
    EXPECT_EQ(op->Index(), 0xF);
    EXPECT_EQ(op->Dest()->AsgOp(), op);
    EXPECT_EQ(static_cast<INode*>(op)->AsTextureOperation(), op);
}

TEST_F(TextureOperationTest, SetBindingOfABindlessOperationDropsTheHandle) {
    TextureOperation* op = Make(TextureFlags::Bindless | TextureFlags::LodLevel);
    op->SetBinding(SetBindingPair(0, 7));

    EXPECT_EQ(op->Flags(), TextureFlags::LodLevel);
    EXPECT_EQ(op->Set(), 0);
    EXPECT_EQ(op->Binding(), 7);
    // Three sources less the handle leave two, so x moves from index 1 down to 0.
    ASSERT_EQ(op->SourcesCount(), 2);
    EXPECT_EQ(op->GetSource(0), x);
    EXPECT_TRUE(handle->UseOps().IsEmpty());
}

TEST_F(TextureOperationTest, SetBindingOfABoundOperationChangesOnlyTheBinding) {
    TextureOperation* op = Make(TextureFlags::None);
    op->SetBinding(SetBindingPair(1, 3));
    EXPECT_EQ(op->SourcesCount(), 3);
    EXPECT_EQ(op->Set(), 1);
    EXPECT_EQ(op->Binding(), 3);
    EXPECT_TRUE(handle->UseOps().Contains(op));
}

TEST_F(TextureOperationTest, TurnIntoArrayKeepsTheHandleAsIndex) {
    TextureOperation* op = Make(TextureFlags::Bindless | TextureFlags::Gather);
    op->TurnIntoArray(SetBindingPair(0, 4));
    EXPECT_EQ(op->Flags(), TextureFlags::Gather);
    EXPECT_EQ(op->Binding(), 4);
    EXPECT_EQ(op->GetSource(0), handle);
    EXPECT_EQ(op->SamplerBinding(), -1);

    // This call starts from an operation that is no longer bindless and still replaces the
    // binding, 4 by 5. The second pair sets the sampler; without it, as above, the sampler binding
    // stays -1.
    op->TurnIntoArray(SetBindingPair(0, 5), SetBindingPair(0, 9));
    EXPECT_EQ(op->Binding(), 5);
    EXPECT_EQ(op->SamplerSet(), 0);
    EXPECT_EQ(op->SamplerBinding(), 9);
}

} // namespace
