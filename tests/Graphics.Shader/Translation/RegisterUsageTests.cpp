/*
 * Runs RegisterUsage on small control flow graphs and checks which registers a function takes from
 * its caller and which it hands back. The pass returns both lists and also edits the graph: it
 * loads the inputs from arguments at the entry and stores the outputs to arguments before each
 * return. FixupCalls then uses the lists of all functions to extend the call operations to match.
 * Lines, Names and Describe turn blocks and registers into short strings for comparison. The last
 * tests cover the register masks, whose word order also decides the argument order.
 */
#include "Graphics.Shader/Translation/RegisterUsage.h"

#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "PipelineTestSupport.h"

#include <unordered_set>

using namespace PipelineTest;
using Shader::IR::OperandType;
using Shader::IR::Register;
using Shader::Translation::ControlFlowGraph;
using Shader::Translation::RegisterMask;
using Shader::Translation::RegisterUsage;

namespace {

using Usage = RegisterUsage::FunctionRegisterUsage;

class RegisterUsageTest : public IrFixture {
protected:
    // "Copy rN <- argK" style lines for the argument copies and "Return" for the return.
    static std::string Describe(Operand* operand) {
        switch (operand->Type()) {
        case OperandType::Argument:
            return "arg" + std::to_string(operand->Value());
        case OperandType::Register: {
            Register reg = operand->GetRegister();
            // Any register type other than Gpr and Predicate prints as "f"; these tests use only
            // Flag besides those two.
            const char* prefix = reg.Type == RegisterType::Gpr ? "r" : reg.Type == RegisterType::Predicate ? "p" : "f";
            return prefix + std::to_string(reg.Index);
        }
        default:
            return "?";
        }
    }

    static std::vector<std::string> Lines(BasicBlock* block) {
        std::vector<std::string> lines;
        for (auto* node : block->Operations()) {
            Operation* op = node->AsOperation();
            // Only copies to or from an argument are spelled out. An ordinary copy such as r0 = 3
            // becomes "op", so the expected lists show just what the pass inserted. The
            // destination is checked for null before its type is read.
            if (op->Inst() == Instruction::Copy && op->Dest() != nullptr &&
                (op->Dest()->Type() == OperandType::Argument || op->GetSource(0)->Type() == OperandType::Argument)) {
                lines.push_back(Describe(op->Dest()) + "=" + Describe(op->GetSource(0)));
            } else if (op->Inst() == Instruction::Return) {
                lines.push_back("ret");
            } else {
                lines.push_back("op");
            }
        }
        return lines;
    }

    static std::vector<std::string> Names(const std::vector<Register>& regs) {
        std::vector<std::string> names;
        for (const Register& reg : regs) {
            Operand* operand = OperandHelper::Register(reg);
            names.push_back(Describe(operand));
        }
        return names;
    }

    using Strings = std::vector<std::string>;
};

TEST_F(RegisterUsageTest, SingleBlockReadsBecomeInputsAndWritesOutputs) {
    Use(R(1));
    Move(R(0), C(3));
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    Usage usage = RegisterUsage::RunPass(graph);
    EXPECT_EQ(Names(usage.InArguments), Strings{"r1"});
    EXPECT_EQ(Names(usage.OutArguments), Strings{"r0"});
    // Outputs are numbered after the inputs. With one input in arg0, the first output is arg1. The
    // stores stand directly before the return, after the last write.
    EXPECT_EQ(Lines(graph.Blocks()[0]), (Strings{"r1=arg0", "op", "op", "arg1=r0", "ret"}));
    // The argument store is the assigning node of its Argument destination.
    Operation* store = graph.Blocks()[0]->Operations().Last()->Previous()->Value()->AsOperation();
    EXPECT_EQ(store->Dest()->AsgOp(), store);
}

TEST_F(RegisterUsageTest, RegisterWrittenOnOnlyOnePathToTheReturnIsBothInputAndOutput) {
    Operand* join = OperandHelper::Label();
    JumpIfTrue(join, P(0));
    // Runs only when the branch is not taken. On the other path r2 still holds the caller's value,
    // and since r2 is stored at the return, that value has to come in as an input.
    Move(R(2), C(1));
    Mark(join);
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    Usage usage = RegisterUsage::RunPass(graph);
    EXPECT_EQ(Names(usage.InArguments), (Strings{"r2", "p0"}));
    EXPECT_EQ(Names(usage.OutArguments), Strings{"r2"});
    EXPECT_EQ(Lines(graph.Blocks()[0]), (Strings{"r2=arg0", "p0=arg1", "op"}));
    // Two inputs take arg0 and arg1, so the single output starts at arg2. Block 2 is the join,
    // which both paths reach.
    EXPECT_EQ(Lines(graph.Blocks()[2]), (Strings{"arg2=r2", "ret"}));
}

TEST_F(RegisterUsageTest, ArgumentsFollowMaskOrderWhateverOrderTheCodeTouchesThem) {
    Use(Flag(3));
    Use(P(3));
    Use(R(200));
    Use(R(5));
    Move(Flag(1), C(0));
    Move(R(64), C(0));
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    Usage usage = RegisterUsage::RunPass(graph);
    // General registers come first, then predicates, then flags, each by rising index. A caller
    // and a callee can only agree on argument positions if this order does not depend on the code.
    EXPECT_EQ(Names(usage.InArguments), (Strings{"r5", "r200", "p3", "f3"}));
    EXPECT_EQ(Names(usage.OutArguments), (Strings{"r64", "f1"}));
}

TEST_F(RegisterUsageTest, EveryReturnStoresTheSameOutputsFromTheSameFirstIndex) {
    Operand* second = OperandHelper::Label();
    Use(R(7));
    Move(R(0), C(1));
    JumpIfTrue(second, P(0));
    Ret();
    Mark(second);
    Move(R(1), C(2));
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    Usage usage = RegisterUsage::RunPass(graph);
    // r1 is written on one path only, so the other path returns the caller's r1.
    EXPECT_EQ(Names(usage.InArguments), (Strings{"r1", "r7", "p0"}));
    EXPECT_EQ(Names(usage.OutArguments), (Strings{"r0", "r1"}));
    // Three inputs put the first output at arg3. This block never writes r1 but still stores it,
    // so that arg4 means r1 at whichever return is reached.
    EXPECT_EQ(Lines(graph.Blocks()[1]), (Strings{"arg3=r0", "arg4=r1", "ret"}));
    EXPECT_EQ(Lines(graph.Blocks()[2]), (Strings{"op", "arg3=r0", "arg4=r1", "ret"}));
}

TEST_F(RegisterUsageTest, EntryThatIsABranchTargetGetsAnEntryBlockThatLoadsTheArgumentsOnce) {
    Operand* head = OperandHelper::Label();
    Mark(head);
    // Reads and writes r1 on each pass of the loop. If the argument loads stood in this block,
    // each jump back would reset r1 to arg0.
    Emit(Instruction::Add, R(1), {R(1), C(1)});
    JumpIfTrue(head, P(0));
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    // Taken before the pass runs, because the new entry block moves this one from position 0 to 1.
    BasicBlock* oldEntry = graph.Blocks()[0];
    Usage usage = RegisterUsage::RunPass(graph);
    auto& blocks = graph.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1], oldEntry);
    // The indexes of the old blocks are renumbered to match their new positions in the list.
    EXPECT_EQ(blocks[1]->Index(), 1);
    EXPECT_EQ(blocks[2]->Index(), 2);
    EXPECT_TRUE(blocks[0]->Predecessors().empty());
    EXPECT_EQ(blocks[0]->Next(), oldEntry);
    EXPECT_EQ(Names(usage.InArguments), (Strings{"r1", "p0"}));
    EXPECT_EQ(Lines(blocks[0]), (Strings{"r1=arg0", "p0=arg1"}));
    // The two lines are the add and the branch. The label does not appear as an operation of the
    // block.
    EXPECT_EQ(Lines(blocks[1]), (Strings{"op", "op"}));
    // In post-order the entry comes last, so the new block has to be appended there as well as put
    // first in the block list.
    EXPECT_EQ(graph.PostOrderBlocks().back(), blocks[0]);
    EXPECT_EQ(Lines(blocks[2]), (Strings{"arg2=r1", "ret"}));
}

TEST_F(RegisterUsageTest, CallsPassInputsAndReceiveOutputsBehindAnEmptyResultSlot) {
    // The constant source is the index of the called function in usages, so this call uses
    // usages[1].
    Operation* call = Emit(Instruction::Call, nullptr, {C(1)});
    Operation* callMain = Emit(Instruction::Call, nullptr, {C(0)});
    Ret();
    ControlFlowGraph graph = ControlFlowGraph::Create(ops);
    // usages[0] stays empty.
    std::vector<Usage> usages(2);
    usages[1].InArguments = {Register(4, RegisterType::Gpr), Register(1, RegisterType::Predicate)};
    usages[1].OutArguments = {Register(9, RegisterType::Gpr)};
    RegisterUsage::FixupCalls(graph.Blocks(), usages);

    ASSERT_EQ(call->SourcesCount(), 3);
    EXPECT_EQ(call->GetSource(0)->Value(), 1);
    EXPECT_EQ(Describe(call->GetSource(1)), "r4");
    EXPECT_EQ(Describe(call->GetSource(2)), "p1");
    ASSERT_EQ(call->DestsCount(), 2);
    // Destination 0 stays null as the place of a direct result. The registers the callee hands
    // back start at destination 1, just as the inputs start at source 1 after the function index.
    EXPECT_EQ(call->GetDest(0), nullptr);
    EXPECT_EQ(Describe(call->GetDest(1)), "r9");

    // A call back to the program start passes nothing.
    EXPECT_EQ(callMain->SourcesCount(), 1);
    ASSERT_EQ(callMain->DestsCount(), 1);
    EXPECT_EQ(callMain->GetDest(0), nullptr);

    ops.clear();
    // usages has entries 0 and 1 only, so function 2 has to be reported as an index error and not
    // read past the end.
    Emit(Instruction::Call, nullptr, {C(2)});
    Ret();
    ControlFlowGraph bad = ControlFlowGraph::Create(ops);
    EXPECT_EQ(FailureOf([&] { RegisterUsage::FixupCalls(bad.Blocks(), usages); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
}

TEST_F(RegisterUsageTest, MasksSetOneBitPerRegisterInTheRightWord) {
    RegisterMask flag = RegisterUsage::GetMask({3, RegisterType::Flag});
    // A mask has six 64-bit words: words 0 to 3 hold general registers 0 to 255, word 4 predicates
    // and word 5 flags. Register 200 is 3 * 64 + 8, so it is bit 8 of word 3.
    EXPECT_EQ(flag, RegisterMask(0, 0, 0, 0, 0, 1ull << 3));
    EXPECT_EQ(RegisterUsage::GetMask({200, RegisterType::Gpr}), RegisterMask(0, 0, 0, 1ull << 8, 0, 0));
    EXPECT_EQ(RegisterUsage::GetMask({63, RegisterType::Gpr}), RegisterMask(1ull << 63, 0, 0, 0, 0, 0));
    EXPECT_EQ(RegisterUsage::GetMask({6, RegisterType::Predicate}), RegisterMask(0, 0, 0, 0, 1ull << 6, 0));
    // General register 256 would fall into word 4, which belongs to the predicates, so it has to
    // be refused.
    EXPECT_EQ(FailureOf([] {
                  RegisterUsage::GetMask({256, RegisterType::Gpr});
              }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");

    // The reverse direction gives the type and first register of a word: word 2 starts at general
    // register 2 * 64 = 128.
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(2), std::make_pair(RegisterType::Gpr, 128));
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(4), std::make_pair(RegisterType::Predicate, 0));
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(5), std::make_pair(RegisterType::Flag, 0));
}

TEST_F(RegisterUsageTest, RegisterMaskCombinesWordByWord) {
    RegisterMask a(1, 2, 4, 8, 16, 32);
    RegisterMask b(3, 2, 0, 8, 1, 0);
    EXPECT_EQ(a & b, RegisterMask(1, 2, 0, 8, 0, 0));
    EXPECT_EQ(a | b, RegisterMask(3, 2, 4, 8, 17, 32));
    EXPECT_EQ((~a).GetMask(5), ~32ull);
    EXPECT_NE(a, b);
    // Equal masks must have equal hashes, or an unordered container could hold the same mask
    // twice.
    EXPECT_EQ(std::hash<RegisterMask>{}(a), std::hash<RegisterMask>{}(RegisterMask(1, 2, 4, 8, 16, 32)));
    EXPECT_EQ(a.GetMask(4), 16u);
    EXPECT_EQ(FailureOf([&] { a.GetMask(6); }),
              "ArgumentOutOfRangeException: Specified argument was out of the range of valid values. (Parameter "
              "'index')");
    // rfind with position 0 matches only at the start of the text, so this checks the exception's
    // name and not its message.
    EXPECT_EQ(FailureOf([&] { a.GetMask(-1); }).rfind("ArgumentOutOfRangeException", 0), 0u);
}

} // namespace
