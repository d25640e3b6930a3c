/*
 * Builds shader instruction words for moves, selects, predicate transfers and special-register
 * reads, then checks what they translate to and what they compute. Each builder writes operand
 * values into bit fields of an opcode pattern. A test passes the words either to RunWords, with a
 * callback that prepares the machine, or to a Program, whose text lines are compared or which is
 * run on a Machine. Stage, subgroup size and topology are set on the Program before Emit, and
 * inputs and registers on the Machine before Run. Expected values come from literals or from bit
 * arithmetic in the test itself.
 */
#include "FlowMemoryHarness.h"

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace FlowMemoryTest;
using Shader::ShaderStage;
using Shader::IR::IoVariable;
using Strings = std::vector<std::string>;

// The ordinary moves, which write every lane of a quad (lane mask 0xF).
Word MovR(int rd, int rb) {
    // Set takes a bit position, a width and a value. Tests that need another lane mask call
    // Set(39, 4, ...) again on the returned word, so a second Set on a field has to replace the
    // first value, not add to it.
    return Inst("0101110010011x").Set(0, 8, rd).Set(20, 8, rb).Set(39, 4, 0xF);
}

// The 20-bit immediate is split: bits 0 to 18 go to bit 20 onwards and bit 19 goes to bit 56. So
// 0xFFFFF sets bit 56, while 0x7FFFF fills just the lower field and leaves it clear.
Word MovI(int rd, std::uint32_t imm20) {
    return Inst("0011100x10011x").Set(0, 8, rd).Set(20, 19, imm20).Set(56, 1, imm20 >> 19).Set(39, 4, 0xF);
}

// The offset counts 32-bit words, not bytes: MovC(7, 3, 16) reads cb3[16].
Word MovC(int rd, int slot, int wordOffset) {
    return Inst("0100110010011x").Set(0, 8, rd).Set(20, 14, wordOffset).Set(34, 5, slot).Set(39, 4, 0xF);
}

// Selects ra when the predicate holds and rb otherwise; bit 42 inverts the predicate. Index 7 is
// the constant true predicate, so without inversion it picks ra.
Word SelR(int rd, int ra, int rb, int pred, bool inverted) {
    return Inst("0101110010100x").Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb).Set(39, 3, pred).SetBit(42, inverted);
}

Word SelI(int rd, int ra, std::uint32_t imm20, int pred) {
    return Inst("0011100x10100x")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 19, imm20)
        .Set(56, 1, imm20 >> 19)
        .Set(39, 3, pred);
}

// There is no destination register, because the result goes to the predicates or, with ccpr set,
// to the condition flags. byteSel is the byte index 0 to 3 within ra.
Word R2pR(int ra, int rb, int byteSel, bool ccpr) {
    return Inst("0101110011110x").Set(8, 8, ra).Set(20, 8, rb).SetBit(40, ccpr).Set(41, 2, byteSel);
}

// Here ra supplies the bits that are kept and rb holds the mask; byteSel names the byte of the
// result that receives the predicates or flags.
Word P2rR(int rd, int ra, int rb, int byteSel, bool ccpr) {
    return Inst("0101110011101x").Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb).SetBit(40, ccpr).Set(41, 2, byteSel);
}

Word P2rI(int rd, int ra, std::uint32_t imm20, int byteSel) {
    return Inst("0011100x11101x")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 19, imm20)
        .Set(56, 1, imm20 >> 19)
        .Set(41, 2, byteSel);
}

Word S2r(int rd, int sreg) {
    return Inst("1111000011001x").Set(0, 8, rd).Set(20, 8, sreg);
}

TEST(MoveTest, MovesCopyRegistersAndZeroExtendedImmediates) {
    // The last two moves target register 255 and must leave no write behind. Register 6 starts as
    // all ones, so the zero expected there proves that reading register 255 really stored a zero.
    WordsRun run = RunWords({MovR(1, 2), MovI(3, 0xFFFFF), MovI(4, 0x7FFFF), Mov32i(5, 0xCAFEBABE), MovR(6, 255),
                             MovR(255, 9), Mov32i(255, 7)},
                            [](Machine& m) {
                                m.SetGpr(2, 0x12345678u);
                                m.SetGpr(6, 0xFFFFFFFFu);
                                m.SetGpr(9, 0xAAAAAAAAu);
                            });
    EXPECT_EQ(run.State.Gpr[1], 0x12345678u);
    EXPECT_EQ(run.State.Gpr[3], 0x000FFFFFu); // bit 56 is bit 19 of a positive value
    EXPECT_EQ(run.State.Gpr[4], 0x0007FFFFu);
    EXPECT_EQ(run.State.Gpr[5], 0xCAFEBABEu);
    EXPECT_EQ(run.State.Gpr[6], 0u);
    EXPECT_FALSE(run.State.WasWritten(Shader::IR::RegisterType::Gpr, 255));
}

TEST(MoveTest, MovToTheZeroRegisterAppendsNothingAndMovCCopiesTheConstantBufferWord) {
    Program program;
    // The move to register 255 comes first, so if it produced an operation, an extra line would
    // show up between the label and the copy to r7.
    program.Emit({MovR(255, 3), MovC(7, 3, 16), Exit()});
    EXPECT_EQ(program.Lines(), (Strings{"L0 = MarkLabel", "r7 = Copy cb3[16]", "Return"}));
}

TEST(MoveTest, SelPicksAByThePredicateAndSignExtendsItsImmediate) {
    for (bool p0 : {false, true}) {
        SCOPED_TRACE(p0);
        WordsRun run =
            RunWords({SelR(3, 1, 2, 0, false), SelR(4, 1, 2, 0, true), SelI(5, 1, 0xFFFFF, 0), SelR(6, 1, 2, 7, false)},
                     [&](Machine& m) {
                         m.SetGpr(1, 11);
                         m.SetGpr(2, 22);
                         m.SetPredicate(0, p0);
                     });
        EXPECT_EQ(run.State.Gpr[3], p0 ? 11u : 22u);
        EXPECT_EQ(run.State.Gpr[4], p0 ? 22u : 11u);
        // The same immediate bits that MOV zero-extends to 0x000FFFFF become 0xFFFFFFFF here,
        // since SEL treats bit 19 as a sign.
        EXPECT_EQ(run.State.Gpr[5], p0 ? 11u : 0xFFFFFFFFu);
        EXPECT_EQ(run.State.Gpr[6], 11u);
    }
}

// Predicates (or flags) before and after R2P and P2R, against a bit-level model.
struct R2pCase {
    // R2P reads its bits from this value; P2R uses it as the register into which bits are merged.
    std::uint32_t Value;
    // Bits beyond the available targets have no effect. R2P looks at the low 7 bits, or the low 4
    // for flags, and P2R at the low 8.
    std::uint32_t Mask;
    int ByteSel;
    bool Ccpr;
};

TEST(MoveTest, R2pCopiesTheMaskedBitsOfOneByteIntoPredicatesOrFlags) {
    const std::uint32_t initial = 0x5A; // targets 1, 3, 4, 6 set beforehand
    const R2pCase cases[] = {
        {0xFFFFFFFF, 0x7F, 0, false}, {0x00000000, 0x7F, 0, false}, {0x12345678, 0xFFFFFFFF, 0, false},
        {0x12345678, 0x55, 1, false}, {0x80A5C300, 0x0F, 2, false}, {0xA5000000, 0xFF, 3, false},
        {0x12345678, 0x00, 0, false}, {0x0000000F, 0xFF, 0, true},  {0x00000A00, 0xFFFFFFF6, 1, true},
        {0xF0000000, 0x0C, 3, true},
    };
    for (const R2pCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Value << " mask " << c.Mask << " byte " << c.ByteSel
                                        << (c.Ccpr ? " cc" : ""));
        WordsRun run = RunWords({R2pR(1, 2, c.ByteSel, c.Ccpr)}, [&](Machine& m) {
            m.SetGpr(1, c.Value);
            m.SetGpr(2, c.Mask);
            // Predicates and flags start from the same pattern, so a target outside the mask can
            // be recognised by its old value. There are four flags, hence the inner bound.
            for (int i = 0; i < 7; i++) {
                m.SetPredicate(i, (initial >> i) & 1);
                if (i < 4) {
                    m.SetFlag(i, (initial >> i) & 1);
                }
            }
        });
        const int count = c.Ccpr ? 4 : 7;
        for (int i = 0; i < 7; i++) {
            // With value 0x12345678, mask 0x55 and byte 1, the source byte is 0x56. Targets 0, 2,
            // 4 and 6 become 0, 1, 1 and 1, while 1, 3 and 5 keep their initial 1, 1 and 0.
            bool written = i < count && ((c.Mask >> i) & 1);
            bool expected = written ? (c.Value >> (8 * c.ByteSel + i)) & 1 : (initial >> i) & 1;
            // In flag mode the first four targets are flags, and indices 4 to 6 fall back to
            // predicates, which must still hold their initial values.
            EXPECT_EQ(c.Ccpr ? (i < 4 ? run.State.Flag(i) : run.State.Predicate(i)) : run.State.Predicate(i), expected)
                << "target " << i;
            // Writing flags must not spill into the predicates with the same index.
            if (c.Ccpr && i < 4) {
                EXPECT_EQ(run.State.Predicate(i), ((initial >> i) & 1) != 0) << "predicate " << i;
            }
        }
        // Predicate 7 is never a target.
        EXPECT_FALSE(run.State.WasWritten(Shader::IR::RegisterType::Predicate, 7));
    }
}

TEST(MoveTest, R2pWithAZeroMaskStillSelectsEveryTargetOntoItself) {
    WordsRun run = RunWords({Inst("0011100x11110x").Set(8, 8, 1).Set(20, 19, 0)});
    std::size_t selects = 0;
    for (const std::string& line : run.Lines) {
        // The comparison adds 1 for each line that mentions a select, so this counts lines, not
        // occurrences.
        selects += line.find("ConditionalSelect") != std::string::npos;
    }
    // One select for each of predicates 0 to 6: a zero immediate mask is not folded away. An
    // optimisation that drops these selects would have to change this count.
    EXPECT_EQ(selects, 7u);
}

TEST(MoveTest, P2rMergesThePredicatesUnderTheMaskIntoTheSelectedByte) {
    const std::uint32_t predicates = 0x35; // predicates (or flags) 0, 2, 4, 5
    const R2pCase cases[] = {
        {0xFFFFFFFF, 0xFF, 1, false},  {0x00000000, 0xFF, 0, false}, {0x12345678, 0x0F, 2, false},
        {0xDEADBEEF, 0x1FF, 3, false}, {0xDEADBEEF, 0x00, 0, false}, {0x00000000, 0xFF, 0, true},
        {0xFFFFFFFF, 0x06, 1, true},
    };
    for (const R2pCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Value << " mask " << c.Mask << " byte " << c.ByteSel
                                        << (c.Ccpr ? " cc" : ""));
        WordsRun run = RunWords({P2rR(3, 1, 2, c.ByteSel, c.Ccpr)}, [&](Machine& m) {
            m.SetGpr(1, c.Value);
            m.SetGpr(2, c.Mask);
            for (int i = 0; i < 7; i++) {
                // Just the source under test is filled in. In flag mode the predicates are left
                // alone, so reading them by mistake would give a different result.
                if (c.Ccpr && i < 4) {
                    m.SetFlag(i, (predicates >> i) & 1);
                } else if (!c.Ccpr) {
                    m.SetPredicate(i, (predicates >> i) & 1);
                }
            }
        });
        const int count = c.Ccpr ? 4 : 7;
        // Bits with no predicate or flag behind them count as 0, and a mask bit there clears the
        // result. For value 0x12345678, mask 0x0F and byte 2, bits is 0x350000 and mask is
        // 0x0F0000, which gives 0x12355678.
        const std::uint32_t bits = (predicates & ((1u << count) - 1)) << (8 * c.ByteSel);
        const std::uint32_t mask = (c.Mask & 0xFF) << (8 * c.ByteSel);
        EXPECT_EQ(run.State.Gpr[3], (c.Value & ~mask) | (bits & mask));
    }
}

TEST(MoveTest, P2rImmediateMaskWithByteOneReplacesBitsEightToFifteen) {
    // Both immediates share the low byte 0xFF, so the two results must be equal even though the
    // first one also has bit 19 set.
    WordsRun run = RunWords({P2rI(2, 1, 0xFFFFF, 1), P2rI(3, 1, 0x0FF, 1)}, [](Machine& m) {
        m.SetGpr(1, 0xFFFFFFFFu);
        m.SetPredicate(0, true);
        m.SetPredicate(6, true);
    });
    // Predicates 0 and 6 set, 1 to 5 clear; bit 15 has no predicate and becomes 0. The immediate
    // is unsigned and only its low 8 bits count.
    EXPECT_EQ(run.State.Gpr[2], 0xFFFF41FFu);
    EXPECT_EQ(run.State.Gpr[3], 0xFFFF41FFu);
}

// Runs one S2R in a program of the given stage with the inputs and subgroup size set.
std::uint32_t ReadSpecialRegister(int sreg, ShaderStage stage = ShaderStage::Compute, std::int32_t subgroupSize = 32,
                                  std::uint32_t laneId = 5) {
    Program program;
    // These settings have to precede Emit, because the translation itself asks for the host
    // subgroup size.
    program.Stage = stage;
    program.Accessor.HostSubgroupSize = subgroupSize;
    program.Accessor.GraphicsState.Topology = Shader::InputTopology::Triangles;
    program.Emit({S2r(1, sreg), Exit()});
    Machine machine;
    // An input is keyed by the variable's number followed by its indices, so component 1 of
    // ThreadId is stored under {ThreadId, 1}. An input without indices has the number alone as its
    // key.
    auto input = [&](IoVariable variable, std::vector<std::uint32_t> index, std::uint32_t value) {
        index.insert(index.begin(), static_cast<std::uint32_t>(variable));
        machine.Inputs[index] = value;
    };
    // The components differ from one another, so a swapped axis changes the result.
    input(IoVariable::ThreadId, {0}, 3);
    input(IoVariable::ThreadId, {1}, 2);
    input(IoVariable::ThreadId, {2}, 1);
    input(IoVariable::CtaId, {0}, 40);
    input(IoVariable::CtaId, {1}, 41);
    input(IoVariable::CtaId, {2}, 42);
    input(IoVariable::InvocationId, {}, 2);
    input(IoVariable::ThreadKill, {}, 0xFFFFFFFFu);
    input(IoVariable::PatchVertices, {}, 4);
    input(IoVariable::SubgroupLaneId, {}, laneId);
    const IoVariable masks[] = {IoVariable::SubgroupEqMask, IoVariable::SubgroupLtMask, IoVariable::SubgroupLeMask,
                                IoVariable::SubgroupGtMask, IoVariable::SubgroupGeMask};
    for (std::uint32_t m = 0; m < 5; m++) {
        for (std::uint32_t word = 0; word < 4; word++) {
            // The value encodes its own origin: mask 2, word 1 holds 0x3001. A read of the wrong
            // mask or the wrong word is therefore visible in the result.
            input(masks[m], {word}, 0x1000u * (m + 1) + word);
        }
    }
    program.Run(machine);
    return machine.Gpr[1];
}

TEST(MoveTest, SpecialRegistersReadThreadCoordinatesAndConstants) {
    struct Case {
        int SReg;
        ShaderStage Stage;
        std::uint32_t Expected;
    };
    // Register 32 packs the thread coordinates 3, 2 and 1 at bits 0, 16 and 26, giving 0x04020003.
    // Register 29 carries a vertex count in its upper half: 4 from PatchVertices in the
    // tessellation stages, 3 in the vertex and geometry stages, and 0 elsewhere in this table.
    // Register 19 returns the ThreadKill input in a fragment program but 0 in a compute one,
    // although the input is set for both.
    const Case cases[] = {
        {17, ShaderStage::TessellationControl, 2},
        {18, ShaderStage::Compute, 0x3F800000},
        {19, ShaderStage::Fragment, 0xFFFFFFFF},
        {19, ShaderStage::Compute, 0},
        {29, ShaderStage::Compute, 0},
        {29, ShaderStage::Fragment, 0},
        {29, ShaderStage::TessellationControl, 4u << 16},
        {29, ShaderStage::TessellationEvaluation, 4u << 16},
        {29, ShaderStage::Geometry, 3u << 16},
        {29, ShaderStage::Vertex, 3u << 16},
        {32, ShaderStage::Compute, 3u + (2u << 16) + (1u << 26)},
        {33, ShaderStage::Compute, 3},
        {34, ShaderStage::Compute, 2},
        {35, ShaderStage::Compute, 1},
        {36, ShaderStage::Compute, 0},
        {37, ShaderStage::Compute, 40},
        {38, ShaderStage::Compute, 41},
        {39, ShaderStage::Compute, 42},
        {80, ShaderStage::Compute, 0},
        {255, ShaderStage::Compute, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S2R " << c.SReg << " in stage " << static_cast<int>(c.Stage));
        EXPECT_EQ(ReadSpecialRegister(c.SReg, c.Stage), c.Expected);
    }
}

TEST(MoveTest, LaneIdAndSubgroupMasksNarrowWideHostSubgroupsToTheCurrentWarp) {
    for (std::int32_t size : {8, 16, 32, 64, 128}) {
        for (std::uint32_t lane : {0u, 5u, 31u, 32u, 37u, 63u, 64u, 101u, 127u}) {
            // A lane index must be below the subgroup size, so combinations that cannot occur are
            // skipped.
            if (lane >= static_cast<std::uint32_t>(size)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "subgroup " << size << " lane " << lane);
            // A warp has 32 lanes, so wider hosts hold several warps and each uses its own mask
            // word. Host lane 101 of 128 lies in word 3 (101 >> 5) and reads lane id 5 (101 & 31).
            const std::uint32_t word = size <= 32 ? 0 : lane >> 5;
            EXPECT_EQ(ReadSpecialRegister(0, ShaderStage::Compute, size, lane), size <= 32 ? lane : lane & 31);
            for (std::uint32_t m = 0; m < 5; m++) {
                // Registers 56 to 60 follow the order of the masks array in ReadSpecialRegister;
                // the two must stay in step.
                EXPECT_EQ(ReadSpecialRegister(56 + static_cast<int>(m), ShaderStage::Compute, size, lane),
                          0x1000u * (m + 1) + word)
                    << "mask " << m;
            }
        }
    }
}

// A MOV with a lane mask other than 0xF writes only the lanes of each 2x2 quad whose bit is set
// (the quad lane is the subgroup lane & 3) and leaves Rd in the others. The first two words are the
// compiler's, from its per-lane gradient loop: MOV R18, R0, 0x1 and MOV R10, R0, 0x2.
TEST(MoveTest, LaneMasksWriteOnlyTheirQuadLanes) {
    struct Case {
        const char* Name;
        Word Mov;
        int Rd;
        // What Rd holds in a lane that the mask enables.
        std::uint32_t Moved;
        std::uint32_t Lanes;
    };
    // In the first raw word the low byte 0x12 is register 18 and bit 39 is set, which is lane mask
    // 0x1. MOV32I has its mask at bit 12 instead of bit 39, so its cases override another field.
    const Case cases[] = {
        {"MOV R18, R0, 0x1", Word(0x5C98008000070012ull), 18, 0xA0A0A0A0u, 0x1},
        {"MOV R10, R0, 0x2", Word(0x5C9801000007000Aull), 10, 0xA0A0A0A0u, 0x2},
        {"MOV R 0x4", MovR(5, 0).Set(39, 4, 0x4), 5, 0xA0A0A0A0u, 0x4},
        {"MOV I 0x8", MovI(5, 0xFFFFF).Set(39, 4, 0x8), 5, 0xFFFFFu, 0x8},
        {"MOV C 0x6", MovC(7, 3, 16).Set(39, 4, 0x6), 7, 0xC0FFEEu, 0x6},
        {"MOV32I 0x9", Mov32i(5, 0xCAFEBABE).Set(12, 4, 0x9), 5, 0xCAFEBABEu, 0x9},
        {"MOV32I 0xE", Mov32i(5, 0xCAFEBABE).Set(12, 4, 0xE), 5, 0xCAFEBABEu, 0xE},
        {"MOV R 0x0 writes no lane", MovR(5, 0).Set(39, 4, 0x0), 5, 0xA0A0A0A0u, 0x0},
        {"MOV R 0xF writes every lane", MovR(5, 0).Set(39, 4, 0xF), 5, 0xA0A0A0A0u, 0xF},
    };
    // Differs from each Moved value in the table, so a skipped lane cannot be mistaken for a
    // written one.
    constexpr std::uint32_t Kept = 0x5EED5EEDu;
    for (const Case& c : cases) {
        Program program;
        program.Accessor.HostSubgroupSize = 64;
        // The program is translated once and then run for each lane on a fresh Machine, so the
        // lane test has to happen when the code runs, not during translation.
        program.Emit({c.Mov, Exit()});
        // Lanes past the first quad and past the first warp of a wide host keep their quad lane.
        for (std::uint32_t lane : {0u, 1u, 2u, 3u, 6u, 13u, 33u, 63u}) {
            SCOPED_TRACE(testing::Message() << c.Name << " in lane " << lane);
            Machine machine;
            machine.Inputs[{static_cast<std::uint32_t>(IoVariable::SubgroupLaneId)}] = lane;
            machine.ConstantBuffers[{3, 16}] = 0xC0FFEEu;
            machine.SetGpr(0, 0xA0A0A0A0u);
            machine.SetGpr(c.Rd, Kept);
            program.Run(machine);
            // Lane 33 is quad lane 1, so mask 0x6 writes it; lane 63 is quad lane 3, which the
            // same mask leaves at Kept.
            EXPECT_EQ(machine.Gpr[static_cast<std::size_t>(c.Rd)], ((c.Lanes >> (lane & 3)) & 1) != 0 ? c.Moved : Kept);
        }
    }
}

TEST(MoveTest, SubgroupSizeIsAskedOncePerLaneOrMaskRead) {
    Program program;
    program.Accessor.HostSubgroupSize = 64;
    program.Emit({S2r(1, 0), S2r(2, 57), S2r(3, 33), Exit()});
    // Three registers are read but just two questions are asked: the lane id and the mask need the
    // size, the thread coordinate does not.
    EXPECT_EQ(program.Accessor.CountQuestions("QueryHostSubgroupSize"), 2u);
    // With 64 lanes the mask word is chosen by bit 5 of the host lane, in this order.
    Strings lines = program.Lines();
    // ConditionalSelect yields its second operand when the condition is nonzero, so %4, word 1, is
    // chosen for host lanes 32 to 63. Both words are loaded before the choice, and the lane id is
    // loaded again for the second instruction.
    Strings expected = {
        "%0 = Load<Input> 0x1C",    "%1 = BitwiseAnd %0, 0x1F",          "r1 = Copy %1",
        "%2 = Load<Input> 0x1C",    "%3 = Load<Input> 0x1E, 0x0",        "%4 = Load<Input> 0x1E, 0x1",
        "%5 = BitwiseAnd %2, 0x20", "%6 = ConditionalSelect %5, %4, %3", "r2 = Copy %6",
    };
    // The extra one is the label line at index 0, which the comparison skips. This has to be an
    // ASSERT, as the iterators below would run past the end of a shorter list.
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
}

} // namespace
