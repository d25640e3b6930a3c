/*
 * Emits one instruction for each listed encoding and requires that it leaves no operations in the
 * IR and exactly one line in the log. The cases run through the same steps: reset the fixture,
 * emit, then compare the IR and the log.
 */
#include "IntegerEmitTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IntegerEmitTest {
namespace {

class UnsupportedTest : public EmitFixture {};

// Every instruction left without a translation says so in the log (which reaches the job's notes)
// and leaves no IR behind.
TEST_F(UnsupportedTest, EveryUntranslatedInstructionIsNamedInTheLog) {
    struct Case {
        // The x positions are the bits an encoding leaves open. Instructions with several operand
        // forms have one entry per form, such as the three of Fchk, all with the same name.
        std::string_view Pattern;
        const char* Name;
    };
    // The table pattern of every row bound to an emitter that translates nothing.
    const Case cases[] = {
        {"1111000010111x", "B2r"},       {"111000111010xx", "Bpt"},         {"11101111011xxx", "Cctl"},
        {"1110111110000x", "Cctll"},     {"1110101111110x", "Cctlt"},       {"1110101111101x", "Cctlt"},
        {"0101000011001x", "Cs2r"},      {"0101110010001x", "Fchk"},        {"0011100x10001x", "Fchk"},
        {"0100110010001x", "Fchk"},      {"111000101100xx", "Getcrsptr"},   {"111000101101xx", "Getlmembase"},
        {"111000111001xx", "Ide"},       {"0101001111111x", "Idp"},         {"0101001111011x", "Idp"},
        {"010110101xxxxx", "Imadsp"},    {"0011010x1xxxxx", "Imadsp"},      {"010010101xxxxx", "Imadsp"},
        {"010100101xxxxx", "Imadsp"},    {"111000100010xx", "Jcal"},        {"111000100001xx", "Jmp"},
        {"111000100000xx", "Jmx"},       {"0101000011010x", "Lepc"},        {"111000110001xx", "Longjmp"},
        {"111000100011xx", "Pexit"},     {"111000101000xx", "Plongjmp"},    {"1111000011000x", "R2b"},
        {"111000111000xx", "Ram"},       {"111000110110xx", "Rtt"},         {"111000110111xx", "Sam"},
        {"111000101110xx", "Setcrsptr"}, {"111000101111xx", "Setlmembase"}, {"1110111010100x", "Stp"},
        {"1101111101000x", "Txa"},       {"01010100xxxxxx", "Vabsdiff"},    {"010100000xxxxx", "Vabsdiff4"},
        {"001000xxxxxxxx", "Vadd"},      {"0100000xxxxxxx", "Vset"},        {"01010111xxxxxx", "Vshl"},
        {"01010110xxxxxx", "Vshr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The log is compared as a whole below, so each case has to start with an empty log and an
        // empty IR, or the previous case's line would be counted.
        Fresh();
        Emit(Op(c.Pattern));
        EXPECT_TRUE(Context().Operations().empty()) << Dump();
        // Comparing the full list also fails on a second message or a differently spelled name. As
        // the expectations are not fatal, one run reports every instruction that deviates.
        EXPECT_EQ(accessor.LogLines,
                  std::vector<std::string>{"Shader instruction " + std::string(c.Name) + " is not supported."});
    }
}

} // namespace
} // namespace IntegerEmitTest
