/*
 * Pins down the hashing, deduplication keys and object pool beneath the SPIR-V generator. The hash
 * test fixes exact results, the key tests show which differences make two types, constants or
 * strings distinct, and the pool tests follow object addresses across chunks and a reset. The key
 * tests build bare `Instruction` objects, so no module is needed.
 */
#include "Spv.Generator/ConstantKey.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/DeterministicStringKey.h"
#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/TypeDeclarationKey.h"

#include <gtest/gtest.h>

#include <set>

#include "Common/Exception.h"
#include "Spv.Generator/LiteralString.h"

namespace {

using Spv::DeterministicHashCode;
using Spv::Instruction;
using Spv::LiteralInteger;
namespace S = Spv::Enums;

TEST(DeterministicHashCode, KnownValues) {
    EXPECT_EQ(DeterministicHashCode::GetHashCode("abc"), 0x7C9E7C38u);
    EXPECT_EQ(DeterministicHashCode::GetHashCode(""), 0x0AB656ACu);
    EXPECT_EQ(DeterministicHashCode::Combine(1u, 2u), 0xF9A454C8u);
    const std::uint32_t values[] = {1, 2};
    EXPECT_EQ(DeterministicHashCode::Combine(std::span<const std::uint32_t>(values)), 0xF9A454C8u);
    // A 64-bit value enters as its high half XOR its low half.
    EXPECT_EQ(DeterministicHashCode::Combine(1u, std::uint64_t{0x0000000300000001}), 0xF9A454C8u);
    // Literal hashes: the operand kind code, then the value.
    EXPECT_EQ(LiteralInteger::FromInt32(2).GetHashCode(), 0xF9A454C8u);
    EXPECT_EQ(Spv::LiteralString("abc").GetHashCode(), DeterministicHashCode::Combine(2u, 0x7C9E7C38u));
}

TEST(DeduplicationKeys, TypeKeysCompareOpcodeAndOperands) {
    Instruction f32;
    f32.Set(S::Op::OpTypeFloat, 1);
    f32.AddOperand(LiteralInteger::FromInt32(32));
    // No result id is set on the vectors, so only the opcode, the component type and the count can
    // tell them apart.
    auto vector = [&](Instruction& v, std::int32_t count) {
        v.Set(S::Op::OpTypeVector);
        v.AddOperand(&f32);
        v.AddOperand(LiteralInteger::FromInt32(count));
    };
    Instruction a, b, c;
    vector(a, 4);
    vector(b, 4);
    vector(c, 3);
    Spv::TypeDeclarationKey ka(&a), kb(&b), kc(&c);
    EXPECT_TRUE(ka == kb);
    EXPECT_EQ(ka.GetHashCode(), kb.GetHashCode());
    EXPECT_FALSE(ka == kc);
    // Unequal keys may share a hash in general; this can be asserted because the hash is
    // deterministic and the inputs are fixed.
    EXPECT_NE(ka.GetHashCode(), kc.GetHashCode());
}

// The constants all hold 7. `u32` and `u32Again` differ only in id (2 and 3) and must count as the
// same type, while `s32` differs in its signedness operand and must not.
TEST(DeduplicationKeys, ConstantKeysCompareResultTypesByContent) {
    auto intType = [](Instruction& t, std::uint32_t id, std::int32_t signedness) {
        t.Set(S::Op::OpTypeInt, id);
        t.AddOperand(LiteralInteger::FromInt32(32));
        t.AddOperand(LiteralInteger::FromInt32(signedness));
    };
    Instruction s32, u32, u32Again;
    intType(s32, 1, 1);
    intType(u32, 2, 0);
    intType(u32Again, 3, 0);
    auto constant = [](Instruction& c, Instruction* type) {
        c.Set(S::Op::OpConstant, Instruction::InvalidId, type);
        c.AddOperand(LiteralInteger::FromUInt32(7));
    };
    Instruction onS32, onU32, onU32Again;
    constant(onS32, &s32);
    constant(onU32, &u32);
    constant(onU32Again, &u32Again);
    EXPECT_FALSE(Spv::ConstantKey(&onS32) == Spv::ConstantKey(&onU32));
    EXPECT_TRUE(Spv::ConstantKey(&onU32) == Spv::ConstantKey(&onU32Again));
    EXPECT_EQ(Spv::ConstantKey(&onU32).GetHashCode(), Spv::ConstantKey(&onU32Again).GetHashCode());
}

TEST(DeduplicationKeys, StringKeysAreOrdinalAndStable) {
    // `b` is assembled at run time, so equality has to come from the characters and not from a
    // shared pointer.
    Spv::DeterministicStringKey a("GLSL.std.450"), b(std::string("GLSL.std.") + "450"), c("glsl.std.450");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(a.GetHashCode(), DeterministicHashCode::GetHashCode("GLSL.std.450"));
}

struct Pooled {
    int value = 0;
};

TEST(GeneratorPool, HandsOutChunksAndStartsOverAfterReset) {
    Spv::GeneratorPool<Pooled> pool(1000, 200);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    std::set<Pooled*> chunk0;
    Pooled* first = nullptr;
    for (int i = 0; i < 200; i++) {
        Pooled* p = pool.Allocate();
        if (i == 0) {
            first = p;
        }
        // The set keeps distinct addresses, so its size of 200 proves that no object was handed
        // out twice.
        chunk0.insert(p);
    }
    EXPECT_EQ(chunk0.size(), 200u);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    // With 200 objects per chunk, the 201st is the first that needs another chunk.
    Pooled* chunk1First = pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(chunk0.count(chunk1First), 0u);

    // A reset rewinds to the first object but keeps the chunks, so the same addresses return in a
    // second pass.
    pool.Reset();
    EXPECT_EQ(pool.Allocate(), first);
    for (int i = 1; i < 200; i++) {
        pool.Allocate();
    }
    // Past the 200th object: the existing chunk 1, not a new one.
    EXPECT_EQ(pool.Allocate(), chunk1First);
    EXPECT_EQ(pool.ChunkCount(), 2u);
}

TEST(GeneratorPool, RejectsAnEmptyChunkSize) {
    EXPECT_THROW(Spv::GeneratorPool<Pooled>(1000, 0), Common::ArgumentOutOfRangeException);
}

} // namespace
