/*
 * Tests the walk that drives the transform passes, then the passes themselves. Most tests emit a
 * small function, run one pass and compare the printed IR with the expected text, or with the text
 * from before when the pass must leave it alone. Where a pass rewrites values, use sets are
 * checked as well, and some results are run in an interpreter with known memory to show that the
 * new code computes the right value. Small fixtures per pass set the stage, feature bits or host
 * answer that turn it on.
 */
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "Graphics.Shader/Translation/Transforms/VertexToCompute.h"
#include "TestKit/IrMachine.h"
#include "TestKit/WordMemory.h"
#include "TransformFixture.h"

#include <string>
#include <string_view>
#include <vector>

namespace TransformTest {
namespace {

using Shader::IGpuAccessor;
using Shader::IR::NodeCell;
using namespace Shader::Translation::Transforms;

// A pass that records what the walk hands it and edits around chosen operations.
struct ProbePass {
    // Passes are called through static functions, so the probe's state has to be static as well.
    // It outlives a test, which is why each run below sets the switch and clears the list first.
    static inline bool enabled = true;
    static inline std::vector<Instruction> visited;

    static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) { return enabled; }

    // The returned cell tells the walk where it stands: it goes on with the cell after that one.
    // There is no null check on AsOperation, because the walk skips phis and hands over operations
    // only.
    static NodeCell* RunPass(TransformContext&, NodeCell* node) {
        Operation* operation = node->Value()->AsOperation();
        visited.push_back(operation->Inst());
        if (operation->Inst() == Instruction::Add) {
            // Inserted before: not visited. Inserted after: visited.
            node->List()->AddBefore(node, IrArena::New<Operation>(Instruction::Subtract, OperandHelper::Local(),
                                                                  std::initializer_list<Operand*>{}));
            // Lands directly behind the returned node, so it is the next thing the walk meets.
            node->List()->AddAfter(node, IrArena::New<Operation>(Instruction::Multiply, OperandHelper::Local(),
                                                                 std::initializer_list<Operand*>{}));
        }
        if (operation->Inst() == Instruction::Negate) {
            // Replaced: the walk goes on after the replacement, which it does not revisit.
            NodeCell* replacement =
                node->List()->AddBefore(node, IrArena::New<Operation>(Instruction::Absolute, OperandHelper::Local(),
                                                                      std::initializer_list<Operand*>{}));
            // The replacement is linked in first because it needs the old cell as its anchor.
            // After the deletion the old cell is no longer in the list, so the walk must be given
            // the replacement to continue from.
            Shader::Translation::Optimizations::Utils::DeleteNode(node, operation);
            return replacement;
        }
        // Nothing was removed, so the walk continues from the cell it came with.
        return node;
    }
};

using TransformPassesTest = TransformFixture;

// Covers both kinds of edit in one block, followed by a second block with a phi, to show that the
// walk crosses blocks and skips what is not an operation.
TEST_F(TransformPassesTest, WalkVisitsOperationsInOrderAndContinuesAfterTheReturnedNode) {
    Operand* x = L();
    BasicBlock* first = NewBlock();
    Op(Instruction::Add, L(), {C(1), C(2)});
    Op(Instruction::Negate, L(), {C(3)});
    BasicBlock* second = NewBlock();
    Phi(second, x, {{first, C(0)}});
    Op(Instruction::Return, nullptr, {});

    ProbePass::enabled = true;
    ProbePass::visited.clear();
    Run<ProbePass>();

    // Phis are not operations; the inserted Multiply is visited, the Subtract and Absolute not.
    EXPECT_EQ(ProbePass::visited, (std::vector<Instruction>{Instruction::Add, Instruction::Multiply,
                                                            Instruction::Negate, Instruction::Return}));
    // The dump numbers locals by first appearance in the text, not by creation: x was made first
    // but prints as %4.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Subtract\n"
                      "  %1 = Add 0x1, 0x2\n"
                      "  %2 = Multiply\n"
                      "  %3 = Absolute\n"
                      "B1:\n"
                      "  %4 = Phi [B0: 0x0]\n"
                      "  Return\n");

    // The block still holds an Add and a Return, so an empty list shows that a disabled pass is
    // not called at all, rather than that it found nothing.
    ProbePass::enabled = false;
    ProbePass::visited.clear();
    Run<ProbePass>();
    EXPECT_TRUE(ProbePass::visited.empty());
}

// A pass that forgets to record the read it adds.
struct ForgetfulPass {
    static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) { return true; }

    static NodeCell* RunPass(TransformContext&, NodeCell* node) {
        Operation* operation = node->Value()->AsOperation();
        if (operation->Inst() == Instruction::Negate) {
            // The next operation still reads the result but is dropped from its use set, which is
            // the mismatch the verifier looks for. This relies on the operation behind the Negate
            // being the one that reads it, as in both tests below.
            operation->Dest()->UseOps().Remove(operation->ListCell()->Next()->Value());
        }
        return node;
    }
};

// Pins the whole message, since it is what a developer gets to see: the pass, the place, the kind
// of mismatch and then the printed function.
TEST_F(TransformPassesTest, BuildsThatCheckTheIrNameThePassThatBrokeItAndPrintTheFunction) {
    if (!Shader::IR::IrVerifier::Enabled) {
        GTEST_SKIP() << "built without MORVANE_VERIFY_IR";
    }
    Operand* x = Def(Instruction::Negate, {C(3)});
    // x is the fourth source, so the message speaks of source 3. The Store is the second operation
    // of the block, hence node 1.
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(0), x});
    Op(Instruction::Return, nullptr, {});

    const Pass passes[] = {{"ForgetfulPass", TransformPasses::Walk<ForgetfulPass>}};
    EXPECT_EQ(FailureOf([&] { RunPasses(passes); }),
              "InvalidOperationException: The IR is broken after ForgetfulPass: block 0, node 1 (Store) reads source 3 "
              "in 1 of its sources, but the source's use set counts 0.\n"
              "The function after ForgetfulPass:\n"
              "B0:\n"
              "  %0 = Negate 0x3\n"
              "  Store<Output> 0x25, 0x0, 0x0, %0\n"
              "  Return\n");
}

// The recorded names show how far the list got. The outcome depends on the build: with the
// verifier the run ends after the breaking pass, without it the damage goes unnoticed.
TEST_F(TransformPassesTest, TheListRunsEachPassOnceInOrderAndStopsAtTheOneThatBreaksTheIr) {
    Operand* x = Def(Instruction::Negate, {C(3)});
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(0), x});

    // Static so that the lambdas need no capture: only captureless ones convert to the plain
    // function pointer a Pass holds. The clear keeps a repeated run of the test from seeing old
    // names.
    static std::vector<std::string_view> ran;
    ran.clear();
    const Pass passes[] = {
        {"first", [](PassContext&) { ran.push_back("first"); }},
        {"second", [](PassContext&) { ran.push_back("second"); }},
        {"breaking",
         [](PassContext& context) {
             // Recorded before the damage is done, because the check that throws comes after the
             // pass returns.
             ran.push_back("breaking");
             TransformPasses::Walk<ForgetfulPass>(context);
         }},
        {"last", [](PassContext&) { ran.push_back("last"); }},
    };
    const std::string failure = FailureOf([&] { RunPasses(passes); });

    if (Shader::IR::IrVerifier::Enabled) {
        EXPECT_EQ(ran, (std::vector<std::string_view>{"first", "second", "breaking"}));
        // Cuts the message at its second colon. The first follows the exception kind and the
        // second the pass name, so the comparison does not depend on the details behind it.
        EXPECT_EQ(failure.substr(0, failure.find(':', failure.find(':') + 1)),
                  "InvalidOperationException: The IR is broken after breaking");
    } else {
        EXPECT_EQ(ran, (std::vector<std::string_view>{"first", "second", "breaking", "last"}));
        EXPECT_EQ(failure, "");
    }
}

// One row of the table below: the pass's own IsEnabled, the arguments for it, two host answers
// that go into the accessor, and the wanted result. The pass name is there for the failure message
// only.
struct EnabledCase {
    const char* pass;
    bool (*isEnabled)(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags);
    ShaderStage stage;
    TargetLanguage language;
    FeatureFlags features;
    bool reducedPrecision;
    bool requiresComponentSelect;
    bool expected;
};

TEST(TransformPassesEnabledTest, EachPassIsEnabledOnlyWhereItApplies) {
    constexpr auto V = ShaderStage::Vertex;
    constexpr auto F = ShaderStage::Fragment;
    constexpr auto Cs = ShaderStage::Compute;
    constexpr auto G = ShaderStage::Geometry;
    constexpr auto Spv = TargetLanguage::Spirv;
    constexpr auto Glsl = TargetLanguage::Glsl;
    constexpr auto None = FeatureFlags::None;
    constexpr auto Shared = FeatureFlags::SharedMemory;
    // Rows for a pass mostly differ from its enabled row in one condition, so a failing row points
    // at the check that went wrong. SharedStoreSmallIntCas, for example, is on for compute with
    // shared memory, off once the feature is missing, and off again in a vertex shader that has
    // the feature.
    const EnabledCase cases[] = {
        {"DrawParametersReplace", DrawParametersReplace::IsEnabled, V, Spv, None, false, false, true},
        {"DrawParametersReplace", DrawParametersReplace::IsEnabled, F, Spv, None, false, false, false},
        {"DrawParametersReplace", DrawParametersReplace::IsEnabled, Cs, Spv, None, false, false, false},
        {"ForcePreciseEnable", ForcePreciseEnable::IsEnabled, F, Spv, None, true, false, true},
        {"ForcePreciseEnable", ForcePreciseEnable::IsEnabled, F, Spv, None, false, false, false},
        {"ForcePreciseEnable", ForcePreciseEnable::IsEnabled, V, Spv, None, true, false, false},
        {"VectorComponentSelect", VectorComponentSelect::IsEnabled, V, Spv, None, false, true, true},
        {"VectorComponentSelect", VectorComponentSelect::IsEnabled, V, Spv, None, false, false, false},
        {"TexturePass", TexturePass::IsEnabled, G, Glsl, None, false, false, true},
        {"TexturePass", TexturePass::IsEnabled, Cs, Spv, None, false, false, true},
        {"SharedStoreSmallIntCas", SharedStoreSmallIntCas::IsEnabled, Cs, Spv, Shared, false, false, true},
        {"SharedStoreSmallIntCas", SharedStoreSmallIntCas::IsEnabled, Cs, Spv, None, false, false, false},
        {"SharedStoreSmallIntCas", SharedStoreSmallIntCas::IsEnabled, V, Spv, Shared, false, false, false},
        {"SharedAtomicSignedCas", SharedAtomicSignedCas::IsEnabled, Cs, Glsl, Shared, false, false, true},
        {"SharedAtomicSignedCas", SharedAtomicSignedCas::IsEnabled, Cs, Spv, Shared, false, false, false},
        {"SharedAtomicSignedCas", SharedAtomicSignedCas::IsEnabled, Cs, Glsl, None, false, false, false},
        {"SharedAtomicSignedCas", SharedAtomicSignedCas::IsEnabled, F, Glsl, Shared, false, false, false},
        {"ShufflePass", ShufflePass::IsEnabled, F, Spv, FeatureFlags::Shuffle, false, false, true},
        {"ShufflePass", ShufflePass::IsEnabled, F, Spv, Shared, false, false, false},
        {"VertexToCompute", VertexToCompute::IsEnabled, V, Spv, FeatureFlags::VtgAsCompute, false, false, true},
        {"VertexToCompute", VertexToCompute::IsEnabled, V, Spv, None, false, false, false},
        {"GeometryToCompute", GeometryToCompute::IsEnabled, G, Spv, FeatureFlags::VtgAsCompute, false, false, true},
        {"GeometryToCompute", GeometryToCompute::IsEnabled, G, Spv, FeatureFlags::Store, false, false, false},
    };
    for (const EnabledCase& c : cases) {
        // A new accessor for each row keeps the host answers of one row out of the next.
        TestKit::FakeGpuAccessor accessor;
        accessor.ReducedPrecision = c.reducedPrecision;
        accessor.RequiresComponentSelect = c.requiresComponentSelect;
        EXPECT_EQ(c.isEnabled(accessor, c.stage, c.language, c.features), c.expected)
            << c.pass << " stage " << static_cast<int>(c.stage) << " features " << static_cast<int>(c.features);
    }
}

using DrawParametersReplaceTest = TransformFixture;

// The pass is an observer: it may add a feature bit but must not touch the IR, so both the bits
// and the dump are checked.
TEST_F(DrawParametersReplaceTest, OnlyTheDrawParameterWordsOfConstantBufferZeroSetTheFeature) {
    struct Case {
        std::int32_t slot;
        std::int32_t word;
        bool hostKeepsThemInTheBuffer;
        bool expected;
    };
    // Words 400 to 402 count. Words 399 and 403 pin both ends of the range, slot 1 pins the
    // buffer, and the last row shows that the host's answer decides even for a matching word.
    const Case cases[] = {
        {0, 400, true, true},  {0, 401, true, true},  {0, 402, true, true},   {0, 399, true, false},
        {0, 403, true, false}, {1, 400, true, false}, {0, 400, false, false},
    };
    for (const Case& c : cases) {
        SetStage(ShaderStage::Vertex);
        // SetStage leaves the blocks alone, so the previous case's operations are dropped here;
        // otherwise an earlier matching read would set the feature again.
        blocks.clear();
        // Starts with an unrelated bit so that a pass which overwrote the set instead of adding to
        // it would be caught.
        usedFeatures = FeatureFlags::Store;
        accessor.DrawParametersFromConstantBuffer = c.hostKeepsThemInTheBuffer;
        // The buffer word is the second source, so looking at the first source alone would miss
        // it.
        Operand* value = Def(Instruction::Add, {C(1), Cb(c.slot, c.word)});
        Store(StorageKind::Output, {Io(IoVariable::Position), C(0), value});
        const std::string before = Dump();

        Run<DrawParametersReplace>();

        EXPECT_EQ(usedFeatures, c.expected ? (FeatureFlags::Store | FeatureFlags::DrawParameters) : FeatureFlags::Store)
            << c.slot << " " << c.word;
        EXPECT_EQ(Dump(), before);
    }
}

using ForcePreciseEnableTest = TransformFixture;

// Four divisions, of which only the first has the full pattern: dividend 1.0 and a divisor that
// adds a constant as its second source. The others change one thing each: a dividend of 2.0, a sum
// of two variables, and the constant in first place.
TEST_F(ForcePreciseEnableTest, MarksTheAddUnderAReciprocalOfASumWithAConstant) {
    SetStage(ShaderStage::Fragment);
    accessor.ReducedPrecision = true;
    Operand* x = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(0)});
    Operand* y = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(1)});
    Operand* sumConstant = Def(FP32(Instruction::Add), {x, CF(0.5f)});
    // A separate Add with the same sources. The mark sits on the Add, so if the division by 2.0
    // shared the first one, it would appear marked because of the other division.
    Operand* sumConstant2 = Def(FP32(Instruction::Add), {x, CF(0.5f)});
    Operand* sumVariable = Def(FP32(Instruction::Add), {x, y});
    Operand* sumConstantFirst = Def(FP32(Instruction::Add), {CF(0.5f), x});
    Def(FP32(Instruction::Divide), {CF(1.0f), sumConstant});
    Def(FP32(Instruction::Divide), {CF(2.0f), sumConstant2});
    Def(FP32(Instruction::Divide), {CF(1.0f), sumVariable});
    Def(FP32(Instruction::Divide), {CF(1.0f), sumConstantFirst});

    Run<ForcePreciseEnable>();

    // Only %2 prints as precise. 0x3F800000 is 1.0, 0x40000000 is 2.0 and 0x3F000000 is 0.5.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x0, 0x1\n"
                      "  %2 = Add|FP32 precise %0, 0x3F000000\n"
                      "  %3 = Add|FP32 %0, 0x3F000000\n"
                      "  %4 = Add|FP32 %0, %1\n"
                      "  %5 = Add|FP32 0x3F000000, %0\n"
                      "  %6 = Divide|FP32 0x3F800000, %2\n"
                      "  %7 = Divide|FP32 0x40000000, %3\n"
                      "  %8 = Divide|FP32 0x3F800000, %4\n"
                      "  %9 = Divide|FP32 0x3F800000, %5\n");
}

class VectorComponentSelectTest : public TransformFixture {
public:
    VectorComponentSelectTest() {
        SetStage(ShaderStage::Vertex);
        // The pass is off unless the host asks for it, so without this answer the tests that
        // expect no change would prove nothing.
        accessor.RequiresComponentSelect = true;
    }
};

// Checks the rewritten text first and then its meaning, by running the function once for each
// component value from 0 to 3.
TEST_F(VectorComponentSelectTest, ADynamicComponentReadsEveryComponentAndSelectsOne) {
    // Asking for the binding also makes the buffer known to the resource manager, which the pass
    // needs to rewrite a load from it. Slot 3 gets binding 1 here, the 0x1 in the dump.
    const std::int32_t binding = resources->GetConstantBufferBinding(3);
    Operand* component = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(0)});
    Operand* value = Load(StorageKind::ConstantBuffer, {C(binding), C(0), C(5), component});
    Store(StorageKind::Output, {Io(IoVariable::Position), C(0), value});
    Op(Instruction::Return, nullptr, {});

    Run<VectorComponentSelect>();

    // Component 0 is the starting value, so there are comparisons for 1, 2 and 3 only. With
    // component 2, the first select keeps %1, the second takes %5 and the third keeps that, so %11
    // is component 2. The old load becomes a Copy, so the Store still reads the same local.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<ConstantBuffer> 0x1, 0x0, 0x5, 0x0\n"
                      "  %2 = Load<ConstantBuffer> 0x1, 0x0, 0x5, 0x1\n"
                      "  %3 = CompareEqual %0, 0x1\n"
                      "  %4 = ConditionalSelect %3, %2, %1\n"
                      "  %5 = Load<ConstantBuffer> 0x1, 0x0, 0x5, 0x2\n"
                      "  %6 = CompareEqual %0, 0x2\n"
                      "  %7 = ConditionalSelect %6, %5, %4\n"
                      "  %8 = Load<ConstantBuffer> 0x1, 0x0, 0x5, 0x3\n"
                      "  %9 = CompareEqual %0, 0x3\n"
                      "  %10 = ConditionalSelect %9, %8, %7\n"
                      "  %11 = Copy<ConstantBuffer> %10\n"
                      "  Store<Output> 0x17, 0x0, %11\n"
                      "  Return\n");
    // The dump shows what operations read but not what the operands have recorded as their
    // readers, so that side is checked on its own.
    ExpectExactUseSets();

    auto* function = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    for (std::uint32_t wanted = 0; wanted < 4; wanted++) {
        // New memory and a new machine for each value, so the output word cannot be left over from
        // the previous round.
        TestKit::WordMemory memory;
        TestKit::IrMachine interpreter = memory.Machine({function});
        for (std::uint32_t i = 0; i < 4; i++) {
            // The address follows the load's sources: binding 1, field 0, vector 5, component i.
            // Values 0x100 to 0x103 tell the components apart.
            memory.Words[{StorageKind::ConstantBuffer, {1, 0, 5, i}}] = 0x100 + i;
        }
        memory.Words[{StorageKind::Input, {0x25, 0, 0}}] = wanted;
        interpreter.Run(*function, {});
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        EXPECT_EQ(memory.Words[(std::pair{StorageKind::Output, TestKit::WordMemory::Address{0x17, 0}})],
                  0x100 + wanted);
    }
}

// Each load misses one condition of the rewrite, in this order: the component is constant, the
// second source is 1 instead of 0, the binding is not one the manager gave out, the binding is not
// a constant, and there is no separate vector index.
TEST_F(VectorComponentSelectTest, ConstantComponentsScalarsAndUnknownBuffersStay) {
    const std::int32_t binding = resources->GetConstantBufferBinding(3);
    Operand* component = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(0)});
    Load(StorageKind::ConstantBuffer, {C(binding), C(0), C(5), C(2)});
    Load(StorageKind::ConstantBuffer, {C(binding), C(1), C(5), component});
    Load(StorageKind::ConstantBuffer, {C(binding + 7), C(0), C(5), component});
    Load(StorageKind::ConstantBuffer, {component, C(0), C(5), component});
    Load(StorageKind::ConstantBuffer, {C(binding), component});
    const std::string before = Dump();

    Run<VectorComponentSelect>();

    EXPECT_EQ(Dump(), before);
}

class SharedMemoryPassTest : public TransformFixture {
public:
    SharedMemoryPassTest() {
        SetStage(ShaderStage::Compute);
        // Both shared memory passes need this bit as well as the compute stage.
        usedFeatures = FeatureFlags::SharedMemory;
    }
};

// Helpers are shared by access size and memory id. Three small stores therefore give two helpers,
// and the second byte store calls helper 1 again. The 32-bit store needs no helper and stays.
TEST_F(SharedMemoryPassTest, SmallSharedStoresBecomeCallsOfOneHelperPerSizeAndMemory) {
    Operand* offset = Load(StorageKind::Input, {Io(IoVariable::ThreadId), C(0)});
    Store(StorageKind::SharedMemory8, {C(0), offset, C(0xAB)});
    Store(StorageKind::SharedMemory16, {C(0), offset, C(0xCDEF)});
    Store(StorageKind::SharedMemory8, {C(0), offset, C(0x12)});
    Store(StorageKind::SharedMemory, {C(0), offset, C(7)});
    Op(Instruction::Return, nullptr, {});

    Run<SharedStoreSmallIntCas>();

    // The first source of a Call is the helper's id. The memory id is no longer passed; it is
    // built into the helper and shows as the 0 at the end of its name.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x23, 0x0\n"
                      "  Call 0x1, %0, 0xAB\n"
                      "  Call 0x2, %0, 0xCDEF\n"
                      "  Call 0x1, %0, 0x12\n"
                      "  Store<SharedMemory> 0x0, %0, 0x7\n"
                      "  Return\n");
    // An assert, because the lines below index up to 2: the slot of the main function and two
    // helpers.
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[1]->Name(), "SharedStore8_0");
    EXPECT_EQ(functions[2]->Name(), "SharedStore16_0");
    ExpectExactUseSets();

    // The byte lands in its word next to the bytes already there.
    functions[0] = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    TestKit::WordMemory memory;
    TestKit::IrMachine interpreter = memory.Machine(functions);
    // The offset is in bytes, so 5 means the second byte of word 1.
    memory.Words[{StorageKind::Input, {0x23, 0}}] = 5;
    memory.Words[{StorageKind::SharedMemory, {0, 1}}] = 0x11223344;
    interpreter.Run(*functions[0], {});
    // From 0x11223344, the byte store gives 0x1122AB44, the 16-bit store at the same offset gives
    // 0x11CDEF44, and the last byte store gives 0x11CD1244. The 32-bit store uses the 5 directly
    // as its index and writes another word.
    EXPECT_EQ((memory.Words[{StorageKind::SharedMemory, {0, 1}}]), 0x11CD1244u);
}

// Runs the same IR for both languages: first SPIR-V, where nothing may change, then GLSL, where
// the two signed shared atomics become calls. The unsigned atomic and the one on a storage buffer
// look alike but must stay.
TEST_F(SharedMemoryPassTest, SignedSharedAtomicsBecomeHelperCallsOutsideSpirv) {
    Operand* offset = Load(StorageKind::Input, {Io(IoVariable::ThreadId), C(0)});
    Operand* max = L();
    Op(Instruction::AtomicMaxS32, StorageKind::SharedMemory, max, {C(0), offset, C(-3)});
    Operand* min = L();
    Op(Instruction::AtomicMinS32, StorageKind::SharedMemory, min, {C(0), offset, C(-3)});
    Operand* unsignedMax = L();
    Op(Instruction::AtomicMaxU32, StorageKind::SharedMemory, unsignedMax, {C(0), offset, C(-3)});
    Operand* storageMax = L();
    Op(Instruction::AtomicMaxS32, StorageKind::StorageBuffer, storageMax, {C(0), offset, C(-3)});
    // Reads both results, so the dump also shows that the calls took over the destinations of the
    // atomics.
    Operand* sum = Def(Instruction::Add, {max, min});
    Store(StorageKind::SharedMemory, {C(0), C(0), sum});

    const std::string before = Dump();
    Run<SharedAtomicSignedCas>(TargetLanguage::Spirv);
    EXPECT_EQ(Dump(), before);

    Run<SharedAtomicSignedCas>(TargetLanguage::Glsl);
    // -3 prints as 0xFFFFFFFD, its two's complement bits.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x23, 0x0\n"
                      "  %1 = Call 0x1, %0, 0xFFFFFFFD\n"
                      "  %2 = Call 0x2, %0, 0xFFFFFFFD\n"
                      "  %3 = AtomicMaxU32<SharedMemory> 0x0, %0, 0xFFFFFFFD\n"
                      "  %4 = AtomicMaxS32<StorageBuffer> 0x0, %0, 0xFFFFFFFD\n"
                      "  %5 = Add %1, %2\n"
                      "  Store<SharedMemory> 0x0, 0x0, %5\n");
    EXPECT_EQ(functions[1]->Name(), "SharedAtomicMax_0");
    EXPECT_EQ(functions[2]->Name(), "SharedAtomicMin_0");
    ExpectExactUseSets();
}

TEST_F(SharedMemoryPassTest, SmallStoresOutsideComputeShadersStay) {
    SetStage(ShaderStage::Vertex);
    // The feature is on, so the stage alone is what keeps the pass away.
    usedFeatures = FeatureFlags::SharedMemory;
    Store(StorageKind::SharedMemory8, {C(0), C(4), C(0xAB)});
    const std::string before = Dump();

    Run<SharedStoreSmallIntCas>();

    EXPECT_EQ(Dump(), before);
    // A helper that was created but never called would not show in the dump, so the list length is
    // checked too.
    EXPECT_EQ(functions.size(), 1u);
}

// A memory id that is not a constant names no helper: the operations stay as they are.
TEST_F(SharedMemoryPassTest, OperationsOnAMemoryNotKnownHereStay) {
    // Loaded at run time, so the memory id is not a constant in any of the three operations under
    // test.
    Operand* memory = Load(StorageKind::Input, {Io(IoVariable::ThreadId), C(1)});
    Store(StorageKind::SharedMemory8, {memory, C(4), C(0xAB)});
    Store(StorageKind::SharedMemory16, {memory, C(4), C(0xCDEF)});
    Operand* max = L();
    Op(Instruction::AtomicMaxS32, StorageKind::SharedMemory, max, {memory, C(4), C(-3)});
    Store(StorageKind::SharedMemory, {C(0), C(0), max});
    const std::string before = Dump();

    // Both passes are enabled here, compute stage, feature and language included, so the unchanged
    // dump comes from the memory id.
    Run<SharedStoreSmallIntCas>();
    Run<SharedAtomicSignedCas>(TargetLanguage::Glsl);

    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(functions.size(), 1u);
    ExpectExactUseSets();
}

class ShufflePassTest : public TransformFixture {
public:
    ShufflePassTest() {
        SetStage(ShaderStage::Fragment);
        // This bit is what enables ShufflePass; the stage is one where user-defined inputs and
        // outputs can be used.
        usedFeatures = FeatureFlags::Shuffle;
    }
};

// A shuffle has two results, the value and a flag that tells whether the lane was in range. A call
// returns one value, so the flag becomes an extra argument that the helper writes to.
TEST_F(ShufflePassTest, ShufflesBecomeHelperCallsWithTheInRangeFlagAsOutArgument) {
    Operand* value = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0), C(0)});
    Operand* result = L();
    Operand* inRange = L();
    // Built by hand because it has two destinations, while Op takes one.
    Current()->Operations().AddLast(IrArena::New<Operation>(Instruction::ShuffleXor, 0,
                                                            std::initializer_list<Operand*>{result, inRange},
                                                            std::initializer_list<Operand*>{value, C(1), C(0x1F)}));
    Operand* flag = Def(Instruction::Copy, {inRange});
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(0), result});
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(1), flag});
    Op(Instruction::Return, nullptr, {});
    // One destination only: not the form the helpers replace.
    Operand* single = L();
    // Goes right behind the first load, because it reads the loaded value and the block already
    // ends in a Return. It is removed again before the interpreter runs.
    Current()->Operations().AddAfter(Current()->Operations().First(),
                                     IrArena::New<Operation>(Instruction::Shuffle, 0,
                                                             std::initializer_list<Operand*>{single},
                                                             std::initializer_list<Operand*>{value, C(1), C(0x1F)}));

    Run<ShufflePass>();

    // %3 appears as the last source of the Call and is no destination anywhere: the helper fills
    // it, and the Copy behind the call reads it.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Shuffle %0, 0x1, 0x1F\n"
                      "  %2 = Call 0x1, %0, 0x1, 0x1F, %3\n"
                      "  %4 = Copy %3\n"
                      "  Store<Output> 0x25, 0x0, 0x0, %2\n"
                      "  Store<Output> 0x25, 0x0, 0x1, %4\n"
                      "  Return\n");
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[1]->Name(), "ShuffleXor");
    // Building the helper needs the host's subgroup size, which must be asked for once.
    EXPECT_EQ(accessor.CountQuestions("QueryHostSubgroupSize"), 1u);

    // The helper writes the value of the lane it reads and the in-range flag through the call.
    Current()->Operations().Remove(Current()->Operations().First()->Next());
    functions[0] = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    TestKit::WordMemory memory;
    TestKit::IrMachine interpreter = memory.Machine(functions);
    memory.Words[{StorageKind::Input, {0x25, 0, 0}}] = 40;
    // The current lane is 6. The shuffle's second source is 1, so the lane to read is 6 xor 1,
    // which is 7.
    memory.Words[{StorageKind::Input, {static_cast<std::uint32_t>(IoVariable::SubgroupLaneId)}}] = 6;
    // Stands in for the host's shuffle and returns value plus lane, so one number shows both
    // arguments. It throws on any other form, so a helper that emits a different operation fails
    // loudly.
    interpreter.SubgroupHook = [](const Operation& shuffle, TestKit::IrMachine::Values s) -> std::uint64_t {
        if (s.size() != 2) {
            throw std::logic_error("a two-source shuffle expected, got " + Shader::IR::ToString(shuffle.Inst()));
        }
        return s[0] + s[1];
    };
    interpreter.Run(*functions[0], {});
    // 40 + 7: the helper passed on the value and the lane it computed.
    EXPECT_EQ((memory.Words[{StorageKind::Output, {0x25, 0, 0}}]), 47u);
    // True is all ones in this IR; lane 7 counts as in range.
    EXPECT_EQ((memory.Words[{StorageKind::Output, {0x25, 0, 1}}]), 0xFFFFFFFFu);
}

} // namespace
} // namespace TransformTest
