/*
 * Declares the static builders through which a shader translator appends operations to an
 * EmitterContext. The class holds no data, so whatever persists between calls lives in the context
 * passed to each of them. Data flows through operand pointers: what one builder returns is handed
 * to the next as a source. Operations with several results either return a pair or write to
 * destination operands that the caller supplies. The private Emit helpers cover the recurring
 * operation shapes (plain, indexed, store, shuffle, texture), while the IoVariable loads are
 * defined inline and forward to the integer loads.
 */
#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

namespace Shader::IR {
// Only pointers to Operand appear in this header, so an incomplete type is enough. The declaration
// has to sit in Shader::IR, ahead of the class below, because the alias IR::Operand needs a name
// that is already known. Code that looks inside an operand must include its full definition.
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {

// Contexts are passed only by reference here, so the full definition is not needed either, which
// keeps this header independent of the context's own header.
class EmitterContext;

// The one-operation IR builders. Each call appends exactly one operation to the context (only
// FPSaturate in double precision appends the two packed bounds first) and returns the operand
// that carries its result: a fresh local for every value, so results compose like expressions.
// Integer arguments that become sources (bindings, memory ids, IoVariable numbers, masks) turn
// into new Constant operands. Because the append order is the output order, callers bind nested
// results to named locals instead of nesting two appending calls in one argument list.
class EmitterContextInsts {
public:
    using Operand = IR::Operand;
    using Instruction = IR::Instruction;
    using StorageKind = IR::StorageKind;
    using IoVariable = IR::IoVariable;
    using TextureFlags = IR::TextureFlags;
    using Operands = std::span<Operand* const>;
    using OperandPair = std::pair<Operand*, Operand*>;

    // Atomics addressed by two operands (global memory: low and high address words).
    static Operand* AtomicAdd(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b, Operand* value);
    static Operand* AtomicAnd(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b, Operand* value);
    // Maximum and minimum come in S32 and U32 forms because the same bits order differently:
    // between 0xFFFFFFFF and 1 the signed maximum is 1 (the other is -1), while the unsigned
    // maximum is 0xFFFFFFFF. The bitwise atomics and the swap need no such split.
    static Operand* AtomicMaxS32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                 Operand* value);
    static Operand* AtomicMaxU32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                 Operand* value);
    static Operand* AtomicMinS32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                 Operand* value);
    static Operand* AtomicMinU32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                 Operand* value);
    static Operand* AtomicOr(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b, Operand* value);
    // Address and value operands share one type, so the compiler cannot catch a mix-up. In this
    // group the two address operands come first and the value comes last.
    static Operand* AtomicSwap(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                               Operand* value);
    static Operand* AtomicXor(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b, Operand* value);

    // Atomics on a binding or memory id.
    static Operand* AtomicAdd(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                              Operand* b, Operand* value);
    // Overload resolution tells these forms from the group above by the extra integer ahead of the
    // operands. Switching a call from global memory to a binding therefore means inserting that
    // integer, not replacing an address operand.
    static Operand* AtomicAnd(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                              Operand* b, Operand* value);
    static Operand* AtomicMaxS32(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                                 Operand* b, Operand* value);
    static Operand* AtomicMaxU32(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                                 Operand* b, Operand* value);
    static Operand* AtomicMinS32(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                                 Operand* b, Operand* value);
    static Operand* AtomicMinU32(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                                 Operand* b, Operand* value);
    static Operand* AtomicOr(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                             Operand* b, Operand* value);
    static Operand* AtomicSwap(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                               Operand* b, Operand* value);
    static Operand* AtomicXor(EmitterContext& context, StorageKind storageKind, std::int32_t binding, Operand* a,
                              Operand* b, Operand* value);

    // The expected value comes before the new one: with compare 5 and value 9, memory that holds 5
    // becomes 9 and memory that holds 7 stays 7. Swapping the two arguments still compiles but
    // reverses the exchange.
    static Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                         Operand* a, Operand* compare, Operand* value);
    // The form with a second address operand. Its argument count alone separates it from the form
    // above, so leaving out b there turns a into the whole address.
    static Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                         Operand* a, Operand* b, Operand* compare, Operand* value);
    // The 64-bit form on the address a, b (and c for a buffer's element); the values are low and
    // high word pairs, and so is the returned old value.
    static std::pair<Operand*, Operand*> AtomicCompareAndSwap64(EmitterContext& context, StorageKind storageKind,
                                                                std::span<Operand* const> address,
                                                                std::pair<Operand*, Operand*> compare,
                                                                std::pair<Operand*, Operand*> value);

    // n is a buffer binding, a memory id or an IoVariable number; the operands address within it.
    static Operand* Load(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b);
    // No address operand is taken, so n and the storage kind alone name what is read.
    static Operand* Load(EmitterContext& context, StorageKind storageKind, std::int32_t n);
    // An integer in the first position selects this overload over the one with two operands, and
    // that includes a literal 0, since an exact int match beats the conversion to a null pointer.
    // Passing nullptr there would select the two-operand form instead.
    static Operand* Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a);
    static Operand* Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a, Operand* b);
    static Operand* Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a, Operand* b,
                         Operand* c);

    // Same as the int forms, with the IoVariable as n.
    static Operand* Load(EmitterContext& context, StorageKind storageKind, IoVariable n) {
        // The cast is what selects the integer overload. Without it the call would resolve to this
        // same function and recurse without end.
        return Load(context, storageKind, static_cast<std::int32_t>(n));
    }
    static Operand* Load(EmitterContext& context, StorageKind storageKind, IoVariable n, Operand* a) {
        // The operand is passed on as it is. Unlike the IoVariable stores, the loads have no
        // separate array index parameter and do no null filtering here, so a caller without an
        // index picks the overload with fewer operands.
        return Load(context, storageKind, static_cast<std::int32_t>(n), a);
    }
    static Operand* Load(EmitterContext& context, StorageKind storageKind, IoVariable n, Operand* a, Operand* b) {
        return Load(context, storageKind, static_cast<std::int32_t>(n), a, b);
    }
    static Operand* Load(EmitterContext& context, StorageKind storageKind, IoVariable n, Operand* a, Operand* b,
                         Operand* c) {
        return Load(context, storageKind, static_cast<std::int32_t>(n), a, b, c);
    }

    // Stores have no destination and return null.
    static Operand* Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* value);
    // The value is the last argument in every Store overload, and what precedes it is the address.
    // In Store(context, kind, n, x, y), x is the address and y is written; dropping y would make x
    // the value.
    static Operand* Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a, Operand* value);
    static Operand* Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a, Operand* b,
                          Operand* value);

    // The array (vertex or invocation) index may be null and is then left out of the sources.
    static Operand* Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable, Operand* arrayIndex,
                          Operand* value);
    // An operand right after an IoVariable is the array index, not an address as in the integer
    // forms. A variable without one still needs an explicit null in that place, or the remaining
    // arguments shift by one position.
    static Operand* Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable, Operand* arrayIndex,
                          Operand* a, Operand* value);
    static Operand* Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable, Operand* arrayIndex,
                          Operand* a, Operand* b, Operand* value);

    static Operand* BitCount(EmitterContext& context, Operand* a);
    static Operand* BitfieldReverse(EmitterContext& context, Operand* a);
    static Operand* BitwiseNot(EmitterContext& context, Operand* a);
    static Operand* FindLSB(EmitterContext& context, Operand* a);
    static Operand* FindMSBS32(EmitterContext& context, Operand* a);
    static Operand* FindMSBU32(EmitterContext& context, Operand* a);
    // Votes combine the values of a group of invocations, so the result cannot be worked out from
    // this invocation's operand alone.
    static Operand* VoteAll(EmitterContext& context, Operand* a);
    static Operand* VoteAllEqual(EmitterContext& context, Operand* a);
    static Operand* VoteAny(EmitterContext& context, Operand* a);

    // Yields a new local that carries the value of a. The overload further down, which takes a
    // destination, writes to an existing operand instead and returns nothing; the number of
    // arguments decides between them.
    static Operand* Copy(EmitterContext& context, Operand* a);
    static Operand* IAbsolute(EmitterContext& context, Operand* a);
    // Two's complement has no positive counterpart for 0x80000000 (-2147483648), so the range of
    // inputs matters to callers that rely on the sign of a negated or absolute value.
    static Operand* INegate(EmitterContext& context, Operand* a);

    static Operand* FP32ConvertToFP64(EmitterContext& context, Operand* a);
    static Operand* FP64ConvertToFP32(EmitterContext& context, Operand* a);
    static Operand* FP32ConvertToS32(EmitterContext& context, Operand* a);
    static Operand* FP32ConvertToU32(EmitterContext& context, Operand* a);
    static Operand* FP64ConvertToS32(EmitterContext& context, Operand* a);
    static Operand* FP64ConvertToU32(EmitterContext& context, Operand* a);
    // The source type decides how the bits are read: 0xFFFFFFFF converts to -1.0 as S32 but to
    // about 4.29e9 as U32. Binary32 has 24 significant bits, so larger integers such as 16777217
    // cannot all be held exactly, whereas binary64 holds every 32-bit integer.
    static Operand* IConvertS32ToFP32(EmitterContext& context, Operand* a);
    static Operand* IConvertS32ToFP64(EmitterContext& context, Operand* a);
    static Operand* IConvertU32ToFP32(EmitterContext& context, Operand* a);
    static Operand* IConvertU32ToFP64(EmitterContext& context, Operand* a);
    // Conversions to a 64-bit integer give the word the index names (0 low, 1 high); those from
    // one take its low and high words.
    static Operand* FP32ConvertToS64(EmitterContext& context, Operand* a, std::int32_t word);
    // One call gives one word, so a full 64-bit result takes two calls on the same a, with word 0
    // and word 1. For an input of 4294967296.0 (2 to the power 32) the low word is 0 and the high
    // word is 1.
    static Operand* FP32ConvertToU64(EmitterContext& context, Operand* a, std::int32_t word);
    static Operand* FP64ConvertToS64(EmitterContext& context, Operand* a, std::int32_t word);
    static Operand* FP64ConvertToU64(EmitterContext& context, Operand* a, std::int32_t word);
    // The order of the words matters: low 0 with high 1 is 4294967296, while the swapped pair is
    // just 1. With both words 0xFFFFFFFF the signed form reads -1 and the unsigned form
    // 18446744073709551615.
    static Operand* IConvertS64ToFP32(EmitterContext& context, Operand* low, Operand* high);
    static Operand* IConvertS64ToFP64(EmitterContext& context, Operand* low, Operand* high);
    static Operand* IConvertU64ToFP32(EmitterContext& context, Operand* low, Operand* high);
    static Operand* IConvertU64ToFP64(EmitterContext& context, Operand* low, Operand* high);

    // Single precision only.
    static Operand* FPCosine(EmitterContext& context, Operand* a);
    static Operand* FPExponentB2(EmitterContext& context, Operand* a);
    static Operand* FPLogarithmB2(EmitterContext& context, Operand* a);
    static Operand* FPSine(EmitterContext& context, Operand* a);
    static Operand* FPSquareRoot(EmitterContext& context, Operand* a);
    // Screen-space derivatives, taken per row and column of a quad.
    static Operand* FPDdx(EmitterContext& context, Operand* a);
    static Operand* FPDdy(EmitterContext& context, Operand* a);

    // fpType is Instruction::FP32 or Instruction::FP64.
    static Operand* FPAbsolute(EmitterContext& context, Operand* a, Instruction fpType);
    // The parameter has the general Instruction type, so the compiler accepts any instruction
    // value for it. The caller has to pass the precision that the operand really has.
    static Operand* FPCeiling(EmitterContext& context, Operand* a, Instruction fpType);
    static Operand* FPFloor(EmitterContext& context, Operand* a, Instruction fpType);
    // Not interchangeable with subtracting from zero: negating +0.0 gives -0.0, whereas 0.0 - 0.0
    // gives +0.0 under the default rounding.
    static Operand* FPNegate(EmitterContext& context, Operand* a, Instruction fpType);
    static Operand* FPReciprocalSquareRoot(EmitterContext& context, Operand* a, Instruction fpType);
    static Operand* FPRound(EmitterContext& context, Operand* a, Instruction fpType);
    static Operand* FPTruncate(EmitterContext& context, Operand* a, Instruction fpType);
    static Operand* IsNan(EmitterContext& context, Operand* a, Instruction fpType);

    static Operand* BitwiseAnd(EmitterContext& context, Operand* a, Operand* b);
    static Operand* BitwiseExclusiveOr(EmitterContext& context, Operand* a, Operand* b);
    static Operand* BitwiseOr(EmitterContext& context, Operand* a, Operand* b);
    // Gives the upper 32 bits of the 64-bit product, where IMultiply gives the lower ones.
    // Signedness matters here: for 0x80000000 times 2 the signed high word is 0xFFFFFFFF (the
    // product is -4294967296) and the unsigned one is 1.
    static Operand* MultiplyHighS32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* MultiplyHighU32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* PackHalf2x16(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ShiftLeft(EmitterContext& context, Operand* a, Operand* b);
    // The signed shift fills with copies of the sign bit and the unsigned one with zeros:
    // 0x80000000 shifted right by 4 is 0xF8000000 here and 0x08000000 in the U32 form.
    static Operand* ShiftRightS32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ShiftRightU32(EmitterContext& context, Operand* a, Operand* b);

    // a is the low word, b the high word.
    static Operand* PackDouble2x32(EmitterContext& context, Operand* a, Operand* b);
    // The two words of the value's binary64 pattern as constants.
    static Operand* PackDouble2x32(EmitterContext& context, double value);

    // The two-source form has one destination; the three-source form below also yields the
    // lane-validity flag.
    static Operand* Shuffle(EmitterContext& context, Operand* a, Operand* b);

    // Addition, subtraction and the low half of a product have the same bits for signed and
    // unsigned inputs, so one form of each is enough: 0xFFFFFFFF times 3 is 0xFFFFFFFD either way.
    static Operand* IAdd(EmitterContext& context, Operand* a, Operand* b);
    // Two appending calls nested as arguments show why named locals are needed: C++ does not fix
    // the order in which arguments are evaluated, so the two inner operations could be appended in
    // either order, depending on the compiler.
    static Operand* ISubtract(EmitterContext& context, Operand* a, Operand* b);
    static Operand* IMultiply(EmitterContext& context, Operand* a, Operand* b);
    // With 0xFFFFFFFF and 1 the signed maximum is 1 and the unsigned one is 0xFFFFFFFF, so the
    // suffix has to match the type of the values.
    static Operand* IMaximumS32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* IMaximumU32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* IMinimumS32(EmitterContext& context, Operand* a, Operand* b);
    static Operand* IMinimumU32(EmitterContext& context, Operand* a, Operand* b);

    static Operand* ICompareEqual(EmitterContext& context, Operand* a, Operand* b);
    // Comparisons without the Unsigned suffix read their operands as signed: 0xFFFFFFFF greater
    // than 1 is false here, as -1, and true in the unsigned form. There is no signed
    // less-or-equal; swapping the operands of ICompareGreaterOrEqual expresses it.
    static Operand* ICompareGreater(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareGreaterOrEqual(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareGreaterOrEqualUnsigned(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareGreaterUnsigned(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareLess(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareLessOrEqualUnsigned(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareLessUnsigned(EmitterContext& context, Operand* a, Operand* b);
    static Operand* ICompareNotEqual(EmitterContext& context, Operand* a, Operand* b);

    static Operand* FPAdd(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPSubtract(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMultiply(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPDivide(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPModulo(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMaximum(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPMinimum(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    static Operand* FPCompareEqual(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);
    // Equal and less are the two floating-point comparisons offered. Greater-than is this one with
    // the operands swapped. Negating it is not the same as greater-or-equal: with a NaN operand
    // less-than is false, so its negation is true although the values are unordered.
    static Operand* FPCompareLess(EmitterContext& context, Operand* a, Operand* b, Instruction fpType);

    // The signed form extends the top bit of the extracted field and the unsigned form pads with
    // zeros: a 4-bit field holding 0xF becomes 0xFFFFFFFF (-1) here and 15 in the U32 form.
    static Operand* BitfieldExtractS32(EmitterContext& context, Operand* a, Operand* b, Operand* c);
    static Operand* BitfieldExtractU32(EmitterContext& context, Operand* a, Operand* b, Operand* c);
    // Both choices are operands that exist before the call, so whatever computes them has already
    // been appended. This picks between two finished values and does not skip work as a branch
    // would.
    static Operand* ConditionalSelect(EmitterContext& context, Operand* condition, Operand* a, Operand* b);
    // The same selection between two floating-point values of type fpType.
    static Operand* ConditionalSelect(EmitterContext& context, Operand* condition, Operand* a, Operand* b,
                                      Instruction fpType);
    // Signedness changes the result for values with the top bit set: clamping 0xFFFFFFFF to the
    // range 0 to 255 gives 0 as signed and 255 as unsigned.
    static Operand* IClampS32(EmitterContext& context, Operand* a, Operand* b, Operand* c);
    static Operand* IClampU32(EmitterContext& context, Operand* a, Operand* b, Operand* c);
    static Operand* FPFusedMultiplyAdd(EmitterContext& context, Operand* a, Operand* b, Operand* c, Instruction fpType);
    static Operand* BitfieldInsert(EmitterContext& context, Operand* a, Operand* b, Operand* c, Operand* d);

    // The mask is a plain integer fixed while the operation is built, so it cannot depend on a
    // value computed by the shader.
    static Operand* FPSwizzleAdd(EmitterContext& context, Operand* a, Operand* b, std::int32_t mask);
    // The index selects the 32-bit word of the ballot.
    static Operand* Ballot(EmitterContext& context, Operand* predicate, std::int32_t word);
    // Gives one 32-bit word per call, so splitting a double takes two calls on the same operand.
    // The pattern of 1.0, for example, has low word 0 and high word 0x3FF00000.
    static Operand* UnpackDouble2x32(EmitterContext& context, Operand* a, std::int32_t word);
    static Operand* UnpackHalf2x16(EmitterContext& context, Operand* a, std::int32_t half);

    // Clamp to [0, 1] in the precision of fpType. A NaN gives an undefined result here; the .SAT
    // of the instructions is InstEmitHelper::Saturate.
    static Operand* FPSaturate(EmitterContext& context, Operand* a, Instruction fpType);

    // The label is the destination and is returned.
    static Operand* BranchIfFalse(EmitterContext& context, Operand* label, Operand* condition);
    // The label comes before the condition and both are operand pointers, so swapped arguments
    // would still compile. When the condition is false, control goes on to the operation appended
    // next.
    static Operand* BranchIfTrue(EmitterContext& context, Operand* label, Operand* condition);

    // Appends nothing when the destination is a constant (the zero register or the always-true
    // predicate), so such writes vanish.
    static void Copy(EmitterContext& context, Operand* destination, Operand* source);

    // Produces no operand to compose with, hence void, unlike the value builders.
    static void Return(EmitterContext& context, Operand* value);

    // First the shuffled value, then whether the source lane was valid.
    static OperandPair Shuffle(EmitterContext& context, Operand* value, Operand* b, Operand* c);
    // These return the same pair as the three-source Shuffle. Both halves are plain operand
    // pointers, so taking second for the value compiles unnoticed.
    static OperandPair ShuffleDown(EmitterContext& context, Operand* value, Operand* b, Operand* c);
    static OperandPair ShuffleUp(EmitterContext& context, Operand* value, Operand* b, Operand* c);
    static OperandPair ShuffleXor(EmitterContext& context, Operand* value, Operand* b, Operand* c);

    // Texture and image operations carry no separate sampler (sampler set and binding -1).
    static Operand* ImageAtomic(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                                SetBindingPair setAndBinding, Operands sources);
    // The caller supplies the destinations, since one load can write several components and a
    // single returned local could not carry them. Destinations and sources are adjacent spans of
    // the same type, so their order needs care. Spans do not own their arrays, which must stay
    // alive for the duration of the call.
    static void ImageLoad(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                          SetBindingPair setAndBinding, std::int32_t componentMask, Operands destinations,
                          Operands sources);
    static void ImageStore(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                           SetBindingPair setAndBinding, Operands sources);
    // Takes the index of a single component, not a mask as ImageLoad and TextureSample do, and so
    // can return one operand. The two are easily confused: component 2 alone is index 2 but mask
    // 4.
    static Operand* Lod(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair setAndBinding,
                        std::int32_t componentIndex, Operands sources);
    static Operand* TextureQuerySamples(EmitterContext& context, SamplerType type, TextureFlags flags,
                                        SetBindingPair setAndBinding, Operands sources);
    static Operand* TextureQuerySize(EmitterContext& context, SamplerType type, TextureFlags flags,
                                     SetBindingPair setAndBinding, std::int32_t componentIndex, Operands sources);
    static void TextureSample(EmitterContext& context, SamplerType type, TextureFlags flags,
                              SetBindingPair setAndBinding, std::int32_t componentMask, Operands destinations,
                              Operands sources);

private:
    // Sources are written as a braced list at the call. The array behind an initializer_list lasts
    // only until the end of that call expression, so the pointers have to be taken out before
    // returning and the list itself must not be kept.
    static Operand* Emit(EmitterContext& context, Instruction inst, std::initializer_list<Operand*> sources);
    static Operand* Emit(EmitterContext& context, Instruction inst, StorageKind storageKind,
                         std::initializer_list<Operand*> sources);
    // Serves the shape of one source plus a small build-time number, as in builders that select a
    // word or a half.
    static Operand* EmitIndexed(EmitterContext& context, Instruction inst, std::int32_t index, Operand* source);
    // Takes no instruction argument because the operation is always a store. The Operand* return
    // type lets a Store overload return the call directly, even though the result is null.
    static Operand* EmitStore(EmitterContext& context, StorageKind storageKind,
                              std::initializer_list<Operand*> sources);
    // Keeps the null check for the array index in one place. For a store with one address operand
    // the sources are the variable, a and the value when the index is null, and the variable, the
    // index, a and the value otherwise.
    static Operand* EmitIoStore(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable,
                                Operand* arrayIndex, std::initializer_list<Operand*> rest);
    // Shared shape of the shuffles that yield two results; inst tells the variants apart.
    static OperandPair EmitShuffle(EmitterContext& context, Instruction inst, Operand* value, Operand* b, Operand* c);
    // One integer parameter, index, has to serve both the builders with a component mask and those
    // with a component index. A format is required as well, although the sampling, level-of-detail
    // and query builders take none from their callers. Since nothing is returned, a builder that
    // returns an operand must create its destination first and pass it in.
    static void EmitTexture(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                            TextureFlags flags, SetBindingPair setAndBinding, std::int32_t index, Operands destinations,
                            Operands sources);
};

} // namespace Shader::Translation
