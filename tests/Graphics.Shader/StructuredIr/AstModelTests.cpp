/*
 * Hand-builds small trees of structured nodes and checks that the links between them stay
 * consistent. Block edits must keep a child's parent and list cell in step, and source rewrites
 * must do the same for the use and definition sets of operands. The fixture opens an arena scope
 * before a test body runs, and the tests allocate their nodes through it. Refused calls are
 * compared as text, exception name and message together. The remaining tests pin down values
 * derived from several fields, such as vector types, hash codes and argument positions.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"

#include <unordered_set>

using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using StructuredIrTests::FailureOf;

namespace {

class AstModelTest : public ::testing::Test {
protected:
    AstBlock* NewBlock(AstBlockType type, IAstNode* cond = nullptr) { return IrArena::New<AstBlock>(type, cond); }
    AstComment* Note(const char* text) { return IrArena::New<AstComment>(text); }

    // "name" for yielded nodes, "+Type" / "-Type" for entered and left blocks.
    std::vector<std::string> Walk(AstBlock* main, bool removeYielded = false) {
        std::vector<std::string> events;
        AstBlockVisitor visitor(main);
        visitor.add_BlockEntered([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.CurrentBlock(), e.Block);
            events.push_back("+" + ToString(e.Block->Type()));
        });
        visitor.add_BlockLeft([&](AstBlockVisitor& sender, const BlockVisitationEventArgs& e) {
            EXPECT_EQ(sender.CurrentBlock(), e.Block);
            events.push_back("-" + ToString(e.Block->Type()));
        });
        for (IAstNode* node : visitor.Visit()) {
            EXPECT_EQ(node->Parent(), visitor.CurrentBlock());
            events.push_back(node->AsComment()->Comment());
            if (removeYielded) {
                // Removal happens while the iteration is paused on this node, so the next step
                // cannot rely on the node's list cell, which is null by then.
                visitor.CurrentBlock()->Remove(node);
                EXPECT_EQ(node->Parent(), nullptr);
                EXPECT_EQ(node->LLNode(), nullptr);
            }
        }
        return events;
    }

    Common::Arena arena;
    // Declared after the arena so that it is built second and destroyed first; the scope must not
    // outlive the arena it refers to.
    IrArena::Scope scope{arena};
};

TEST_F(AstModelTest, VisitorYieldsNodesInPreOrderAndFramesEveryNestedBlock) {
    using Events = std::vector<std::string>;

    AstBlock* empty = NewBlock(AstBlockType::Main);
    // The root block raises no events of its own, so an empty Main leaves the list empty.
    EXPECT_EQ(Walk(empty), Events{});

    AstBlock* onlyIf = NewBlock(AstBlockType::Main);
    onlyIf->Add(NewBlock(AstBlockType::If, AstOperand::Constant(0)));
    EXPECT_EQ(Walk(onlyIf), (Events{"+If", "-If"}));

    AstBlock* nested = NewBlock(AstBlockType::Main);
    AstBlock* loop = NewBlock(AstBlockType::DoWhile, AstOperand::Constant(-1));
    AstBlock* inner = NewBlock(AstBlockType::If, AstOperand::Constant(-1));
    nested->Add(loop);
    loop->Add(inner);
    inner->Add(Note("a"));
    EXPECT_EQ(Walk(nested), (Events{"+DoWhile", "+If", "a", "-If", "-DoWhile"}));

    AstBlock* main = NewBlock(AstBlockType::Main);
    AstBlock* ifBlock = NewBlock(AstBlockType::If, AstOperand::Constant(-1));
    AstBlock* elseBlock = NewBlock(AstBlockType::Else);
    main->Add(Note("a"));
    main->Add(ifBlock);
    ifBlock->Add(Note("b"));
    ifBlock->Add(Note("c"));
    main->Add(elseBlock);
    main->Add(Note("d"));
    EXPECT_EQ(Walk(main), (Events{"a", "+If", "b", "c", "-If", "+Else", "-Else", "d"}));

    // The walk survives the removal of every node it yields.
    EXPECT_EQ(Walk(main, true), (Events{"a", "+If", "b", "c", "-If", "+Else", "-Else", "d"}));
    // Just the four comments were removed; the If and Else remain in main, and the If has lost b
    // and c.
    EXPECT_EQ(main->Count(), 2);
    EXPECT_EQ(ifBlock->Count(), 0);
}

TEST_F(AstModelTest, BlockListEditsKeepParentsAndCellsInStep) {
    AstBlock* block = NewBlock(AstBlockType::Main);
    AstComment* a = Note("a");
    AstComment* b = Note("b");
    AstComment* c = Note("c");
    AstComment* d = Note("d");
    block->Add(b);
    block->AddFirst(a);
    // d goes in ahead of c: the list is a, b, d here, and AddBefore(d, c) then completes a, b, c,
    // d.
    block->AddAfter(b, d);
    block->AddBefore(d, c);

    std::vector<IAstNode*> order(block->begin(), block->end());
    EXPECT_EQ(order, (std::vector<IAstNode*>{a, b, c, d}));
    EXPECT_EQ(block->First(), a);
    EXPECT_EQ(block->Last(), d);
    EXPECT_EQ(AstHelper::Next(b), c);
    EXPECT_EQ(AstHelper::Previous(b), a);
    EXPECT_EQ(AstHelper::Previous(a), nullptr);
    EXPECT_EQ(AstHelper::Next(d), nullptr);
    EXPECT_EQ(c->Parent(), block);
    EXPECT_EQ(c->LLNode()->Value(), c);

    // A node that is still in a block is refused, and neither list changes.
    AstBlock* other = NewBlock(AstBlockType::Main);
    EXPECT_EQ(FailureOf([&] { other->Add(c); }), "ArgumentException: Node already belongs to a block.");
    // The refusal also covers the block that already owns the node, so moving it needs a Remove
    // first, as done below.
    EXPECT_EQ(FailureOf([&] { block->AddFirst(c); }), "ArgumentException: Node already belongs to a block.");
    EXPECT_EQ(other->Count(), 0);
    EXPECT_EQ(block->Count(), 4);
    EXPECT_EQ(c->Parent(), block);

    block->Remove(c);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(c->LLNode(), nullptr);
    EXPECT_EQ(AstHelper::Next(b), d);
    other->Add(c);
    EXPECT_EQ(c->Parent(), other);
}

TEST_F(AstModelTest, DefUseSetsFollowEveryRewrite) {
    AstOperand* x = AstOperand::Local(AggregateType::S32);
    AstOperand* y = AstOperand::Local(AggregateType::S32);
    AstOperand* out = AstOperand::Local(AggregateType::S32);

    // Two in-arguments are uses, the third source is written.
    IAstNode* sources[] = {x, x, out};
    // The final 2 splits the sources: indices 0 and 1 are read, index 2 is an out-argument and so
    // a definition.
    AstOperation* call =
        IrArena::New<AstOperation>(Instruction::Call, StorageKind::None, false, AstOperation::Sources(sources), 2);
    // Uses is a set of reading nodes, not of reads: x fills two sources but counts once.
    EXPECT_EQ(x->Uses().Count(), 1);
    EXPECT_TRUE(out->Defs().Contains(call));
    EXPECT_FALSE(out->Uses().Contains(call));

    // A node reading x twice stays a user until both reads are replaced.
    call->SetSource(0, y);
    EXPECT_TRUE(x->Uses().Contains(call));
    call->SetSource(1, y);
    EXPECT_FALSE(x->Uses().Contains(call));
    EXPECT_TRUE(y->Uses().Contains(call));

    // The destination x gains a definition and the source y a use; replacing the source must
    // withdraw that use again.
    AstAssignment* assignment = IrArena::New<AstAssignment>(x, y);
    EXPECT_TRUE(x->Defs().Contains(assignment));
    EXPECT_TRUE(y->Uses().Contains(assignment));
    assignment->SetSource(AstOperand::Constant(1));
    EXPECT_FALSE(y->Uses().Contains(assignment));

    AstBlock* loop = NewBlock(AstBlockType::DoWhile, x);
    EXPECT_TRUE(x->Uses().Contains(loop));
    // OrCondition wraps the old condition and y in a new LogicalOr. The loop now reads that
    // operation, so it must leave x's uses while the operation joins them; a stale entry would
    // name a node that no longer reads x.
    loop->OrCondition(y);
    AstOperation* orCond = loop->Condition()->AsOperation();
    ASSERT_NE(orCond, nullptr);
    EXPECT_EQ(orCond->Inst(), Instruction::LogicalOr);
    EXPECT_EQ(orCond->GetSource(0), x);
    EXPECT_EQ(orCond->GetSource(1), y);
    EXPECT_FALSE(x->Uses().Contains(loop));
    EXPECT_TRUE(x->Uses().Contains(orCond));
    EXPECT_TRUE(y->Uses().Contains(orCond));

    // Constants keep no sets.
    AstOperand* constant = AstOperand::Constant(5);
    IrArena::New<AstAssignment>(x, constant);
    EXPECT_TRUE(constant->Uses().IsEmpty());
    // The call has three sources, so 3 is the first index out of range; index 2, the out-argument,
    // still counts as a source.
    EXPECT_EQ(FailureOf([&] { call->GetSource(3); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(AstModelTest, VectorTypeCountsTheComponentsOfTheIndex) {
    AstOperation* operation =
        IrArena::New<AstOperation>(Instruction::TextureSample, std::initializer_list<IAstNode*>{});
    // The index acts as a component mask: the number of set bits picks the vector size, whatever
    // their positions. 0b1011 has three bits set and gives Vector3, 0b0110 gives Vector2, while
    // one bit or none gives the plain scalar.
    const std::pair<std::int32_t, AggregateType> cases[] = {
        {0b1011, AggregateType::FP32 | AggregateType::Vector3},
        {0b0110, AggregateType::FP32 | AggregateType::Vector2},
        {0b1111, AggregateType::FP32 | AggregateType::Vector4},
        {0b1, AggregateType::FP32},
        {0, AggregateType::FP32},
    };
    for (const auto& [index, expected] : cases) {
        operation->SetIndex(index);
        EXPECT_EQ(operation->GetVectorType(AggregateType::FP32), expected) << index;
    }
}

TEST_F(AstModelTest, TextureOperationKeepsItsResourceAndReadsEverySource) {
    AstOperand* coord = AstOperand::Local(AggregateType::FP32);
    IAstNode* sources[] = {coord, coord};
    // The integers after the flags are the texture's set and binding (0, 3), the sampler's (-1,
    // -1) and the component mask 0b11.
    AstTextureOperation* texOp = IrArena::New<AstTextureOperation>(
        Instruction::TextureSample, Shader::SamplerType::Texture2D, Shader::TextureFormat::Unknown,
        Shader::IR::TextureFlags::LodLevel, 0, 3, -1, -1, 0b11, AstOperation::Sources(sources));
    EXPECT_EQ(texOp->GetTextureSetAndBinding(), Shader::SetBindingPair(0, 3));
    EXPECT_EQ(texOp->GetSamplerSetAndBinding(), Shader::SetBindingPair(-1, -1));
    EXPECT_EQ(texOp->Index(), 0b11);
    EXPECT_EQ(texOp->StorageKind(), StorageKind::None);
    EXPECT_TRUE(coord->Uses().Contains(texOp));
    // Queried through the node interface, a texture operation must still answer as a plain
    // operation.
    EXPECT_EQ(static_cast<IAstNode*>(texOp)->AsOperation(), texOp);
    EXPECT_STREQ(texOp->GetTypeName(), "AstTextureOperation");
}

TEST_F(AstModelTest, BlocksWithoutACreatorAreRefused) {
    EXPECT_EQ(FailureOf([&] { NewBlock(AstBlockType::ElseIf); }),
              "NotSupportedException: Blocks of type \"ElseIf\" are not supported.");
    EXPECT_EQ(FailureOf([&] { NewBlock(AstBlockType::While); }),
              "NotSupportedException: Blocks of type \"While\" are not supported.");
    AstBlock* block = NewBlock(AstBlockType::Else);
    // Retyping an existing block has to be refused as well, or it would be a way around the
    // constructor's check.
    EXPECT_EQ(FailureOf([&] { block->SetType(AstBlockType::While); }),
              "NotSupportedException: Blocks of type \"While\" are not supported.");
    // The refused SetType left the block usable. Turning it into an If supplies the condition that
    // an Else is built without.
    block->TurnIntoIf(AstOperand::Constant(-1));
    EXPECT_EQ(block->Type(), AstBlockType::If);
}

TEST_F(AstModelTest, IoDefinitionHashTextAndEquality) {
    IoDefinition output(StorageKind::Output, Shader::IR::IoVariable::UserDefined, 1, 0);
    // Shifts bind tighter than the ors, so this is 3 + 9472 + 65536 = 75011: the storage kind in
    // the low bits, the variable from bit 8 and the third constructor argument from bit 16. The
    // fourth is 0 and adds nothing here.
    EXPECT_EQ(output.GetHashCode(), 3 | 37 << 8 | 1 << 16);
    EXPECT_EQ(output.ToString(), "Output.UserDefined.1.0");
    EXPECT_EQ(output, IoDefinition(StorageKind::Output, Shader::IR::IoVariable::UserDefined, 1));
    EXPECT_NE(output, IoDefinition(StorageKind::Output, Shader::IR::IoVariable::UserDefined, 1, 2));
    EXPECT_NE(output, IoDefinition(StorageKind::Input, Shader::IR::IoVariable::UserDefined, 1));

    std::unordered_set<IoDefinition> set{output,
                                         IoDefinition(StorageKind::Output, Shader::IR::IoVariable::UserDefined, 1)};
    EXPECT_EQ(set.size(), 1u);
}

TEST_F(AstModelTest, ArgumentTypesCountInArgumentsFirst) {
    StructuredFunction function(NewBlock(AstBlockType::Main), "fun1", AggregateType::Void,
                                {AggregateType::S32, AggregateType::U32}, {AggregateType::FP32});
    // Positions run through the in types, then the out types: 0 and 1 are S32 and U32, 2 is the
    // first out type FP32, and 3 is already past the end.
    EXPECT_EQ(function.GetArgumentType(0), AggregateType::S32);
    EXPECT_EQ(function.GetArgumentType(1), AggregateType::U32);
    EXPECT_EQ(function.GetArgumentType(2), AggregateType::FP32);
    EXPECT_EQ(FailureOf([&] { function.GetArgumentType(3); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(FailureOf([&] { function.GetArgumentType(-1); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

} // namespace
