/*
 * Checks a pass that makes a vertex shader also output the position computed from a second set of
 * constant buffers, 15 slots above the ones it normally reads. Most tests build a small IR program
 * with the fixture's helpers, run the pass over it in place, and compare the returned attribute,
 * the bank mask and the dumped IR. Others go further: one executes the rewritten program on both
 * sides of a branch, one generates and validates SPIR-V from it, and the last drives the pass
 * through the translator. The pass also changes the attribute usage and the resource bindings, so
 * tests that reuse the fixture must reset what an earlier run left behind.
 */
#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/Transforms/MotionPrevious.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IrMachine.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"
#include "TestKit/TestHost.h"
#include "TestKit/WordMemory.h"
#include "TransformFixture.h"

#include <bit>

namespace TransformTest {
namespace {

using Shader::Translation::AttributeUsage;
using Shader::Translation::Transforms::MotionPrevious;

// Holds the two pieces of state the pass works on besides the blocks and resources of the base
// fixture. In the dumps below, user attributes appear as 0x25 and the position as 0x17.
class MotionPreviousTest : public TransformFixture {
public:
    // Built from the accessor of the base class, which is constructed first. The pass reads it to
    // find a free output and marks the one it takes.
    AttributeUsage attributeUsage{accessor};
    // Starts at a value no check expects, so a first result of 0 shows that the pass wrote it even
    // when it added nothing.
    std::int32_t bankMask = -1;

    MotionPreviousTest() { SetStage(ShaderStage::Vertex); }

    // Rewrites the blocks in place and returns the chosen output attribute, or -1 if nothing was
    // added. Bit n of bankMask stands for constant buffer slot n.
    std::int32_t RunMotionPrevious() { return MotionPrevious::Run(blocks, *resources, attributeUsage, bankMask); }

    Operand* Attribute(std::int32_t location, std::int32_t component) {
        return Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(location), C(component)});
    }
    // Writes a single component; the pass puts a matching store to the chosen attribute right
    // after each of these.
    void StorePosition(std::int32_t component, Operand* value) {
        Store(StorageKind::Output, {Io(IoVariable::Position), C(component), value});
    }
};

TEST_F(MotionPreviousTest, TheCopyGoesToTheHighestFreeOutputAttribute) {
    struct Case {
        std::vector<std::int32_t> used;
        std::int32_t expected;
    };
    // The search runs down from 15: with 15 and 14 taken it gives 13, while with 15 and 13 taken
    // it stops at the gap, 14.
    const Case cases[] = {
        {{}, 15},
        {{0, 1}, 15},
        {{15, 14}, 13},
        {{15, 13}, 14},
        // Attributes above 15 are not candidates and do not block one.
        {{16, 31}, 15},
    };
    for (const Case& c : cases) {
        // Both resets are needed for each case: the last run left its copy in the blocks and its
        // attribute marked as used, which would make the next result one lower.
        blocks.clear();
        attributeUsage = AttributeUsage(accessor);
        for (std::int32_t index : c.used) {
            attributeUsage.SetOutputUserAttribute(index);
        }
        // The read of slot 3 matters, since a position that depends on no bank gets no copy.
        StorePosition(0, Def(FP32(Instruction::Multiply), {Attribute(0, 0), Cb(3, 0)}));

        EXPECT_EQ(RunMotionPrevious(), c.expected);
        // Slot 3 gives 1 << 3 = 0x8, whatever attribute was chosen.
        EXPECT_EQ(bankMask, 0x8);
        EXPECT_NE(attributeUsage.UsedOutputAttributes() & (1u << c.expected), 0u);
    }
}

TEST_F(MotionPreviousTest, NothingIsAddedWithoutAFreeAttributeAPositionOrABankRead) {
    // Takes a snapshot before the run and compares afterwards, so a refusal must leave no trace:
    // same IR, same used attributes, and no binding handed out for a buffer that is never read.
    auto expectNothing = [&](const char* what) {
        const std::string before = Dump();
        const std::uint32_t usedBefore = attributeUsage.UsedOutputAttributes();
        const std::int32_t nextBinding = accessor.NextBinding;
        EXPECT_EQ(RunMotionPrevious(), -1) << what;
        EXPECT_EQ(bankMask, 0) << what;
        EXPECT_EQ(Dump(), before) << what;
        EXPECT_EQ(attributeUsage.UsedOutputAttributes(), usedBefore) << what;
        EXPECT_EQ(accessor.NextBinding, nextBinding) << what;
    };

    // All sixteen taken.
    for (std::int32_t index = 0; index < 16; index++) {
        attributeUsage.SetOutputUserAttribute(index);
    }
    // This position does read a bank, so the lack of a free attribute is the only reason left to
    // refuse.
    StorePosition(0, Def(FP32(Instruction::Multiply), {Attribute(0, 0), Cb(3, 0)}));
    expectNothing("all attributes used");

    // A position from constant buffer 0, slot 17 and the vertex inputs only.
    blocks.clear();
    // Frees the sixteen attributes again; otherwise the next check would pass for the old reason.
    attributeUsage = AttributeUsage(accessor);
    // Fetched before the snapshot, because asking for a slot that has no binding yet can hand out
    // a new one.
    const std::int32_t cb0 = resources->GetConstantBufferBinding(0);
    Operand* scale = Load(StorageKind::ConstantBuffer, {C(cb0), C(0), C(1), C(0)});
    Operand* scaled = Def(FP32(Instruction::Multiply), {Attribute(0, 0), scale});
    // Slots 17 and 2 lie just outside the banks, while other tests show 16 and 3 being moved.
    // Together they pin both ends of the range.
    StorePosition(0, Def(FP32(Instruction::Add), {scaled, Cb(17, 2)}));
    StorePosition(1, Def(FP32(Instruction::Add), {Attribute(0, 1), Cb(2, 2)}));
    expectNothing("no bank read");

    // No position at all.
    blocks.clear();
    // A bank is read and attributes are free, but the value goes to a user attribute, so there is
    // no position to copy.
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(0), Cb(3, 0)});
    expectNothing("no position store");
}

TEST_F(MotionPreviousTest, BankReadsOfTheCopyGoToTheSlotFifteenHigher) {
    const std::int32_t bank3 = resources->GetConstantBufferBinding(3);
    Operand* x = Attribute(0, 0);
    Operand* m = Load(StorageKind::ConstantBuffer, {C(bank3), C(0), C(2), C(1)});
    Operand* a = Def(FP32(Instruction::Multiply), {x, m});
    Operand* b = Def(FP32(Instruction::Add), {a, Cb(16, 5)});
    // Slot 0 is no bank, yet this addition has to be copied because its other operand depends on
    // one. The copy keeps cb0[1] as it is.
    Operand* c = Def(FP32(Instruction::Add), {b, Cb(0, 1)});
    StorePosition(0, c);
    // This component depends on no bank but is still stored to the new attribute, so the copy has
    // every component the position has.
    StorePosition(1, x);
    Op(Instruction::Return, nullptr, {});
    // Taken after slot 3 got its binding, so the next one handed out belongs to the pass.
    const std::int32_t nextBinding = accessor.NextBinding;

    EXPECT_EQ(RunMotionPrevious(), 15);
    // Slots 3 and 16: 0x8 + 0x10000. The bank load and the bank operand are both counted.
    EXPECT_EQ(bankMask, 0x10008);

    // The attribute load depends on no bank: the copy reads it as it is.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<ConstantBuffer> 0x1, 0x0, 0x2, 0x1\n"
                      "  %2 = Load<ConstantBuffer> 0x2, 0x0, 0x2, 0x1\n"
                      "  %3 = Multiply|FP32 %0, %1\n"
                      "  %4 = Multiply|FP32 %0, %2\n"
                      "  %5 = Add|FP32 %3, cb16[5]\n"
                      "  %6 = Add|FP32 %4, cb31[5]\n"
                      "  %7 = Add|FP32 %5, cb0[1]\n"
                      "  %8 = Add|FP32 %6, cb0[1]\n"
                      "  Store<Output> 0x17, 0x0, %7\n"
                      "  Store<Output> 0x25, 0xF, 0x0, %8\n"
                      "  Store<Output> 0x17, 0x1, %0\n"
                      "  Store<Output> 0x25, 0xF, 0x1, %0\n"
                      "  Return\n");
    // The copies add new readers to values such as %0, and the recorded uses have to match the
    // operands exactly for later passes to rely on them.
    ExpectExactUseSets();

    // Slot 18 is declared when the bank load is met, with the next binding; slot 31 is read
    // through an operand and left to the code generators.
    EXPECT_EQ(accessor.NextBinding, nextBinding + 1);
    std::int32_t slot = -1;
    // The binding leads back to slot 3 + 15 = 18. The assertion stops the test before the lookup
    // by the same binding below is dereferenced.
    ASSERT_TRUE(resources->TryGetConstantBufferSlot(nextBinding, slot));
    EXPECT_EQ(slot, 18);
    EXPECT_EQ(resources->Properties().ConstantBuffers().find(nextBinding)->Name, "vp_c18");
    EXPECT_EQ(attributeUsage.UsedOutputAttributes(), 1u << 15);
}

TEST_F(MotionPreviousTest, TheCopyComputesThePositionFromThePreviousFrameBanks) {
    const std::int32_t bank5 = resources->GetConstantBufferBinding(5);
    // Operations go into the block created last, so each NewBlock call has to stand right before
    // the operations meant for it.
    BasicBlock* entry = NewBlock();
    Operand* x = Attribute(0, 0);
    Operand* useScale = Def(Instruction::CompareNotEqual, {Attribute(1, 0), C(0)});
    Op(Instruction::BranchIfFalse, OperandHelper::Label(), {useScale});
    BasicBlock* scale = NewBlock();
    Operand* scaleValue = Load(StorageKind::ConstantBuffer, {C(bank5), C(0), C(0), C(0)});
    Operand* scaled = Def(FP32(Instruction::Multiply), {x, scaleValue});
    BasicBlock* merge = NewBlock();
    // The entry falls through to the scaling block and branches past it to the merge when the
    // condition is zero.
    entry->SetNext(scale);
    entry->SetBranch(merge);
    scale->SetNext(merge);
    Operand* chosen = L();
    // Only one of the two sources depends on a bank, which is enough for the Phi to be copied. The
    // copy takes the scaled copy from one side and the shared input from the other.
    Phi(merge, chosen, {{entry, x}, {scale, scaled}});
    Operand* moved = Def(FP32(Instruction::Add), {chosen, Cb(3, 4)});
    // Only x changes between frames; the other three components are the constant 1.0 and are
    // stored to both outputs.
    for (std::int32_t component = 0; component < 4; component++) {
        StorePosition(component, component == 0 ? moved : C(std::bit_cast<std::int32_t>(1.0f)));
    }
    Op(Instruction::Return, nullptr, {});

    EXPECT_EQ(RunMotionPrevious(), 15);
    // Slot 3 comes from the operand and slot 5 from the load: 0x8 + 0x20.
    EXPECT_EQ(bankMask, 0x28);
    EXPECT_EQ(Dump(), "B0 (next B1, branch B2):\n"
                      "  %0 = Load<Input> 0x25, 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x25, 0x1, 0x0\n"
                      "  %2 = CompareNotEqual %1, 0x0\n"
                      "  L0 = BranchIfFalse %2\n"
                      "B1 (next B2):\n"
                      "  %3 = Load<ConstantBuffer> 0x1, 0x0, 0x0, 0x0\n"
                      "  %4 = Load<ConstantBuffer> 0x2, 0x0, 0x0, 0x0\n"
                      "  %5 = Multiply|FP32 %0, %3\n"
                      "  %6 = Multiply|FP32 %0, %4\n"
                      "B2:\n"
                      "  %7 = Phi [B0: %0], [B1: %5]\n"
                      "  %8 = Phi [B0: %0], [B1: %6]\n"
                      "  %9 = Add|FP32 %7, cb3[4]\n"
                      "  %10 = Add|FP32 %8, cb18[4]\n"
                      "  Store<Output> 0x17, 0x0, %9\n"
                      "  Store<Output> 0x25, 0xF, 0x0, %10\n"
                      "  Store<Output> 0x17, 0x1, 0x3F800000\n"
                      "  Store<Output> 0x25, 0xF, 0x1, 0x3F800000\n"
                      "  Store<Output> 0x17, 0x2, 0x3F800000\n"
                      "  Store<Output> 0x25, 0xF, 0x2, 0x3F800000\n"
                      "  Store<Output> 0x17, 0x3, 0x3F800000\n"
                      "  Store<Output> 0x25, 0xF, 0x3, 0x3F800000\n"
                      "  Return\n");
    ExpectExactUseSets();

    // Run it with different data in the current and the previous banks, on both paths.
    auto* function = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    // Slot 5 + 15 = 20 was declared by the pass, so this returns the existing binding that the
    // copied load uses.
    const std::int32_t previousBank5 = resources->GetConstantBufferBinding(20);
    auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    for (std::uint32_t takeScale : {0u, 1u}) {
        // New memory for each path, so outputs of the first run can't satisfy the checks of the
        // second.
        TestKit::WordMemory memory;
        TestKit::IrMachine interpreter = memory.Machine({function});
        memory.Words[{StorageKind::Input, {0x25, 0, 0}}] = bits(3.0f);
        memory.Words[{StorageKind::Input, {0x25, 1, 0}}] = takeScale;
        memory.Words[{StorageKind::ConstantBuffer, {static_cast<std::uint32_t>(bank5), 0, 0, 0}}] = bits(2.0f);
        memory.Words[{StorageKind::ConstantBuffer, {static_cast<std::uint32_t>(previousBank5), 0, 0, 0}}] = bits(5.0f);
        // Operands such as cb3[4] are looked up by slot, unlike the loads above, which are keyed
        // by binding.
        interpreter.ConstantBuffers[{3, 4}] = bits(0.5f);
        interpreter.ConstantBuffers[{18, 4}] = bits(0.25f);
        interpreter.Run(*function, {});
        // With scaling the current position is 3 * 2 + 0.5 = 6.5, without it 3 + 0.5 = 3.5. The
        // copy gives 3 * 5 + 0.25 = 15.25 and 3 + 0.25 = 3.25. All of these are exact in binary,
        // so comparing bits is sound.
        EXPECT_EQ((memory.Words[{StorageKind::Output, {0x17, 0}}]), bits(takeScale ? 6.5f : 3.5f));
        EXPECT_EQ((memory.Words[{StorageKind::Output, {0x25, 15, 0}}]), bits(takeScale ? 15.25f : 3.25f));
        EXPECT_EQ((memory.Words[{StorageKind::Output, {0x25, 15, 3}}]), bits(1.0f));
    }
}

// The sample and the atomic depend on a bank, so what reads them is copied, but they are not: the
// copy reads this frame's texel and counter rather than sampling again or counting twice.
TEST_F(MotionPreviousTest, TextureOperationsAndAtomicsAreReadNotRepeated) {
    const std::int32_t bank4 = resources->GetConstantBufferBinding(4);
    // This value is the atomic's offset, the texel coordinate and a term of the position. Only the
    // last use gets the shifted load in the copy.
    Operand* offset = Load(StorageKind::ConstantBuffer, {C(bank4), C(0), C(0), C(0)});
    Operand* counted = L();
    Op(Instruction::AtomicAdd, StorageKind::StorageBuffer, counted, {C(0), C(0), offset, C(1)});
    Operand* texel = L();
    Tex(Instruction::TextureSample, SamplerType::TextureBuffer, TextureFlags::IntCoords, 1, 1, {texel}, {offset});
    // Its copy has the same operands as the original, since neither the texel nor the counter was
    // duplicated.
    Operand* sum = Def(FP32(Instruction::Add), {texel, counted});
    Operand* position = Def(FP32(Instruction::Add), {sum, offset});
    StorePosition(0, position);

    EXPECT_EQ(RunMotionPrevious(), 15);
    EXPECT_EQ(bankMask, 0x10);
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<ConstantBuffer> 0x1, 0x0, 0x0, 0x0\n"
                      "  %1 = Load<ConstantBuffer> 0x2, 0x0, 0x0, 0x0\n"
                      "  %2 = AtomicAdd<StorageBuffer> 0x0, 0x0, %0, 0x1\n"
                      "  %3 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=0 binding=1} #1 %0\n"
                      "  %4 = Add|FP32 %3, %2\n"
                      "  %5 = Add|FP32 %3, %2\n"
                      "  %6 = Add|FP32 %4, %0\n"
                      "  %7 = Add|FP32 %5, %1\n"
                      "  Store<Output> 0x17, 0x0, %6\n"
                      "  Store<Output> 0x25, 0xF, 0x0, %7\n");
    ExpectExactUseSets();
}

TEST_F(MotionPreviousTest, TheRewrittenVertexShaderIsAValidModule) {
    // Each component is the sum of four products of attribute 0 and bank 3, so the pass has to
    // copy a long chain of loads, multiplications and additions four times over.
    const std::int32_t bank3 = resources->GetConstantBufferBinding(3);
    for (std::int32_t component = 0; component < 4; component++) {
        Operand* sum = nullptr;
        for (std::int32_t row = 0; row < 4; row++) {
            Operand* element = Load(StorageKind::ConstantBuffer, {C(bank3), C(0), C(component), C(row)});
            Operand* product = Def(FP32(Instruction::Multiply), {Attribute(0, row), element});
            sum = sum == nullptr ? product : Def(FP32(Instruction::Add), {sum, product});
        }
        StorePosition(component, sum);
    }
    // Slot 4 is in the bank range but feeds a user attribute, not the position. It must stay out
    // of the mask, and no slot 19 may be declared for it.
    Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(0), C(0), Cb(4, 0)});
    attributeUsage.SetOutputUserAttribute(0);
    Op(Instruction::Return, nullptr, {});

    // Everything after this needs the rewritten program, so there is no point in going on without
    // it.
    ASSERT_EQ(RunMotionPrevious(), 15);
    EXPECT_EQ(bankMask, 0x8);

    std::vector<Shader::IR::Function*> program{IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0)};
    // Takes the same attribute usage the pass updated, so the generator learns that attribute 15
    // is now an output.
    Shader::StructuredIr::StructuredProgramInfo info = Shader::StructuredIr::StructuredProgram::MakeStructuredProgram(
        program, attributeUsage, *definitions, *resources, TargetLanguage::Spirv, false);
    Shader::Translation::HostCapabilities capabilities = TestKit::CapableHost();
    Shader::Translation::CodeGenParameters parameters{attributeUsage, *definitions, resources->Properties(),
                                                      capabilities,   accessor,     TargetGraphicsApi::Vulkan};
    EXPECT_EQ(TestKit::SpirvValidator::Validate(Shader::CodeGen::Spirv::SpirvGenerator::Generate(info, parameters)),
              "");
    // Collected after the generation, because slot 4 is named only by an operand and not declared
    // by the test itself. Slot 18 is the one the pass added.
    std::vector<std::int32_t> slots;
    for (const auto& descriptor : resources->GetConstantBufferDescriptors()) {
        slots.push_back(descriptor.Slot);
    }
    EXPECT_EQ(slots, (std::vector<std::int32_t>{3, 4, 18}));
}

// The translator runs the pass on the main function of a vertex shader after the other passes and
// hands both results to the host.
TEST(MotionPreviousPipelineTest, TheTranslatorReportsTheAttributeAndTheBanks) {
    TestKit::FakeGpuAccessor host;
    // Makes the host ask for the copy; the results come back through the same object.
    host.MotionPrevious = true;
    TestKit::MaxwellCode program;
    // The decoded program serves only to get a translator context. The code that is translated is
    // put together by hand below.
    program.Add(0xE30000000007000Full); // EXIT
    host.Code = program.Build(TestKit::MaxwellCode::Header(1));
    auto context = Shader::Translation::Translator::DecodeShader(
        0, host,
        Shader::Translation::TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan,
                                                Shader::Translation::TranslationFlags::DebugMode));
    // The operations below are allocated from the context's arena, so the scope has to be open
    // before the first IrArena::New.
    IrArena::Scope scope(context->Arena());
    std::unique_ptr<ResourceManager> resources = context->CreateResourceManager(false);

    // r0 = attribute 0.x; r1 = r0 * c5[2]; position.x = r1.
    std::vector<Shader::Translation::Translator::FunctionCode> code(1);
    // Appends to function 0, the main function, in the order of the calls.
    auto emit = [&](Instruction inst, StorageKind kind, Operand* dest, std::initializer_list<Operand*> sources) {
        code[0].Code.push_back(IrArena::New<Operation>(inst, kind, dest, sources));
    };
    auto r = [](std::int32_t index) { return OperandHelper::Register(index, Shader::IR::RegisterType::Gpr); };
    auto c = [](std::int32_t value) { return OperandHelper::Constant(value); };
    emit(Instruction::Load, StorageKind::Input, r(0),
         {c(static_cast<std::int32_t>(IoVariable::UserDefined)), c(0), c(0)});
    emit(FP32(Instruction::Multiply), StorageKind::None, r(1), {r(0), OperandHelper::ConstantBuffer(5, 2)});
    emit(Instruction::Store, StorageKind::Output, nullptr,
         {c(static_cast<std::int32_t>(IoVariable::Position)), c(0), r(1)});
    emit(Instruction::Return, StorageKind::None, nullptr, {});

    FeatureFlags features = FeatureFlags::None;
    // The code still uses registers here, so the pass can only trace the position back to slot 5
    // after the translator has turned them into values.
    context->TranslateFunctions(code, *resources, features);

    // Exactly one report is expected; slot 5 gives the mask 1 << 5 = 0x20.
    EXPECT_EQ(host.CountQuestions("StoreMotionPreviousResult"), 1u);
    EXPECT_EQ(host.MotionPreviousAttribute, 15);
    EXPECT_EQ(host.MotionPreviousBankMask, 0x20);
}

} // namespace
} // namespace TransformTest
