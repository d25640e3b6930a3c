/*
 * Runs the tree optimizer on small functions and compares what is left with the expected text or
 * behaviour. Most tests append assignments and stores to blocks, optimize the function in place
 * and dump it, so one string shows both what folded and where it landed. Stores act as the visible
 * uses that keep values alive. The last tests execute the result instead: a long chain is checked
 * against a directly computed number, and a loop built as a control-flow graph must give the same
 * store trace before and after structuring, with and without folding.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/IntermediateRepresentation/InstructionEffect.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Graphics.Shader/StructuredIr/PropagationSafety.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramContext.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

using namespace Shader::StructuredIr;
using namespace StructuredIrTests;
using Shader::IR::Instruction;
using Shader::IR::IrArena;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;

namespace {

class AstOptimizerTest : public StructuredIrTest {
protected:
    // Must run before Var, Optimized or a use of main. Each call replaces the context and repoints
    // main, so operands and blocks from an earlier call belong to a function no longer under test.
    void Begin(bool debugMode) {
        context = std::make_unique<StructuredProgramContext>(attributeUsage, definitions, resources, debugMode);
        context->EnterFunction(1, "fun0", AggregateType::Void, {}, {});
        main = context->CurrentFunction()->MainBlock();
    }

    // The dump numbers variables by first appearance in the printed text, not by creation, so the
    // first Var of a test may print as %1.
    AstOperand* Var() { return context->NewTemp(AggregateType::S32); }
    static AstOperand* C(std::int32_t value) { return AstOperand::Constant(value); }

    static AstOperation* Op(Instruction inst, std::initializer_list<IAstNode*> sources) {
        return IrArena::New<AstOperation>(inst, sources);
    }

    static AstAssignment* Assign(AstBlock* block, AstOperand* dest, IAstNode* source) {
        AstAssignment* assignment = IrArena::New<AstAssignment>(dest, source);
        block->Add(assignment);
        return assignment;
    }

    static AstOperation* Statement(AstBlock* block, Instruction inst, StorageKind storageKind,
                                   std::initializer_list<IAstNode*> sources) {
        std::vector<IAstNode*> list(sources);
        AstOperation* operation = IrArena::New<AstOperation>(inst, storageKind, false, AstOperation::Sources(list),
                                                             static_cast<std::int32_t>(list.size()));
        block->Add(operation);
        return operation;
    }

    // The stored value sits at source 1, which some tests read back to see what replaced it. A
    // store writes memory, so the optimizer keeps it, and it serves as a live use of the value.
    static AstOperation* Emit(AstBlock* block, IAstNode* value) {
        return Statement(block, Instruction::Store, StorageKind::StorageBuffer, {C(0), value});
    }

    static AstBlock* Nest(AstBlock* block, AstBlockType type, IAstNode* cond = nullptr) {
        AstBlock* child = IrArena::New<AstBlock>(type, cond);
        block->Add(child);
        return child;
    }

    std::string Optimized() {
        AstOptimizer::Optimize(*context);
        return AstDump::Dump(*context->CurrentFunction());
    }

    std::unique_ptr<StructuredProgramContext> context;
    AstBlock* main = nullptr;
};

TEST_F(AstOptimizerTest, DebugModeOnlyRemovesEmptyBlocks) {
    Begin(true);
    AstOperand* x = Var();
    // Read once, this would fold outside debug mode; here both it and the unread %1 survive, and
    // the childless If alone disappears.
    Assign(main, x, Op(Instruction::Add, {C(1), C(2)}));
    AstOperand* unused = Var();
    Assign(main, unused, C(3));
    Nest(main, AstBlockType::If, C(0));
    Emit(main, x);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = Add(1, 2)\n"
                           "  %1 = 3\n"
                           "  Store<StorageBuffer>(0, %0)\n");
    EXPECT_EQ(context->CurrentFunction()->Locals().size(), 2u);
}

TEST_F(AstOptimizerTest, SingleUseValuesFoldIntoTheirUse) {
    Begin(false);
    AstOperand* a = Var();
    AstOperand* b = Var();
    AstOperand* x = Var();
    Assign(main, x, Op(Instruction::Add, {a, b}));
    Emit(main, x);

    // x has one definition and one use, so the Add replaces it in the store and the assignment
    // goes.
    EXPECT_EQ(Optimized(), "Main\n"
                           "  Store<StorageBuffer>(0, Add(%0, %1))\n");
    EXPECT_FALSE(context->CurrentFunction()->Locals().contains(x));
    EXPECT_TRUE(x->Uses().IsEmpty());
}

TEST_F(AstOptimizerTest, CheapUnaryValuesAreSharedByEveryUse) {
    Begin(false);
    AstOperand* cond = Var();
    AstOperand* x = Var();
    // One LogicalNot node ends up under all three readers: the If condition, the nested store and
    // the LogicalAnd. It is shared, not copied, so changing its sources later changes every place
    // that holds it.
    AstOperation* notCond = Op(Instruction::LogicalNot, {cond});
    Assign(main, x, notCond);
    AstBlock* ifBlock = Nest(main, AstBlockType::If, x);
    Emit(ifBlock, x);
    Emit(main, Op(Instruction::LogicalAnd, {x, cond}));

    EXPECT_EQ(Optimized(), "Main\n"
                           "  If LogicalNot(%0)\n"
                           "    Store<StorageBuffer>(0, LogicalNot(%0))\n"
                           "  Store<StorageBuffer>(0, LogicalAnd(LogicalNot(%0), %0))\n");
    EXPECT_EQ(ifBlock->Condition(), notCond);
    EXPECT_EQ(ifBlock->First()->AsOperation()->GetSource(1), notCond);
    EXPECT_EQ(cond->Uses().Count(), 2);
}

TEST_F(AstOptimizerTest, WhatIsNotFolded) {
    Begin(false);
    AstOperand* a = Var();
    AstOperand* twice = Var();
    Assign(main, twice, Op(Instruction::Add, {a, C(1)}));
    Emit(main, twice);
    Emit(main, twice);

    AstOperand* atomic = Var();
    // Nothing reads this result, but the atomic changes memory, so the assignment has to stay.
    Assign(main, atomic, Op(Instruction::AtomicAdd, {C(0), C(4), C(1)}));

    AstOperand* argument = Var();
    Assign(main, argument, Op(Instruction::Add, {a, C(2)}));
    Statement(main, Instruction::Call, StorageKind::None, {C(1), argument});

    AstOperand* copiedTwice = Var();
    // A plain copy depends on its number of reads: read twice it keeps its variable, while
    // copiedOnce below gives way to a, printed as %1.
    Assign(main, copiedTwice, a);
    Emit(main, copiedTwice);
    Emit(main, copiedTwice);

    AstOperand* copiedOnce = Var();
    Assign(main, copiedOnce, a);
    Emit(main, copiedOnce);

    AstOperand* twoDefs = Var();
    Assign(main, twoDefs, C(5));
    Assign(main, twoDefs, C(6));
    AstOperand* twoDefsUsed = Var();
    // With two definitions the read cannot be tied to a single assignment, so both stay, including
    // the 7 that the second overwrites.
    Assign(main, twoDefsUsed, C(7));
    Assign(main, twoDefsUsed, Op(Instruction::Add, {a, C(8)}));
    Emit(main, twoDefsUsed);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = Add(%1, 1)\n"
                           "  Store<StorageBuffer>(0, %0)\n"
                           "  Store<StorageBuffer>(0, %0)\n"
                           "  %2 = AtomicAdd(0, 4, 1)\n"
                           "  %3 = Add(%1, 2)\n"
                           "  Call(1, %3)\n"
                           "  %4 = %1\n"
                           "  Store<StorageBuffer>(0, %4)\n"
                           "  Store<StorageBuffer>(0, %4)\n"
                           "  Store<StorageBuffer>(0, %1)\n"
                           "  %5 = 7\n"
                           "  %5 = Add(%1, 8)\n"
                           "  Store<StorageBuffer>(0, %5)\n");
    EXPECT_TRUE(context->CurrentFunction()->Locals().contains(atomic));
    EXPECT_FALSE(context->CurrentFunction()->Locals().contains(twoDefs));
}

// The values that stay even when nothing reads them: those whose operation writes memory too
// (the opcode rows decide which; the IR's tests cover every opcode).
TEST_F(AstOptimizerTest, SideEffectsOfEveryOpcode) {
    // Leaves out the value 0 and stops before Count. Each opcode is compared both bare and with
    // the FP32 flag or-ed in.
    for (int value = 1; value < static_cast<int>(Instruction::Count); value++) {
        for (Instruction inst :
             {static_cast<Instruction>(value), static_cast<Instruction>(value) | Instruction::FP32}) {
            EXPECT_EQ(AstOptimizer::HasSideEffects(Op(inst, {C(1)})), Shader::IR::WritesBesidesItsValue(inst))
                << Shader::IR::ToString(inst);
        }
    }
    EXPECT_TRUE(AstOptimizer::HasSideEffects(Op(Instruction::AtomicAdd, {C(1)})));
    EXPECT_FALSE(AstOptimizer::HasSideEffects(C(1)));
    EXPECT_FALSE(AstOptimizer::HasSideEffects(nullptr));
}

TEST_F(AstOptimizerTest, EmptyConditionalsGoAndTheirElseTakesTheCondition) {
    Begin(true);
    AstOperand* c = Var();
    // The empty If goes, and its Else becomes an If on LogicalNot(c); dropping the If alone would
    // leave an Else with nothing to attach to.
    Nest(main, AstBlockType::If, c);
    AstBlock* elseBlock = Nest(main, AstBlockType::Else);
    Emit(elseBlock, C(1));

    AstOperand* d = Var();
    Nest(main, AstBlockType::If, d);
    Nest(main, AstBlockType::Else);

    // The inner If goes but outer stays, printed as an empty If -1: losing its last child does not
    // remove it. The empty loop below stays too.
    AstBlock* outer = Nest(main, AstBlockType::If, C(-1));
    Nest(outer, AstBlockType::If, C(-1));

    Nest(main, AstBlockType::DoWhile, C(0));

    EXPECT_EQ(Optimized(), "Main\n"
                           "  If LogicalNot(%0)\n"
                           "    Store<StorageBuffer>(0, 1)\n"
                           "  If -1\n"
                           "  DoWhile 0\n");
}

TEST_F(AstOptimizerTest, NothingMovesPastAWriteOfWhatItReads) {
    Begin(false);
    AstOperand* t = Var();
    AstOperand* x = Var();
    // x captures t before the two writes. Folded into the store at the end, the Add would see t =
    // 10 and store 11 instead of the earlier sum.
    Assign(main, x, Op(Instruction::Add, {t, C(1)}));
    Assign(main, t, C(9));
    Assign(main, t, C(10));
    Emit(main, x);

    // The same value is free to move when nothing writes t in between.
    AstOperand* y = Var();
    Assign(main, y, Op(Instruction::Add, {t, C(2)}));
    Emit(main, y);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = Add(%1, 1)\n"
                           "  %1 = 9\n"
                           "  %1 = 10\n"
                           "  Store<StorageBuffer>(0, %0)\n"
                           "  Store<StorageBuffer>(0, Add(%1, 2))\n");
}

TEST_F(AstOptimizerTest, NothingMovesPastAWriteOfTheArgumentItReads) {
    Begin(false);
    AstOperand* x = Var();
    AstOperand* argument = IrArena::New<AstOperand>(Shader::IR::OperandType::Argument, 0);
    // The read here and the write below use different operand objects, so the write does not
    // appear in the definitions of the operand being read. The two must be matched by argument
    // index 0; otherwise the Add would move past the write and store 5 + 1 = 6.
    Assign(main, x, Op(Instruction::Add, {argument, C(1)}));
    // Every read or write of an argument has an operand of its own.
    Assign(main, IrArena::New<AstOperand>(Shader::IR::OperandType::Argument, 0), C(5));
    Emit(main, x);

    AstOperand* y = Var();
    Assign(main, y, Op(Instruction::Add, {IrArena::New<AstOperand>(Shader::IR::OperandType::Argument, 1), C(1)}));
    Emit(main, y);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = Add(a0, 1)\n"
                           "  a0 = 5\n"
                           "  Store<StorageBuffer>(0, %0)\n"
                           "  Store<StorageBuffer>(0, Add(a1, 1))\n");
}

TEST_F(AstOptimizerTest, MemoryReadsStayBeforeWritesBarriersAndCalls) {
    struct Case {
        const char* What;
        Instruction Between;
        StorageKind Kind;
        bool Folds;
    };
    // A load moved past a write, a barrier or a call could return a different value, so those rows
    // expect it to stay. A discard writes no memory, so the load may pass it.
    const Case cases[] = {
        {"store", Instruction::Store, StorageKind::StorageBuffer, false},
        {"barrier", Instruction::Barrier, StorageKind::None, false},
        {"memory barrier", Instruction::MemoryBarrier, StorageKind::None, false},
        {"call", Instruction::Call, StorageKind::None, false},
        {"group memory barrier", Instruction::GroupMemoryBarrier, StorageKind::None, false},
        {"image store", Instruction::ImageStore, StorageKind::None, false},
        {"vertex emission", Instruction::EmitVertex, StorageKind::None, false},
        {"interlock begin", Instruction::FSIBegin, StorageKind::None, false},
        {"comment-like no-op", Instruction::Comment, StorageKind::None, true},
        {"discard", Instruction::Discard, StorageKind::None, true},
    };
    for (const Case& c : cases) {
        Begin(false);
        AstOperand* v = Var();
        Assign(main, v, Op(Instruction::Load, {C(0), C(0), C(16)}));
        // Stores and calls get sources of their own, the other statements none. The Comment row
        // adds no statement at all, so it shows that the load folds when nothing stands between.
        if (c.Between == Instruction::Store) {
            Statement(main, Instruction::Store, c.Kind, {C(0), C(0), C(16), C(5)});
        } else if (c.Between == Instruction::Call) {
            Statement(main, Instruction::Call, c.Kind, {C(1)});
        } else if (c.Between != Instruction::Comment) {
            Statement(main, c.Between, c.Kind, {});
        }
        Emit(main, v);

        AstOptimizer::Optimize(*context);
        // Emit placed v at source 1, so a different node there means the load took its place.
        bool folded = main->Last()->AsOperation()->GetSource(1) != v;
        EXPECT_EQ(folded, c.Folds) << c.What;
    }

    // A constant-buffer read cannot change, so it moves past a store.
    Begin(false);
    AstOperand* v = Var();
    IAstNode* sources[] = {C(1), C(0), C(2), C(3)};
    Assign(main, v,
           IrArena::New<AstOperation>(Instruction::Load, StorageKind::ConstantBuffer, false,
                                      AstOperation::Sources(sources), 4));
    Statement(main, Instruction::Store, StorageKind::StorageBuffer, {C(0), C(0), C(16), C(5)});
    Emit(main, v);
    EXPECT_EQ(Optimized(), "Main\n"
                           "  Store<StorageBuffer>(0, 0, 16, 5)\n"
                           "  Store<StorageBuffer>(0, Load<ConstantBuffer>(1, 0, 2, 3))\n");
}

TEST_F(AstOptimizerTest, ValuesDoNotMoveIntoOrOutOfLoopsThatChangeWhatTheyRead) {
    Begin(false);
    AstOperand* t = Var();
    AstOperand* inside = Var();
    // The store in the loop comes before t = 3 in the text, but on a second pass that write has
    // already happened: a folded Add would give 3 + 1 = 4 instead of the value taken before the
    // loop.
    Assign(main, inside, Op(Instruction::Add, {t, C(1)}));
    AstBlock* loop = Nest(main, AstBlockType::DoWhile, C(0));
    Emit(loop, inside);
    Assign(loop, t, C(3));

    AstOperand* stable = Var();
    Assign(main, stable, Op(Instruction::Add, {t, C(2)}));
    AstBlock* quietLoop = Nest(main, AstBlockType::DoWhile, C(0));
    Emit(quietLoop, stable);

    AstBlock* producer = Nest(main, AstBlockType::DoWhile, C(0));
    AstOperand* last = Var();
    // Moving this out to the store after the loop would read t after it became 5, giving 9 instead
    // of the sum from before the write.
    Assign(producer, last, Op(Instruction::Add, {t, C(4)}));
    Assign(producer, t, C(5));
    Emit(main, last);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = Add(%1, 1)\n"
                           "  DoWhile 0\n"
                           "    Store<StorageBuffer>(0, %0)\n"
                           "    %1 = 3\n"
                           "  DoWhile 0\n"
                           "    Store<StorageBuffer>(0, Add(%1, 2))\n"
                           "  DoWhile 0\n"
                           "    %2 = Add(%1, 4)\n"
                           "    %1 = 5\n"
                           "  Store<StorageBuffer>(0, %2)\n");
}

TEST_F(AstOptimizerTest, LoadsFromComputedAddressesDoNotLeaveTheirConditional) {
    Begin(false);
    AstOperand* t = Var();
    AstOperand* index = Var();
    AstOperand* computed = Var();
    AstOperand* fixed = Var();
    AstBlock* skipped = Nest(main, AstBlockType::If, t);
    Assign(skipped, index, Op(Instruction::Add, {t, C(4)}));
    // If t is zero this block is skipped, but the condition that reads computed is still
    // evaluated. Folding the load there would perform it at an address meant for the skipped
    // branch alone, so it stays.
    Assign(skipped, computed, Op(Instruction::Load, {C(0), C(0), index}));
    Assign(skipped, fixed, Op(Instruction::Load, {C(0), C(0), C(8)}));
    AstBlock* user = Nest(main, AstBlockType::If, Op(Instruction::LogicalOr, {computed, t}));
    Emit(user, fixed);

    // The computed address moves into its load, which stays in the If; the fixed one may leave.
    EXPECT_EQ(Optimized(), "Main\n"
                           "  If %0\n"
                           "    %1 = Load(0, 0, Add(%0, 4))\n"
                           "  If LogicalOr(%1, %0)\n"
                           "    Store<StorageBuffer>(0, Load(0, 0, 8))\n");
}

TEST_F(AstOptimizerTest, SubgroupAndDerivativeValuesStayInTheirBlock) {
    Begin(false);
    AstOperand* c = Var();
    AstOperand* vote = Var();
    // VoteAll depends on which invocations take part. Inside the If just those with c true would
    // vote, and the answer there would be true regardless of the others, so the vote stays
    // outside.
    Assign(main, vote, Op(Instruction::VoteAll, {c}));
    AstBlock* ifBlock = Nest(main, AstBlockType::If, c);
    Emit(ifBlock, vote);

    AstOperand* slope = Var();
    Assign(main, slope, Op(Instruction::Ddx | Instruction::FP32, {c}));
    Emit(main, slope);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = VoteAll(%1)\n"
                           "  If %1\n"
                           "    Store<StorageBuffer>(0, %0)\n"
                           "  Store<StorageBuffer>(0, Ddx|FP32(%1))\n");
}

TEST_F(AstOptimizerTest, SampleCountQueryWithoutSourcesIsNotAFailure) {
    Begin(false);
    AstOperand* samples = Var();
    // C++ has no zero-length arrays, so the array has one null entry, and the count 0 passed with
    // it says that there are no sources.
    IAstNode* none[1] = {};
    Assign(main, samples,
           IrArena::New<AstOperation>(Instruction::TextureQuerySamples, StorageKind::None, false,
                                      AstOperation::Sources(none, 0), 0));
    Emit(main, samples);
    Emit(main, samples);

    EXPECT_EQ(Optimized(), "Main\n"
                           "  %0 = TextureQuerySamples()\n"
                           "  Store<StorageBuffer>(0, %0)\n"
                           "  Store<StorageBuffer>(0, %0)\n");
}

// Two values that swap roles every iteration (a' = b, b' = a + b) travel through phis. The first is
// read once, so it folds into the sum; folding the sum into the copy that carries it to the next
// iteration would then read the first value after the copy before it has already replaced it.
// Operation nesting of an expression.
std::int32_t HeightOf(IAstNode* node) {
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    // Operands and null have height 0, so Add(x, 1) is 1 and Add(Add(x, 1), 2) is 2.
    if (operation == nullptr) {
        return 0;
    }
    std::int32_t height = 0;
    for (IAstNode* source : operation->GetSources()) {
        height = std::max(height, HeightOf(source));
    }
    return height + 1;
}

// A long chain of single-use values folds into expressions no deeper than the generators can
// walk and computes the same value; all but one value in every such depth still folds away.
TEST_F(AstOptimizerTest, LongSingleUseChainsFoldOnlyToABoundedDepth) {
    constexpr std::int32_t kLength = 1000;
    Begin(false);
    AstOperand* value = Var();
    Assign(main, value, C(1));
    for (std::int32_t i = 0; i < kLength; i++) {
        AstOperand* next = Var();
        // Each value is read once, by the next step, so without a limit the whole chain could
        // become a single expression 1000 operations deep.
        Assign(main, next, Op(i % 2 == 0 ? Instruction::Add : Instruction::BitwiseExclusiveOr, {value, C(i)}));
        value = next;
    }
    Emit(main, value);
    AstOptimizer::Optimize(*context);

    std::int32_t expected = 1;
    for (std::int32_t i = 0; i < kLength; i++) {
        // Repeats the chain in plain arithmetic: 1 + 0 = 1, 1 ^ 1 = 0, 0 + 2 = 2, 2 ^ 3 = 1 and so
        // on. The sum is taken unsigned because signed overflow is undefined in C++, while the
        // unsigned sum wraps.
        expected = i % 2 == 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(expected) + i) : expected ^ i;
    }
    TestKit::AstInterpreter::Machine machine;
    TestKit::AstInterpreter(machine).Run(*context->CurrentFunction());
    ASSERT_EQ(machine.Trace.size(), 1u);
    EXPECT_EQ(machine.Trace[0], "Store<StorageBuffer> 0 = " + std::to_string(expected));

    std::int32_t statements = 0;
    std::int32_t deepest = 0;
    for (IAstNode* node : *main) {
        statements++;
        AstAssignment* assignment = node->AsAssignment();
        IAstNode* tree = assignment != nullptr ? assignment->Source() : node->AsOperation()->GetSource(1);
        deepest = std::max(deepest, HeightOf(tree));
    }
    // The upper bound allows one level above the limit; the lower one shows that folding really
    // goes up to it rather than stopping early.
    EXPECT_LE(deepest, PropagationSafety::MaxExpressionHeight + 1);
    EXPECT_GE(deepest, PropagationSafety::MaxExpressionHeight);
    // 1002 statements go in: the start value, 1000 steps and the store. If the limit were 100,
    // fewer than 2 * 1000 / 100 + 2 = 22 could remain.
    EXPECT_LT(statements, 2 * kLength / PropagationSafety::MaxExpressionHeight + 2);
}

TEST_F(AstOptimizerTest, LoopRecurrenceThroughPhisComputesTheSameValues) {
    for (bool debugMode : {true, false}) {
        CfgBuilder cfg(3);
        Shader::IR::Operand* a = Local();
        Shader::IR::Operand* b = Local();
        Shader::IR::Operand* i = Local();
        Shader::IR::Operand* sum = Local();
        Shader::IR::Operand* i1 = Local();
        Shader::IR::Operand* more = Local();

        cfg.Add(0, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(9), Const(0)});
        cfg.Fall(0);

        // The phis go in ahead of the block's other operations, since they supply a, b and i for
        // the pass.
        Shader::IR::PhiNode* phiA = IrArena::New<Shader::IR::PhiNode>(a);
        Shader::IR::PhiNode* phiB = IrArena::New<Shader::IR::PhiNode>(b);
        Shader::IR::PhiNode* phiI = IrArena::New<Shader::IR::PhiNode>(i);
        cfg[1]->Operations().AddLast(phiA);
        cfg[1]->Operations().AddLast(phiB);
        cfg[1]->Operations().AddLast(phiI);
        cfg.Add(1, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(1), b});
        cfg.Add(1, Instruction::Add, sum, {a, b});
        cfg.Add(1, Instruction::Add, i1, {i, Const(1)});
        cfg.Add(1, Instruction::CompareLess, more, {i1, Const(10)});
        // i1 runs from 1 to 10 and the branch back is taken while i1 < 10, so the body runs ten
        // times.
        cfg.BranchIf(1, Instruction::BranchIfTrue, more, 1);
        cfg.Add(2, Instruction::Store, StorageKind::StorageBuffer, nullptr, {Const(2), b});
        cfg.Return(2);

        // a and b start at 0 and 1; on the back edge a takes b and b takes the sum. The phis
        // change together: from a = 1, b = 2 the next pair is 2, 3. A sum computed after a was
        // replaced would give 2 + 2 = 4.
        phiA->AddSource(cfg[0], Const(0));
        phiA->AddSource(cfg[1], b);
        phiB->AddSource(cfg[0], Const(1));
        phiB->AddSource(cfg[1], sum);
        phiI->AddSource(cfg[0], Const(0));
        phiI->AddSource(cfg[1], i1);

        Shader::IR::Function* function = cfg.Function();

        TestKit::AstInterpreter::Machine irMachine;
        IrRunner(irMachine).Run(*function);

        StructuredProgramInfo info = Structure({function}, debugMode);
        TestKit::AstInterpreter::Machine astMachine;
        TestKit::AstInterpreter(astMachine).Run(info);

        // One store on entry, ten in the loop and one at the exit make 12. b takes the values 1,
        // 1, 2, 3, 5, 8, 13, 21, 34, 55, and the exit stores b, not the last sum of 89.
        ASSERT_EQ(irMachine.Trace.size(), 12u);
        EXPECT_EQ(irMachine.Trace[10], "Store<StorageBuffer> 1 = 55");
        EXPECT_EQ(irMachine.Trace[11], "Store<StorageBuffer> 2 = 55");
        EXPECT_EQ(astMachine.Trace, irMachine.Trace) << AstDump::Dump(*info.Functions.at(0));
    }
}

} // namespace
