/*
 * Builds a small shader translation for one chosen stage and output state, lets EmitterContext
 * emit its entry or return sequence, and compares the resulting IR as text. The settings in
 * ShaderSetup go through the fixture's Make, which assembles the translator, resource manager and
 * context, and Dump then prints the operations gathered so far. Operations accumulate in a
 * context, so the table-driven tests call Make again for each case. The later tests look at block
 * labels, two-destination operations and a context built without a translator, and the last three
 * follow the vertex and geometry stages when they run as compute.
 */
#include "Graphics.Shader/Translation/EmitterContext.h"

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrDump.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::OperandType;

// The tests fill this with designated initializers, which C++ requires in declaration order, so
// moving a field breaks the callers that name it together with its neighbours. The defaults
// describe a main fragment function with no outputs and no alpha test.
struct ShaderSetup {
    ShaderStage Stage = ShaderStage::Fragment;
    // Four bits per render target, lowest component first: 0xF1 enables component 0 of target 0
    // and all four components of target 1.
    std::int32_t OmapTargets = 0;
    bool OmapDepth = false;
    bool OmapSampleMask = false;
    AlphaTestOp AlphaTest = AlphaTestOp::Always;
    float AlphaReference = 0.0f;
    // Turns on both the alpha-to-coverage state and its dither state, so no test covers one
    // without the other.
    bool AlphaToCoverageDither = false;
    bool ViewportTransformDisable = false;
    TranslationFlags Flags = TranslationFlags::None;
    bool VertexAsCompute = false;
    bool NonMain = false;
};

class EmitterContextTest : public ::testing::Test {
protected:
    // The returned reference, and any operand taken from it, lasts only until the next Make, which
    // destroys the context and the arena behind it.
    EmitterContext& Make(const ShaderSetup& setup) {
        // The previous translation goes first, its arena scope before its arena.
        context_.reset();
        resources_.reset();
        scope_.reset();
        translator_.reset();

        // The scope is bound to the arena object itself. Moving the unique_ptr into the translator
        // below hands over ownership but leaves the arena at the same address, so the scope stays
        // valid.
        auto arena = std::make_unique<Common::Arena>();
        scope_ = std::make_unique<IrArena::Scope>(*arena);

        // Works on a copy, so the settings of one case do not leak through the shared accessor
        // into the next.
        GpuGraphicsState state = accessor.GraphicsState;
        state.AlphaTestCompare = setup.AlphaTest;
        state.AlphaTestReference = setup.AlphaReference;
        state.AlphaToCoverageEnable = setup.AlphaToCoverageDither;
        state.AlphaToCoverageDitherEnable = setup.AlphaToCoverageDither;
        state.ViewportTransformDisable = setup.ViewportTransformDisable;

        // The triangle strip and the limit of 4 vertices are fixed here for all stages; the
        // geometry return test derives its stride of 5 indexes from them.
        auto definitions = std::make_unique<ShaderDefinitions>(
            setup.Stage, state, false, 1, OutputTopology::TriangleStrip, 4, std::array<ImapPixelType, 32>{},
            setup.OmapTargets, setup.OmapSampleMask, setup.OmapDepth, true, 0, std::nullopt);
        auto program = std::make_unique<Decoders::DecodedProgram>(nullptr, std::vector<Decoders::DecodedFunction*>{},
                                                                  AttributeUsage(accessor), FeatureFlags::None, 0, 0);
        translator_ = std::make_unique<TranslatorContext>(
            std::move(arena), std::move(definitions), accessor, 0, 0, 0, std::move(program),
            TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, setup.Flags));

        resources_ = std::make_unique<ResourceManager>(setup.Stage, accessor,
                                                       ResourceReservations(false, setup.VertexAsCompute));
        // The context is built last because it takes its definitions, accessor, options and
        // program from translator_ and its resources from resources_.
        context_ = std::make_unique<EmitterContext>(translator_->Definitions(), translator_->GpuAccessor(),
                                                    translator_->Options(), *resources_, translator_->Program(),
                                                    setup.VertexAsCompute, setup.NonMain);
        return *context_;
    }

    // Prints the whole operation list from the start, with values and labels numbered from %0 and
    // L0 in order of appearance. An expected text must therefore cover everything emitted since
    // Make.
    std::string Dump() const { return TestKit::IrDump::Dump(context_->Operations()); }

    // Builds the expected text of one colour write: ColourStore(1, 2, 6) gives "Store<Output> 0xA,
    // 0x1, 0x2, r6". The digits after 0x come from a decimal conversion, so target and component
    // must stay below 10.
    static std::string ColourStore(int target, int component, int reg) {
        return "Store<Output> 0xA, 0x" + std::to_string(target) + ", 0x" + std::to_string(component) + ", r" +
               std::to_string(reg) + "\n";
    }

    // Declared ahead of the private members, so it is destroyed after the translator and context
    // that were built from it.
    TestKit::FakeGpuAccessor accessor;

private:
    // Members are destroyed in reverse order of declaration: context, resources, scope, then the
    // translator with its arena. That is the order of the resets in Make, so a reordering here
    // would let the arena go before its scope.
    std::unique_ptr<TranslatorContext> translator_;
    std::unique_ptr<IrArena::Scope> scope_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<EmitterContext> context_;
};

// The DebugMode row shows that it is VertexA in particular, and not just any flag, that suppresses
// the load and store.
TEST_F(EmitterContextTest, StartSequenceLoadsPointSizeOnlyForVertexShadersWithoutVertexA) {
    struct Case {
        ShaderStage Stage;
        TranslationFlags Flags;
        const char* Expected;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, TranslationFlags::None, "%0 = Load<ConstantBuffer> 0x0, 0x8\nStore<Output> 0x16, %0\n"},
        {ShaderStage::Vertex, TranslationFlags::DebugMode,
         "%0 = Load<ConstantBuffer> 0x0, 0x8\nStore<Output> 0x16, %0\n"},
        {ShaderStage::Vertex, TranslationFlags::VertexA, ""},
        {ShaderStage::Fragment, TranslationFlags::None, ""},
        {ShaderStage::Geometry, TranslationFlags::None, ""},
        {ShaderStage::Compute, TranslationFlags::None, ""},
    };
    for (const Case& test : cases) {
        // Names the stage and flags in a failure message, since all rows share the same assertion
        // line.
        SCOPED_TRACE(ToString(test.Stage) + " " + ToString(test.Flags));
        Make({.Stage = test.Stage, .Flags = test.Flags}).EmitStart();
        EXPECT_EQ(Dump(), test.Expected);
    }
}

// Four enabled components occupy r0 to r3, and depth is read from popcount(0xF) + 1 = r5. Register
// r4 is passed over even though no sample mask is written, because that slot belongs to the mask.
TEST_F(EmitterContextTest, FragmentReturnWritesDepthFromPopcountPlusOneThenColourGroups) {
    EmitterContext& context = Make({.OmapTargets = 0xF, .OmapDepth = true});
    EXPECT_TRUE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "Store<Output> 0xB, r5\n" + ColourStore(0, 0, 0) + ColourStore(0, 1, 1) + ColourStore(0, 2, 2) +
                          ColourStore(0, 3, 3));
}

// The mask sits at the popcount, here r4, and depth one register later. Leaving out depth does not
// move the mask, as the second half shows.
TEST_F(EmitterContextTest, FragmentReturnWritesTheSampleMaskFromTheRegisterBeforeDepth) {
    const std::string colours =
        ColourStore(0, 0, 0) + ColourStore(0, 1, 1) + ColourStore(0, 2, 2) + ColourStore(0, 3, 3);
    EXPECT_TRUE(Make({.OmapTargets = 0xF, .OmapDepth = true, .OmapSampleMask = true}).PrepareForReturn());
    EXPECT_EQ(Dump(), "Store<Output> 0x2B, 0x0, r4\nStore<Output> 0xB, r5\n" + colours);
    EXPECT_TRUE(Make({.OmapTargets = 0xF, .OmapSampleMask = true}).PrepareForReturn());
    EXPECT_EQ(Dump(), "Store<Output> 0x2B, 0x0, r4\n" + colours);
}

// Colours and depth count registers differently. For 0xF1 the colours of target 1 start at r4,
// since target 0 uses up a whole group of four for its single component, while depth uses the five
// set bits and lands on 5 + 1 = r6. That register is also read as component 2 of target 1.
TEST_F(EmitterContextTest, PartialTargetMaskStillAdvancesByWholeRegisterGroups) {
    EmitterContext& context = Make({.OmapTargets = 0xF1, .OmapDepth = true});
    EXPECT_TRUE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "Store<Output> 0xB, r6\n" + ColourStore(0, 0, 0) + ColourStore(1, 0, 4) + ColourStore(1, 1, 5) +
                          ColourStore(1, 2, 6) + ColourStore(1, 3, 7));

    // A disabled target takes no group: target 2 follows target 0 directly.
    Make({.OmapTargets = 0x208}).PrepareForReturn();
    // 0x208 sets bit 3, which is target 0 component 3, and bit 9, which is target 2 component 1.
    // Target 2 gets the group starting at r4, so its component 1 comes from r5.
    EXPECT_EQ(Dump(), ColourStore(0, 3, 3) + ColourStore(2, 1, 5));
}

// The branch jumps over the discard when the comparison holds, so the comparison is emitted as
// configured and not inverted. Always and Never emit no comparison and have tests of their own.
TEST_F(EmitterContextTest, AlphaTestComparesRegister3WithTheReferenceAndDiscardsOnFailure) {
    struct Case {
        AlphaTestOp Op;
        const char* Comparison;
    };
    const Case cases[] = {
        {AlphaTestOp::Less, "CompareLess"},
        {AlphaTestOp::Equal, "CompareEqual"},
        {AlphaTestOp::LessOrEqual, "CompareLessOrEqual"},
        {AlphaTestOp::Greater, "CompareGreater"},
        {AlphaTestOp::NotEqual, "CompareNotEqual"},
        {AlphaTestOp::GreaterOrEqual, "CompareGreaterOrEqual"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Comparison);
        // Mask 0x8 enables only the alpha component of target 0, which keeps the dump down to the
        // test and one store. The reference 0.5f appears in the IR as its bit pattern 0x3F000000.
        EmitterContext& context = Make({.OmapTargets = 0x8, .AlphaTest = test.Op, .AlphaReference = 0.5f});
        EXPECT_TRUE(context.PrepareForReturn());
        EXPECT_EQ(Dump(), std::string("%0 = ") + test.Comparison +
                              "|FP32 r3, 0x3F000000\nL0 = BranchIfTrue %0\nDiscard\nL0 = MarkLabel\n" +
                              ColourStore(0, 3, 3));
    }
}

// Mask 0x7 lacks bit 3, so there is no alpha value to compare and the GreaterOrEqual test is
// dropped without an error. The colour stores still follow.
TEST_F(EmitterContextTest, AlphaTestNeedsAlphaOfTargetZeroAndAlwaysTestsNothing) {
    Make({.OmapTargets = 0x7, .AlphaTest = AlphaTestOp::GreaterOrEqual}).PrepareForReturn();
    EXPECT_EQ(Dump(), ColourStore(0, 0, 0) + ColourStore(0, 1, 1) + ColourStore(0, 2, 2));

    Make({.OmapTargets = 0x8, .AlphaTest = AlphaTestOp::Always}).PrepareForReturn();
    EXPECT_EQ(Dump(), ColourStore(0, 3, 3));
}

// Returns false where the other fragment paths return true, and the eight enabled colour
// components are not written. Depth is still stored ahead of the discard, from popcount(0xFF) + 1
// = r9.
TEST_F(EmitterContextTest, AlphaTestNeverDiscardsAndWritesNoColours) {
    EmitterContext& context = Make({.OmapTargets = 0xFF, .OmapDepth = true, .AlphaTest = AlphaTestOp::Never});
    EXPECT_FALSE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "Store<Output> 0xB, r9\nDiscard\n");
}

// The index into the 32-bit pattern is (step << 2) | (y & 1) << 1 | (x & 1), where step is alpha
// clamped to 0..1 and multiplied by 8.0 (0x41000000). Alpha 0.5 at odd x and even y gives step 4
// and index 17. Alpha 1.0 would give step 8, so the minimum with 7 holds the index at 31 or below.
// A set bit branches over the discard.
TEST_F(EmitterContextTest, AlphaToCoverageDitherIndexesThePatternConstantByAlphaStepAndQuadPosition) {
    EmitterContext& context = Make({.OmapTargets = 0x8, .AlphaToCoverageDither = true});
    EXPECT_TRUE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "%0 = Load<Input> 0x9, 0x0\n"
                      "%1 = Load<Input> 0x9, 0x1\n"
                      "%2 = ConvertFP32ToU32 %0\n"
                      "%3 = BitwiseAnd %2, 0x1\n"
                      "%4 = ConvertFP32ToU32 %1\n"
                      "%5 = BitwiseAnd %4, 0x1\n"
                      "%6 = ShiftLeft %5, 0x1\n"
                      "%7 = BitwiseOr %3, %6\n"
                      "%8 = Clamp|FP32 r3, 0x0, 0x3F800000\n"
                      "%9 = Multiply|FP32 %8, 0x41000000\n"
                      "%10 = ConvertFP32ToU32 %9\n"
                      "%11 = MinimumU32 %10, 0x7\n"
                      "%12 = ShiftLeft %11, 0x2\n"
                      "%13 = BitwiseOr %12, %7\n"
                      "%14 = ShiftRightU32 0xFBB99110, %13\n"
                      "%15 = BitwiseAnd %14, 0x1\n"
                      "L0 = BranchIfTrue %15\n"
                      "Discard\n"
                      "L0 = MarkLabel\n" +
                          ColourStore(0, 3, 3));

    // Without alpha in target 0 there is nothing to dither.
    Make({.OmapTargets = 0x7, .AlphaToCoverageDither = true}).GenerateAlphaToCoverageDitherDiscard();
    // The generator is called directly here, which shows that it checks the mask itself and does
    // not depend on PrepareForReturn to do so.
    EXPECT_EQ(Dump(), "");
}

// The setup would give a depth store, a discard and a false result in a main function. With
// NonMain set, the return is an ordinary one: true, with nothing emitted.
TEST_F(EmitterContextTest, NonMainFunctionsReturnWithoutAnyOutputWork) {
    EmitterContext& context =
        Make({.OmapTargets = 0xF, .OmapDepth = true, .AlphaTest = AlphaTestOp::Never, .NonMain = true});
    EXPECT_TRUE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "");
}

TEST_F(EmitterContextTest, VertexReturnMapsWindowCoordinatesBackWhenTheViewportTransformIsOff) {
    // Computes position * scale - 1 for x and y, with 0xBF800000 being -1.0. With a scale of
    // 0.0025, x = 400 becomes 0 and x = 800 becomes 1. Components z and w are left alone.
    const std::string fixup = "%0 = Load<Output> 0x17, 0x0\n"
                              "%1 = Load<Output> 0x17, 0x1\n"
                              "%2 = Load<ConstantBuffer> 0x0, 0x2, 0x0\n"
                              "%3 = Load<ConstantBuffer> 0x0, 0x2, 0x1\n"
                              "%4 = FusedMultiplyAdd|FP32 %0, %2, 0xBF800000\n"
                              "Store<Output> 0x17, 0x0, %4\n"
                              "%5 = FusedMultiplyAdd|FP32 %1, %3, 0xBF800000\n"
                              "Store<Output> 0x17, 0x1, %5\n";

    EXPECT_TRUE(Make({.Stage = ShaderStage::Vertex, .ViewportTransformDisable = true}).PrepareForReturn());
    EXPECT_EQ(Dump(), fixup);
    EXPECT_TRUE(
        Make({.Stage = ShaderStage::TessellationEvaluation, .ViewportTransformDisable = true}).PrepareForReturn());
    EXPECT_EQ(Dump(), fixup);

    // A VertexA part returns into the second part, which does the fix-up; other stages have none.
    Make({.Stage = ShaderStage::Vertex, .ViewportTransformDisable = true, .Flags = TranslationFlags::VertexA})
        .PrepareForReturn();
    EXPECT_EQ(Dump(), "");
    Make({.Stage = ShaderStage::Geometry, .ViewportTransformDisable = true}).PrepareForReturn();
    EXPECT_EQ(Dump(), "");
    // With the viewport transform left on, positions need no mapping, so even a plain vertex
    // shader emits nothing.
    Make({.Stage = ShaderStage::Vertex}).PrepareForReturn();
    EXPECT_EQ(Dump(), "");
}

// The fix-up overwrites the position outputs in place, so a caller that needs the earlier values
// must have them copied out first.
TEST_F(EmitterContextTest, VertexReturnWithOldPositionKeepsCopiesMadeBeforeTheFixup) {
    EmitterContext& context = Make({.Stage = ShaderStage::Vertex, .ViewportTransformDisable = true});
    Operand* oldX = nullptr;
    Operand* oldY = nullptr;
    // Starts out non-null so that the later null check proves the call overwrites it; no copy of z
    // is made in this setup.
    Operand* oldZ = OperandHelper::Local();
    context.PrepareForVertexReturn(oldX, oldY, oldZ);

    ASSERT_NE(oldX, nullptr);
    ASSERT_NE(oldY, nullptr);
    EXPECT_EQ(oldZ, nullptr);
    // Four operations load and copy x and y, and the eight fix-up operations follow.
    ASSERT_EQ(context.Operations().size(), 12u);
    // The copies are at indexes 1 and 3, each right after its load. The returned operands are the
    // copies' destinations, not the loaded values.
    EXPECT_EQ(context.Operations()[1]->Dest(), oldX);
    EXPECT_EQ(context.Operations()[3]->Dest(), oldY);
    const std::string copies = "%0 = Load<Output> 0x17, 0x0\n%1 = Copy %0\n%2 = Load<Output> 0x17, 0x1\n%3 = Copy %2\n"
                               "%4 = Load<Output> 0x17, 0x0\n";
    EXPECT_EQ(Dump().substr(0, copies.size()), copies);

    // Make has destroyed the arena that held the earlier operands, so oldX and oldY dangle at this
    // point and may only be overwritten. Without a fix-up there is nothing to preserve, and both
    // come back null.
    Make({.Stage = ShaderStage::Vertex}).PrepareForVertexReturn(oldX, oldY, oldZ);
    EXPECT_EQ(oldX, nullptr);
    EXPECT_EQ(oldY, nullptr);
    EXPECT_EQ(Dump(), "");
}

TEST_F(EmitterContextTest, BlockLabelsAreSharedAndPendingTestsGuardTheBlockEntry) {
    EmitterContext& context = Make({});
    // The reference is used again after labels for 0x80 and 0x100 have been added, so the storage
    // behind EnsureBlockLabel must not move its entries when it grows.
    EmitterContext::BlockLabel& first = context.EnsureBlockLabel(0x40);
    EXPECT_EQ(&context.EnsureBlockLabel(0x40), &first);
    EXPECT_EQ(first.Label->Type(), OperandType::Label);
    EXPECT_EQ(first.PendingValue, nullptr);

    context.EnterBlock(0x40);
    ASSERT_EQ(context.Operations().size(), 1u);
    EXPECT_EQ(context.Operations()[0]->Dest(), first.Label);

    Operand* value = OperandHelper::Local();
    // A pending test makes the block conditional: on entry the value is compared with
    // PendingMatch, and a mismatch jumps to the block at PendingTarget. Here the code of 0x80 runs
    // only if the value equals 0x80, and otherwise control moves on to 0x100.
    EmitterContext::BlockLabel& chained = context.EnsureBlockLabel(0x80);
    chained.PendingValue = value;
    chained.PendingTarget = 0x100;
    chained.PendingMatch = 0x80;
    Operand* targetLabel = context.EnsureBlockLabel(0x100).Label;

    context.EnterBlock(0x80);
    ASSERT_EQ(context.Operations().size(), 4u);
    // One dumper is shared by the checks because it numbers operands as it first meets them.
    // Naming the first label and the value up front makes them L0 and %0, which fixes the names
    // L1, %1 and L2 below.
    TestKit::IrDump dump;
    dump.OperandText(first.Label);
    dump.OperandText(value);
    EXPECT_EQ(dump.NodeText(context.Operations()[1]), "L1 = MarkLabel");
    EXPECT_EQ(dump.NodeText(context.Operations()[2]), "%1 = CompareEqual %0, 0x80");
    EXPECT_EQ(dump.NodeText(context.Operations()[3]), "L2 = BranchIfFalse %1");
    EXPECT_EQ(context.Operations()[1]->Dest(), chained.Label);
    // The target label was requested before the block was entered, so this shows that the pending
    // branch reuses it instead of creating a second one.
    EXPECT_EQ(context.Operations()[3]->Dest(), targetLabel);
}

// Both destinations must name the same operation as their definition; otherwise a pass that
// follows AsgOp from the second one would lose its source.
TEST_F(EmitterContextTest, TwoDestinationAddAppendsOneOperationWithBothDestinations) {
    EmitterContext& context = Make({});
    Operand* first = OperandHelper::Local();
    Operand* second = OperandHelper::Local();
    Operand* source = OperandHelper::Local();
    std::array<Operand*, 1> sources{source};
    auto result = context.Add(IR::Instruction::Shuffle, {first, second}, sources);

    EXPECT_EQ(result.first, first);
    EXPECT_EQ(result.second, second);
    ASSERT_EQ(context.Operations().size(), 1u);
    EXPECT_EQ(context.Operations()[0]->Index(), 0);
    EXPECT_EQ(first->AsgOp(), context.Operations()[0]);
    EXPECT_EQ(second->AsgOp(), context.Operations()[0]);
}

TEST_F(EmitterContextTest, BareContextBuildsIrButRefusesTranslationQueries) {
    // Make is not used here, so the test supplies an arena and scope of its own before the first
    // operand is created. Both are declared ahead of the context and so outlive it.
    Common::Arena arena;
    IrArena::Scope scope(arena);
    EmitterContext context;
    EXPECT_EQ(context.Program(), nullptr);

    Operand* sum = EmitterContextInsts::IAdd(context, OperandHelper::Constant(1), OperandHelper::Constant(2));
    EXPECT_EQ(sum->Type(), OperandType::LocalVariable);
    EXPECT_EQ(context.Operations().size(), 1u);

    // Program returns null on a bare context, but these accessors throw, and so do the entry and
    // return sequences.
    EXPECT_THROW(context.Definitions(), Common::InvalidOperationException);
    EXPECT_THROW(context.GpuAccessor(), Common::InvalidOperationException);
    EXPECT_THROW(context.Options(), Common::InvalidOperationException);
    EXPECT_THROW(context.EmitStart(), Common::InvalidOperationException);
    EXPECT_THROW(context.PrepareForReturn(), Common::InvalidOperationException);
}

// After the point size store, a thread returns early if its first index reaches the vertex count
// or its second reaches the instance count: with a count of 3, threads 0 to 2 go on and thread 3
// returns. The remaining threads fetch an index at base + x from the texture buffer, add an offset
// and keep the result.
TEST_F(EmitterContextTest, VertexAsComputeVertexStartSkipsSurplusThreadsAndFetchesTheVertexIndex) {
    EmitterContext& context = Make({.Stage = ShaderStage::Vertex, .VertexAsCompute = true});
    // Comes before EmitStart, whose last two results are stored in LocalMemory 0x1 and 0x2.
    context.GetResourceManager()->SetVertexAsComputeLocalMemories(ShaderStage::Vertex, InputTopology::Triangles);
    context.EmitStart();

    EXPECT_EQ(Dump(), "%0 = Load<ConstantBuffer> 0x0, 0x8\n"
                      "Store<Output> 0x16, %0\n"
                      "%1 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "%2 = Load<Input> 0xF, 0x0\n"
                      "%3 = CompareGreaterOrEqualU32 %2, %1\n"
                      "L0 = BranchIfFalse %3\n"
                      "Return\n"
                      "L0 = MarkLabel\n"
                      "%4 = Load<Input> 0xF, 0x1\n"
                      "%5 = Load<ConstantBuffer> 0x1, 0x0, 0x1\n"
                      "%6 = Load<ConstantBuffer> 0x1, 0x0, 0x2\n"
                      "%7 = Load<ConstantBuffer> 0x1, 0x0, 0x3\n"
                      "%8 = Load<ConstantBuffer> 0x1, 0x1, 0x3\n"
                      "%9 = CompareGreaterOrEqualU32 %4, %5\n"
                      "L1 = BranchIfFalse %9\n"
                      "Return\n"
                      "L1 = MarkLabel\n"
                      "%10 = Add %8, %2\n"
                      "%11 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=0} #1 %10\n"
                      "%12 = Add %6, %11\n"
                      "Store<LocalMemory> 0x1, %12\n"
                      "%13 = Add %7, %4\n"
                      "Store<LocalMemory> 0x2, %13\n");
}

// The destination is (y * count + x) * size + i. With a count of 3, x = 2, y = 1 and a size of 2,
// the thread writes elements 10 and 11, so no two vertices share a slot.
TEST_F(EmitterContextTest, VertexAsComputeVertexReturnCopiesLocalOutputsToTheVertexOutputBuffer) {
    EmitterContext& context = Make({.Stage = ShaderStage::Vertex, .VertexAsCompute = true});
    ResourceManager& resources = *context.GetResourceManager();
    // The size of 2 appears twice in the expected IR: as the multiplier of the vertex number and
    // as the number of load and store pairs.
    resources.Reservations().SetOutputSizePerInvocation(2);
    resources.SetVertexAsComputeLocalMemories(ShaderStage::Vertex, InputTopology::Triangles);

    EXPECT_TRUE(context.PrepareForReturn());
    EXPECT_EQ(Dump(), "%0 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "%1 = Load<Input> 0xF, 0x0\n"
                      "%2 = Load<Input> 0xF, 0x1\n"
                      "%3 = Multiply %2, %0\n"
                      "%4 = Add %3, %1\n"
                      "%5 = Multiply %4, 0x2\n"
                      "%6 = Add %5, 0x0\n"
                      "%7 = Load<LocalMemory> 0x0, 0x0\n"
                      "Store<StorageBuffer> 0x0, 0x0, %6, %7\n"
                      "%8 = Add %5, 0x1\n"
                      "%9 = Load<LocalMemory> 0x0, 0x1\n"
                      "Store<StorageBuffer> 0x0, 0x0, %8, %9\n");
}

// The loop does not reset its counter but goes on from the value in LocalMemory 0x3: if 3 is
// there, it fills slots 3 and 4 of the thread's five and stops at 5. The slot address is (y *
// count + x) * 5 + z * 5 + counter. A counter already at 5 leaves the loop before any store.
TEST_F(EmitterContextTest, VertexAsComputeGeometryReturnFillsTheUnusedIndexRangeWithRestartIndexes) {
    EmitterContext& context = Make({.Stage = ShaderStage::Geometry, .VertexAsCompute = true});
    context.GetResourceManager()->SetVertexAsComputeLocalMemories(ShaderStage::Geometry, InputTopology::Triangles);

    EXPECT_TRUE(context.PrepareForReturn());
    // Triangle strip of at most 4 vertices: a stride of 4 + 4 / 3 = 5 indexes; one thread per primitive.
    EXPECT_EQ(Dump(), "L0 = MarkLabel\n"
                      "%0 = Load<LocalMemory> 0x3\n"
                      "%1 = CompareGreaterOrEqualU32 %0, 0x5\n"
                      "L1 = BranchIfTrue %1\n"
                      "%2 = Load<Input> 0xF, 0x0\n"
                      "%3 = Load<Input> 0xF, 0x1\n"
                      "%4 = Load<Input> 0xF, 0x2\n"
                      "%5 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "%6 = Multiply %3, %5\n"
                      "%7 = Add %6, %2\n"
                      "%8 = Multiply %7, 0x5\n"
                      "%9 = Multiply %4, 0x5\n"
                      "%10 = Add %8, %9\n"
                      "%11 = Add %10, %0\n"
                      "Store<StorageBuffer> 0x2, 0x0, %11, 0xFFFFFFFF\n"
                      "%12 = Add %0, 0x1\n"
                      "Store<LocalMemory> 0x3, %12\n"
                      "L0 = Branch\n"
                      "L1 = MarkLabel\n");
}

} // namespace
