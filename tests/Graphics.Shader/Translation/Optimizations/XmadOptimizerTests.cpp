/*
 * Builds the chains of 16-bit multiply steps that together form a 32-bit multiply, runs
 * XmadOptimizer on their single block and checks whether the chain is replaced by one Multiply.
 * The helpers build on each other: Half selects 16 bits, Xmad makes one step from two halves, and
 * Multiply32x32 and MultiplyByConstant link steps into a whole product. Tests that expect a fusion
 * compare computed values before and after through ExpectSameValues and then count instructions.
 * Tests that expect none compare the block's dump. A test that builds several programs clears the
 * shared blocks between them, because the pass is run on blocks[0].
 */
#include "Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "OptimizerFixture.h"

#include <map>

namespace OptimizerTest {
namespace {

using Shader::Translation::Optimizations::Optimizer;
using Shader::Translation::Optimizations::XmadOptimizer;

// The IR that the XMAD emitter appends for one unsigned instruction without carry.
class XmadOptimizerTest : public OptimizerFixture {
public:
    enum class Mode { Cfull, Cbcc };
    struct Flags {
        bool highA = false;
        bool highB = false;
        bool psl = false;
        bool mrg = false;
        Mode mode = Mode::Cfull;
    };

    // The value is the first source and the constant the second. The optimizer depends on this
    // order: NearMissesStayUnchanged swaps the two sources of the mask and expects no fusion.
    Operand* Half(Operand* source, bool high) {
        return high ? Def(Instruction::ShiftRightU32, {source, C(16)})
                    : Def(Instruction::BitwiseAnd, {source, C(0xFFFF)});
    }

    // Computes half(a) * half(b), shifted left by 16 with psl, plus c. Cbcc also adds b << 16.
    // With mrg the sum keeps its low 16 bits, and the low half of b replaces its high half.
    Operand* Xmad(Operand* a, Operand* b, Operand* c, Flags flags) {
        Operand* ea = Half(a, flags.highA);
        Operand* eb = Half(b, flags.highB);
        Operand* product = Def(Instruction::Multiply, {ea, eb});
        if (flags.psl) {
            product = Def(Instruction::ShiftLeft, {product, C(16)});
        }
        Operand* addend = c;
        if (flags.mode == Mode::Cbcc) {
            // Shifts the whole b, not the selected half eb. The shift drops the high half of b, so
            // its low half is added at bit 16 even when highB multiplies by the other half.
            Operand* shifted = Def(Instruction::ShiftLeft, {b, C(16)});
            addend = Def(Instruction::Add, {c, shifted});
        }
        Operand* result = Def(Instruction::Add, {product, addend});
        if (flags.mrg) {
            Operand* low = Def(Instruction::BitwiseAnd, {result, C(0xFFFF)});
            Operand* high = Def(Instruction::ShiftLeft, {b, C(16)});
            result = Def(Instruction::BitwiseOr, {low, high});
        }
        return Def(Instruction::Copy, {result});
    }

    // d = a * b (+ c) as three XMADs; between can put a copy after the first one.
    Operand* Multiply32x32(Operand* a, Operand* b, Operand* c = nullptr,
                           const std::function<Operand*(Operand*)>& between = nullptr) {
        // First step: a.lo * b.lo + c. Only this step takes the caller's addend; the merge step
        // adds zero and the last step adds this result.
        Operand* low = Xmad(a, b, c != nullptr ? c : C(0), {});
        if (between) {
            low = between(low);
        }
        // Packs two values in one word: the low 16 bits of a.lo * b.hi below, and b.lo above.
        Operand* merge = Xmad(a, b, C(0), {.highB = true, .mrg = true});
        // Adds (a.hi * b.lo) << 16 and (a.lo * b.hi) << 16 to low. The product a.hi * b.hi would
        // start at bit 32, so it is not needed. For a = 0x10000 and b = 0xFFFF, low is 0, merge is
        // 0xFFFF0000 and the result is 0xFFFF0000.
        return Xmad(a, merge, low, {.highA = true, .highB = true, .psl = true, .mode = Mode::Cbcc});
    }

    // Two steps are enough while k fits in 16 bits, because the terms with the high half of k are
    // zero: a.lo * k + c, then (a.hi * k) << 16. With a larger k the chain no longer equals a * k
    // + c.
    Operand* MultiplyByConstant(Operand* a, std::uint32_t k, Operand* c = nullptr) {
        Operand* low = Xmad(a, CU(k), c != nullptr ? c : C(0), {});
        return Xmad(a, CU(k), low, {.highA = true, .psl = true});
    }

    // Looking up a missing instruction with operator[] on the result inserts it with count zero.
    // Tests that check size() therefore look up only instructions they expect to be present.
    std::map<Instruction, int> Census() {
        std::map<Instruction, int> counts;
        for (BasicBlock* block : blocks) {
            for (Shader::IR::INode* node : block->Operations()) {
                counts[node->AsOperation()->Inst()]++;
            }
        }
        return counts;
    }

    // The pass adds the fused multiply but leaves the old steps in the block. The general passes
    // then remove what is no longer read, so the counts afterwards show only live code.
    void RunXmadThenSweeps() {
        XmadOptimizer::RunPass(blocks[0]);
        Optimizer::RunOptimizationPasses(blocks, resources);
    }

    // Each row gives the values of the inputs by index. The rows include products that wrap past
    // 32 bits, such as 0xFFFFFFFF * 0xFFFFFFFF + 1 = 2, and inputs with one half empty.
    const std::vector<std::vector<std::uint32_t>> samples = {
        {3, 5, 7}, {0xFFFFFFFFu, 0xFFFFFFFFu, 1}, {0x12345678u, 0x9ABCDEF0u, 0x0F0F0F0Fu}, {0x10000u, 0xFFFFu, 0}};
};

TEST_F(XmadOptimizerTest, ThreeXmadsBecomeOneMultiply) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Store(Multiply32x32(a, b));

    ExpectSameValues([&] { RunXmadThenSweeps(); }, samples);
    auto census = Census();
    EXPECT_EQ(census[Instruction::Multiply], 1) << Dump();
    // size() counts kinds of instruction, not operations, so the two loads make one entry.
    EXPECT_EQ(census.size(), 3u) << Dump(); // the two loads, the multiply, the store
    Operation* multiply = nullptr;
    for (Shader::IR::INode* node : blocks[0]->Operations()) {
        if (node->AsOperation()->Inst() == Instruction::Multiply) {
            multiply = node->AsOperation();
        }
    }
    ASSERT_NE(multiply, nullptr);
    // The fused multiply must read the full inputs in their order, not the masked or shifted
    // halves.
    EXPECT_EQ(multiply->GetSource(0), a);
    EXPECT_EQ(multiply->GetSource(1), b);
    ExpectExactUseSets();
}

TEST_F(XmadOptimizerTest, AnAddendOfTheFirstXmadBecomesAnAddAfterTheMultiply) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* c = Input(2);
    Store(Multiply32x32(a, b, c));

    ExpectSameValues([&] { RunXmadThenSweeps(); }, samples);
    auto census = Census();
    EXPECT_EQ(census[Instruction::Multiply], 1) << Dump();
    EXPECT_EQ(census[Instruction::Add], 1) << Dump();
    EXPECT_EQ(census.size(), 4u) << Dump();
    ExpectExactUseSets();
}

TEST_F(XmadOptimizerTest, CopiesBetweenTheStepsAreLookedThrough) {
    struct Case {
        const char* name;
        std::function<Operand*(XmadOptimizerTest&, Operand*)> between;
        bool fuses;
    };
    const Case cases[] = {
        {"copy", [](XmadOptimizerTest& f, Operand* x) { return f.Def(Instruction::Copy, {x}); }, true},
        {"add of zero second",
         [](XmadOptimizerTest& f, Operand* x) {
             return f.Def(Instruction::Add, {x, C(0)});
         },
         true},
        {"add of zero first",
         [](XmadOptimizerTest& f, Operand* x) {
             return f.Def(Instruction::Add, {C(0), x});
         },
         false},
    };
    for (const Case& c : cases) {
        // The previous case's block has to go first, so that blocks[0] is the program built for
        // this case.
        blocks.clear();
        Operand* a = Input(0);
        Operand* b = Input(1);
        Store(Multiply32x32(a, b, nullptr, [&](Operand* x) { return c.between(*this, x); }));
        ExpectSameValues([&] { XmadOptimizer::RunPass(blocks[0]); }, samples);
        // The pass runs alone here, so the three multiplies of the steps are still present and a
        // fourth one shows that the chain was fused.
        EXPECT_EQ(Census()[Instruction::Multiply] == 4, c.fuses) << c.name << "\n" << Dump();
    }
}

TEST_F(XmadOptimizerTest, MultiplyBySixteenBitConstantFuses) {
    Operand* a = Input(0);
    Store(MultiplyByConstant(a, 0x1234));
    ExpectSameValues([&] { RunXmadThenSweeps(); }, samples);
    auto census = Census();
    EXPECT_EQ(census[Instruction::Multiply], 1) << Dump();
    EXPECT_EQ(census.size(), 3u) << Dump();

    // With the addend of the first step: multiply and add.
    blocks.clear();
    Operand* x = Input(0);
    Operand* c = Input(1);
    // 0xFFFF is the largest constant whose high half is zero, so it is the upper limit of what may
    // fuse.
    Store(MultiplyByConstant(x, 0xFFFF, c));
    ExpectSameValues([&] { RunXmadThenSweeps(); }, samples);
    census = Census();
    EXPECT_EQ(census[Instruction::Multiply], 1) << Dump();
    EXPECT_EQ(census[Instruction::Add], 1) << Dump();
}

TEST_F(XmadOptimizerTest, NearMissesStayUnchanged) {
    struct Case {
        const char* name;
        std::function<void(XmadOptimizerTest&)> build;
    };
    const Case cases[] = {
        {"constant above 16 bits", [](XmadOptimizerTest& t) { t.Store(t.MultiplyByConstant(t.Input(0), 0x10000)); }},
        {"mask in the first source of the and",
         [](XmadOptimizerTest& t) {
             // The first step is written out by hand, because Half puts the mask in the second
             // source.
             Operand* a = t.Input(0);
             Operand* b = t.Input(1);
             Operand* ea = t.Def(Instruction::BitwiseAnd, {C(0xFFFF), a});
             Operand* eb = t.Def(Instruction::BitwiseAnd, {C(0xFFFF), b});
             Operand* low = t.Def(Instruction::Multiply, {ea, eb});
             Operand* merge = t.Xmad(a, b, C(0), {.highB = true, .mrg = true});
             t.Store(t.Xmad(a, merge, low, {.highA = true, .highB = true, .psl = true, .mode = Mode::Cbcc}));
         }},
        {"merge step on other registers",
         [](XmadOptimizerTest& t) {
             Operand* a = t.Input(0);
             Operand* b = t.Input(1);
             Operand* other = t.Input(2);
             Operand* low = t.Xmad(a, b, C(0), {});
             // The middle step multiplies other instead of a, so the chain does not compute a * b
             // and fusing it would change the result.
             Operand* merge = t.Xmad(other, b, C(0), {.highB = true, .mrg = true});
             t.Store(t.Xmad(a, merge, low, {.highA = true, .highB = true, .psl = true, .mode = Mode::Cbcc}));
         }},
        {"second add operand not a shift by 16",
         [](XmadOptimizerTest& t) {
             Operand* a = t.Input(0);
             Operand* b = t.Input(1);
             // The outer add has another Add as its second operand, where the last step of a real
             // chain has a shift left by 16.
             Operand* inner = t.Def(Instruction::Add, {a, b});
             t.Store(t.Def(Instruction::Add, {b, inner}));
         }},
    };
    for (const Case& c : cases) {
        blocks.clear();
        c.build(*this);
        std::string before = Dump();
        XmadOptimizer::RunPass(blocks[0]);
        // Comparing the whole text also catches an operation that was added but is not used, which
        // a comparison of results would miss.
        EXPECT_EQ(Dump(), before) << c.name;
    }
}

} // namespace
} // namespace OptimizerTest
