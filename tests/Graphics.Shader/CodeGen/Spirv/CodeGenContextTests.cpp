/*
 * Drives one code generation context by hand and checks what it appends. A test asks the context
 * for constants, types, loads or labels, keeps the returned instruction pointers, then generates
 * the words and looks those instructions up by result id in the parsed module. Requests have to
 * come before the module is parsed, because the parsed module is a snapshot. Locals must also be
 * registered in the context before they are read; the last test pins down the error when they are
 * not, along with the other requests that must fail.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

#include <bit>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::CodeGen::Spirv::CodeGenContext;
using Shader::IR::Instruction;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

class CodeGenContextTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The holder must be initialised first, because the reference is bound to a member of the
    // object it owns. Members initialise in declaration order, so declaring the reference above
    // the holder would dereference a null pointer.
    CodeGenContextTest() : holder(MakeContext()), context(holder->Context) {}

    // The operations appended to the function code so far, by opcode.
    SpvModule Written() { return SpvModule(context.Generate()); }

    // A local declared in the context, as DeclareLocals does.
    AstOperand* DeclaredLocal(AggregateType type) {
        // A variable's type in SPIR-V is a pointer to the stored type, so the pointer type is
        // built first. The entry in Locals is what later reads look up; without it, Get on this
        // operand throws.
        AstOperand* local = AstOperand::Local(type);
        Spv::Instruction* pointer = context.TypePointer(spv::StorageClass::Function, context.GetType(type));
        Spv::Instruction* variable = context.Variable(pointer, spv::StorageClass::Function);
        context.AddLocalVariable(variable);
        context.Locals.set(local, variable);
        return local;
    }

    std::unique_ptr<ContextHolder> holder;
    CodeGenContext& context;
};

TEST_F(CodeGenContextTest, ConstantsTakeTheRequestedType) {
    Spv::Instruction* t = context.Get(AggregateType::Bool, Const(5));
    Spv::Instruction* f = context.Get(AggregateType::Bool, Const(0));
    // The IR's double constants hold float bits, widened.
    Spv::Instruction* d = context.Get(AggregateType::FP64, ConstF(1.5f));
    // The same bits are requested as signed and as unsigned. Constants are distinguished by type
    // as well as value, so the two ids must differ although both words are 0xFFFFFFF9.
    Spv::Instruction* s = context.Get(AggregateType::S32, Const(-7));
    Spv::Instruction* u = context.Get(AggregateType::U32, Const(-7));
    // An undefined operand becomes the zero of the requested type: 0 for integers, false for
    // booleans, and the float whose bits are all zero.
    Spv::Instruction* undefinedS32 = context.Get(AggregateType::S32, Undefined());
    Spv::Instruction* undefinedBool = context.Get(AggregateType::Bool, Undefined());
    Spv::Instruction* undefinedFloat = context.Get(AggregateType::FP32, Undefined());
    // Equal constants share their id.
    std::uint32_t again = context.Get(AggregateType::S32, Const(-7))->ResultId();
    SpvModule module = Written();

    EXPECT_EQ(module.Def(t->ResultId())->Opcode, spv::Op::OpConstantTrue);
    EXPECT_EQ(module.Def(f->ResultId())->Opcode, spv::Op::OpConstantFalse);
    // A 64-bit literal takes two words, low-order word first. 1.5 is 0x3FF8000000000000, so the
    // expected words are 0 and then 0x3FF80000. The two words before them are the result type and
    // the result id.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(1.5);
    EXPECT_EQ(module.Def(d->ResultId())->Words,
              (std::vector<std::uint32_t>{module.Def(d->ResultId())->Word(0), d->ResultId(),
                                          static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)}));
    EXPECT_EQ(module.ConstantValue(s->ResultId()), 0xFFFFFFF9u);
    EXPECT_NE(s->ResultId(), u->ResultId());
    EXPECT_EQ(module.ConstantValue(undefinedS32->ResultId()), 0u);
    EXPECT_EQ(module.Def(undefinedBool->ResultId())->Opcode, spv::Op::OpConstantFalse);
    EXPECT_EQ(module.ConstantValue(undefinedFloat->ResultId()), 0u);
    EXPECT_EQ(again, s->ResultId());
}

TEST_F(CodeGenContextTest, LocalsAreLoadedAtTheirTypeAndConverted) {
    AstOperand* s32 = DeclaredLocal(AggregateType::S32);
    AstOperand* flag = DeclaredLocal(AggregateType::Bool);
    AstOperand* vector = DeclaredLocal(AggregateType::U32 | AggregateType::Vector4);

    // Reading a local at its declared type must give a load and nothing else.
    context.Get(AggregateType::S32, s32);
    SpvModule module = Written();
    EXPECT_EQ(module.Count(spv::Op::OpLoad), 1u);
    EXPECT_EQ(module.Count(spv::Op::OpBitcast), 0u);

    struct Case {
        AggregateType type;
        AstOperand* local;
        std::vector<spv::Op> opcodes;
    };
    // A cast between 32-bit types keeps the bits. A boolean read as FP32 is therefore first
    // selected as -1 or 0 and then reinterpreted: true gives the bits 0xFFFFFFFF, not 1.0.
    std::vector<Case> cases = {
        {AggregateType::U32, s32, {spv::Op::OpLoad, spv::Op::OpBitcast}},
        // IR booleans are -1 and 0.
        {AggregateType::S32, flag, {spv::Op::OpLoad, spv::Op::OpSelect}},
        {AggregateType::FP32, flag, {spv::Op::OpLoad, spv::Op::OpSelect, spv::Op::OpBitcast}},
        {AggregateType::Bool, s32, {spv::Op::OpLoad, spv::Op::OpINotEqual}},
        {AggregateType::FP32 | AggregateType::Vector4, vector, {spv::Op::OpLoad, spv::Op::OpBitcast}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Translation::ToString(test.type));
        // Each case has a context of its own, so the opcodes collected below belong to that case
        // alone. The operand can be shared, since the variable it maps to is stored per context.
        auto local = MakeContext();
        CodeGenContext& fresh = local->Context;
        Spv::Instruction* pointer =
            fresh.TypePointer(spv::StorageClass::Function, fresh.GetType(test.local->VarType()));
        Spv::Instruction* variable = fresh.Variable(pointer, spv::StorageClass::Function);
        fresh.AddLocalVariable(variable);
        fresh.Locals.set(test.local, variable);
        fresh.Get(test.type, test.local);

        SpvModule written(fresh.Generate());
        std::vector<spv::Op> opcodes;
        // Only the load and conversion opcodes are kept, in the order they were emitted; types,
        // constants and the variable itself would otherwise clutter the comparison.
        for (const SpvInstruction& instruction : written.Instructions) {
            if (instruction.Opcode == spv::Op::OpLoad || instruction.Opcode == spv::Op::OpBitcast ||
                instruction.Opcode == spv::Op::OpSelect || instruction.Opcode == spv::Op::OpINotEqual) {
                opcodes.push_back(instruction.Opcode);
            }
        }
        EXPECT_EQ(opcodes, test.opcodes);
    }
}

TEST_F(CodeGenContextTest, AnOperationUsedTwiceIsGeneratedTwice) {
    AstOperand* x = DeclaredLocal(AggregateType::S32);
    AstOperation* sum = Op(Instruction::Add, {x, Const(1)});
    // Unlike constants, operation results are not cached: the same node requested twice is
    // evaluated twice, hence two additions.
    context.Get(AggregateType::S32, sum);
    context.Get(AggregateType::S32, sum);
    EXPECT_EQ(Written().Count(spv::Op::OpIAdd), 2u);
}

TEST_F(CodeGenContextTest, TypesOfArraysVectorsAndScalars) {
    // Length 0 asks for a runtime array, while any length tested above it, 1 included, gives a
    // sized array.
    Spv::Instruction* runtimeArray = context.GetType(AggregateType::U32 | AggregateType::Array, 0);
    Spv::Instruction* array8 = context.GetType(AggregateType::U32 | AggregateType::Array, 8);
    Spv::Instruction* array1 = context.GetType(AggregateType::U32 | AggregateType::Array, 1);
    Spv::Instruction* vec3 = context.GetType(AggregateType::FP32 | AggregateType::Vector3);
    Spv::Instruction* vec4Array =
        context.GetType(AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, 2);
    EXPECT_EQ(context.GetType(AggregateType::S32)->ResultId(), context.TypeS32()->ResultId());
    SpvModule module = Written();

    EXPECT_EQ(module.Def(runtimeArray->ResultId())->Opcode, spv::Op::OpTypeRuntimeArray);
    // The length of an array type is the id of a constant, so it has to be resolved. The component
    // count of a vector type, checked below, is a literal and is compared directly.
    EXPECT_EQ(module.ConstantValue(module.Def(array8->ResultId())->Word(2)), 8u);
    EXPECT_EQ(module.Def(array1->ResultId())->Opcode, spv::Op::OpTypeArray);
    EXPECT_EQ(module.ConstantValue(module.Def(array1->ResultId())->Word(2)), 1u);
    EXPECT_EQ(module.Def(vec3->ResultId())->Word(2), 3u);
    EXPECT_EQ(module.Def(module.Def(vec4Array->ResultId())->Word(1))->Opcode, spv::Op::OpTypeVector);
}

TEST_F(CodeGenContextTest, BlocksPlaceOneLabelPerEntry) {
    AstBlock* block = Block(AstBlockType::Main);
    context.EnterBlock(block);
    context.EnterBlock(block);
    context.EnterBlock(block);
    CodeGenContext::BlockState& state = context.GetBlockStateLazy(block);
    EXPECT_EQ(state.EntryCount, 3);
    EXPECT_EQ(context.CurrentBlock, block);
    // Labels are numbered from 0, so three entries have placed labels 0 to 2, and label 2 already
    // has an id.
    Spv::Instruction* label2 = state.GetLabel(context, 2);
    Spv::Instruction* label5 = state.GetLabel(context, 5);
    EXPECT_NE(label2->ResultId(), Spv::Instruction::InvalidId);
    // Labels beyond the entries exist but get their id only when placed.
    EXPECT_EQ(label5->ResultId(), Spv::Instruction::InvalidId);
    // Asking again returns the same instruction and does not count as an entry, so a branch can
    // refer to a label before it is placed.
    EXPECT_EQ(state.GetLabel(context, 5), label5);
    EXPECT_EQ(state.EntryCount, 3);

    context.NewBlock();
    SpvModule module(context.Generate());
    // Three entries and the new block make four labels. Label 5 was requested but never placed, so
    // it is not among them.
    EXPECT_EQ(module.Count(spv::Op::OpLabel), 4u);
    EXPECT_EQ(module.Count(spv::Op::OpBranch), 1u);
}

TEST_F(CodeGenContextTest, ValuesThatCannotBeProducedFail) {
    // Builds an operand of any type with value 0, including types that cannot be turned into a
    // value.
    auto operand = [](IR::OperandType type) { return IR::IrArena::New<AstOperand>(type, 0); };
    Translation::AggregateType type;
    struct Case {
        std::function<void()> action;
        std::string failure;
    };
    // The messages are compared in full. A flag combination without a name is reported as its
    // number, so FP32 with Vector2 appears as 259. The last two cases use a local and an argument
    // that were never declared in the context, so their map lookups fail.
    std::vector<Case> cases = {
        {[&] { context.Get(AggregateType::S32, operand(IR::OperandType::ConstantBuffer)); },
         "ArgumentException: Invalid operand type \"ConstantBuffer\"."},
        {[&] { context.Get(AggregateType::S32, operand(IR::OperandType::Label)); },
         "ArgumentException: Invalid operand type \"Label\"."},
        {[&] { context.GetWithType(Const(1), type); }, "ArgumentException: Invalid operand type \"Constant\"."},
        {[&] { context.Get(AggregateType::S32, Block(AstBlockType::If)); }, "NotImplementedException: AstBlock"},
        {[&] { context.GetWithType(Block(AstBlockType::Else), type); }, "NotImplementedException: AstBlock"},
        {[&] { context.Get(AggregateType::FP32 | AggregateType::Vector2, Const(1)); },
         "ArgumentException: Invalid type \"259\"."},
        {[&] { context.GetType(AggregateType::Invalid); }, "ArgumentException: Invalid attribute type \"Invalid\"."},
        {[&] { context.Get(AggregateType::S32, AstOperand::Local(AggregateType::S32)); },
         "KeyNotFoundException: The given key 'AstOperand' was not present in the dictionary."},
        {[&] { context.Get(AggregateType::S32, Argument(3, AggregateType::S32)); },
         "KeyNotFoundException: The given key '3' was not present in the dictionary."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(SpirvTests::FailureOf(test.action), test.failure);
    }
}

} // namespace
