/*
 * Builds small IR functions by hand, runs the optimizer over them and checks both the instructions
 * that remain and, where the function can be evaluated, the values it stores. Sweeps runs just the
 * repeated folding and cleanup passes; RunPass runs the optimizer's stretch of the real pass list,
 * which tests need when the stage or the host's abilities decide the outcome. The fixture's blocks
 * are shared state: a test with several cases clears them before building the next one. Operand
 * pointers kept from the building phase identify what a pass rewired or removed.
 */
#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/Transforms/Pass.h"
#include "Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "OptimizerFixture.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace OptimizerTest {
namespace {

using Shader::ShaderStage;
using Shader::Translation::FeatureFlags;
using Shader::Translation::HelperFunctionManager;
using Shader::Translation::ShaderDefinitions;
using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::TargetLanguage;
using Shader::Translation::Optimizations::BranchElimination;
using Shader::Translation::Optimizations::DoubleToFloat;
using Shader::Translation::Optimizations::Optimizer;
using Shader::Translation::Transforms::Pass;
using Shader::Translation::Transforms::PassContext;
using Shader::Translation::Transforms::TransformPasses;

class OptimizerTest : public OptimizerFixture {
public:
    // Declared ahead of the helper manager, which is constructed from it. Helper functions that a
    // lowering needs turn up here, where the double test reads them.
    std::vector<Shader::IR::Function*> functions;
    HelperFunctionManager hfm{functions, ShaderStage::Compute};
    ShaderDefinitions definitions{ShaderStage::Compute, 1, 1, 1};
    FeatureFlags usedFeatures = FeatureFlags::None;
    Shader::Translation::AttributeUsage attributeUsage{accessor};

    // Uses the fixture's compute resources. Tests of rewrites tied to another stage call the
    // optimizer with their own manager instead.
    void Sweeps() { Optimizer::RunOptimizationPasses(blocks, resources); }

    // The optimizer's steps of the pass list: those after SSA and before the transforms.
    void RunPass(ShaderStage stage, TargetGraphicsApi api = TargetGraphicsApi::Vulkan) {
        std::span<const Pass> passes = TransformPasses::FunctionPasses();
        // A name that is not in the list gives passes.size(), which the assertions below turn into
        // a test failure before the index is used.
        auto position = [&](std::string_view name) {
            return static_cast<std::size_t>(
                std::find_if(passes.begin(), passes.end(), [&](const Pass& pass) { return pass.Name == name; }) -
                passes.begin());
        };
        const std::size_t first = position("XmadOptimizer");
        ASSERT_LT(first, passes.size());
        // The end is exclusive, so ConstantIndexBounds itself does not run. It has to come after
        // XmadOptimizer in the list, because the length below is an unsigned difference.
        const std::size_t end = position("ConstantIndexBounds");
        ASSERT_LT(end, passes.size());
        PassContext context{
            {hfm, blocks, definitions, resources, accessor, TargetLanguage::Spirv, api, stage, usedFeatures},
            attributeUsage,
            0};
        TransformPasses::Run(passes.subspan(first, end - first), context);
    }

    std::vector<Instruction> Instructions(BasicBlock* block) {
        std::vector<Instruction> list;
        for (Shader::IR::INode* node : block->Operations()) {
            Operation* operation = node->AsOperation();
            // A node that is not an operation, such as a phi, becomes -1, so block contents
            // compare as one flat list.
            list.push_back(operation != nullptr ? operation->Inst() : static_cast<Instruction>(-1));
        }
        return list;
    }

    // Loads component 3 of the fragment coordinate. Two calls give two separate loads of the same
    // value.
    Operand* FragCoordW() {
        Operand* dest = L();
        Current()->Operations().AddLast(IrArena::New<Operation>(
            Instruction::Load, StorageKind::Input, dest,
            std::initializer_list<Operand*>{C(static_cast<std::int32_t>(IoVariable::FragmentCoord)), C(3)}));
        return dest;
    }
};

// The value Instructions puts in the list for a phi.
constexpr Instruction PhiNodeMark = static_cast<Instruction>(-1);

TEST_F(OptimizerTest, CopyChainCollapsesIntoTheUse) {
    Operand* x = Input(0);
    Operand* first = Def(Instruction::Copy, {x});
    Operand* second = Def(Instruction::Copy, {first});
    Operation* store = Store(second);
    ExpectSameValues([&] { Sweeps(); }, {{0}, {0x80000000u}});
    EXPECT_EQ(Instructions(blocks[0]), (std::vector<Instruction>{Instruction::Load, Instruction::Store}));
    EXPECT_EQ(store->GetSource(2), x);
    // The store is the one reader left; the uses held by the removed copies must be gone from the
    // set too.
    EXPECT_EQ(x->UseOps().Count(), 1);
    ExpectExactUseSets();
}

TEST_F(OptimizerTest, FoldingChainsCollapseOverSweeps) {
    Operand* a = Def(Instruction::Add, {C(2), C(3)});
    // The shift can fold only once its first source has become a constant: 2 + 3 is 5, the count
    // 33 wraps to 1, and 5 << 1 is 10.
    Operand* b = Def(Instruction::ShiftLeft, {a, C(33)});
    // A mask of all ones changes nothing, so c stands for the input itself and d ends up as the
    // input plus 10.
    Operand* c = Def(Instruction::BitwiseAnd, {Input(0), C(-1)});
    Operand* d = Def(Instruction::Add, {c, b});
    Store(d);
    ExpectSameValues([&] { Sweeps(); }, {{0}, {5}, {0xFFFFFFFFu}});
    EXPECT_EQ(Instructions(blocks[0]),
              (std::vector<Instruction>{Instruction::Load, Instruction::Add, Instruction::Store}));
    ExpectExactUseSets();
}

TEST_F(OptimizerTest, PhiOfOneValueIsReplacedAndPhiOfTwoLocalsStays) {
    BasicBlock* entry = NewBlock();
    Operand* x = Input(0);
    // The same sum as y in the other block, but a different local. The phi that merges them must
    // stay, as its sources are not the same operand.
    Operand* z = Def(Instruction::Add, {x, C(1)});
    Operand* condition = Def(Instruction::CompareLess, {x, C(10)});
    Operand* label = OperandHelper::Label();
    Op(Instruction::BranchIfTrue, label, {condition});
    BasicBlock* left = NewBlock();
    Operand* y = Def(Instruction::Add, {x, C(1)});
    BasicBlock* join = NewBlock();
    // The phis below name their sources by block, so these links have to match them: join is
    // reached from entry by the branch and from left by falling through.
    entry->SetNext(left);
    entry->SetBranch(join);
    left->SetNext(join);
    Operand* sameConstant = L();
    Phi(join, sameConstant, {{left, C(7)}, {entry, C(7)}});
    Operand* twoLocals = L();
    PhiNode* kept = Phi(join, twoLocals, {{left, y}, {entry, z}});
    Operation* storeConstant = Store(sameConstant, 0);
    Store(twoLocals, 1);

    // The inputs take both edges: 0 and 0xFFFFFFFF, which is -1 in the signed comparison, branch
    // straight to join, while 10 goes through left.
    ExpectSameValues([&] { Sweeps(); }, {{0}, {10}, {0xFFFFFFFFu}});
    EXPECT_EQ(storeConstant->GetSource(2)->Type(), OperandType::Constant);
    EXPECT_EQ(storeConstant->GetSource(2)->Value(), 7);
    EXPECT_EQ(Instructions(join), (std::vector<Instruction>{PhiNodeMark, Instruction::Store, Instruction::Store}));
    // A node still linked into its block has a list cell; the tests use a null cell as the sign of
    // removal.
    EXPECT_NE(kept->ListCell(), nullptr);
    ExpectExactUseSets();
}

TEST_F(OptimizerTest, DeadValuesGoButSideEffectsStay) {
    Operand* x = Input(0);
    Operand* product = Def(Instruction::Multiply, {x, x});
    // Nothing reads this sum, and once it goes the product loses its last reader, so removal has
    // to carry on up the chain.
    Def(Instruction::Add, {product, C(1)});
    // The results of the atomic and the call are unused as well, but both act beyond their
    // destination and must survive.
    Def(Instruction::AtomicAdd, {C(0), x});
    Def(Instruction::Call, {C(1), x});
    Operand* second = L();
    Operand* inRange = L();
    // A shuffle whose value is unused but whose in-range flag is read stays.
    Current()->Operations().AddLast(IrArena::New<Operation>(Instruction::Shuffle, 0,
                                                            std::initializer_list<Operand*>{second, inRange},
                                                            std::initializer_list<Operand*>{x, C(1), C(0x1F)}));
    Store(inRange);
    Op(Instruction::Barrier, nullptr, {});
    Sweeps();
    EXPECT_EQ(Instructions(blocks[0]),
              (std::vector<Instruction>{Instruction::Load, Instruction::AtomicAdd, Instruction::Call,
                                        Instruction::Shuffle, Instruction::Store, Instruction::Barrier}));
    ExpectExactUseSets();
}

TEST_F(OptimizerTest, QuadShufflesWithSwizzledAddsBecomeDerivativesInFragmentProgramsOnly) {
    // The mask and the swizzle have to agree: 1 with 0x99 gives Ddx and 2 with 0xA5 gives Ddy.
    // Mixed pairs keep the SwizzleAdd, as do matching pairs outside fragment programs.
    struct Case {
        const char* name;
        std::int32_t mask;
        std::int32_t swizzle;
        Instruction result;
        ShaderStage stage = ShaderStage::Fragment;
    };
    const Case cases[] = {
        {"horizontal", 1, 0x99, Instruction::Ddx},
        {"vertical", 2, 0xA5, Instruction::Ddy},
        {"mask 1 with the vertical swizzle", 1, 0xA5, Instruction::SwizzleAdd},
        {"mask 3", 3, 0x99, Instruction::SwizzleAdd},
        // Other stages have no pixels around them: the lanes are added as the warp has them.
        {"horizontal in a vertex program", 1, 0x99, Instruction::SwizzleAdd, ShaderStage::Vertex},
        {"vertical in compute", 2, 0xA5, Instruction::SwizzleAdd, ShaderStage::Compute},
    };
    for (const Case& c : cases) {
        // The stage reaches the sweeps through the resource manager, so each case needs one of its
        // own.
        Shader::Translation::ResourceManager stageResources{c.stage, accessor,
                                                            Shader::Translation::ResourceReservations(false, false)};
        blocks.clear();
        Operand* v = Input(0);
        Operand* shuffled = L();
        Operation* shuffle =
            IrArena::New<Operation>(Instruction::ShuffleXor, 0, std::initializer_list<Operand*>{shuffled, L()},
                                    std::initializer_list<Operand*>{v, C(c.mask), C(0x1C03)});
        Current()->Operations().AddLast(shuffle);
        Operand* sum = Def(Instruction::SwizzleAdd, {shuffled, v, C(c.swizzle)});
        Store(sum);
        Optimizer::RunOptimizationPasses(blocks, stageResources);
        // The destination local survives the rewrite, so its defining operation shows what the
        // addition became.
        Operation* result = sum->AsgOp()->AsOperation();
        EXPECT_EQ(result->Inst(), c.result) << c.name;
        // A derivative reads the unshuffled value directly. That takes the last reader from the
        // shuffle, which must then leave the block.
        if (c.result != Instruction::SwizzleAdd) {
            EXPECT_EQ(result->SourcesCount(), 1) << c.name;
            EXPECT_EQ(result->GetSource(0), v) << c.name;
            EXPECT_EQ(shuffle->ListCell(), nullptr) << c.name;
        } else {
            EXPECT_NE(shuffle->ListCell(), nullptr) << c.name;
        }
        ExpectExactUseSets();
    }

    // Another use of the shuffled value keeps the shuffle.
    blocks.clear();
    Operand* v = Input(0);
    Operand* shuffled = L();
    Operation* shuffle = IrArena::New<Operation>(Instruction::ShuffleXor, 0, std::initializer_list<Operand*>{shuffled},
                                                 std::initializer_list<Operand*>{v, C(1), C(0x1C03)});
    Current()->Operations().AddLast(shuffle);
    Operand* sum = Def(Instruction::SwizzleAdd, {shuffled, v, C(0x99)});
    Store(sum, 0);
    Store(shuffled, 1);
    Shader::Translation::ResourceManager fragmentResources{ShaderStage::Fragment, accessor,
                                                           Shader::Translation::ResourceReservations(false, false)};
    Optimizer::RunOptimizationPasses(blocks, fragmentResources);
    // The derivative still forms, but the second store reads the shuffled value, so the shuffle
    // stays beside it.
    EXPECT_EQ(sum->AsgOp()->AsOperation()->Inst(), Instruction::Ddx);
    EXPECT_NE(shuffle->ListCell(), nullptr);
}

TEST_F(OptimizerTest, PackedHalvesAreReadBackDirectly) {
    Operand* low = Input(0);
    Operand* high = Input(1);
    Operand* packed = Def(Instruction::PackHalf2x16, {low, high});
    // Index 1 selects the high half. It is read before the low one, so the test also shows that
    // the index decides, not the order.
    Operand* readHigh = L();
    Current()->Operations().AddLast(IrArena::New<Operation>(Instruction::UnpackHalf2x16, 1,
                                                            std::initializer_list<Operand*>{readHigh},
                                                            std::initializer_list<Operand*>{packed}));
    Operand* readLow = L();
    Current()->Operations().AddLast(IrArena::New<Operation>(Instruction::UnpackHalf2x16, 0,
                                                            std::initializer_list<Operand*>{readLow},
                                                            std::initializer_list<Operand*>{packed}));
    Operation* storeHigh = Store(readHigh, 0);
    Operation* storeLow = Store(readLow, 1);
    // The inputs must be exactly representable as halves, here 1.0 with -2.0 and 0 with 0.25.
    // After the pass the full float is stored, so a value that loses bits in packing would differ
    // from the first run.
    ExpectSameValues([&] { Sweeps(); }, {{0x3F800000u, 0xC0000000u}, {0, 0x3E800000u}});
    EXPECT_EQ(storeHigh->GetSource(2), high);
    EXPECT_EQ(storeLow->GetSource(2), low);
    // With both unpacks bypassed, nothing reads the pack and it goes too.
    EXPECT_EQ(packed->AsgOp()->ListCell(), nullptr);

    // A pack that is also stored stays, its unpacks still go.
    blocks.clear();
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* pair = Def(Instruction::PackHalf2x16, {a, b});
    Operand* back = L();
    Current()->Operations().AddLast(IrArena::New<Operation>(
        Instruction::UnpackHalf2x16, 0, std::initializer_list<Operand*>{back}, std::initializer_list<Operand*>{pair}));
    Store(back, 0);
    Store(pair, 1);
    Sweeps();
    EXPECT_EQ(Instructions(blocks[0]),
              (std::vector<Instruction>{Instruction::Load, Instruction::Load, Instruction::PackHalf2x16,
                                        Instruction::Store, Instruction::Store}));
}

TEST_F(OptimizerTest, MultiplyByFragmentCoordWAndItsReciprocalIsUndone) {
    // The product is undone when the stage is fragment, the attribute is the first factor and the
    // numerator is exactly 1. The other three cases break one of these conditions each.
    struct Case {
        const char* name;
        ShaderStage stage;
        bool swapped;
        float one;
        bool removed;
    };
    const Case cases[] = {
        {"fragment", ShaderStage::Fragment, false, 1.0f, true},
        {"vertex", ShaderStage::Vertex, false, 1.0f, false},
        {"factors swapped", ShaderStage::Fragment, true, 1.0f, false},
        {"not a reciprocal", ShaderStage::Fragment, false, 2.0f, false},
    };
    for (const Case& c : cases) {
        blocks.clear();
        Operand* attribute = Input(0);
        Operand* w = FragCoordW();
        Operand* scaled = c.swapped ? Def(FP32(Instruction::Multiply), {w, attribute})
                                    : Def(FP32(Instruction::Multiply), {attribute, w});
        // A second load of the same component, so the match cannot rely on both factors being one
        // operand.
        Operand* w2 = FragCoordW();
        Operand* reciprocal = Def(FP32(Instruction::Divide), {CF(c.one), w2});
        Operand* result = Def(FP32(Instruction::Multiply), {scaled, reciprocal});
        Operation* store = Store(result);
        // Values are not compared here: the fixture reads component 3 as 0, so the reciprocal
        // would be infinite and the product a NaN, while the rewritten program stores the
        // attribute.
        RunPass(c.stage);
        EXPECT_EQ(store->GetSource(2) == attribute, c.removed) << c.name << "\n" << Dump();
    }
}

TEST_F(OptimizerTest, ConditionalBranchToWhereTheFallThroughJumpsIsRemoved) {
    // In each case head and jump both lead to end, so taking the conditional branch or not makes
    // no difference. It is removed only when both jumps also name the same label operand.
    struct Case {
        const char* name;
        bool sameLabel;
        bool emptyBlockBetween;
    };
    for (const Case& c : {Case{"same label", true, false}, Case{"another label", false, false},
                          Case{"through an empty block", true, true}}) {
        blocks.clear();
        Operand* target = OperandHelper::Label();
        BasicBlock* head = NewBlock();
        Operand* condition = Def(Instruction::CompareLess, {Input(0), C(3)});
        Op(Instruction::BranchIfTrue, target, {condition});
        BasicBlock* empty = c.emptyBlockBetween ? NewBlock() : nullptr;
        BasicBlock* jump = NewBlock();
        Op(Instruction::Branch, c.sameLabel ? target : OperandHelper::Label(), {});
        // No block leads here, so its store must not show up in a trace. It also separates jump
        // from end in the block list.
        BasicBlock* middle = NewBlock();
        Store(C(1));
        BasicBlock* end = NewBlock();
        Op(Instruction::Return, nullptr, {});
        // The fall-through path is head to jump, either directly or by way of the empty block,
        // which the search has to look through.
        if (empty != nullptr) {
            head->SetNext(empty);
            empty->SetNext(jump);
        } else {
            head->SetNext(jump);
        }
        head->SetBranch(end);
        jump->SetBranch(end);
        middle->SetNext(end);

        ExpectSameValues([&] { Sweeps(); }, {{0}, {3}, {0xFFFFFFFFu}});
        if (c.sameLabel) {
            EXPECT_FALSE(head->HasBranch()) << c.name;
            // Removing the branch must also take head out of the predecessors of end, or later
            // passes would see an edge that is gone.
            EXPECT_EQ(end->Predecessors(), std::vector<BasicBlock*>({jump, middle})) << c.name;
            // The condition's only reader was the branch: it goes with it.
            EXPECT_TRUE(head->Operations().IsEmpty()) << c.name << Dump();
        } else {
            // The links alone would allow the removal; the different label is what keeps the
            // branch in this case.
            EXPECT_EQ(head->Branch(), end) << c.name;
            EXPECT_EQ(Instructions(head).back(), Instruction::BranchIfTrue) << c.name;
        }
    }
}

TEST_F(OptimizerTest, EmptyBlockWithABranchSuccessorIsReported) {
    Operand* target = OperandHelper::Label();
    BasicBlock* head = NewBlock();
    // The input is an argument of this call, so its load is added to the block before the branch
    // that reads it.
    Op(Instruction::BranchIfTrue, target, {Input(0)});
    BasicBlock* bogus = NewBlock();
    BasicBlock* end = NewBlock();
    head->SetNext(bogus);
    head->SetBranch(end);
    // This breaks the rule that a block with a branch successor ends in a branch operation: bogus
    // contains no operation at all.
    bogus->SetBranch(end);
    EXPECT_EQ(FailureOf([&] { Sweeps(); }),
              "InvalidOperationException: Found a bogus empty block that \"ends with a branch\".");
    // Called directly on the empty block, the pass finds no conditional branch to remove and
    // returns false; the exception comes when the search from head reaches this block.
    EXPECT_FALSE(BranchElimination::RunPass(bogus));
}

TEST_F(OptimizerTest, DoublesAreLoweredOnlyForHostsWithoutThem) {
    for (bool hostHasDoubles : {true, false}) {
        blocks.clear();
        accessor.SupportsShaderFloat64 = hostHasDoubles;
        // Cleared per host, so that the count below covers one run.
        accessor.Questions.clear();
        Operand* low = Input(0);
        Operand* high = Input(1);
        Operand* value = Def(Instruction::PackDouble2x32, {low, high});
        Operand* sum = Def(Instruction::Add | Instruction::FP64, {value, value});
        // Index 1 asks for the high word of the sum.
        Operand* word = L();
        Current()->Operations().AddLast(IrArena::New<Operation>(Instruction::UnpackDouble2x32, 1,
                                                                std::initializer_list<Operand*>{word},
                                                                std::initializer_list<Operand*>{sum}));
        Operand* converted = Def(Instruction::ConvertFP64ToS32, {sum});
        Store(word, 0);
        Store(converted, 1);
        RunPass(ShaderStage::Compute);

        // The answer is asked for once per run, not once per double operation.
        EXPECT_EQ(accessor.CountQuestions("QueryHostSupportsShaderFloat64"), 1u);
        // Without double support the pack and the unpack turn into helper calls, and the
        // arithmetic and conversion between them switch to their 32-bit float forms. With support
        // the program passes through as built.
        std::vector<Instruction> expected =
            hostHasDoubles
                ? std::vector<Instruction>{Instruction::Load,
                                           Instruction::Load,
                                           Instruction::PackDouble2x32,
                                           Instruction::Add | Instruction::FP64,
                                           Instruction::UnpackDouble2x32,
                                           Instruction::ConvertFP64ToS32,
                                           Instruction::Store,
                                           Instruction::Store}
                : std::vector<Instruction>{Instruction::Load,      Instruction::Load, Instruction::Call,
                                           FP32(Instruction::Add), Instruction::Call, Instruction::ConvertFP32ToS32,
                                           Instruction::Store,     Instruction::Store};
        EXPECT_EQ(Instructions(blocks[0]), expected) << Dump();
        if (!hostHasDoubles) {
            // The unpack's word is the high out-argument of the float-to-double call.
            Operation* toDouble = word->AsgOp()->AsOperation();
            ASSERT_EQ(toDouble->Inst(), Instruction::Call);
            // The four sources are the function index, the float, and the low and high
            // out-arguments, in that order.
            ASSERT_EQ(toDouble->SourcesCount(), 4);
            EXPECT_EQ(toDouble->GetSource(1), sum);
            EXPECT_EQ(toDouble->GetSource(3), word);
            // The local that held the double now receives the float returned by the call, so its
            // readers need no rewiring.
            Operation* toFloat = value->AsgOp()->AsOperation();
            EXPECT_EQ(toFloat->Inst(), Instruction::Call);
            EXPECT_EQ(toFloat->GetSource(1), low);
            EXPECT_EQ(toFloat->GetSource(2), high);
            // Source 0 of a call is an index into functions: 0 is the conversion to float and 1
            // the conversion back, as the names below confirm.
            EXPECT_EQ(toFloat->GetSource(0)->Value(), 0);
            EXPECT_EQ(toDouble->GetSource(0)->Value(), 1);
            // The list is shared by both rounds, and the host with doubles comes first. A size of
            // 2 therefore also shows that its round added no helper.
            ASSERT_EQ(functions.size(), 2u);
            EXPECT_EQ(functions[0]->Name(), "ConvertDoubleToFloat");
            EXPECT_EQ(functions[1]->Name(), "ConvertFloatToDouble");
            ExpectExactUseSets();
        }
    }
}

TEST_F(OptimizerTest, RunPassFusesXmadsBeforeFoldingAndCleansUpAfter) {
    // The zero addend of an XMAD folds away in the sweeps; had they run first, the copy that the
    // fusion looks through would be gone too, which is harmless, but the dead half-word
    // operations must all be removed by the end.
    Operand* a = Input(0);
    // The program computes a * 0x1234 from 16-bit pieces: the low half's product plus the high
    // half's product shifted up by 16, where bits above 32 drop out.
    Operand* ea = Def(Instruction::BitwiseAnd, {a, C(0xFFFF)});
    Operand* k = Def(Instruction::BitwiseAnd, {C(0x1234), C(0xFFFF)});
    Operand* p = Def(Instruction::Multiply, {ea, k});
    Operand* r = Def(Instruction::Add, {p, C(0)});
    Operand* t = Def(Instruction::Copy, {r});
    // The shift leaves just 16 bits, so the high half needs no mask of its own.
    Operand* ha = Def(Instruction::ShiftRightU32, {a, C(16)});
    Operand* k2 = Def(Instruction::BitwiseAnd, {C(0x1234), C(0xFFFF)});
    Operand* p2 = Def(Instruction::Multiply, {ha, k2});
    Operand* s = Def(Instruction::ShiftLeft, {p2, C(16)});
    Operand* d = Def(Instruction::Add, {s, t});
    Store(d);
    // For 0x12345678 the low product is 0x06260060 and the shifted high product 0x5A900000. Their
    // sum, 0x60B60060, is also what the single 32-bit multiply must give.
    ExpectSameValues([&] { RunPass(ShaderStage::Compute); }, {{0}, {0x12345678u}, {0xFFFFFFFFu}});
    // k is a folded constant, not the immediate: the 32 x 16 form compares the masked value.
    EXPECT_EQ(Instructions(blocks[0]),
              (std::vector<Instruction>{Instruction::Load, Instruction::Multiply, Instruction::Store}));
    ExpectExactUseSets();
}

} // namespace
} // namespace OptimizerTest
