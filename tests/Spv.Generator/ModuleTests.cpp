#include "Spv.Generator/Module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Exception.h"
#include "ModuleWords.h"

namespace {

using Spv::Instruction;
using Spv::LiteralInteger;
using Spv::Module;
namespace S = Spv::Specification;
using SpvTest::Find;
using SpvTest::ToWords;

constexpr std::uint32_t Version13 = 0x00010300;

Instruction* U32(Module& m) {
    return m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0));
}
Instruction* F32(Module& m) {
    return m.TypeFloat(LiteralInteger::FromInt32(32));
}

TEST(Module, EmptyModuleIsTheHeaderAndOneMemoryModel) {
    Module m(Version13);
    std::vector<std::uint8_t> expected = {
        0x03, 0x02, 0x23, 0x07, // magic
        0x00, 0x03, 0x01, 0x00, // version 1.3
        0x00, 0x00, 0x00, 0x00, // generator
        0x01, 0x00, 0x00, 0x00, // bound
        0x00, 0x00, 0x00, 0x00, // schema
        0x0E, 0x00, 0x03, 0x00, // OpMemoryModel, 3 words
        0x00, 0x00, 0x00, 0x00, // Logical
        0x00, 0x00, 0x00, 0x00, // Simple
    };
    EXPECT_EQ(m.Bound(), 1u);
    EXPECT_EQ(m.Generate(), expected);
}

TEST(Module, EqualTypesShareOneIdAndOneDeclarationUnlessForced) {
    Module m(Version13);
    Instruction* first = U32(m);
    Instruction* second = U32(m);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ResultId(), 1u);
    EXPECT_EQ(second->ResultId(), 1u);
    Instruction* forced = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0), true);
    EXPECT_EQ(forced->ResultId(), 2u);
    // The forced declaration answers later lookups.
    EXPECT_EQ(U32(m)->ResultId(), 2u);

    auto ints = Find(m.Generate(), S::Op::OpTypeInt);
    ASSERT_EQ(ints.size(), 2u);
    EXPECT_EQ(ints[0].Words, (std::vector<std::uint32_t>{0x00040015, 1, 32, 0}));
    EXPECT_EQ(ints[1].Words, (std::vector<std::uint32_t>{0x00040015, 2, 32, 0}));
}

TEST(Module, LiteralKindIsPartOfTypeAndConstantIdentity) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    // Same bits, other literal kind: another type.
    Instruction* other = m.TypeInt(LiteralInteger::FromUInt32(32), LiteralInteger::FromUInt32(0));
    EXPECT_NE(other->ResultId(), u32->ResultId());

    Instruction* a = m.Constant(u32, LiteralInteger::FromUInt32(5));
    Instruction* b = m.Constant(u32, LiteralInteger::FromUInt32(5));
    Instruction* c = m.Constant(u32, LiteralInteger::FromInt32(5));
    EXPECT_EQ(a->ResultId(), b->ResultId());
    EXPECT_NE(a->ResultId(), c->ResultId());

    // Result types are compared by content, not by id.
    Instruction* u32Again = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0), true);
    EXPECT_EQ(m.Constant(u32Again, LiteralInteger::FromUInt32(5))->ResultId(), a->ResultId());
    // A signed result type is another constant.
    Instruction* s32 = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(1));
    EXPECT_NE(m.Constant(s32, LiteralInteger::FromUInt32(5))->ResultId(), a->ResultId());

    Instruction* t = m.TypeBool();
    EXPECT_EQ(m.ConstantTrue(t)->ResultId(), m.ConstantTrue(t)->ResultId());
    EXPECT_NE(m.ConstantTrue(t)->ResultId(), m.ConstantFalse(t)->ResultId());

    auto constants = Find(m.Generate(), S::Op::OpConstant);
    EXPECT_EQ(constants.size(), 3u);
}

TEST(Module, LiteralEncodings) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    Instruction* f64 = m.TypeFloat(LiteralInteger::FromInt32(64));
    m.Constant(u32, LiteralInteger::FromInt32(-1));
    m.Constant(u32, LiteralInteger::FromBool(true));
    m.Constant(F32(m), LiteralInteger::FromFloat(1.0f));
    Instruction* wide = m.Constant(f64, LiteralInteger::FromDouble(1.5));
    auto constants = Find(m.Generate(), S::Op::OpConstant);
    ASSERT_EQ(constants.size(), 4u);
    EXPECT_EQ(constants[0].Words[3], 0xFFFFFFFFu);
    EXPECT_EQ(constants[0].Words.size(), 4u);
    EXPECT_EQ(constants[1].Words[3], 1u);
    EXPECT_EQ(constants[2].Words[3], 0x3F800000u);
    // 1.5 = 0x3FF8000000000000, low word first.
    EXPECT_EQ(constants[3].Words,
              (std::vector<std::uint32_t>{0x0005002B, f64->ResultId(), wide->ResultId(), 0, 0x3FF80000}));
}

TEST(Module, StringLiteralsEndInOneToFourZeroBytes) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"main", {'m', 'a', 'i', 'n', 0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"abc", {'a', 'b', 'c', 0}},
        {"GLSL.std.450", {'G', 'L', 'S', 'L', '.', 's', 't', 'd', '.', '4', '5', '0', 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Module m(Version13);
        m.AddExtension(c.text);
        std::vector<std::uint8_t> bytes = m.Generate();
        std::uint32_t words = static_cast<std::uint32_t>(c.bytes.size() / 4);
        ASSERT_EQ(bytes.size(), 32 + 4 + c.bytes.size()) << c.text;
        EXPECT_EQ(ToWords(bytes)[5], (words + 1) << 16 | 10u) << c.text;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 24 + static_cast<long>(c.bytes.size())),
                  c.bytes)
            << c.text;
    }
}

TEST(Module, IdsFollowCreationOrder) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    Instruction* one = m.Constant(u32, LiteralInteger::FromUInt32(1));
    std::uint32_t n = m.Bound();
    Instruction* sum = m.IAdd(u32, one, one);
    EXPECT_EQ(sum->ResultId(), n);
    EXPECT_EQ(m.Bound(), n + 1);
    m.Decorate(sum, S::Decoration::NoContraction);
    m.Store(one, one);
    EXPECT_EQ(m.Bound(), n + 1);
}

TEST(Module, VariablesUseTwoIdsAndOnlyTheSecondIsWritten) {
    Module m(Version13);
    Instruction* pointer = m.TypePointer(S::StorageClass::Function, U32(m));
    std::uint32_t n = m.Bound();
    Instruction* variable = m.Variable(pointer, S::StorageClass::Function);
    EXPECT_EQ(variable->ResultId(), n);
    m.AddLocalVariable(variable);
    EXPECT_EQ(variable->ResultId(), n + 1);
    EXPECT_EQ(m.Bound(), n + 2);

    std::vector<std::uint8_t> bytes = m.Generate();
    EXPECT_EQ(ToWords(bytes)[3], n + 2); // bound
    auto variables = Find(bytes, S::Op::OpVariable);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0].Words, (std::vector<std::uint32_t>{0x0004003B, pointer->ResultId(), n + 1, 7}));
    for (const auto& instruction : SpvTest::Instructions(bytes)) {
        for (std::size_t i = 1; i < instruction.Words.size(); ++i) {
            EXPECT_NE(instruction.Words[i], n) << "the first id of a variable is written nowhere";
        }
    }
}

} // namespace
