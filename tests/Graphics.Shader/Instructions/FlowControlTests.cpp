#include "FlowMemoryHarness.h"
#include "FlowMemoryWords.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Shader::ShaderStage;
using Shader::Decoders::DecodedFunctionKind;
using Shader::Decoders::DecodedProgram;
using Strings = std::vector<std::string>;
using TestKit::MaxwellCode;

std::size_t Count(const Strings& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

TEST(FlowControlTest, BranchToTheNextInstructionEmitsNothingWhateverItsGuard) {
    for (int guard : {7, 0}) {
        for (int ccc : {Always, 2}) {
            Program program;
            program.Emit({Guarded(Bra(0, 1, ccc), guard), Exit()});
            EXPECT_EQ(program.Lines(), (Strings{"L0 = MarkLabel", "L1 = MarkLabel", "Return"}))
                << "guard " << guard << " ccc " << ccc;
        }
    }
}

TEST(FlowControlTest, BranchFormsFollowTheGuardAndTheConditionCode) {
    struct Case {
        Word Branch;
        Strings Lines;
    };
    const Case cases[] = {
        {Bra(0, 2), {"L1 = Branch"}},
        {Guarded(Bra(0, 2), 2, true), {"L1 = BranchIfFalse p2"}},
        {Guarded(Bra(0, 2), 2), {"L1 = BranchIfTrue p2"}},
        {Guarded(Bra(0, 2, 2), 1),
         {"%0 = BitwiseNot N", "%1 = BitwiseAnd %0, Z", "%2 = BitwiseAnd p1, %1", "L1 = BranchIfTrue %2"}},
        {Guarded(Bra(0, 2, 10), 3, true), {"%0 = BitwiseNot p3", "%1 = BitwiseAnd %0, Z", "L1 = BranchIfTrue %1"}},
        {Bra(0, 2, 10), {"L1 = BranchIfTrue Z"}},
    };
    for (const Case& c : cases) {
        Program program;
        program.Emit({c.Branch, Mov32i(1, 1), Exit()});
        Strings lines = program.Lines();
        ASSERT_GE(lines.size(), c.Lines.size() + 1);
        EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(c.Lines.size())), c.Lines);
    }
}

TEST(FlowControlTest, GuardedAndConditionalBranchesSkipCode) {
    Program program;
    program.Emit({Guarded(Bra(0, 2), 0), Mov32i(1, 1), Bra(2, 4, 10), Mov32i(2, 2), Exit()});
    for (int state = 0; state < 4; state++) {
        Machine machine;
        machine.SetPredicate(0, state & 1);
        machine.SetFlag(0, state & 2);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[1], (state & 1) ? 0u : 1u);
        EXPECT_EQ(machine.Gpr[2], (state & 2) ? 0u : 2u);
    }
}

TEST(FlowControlTest, SyncWithOneTargetBranchesToItsSsy) {
    Program program;
    program.Emit({Ssy(0, 6), Guarded(Bra(1, 4), 0), Mov32i(1, 1), Sync(), Mov32i(1, 2), Sync(), Mov32i(2, 7), Exit()});
    Strings lines = program.Lines();
    // One id copy per consumer, no test at the pops.
    EXPECT_EQ(Count(lines, "= Copy 0x0"), 2u);
    EXPECT_EQ(Count(lines, "CompareEqual"), 0u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "L3 = Branch"), 2);
    for (bool p0 : {false, true}) {
        Machine machine;
        machine.SetPredicate(0, p0);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[1], p0 ? 2u : 1u);
        EXPECT_EQ(machine.Gpr[2], 7u);
    }
}

// 0: @P0 BRA 3; 1: SSY 7; 2: BRA 5; 3: SSY 10; 4: BRA 5; 5: MOV32I R1, 5; 6: @P1 SYNC;
// 7: MOV32I R2, 1; 8: STS [RZ], R2; 9: EXIT; 10: MOV32I R2, 2; 11: STS [RZ], R2; 12: EXIT
std::vector<Word> TwoSsysOneSync() {
    return {Guarded(Bra(0, 3), 0), Ssy(1, 7),           Bra(2, 5),    Ssy(3, 10),          Bra(4, 5),
            Mov32i(1, 5),          Guarded(Sync(), 1),  Mov32i(2, 1), Sts(2, 255, 0, B32), Exit(),
            Mov32i(2, 2),          Sts(2, 255, 0, B32), Exit()};
}

TEST(FlowControlTest, SyncReachedFromTwoSsysReturnsToTheOneThatRan) {
    Program program;
    MaxwellCode code;
    for (const Word& word : TwoSsysOneSync()) {
        code.Add(word);
    }
    program.Emit(code);
    // Each SSY stores its id in the SYNC's variable; the SYNC loads it once and compares it with
    // both, behind the guard branch of EmitOps.
    const std::string variable = std::to_string(program.Resources().Properties().LocalMemories().size() - 1);
    Strings lines = program.Lines();
    EXPECT_EQ(Count(lines, "Store<LocalMemory> 0x" + variable + ", 0x0"), 1u);
    EXPECT_EQ(Count(lines, "Store<LocalMemory> 0x" + variable + ", 0x1"), 1u);
    EXPECT_EQ(Count(lines, "= Load<LocalMemory> 0x" + variable), 1u);
    EXPECT_EQ(Count(lines, "CompareEqual"), 2u);
    EXPECT_EQ(Count(lines, "BranchIfFalse p1"), 1u);
    for (bool p0 : {false, true}) {
        Machine machine;
        machine.SetPredicate(0, p0);
        machine.SetPredicate(1, true);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[1], 5u);
        EXPECT_EQ(machine.Gpr[2], p0 ? 2u : 1u);
    }
}

// The choice must survive SSA and the optimizer, which take every local to have a single
// definition: identifiers copied into locals were folded, and the SYNC always took the first
// push's target.
TEST(FlowControlTest, SyncWithTwoTargetsStillChoosesAfterTheIrPasses) {
    // The push that runs depends on the thread id: 0: S2R R0, TID.X; 1: ISETP.GE P0, R0, 1;
    // 2: @P0 BRA 5; 3: SSY 9; 4: BRA 7; 5: SSY 12; 6: BRA 7; 7: MOV32I R1, 5; 8: SYNC;
    // 9: MOV32I R2, 1; 10: STS [RZ], R2; 11: EXIT; 12: MOV32I R2, 2; 13: STS [RZ], R2; 14: EXIT
    Program program;
    program.Emit({Inst("1111000011001x").Set(0, 8, 0).Set(20, 8, 33), IsetpGe(0, 0, 1), Guarded(Bra(2, 5), 0),
                  Ssy(3, 9), Bra(4, 7), Ssy(5, 12), Bra(6, 7), Mov32i(1, 5), Sync(), Mov32i(2, 1), Sts(2, 255, 0, B32),
                  Exit(), Mov32i(2, 2), Sts(2, 255, 0, B32), Exit()});
    std::vector<Shader::IR::Function*> functions = program.RunPasses();
    const std::uint32_t shared = static_cast<std::uint32_t>(program.Resources().SharedMemoryId());
    for (std::uint32_t thread : {0u, 1u}) {
        Machine machine;
        machine.Inputs[{static_cast<std::uint32_t>(Shader::IR::IoVariable::ThreadId), 0}] = thread;
        machine.RunBlocks(functions[0]->Blocks());
        EXPECT_EQ((machine.Shared[{shared, 0}]), thread == 0 ? 1u : 2u);
    }
}

TEST(FlowControlTest, BreakLeavesAPbkLoop) {
    // 0: MOV32I R1, 0; 1: PBK 6; 2: ISETP.GE P0, R1, 5; 3: @P0 BRK; 4: IADD32I R1, R1, 1;
    // 5: BRA 2; 6: EXIT
    Program program;
    program.Emit({Mov32i(1, 0), Pbk(1, 6), IsetpGe(0, 1, 5), Guarded(Brk(), 0), Iadd32i(1, 1, 1), Bra(5, 2), Exit()});
    Strings lines = program.Lines();
    // The guarded BRK with a single target is a conditional branch of its own.
    EXPECT_EQ(Count(lines, "BranchIfTrue p0"), 1u);
    Machine machine;
    program.Run(machine);
    EXPECT_EQ(machine.Gpr[1], 5u);
}

TEST(FlowControlTest, ContinueReturnsToThePcntTarget) {
    // Counts the iterations of i = 0..5 that do not continue early; P1 toggles every iteration.
    Program program;
    program.Emit({Mov32i(1, 0), Mov32i(2, 0), Pbk(2, 12), IsetpGe(0, 1, 6), Guarded(Brk(), 0), Pcnt(5, 10),
                  TogglePredicate(1, 1), Guarded(Cont(), 1), Iadd32i(2, 2, 1), Cont(), Iadd32i(1, 1, 1), Bra(11, 3),
                  Exit()});
    Machine machine;
    program.Run(machine);
    EXPECT_EQ(machine.Gpr[1], 6u);
    EXPECT_EQ(machine.Gpr[2], 3u);
}

TEST(FlowControlTest, ExitWithAConditionCodeReturnsOnlyWhenItHolds) {
    Program program;
    program.Emit({ExitIf(10), Mov32i(1, 1), ExitIf(0), ExitIf(24), Mov32i(2, 2), Exit()});
    Strings lines = program.Lines();
    // Never (0) and the codes without a test (24) emit nothing.
    EXPECT_EQ(Count(lines, "Return"), 2u);
    EXPECT_EQ(Count(lines, "BranchIfFalse Z"), 1u);
    for (bool z : {false, true}) {
        Machine machine;
        machine.SetFlag(0, z);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[1], z ? 0u : 1u);
        EXPECT_EQ(machine.Gpr[2], z ? 0u : 2u);
    }
}

TEST(FlowControlTest, ExitInAFragmentShaderStoresTheOutputsBeforeReturning) {
    Program program;
    program.Stage = ShaderStage::Fragment;
    program.Header = MaxwellCode::Header(5);
    (*program.Header)[18] = 0x1; // the red component of render target 0
    program.Emit({Guarded(ExitIf(5), 0), Mov32i(0, 0x3F800000), Exit()});
    Strings lines = program.Lines();
    // Two returns, each after the colour stores that the return sequence emits.
    EXPECT_EQ(Count(lines, "Return"), 2u);
    EXPECT_GE(Count(lines, "Store<Output>"), 2u);

    program.Accessor.GraphicsState.AlphaTestCompare = Shader::AlphaTestOp::Never;
    program.Emit({ExitIf(5), Exit()});
    lines = program.Lines();
    EXPECT_EQ(Count(lines, "Return"), 0u);
    EXPECT_EQ(Count(lines, "Discard"), 2u);
}

TEST(FlowControlTest, KilDiscards) {
    WordsRun run = RunWords(
        {Guarded(Kil(), 0), Mov32i(1, 1)}, [](Machine& m) { m.SetPredicate(0, true); }, Shader::ShaderStage::Fragment);
    EXPECT_TRUE(run.State.Discarded);
    EXPECT_EQ(run.State.Gpr[1], 0u);
    EXPECT_EQ(Count(run.Lines, "Discard"), 1u);
}

// Only fragments can be discarded: elsewhere a killed thread ends as at EXIT, and the log says so.
TEST(FlowControlTest, KilOutsideFragmentsEndsTheThread) {
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed);
        WordsRun run = RunWords({Guarded(Kil(), 0), Mov32i(1, 1)}, [&](Machine& m) { m.SetPredicate(0, killed); });
        EXPECT_FALSE(run.State.Discarded);
        EXPECT_EQ(run.State.Gpr[1], killed ? 0u : 1u);
        EXPECT_EQ(Count(run.Lines, "Discard"), 0u);
        EXPECT_EQ(run.Log, (std::vector<std::string>{"Shader instruction KIL at 0x0008 ends the thread as EXIT does: "
                                                     "the Compute stage discards no fragments."}));
    }
}

// 0: MOV32I R4, 3; 1: CAL 6; 2: MOV32I R7, 1; 3: EXIT; 4: NOP; 5: NOP; 6: IADD32I R6, R4, 10;
// 7: @P0 RET; 8: IADD32I R6, R6, 100; 9: RET
TEST(FlowControlTest, CallsRunTheirFunctionOverTheSameRegisters) {
    Program program;
    program.Emit({Mov32i(4, 3), Cal(1, 6), Mov32i(7, 1), Exit(), Exit(), Exit(), Iadd32i(6, 4, 10), Guarded(Ret(), 0),
                  Iadd32i(6, 6, 100), Ret()});
    ASSERT_EQ(program.FunctionCount(), 2u);
    EXPECT_EQ(Count(program.Lines(0), "Call 0x1"), 1u);
    EXPECT_EQ(Count(program.Lines(1), "Return"), 2u);
    for (bool p0 : {false, true}) {
        Machine machine;
        machine.SetPredicate(0, p0);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[6], p0 ? 13u : 113u);
        EXPECT_EQ(machine.Gpr[7], 1u);
    }
    EXPECT_TRUE(program.Accessor.LogLines.empty());
}

TEST(FlowControlTest, CallsOfHelperAndDroppedFunctionsBecomeInstructionsOrNothing) {
    struct Case {
        DecodedFunctionKind Kind;
        std::string Line;
    };
    const Case cases[] = {
        {DecodedFunctionKind::FsiBeginHelper, "FSIBegin"},
        {DecodedFunctionKind::FsiEndHelper, "FSIEnd"},
        {DecodedFunctionKind::Dropped, ""},
    };
    for (const Case& c : cases) {
        Program program;
        program.BeforeEmit = [&](DecodedProgram& decoded) {
            decoded.GetFunctionByAddress(MaxwellCode::AddressOf(4))->SetKind(c.Kind);
        };
        program.Emit({Cal(0, 4), Exit(), Exit(), Exit(), Ret()});
        ASSERT_EQ(program.FunctionCount(), 1u);
        Strings expected = {"L0 = MarkLabel"};
        if (!c.Line.empty()) {
            expected.push_back(c.Line);
        }
        expected.insert(expected.end(), {"L1 = MarkLabel", "Return"});
        EXPECT_EQ(program.Lines(), expected);
    }
}

TEST(FlowControlTest, ExitInACalledFunctionIsDroppedAndRetInTheMainFunctionEndsTheInvocation) {
    {
        Program program;
        program.Emit({Cal(0, 4), Ret(), Exit(), Exit(), Exit()});
        EXPECT_EQ(Count(program.Lines(0), "Return"), 1u);
        EXPECT_EQ(Count(program.Lines(1), "Return"), 0u);
        EXPECT_EQ(program.Accessor.LogLines,
                  (Strings{"RET at 0x10 in the main function has no PRET target to take and ends the invocation, as "
                           "EXIT does.",
                           "EXIT at 0x30 inside a called function was ignored."}));
    }
    // 0: @P0 RET; 1: MOV32I R7, 1; 2: EXIT
    Program program;
    program.Emit({Guarded(Ret(), 0), Mov32i(7, 1), Exit()});
    for (bool p0 : {false, true}) {
        Machine machine;
        machine.SetPredicate(0, p0);
        program.Run(machine);
        EXPECT_EQ(machine.Gpr[7], p0 ? 0u : 1u);
    }
}

TEST(FlowControlTest, PretThatNoRetTakesLeavesNoTrace) {
    // 0: PRET 2; 1: MOV32I R7, 1; 2: EXIT
    Program program;
    program.Emit({Pret(0, 2), Mov32i(7, 1), Exit()});
    EXPECT_TRUE(program.Resources().Properties().LocalMemories().empty());
    EXPECT_EQ(Count(program.Lines(), "Store"), 0u);
    EXPECT_TRUE(program.Accessor.LogLines.empty());
}

} // namespace
