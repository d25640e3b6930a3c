/*
 * Checks what the operand factories produce: the type and packed value of each kind of operand,
 * the inputs they fold or reject, and the arena they allocate from. Most tests make an operand and
 * read its fields back, relying on the scope that the fixture keeps open. The first test instead
 * switches between two arenas while the use set of one local grows, and the last runs without the
 * fixture because it needs a moment with no open scope.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <bit>

using namespace Shader::IR;

namespace {

class OperandTest : public IrTest {};

// Phi removal edits the IR while the structured program's arena is the current one, so a use set
// of the IR can grow there. The arrays it grows out of are reused, but only by the arena they came
// from: the structured arena outlives the IR's, and must never hand out the IR's memory.
TEST_F(OperandTest, UseSetArraysAreReusedOnlyByTheArenaTheyCameFrom) {
    Common::Arena ir;
    Common::Arena structured;
    // The size of one use set entry, needed to ask for blocks of exactly the sizes that the set
    // has outgrown.
    constexpr std::size_t EntryBytes = 16;
    Operand* value = nullptr;
    {
        IrArena::Scope scope(ir);
        value = OperandHelper::Local();
        for (int i = 0; i < 2; i++) {
            // The node itself isn't kept: constructing it is enough to enter it as a user of
            // value. Two users fill the first array, which comes from the IR's arena.
            IrArena::New<Operation>(Instruction::Copy, nullptr, std::initializer_list<Operand*>{value});
        }
    }
    std::vector<Operation*> readers;
    {
        IrArena::Scope scope(structured);
        // 30 more users make 32, which takes the array from 2 entries through 4, 8 and 16 to 32
        // while the structured arena is current.
        for (int i = 0; i < 30; i++) {
            readers.push_back(
                IrArena::New<Operation>(Instruction::Copy, nullptr, std::initializer_list<Operand*>{value}));
        }
        // The set grew out of arrays of 2 (the IR's), 4, 8 and 16 entries (the structured arena's).
        for (std::size_t entries : {2u, 4u, 8u, 16u}) {
            // Asking for an outgrown size would hand back a reused array if one is on offer. For 2
            // entries that array belongs to the other arena, so the block has to come from
            // elsewhere.
            void* block = structured.AllocateReusable(entries * EntryBytes, alignof(void*));
            EXPECT_FALSE(ir.Owns(block, entries * EntryBytes)) << entries;
            EXPECT_TRUE(structured.Owns(block, entries * EntryBytes)) << entries;
        }
    }
    EXPECT_EQ(value->UseOps().Count(), 32);
    // Users keep the order in which they were added, even across the growth and the change of
    // arena.
    EXPECT_EQ(value->UseOps().At(31), readers.back());
}

TEST_F(OperandTest, RegisterFactoryFoldsZeroRegisterAndTruePredicate) {
    struct Case {
        Register reg;
        OperandType type;
        std::int32_t value;
    };
    // A register's value is its type shifted left by 24 bits, or'ed with its index; flags have
    // type 0, so flag 3 is plain 3. General register 255 turns into the constant 0 and predicate 7
    // into -1, which has every bit set. The neighbours 254 and 6 show that the folding stops
    // there.
    const Case cases[] = {
        {Register(255, RegisterType::Gpr), OperandType::Constant, 0},
        {Register(7, RegisterType::Predicate), OperandType::Constant, -1},
        {Register(254, RegisterType::Gpr), OperandType::Register, (1 << 24) | 254},
        {Register(6, RegisterType::Predicate), OperandType::Register, (2 << 24) | 6},
        {Register(3, RegisterType::Flag), OperandType::Register, 3},
        // Only the general register file has a zero register.
        {Register(255, RegisterType::Flag), OperandType::Register, 255},
        {Register(7, RegisterType::Gpr), OperandType::Register, (1 << 24) | 7},
    };
    for (const Case& c : cases) {
        Operand* operand = OperandHelper::Register(c.reg);
        EXPECT_EQ(operand->Type(), c.type) << c.reg.Index;
        EXPECT_EQ(operand->Value(), c.value) << c.reg.Index;
        EXPECT_TRUE(operand->UseOps().IsEmpty());
        EXPECT_EQ(operand->AsgOp(), nullptr);
    }
}

TEST_F(OperandTest, GetRegisterUnpacksTypeAndIndex) {
    Operand operand(OperandType::Register, (2 << 24) | 5);
    EXPECT_EQ(operand.GetRegister(), Register(5, RegisterType::Predicate));

    Operand* gpr = OperandHelper::Register(Register(17, RegisterType::Gpr));
    EXPECT_EQ(gpr->GetRegister(), Register(17, RegisterType::Gpr));
}

// An operand carries its own assigning node and use set, so a shared object would mix up the links
// of unrelated operations. This holds for folded constants too.
TEST_F(OperandTest, EveryCallMakesANewObject) {
    Register r1(1, RegisterType::Gpr);
    EXPECT_NE(OperandHelper::Register(r1), OperandHelper::Register(r1));
    EXPECT_NE(OperandHelper::Label(), OperandHelper::Label());
    EXPECT_NE(OperandHelper::Constant(0), OperandHelper::Constant(0));
    EXPECT_NE(OperandHelper::Register(Register(255, RegisterType::Gpr)),
              OperandHelper::Register(Register(255, RegisterType::Gpr)));
}

TEST_F(OperandTest, FactoriesEncodeTheirValues) {
    EXPECT_EQ(OperandHelper::Constant(-7)->Value(), -7);
    EXPECT_EQ(OperandHelper::ConstantFloat(1.0f)->Value(), 0x3F800000);
    // The sign of a negative zero has to survive, and comparing bits shows it where comparing
    // floats would not.
    EXPECT_EQ(OperandHelper::ConstantFloat(-0.0f)->Value(), std::bit_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(OperandHelper::Argument(3)->Type(), OperandType::Argument);
    EXPECT_EQ(OperandHelper::Argument(3)->Value(), 3);
    EXPECT_EQ(OperandHelper::Label()->Type(), OperandType::Label);
    EXPECT_EQ(OperandHelper::Local()->Type(), OperandType::LocalVariable);
    // Locals have no number: two of them differ only by address.
    EXPECT_EQ(OperandHelper::Local()->Value(), 0);
    EXPECT_EQ(OperandHelper::Undefined()->Type(), OperandType::Undefined);
}

TEST_F(OperandTest, ConstantBufferSlotIsTheUnsignedTopFiveBits) {
    Operand* cb = OperandHelper::ConstantBuffer(1, 4);
    EXPECT_EQ(cb->Value(), (1 << 27) | 4);
    EXPECT_EQ(cb->GetCbufSlot(), 1);
    EXPECT_EQ(cb->GetCbufOffset(), 4);

    // Slots 16 to 31 set the sign bit of the value; they must not read back negative.
    for (std::int32_t slot : {16, 17, 31}) {
        // The offset takes the low 27 bits and 0x7FFFFFF is the largest that fits. Slot 16 shifted
        // by 27 is bit 31, the sign bit.
        Operand* high = OperandHelper::ConstantBuffer(slot, 0x7FFFFFF);
        EXPECT_LT(high->Value(), 0);
        EXPECT_EQ(high->GetCbufSlot(), slot);
        EXPECT_EQ(high->GetCbufOffset(), 0x7FFFFFF);
    }
}

TEST_F(OperandTest, ConstantBufferOutsideItsBitsIsRejected) {
    // Each pair is one step outside a limit: slot 32 needs a sixth bit, and 0x8000000 needs a
    // 28th.
    for (auto [slot, offset] : {std::pair{32, 0}, {-1, 0}, {0, 0x8000000}, {0, -1}}) {
        EXPECT_THROW(OperandHelper::ConstantBuffer(slot, offset), Common::ArgumentOutOfRangeException)
            << slot << " " << offset;
    }
}

// Uses plain TEST, since the fixture would already have opened a scope.
TEST(OperandArenaTest, FactoriesNeedAnOpenArenaScope) {
    std::string failure = FailureOf([] { OperandHelper::Local(); });
    // Compares just the exception's type, the text before the first colon.
    EXPECT_EQ(failure.substr(0, failure.find(':')), "InvalidOperationException");

    Common::Arena arena;
    {
        IrArena::Scope scope(arena);
        EXPECT_EQ(IrArena::Current(), &arena);
        EXPECT_NE(OperandHelper::Local(), nullptr);
    }
    EXPECT_EQ(IrArena::Current(), nullptr);
}

} // namespace
