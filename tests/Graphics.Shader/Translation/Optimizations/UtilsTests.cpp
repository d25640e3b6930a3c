/*
 * Checks the helpers that optimization passes share for comparing operands, following values back
 * through phis and branches, and removing nodes. The tests build blocks and operations by hand,
 * call one helper and inspect the returned operand or the links left behind. Two kinds of link
 * matter for removal: the use lists of operands, and the list cell that ties an operation to its
 * block. Removing a node changes both for that node, while operations left without readers may
 * lose their sources and yet stay in the block.
 */
#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"

#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "OptimizerFixture.h"

#include <algorithm>
#include <iterator>

namespace OptimizerTest {
namespace {

using Shader::IR::TextureOperation;
using Shader::Translation::Optimizations::Optimizer;
using Shader::Translation::Optimizations::Utils;

// Adds a builder for two-way branches, which the tests on branch conditions use to set up blocks
// with known predecessors.
class UtilsTest : public OptimizerFixture {
protected:
    // B0: if (cond) goto B2; B1: ...; B2: phi. The fall-through block B1 is reached when the
    // branch is not taken.
    struct Diamond {
        BasicBlock* head;
        BasicBlock* fallThrough;
        BasicBlock* target;
        Operand* condition;
    };
    // The order of calls matters: Op takes no block, so the branch is emitted before the next
    // NewBlock and ends up as the last operation of the head. The target gets two predecessors,
    // the head when the branch is taken and the fall-through block otherwise.
    Diamond MakeBranch(Instruction branch, Operand* condition) {
        BasicBlock* head = NewBlock();
        Operand* label = OperandHelper::Label();
        Op(branch, label, {condition});
        BasicBlock* fallThrough = NewBlock();
        BasicBlock* target = NewBlock();
        head->SetNext(fallThrough);
        head->SetBranch(target);
        fallThrough->SetNext(target);
        return {head, fallThrough, target, condition};
    }
};

// Constants and constant-buffer operands match by content even when they are separate objects.
// Locals match only by identity, since two locals are two different values.
TEST_F(UtilsTest, OperandsCompareByValueOnlyForConstants) {
    EXPECT_TRUE(Utils::IsSameOperand(C(5), C(5)));
    EXPECT_FALSE(Utils::IsSameOperand(C(5), C(6)));
    EXPECT_TRUE(Utils::IsSameOperand(OperandHelper::ConstantBuffer(1, 4), OperandHelper::ConstantBuffer(1, 4)));
    // Both operands carry the same raw value but differ in type, so the value alone must not make
    // them equal.
    EXPECT_FALSE(
        Utils::IsSameOperand(OperandHelper::ConstantBuffer(1, 4), C(OperandHelper::ConstantBuffer(1, 4)->Value())));
    Operand* x = L();
    EXPECT_TRUE(Utils::IsSameOperand(x, x));
    EXPECT_FALSE(Utils::IsSameOperand(L(), L()));
    // Two undefined operands may stand for different values, so they do not count as the same.
    EXPECT_FALSE(Utils::IsSameOperand(OperandHelper::Undefined(), OperandHelper::Undefined()));

    Operation* a = Op(Instruction::Add, L(), {x, C(1)});
    Operation* b = Op(Instruction::Add, L(), {x, C(1)});
    Operation* c = Op(Instruction::Add, L(), {x, C(1), C(2)});
    // Each add owns its own C(1) object, so this passes only because constants are compared by
    // value; the third operation fails on its extra source.
    EXPECT_TRUE(Utils::AreAllSourcesEqual(a, b));
    EXPECT_FALSE(Utils::AreAllSourcesEqual(a, c));
    EXPECT_TRUE(Utils::AreAllSourcesTheSameOperand(Op(Instruction::Add, L(), {C(3), C(3)})));
    EXPECT_TRUE(Utils::AreAllSourcesTheSameOperand(Op(Instruction::Copy, L(), {x})));
    EXPECT_FALSE(Utils::AreAllSourcesTheSameOperand(Op(Instruction::Add, L(), {L(), L()})));
    // Without sources there is no common operand to report, so the answer is false, while a single
    // source counts as true.
    EXPECT_FALSE(Utils::AreAllSourcesTheSameOperand(Op(Instruction::Return, nullptr, {})));
}

TEST_F(UtilsTest, InputLoadsAreRecognizedByVariableAndComponent) {
    Operand* w = L();
    // Created directly because it needs a storage kind, and not placed in a block, since the check
    // looks at the operation alone. Source 0 is the variable and source 1 the component.
    Operation* load = IrArena::New<Operation>(
        Instruction::Load, StorageKind::Input, w,
        std::initializer_list<Operand*>{C(static_cast<std::int32_t>(IoVariable::FragmentCoord)), C(3)});
    EXPECT_TRUE(Utils::IsInputLoad(load));
    EXPECT_TRUE(Utils::IsInputLoad(load, IoVariable::FragmentCoord, 3));
    EXPECT_FALSE(Utils::IsInputLoad(load, IoVariable::FragmentCoord, 2));
    EXPECT_FALSE(Utils::IsInputLoad(load, IoVariable::Position, 3));
    // A load from another storage kind is rejected even without a variable filter.
    Operation* output = IrArena::New<Operation>(Instruction::Load, StorageKind::Output, L(),
                                                std::initializer_list<Operand*>{C(9), C(3)});
    EXPECT_FALSE(Utils::IsInputLoad(output));
    // Null is accepted and gives false, so callers can pass the defining operation of an operand
    // that has none.
    EXPECT_FALSE(Utils::IsInputLoad(nullptr));
}

// An undefined source may take any value, so a phi with a single defined source can be treated as
// that source. With two defined sources the phi itself is returned.
TEST_F(UtilsTest, FindLastOperationLooksThroughPhisOfUndefinedValues) {
    BasicBlock* b0 = NewBlock();
    BasicBlock* b1 = NewBlock();
    BasicBlock* b2 = NewBlock();
    BasicBlock* b3 = NewBlock();
    Operand* x = L();
    Operand* y = L();

    Operand* onlyDefined = L();
    Phi(b3, onlyDefined, {{b0, x}, {b1, OperandHelper::Undefined()}, {b2, OperandHelper::Undefined()}});
    EXPECT_EQ(Utils::FindLastOperation(onlyDefined, b3), x);

    Operand* twoDefined = L();
    Phi(b3, twoDefined, {{b0, x}, {b1, y}, {b2, OperandHelper::Undefined()}});
    EXPECT_EQ(Utils::FindLastOperation(twoDefined, b3), twoDefined);

    // Through a nested phi only when asked to recurse.
    Operand* outer = L();
    Phi(b3, outer, {{b0, onlyDefined}, {b1, y}});
    // The inner phi resolves to x and that answer is returned, even though the outer phi has y as
    // another defined source. Without recursion the outer phi is left unresolved.
    EXPECT_EQ(Utils::FindLastOperation(outer, b3), x);
    EXPECT_EQ(Utils::FindLastOperation(outer, b3, false), outer);

    Operand* plain = Def(Instruction::Add, {x, C(1)});
    // Values not defined by a phi come back unchanged, as do constants, which have no definition
    // at all.
    EXPECT_EQ(Utils::FindLastOperation(plain, b3), plain);
    Operand* constant = C(4);
    EXPECT_EQ(Utils::FindLastOperation(constant, b3), constant);
}

// With an input of 7, 7 < 4 is false at both branches, so both fall through and the phi must have
// taken x. With an input of 2 both are taken, but then the fall-through block of the second
// diamond is not reached.
TEST_F(UtilsTest, FindLastOperationPicksTheValueOfTheSameBranchCondition) {
    // Two successive diamonds on equal conditions: a phi after the first one, queried from the
    // fall-through block of the second, yields the value of the first fall-through path.
    Operand* input = Input(0);
    Operand* first = Def(Instruction::CompareLess, {input, C(4)});
    Diamond d1 = MakeBranch(Instruction::BranchIfTrue, first);
    Operand* x = L();
    Operand* y = L();
    Operand* merged = L();
    // x arrives through the fall-through block, y straight from the head when the branch is taken.
    Phi(d1.target, merged, {{d1.fallThrough, x}, {d1.head, y}});

    Operand* second = L();
    // A separate operation with equal sources, so the match has to compare instruction and sources
    // instead of the condition operand itself.
    Op(Instruction::CompareLess, second, {input, C(4)});
    Diamond d2 = MakeBranch(Instruction::BranchIfTrue, second);
    // Joins the diamonds into one path, so that the second condition is tested after the phi.
    d1.target->SetNext(d2.head);

    EXPECT_TRUE(Utils::BlockConditionsMatch(d2.fallThrough, d1.fallThrough));
    EXPECT_EQ(Utils::FindBranchSource(d2.fallThrough), d2.head->GetLastOp()->AsOperation());
    // This head is entered by plain succession from the first target, so no conditional branch
    // leads to it.
    EXPECT_EQ(Utils::FindBranchSource(d2.head), nullptr);
    EXPECT_EQ(Utils::FindLastOperation(merged, d2.fallThrough), x);

    // Another instruction on the same sources, or the other branch kind, does not match.
    Operand* third = Def(Instruction::CompareGreater, {input, C(4)});
    Diamond d3 = MakeBranch(Instruction::BranchIfTrue, third);
    EXPECT_FALSE(Utils::BlockConditionsMatch(d3.fallThrough, d1.fallThrough));
    // The condition is the same operand, but with BranchIfFalse the fall-through block runs when
    // it is true, which is the opposite case.
    Diamond d4 = MakeBranch(Instruction::BranchIfFalse, first);
    EXPECT_FALSE(Utils::BlockConditionsMatch(d4.fallThrough, d1.fallThrough));
    EXPECT_TRUE(Utils::IsSameCondition(first, first));
    EXPECT_FALSE(Utils::IsSameCondition(first, C(-1)));
}

// DeleteNode handles one node: it unlinks it and drops its destinations and uses, but leaves the
// definitions of its sources alone.
TEST_F(UtilsTest, DeleteNodeReleasesSourcesWithoutCascading) {
    Operand* x = Input(0);
    Operand* sum = Def(Instruction::Add, {x, C(1)});
    // Reads the sum twice, so both uses must go for the use list to end up empty.
    Operation* product = Op(Instruction::Multiply, L(), {sum, sum});
    Utils::DeleteNode(product->ListCell(), product);
    EXPECT_EQ(product->ListCell(), nullptr);
    EXPECT_TRUE(sum->UseOps().IsEmpty());
    EXPECT_EQ(product->DestsCount(), 0);
    // The add lost its only use but keeps its own.
    EXPECT_TRUE(x->UseOps().Contains(sum->AsgOp()));
    EXPECT_NE(sum->AsgOp()->ListCell(), nullptr);
}

// Removing the subtract leaves the sum unread, so the add gives up its sources; that leaves the
// product unread, so the multiply gives up x as well.
TEST_F(UtilsTest, RemoveNodeCascadesThroughValuesLeftWithoutUses) {
    Operand* x = Input(0);
    Operand* product = Def(Instruction::Multiply, {x, x});
    Operand* sum = Def(Instruction::Add, {product, C(1)});
    Operation* dead = Op(Instruction::Subtract, L(), {sum, C(2)});
    Operand* atomic = Def(Instruction::AtomicAdd, {C(0), x});
    Operation* readsAtomic = Op(Instruction::Add, L(), {atomic, C(1)});

    Optimizer::RemoveNode(Current(), dead->ListCell());
    EXPECT_EQ(dead->ListCell(), nullptr);
    // Both feeders lost their uses of their sources but stay linked for the next sweep.
    EXPECT_TRUE(sum->UseOps().IsEmpty());
    EXPECT_TRUE(product->UseOps().IsEmpty());
    EXPECT_FALSE(x->UseOps().Contains(product->AsgOp()));
    EXPECT_NE(sum->AsgOp()->ListCell(), nullptr);
    EXPECT_NE(product->AsgOp()->ListCell(), nullptr);

    // An atomic keeps its sources: its effect on memory is not dead.
    Optimizer::RemoveNode(Current(), readsAtomic->ListCell());
    EXPECT_TRUE(x->UseOps().Contains(atomic->AsgOp()));
    EXPECT_TRUE(Optimizer::HasSideEffects(atomic->AsgOp()));
    EXPECT_TRUE(Optimizer::HasSideEffects(Op(Instruction::Call, L(), {C(1)})));
    EXPECT_TRUE(Optimizer::HasSideEffects(Op(Instruction::ImageAtomic, L(), {C(1)})));
    // This store has no destination, and the question asked is whether an operation writes
    // anything besides its own result.
    EXPECT_FALSE(Optimizer::HasSideEffects(Op(Instruction::Store, nullptr, {C(1)})));
}

// Which unused values must stay is the opcode rows' answer (the IR's tests cover every opcode).
TEST_F(UtilsTest, SideEffectsOfEveryOpcode) {
    // Starts at 1, leaving out the zero value. Each opcode is tried plain and with the FP32 flag,
    // with the same single source and a destination, so the opcode is the one thing that varies.
    for (int value = 1; value < static_cast<int>(Instruction::Count); value++) {
        for (Instruction inst :
             {static_cast<Instruction>(value), static_cast<Instruction>(value) | Instruction::FP32}) {
            EXPECT_EQ(Optimizer::HasSideEffects(Op(inst, L(), {C(1)})), Shader::IR::WritesBesidesItsValue(inst))
                << Shader::IR::ToString(inst);
        }
    }
}

// A sample defines several values at once, so it may be released only when none of them is read.
// Here component 0 is stored, component 1 feeds a dead add, and the last two have no readers from
// the start.
TEST_F(UtilsTest, RemovingOneDeadComponentOfASampleKeepsItsCoordinates) {
    Operand* u = Input(0);
    Operand* coordinate = Def(FP32(Instruction::Multiply), {u, CF(2.0f)});
    Operand* components[4] = {L(), L(), L(), L()};
    TextureOperation* sample =
        IrArena::New<TextureOperation>(Instruction::TextureSample, Shader::SamplerType::Texture1D,
                                       Shader::TextureFormat::Unknown, Shader::IR::TextureFlags::None, 0, 1, 0xF,
                                       Operation::Operands(components, 4), Operation::Operands(&coordinate, 1));
    // Built through the arena rather than Op, so it must be appended by hand, after the coordinate
    // it reads and before its readers.
    Current()->Operations().AddLast(sample);
    Operation* store = Store(components[0]);
    Operation* deadRead = Op(FP32(Instruction::Add), L(), {components[1], CF(1.0f)});

    Optimizer::RemoveNode(Current(), deadRead->ListCell());
    EXPECT_TRUE(components[1]->UseOps().IsEmpty());
    EXPECT_TRUE(coordinate->UseOps().Contains(sample));
    EXPECT_TRUE(u->UseOps().Contains(coordinate->AsgOp()));
    // The store still reads component 0, which alone keeps the sample and its coordinate chain
    // alive.
    EXPECT_FALSE(Optimizer::IsUnused(sample));

    // With its last used component gone the sample is released too.
    Optimizer::RemoveNode(Current(), store->ListCell());
    // The release runs through two levels: the sample lets go of the coordinate, and the multiply
    // behind it, now unread, lets go of u.
    EXPECT_FALSE(coordinate->UseOps().Contains(sample));
    EXPECT_FALSE(u->UseOps().Contains(coordinate->AsgOp()));
}

} // namespace
} // namespace OptimizerTest
