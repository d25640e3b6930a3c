/*
 * Checks how the decoder turns raw Maxwell shader words into functions, basic blocks, call edges,
 * and paired flow-stack pushes and pops. Tests assemble a small program with MaxwellCode, run it
 * through DecodeFixture and compare the resulting graph by block and instruction address. The
 * fixture's accessor serves the code and constant buffer bytes and logs each request as text, so
 * some tests also check what was read and how often. Programs that cannot be translated must
 * surface as particular exceptions. Two tests near the end call decoder and register helpers
 * directly, without decoding a program.
 */
#include "DecoderTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/Decoders/PushOpInfo.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace DecoderTest;
using Shader::Decoders::Block;
using Shader::Decoders::DecodedFunctionKind;
using Shader::Decoders::Decoder;
using Shader::Decoders::InstName;
using Shader::Decoders::InstOp;
using Shader::Decoders::PushOpInfo;
using BlockList = std::vector<Block*>;
using Addrs = std::vector<std::uint64_t>;

// IMNMX.U32 R0, R0, 3, PT; SHL R0, R0, 2; LDC R0, c[0x1][R0 + 0x40]; BRX R0.
constexpr std::uint64_t ImnmxU32 = 0x3820038000370000ull; // R0 = min(R0, 3)
constexpr std::uint64_t ShlBy2 = 0x3848000000270000ull;   // R0 = R0 << 2
constexpr std::uint64_t LdcC1 = 0xEF94001004070000ull;    // R0 = c[1][R0 + 0x40]
constexpr std::uint64_t BrxR0 = 0xE25000000007000Full;

// Puts the three caller-supplied words at 0x08, 0x10 and 0x18 and the BRX at 0x28, so table
// entries count from 0x30. The trailing EXITs sit at 0x30, 0x38 and 0x48 and serve as landing
// places. Passing altered words breaks one link of the pattern while the layout stays the same.
MaxwellCode BrxProgram(std::uint64_t imnmx, std::uint64_t shl, std::uint64_t ldc) {
    MaxwellCode code;
    code.Add({imnmx, shl, ldc, BrxR0, Exit, Exit, Exit});
    return code;
}

// Serialises words in little-endian order, the layout the fake constant buffer is read in:
// 0xFFFFFFF8 becomes the bytes F8 FF FF FF.
std::vector<std::uint8_t> Words32(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words) {
        for (int b = 0; b < 4; b++) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
    }
    return bytes;
}

TEST(DecoderTest, ExitOnlyGraphicsShaderIsOneBlockWithOneInstruction) {
    DecodeFixture f(Shader::ShaderStage::Vertex);
    MaxwellCode code;
    code.Add(Exit);

    // Places an 80-byte header before the code. Block and instruction addresses stay relative to
    // the end of that header, so only the accessor sees the offset.
    auto program = f.Decode(code.Build(MaxwellCode::Header(1)), 80);

    ASSERT_EQ(program->Functions().size(), 1u);
    const auto* main = program->MainFunction();
    EXPECT_EQ(main->Address(), 0u);
    // A function keeps the identifier -1 until AddFunctionAndSetId numbers it.
    EXPECT_EQ(main->Id(), -1);
    EXPECT_EQ(main->Kind(), DecodedFunctionKind::Emitted);
    ASSERT_EQ(main->Blocks().size(), 1u);
    const Block* block = main->Blocks()[0];
    EXPECT_EQ(block->Address(), 0u);
    // The end address is exclusive: the only instruction starts at 8 and is 8 bytes long, giving
    // 16. The block still starts at 0, because it covers the scheduling word in front of that
    // instruction.
    EXPECT_EQ(block->EndAddress(), 16u);
    ASSERT_EQ(block->OpCodes().size(), 1u);
    EXPECT_EQ(block->OpCodes()[0].Address, 8u);
    EXPECT_EQ(block->OpCodes()[0].Name, InstName::Exit);
    EXPECT_TRUE(block->Successors().empty());
    EXPECT_FALSE(block->HasNext());
    // The code is read from the header's end on, and only once per window.
    EXPECT_EQ(f.accessor.CountQuestions("GetCode"), 1u);
    // The window starts at the header size plus the instruction address, 80 + 8 = 88, and spans
    // the 8 bytes that are left.
    EXPECT_EQ(f.accessor.Questions[0], "GetCode(88, 8)");
}

TEST(DecoderTest, ConditionalBranchListsFallThroughFirstAndUnconditionalOnlyTarget) {
    DecodeFixture f;
    MaxwellCode code;
    // Bra and the similar helpers take instruction indexes, not addresses. Three instructions
    // follow each 8-byte scheduling word, so index i lies at 8 + 8 * i + 8 * (i / 3) with integer
    // division: index 2 is 0x18, index 3 is 0x28 and index 4 is 0x30. The first branch therefore
    // goes to 0x28 and the second to 0x30.
    code.Add({Bra(0, 3, Guard(0)), Bra(1, 4), Mov(1, 2), Exit, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    EXPECT_EQ(Addresses(main->Blocks()), (Addrs{0x00, 0x10, 0x28, 0x30}));

    Block* conditional = BlockAt(main, 0x00);
    // The order matters as well as the membership: the fall-through block comes first and the
    // taken target second. HasNext tells whether the first entry is a fall-through.
    EXPECT_EQ(Addresses(conditional->Successors()), (Addrs{0x10, 0x28}));
    EXPECT_TRUE(conditional->HasNext());

    Block* unconditional = BlockAt(main, 0x10);
    EXPECT_EQ(Addresses(unconditional->Successors()), (Addrs{0x30}));
    EXPECT_FALSE(unconditional->HasNext());
    EXPECT_EQ(Addresses(BlockAt(main, 0x30)->Predecessors()), (Addrs{0x10}));
    // The MOV after the unconditional branch is reached by nothing and never read.
    EXPECT_EQ(OpAddresses(BlockAt(main, 0x28)), (Addrs{0x28}));
}

TEST(DecoderTest, GuardedCallFallsThroughAndPlainCallEndsTheBlock) {
    // Real code leaves the CAL guard field at 0, which reads as guarded.
    {
        DecodeFixture f;
        MaxwellCode code;
        // The call at 0x08 targets the RET at 0x28, and execution resumes at the MOV at 0x10.
        code.Add({Cal(0, 3, 0), Mov(0, 1), Exit, Ret});
        auto program = f.Decode(code);
        const auto* main = program->MainFunction();
        EXPECT_EQ(Addresses(main->Blocks()), (Addrs{0x00, 0x10}));
        // A call target is not a successor. It becomes a separate function, linked through its
        // callers, and only the return point at 0x10 continues this block.
        EXPECT_EQ(Addresses(main->Blocks()[0]->Successors()), (Addrs{0x10}));
        auto* callee = program->GetFunctionByAddress(0x28);
        ASSERT_NE(callee, nullptr);
        EXPECT_EQ(callee->Callers().size(), 1u);
        EXPECT_TRUE(callee->Callers().contains(program->MainFunction()));
        EXPECT_EQ(Addresses(callee->Blocks()), (Addrs{0x28}));
    }
    {
        DecodeFixture f;
        MaxwellCode code;
        // With the guard set to PT nothing falls through, so the MOV at 0x10 never becomes a
        // block. The callee must still be registered even though the calling block has no
        // successors.
        code.Add({Cal(0, 3, PT), Mov(0, 1), Exit, Ret});
        auto program = f.Decode(code);
        const auto* main = program->MainFunction();
        ASSERT_EQ(main->Blocks().size(), 1u);
        EXPECT_TRUE(main->Blocks()[0]->Successors().empty());
        EXPECT_NE(program->GetFunctionByAddress(0x28), nullptr);
    }
}

TEST(DecoderTest, BranchBackIntoAnEarlierBlockSplitsIt) {
    DecodeFixture f;
    MaxwellCode code;
    // 0x08 MOV; 0x10 MOV; 0x18 if P0 goto 0x38; 0x28 MOV; 0x30 goto 0x10; 0x38 EXIT.
    code.Add({Mov(0, 1), Mov(1, 2), Bra(2, 5, Guard(0)), Mov(2, 3), Bra(4, 1), Exit});

    // The first walk yields one block from 0x00 up to the branch at 0x18. The backward branch at
    // 0x30 then targets 0x10, which lies inside it, so the block is cut in two there.
    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    EXPECT_EQ(Addresses(main->Blocks()), (Addrs{0x00, 0x10, 0x20, 0x38}));

    Block* left = BlockAt(main, 0x00);
    Block* right = BlockAt(main, 0x10);
    Block* fallThrough = BlockAt(main, 0x20);
    Block* exit = BlockAt(main, 0x38);

    EXPECT_EQ(OpAddresses(left), (Addrs{0x08}));
    EXPECT_EQ(left->EndAddress(), 0x10u);
    // The left part loses its branch and gains a plain fall-through edge into the right part. The
    // original outgoing edges move to the right part together with the branch that produced them.
    EXPECT_EQ(Addresses(left->Successors()), (Addrs{0x10}));

    EXPECT_EQ(OpAddresses(right), (Addrs{0x10, 0x18}));
    // The end is 0x20, directly after the branch at 0x18, and the fall-through block starts at
    // that same address. It holds a scheduling word, so the next instruction is only at 0x28.
    EXPECT_EQ(right->EndAddress(), 0x20u);
    EXPECT_EQ(Addresses(right->Successors()), (Addrs{0x20, 0x38}));
    EXPECT_EQ(Addresses(right->Predecessors()), (Addrs{0x20, 0x00}));

    // The former successors now name the right part, not the left one.
    EXPECT_EQ(Addresses(fallThrough->Predecessors()), (Addrs{0x10}));
    EXPECT_EQ(Addresses(exit->Predecessors()), (Addrs{0x10}));
}

TEST(DecoderTest, LoopIntoTheMiddleOfItsOwnBlockKeepsBothEdgesOfTheSplit) {
    DecodeFixture f;
    MaxwellCode code;
    // The branch at 0x18 goes back to the MOV at 0x10, so the block being split is also the one
    // whose branch asked for the split. The new edge has to start at the right part, which now
    // owns the branch, and not at the left part.
    code.Add({Mov(0, 1), Mov(1, 2), Bra(2, 1, Guard(0)), Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* left = BlockAt(main, 0x00);
    Block* loop = BlockAt(main, 0x10);
    ASSERT_NE(loop, nullptr);

    EXPECT_EQ(Addresses(left->Successors()), (Addrs{0x10}));
    EXPECT_EQ(Addresses(loop->Successors()), (Addrs{0x20, 0x10}));
    // Entered from the left part and from its own branch.
    EXPECT_EQ(Addresses(loop->Predecessors()), (Addrs{0x10, 0x00}));
    EXPECT_EQ(Addresses(BlockAt(main, 0x20)->Predecessors()), (Addrs{0x10}));
}

TEST(DecoderTest, SyncPairsWithTheSsyThatReachesIt) {
    DecodeFixture f;
    MaxwellCode code;
    // The SSY at 0x08 pushes 0x28 and the SYNC at 0x18 pops it. Both are in one block, so the pair
    // is found without crossing an edge.
    code.Add({Ssy(0, 3), Mov(0, 1), Sync, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* block = BlockAt(main, 0x00);
    Block* target = BlockAt(main, 0x28);
    ASSERT_NE(target, nullptr);

    ASSERT_EQ(block->PushOpCodes().size(), 1u);
    PushOpInfo* ssy = block->PushOpCodes()[0];
    EXPECT_EQ(ssy->Op.Name, InstName::Ssy);

    ASSERT_EQ(block->SyncTargets().size(), 1u);
    // Position 0 yields a pair of the push instruction's address and the details of that pairing,
    // so `first` names the SSY at 0x08 and not the address it pushes.
    const auto& [pushAddress, syncTarget] = block->SyncTargets().at(0);
    EXPECT_EQ(pushAddress, 0x08u);
    EXPECT_EQ(syncTarget.PushOp, ssy);
    EXPECT_EQ(syncTarget.PushOpId, 0);

    // The link is kept on both sides: the pop's block lists the push, and the push lists that
    // block along with the local variable allocated for the pair. Code that moves or removes a pop
    // has to update both.
    ASSERT_EQ(ssy->Consumers.size(), 1u);
    EXPECT_EQ(ssy->Consumers.at(0).first, block);
    ASSERT_NE(ssy->Consumers.at(0).second, nullptr);
    EXPECT_EQ(ssy->Consumers.at(0).second->Type(), Shader::IR::OperandType::LocalVariable);

    EXPECT_EQ(Addresses(block->Successors()), (Addrs{0x28}));
    EXPECT_EQ(Addresses(target->Predecessors()), (Addrs{0x00}));
}

TEST(DecoderTest, PopsSkipPushesOfAnotherKind) {
    // A SYNC pops past the PBK pushed after its SSY.
    {
        DecodeFixture f;
        MaxwellCode code;
        // The SSY pushes 0x30 and the later PBK pushes 0x28, so a pop that ignored the kind of
        // entry would go to 0x28. The expected successor 0x30 shows that SYNC used the SSY entry.
        code.Add({Ssy(0, 4), Pbk(1, 3), Sync, Exit, Exit});
        auto program = f.Decode(code);
        Block* block = BlockAt(program->MainFunction(), 0x00);
        ASSERT_EQ(block->PushOpCodes().size(), 2u);
        ASSERT_EQ(block->SyncTargets().size(), 1u);
        EXPECT_EQ(block->SyncTargets().at(0).first, 0x08u);
        EXPECT_EQ(block->PushOpCodes()[0]->Consumers.size(), 1u);
        EXPECT_TRUE(block->PushOpCodes()[1]->Consumers.empty());
        EXPECT_EQ(Addresses(block->Successors()), (Addrs{0x30}));
    }
    // CONT returns to its PCNT.
    {
        DecodeFixture f;
        MaxwellCode code;
        code.Add({Pcnt(0, 3), Mov(0, 1), Cont, Exit});
        auto program = f.Decode(code);
        Block* block = BlockAt(program->MainFunction(), 0x00);
        ASSERT_EQ(block->SyncTargets().size(), 1u);
        EXPECT_EQ(block->PushOpCodes()[0]->Op.Name, InstName::Pcnt);
        EXPECT_EQ(Addresses(block->Successors()), (Addrs{0x28}));
    }
    // A BRK that finds only a SYNC pair consumes nothing.
    {
        DecodeFixture f;
        MaxwellCode code;
        // Without a PBK on the path the BRK has nowhere to go, so its block ends with no
        // successors and decoding still succeeds.
        code.Add({Ssy(0, 3), Mov(0, 1), Brk, Exit});
        auto program = f.Decode(code);
        Block* block = BlockAt(program->MainFunction(), 0x00);
        EXPECT_TRUE(block->SyncTargets().empty());
        EXPECT_TRUE(block->PushOpCodes()[0]->Consumers.empty());
        EXPECT_TRUE(block->Successors().empty());
    }
}

TEST(DecoderTest, SyncReachedFromTwoSsysGetsOneIdentifierAndLocalPerPush) {
    DecodeFixture f;
    MaxwellCode code;
    // 0x08: if P0 goto 0x28; 0x10: SSY 0x48; goto 0x30; 0x28: SSY 0x50; 0x30: SYNC.
    code.Add({Bra(0, 3, Guard(0)), Ssy(1, 6), Bra(2, 4), Ssy(3, 7), Sync, Exit, Exit, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* sync = BlockAt(main, 0x30);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->GetLastOp().Name, InstName::Sync);

    ASSERT_EQ(sync->SyncTargets().size(), 2u);
    EXPECT_EQ(sync->SyncTargets().at(0).first, 0x10u);
    // Identifiers number the candidate pushes of one pop, starting at 0. They let the pop tell at
    // run time which of its possible targets applies.
    EXPECT_EQ(sync->SyncTargets().at(0).second.PushOpId, 0);
    EXPECT_EQ(sync->SyncTargets().at(1).first, 0x28u);
    EXPECT_EQ(sync->SyncTargets().at(1).second.PushOpId, 1);

    PushOpInfo* first = sync->SyncTargets().at(0).second.PushOp;
    PushOpInfo* second = sync->SyncTargets().at(1).second.PushOp;
    ASSERT_EQ(first->Consumers.size(), 1u);
    ASSERT_EQ(second->Consumers.size(), 1u);
    // Both entries are found under the same block, so the pairs can differ only in their local
    // variable. Each push needs its own, since the two paths must not overwrite each other's
    // state.
    EXPECT_NE(*first->Consumers.find(sync), *second->Consumers.find(sync));

    // The successors follow the pushes in order: 0x48 comes from the SSY at 0x10 and 0x50 from the
    // one at 0x28.
    EXPECT_EQ(Addresses(sync->Successors()), (Addrs{0x48, 0x50}));
}

TEST(DecoderTest, RetTakesThePretTargetPastTheJoinsPushedAboveIt) {
    // 0x08: PRET 0x50; 0x10: SSY 0x48; 0x18: @P0 RET; 0x28: SYNC; 0x48: MOV; 0x50: RET. The RET
    // inside the join and the last RET, which the normal path reaches with the entry still
    // pushed, both take it; the SYNC still pairs with its SSY.
    DecodeFixture f;
    MaxwellCode code;
    // Clearing the four guard bits at position 16 turns the third word into a RET that depends on
    // P0. The block therefore has both a fall-through to 0x20 and a jump to the PRET target at
    // 0x50.
    code.Add({Pret(0, 7), Ssy(1, 6), Ret & ~(0xFull << 16), Sync, Exit, Exit, Mov(0, 1), Ret, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* entry = BlockAt(main, 0x00);
    Block* join = BlockAt(main, 0x20);
    Block* target = BlockAt(main, 0x50);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(entry->PushOpCodes().size(), 2u);
    PushOpInfo* pret = entry->PushOpCodes()[0];
    EXPECT_EQ(pret->Op.Name, InstName::Pret);

    // Both RETs pair with the same PRET at 0x08, although the SSY entry lies above it when the
    // first one runs.
    for (Block* ret : {entry, target}) {
        ASSERT_EQ(ret->SyncTargets().size(), 1u);
        EXPECT_EQ(ret->SyncTargets().at(0).first, 0x08u);
        EXPECT_EQ(ret->SyncTargets().at(0).second.PushOp, pret);
    }
    EXPECT_EQ(pret->Consumers.size(), 2u);
    EXPECT_EQ(Addresses(entry->Successors()), (Addrs{0x20, 0x50}));
    // The final RET takes an entry whose target is its own block at 0x50, so the block becomes its
    // own successor and also appears among its own predecessors.
    EXPECT_EQ(Addresses(target->Successors()), (Addrs{0x50}));
    EXPECT_EQ(Addresses(target->Predecessors()), (Addrs{0x48, 0x00, 0x50}));
    ASSERT_EQ(join->SyncTargets().size(), 1u);
    EXPECT_EQ(join->SyncTargets().at(0).first, 0x10u);
}

TEST(DecoderTest, RetThatTakesAPretInsideAJoinGoesOnToTheJoin) {
    // 0x08: SSY 0x38; 0x10: PRET 0x30; 0x18: RET; 0x30: SYNC. On the SSY's walk the RET takes
    // the PRET entry, and the SYNC at the PRET target finds the SSY below it.
    DecodeFixture f;
    MaxwellCode code;
    code.Add({Ssy(0, 5), Pret(1, 4), Ret, Exit, Sync, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* entry = BlockAt(main, 0x00);
    Block* sync = BlockAt(main, 0x30);
    ASSERT_NE(sync, nullptr);
    // The RET pairs with the PRET at 0x10 only. The older SSY entry stays on the stack for the
    // SYNC at 0x30 to consume, which then leads to 0x38.
    ASSERT_EQ(entry->SyncTargets().size(), 1u);
    EXPECT_EQ(entry->SyncTargets().at(0).first, 0x10u);
    ASSERT_EQ(sync->SyncTargets().size(), 1u);
    EXPECT_EQ(sync->SyncTargets().at(0).first, 0x08u);
    EXPECT_EQ(Addresses(sync->Successors()), (Addrs{0x38}));
}

TEST(DecoderTest, ReturnTargetPushedWhileAnotherIsPendingIsRefused) {
    struct Case {
        const char* Name;
        std::vector<std::uint64_t> Words;
        const char* Message;
    };
    // In the first case two different PRETs run one after the other. In the second, the branch at
    // 0x18 returns to 0x08 before any RET, so the PRET at 0x10 meets its own earlier entry; the
    // message then names the same address twice.
    const Case cases[] = {
        {"a second PRET",
         {Pret(0, 4), Pret(1, 5), Ret, Exit, Ret, Ret},
         "The PRET at 0x10 runs while the return target of the PRET at 0x8 is still on the stack; nested return "
         "targets cannot be translated."},
        {"the same PRET in a loop",
         {Mov(0, 1), Pret(1, 4), Bra(2, 0, Guard(0)), Ret, Exit},
         "The PRET at 0x10 runs while the return target of the PRET at 0x10 is still on the stack; nested return "
         "targets cannot be translated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DecodeFixture f;
        MaxwellCode code;
        for (std::uint64_t word : c.Words) {
            code.Add(word);
        }
        try {
            f.Decode(code);
            // A non-fatal failure lets the remaining cases run. An exception of another type
            // leaves the loop and fails the test.
            ADD_FAILURE() << "decoded";
        } catch (const Common::NotImplementedException& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(DecoderTest, SplitAfterPairingMovesTheFinalPopWithItsConsumer) {
    // The SYNC block is paired in the first round; a jump-table target found afterwards lands
    // inside it, and the pairing must follow the SYNC into the right part.
    DecodeFixture f;
    // The LDC adds 0x40 to its index, so the table has to begin behind 0x40 bytes of padding.
    f.accessor.ConstantBuffer1 = std::vector<std::uint8_t>(0x40, 0);
    // The BRX is at 0x38, so entries count from 0x40 and 0x10 selects 0x50. That is the second MOV
    // of the block that the branch at 0x10 enters at 0x48. All four entries agree, which leaves a
    // single split point.
    auto entries = Words32({0x10, 0x10, 0x10, 0x10});
    f.accessor.ConstantBuffer1.insert(f.accessor.ConstantBuffer1.end(), entries.begin(), entries.end());
    MaxwellCode code;
    code.Add({Ssy(0, 9), Bra(1, 6, Guard(0)), ImnmxU32, ShlBy2, LdcC1, BrxR0, Mov(0, 1), Mov(1, 2), Sync, Exit});

    auto program = f.Decode(code);
    const auto* main = program->MainFunction();
    Block* entry = BlockAt(main, 0x00);
    Block* left = BlockAt(main, 0x48);
    Block* right = BlockAt(main, 0x50);
    Block* target = BlockAt(main, 0x68);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(target, nullptr);

    PushOpInfo* ssy = entry->PushOpCodes().at(0);
    // The pop must leave the left part altogether. If the pairing stayed there, a block that only
    // falls through would seem to consume the SSY entry.
    EXPECT_TRUE(left->SyncTargets().empty());
    ASSERT_EQ(right->SyncTargets().size(), 1u);
    EXPECT_EQ(right->SyncTargets().at(0).first, 0x08u);
    EXPECT_EQ(right->SyncTargets().at(0).second.PushOp, ssy);
    // The count must remain 1: the consumer is re-keyed from the old block to the right part, not
    // added a second time.
    ASSERT_EQ(ssy->Consumers.size(), 1u);
    EXPECT_EQ(ssy->Consumers.at(0).first, right);

    EXPECT_EQ(Addresses(left->Successors()), (Addrs{0x50}));
    EXPECT_EQ(Addresses(right->Successors()), (Addrs{0x68}));
    EXPECT_EQ(Addresses(target->Predecessors()), (Addrs{0x50}));
    EXPECT_EQ(Addresses(right->Predecessors()), (Addrs{0x18, 0x48}));
}

TEST(DecoderTest, CallsToOneAddressShareOneFunctionAndItsCallers) {
    DecodeFixture f;
    MaxwellCode code;
    // main calls F once and G twice; F and G both call H.
    code.Add({Cal(0, 4), Cal(1, 6), Cal(2, 6), Exit, Cal(4, 8), Ret, Cal(6, 8), Ret, Ret});

    auto program = f.Decode(code);
    ASSERT_EQ(program->Functions().size(), 4u);
    auto* main = program->Functions()[0];
    auto* fFunction = program->Functions()[1];
    auto* gFunction = program->Functions()[2];
    auto* hFunction = program->Functions()[3];
    EXPECT_EQ(main, program->MainFunction());
    EXPECT_EQ(fFunction->Address(), At(4));
    EXPECT_EQ(gFunction->Address(), At(6));
    EXPECT_EQ(hFunction->Address(), At(8));
    // Callers are counted per function and not per call site: main calls G twice but is listed
    // once.
    EXPECT_EQ(gFunction->Callers().size(), 1u);
    EXPECT_EQ(hFunction->Callers().size(), 2u);
    EXPECT_EQ(program->GetFunctionByAddress(At(6)), gFunction);
    // At(1) is an instruction inside main; the lookup matches entry addresses only.
    EXPECT_EQ(program->GetFunctionByAddress(At(1)), nullptr);

    // H has two callers, F and G. Removing one leaves it emitted, and only the removal of the last
    // one drops it.
    hFunction->RemoveCaller(fFunction);
    EXPECT_EQ(hFunction->Kind(), DecodedFunctionKind::Emitted);
    hFunction->RemoveCaller(main); // not a caller: nothing changes
    EXPECT_EQ(hFunction->Kind(), DecodedFunctionKind::Emitted);
    hFunction->RemoveCaller(gFunction);
    EXPECT_EQ(hFunction->Kind(), DecodedFunctionKind::Dropped);
}

// A call graph with a cycle has no valid module; a call into the entry is such a cycle.
TEST(DecoderTest, RecursiveCallsFailNamingTheFunctionReachedAgain) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> code;
        std::string message;
    };
    const std::string recursion = " calls itself, directly or through other functions; recursive calls cannot be "
                                  "translated.";
    const std::string entry = "The program calls its entry function at 0x000000; a call back into the entry is "
                              "recursion, which cannot be translated.";
    // A cycle is reported at the function that is entered again, which need not be the first one
    // called. In the shared-callee case main and the function at 0x28 both call 0x38, which calls
    // 0x50, which calls 0x38 again; the message names 0x38. Reaching 0x38 twice from above is no
    // recursion by itself. Calls to address 0 are built with Relative, because no instruction
    // index maps to 0.
    const Case cases[] = {
        {"self", {Cal(0, 2), Exit, Cal(2, 2), Ret}, "The function at 0x000018" + recursion},
        {"self behind a return target",
         {Cal(0, 2), Exit, Pret(2, 5), Cal(3, 2), Ret, Ret},
         "The function at 0x000018" + recursion},
        {"mutual", {Cal(0, 2), Exit, Cal(2, 4), Ret, Cal(4, 2), Ret}, "The function at 0x000018" + recursion},
        {"below a shared callee",
         {Cal(0, 3), Cal(1, 5), Exit, Cal(3, 5), Ret, Cal(5, 7), Ret, Cal(7, 5), Ret},
         "The function at 0x000038" + recursion},
        {"back to the entry", {Cal(0, 2), Exit, Relative(CalBase, At(2), 0), Ret}, entry},
        {"entry calls address 0", {Mov(0, 1), Relative(CalBase, At(1), 0), Exit}, entry},
    };
    for (const Case& c : cases) {
        DecodeFixture f;
        MaxwellCode code;
        for (std::uint64_t word : c.code) {
            code.Add(word);
        }
        try {
            f.Decode(code);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const Common::Exception& e) {
            // The catch accepts the base type, so comparing the kind together with the message
            // pins the exact exception type.
            EXPECT_EQ(e.Kind() + ": " + e.Message(), "InvalidOperationException: " + c.message) << c.what;
        }
    }
}

TEST(DecoderTest, LongCallChainsAreCheckedWithoutRecursion) {
    // main, then 2000 functions each calling the next: acyclic, so it decodes; closing the chain
    // back onto its first function is found at the far end.
    constexpr std::size_t Count = 2000;
    for (bool closed : {false, true}) {
        DecodeFixture f;
        MaxwellCode code;
        code.Add({Cal(0, 2), Exit});
        for (std::size_t i = 1; i <= Count; i++) {
            // Each function takes two words and main takes the first two, so function i starts at
            // index 2 * i: function 1 at 2 and function 2000 at 4000.
            std::size_t at = 2 * i;
            if (i < Count) {
                code.Add({Cal(at, at + 2), Ret});
            } else {
                // The last function either calls index 2, the start of function 1, or does a
                // harmless MOV. That single word is the whole difference between the two runs.
                code.Add(closed ? Cal(at, 2) : Mov(0, 1)).Add(Ret);
            }
        }
        if (closed) {
            EXPECT_THROW(f.Decode(code), Common::InvalidOperationException);
        } else {
            // The expected total is the 2000 chained functions plus main.
            EXPECT_EQ(f.Decode(code)->Functions().size(), Count + 1);
        }
    }
}

TEST(DecoderTest, NumberedFunctionsAreFoundById) {
    DecodeFixture f;
    MaxwellCode code;
    code.Add({Exit});
    auto program = f.Decode(code);
    auto* main = program->MainFunction();
    EXPECT_TRUE(program->FunctionsWithId().empty());
    EXPECT_EQ(program->AddFunctionAndSetId(main), 0);
    EXPECT_EQ(main->Id(), 0);
    EXPECT_EQ(program->GetFunctionById(0), main);
    // Only identifier 0 has been handed out, so both the next number and a negative one are out of
    // range.
    EXPECT_THROW(program->GetFunctionById(1), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(program->GetFunctionById(-1), Common::ArgumentOutOfRangeException);
    // Decoding has already given main its blocks, and they can be set only once.
    EXPECT_THROW(main->SetBlocks({}), Common::InvalidOperationException);
}

TEST(DecoderTest, BrxJumpTableIsReadFromConstantBufferOne) {
    DecodeFixture f;
    // Entries are offsets from the instruction after the BRX (0x30); two name the same target.
    std::vector<std::uint8_t> c1(0x40, 0);
    // With the BRX base at 0x30 these select 0x30, 0x38, 0x48 and 0x38 again. The duplicate is
    // still read from the buffer but must not give a second edge.
    auto entries = Words32({0, 8, 0x18, 8});
    c1.insert(c1.end(), entries.begin(), entries.end());
    f.accessor.ConstantBuffer1 = c1;

    auto program = f.Decode(BrxProgram(ImnmxU32, ShlBy2, LdcC1));

    // The IMNMX limit of 3 is inclusive, so the index runs from 0 to 3 and four words are read.
    // The SHL scales it to bytes, giving offsets 0x40 to 0x4C.
    EXPECT_EQ(f.accessor.CountQuestions("ConstantBuffer1Read"), 4u);
    for (std::int32_t offset : {0x40, 0x44, 0x48, 0x4C}) {
        const std::string question = "ConstantBuffer1Read(" + std::to_string(offset) + ")";
        EXPECT_NE(std::find(f.accessor.Questions.begin(), f.accessor.Questions.end(), question),
                  f.accessor.Questions.end())
            << question;
    }
    // The size covers the end of the last entry read: 0x40 + 4 * 4 = 0x50.
    EXPECT_EQ(program->Cb1DataSize(), 0x50);

    const auto* main = program->MainFunction();
    Block* brx = BlockAt(main, 0x00);
    EXPECT_EQ(brx->GetLastOp().Name, InstName::Brx);
    EXPECT_EQ(Addresses(brx->Successors()), (Addrs{0x30, 0x38, 0x48}));
    for (Block* target : brx->Successors()) {
        EXPECT_EQ(Addresses(target->Predecessors()), (Addrs{0x00}));
    }
    EXPECT_EQ(Addresses(main->Blocks()), (Addrs{0x00, 0x30, 0x38, 0x48}));
}

TEST(DecoderTest, BrxWithoutTheTablePatternGetsNoTargets) {
    using TestKit::MaxwellCode;
    struct Case {
        const char* name;
        std::uint64_t imnmx;
        std::uint64_t shl;
        std::uint64_t ldc;
    };
    // Each case alters exactly one element that the table recognition depends on, so a failure
    // names the check that was loosened. SetBits takes the word, the bit position, the field width
    // and the new value.
    const Case cases[] = {
        {"signed IMNMX", MaxwellCode::SetBits(ImnmxU32, 48, 1, 1), ShlBy2, LdcC1},
        {"IMNMX predicate not PT", MaxwellCode::SetBits(ImnmxU32, 39, 3, 0), ShlBy2, LdcC1},
        {"IMNMX predicate inverted", MaxwellCode::SetBits(ImnmxU32, 42, 1, 1), ShlBy2, LdcC1},
        {"SHL by 3", ImnmxU32, MaxwellCode::SetBits(ShlBy2, 20, 19, 3), LdcC1},
        {"LDC from slot 2", ImnmxU32, ShlBy2, MaxwellCode::SetBits(LdcC1, 36, 5, 2)},
        {"LDC with an address mode", ImnmxU32, ShlBy2, MaxwellCode::SetBits(LdcC1, 44, 2, 1)},
        {"BRX register written by a MOV", ImnmxU32, ShlBy2, Mov(0, 1)},
    };
    for (const Case& c : cases) {
        DecodeFixture f;
        // The buffer holds data, so zero reads show that the pattern was rejected and not that
        // there was nothing to read.
        f.accessor.ConstantBuffer1.assign(0x80, 0);
        auto program = f.Decode(BrxProgram(c.imnmx, c.shl, c.ldc));
        EXPECT_EQ(f.accessor.CountQuestions("ConstantBuffer1Read"), 0u) << c.name;
        EXPECT_EQ(program->Cb1DataSize(), 0) << c.name;
        // An unrecognised BRX ends its block without successors, and the rest of the program still
        // decodes.
        EXPECT_TRUE(BlockAt(program->MainFunction(), 0x00)->Successors().empty()) << c.name;
    }
}

TEST(DecoderTest, BrxTableSizeIsBoundedByTheConstantBuffer) {
    using TestKit::MaxwellCode;
    // The largest IMNMX immediate asks for a million entries; only those inside a 64 KiB
    // constant buffer exist, so only those are read.
    const std::uint64_t largest = MaxwellCode::SetBits(MaxwellCode::SetBits(ImnmxU32, 20, 19, 0x7FFFF), 56, 1, 1);
    DecodeFixture f;
    f.accessor.ConstantBuffer1.assign(0x80, 0);
    auto program = f.Decode(BrxProgram(largest, ShlBy2, LdcC1));
    // From offset 0x40 to the 64 KiB limit there are (65536 - 64) / 4 = 16368 words. The fake
    // buffer has only 0x80 bytes, so the bound comes from the constant buffer limit and not from
    // the data supplied.
    EXPECT_EQ(f.accessor.CountQuestions("ConstantBuffer1Read"), (0x10000u - 0x40u) / 4);
    EXPECT_EQ(program->Cb1DataSize(), 0x10000);
}

TEST(DecoderTest, CodeThatRunsOutOrBranchesIntoAnInstructionFails) {
    // Falling through the last word reads an empty window.
    {
        DecodeFixture f;
        MaxwellCode code;
        code.Add({Mov(0, 1)});
        EXPECT_THROW(f.Decode(code), Common::IndexOutOfRangeException);
    }
    // A branch beyond the code is refused by the accessor.
    {
        DecodeFixture f;
        MaxwellCode code;
        // Relative takes byte addresses for the branch and its target, which allows targets that
        // no instruction index can express.
        code.Add({Relative(BraBase | PT, 0x08, 0x1000), Exit});
        EXPECT_THROW(f.Decode(code), Common::ArgumentOutOfRangeException);
    }
    // A branch into the middle of the block's last instruction cannot split it.
    {
        DecodeFixture f;
        MaxwellCode code;
        // The branch at 0x10 is the last instruction of its block and 0x14 lies within its 8
        // bytes. No instruction starts at or after that point, so the right part would be empty.
        code.Add({Mov(0, 1), Relative(BraBase | PT, 0x10, 0x14), Exit});
        try {
            f.Decode(code);
            FAIL() << "no failure";
        } catch (const Common::ArgumentException& e) {
            EXPECT_EQ(e.Kind(), "ArgumentException");
            EXPECT_EQ(e.Message(), "Can't split at right block address.");
        }
    }
}

TEST(DecoderTest, UnalignedBranchTargetsAreReadSafely) {
    // A target 4 bytes into a word is filled from an unaligned window; the code file must be
    // read without unaligned loads and without leaving it.
    DecodeFixture f;
    MaxwellCode code;
    code.Add({Relative(BraBase | PT, 0x08, 0x2C), Exit, Exit, Exit});
    // Both outcomes are accepted: a program with a block at 0x2C, or a reported Common::Exception.
    // A crash or an exception of any other type fails the test.
    try {
        auto program = f.Decode(code);
        EXPECT_NE(BlockAt(program->MainFunction(), 0x2C), nullptr);
    } catch (const Common::Exception&) {
        SUCCEED();
    }
}

TEST(DecoderTest, PredicatesOfUnconditionalInstructions) {
    // Decodes a single word through the instruction table at an arbitrary address, so the
    // predicates can be tested without building a program.
    auto op = [](std::uint64_t word) { return Shader::Decoders::InstTable::GetOp(8, word); };
    EXPECT_TRUE(Decoder::IsUnconditionalBranch(op(Exit)));
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(op(Exit & ~0xFull)));                            // condition code not T
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(op((Exit & ~(0xFull << 16)) | Guard(7, true)))); // !PT
    EXPECT_FALSE(Decoder::IsUnconditionalBranch(op(Mov(0, 1))));                                 // not a branch
    // A MOV runs unconditionally but is no branch, which is why the two predicates answer
    // differently for the same word.
    EXPECT_TRUE(Decoder::IsUnconditional(op(Mov(0, 1))));
    EXPECT_TRUE(Decoder::IsUnconditionalBranch(op(Ret & ~0xFull))); // only BRA and EXIT test the code

    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Sync));
    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Brk));
    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Cont));
    EXPECT_FALSE(Decoder::IsPopBranch(InstName::Ssy));
    // Push and pop instructions map to a shared merge type, and that is how a pop recognises its
    // own kind of entry: PBK with BRK, PCNT with CONT, SSY with SYNC and PRET with RET.
    EXPECT_EQ(Decoder::GetMergeTypeFromPush(InstName::Pbk), Decoder::MergeType::Brk);
    EXPECT_EQ(Decoder::GetMergeTypeFromPush(InstName::Pcnt), Decoder::MergeType::Cont);
    EXPECT_EQ(Decoder::GetMergeTypeFromPush(InstName::Ssy), Decoder::MergeType::Sync);
    EXPECT_EQ(Decoder::GetMergeTypeFromPop(InstName::Cont), Decoder::MergeType::Cont);
    EXPECT_EQ(Decoder::GetMergeTypeFromPush(InstName::Pret), Decoder::MergeType::Ret);
    EXPECT_EQ(Decoder::GetMergeTypeFromPop(InstName::Ret), Decoder::MergeType::Ret);
    // RET pops the flow stack but guards itself as any instruction does, unlike the branches.
    EXPECT_TRUE(Decoder::PopsFlowStack(InstName::Ret));
    EXPECT_TRUE(Decoder::PopsFlowStack(InstName::Sync));
    EXPECT_FALSE(Decoder::IsPopBranch(InstName::Ret));
}

TEST(DecoderTest, RegisterEqualityAndHash) {
    using Shader::IR::Register;
    using Shader::IR::RegisterType;
    EXPECT_EQ(Register(5, RegisterType::Gpr), Register(5, RegisterType::Gpr));
    // Pins the exact hash of index 5 with the Gpr type, so any change in how the two are combined
    // shows up here. The next check requires equal indexes of different types to stay distinct.
    EXPECT_EQ(Register(5, RegisterType::Gpr).Hash(), 0x10005u);
    EXPECT_NE(Register(5, RegisterType::Gpr), Register(5, RegisterType::Predicate));
}

TEST(DecoderTest, RandomCodeNeverCrashes) {
    // Control-flow words with random operands, so that branches, calls, pushes and pops land
    // anywhere; every outcome must be a program or a reported failure.
    struct Kind {
        std::uint64_t word;
        bool relative;
    };
    const Kind kinds[] = {{BraBase | PT, true}, {BraBase, true},  {CalBase, true}, {SsyBase, true},
                          {PbkBase, true},      {PcntBase, true}, {Sync, false},   {Brk, false},
                          {Cont, false},        {Exit, false},    {Ret, false},    {BrxR0, false},
                          {ImnmxU32, false},    {ShlBy2, false},  {LdcC1, false},  {Mov(0, 1), false}};
    // The fixed seed makes every run generate the same programs, so a failure can be reproduced.
    // The xorshift generator below needs a non-zero state, since zero would only produce zeros.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int decoded = 0;
    for (int iteration = 0; iteration < 400; iteration++) {
        DecodeFixture f;
        f.accessor.ConstantBuffer1 = Words32({8, 16, 0x20, 0xFFFFFFF8u, 3, 0x10, 0, 0x28});
        MaxwellCode code;
        // Gives 3 to 26 random words, before the closing EXITs are added.
        const std::size_t count = 3 + next() % 24;
        for (std::size_t i = 0; i < count; i++) {
            const Kind& kind = kinds[next() % std::size(kinds)];
            std::uint64_t word = kind.word;
            if (kind.relative) {
                // A small offset, mostly inside the code, sometimes backwards or unaligned.
                const std::uint64_t offset = next() % 0x140 - 0x80;
                // The offset ranges from -0x80 to 0xBF. Negative values wrap in the unsigned
                // subtraction, and their low 24 bits are the two's complement form the field
                // needs.
                word = MaxwellCode::SetBits(word, 20, 24, offset);
                // Redraws the guard field, so whatever guard the table entry carried is replaced
                // and both plain and inverted predicates occur.
                word = MaxwellCode::SetBits(word, 16, 4, next() % 16);
            }
            code.Add(word);
        }
        // The closing EXITs give code that falls off the random part a place to stop, which lets
        // more of the programs decode.
        code.Add({Exit, Exit, Exit});
        try {
            auto program = f.Decode(code);
            ASSERT_NE(program->MainFunction(), nullptr);
            // Counts only programs that decoded completely. Common exceptions are accepted
            // outcomes and are left out of the count, while any other exception type ends the test
            // as a failure.
            decoded++;
        } catch (const Common::Exception&) {
        }
    }
    // Most programs must decode, or the walk above proves little.
    EXPECT_GT(decoded, 100);
}

} // namespace
