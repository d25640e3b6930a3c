// One program with every form of the integer instructions, translated and validated.
#include "IntegerEmitTestSupport.h"
#include "RecordedProgram.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace IntegerEmitTest;

// Every form of every integer instruction in one compute program, each result stored to shared
// memory, so that the whole pipeline down to SPIR-V sees every operation the emitters produce.
TEST(IntegerFormsProgramTest, EveryFormTranslatesToAValidModule) {
    // Register numbers the whole program agrees on. Registers 1 to 3 hold the operands and
    // register 4 the thread id; results go to registers from 10 up, so no form overwrites an
    // operand that a later form reads.
    constexpr int A = 1, Bn = 2, Cn = 3, Tid = 4;
    // Each form is built with 0 in its low eight bits, and the loop below fills in the result
    // register. The position in this list fixes the slot: the first entry is slot 0 and the last
    // of the 75 is slot 74. Adding a form at the end therefore leaves the registers and shared
    // memory offsets of the others as they are.
    std::vector<Word> forms = {
        R(Pattern::IaddR, 0, A, Bn).Set(48, 2, 1).SetBit(47, true),
        R(Pattern::IaddR, 0, Cn, Tid).Set(48, 2, 1).SetBit(43, true).SetBit(47, true),
        I(Pattern::IaddI, 0, A, -5).Set(48, 2, 2),
        C(Pattern::IaddC, 0, A, 0, 3).SetBit(43, true),
        I32(Pattern::Iadd32i, 0, A, 0x12345678u).SetBit(52, true).SetBit(53, true).Set(55, 2, 1),
        R(Pattern::Iadd3R, 0, A, Bn).Set(39, 8, Cn).Set(37, 2, 1).Set(35, 2, 2).Set(33, 2, 1).SetBit(51, true),
        I(Pattern::Iadd3I, 0, A, 77).Set(39, 8, Cn).SetBit(49, true),
        C(Pattern::Iadd3C, 0, A, 0, 3).Set(39, 8, Cn).SetBit(50, true),
        R(Pattern::ImadR, 0, A, Bn).Set(39, 8, Cn).SetBit(48, true).SetBit(54, true),
        R(Pattern::ImadR, 0, A, Bn).Set(39, 8, Cn).SetBit(53, true).SetBit(54, true).Set(51, 2, 2),
        I(Pattern::ImadI, 0, A, 9).Set(39, 8, Cn).SetBit(48, true).SetBit(53, true).SetBit(54, true),
        C(Pattern::ImadC, 0, A, 0, 3).Set(39, 8, Cn).Set(51, 2, 1),
        C(Pattern::ImadRc, 0, A, 0, 3).Set(39, 8, Cn),
        I32(Pattern::Imad32i, 0, A, 3).SetBit(53, true).SetBit(54, true),
        R(Pattern::ImulR, 0, A, Bn).SetBit(39, true),
        I(Pattern::ImulI, 0, A, -3).SetBit(39, true).SetBit(40, true),
        C(Pattern::ImulC, 0, A, 0, 3),
        I32(Pattern::Imul32i, 0, A, 0xFFFFFFF9u).SetBit(53, true).SetBit(54, true).SetBit(55, true),
        R(Pattern::IscaddR, 0, A, Bn).Set(39, 5, 3).Set(48, 2, 1).SetBit(47, true),
        I(Pattern::IscaddI, 0, A, 100).Set(39, 5, 2),
        C(Pattern::IscaddC, 0, A, 0, 3).Set(39, 5, 1).Set(48, 2, 2),
        I32(Pattern::Iscadd32i, 0, A, 0x1000u).Set(53, 5, 4).SetBit(52, true),
        R(Pattern::LeaR, 0, A, Bn).Set(39, 5, 5).SetBit(45, true),
        I(Pattern::LeaI, 0, A, 64).Set(39, 5, 2),
        C(Pattern::LeaC, 0, A, 0, 3).Set(39, 5, 1),
        R(Pattern::LeaHiR, 0, A, Bn).Set(39, 8, Cn).Set(28, 5, 4).SetBit(37, true),
        C(Pattern::LeaHiC, 0, A, 0, 3).Set(39, 8, Cn).Set(51, 5, 0),
        R(Pattern::XmadR, 0, A, Bn).Set(39, 8, Cn).Set(50, 3, 3).SetBit(48, true).SetBit(49, true).SetBit(47, true),
        R(Pattern::XmadR, 0, A, Bn).Set(39, 8, Cn).Set(50, 3, 4).SetBit(36, true).SetBit(37, true).SetBit(38, true),
        Op(Pattern::XmadI).Set(0, 8, 0).Set(8, 8, A).Set(20, 16, 0x8001).Set(39, 8, Cn).Set(50, 3, 2).SetBit(49, true),
        C(Pattern::XmadC, 0, A, 0, 3).Set(39, 8, Cn).Set(50, 2, 1).SetBit(52, true).SetBit(55, true).SetBit(56, true),
        C(Pattern::XmadRc, 0, A, 0, 3).Set(39, 8, Cn).SetBit(53, true),
        R(Pattern::IcmpR, 0, A, Bn).Set(39, 8, Cn).Set(49, 3, 1).SetBit(48, true),
        I(Pattern::IcmpI, 0, A, 5).Set(39, 8, Cn).Set(49, 3, 3),
        C(Pattern::IcmpC, 0, A, 0, 3).Set(39, 8, Cn).Set(49, 3, 4),
        C(Pattern::IcmpRc, 0, A, 0, 3).Set(39, 8, Cn).Set(49, 3, 6).SetBit(48, true),
        R(Pattern::IsetR, 0, A, Bn).Set(49, 3, 1).Set(45, 2, 1).Set(39, 3, 0).SetBit(44, true).SetBit(47, true),
        I(Pattern::IsetI, 0, A, 3).Set(49, 3, 2).Set(45, 2, 0).Set(39, 3, PT).SetBit(43, true).SetBit(47, true),
        C(Pattern::IsetC, 0, A, 0, 3).Set(49, 3, 5).Set(45, 2, 2).Set(39, 3, 1).SetBit(42, true),
        R(Pattern::IsetpR, 0, A, Bn).Set(3, 3, 0).Set(0, 3, 1).Set(49, 3, 3).Set(45, 2, 0).Set(39, 3, PT),
        I(Pattern::IsetpI, 0, A, 7).Set(3, 3, 2).Set(0, 3, PT).Set(49, 3, 4).SetBit(43, true).Set(39, 3, PT),
        C(Pattern::IsetpC, 0, A, 0, 3)
            .Set(3, 3, 3)
            .Set(0, 3, 4)
            .Set(49, 3, 6)
            .SetBit(48, true)
            .Set(45, 2, 2)
            .Set(39, 3, 0),
        R(Pattern::ImnmxR, 0, A, Bn).SetBit(48, true).Set(39, 3, 0).SetBit(47, true),
        I(Pattern::ImnmxI, 0, A, -9).Set(39, 3, 1).SetBit(42, true),
        C(Pattern::ImnmxC, 0, A, 0, 3).Set(39, 3, PT),
        R(Pattern::LopR, 0, A, Bn).Set(41, 2, 2).SetBit(39, true).Set(44, 2, 2).Set(48, 3, 5).SetBit(47, true),
        I(Pattern::LopI, 0, A, 0xFF).Set(41, 2, 0).Set(44, 2, 3).Set(48, 3, 6).SetBit(43, true).SetBit(47, true),
        C(Pattern::LopC, 0, A, 0, 3).Set(41, 2, 3).SetBit(40, true).Set(48, 3, PT),
        I32(Pattern::Lop32i, 0, A, 0xFF00FF00u).Set(53, 2, 1).SetBit(55, true).SetBit(52, true),
        R(Pattern::Lop3R, 0, A, Bn).Set(39, 8, Cn).Set(28, 8, 0xE8).Set(36, 2, 3).Set(48, 3, 2).SetBit(47, true),
        I(Pattern::Lop3I, 0, A, 0x1234).Set(39, 8, Cn).Set(48, 8, 0x6B),
        C(Pattern::Lop3C, 0, A, 0, 3).Set(39, 8, Cn).Set(48, 8, 0x1A),
        R(Pattern::ShfLR, 0, A, Bn).Set(39, 8, Cn).Set(37, 2, 2).SetBit(47, true),
        R(Pattern::ShfRR, 0, A, Bn).Set(39, 8, Cn).Set(37, 2, 3).SetBit(50, true),
        Op(Pattern::ShfLI).Set(0, 8, 0).Set(8, 8, A).Set(20, 6, 0).Set(39, 8, Cn).SetBit(50, true),
        Op(Pattern::ShfRI).Set(0, 8, 0).Set(8, 8, A).Set(20, 6, 40).Set(39, 8, Cn).Set(37, 2, 2),
        R(Pattern::ShlR, 0, A, Bn),
        I(Pattern::ShlI, 0, A, 7).SetBit(39, true),
        C(Pattern::ShlC, 0, A, 0, 3),
        R(Pattern::ShrR, 0, A, Bn).SetBit(48, true),
        I(Pattern::ShrI, 0, A, 3).SetBit(40, true).SetBit(39, true),
        C(Pattern::ShrC, 0, A, 0, 3),
        R(Pattern::BfeR, 0, A, Bn).SetBit(48, true),
        I(Pattern::BfeI, 0, A, 0x0804).SetBit(40, true),
        C(Pattern::BfeC, 0, A, 0, 3),
        R(Pattern::BfiR, 0, A, Bn).Set(39, 8, Cn),
        I(Pattern::BfiI, 0, A, 0x0408).Set(39, 8, Cn),
        C(Pattern::BfiC, 0, A, 0, 3).Set(39, 8, Cn),
        C(Pattern::BfiRc, 0, A, 0, 3).Set(39, 8, Bn),
        R(Pattern::FloR, 0, 0, Bn).SetBit(48, true),
        I(Pattern::FloI, 0, 0, 0x10000).SetBit(41, true),
        C(Pattern::FloC, 0, 0, 0, 3).SetBit(40, true),
        R(Pattern::PopcR, 0, 0, Bn),
        I(Pattern::PopcI, 0, 0, 0x7F).SetBit(40, true),
        C(Pattern::PopcC, 0, 0, 0, 3),
    };

    // The order of the additions is the order of execution: the thread id first, then the three
    // operands made from it, then the forms with their stores. A form placed before the operands
    // would read registers that nothing has written yet.
    TestKit::MaxwellCode code;
    // Sources that nothing can fold: the thread id and constant-buffer words.
    code.Add(Op("1111000011001x").Set(0, 8, Tid).Set(20, 8, 0x21));
    // Register n becomes the thread id plus word n of constant buffer 0, so register 2 is r4 +
    // c0[2]. Each operand reads a different word, which keeps the three from being recognised as
    // one and the same value.
    for (int source : {A, Bn, Cn}) {
        code.Add(C(Pattern::IaddC, source, Tid, 0, source));
    }
    // One counter drives three things: the result register, the shared memory offset of the store
    // and, after the loop, the size of shared memory. They stay consistent only as long as it
    // advances once per form.
    std::int32_t slot = 0;
    // The form is taken by value, so setting its register changes the copy and leaves the list
    // alone.
    for (Word form : forms) {
        // The remainder keeps the register between 10 and 209, clear of the operands in 1 to 4 and
        // of the zero register 255, however long the list grows. With 75 forms it does not wrap
        // yet: slot 74 uses register 84. After a wrap registers would be reused, which does no
        // harm because each result is stored right after it is computed.
        int rd = 10 + slot % 200;
        code.Add(form.Set(0, 8, rd & 0xFF));
        // STS.B32 s[4 * slot], rd.
        code.Add(Op("1110111101011x").Set(0, 8, rd).Set(8, 8, RZ).Set(20, 24, 4 * slot).Set(48, 3, 4));
        // Advancing comes after the store, because the form and its store must use the same slot
        // number. When the loop ends the counter equals the number of forms.
        slot++;
    }
    code.Add(Word(0xE30000000007000Full));

    // The accessor carries both the code and the compute settings, so it has to be filled in
    // completely before it is handed to the check at the end.
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = code.Build();
    accessor.LocalSize = {32, 1, 1};
    // Sized from the counter to fit the stores exactly: the last one writes four bytes at 4 * 74 =
    // 296, and the size is 4 * 75 = 300. Computing it before the loop would give 0.
    accessor.ComputeSharedMemorySize = 4 * slot;
    // No computed value is compared in this test. The results are stored only to keep every form
    // in use, and the verdict is left to this helper.
    RecordedProgramTest::RecordedProgram::ExpectValidModules(accessor);
}

} // namespace
