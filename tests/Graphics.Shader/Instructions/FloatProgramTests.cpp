// One program with every form of the floating-point, half-precision, double-precision, conversion
// and multi-function instructions, translated and validated.
#include "FloatEmitTestSupport.h"
#include "RecordedProgram.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace FloatEmitTest;

// Every form of every instruction of these families in one compute program, each result stored
// to shared memory, so that the whole pipeline down to SPIR-V sees every operation they emit.
TEST(FloatFormsProgramTest, EveryFormTranslatesToAValidModule) {
    // Register numbers. A double takes two registers in a row, so Pair covers 6 and 7 and PairB
    // covers 8 and 9. Register 12 and those from 20 up receive results, so a new source must stay
    // clear of them.
    constexpr int A = 1, Bn = 2, Cn = 3, Tid = 4, Pair = 6, PairB = 8;
    // A destination of 0 is a placeholder that the emitting loop replaces with a register of its
    // own. Forms with a double result name Pair as their destination instead, so they overwrite
    // it: a later form that reads Pair works on the previous double result, and the order of the
    // list decides what it gets. Ffma32i takes the old value of its destination as the addend,
    // which here is the register that the loop picks.
    const std::vector<Word> forms = {
        R(Pattern::FaddR, 0, A, Bn).SetBit(45, true).SetBit(46, true).SetBit(50, true).SetBit(47, true),
        I(Pattern::FaddI, 0, A, 0x3F800).SetBit(48, true).SetBit(49, true),
        C(Pattern::FaddC, 0, A, 0, 3),
        I32(Pattern::Fadd32i, 0, A, 0x40490FDBu).SetBit(52, true).SetBit(57, true),
        R(Pattern::FfmaR, 0, A, Bn).Set(39, 8, Cn).SetBit(48, true).SetBit(49, true).SetBit(50, true),
        I(Pattern::FfmaI, 0, A, 0x40000).Set(39, 8, Cn).SetBit(47, true),
        C(Pattern::FfmaC, 0, A, 0, 3).Set(39, 8, Cn),
        C(Pattern::FfmaRc, 0, A, 0, 3).Set(39, 8, Cn).SetBit(49, true),
        I32(Pattern::Ffma32i, 0, A, 0x3F000000u).SetBit(55, true).SetBit(56, true),
        R(Pattern::FmulR, 0, A, Bn).Set(41, 3, 1).SetBit(48, true).SetBit(47, true),
        I(Pattern::FmulI, 0, A, 0x40400).Set(41, 3, 5).SetBit(50, true),
        C(Pattern::FmulC, 0, A, 0, 3).Set(41, 3, 3),
        I32(Pattern::Fmul32i, 0, A, 0x3E800000u).SetBit(55, true),
        R(Pattern::DaddR, Pair, Pair, PairB).SetBit(46, true).SetBit(45, true).SetBit(47, true),
        I(Pattern::DaddI, Pair, Pair, 0x3FF00).SetBit(48, true),
        C(Pattern::DaddC, Pair, Pair, 0, 4).SetBit(49, true),
        R(Pattern::DfmaR, Pair, Pair, PairB).Set(39, 8, PairB).SetBit(48, true).SetBit(47, true),
        I(Pattern::DfmaI, Pair, Pair, 0x40000).Set(39, 8, PairB).SetBit(49, true),
        C(Pattern::DfmaC, Pair, Pair, 0, 4).Set(39, 8, PairB),
        C(Pattern::DfmaRc, Pair, Pair, 0, 4).Set(39, 8, PairB),
        R(Pattern::DmulR, Pair, Pair, PairB).SetBit(48, true).SetBit(47, true),
        I(Pattern::DmulI, Pair, Pair, 0x40000),
        C(Pattern::DmulC, Pair, Pair, 0, 4),
        R(Pattern::Hadd2R, 0, A, Bn).Set(47, 2, 2).Set(28, 2, 3).Set(49, 2, 2).SetBit(30, true).SetBit(32, true),
        Op(Pattern::Hadd2I).Set(8, 8, A).Set(20, 10, 0x0F0).Set(30, 9, 0x0F0).SetBit(56, true).Set(49, 2, 1),
        C(Pattern::Hadd2C, 0, A, 0, 3).SetBit(54, true).SetBit(56, true).Set(49, 2, 3),
        I32(Pattern::Hadd232i, 0, A, 0x3C00BC00u).SetBit(52, true).SetBit(56, true),
        R(Pattern::Hmul2R, 0, A, Bn).SetBit(44, true).SetBit(31, true),
        Op(Pattern::Hmul2I).Set(8, 8, A).Set(20, 10, 0x100).Set(30, 9, 0x0F0),
        C(Pattern::Hmul2C, 0, A, 0, 3).SetBit(43, true),
        I32(Pattern::Hmul232i, 0, A, 0x40004000u),
        R(Pattern::Hfma2R, 0, A, Bn).Set(39, 8, Cn).Set(35, 2, 1).SetBit(30, true).SetBit(31, true),
        Op(Pattern::Hfma2I).Set(8, 8, A).Set(20, 10, 0x0F0).Set(39, 8, Cn).SetBit(51, true),
        C(Pattern::Hfma2C, 0, A, 0, 3).Set(39, 8, Cn).SetBit(56, true),
        C(Pattern::Hfma2Rc, 0, A, 0, 3).Set(39, 8, Cn).Set(53, 2, 2),
        I32(Pattern::Hfma232i, 0, A, 0x3C003C00u),
        R(Pattern::FcmpR, 0, A, Bn).Set(39, 8, Cn).Set(48, 4, 6),
        I(Pattern::FcmpI, 0, A, 0x3F800).Set(39, 8, Cn).Set(48, 4, 13),
        C(Pattern::FcmpC, 0, A, 0, 3).Set(39, 8, Cn).Set(48, 4, 7),
        C(Pattern::FcmpRc, 0, A, 0, 3).Set(39, 8, Cn).Set(48, 4, 8),
        R(Pattern::FsetR, 0, A, Bn).Set(48, 4, 1).Set(39, 3, PT).SetBit(52, true).SetBit(47, true),
        I(Pattern::FsetI, 0, A, 0x3F800).Set(48, 4, 10).Set(39, 3, 0).Set(45, 2, 1).SetBit(47, true),
        C(Pattern::FsetC, 0, A, 0, 3).Set(48, 4, 7).Set(39, 3, PT).Set(45, 2, 2),
        R(Pattern::DsetR, 0, Pair, PairB).Set(48, 4, 3).Set(39, 3, PT).SetBit(52, true).SetBit(47, true),
        I(Pattern::DsetI, 0, Pair, 0x3FF00).Set(48, 4, 12).Set(39, 3, PT),
        C(Pattern::DsetC, 0, Pair, 0, 4).Set(48, 4, 5).Set(39, 3, PT).SetBit(47, true),
        R(Pattern::Hset2R, 0, A, Bn).Set(35, 4, 1).Set(39, 3, PT).SetBit(49, true),
        Op(Pattern::Hset2I).Set(8, 8, A).Set(20, 10, 0x0F0).Set(49, 4, 9).Set(39, 3, PT),
        C(Pattern::Hset2C, 0, A, 0, 3).Set(49, 4, 2).Set(39, 3, PT).SetBit(53, true),
        R(Pattern::FmnmxR, 0, A, Bn).Set(39, 3, 0).SetBit(47, true),
        I(Pattern::FmnmxI, 0, A, 0x3F800).Set(39, 3, PT).SetBit(42, true),
        C(Pattern::FmnmxC, 0, A, 0, 3).Set(39, 3, PT),
        R(Pattern::DmnmxR, Pair, Pair, PairB).Set(39, 3, 0).SetBit(47, true),
        I(Pattern::DmnmxI, Pair, Pair, 0x3FF00).Set(39, 3, PT),
        C(Pattern::DmnmxC, Pair, Pair, 0, 4).Set(39, 3, PT).SetBit(42, true),
        R(Pattern::F2fR, 0, 0, Bn).Set(8, 2, 2).Set(10, 2, 2).Set(39, 2, 1).SetBit(42, true).SetBit(50, true),
        R(Pattern::F2fR, 0, 0, Bn).Set(8, 2, 1).Set(10, 2, 2),
        R(Pattern::F2fR, 0, 0, Bn).Set(8, 2, 2).Set(10, 2, 1).SetBit(41, true),
        R(Pattern::F2fR, Pair, 0, Bn).Set(8, 2, 3).Set(10, 2, 2),
        R(Pattern::F2fR, 0, 0, Pair).Set(8, 2, 2).Set(10, 2, 3),
        R(Pattern::F2fR, 0, 0, Pair).Set(8, 2, 1).Set(10, 2, 3),
        I(Pattern::F2fI, 0, 0, 0x3FC00).Set(8, 2, 2).Set(10, 2, 2).Set(39, 2, 3).SetBit(42, true),
        C(Pattern::F2fC, Pair, 0, 0, 4).Set(8, 2, 3).Set(10, 2, 3).Set(39, 2, 0).SetBit(42, true),
        R(Pattern::F2iR, 0, 0, Bn).Set(8, 2, 2).SetBit(12, true).Set(10, 2, 2).Set(39, 2, 3),
        R(Pattern::F2iR, 0, 0, Bn).Set(8, 2, 1).Set(10, 2, 2).Set(39, 2, 1),
        R(Pattern::F2iR, 0, 0, Pair).Set(8, 2, 1).SetBit(12, true).Set(10, 2, 3).Set(39, 2, 2),
        I(Pattern::F2iI, 0, 0, 0x3FC00).Set(8, 2, 2).Set(10, 2, 2),
        C(Pattern::F2iC, 0, 0, 0, 3).Set(8, 2, 2).Set(10, 2, 1).SetBit(41, true),
        R(Pattern::I2fR, 0, 0, Bn).Set(8, 2, 2).Set(10, 2, 1).SetBit(13, true).Set(41, 2, 2),
        R(Pattern::I2fR, Pair, 0, Bn).Set(8, 2, 3).Set(10, 2, 2).SetBit(45, true),
        I(Pattern::I2fI, 0, 0, 77).Set(8, 2, 1).Set(10, 2, 2),
        C(Pattern::I2fC, 0, 0, 0, 3).Set(8, 2, 2).Set(10, 2, 0).Set(41, 2, 3).SetBit(49, true),
        R(Pattern::I2iR, 0, 0, Bn).Set(8, 2, 0).Set(10, 2, 2).SetBit(13, true).SetBit(50, true).SetBit(47, true),
        R(Pattern::I2iR, 0, 0, Bn).Set(8, 2, 2).SetBit(12, true).Set(10, 2, 0).SetBit(13, true).Set(41, 2, 1),
        I(Pattern::I2iI, 0, 0, -300).Set(8, 2, 1).Set(10, 2, 2).SetBit(12, true).SetBit(50, true),
        C(Pattern::I2iC, 0, 0, 0, 3).Set(8, 2, 2).Set(10, 2, 1).Set(41, 2, 2).SetBit(45, true),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 0),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 1).SetBit(46, true),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 2).SetBit(50, true),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 3).SetBit(46, true),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 4).SetBit(48, true),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 5),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 6),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 7),
        Op(Pattern::Mufu).Set(8, 8, A).Set(20, 4, 8),
        R(Pattern::RroR, 0, 0, Bn).SetBit(39, true).SetBit(45, true),
        I(Pattern::RroI, 0, 0, 0x3F800).SetBit(49, true),
        C(Pattern::RroC, 0, 0, 0, 3),
    };
    // Predicate-writing forms; SEL turns each predicate into a stored value.
    const std::vector<Word> predicateForms = {
        R(Pattern::FsetpR, 0, A, Bn).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 9).Set(39, 3, PT).SetBit(7, true),
        I(Pattern::FsetpI, 0, A, 0x3F800).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 8).Set(39, 3, 0).SetBit(6, true),
        C(Pattern::FsetpC, 0, A, 0, 3).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 15).Set(39, 3, PT).Set(45, 2, 2),
        R(Pattern::DsetpR, 0, Pair, PairB).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 11).Set(39, 3, PT),
        I(Pattern::DsetpI, 0, Pair, 0x3FF00).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 2).Set(39, 3, PT),
        C(Pattern::DsetpC, 0, Pair, 0, 4).Set(3, 3, 1).Set(0, 3, 2).Set(48, 4, 7).Set(39, 3, PT),
        R(Pattern::Hsetp2R, 0, A, Bn).Set(3, 3, 1).Set(0, 3, 2).Set(35, 4, 3).Set(39, 3, PT).SetBit(49, true),
        Op(Pattern::Hsetp2I).Set(8, 8, A).Set(20, 10, 0x0F0).Set(3, 3, 1).Set(0, 3, 2).Set(49, 4, 4).Set(39, 3, PT),
        C(Pattern::Hsetp2C, 0, A, 0, 3).Set(3, 3, 1).Set(0, 3, 2).Set(49, 4, 14).Set(39, 3, PT).SetBit(54, true),
    };

    // The sources are loaded first, because the forms read registers 1 to 3 and 6 to 9. The
    // register forms follow with their stores, then the predicate forms with their selects.
    TestKit::MaxwellCode code;
    // Sources that nothing can fold: the thread id and constant-buffer words.
    code.Add(Op("1111000011001x").Set(0, 8, Tid).Set(20, 8, 0x21));
    // Both halves of the double sources are filled, hence Pair + 1 and PairB + 1. A half left out
    // would be read by the double forms without having been written.
    for (int source : {A, Bn, Cn, Pair, Pair + 1, PairB, PairB + 1}) {
        // Adds the thread id to the word of constant buffer 0 whose index is the register number,
        // so register 6 gets the id plus word 6. Since the word indexes differ, no two sources are
        // the same expression, which keeps forms such as A + Bn from collapsing into operations on
        // one value.
        code.Add(C(IntegerEmitTest::Pattern::IaddC, source, Tid, 0, source));
    }
    // Number of words stored so far. It gives the next store its offset, picks the destination
    // register of the next form and, at the end, sets the shared memory size, so it must advance
    // with the stores alone.
    std::int32_t slot = 0;
    // Keeps a result alive: a value that nothing stores could be dropped as dead code before it
    // reaches SPIR-V. With RZ as the base, the offset alone is the address, so slot 3 is written
    // at byte 12.
    auto store = [&](int rd) {
        // STS.B32 s[4 * slot], rd.
        code.Add(Op("1110111101011x")
                     .Set(0, 8, static_cast<std::uint64_t>(rd))
                     .Set(8, 8, RZ)
                     .Set(20, 24, static_cast<std::uint64_t>(4 * slot))
                     .Set(48, 3, 4));
        slot++;
    };
    for (Word form : forms) {
        int rd = static_cast<int>(form.Value() & 0xFF);
        if (rd == 0) {
            // Slot 0 gives register 20, slot 99 gives 218, and slot 100 starts again at 20. The
            // list makes 104 stores, so the last four forms reuse registers whose earlier results
            // have been stored by then. The range stays above the sources and below RZ.
            rd = 20 + (slot % 100) * 2;
            form.Set(0, 8, static_cast<std::uint64_t>(rd));
        }
        code.Add(form);
        store(rd);
        // In this list, Pair as a destination means a 64-bit result, whose upper half is in the
        // next register. The 16 forms of that kind take two slots each, so 88 forms fill 104
        // words.
        if (rd == Pair) {
            store(Pair + 1);
        }
    }
    // These need a loop of their own, because their low byte holds two predicate numbers and
    // modifier bits, not a register. P2 in bits 0 to 2 and P1 in bits 3 to 5 make 1 * 8 + 2 = 10,
    // which the loop above would take for register 10.
    for (Word form : predicateForms) {
        code.Add(form);
        // SEL rd, A, Bn, P1 and SEL rd, A, Bn, P2.
        for (int pred : {1, 2}) {
            // A and Bn come from different constant-buffer words, so the select can't be reduced
            // to one of them and the predicate has to be computed. Register 12 serves both
            // selects, as its value is stored before the next one writes it.
            code.Add(R("0101110010100x", 12, A, Bn).Set(39, 3, static_cast<std::uint64_t>(pred)));
            store(12);
        }
    }
    code.Add(Word(0xE30000000007000Full));

    TestKit::FakeGpuAccessor accessor;
    accessor.Code = code.Build();
    accessor.LocalSize = {32, 1, 1};
    // Read after the last store, when slot is final: 104 words from the first list and 9 * 2 from
    // the second make 122, so the size is 488 bytes and the last store covers bytes 484 to 487.
    accessor.ComputeSharedMemorySize = 4 * slot;
    RecordedProgramTest::RecordedProgram::ExpectValidModules(accessor);
}

} // namespace
