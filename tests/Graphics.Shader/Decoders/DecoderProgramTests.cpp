/*
 * Decodes whole assembled compute programs, read as binaries from the test data directory, and
 * checks the control flow graph that results. The cases cover an indirect branch through a table
 * in constant buffer 1, a loop with a break around a nested sync, and calls between functions. The
 * expected addresses follow from the layout of the binaries, so a program assembled anew with a
 * different layout needs new numbers here.
 */
#include "DecoderTestSupport.h"

#include "Graphics.Shader/Decoders/PushOpInfo.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace DecoderTest;
using Shader::Decoders::Block;
using Shader::Decoders::InstName;
using Addrs = std::vector<std::uint64_t>;

std::vector<std::uint8_t> ReadProgram(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    // A missing file is reported by name without ending the test, and the function then returns an
    // empty vector.
    EXPECT_TRUE(file.good()) << name;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(DecoderProgramTest, JumpTableOfAssembledProgram) {
    DecodeFixture f;
    // The zero bytes place the table at offset 0x40. Four entries of four bytes, low byte first,
    // end at 0x50, the data size expected below.
    f.accessor.ConstantBuffer1.assign(0x40, 0);
    for (std::uint32_t entry : {0x08u, 0x18u, 0x30u, 0x48u}) {
        for (int b = 0; b < 4; b++) {
            f.accessor.ConstantBuffer1.push_back(static_cast<std::uint8_t>(entry >> (8 * b)));
        }
    }

    auto program = f.Decode(ReadProgram("cs_brx.bin"));

    ASSERT_EQ(program->Functions().size(), 1u);
    const auto* main = program->MainFunction();
    EXPECT_EQ(program->Cb1DataSize(), 0x50);
    EXPECT_EQ(program->UsedFeatures(), Shader::Translation::FeatureFlags::Store);

    Block* brx = BlockAt(main, 0x00);
    EXPECT_EQ(brx->GetLastOp().Name, InstName::Brx);
    EXPECT_EQ(brx->GetLastOp().Address, 0x78u);
    // Each target is the table entry plus 0x80, the address after the Brx at 0x78: 0x08 gives 0x88
    // and 0x48 gives 0xC8.
    EXPECT_EQ(Addresses(brx->Successors()), (Addrs{0x88, 0x98, 0xB0, 0xC8}));

    Block* join = BlockAt(main, 0xD0);
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(Addresses(join->Predecessors()), (Addrs{0x88, 0x98, 0xB0, 0xC8}));
    EXPECT_EQ(Addresses(main->Blocks()), (Addrs{0x00, 0x88, 0x98, 0xB0, 0xC8, 0xD0}));
}

TEST(DecoderProgramTest, LoopWithBreakAndNestedSyncOfAssembledProgram) {
    DecodeFixture f;
    auto program = f.Decode(ReadProgram("cs_loops.bin"));
    const auto* main = program->MainFunction();

    // 0x90 PBK 0x118; 0x98 loop head (back branch from 0x110); 0xA8 @P0 BRK.
    Block* head = BlockAt(main, 0x98);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetLastOp().Name, InstName::Brk);
    ASSERT_EQ(head->SyncTargets().size(), 1u);
    EXPECT_EQ(head->SyncTargets().at(0).first, 0x90u);
    // The break is predicated, so the block has two ways out: the next instruction at 0xB0 and the
    // target pushed by the PBK.
    EXPECT_EQ(Addresses(head->Successors()), (Addrs{0xB0, 0x118}));

    // 0xB0 SSY 0x108, then two paths that each end in SYNC.
    Block* ssy = BlockAt(main, 0xB0);
    ASSERT_EQ(ssy->PushOpCodes().size(), 1u);
    const auto* push = ssy->PushOpCodes()[0];
    // One consumer for each block that ends in SYNC; the loop below checks the link from the other
    // side as well.
    ASSERT_EQ(push->Consumers.size(), 2u);
    for (std::uint64_t address : {0xD0u, 0xE8u}) {
        Block* sync = BlockAt(main, address);
        ASSERT_NE(sync, nullptr) << address;
        EXPECT_EQ(sync->GetLastOp().Name, InstName::Sync);
        ASSERT_EQ(sync->SyncTargets().size(), 1u);
        EXPECT_EQ(sync->SyncTargets().at(0).first, 0xB0u);
        EXPECT_EQ(sync->SyncTargets().at(0).second.PushOpId, 0);
        EXPECT_NE(push->Consumers.find(sync), nullptr);
        EXPECT_EQ(Addresses(sync->Successors()), (Addrs{0x108}));
    }
}

TEST(DecoderProgramTest, CallsOfAssembledProgram) {
    DecodeFixture f;
    auto program = f.Decode(ReadProgram("cs_call.bin"));

    ASSERT_EQ(program->Functions().size(), 3u);
    EXPECT_EQ(program->Functions()[1]->Address(), 0xF8u);
    EXPECT_EQ(program->Functions()[2]->Address(), 0x118u);
    // Both callees are reached from the main function alone, so neither may list the other as a
    // caller.
    for (const auto* function : program->Functions()) {
        if (function != program->MainFunction()) {
            EXPECT_EQ(function->Callers().size(), 1u);
            EXPECT_TRUE(function->Callers().contains(program->MainFunction()));
        }
    }
    EXPECT_EQ(Addresses(program->MainFunction()->Blocks()), (Addrs{0x00, 0x60, 0x80, 0xB0}));
    EXPECT_EQ(Addresses(program->Functions()[2]->Blocks()), (Addrs{0x118, 0x130, 0x148}));
}

} // namespace
