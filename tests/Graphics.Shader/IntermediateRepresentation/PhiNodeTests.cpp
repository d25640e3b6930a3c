/*
 * Checks how a phi node keeps its (block, source) pairs in step with the def and use links of its
 * operands. The tests build a phi, change it through AddSource, SetSource or AssignDest, and then
 * read the links back from the operands through AsgOp and UseOps. Looking at both sides matters,
 * because a phi can report the right source while a stale use stays on the old operand.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"

using namespace Shader::IR;

namespace {

class PhiNodeTest : public IrTest {
protected:
    BasicBlock* b0 = IrArena::New<BasicBlock>(0);
    BasicBlock* b1 = IrArena::New<BasicBlock>(1);
    BasicBlock* b2 = IrArena::New<BasicBlock>(2);
};

TEST_F(PhiNodeTest, SourcesAreOnePerBlockInInsertionOrder) {
    Operand* dest = OperandHelper::Local();
    PhiNode* phi = IrArena::New<PhiNode>(dest);
    EXPECT_EQ(dest->AsgOp(), phi);
    EXPECT_EQ(phi->DestsCount(), 1);

    Operand* x = OperandHelper::Local();
    Operand* y = OperandHelper::Local();
    Operand* k = OperandHelper::Constant(3);
    phi->AddSource(b1, x);
    phi->AddSource(b0, k);
    phi->AddSource(b1, y); // b1 is already a source: ignored

    ASSERT_EQ(phi->SourcesCount(), 2);
    EXPECT_EQ(phi->GetBlock(0), b1);
    EXPECT_EQ(phi->GetSource(0), x);
    EXPECT_EQ(phi->GetBlock(1), b0);
    EXPECT_EQ(phi->GetSource(1), k);
    EXPECT_TRUE(x->UseOps().Contains(phi));
    // The ignored pair must leave no use on y, or y would seem to be read by a phi that doesn't
    // hold it.
    EXPECT_TRUE(y->UseOps().IsEmpty());
}

TEST_F(PhiNodeTest, SetSourceMovesTheUseAndKeepsTheBlock) {
    PhiNode* phi = IrArena::New<PhiNode>(OperandHelper::Local());
    Operand* x = OperandHelper::Local();
    Operand* y = OperandHelper::Local();
    phi->AddSource(b0, x);
    phi->AddSource(b1, x);
    phi->AddSource(b2, OperandHelper::Constant(0));
    // Uses are counted per entry: b0 and b1 both read x, so the phi counts twice, and changing one
    // entry may only take one of the two away.
    EXPECT_EQ(x->UseOps().ReadCount(phi), 2);

    phi->SetSource(0, y);
    EXPECT_TRUE(x->UseOps().Contains(phi)) << "the b1 entry still reads x";
    EXPECT_EQ(phi->GetBlock(0), b0);

    phi->SetSource(1, y);
    EXPECT_FALSE(x->UseOps().Contains(phi));
    EXPECT_EQ(y->UseOps().ReadCount(phi), 2);

    // Entry 2 held a constant; putting a local there gives x one use again after it had none.
    phi->SetSource(2, x);
    EXPECT_EQ(x->UseOps().ReadCount(phi), 1);
    EXPECT_THROW(phi->SetSource(0, nullptr), Common::ArgumentNullException);
}

TEST_F(PhiNodeTest, DestinationOfAnyKindIsLinkedByTheConstructor) {
    Operand* reg = OperandHelper::Register(Register(3, RegisterType::Gpr));
    PhiNode* phi = IrArena::New<PhiNode>(reg);
    EXPECT_EQ(reg->AsgOp(), phi);

    Operand* local = OperandHelper::Local();
    EXPECT_EQ(phi->AssignDest(local), local);
    EXPECT_EQ(local->AsgOp(), phi);
    Operand* constant = OperandHelper::Constant(1);
    // A constant is accepted as destination but gets no link back to the phi.
    phi->AssignDest(constant);
    EXPECT_EQ(constant->AsgOp(), nullptr);

    EXPECT_THROW(IrArena::New<PhiNode>(nullptr), Common::ArgumentNullException);
}

TEST_F(PhiNodeTest, BadIndexesFailWithArgumentOutOfRange) {
    PhiNode* phi = IrArena::New<PhiNode>(OperandHelper::Local());
    phi->AddSource(b0, OperandHelper::Local());

    EXPECT_EQ(FailureOf([&] { phi->GetDest(1); }),
              "ArgumentOutOfRangeException: Specified argument was out of the range of valid values. (Parameter "
              "'index')");
    // With a single source, 1 is the first index past the end and -1 lies below the range. Only
    // the text before the colon, the exception's type, is compared.
    for (std::int32_t index : {1, -1}) {
        std::string failure = FailureOf([&] { phi->GetSource(index); });
        EXPECT_EQ(failure.substr(0, failure.find(':')), "ArgumentOutOfRangeException");
        failure = FailureOf([&] { phi->SetSource(index, OperandHelper::Local()); });
        EXPECT_EQ(failure.substr(0, failure.find(':')), "ArgumentOutOfRangeException");
    }
    // The failed SetSource calls must not have added an entry.
    EXPECT_EQ(phi->SourcesCount(), 1);
}

} // namespace
