/*
 * Builds small structured shader trees by hand, generates SPIR-V from them and checks the
 * instructions for barriers, subgroup operations, the swizzle-add helper, returns, discards and
 * loop exits. Tests fill the main function, and sometimes a second one, through the fixture, then
 * turn the tree into a module whose opcodes and operands they inspect. Operand positions count
 * from the word after the opcode, so instructions with a result have their type at 0 and their id
 * at 1. Program info and the barrier setting live in the fixture and must be set before
 * generation.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"

#include <algorithm>
#include <bit>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

using Words = std::vector<std::uint32_t>;

class InstGenControlTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The constant operands of the first instruction of that opcode.
    static Words ConstantOperands(const SpvModule& module, spv::Op opcode, std::size_t first) {
        // An absent opcode gives an empty list, so comparing with the expected words fails as an
        // ordinary mismatch instead of indexing into nothing.
        Words values;
        auto found = module.All(opcode);
        if (found.empty()) {
            return values;
        }
        // Starting at first lets a caller step over operands that are not constants, such as a
        // result type and id. The operands hold ids, so ConstantValue is needed to get the numbers
        // behind them.
        for (std::size_t i = first; i < found[0]->Words.size(); i++) {
            values.push_back(module.ConstantValue(found[0]->Word(i)));
        }
        return values;
    }
};

// Runs one barrier through several placements. With barrierDivergence false, a barrier under a
// condition, after a possible early return or in a called function must vanish from the output;
// with it true, the conditional and called placements keep theirs.
TEST_F(InstGenControlTest, BarriersWithoutDivergenceStayOnlyWhereAllInvocationsArrive) {
    struct Case {
        const char* name;
        bool divergence;
        std::function<void(InstGenControlTest&, AstOperand*)> build;
        std::size_t barriers;
    };
    // Makes a new operation per call, so no two trees share a node.
    auto barrier = [] { return Op(Instruction::Barrier, {}); };
    std::vector<Case> cases = {
        {"top level", false, [&](InstGenControlTest& t, AstOperand*) { t.Main()->Add(barrier()); }, 1},
        {"inside an if", false,
         [&](InstGenControlTest& t, AstOperand* c) { t.Main()->Add(Fill(Block(AstBlockType::If, c), {barrier()})); },
         0},
        {"after a return", false,
         [&](InstGenControlTest& t, AstOperand* c) {
             // The barrier itself sits at the top level here. It is dropped because the
             // conditional return before it may already have ended some invocations.
             t.Fill(t.Main(), {Fill(Block(AstBlockType::If, c), {Op(Instruction::Return, {})}), barrier()});
         },
         0},
        {"in another function", false,
         [&](InstGenControlTest& t, AstOperand*) {
             // The call names function 1, the one added on the next line after main.
             t.Main()->Add(Op(Instruction::Call, {Const(1)}));
             t.AddFunction()->MainBlock()->Add(barrier());
         },
         0},
        {"inside an if, divergent barriers", true,
         [&](InstGenControlTest& t, AstOperand* c) { t.Main()->Add(Fill(Block(AstBlockType::If, c), {barrier()})); },
         1},
        {"in another function, divergent barriers", true,
         [&](InstGenControlTest& t, AstOperand*) {
             t.Main()->Add(Op(Instruction::Call, {Const(1)}));
             t.AddFunction()->MainBlock()->Add(barrier());
         },
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Replacing the info discards the functions of the previous case, so barriers do not add
        // up across cases. Locals and blocks must therefore be created after this line.
        info = StructuredProgramInfo();
        barrierDivergence = test.divergence;
        AstOperand* c = Local(AggregateType::Bool);
        // Gives the condition a value before a case uses it in an If.
        Main()->Add(Assign(c, Const(1)));
        test.build(*this, c);
        SpvModule module = GenerateValid();
        EXPECT_EQ(module.Count(spv::Op::OpControlBarrier), test.barriers);
        if (test.barriers != 0) {
            // Workgroup execution and memory, AcquireRelease | WorkgroupMemory.
            EXPECT_EQ(ConstantOperands(module, spv::Op::OpControlBarrier, 0), (Words{2, 2, 0x108}));
        }
    }
}

// Both kinds carry the same semantics mask, 0xD48, which includes the 0x108 bits of the control
// barrier. They differ in scope: 2 (Workgroup) for the group barrier and 1 (Device) for the full
// one, in the order they were added.
TEST_F(InstGenControlTest, MemoryBarriersHaveTheirScopes) {
    Fill(Main(), {Op(Instruction::GroupMemoryBarrier, {}), Op(Instruction::MemoryBarrier, {})});
    SpvModule module = GenerateValid();
    auto barriers = module.All(spv::Op::OpMemoryBarrier);
    // Fatal on a mismatch, since the lines below index both entries.
    ASSERT_EQ(barriers.size(), 2u);
    EXPECT_EQ(module.ConstantValue(barriers[0]->Word(0)), 2u);
    EXPECT_EQ(module.ConstantValue(barriers[1]->Word(0)), 1u);
    EXPECT_EQ(module.ConstantValue(barriers[0]->Word(1)), 0xD48u);
    EXPECT_EQ(module.ConstantValue(barriers[1]->Word(1)), 0xD48u);
}

TEST_F(InstGenControlTest, SubgroupOperationsOnTheSubgroupScope) {
    AstOperand* word = Local(AggregateType::U32);
    AstOperand* flag = Local(AggregateType::Bool);
    AstOperand* value = Local(AggregateType::FP32);
    AstOperation* ballot = Op(Instruction::Ballot, {flag});
    // Picks which 32-bit word of the four-word ballot result ends up in the scalar local; index 1
    // must reappear as the literal of the composite extract checked at the end.
    ballot->SetIndex(1);
    // Order matters: flag is set before the ballot and votes read it, and word is set by the
    // ballot before Shuffle takes it as the invocation index.
    Fill(Main(), {Assign(flag, Const(1)), Assign(word, ballot), Assign(flag, Op(Instruction::VoteAll, {flag})),
                  Assign(flag, Op(Instruction::VoteAny, {flag})), Assign(flag, Op(Instruction::VoteAllEqual, {flag})),
                  Assign(value, Op(Instruction::Shuffle, {value, word})),
                  Assign(value, Op(Instruction::ShuffleDown, {value, Const(1)})),
                  Assign(value, Op(Instruction::ShuffleUp, {value, Const(1)})),
                  Assign(value, Op(Instruction::ShuffleXor, {value, Const(1)}))});
    SpvModule module = GenerateValid();

    for (spv::Op opcode :
         {spv::Op::OpGroupNonUniformBallot, spv::Op::OpGroupNonUniformAll, spv::Op::OpGroupNonUniformAny,
          spv::Op::OpGroupNonUniformAllEqual, spv::Op::OpGroupNonUniformShuffle, spv::Op::OpGroupNonUniformShuffleDown,
          spv::Op::OpGroupNonUniformShuffleUp, spv::Op::OpGroupNonUniformShuffleXor}) {
        auto found = module.All(opcode);
        ASSERT_EQ(found.size(), 1u) << static_cast<int>(opcode);
        // These instructions have a result, so the scope follows the type and id at position 2.
        // Scope 3 is Subgroup.
        EXPECT_EQ(module.ConstantValue(found[0]->Word(2)), 3u);
    }
    // The relative shuffles need their own capability, declared once.
    auto capabilities = module.Capabilities();
    // ShuffleDown and ShuffleUp both require it, so a count of 2 would mean the generator repeats
    // a capability already declared.
    EXPECT_EQ(std::count(capabilities.begin(), capabilities.end(), spv::Capability::GroupNonUniformShuffleRelative), 1);
    // The ballot's second word.
    auto extracts = module.All(spv::Op::OpCompositeExtract);
    ASSERT_EQ(extracts.size(), 1u);
    EXPECT_EQ(extracts[0]->Word(3), 1u);
}

TEST_F(InstGenControlTest, SwizzleAddSelectsItsFactorsByTheLane) {
    // The tree is put together by hand, so the helper is requested here explicitly, next to the
    // operation that uses it.
    info.HelperFunctionsMask = HelperFunctionUsage::SwizzleAdd;
    AstOperand* value = Local(AggregateType::FP32);
    Main()->Add(Assign(value, Op(Instruction::SwizzleAdd, {ConstF(3.0f), ConstF(5.0f), Const(0xE4)})));
    SpvModule module = GenerateValid();

    auto composites = module.All(spv::Op::OpConstantComposite);
    ASSERT_EQ(composites.size(), 2u);
    auto floats = [&](const SpvInstruction* composite) {
        std::vector<float> values;
        // Constituents start at 2, after the result type and id. Each is a float constant stored
        // as raw bits, so 0x3F800000 reads back as 1.0.
        for (std::size_t i = 2; i < composite->Words.size(); i++) {
            values.push_back(std::bit_cast<float>(module.ConstantValue(composite->Word(i))));
        }
        return values;
    };
    // The comparison relies on the order in which the two factor vectors are emitted. Two dynamic
    // extracts fetch one factor from each, two multiplies apply them and one add joins the
    // products.
    EXPECT_EQ(floats(composites[0]), (std::vector<float>{1.0f, -1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(floats(composites[1]), (std::vector<float>{1.0f, 1.0f, -1.0f, 1.0f}));
    EXPECT_EQ(module.Count(spv::Op::OpVectorExtractDynamic), 2u);
    EXPECT_EQ(module.Count(spv::Op::OpFMul), 2u);
    EXPECT_EQ(module.Count(spv::Op::OpFAdd), 1u);
    EXPECT_FALSE(module.Decoration(module.All(spv::Op::OpFAdd)[0]->Word(1), spv::Decoration::NoContraction));
}

TEST_F(InstGenControlTest, ReturnsDiscardsAndLoopExits) {
    UseGraphics(ShaderStage::Fragment);
    // Called for its effect: main has to exist before the callee is added, so that the callee
    // becomes function 1, the index the Call below uses.
    Main();
    StructuredFunction* callee = AddFunction(AggregateType::U32);
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* r = Local(AggregateType::U32);
    Fill(callee->MainBlock(), {Op(Instruction::Return, {Const(-1)})});
    // Discard and continue sit inside Ifs so that the code after them stays reachable, while the
    // break ends the body unconditionally.
    AstBlock* loop =
        Fill(Block(AstBlockType::DoWhile, c),
             {Fill(Block(AstBlockType::If, c), {Op(Instruction::Discard, {})}),
              Fill(Block(AstBlockType::If, c), {Op(Instruction::LoopContinue, {})}), Op(Instruction::LoopBreak, {})});
    Fill(Main(), {Assign(c, Const(1)), Assign(r, Op(Instruction::Call, {Const(1)})), loop});
    SpvModule module = GenerateValid();

    EXPECT_EQ(module.Count(spv::Op::OpKill), 1u);
    auto returns = module.All(spv::Op::OpReturnValue);
    // Main returns no value, so the single OpReturnValue belongs to the callee. Its -1 comes back
    // as the unsigned word 0xFFFFFFFF.
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(module.ConstantValue(returns[0]->Word(0)), 0xFFFFFFFFu);
}

TEST_F(InstGenControlTest, LoopExitsOutsideALoopFail) {
    Main()->Add(Op(Instruction::LoopBreak, {}));
    // Uses Generate rather than GenerateValid because generation itself is expected to throw. The
    // text is compared whole, including the exception name in front.
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), "InvalidOperationException: LoopBreak is not inside a loop.");
}

} // namespace
