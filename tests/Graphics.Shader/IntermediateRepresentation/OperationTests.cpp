/*
 * Checks that the edits of an Operation keep two kinds of links in step with its operand lists:
 * the use set of each local it reads, and the assigning node of what it writes. The tests build an
 * operation, edit it through its setters and then look at the operands from the other side.
 * Sources and destinations follow different rules, and so do the constructors and setters for
 * destinations, which is why they are tested apart. The rest covers rejected input, the rewriting
 * of instructions and comment nodes.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <vector>

using namespace Shader::IR;

namespace {

class OperationTest : public IrTest {
protected:
    // Makes a new operand at each call, so a test that looks at its links later has to keep the
    // pointer. Index 255 would give a constant instead of a register.
    Operand* Reg(std::int32_t index) { return OperandHelper::Register(Register(index, RegisterType::Gpr)); }

    // Copies the use set into a vector, which can be compared as a whole. Users come in the order
    // they were added, and a node that reads the operand twice appears once.
    static std::vector<INode*> Users(Operand* operand) {
        std::vector<INode*> users;
        return operand->UseOps().Snapshot(users);
    }
};

TEST_F(OperationTest, ConstructorsRecordUsesAndAssigningNodes) {
    Operand* a = OperandHelper::Local();
    Operand* b = OperandHelper::Local();
    Operand* c = OperandHelper::Constant(1);
    Operand* d = OperandHelper::Local();

    Operation* add = IrArena::New<Operation>(Instruction::Add, d, std::initializer_list<Operand*>{a, c});
    EXPECT_EQ(Users(a), std::vector<INode*>{add});
    EXPECT_TRUE(c->UseOps().IsEmpty()); // only locals are tracked
    EXPECT_EQ(d->AsgOp(), add);

    // The single-destination form links any kind of destination.
    Operand* reg = Reg(4);
    Operand* label = OperandHelper::Label();
    Operation* copy = IrArena::New<Operation>(Instruction::Copy, reg, std::initializer_list<Operand*>{b});
    Operation* mark = IrArena::New<Operation>(Instruction::MarkLabel, label, std::initializer_list<Operand*>{});
    EXPECT_EQ(reg->AsgOp(), copy);
    EXPECT_EQ(label->AsgOp(), mark);

    // The array form links only LocalVariable destinations and keeps null entries.
    Operand* regDest = Reg(5);
    Operand* localDest = OperandHelper::Local();
    // The number after the instruction is the operation's index, not a count of destinations. The
    // null entry holds its place, so localDest remains destination 2.
    Operation* multi = IrArena::New<Operation>(Instruction::TextureSample, 3,
                                               std::initializer_list<Operand*>{regDest, nullptr, localDest},
                                               std::initializer_list<Operand*>{b});
    EXPECT_EQ(regDest->AsgOp(), nullptr);
    EXPECT_EQ(localDest->AsgOp(), multi);
    EXPECT_EQ(multi->DestsCount(), 3);
    EXPECT_EQ(multi->GetDest(1), nullptr);
    EXPECT_EQ(multi->Index(), 3);
    EXPECT_EQ(Users(b), (std::vector<INode*>{copy, multi}));

    // A null destination in the single form means no destination at all, so the count is 0, unlike
    // a null entry in the array form.
    Operation* load = IrArena::New<Operation>(Instruction::Load, StorageKind::ConstantBuffer, nullptr,
                                              std::initializer_list<Operand*>{a});
    EXPECT_EQ(load->StorageKind(), StorageKind::ConstantBuffer);
    EXPECT_EQ(load->DestsCount(), 0);
    EXPECT_EQ(load->Dest(), nullptr);
}

// Construction needs real operands, although SetSource may clear a source to null later.
TEST_F(OperationTest, NullSourceIsRejectedByTheConstructor) {
    Operand* a = OperandHelper::Local();
    EXPECT_THROW(IrArena::New<Operation>(Instruction::Add, nullptr, std::initializer_list<Operand*>{a, nullptr}),
                 Common::ArgumentNullException);
}

TEST_F(OperationTest, DestSetterLinksOnlyLocalsAndLeavesThePreviousOne) {
    Operand* first = OperandHelper::Local();
    Operation* op =
        IrArena::New<Operation>(Instruction::Copy, first, std::initializer_list<Operand*>{OperandHelper::Constant(0)});

    Operand* second = OperandHelper::Local();
    // This setter without an index links the new local but leaves the old one naming op. Code that
    // replaces a destination this way can't take the old local's assigning node as proof that it
    // is still written.
    op->SetDest(second);
    EXPECT_EQ(op->Dest(), second);
    EXPECT_EQ(second->AsgOp(), op);
    EXPECT_EQ(first->AsgOp(), op); // the old destination is not reset

    Operand* reg = Reg(2);
    op->SetDest(reg);
    EXPECT_EQ(op->Dest(), reg);
    EXPECT_EQ(reg->AsgOp(), nullptr);

    // Null empties the destination list instead of storing a null entry.
    op->SetDest(nullptr);
    EXPECT_EQ(op->DestsCount(), 0);
    EXPECT_EQ(op->Dest(), nullptr);
}

TEST_F(OperationTest, SetDestByIndexMovesTheAssigningNode) {
    Operand* oldDest = OperandHelper::Local();
    Operation* op = IrArena::New<Operation>(Instruction::Copy, oldDest,
                                            std::initializer_list<Operand*>{OperandHelper::Constant(0)});

    Operand* newDest = OperandHelper::Local();
    // The form with an index does reset the operand it replaces, so at most one of the two names
    // op afterwards.
    op->SetDest(0, newDest);
    EXPECT_EQ(oldDest->AsgOp(), nullptr);
    EXPECT_EQ(newDest->AsgOp(), op);

    // Appended destinations follow the rule of the array constructor: the local is linked and the
    // register is not.
    op->AppendDests(std::vector<Operand*>{OperandHelper::Local(), Reg(3)});
    EXPECT_EQ(op->DestsCount(), 3);
    EXPECT_EQ(op->GetDest(1)->AsgOp(), op);
    EXPECT_EQ(op->GetDest(2)->AsgOp(), nullptr);
}

TEST_F(OperationTest, SetSourceMovesTheUse) {
    Operand* a = OperandHelper::Local();
    Operand* b = OperandHelper::Local();
    Operation* op =
        IrArena::New<Operation>(Instruction::Negate, OperandHelper::Local(), std::initializer_list<Operand*>{a});

    op->SetSource(0, b);
    EXPECT_TRUE(a->UseOps().IsEmpty());
    EXPECT_EQ(Users(b), std::vector<INode*>{op});

    // Null releases the read but keeps the slot, so the index stays valid and reads back as null.
    op->SetSource(0, nullptr);
    EXPECT_TRUE(b->UseOps().IsEmpty());
    EXPECT_EQ(op->GetSource(0), nullptr);
}

TEST_F(OperationTest, ANodeReadingALocalTwiceStaysAUserUntilBothReadsAreGone) {
    Operand* x = OperandHelper::Local();
    Operand* y = OperandHelper::Local();
    Operation* mul =
        IrArena::New<Operation>(Instruction::Multiply, OperandHelper::Local(), std::initializer_list<Operand*>{x, x});
    // Count gives the number of distinct users, ReadCount the number of sources through which one
    // user reads the local.
    EXPECT_EQ(x->UseOps().Count(), 1);
    EXPECT_EQ(x->UseOps().ReadCount(mul), 2);

    // The reads of x go from 2 to 1 here and to 0 with the next call, while those of y rise to 2.
    // If the first call dropped mul from the set outright, x would look unread while a source
    // still held it.
    mul->SetSource(0, y);
    EXPECT_TRUE(x->UseOps().Contains(mul)) << "the second source still reads x";

    mul->SetSource(1, y);
    EXPECT_FALSE(x->UseOps().Contains(mul));
    EXPECT_EQ(y->UseOps().ReadCount(mul), 2);

    // Removing one of two reading sources keeps the node; TurnInto drops every read.
    mul->RemoveSource(0);
    EXPECT_EQ(y->UseOps().ReadCount(mul), 1);
    mul->InsertSource(0, y);
    // Both reads of y go at once, from 2 to 0, and the single new source gives x a count of 1.
    mul->TurnInto(Instruction::Copy, x);
    EXPECT_FALSE(y->UseOps().Contains(mul));
    EXPECT_EQ(x->UseOps().ReadCount(mul), 1);
}

TEST_F(OperationTest, SourceListEditsKeepOrderAndUses) {
    Operand* a = OperandHelper::Local();
    Operand* b = OperandHelper::Local();
    Operand* c = OperandHelper::Local();
    Operation* op = IrArena::New<Operation>(Instruction::Call, nullptr,
                                            std::initializer_list<Operand*>{OperandHelper::Constant(1)});

    // Starting from the constant 1, the list becomes [1, a, b], then [1, c, a, b] and finally [1,
    // c, a, b, a], which leaves two reads of a.
    op->AppendSources(std::vector<Operand*>{a, b});
    op->InsertSource(1, c);                  // in the middle
    op->InsertSource(op->SourcesCount(), a); // the length appends
    ASSERT_EQ(op->SourcesCount(), 5);
    EXPECT_EQ(op->GetSource(1), c);
    EXPECT_EQ(op->GetSource(2), a);
    EXPECT_EQ(op->GetSource(3), b);
    EXPECT_EQ(op->GetSource(4), a);
    EXPECT_EQ(a->UseOps().ReadCount(op), 2);

    // Removes the first a and closes the gap, giving [1, c, b, a]. The a at the end keeps op in
    // the use set.
    op->RemoveSource(2);
    EXPECT_EQ(op->SourcesCount(), 4);
    EXPECT_EQ(op->GetSource(2), b);
    EXPECT_EQ(a->UseOps().ReadCount(op), 1);

    // The null is refused before the list grows, so the count stays at 4.
    EXPECT_THROW(op->AppendSources(std::vector<Operand*>{nullptr}), Common::ArgumentNullException);
    EXPECT_EQ(op->SourcesCount(), 4);
}

TEST_F(OperationTest, BadIndexesFailAndChangeNothing) {
    Operand* a = OperandHelper::Local();
    Operand* d = OperandHelper::Local();
    Operation* op = IrArena::New<Operation>(Instruction::Negate, d, std::initializer_list<Operand*>{a});
    Operand* other = OperandHelper::Local();

    const std::string indexError = "IndexOutOfRangeException: Index was outside the bounds of the array.";
    EXPECT_EQ(FailureOf([&] { op->GetDest(1); }), indexError);
    EXPECT_EQ(FailureOf([&] { op->GetDest(-1); }), indexError);
    EXPECT_EQ(FailureOf([&] { op->GetSource(1); }), indexError);
    EXPECT_EQ(FailureOf([&] { op->SetDest(1, other); }), indexError);
    EXPECT_EQ(FailureOf([&] { op->SetSource(1, other); }), indexError);
    EXPECT_EQ(FailureOf([&] { op->RemoveSource(1); }), indexError);

    // Inserting has its own limit and exception type: an index equal to the count is valid because
    // it appends, so with one source 1 would be accepted and 2 is the first that is too large.
    std::string insert = FailureOf([&] { op->InsertSource(2, other); });
    EXPECT_EQ(insert.substr(0, insert.find(':')), "ArgumentException");
    // "ArgumentException" has 17 characters, so this cuts out just the type name.
    EXPECT_EQ(FailureOf([&] { op->InsertSource(-1, other); }).substr(0, 17), "ArgumentException");

    // A setter that linked the operand before checking the index would leave traces in other,
    // which has to come out with neither a user nor an assigning node.
    EXPECT_EQ(op->SourcesCount(), 1);
    EXPECT_EQ(op->GetSource(0), a);
    EXPECT_EQ(op->Dest(), d);
    EXPECT_TRUE(other->UseOps().IsEmpty());
    EXPECT_EQ(other->AsgOp(), nullptr);
    EXPECT_EQ(a->UseOps().ReadCount(op), 1);
}

TEST_F(OperationTest, TurnIntoKeepsDestinationStorageKindAndIndex) {
    Operand* a = OperandHelper::Local();
    Operand* b = OperandHelper::Local();
    Operand* d = OperandHelper::Local();
    Operation* op = IrArena::New<Operation>(Instruction::Add, d, std::initializer_list<Operand*>{a, b});
    // Values set on purpose, so that the checks below can tell keeping them from resetting them.
    op->SetIndex(2);
    op->SetStorageKind(StorageKind::SharedMemory);

    Operand* k = OperandHelper::Constant(5);
    // Replaces the instruction and the whole source list in one step. The reads of a and b have to
    // be released, or both would seem to be in use by an operation that no longer holds them.
    op->TurnInto(Instruction::Copy, k);
    EXPECT_EQ(op->Inst(), Instruction::Copy);
    EXPECT_EQ(op->SourcesCount(), 1);
    EXPECT_EQ(op->GetSource(0), k);
    EXPECT_TRUE(a->UseOps().IsEmpty());
    EXPECT_TRUE(b->UseOps().IsEmpty());
    EXPECT_EQ(op->Dest(), d);
    EXPECT_EQ(op->Index(), 2);
    EXPECT_EQ(op->StorageKind(), StorageKind::SharedMemory);
}

TEST_F(OperationTest, TurnDoubleIntoFloatRewritesOnlyDoublePrecision) {
    // The FP64 flag becomes FP32, and a conversion that names FP64 becomes the one that names
    // FP32. Between the two float types nothing is left to convert, so those become a Copy. 64-bit
    // integers keep their width: ConvertFP64ToS64 turns into ConvertFP32ToS64. The rows with equal
    // sides have to come through unchanged, PackDouble2x32 among them.
    const std::pair<Instruction, Instruction> cases[] = {
        {Instruction::Add | Instruction::FP64, Instruction::Add | Instruction::FP32},
        {Instruction::FusedMultiplyAdd | Instruction::FP64, Instruction::FusedMultiplyAdd | Instruction::FP32},
        {Instruction::ConvertFP32ToFP64, Instruction::Copy},
        {Instruction::ConvertFP64ToFP32, Instruction::Copy},
        {Instruction::ConvertFP64ToS32, Instruction::ConvertFP32ToS32},
        {Instruction::ConvertFP64ToU32, Instruction::ConvertFP32ToU32},
        {Instruction::ConvertS32ToFP64, Instruction::ConvertS32ToFP32},
        {Instruction::ConvertU32ToFP64, Instruction::ConvertU32ToFP32},
        {Instruction::ConvertFP64ToS64, Instruction::ConvertFP32ToS64},
        {Instruction::ConvertFP64ToU64, Instruction::ConvertFP32ToU64},
        {Instruction::ConvertS64ToFP64, Instruction::ConvertS64ToFP32},
        {Instruction::ConvertU64ToFP64, Instruction::ConvertU64ToFP32},
        {Instruction::ConvertFP32ToS64, Instruction::ConvertFP32ToS64},
        {Instruction::ConvertU64ToFP32, Instruction::ConvertU64ToFP32},
        {Instruction::Multiply | Instruction::FP32, Instruction::Multiply | Instruction::FP32},
        {Instruction::PackDouble2x32, Instruction::PackDouble2x32},
        {Instruction::Add, Instruction::Add},
    };
    for (auto [before, after] : cases) {
        // No sources are needed, since the check looks at the instruction alone.
        Operation* op = IrArena::New<Operation>(before, OperandHelper::Local(), std::initializer_list<Operand*>{});
        op->TurnDoubleIntoFloat();
        // The mask strips the type flags, so a failure names the bare opcode.
        EXPECT_EQ(op->Inst(), after) << ToString(before & Instruction::Mask);
    }
}

TEST_F(OperationTest, CommentNodeHasNoOperands) {
    CommentNode* comment = IrArena::New<CommentNode>("0x0008: 0xE30000000007000F EXIT");
    EXPECT_EQ(comment->Inst(), Instruction::Comment);
    EXPECT_EQ(comment->DestsCount(), 0);
    EXPECT_EQ(comment->SourcesCount(), 0);
    EXPECT_EQ(comment->Comment(), "0x0008: 0xE30000000007000F EXIT");
    // Asked through the base type, the node answers as a comment and as an operation, so code that
    // handles operations meets comments too and has to cope with their empty operand lists.
    EXPECT_EQ(static_cast<INode*>(comment)->AsComment(), comment);
    EXPECT_EQ(static_cast<INode*>(comment)->AsOperation(), comment);
    EXPECT_EQ(static_cast<INode*>(comment)->AsPhi(), nullptr);
}

} // namespace
