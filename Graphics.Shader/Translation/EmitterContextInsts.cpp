/*
 * Turns calls into IR operations and appends them to an EmitterContext's operation list, so the
 * order of the calls becomes the order of the IR. A typical method picks an Instruction, arranges
 * its sources and passes them to Emit or one of its sibling helpers, which allocate the operation
 * from IrArena and hand it to context.Add. The operand returned is a fresh local that later calls
 * can take as a source, which is how expressions are chained. Nothing is kept between calls; the
 * state lives in the context, whose current instruction must be set before texture or image
 * operations are emitted.
 */
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

#include <array>
#include <bit>

namespace Shader::Translation {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;
using IR::TextureFlags;

namespace {

// Wraps a plain integer as a constant operand. Bindings, IoVariable ids, masks and raw
// floating-point bit patterns all pass through here, so the operand carries only bits and the
// instruction using it decides how they are read.
Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

} // namespace

// Common path for operations with one result and no storage access. The destination is a new local
// on every call, so two calls with the same sources give two separate operations and two separate
// results. Floating-point callers OR a type flag into inst before they arrive here; this helper
// does not check that flag or the number of sources.
Operand* EmitterContextInsts::Emit(EmitterContext& context, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* result = OperandHelper::Local();
    context.Add(IrArena::New<Operation>(inst, result, sources));
    return result;
}

// Same flow as the form above, with the storage kind handed to the constructor. The kind says
// which memory or interface the sources address, so it has to agree with the operand layout the
// caller chose, for example whether a binding constant comes first.
Operand* EmitterContextInsts::Emit(EmitterContext& context, Instruction inst, StorageKind storageKind,
                                   std::initializer_list<Operand*> sources) {
    Operand* result = OperandHelper::Local();
    context.Add(IrArena::New<Operation>(inst, storageKind, result, sources));
    return result;
}

// For instructions that need a small selector besides their source, such as which word of a wide
// result is wanted. The selector is stored in the operation's index and is not a source, so code
// that walks the sources sees one operand only.
Operand* EmitterContextInsts::EmitIndexed(EmitterContext& context, Instruction inst, std::int32_t index,
                                          Operand* source) {
    Operand* result = OperandHelper::Local();
    Operation* operation = IrArena::New<Operation>(inst, result, std::initializer_list<Operand*>{source});
    // The index is set before the operation joins the context's list, so nothing that reads the
    // list meets it with a different selector.
    operation->SetIndex(index);
    context.Add(operation);
    return result;
}

// A store writes memory and defines no value, hence the null destination and the null return.
// Callers must not feed the returned pointer into another operation. By the convention of the
// callers here, the value to write is the last source and everything before it is the address.
Operand* EmitterContextInsts::EmitStore(EmitterContext& context, StorageKind storageKind,
                                        std::initializer_list<Operand*> sources) {
    context.Add(IrArena::New<Operation>(Instruction::Store, storageKind, nullptr, sources));
    return nullptr;
}

// Builds a store to an input/output variable. At most three operands may be passed in rest: with
// the variable id and the array index they fill the five slots of the local array exactly, and
// there is no bounds check on the way. The widest Store overload passes a, b and value, which
// reaches that limit.
Operand* EmitterContextInsts::EmitIoStore(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable,
                                          Operand* arrayIndex, std::initializer_list<Operand*> rest) {
    // Constant v, the array index when present, then the remaining operands and the value.
    std::array<Operand*, 5> sources{};
    // Counts the slots really filled. With an array index and rest = {a, value} it ends at 4;
    // without the array index it ends at 3.
    std::size_t count = 0;
    sources[count++] = Const(static_cast<std::int32_t>(ioVariable));
    // A null array index means the variable is not indexed per vertex or per element. It is
    // skipped, not stored as a null source, so the later operands move up one place: a sits in
    // slot 2 with an array index and in slot 1 without one.
    if (arrayIndex != nullptr) {
        sources[count++] = arrayIndex;
    }
    for (Operand* operand : rest) {
        sources[count++] = operand;
    }
    // Only the first count entries are passed on. Handing over the whole array would add its
    // unused null slots as sources.
    context.Add(IrArena::New<Operation>(Instruction::Store, storageKind, nullptr, Operands(sources.data(), count)));
    return nullptr;
}

// Emits a shuffle with two results: the shuffled value comes first in the pair and the validity
// operand second. It uses the context's pair overload of Add, which creates the operation with
// index 0 and returns the same two destinations, so callers get the pair in that order.
EmitterContextInsts::OperandPair EmitterContextInsts::EmitShuffle(EmitterContext& context, Instruction inst,
                                                                  Operand* value, Operand* b, Operand* c) {
    Operand* result = OperandHelper::Local();
    Operand* valid = OperandHelper::Local();
    std::array<Operand*, 3> sources{value, b, c};
    return context.Add(inst, OperandPair(result, valid), sources);
}

// Shared end point of the texture and image methods. The meaning of index depends on the
// instruction: a component mask for loads and samples, a component number for size and
// level-of-detail queries, and 0 where there is nothing to select. The set and binding are taken
// apart here because TextureOperation receives them as two values.
void EmitterContextInsts::EmitTexture(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                                      TextureFlags flags, SetBindingPair setAndBinding, std::int32_t index,
                                      Operands destinations, Operands sources) {
    auto* operation = IrArena::New<IR::TextureOperation>(inst, type, format, flags, setAndBinding.SetIndex,
                                                         setAndBinding.Binding, index, destinations, sources);
    // Ties the operation to the guest instruction being translated, by address and by name reduced
    // to eight bits. It reads whatever SetCurrentOp stored last, so a texture operation emitted
    // before that call would carry the origin of an earlier instruction.
    const Decoders::InstOp& op = context.CurrentOp();
    operation->SetOrigin(op.Address, static_cast<std::uint8_t>(op.Name));
    context.Add(operation);
}
// Atomics.
Operand* EmitterContextInsts::AtomicAdd(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                        Operand* value) {
    // In the atomics without a binding, a and b form the address and the new value comes last,
    // giving three sources. The overloads further down put a binding constant in front and give
    // four, under the same Instruction, so a consumer has to look at the storage kind or the
    // source count to know the layout.
    return Emit(context, Instruction::AtomicAdd, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicAnd(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                        Operand* value) {
    return Emit(context, Instruction::AtomicAnd, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicMaxS32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                           Operand* value) {
    // Signedness is part of the instruction for minimum and maximum, because the operands carry no
    // type. Comparing 0xFFFFFFFF with 1, the signed maximum is 1, since the first value reads as
    // -1, while the unsigned maximum is 0xFFFFFFFF.
    return Emit(context, Instruction::AtomicMaxS32, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicMaxU32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                           Operand* value) {
    return Emit(context, Instruction::AtomicMaxU32, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicMinS32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                           Operand* value) {
    return Emit(context, Instruction::AtomicMinS32, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicMinU32(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                           Operand* value) {
    return Emit(context, Instruction::AtomicMinU32, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicOr(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                       Operand* value) {
    return Emit(context, Instruction::AtomicOr, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicSwap(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                         Operand* value) {
    return Emit(context, Instruction::AtomicSwap, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicXor(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b,
                                        Operand* value) {
    return Emit(context, Instruction::AtomicXor, storageKind, {a, b, value});
}
Operand* EmitterContextInsts::AtomicAdd(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                        Operand* a, Operand* b, Operand* value) {
    // The binding is known at translation time and becomes a constant in source 0. For binding 2
    // the sources are {2, a, b, value}. The other binding overloads keep this layout, so code that
    // rewrites bindings can look in the same place for each of them.
    return Emit(context, Instruction::AtomicAdd, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicAnd(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                        Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicAnd, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicMaxS32(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                           Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicMaxS32, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicMaxU32(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                           Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicMaxU32, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicMinS32(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                           Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicMinS32, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicMinU32(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                           Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicMinU32, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicOr(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                       Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicOr, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicSwap(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                         Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicSwap, storageKind, {Const(binding), a, b, value});
}
Operand* EmitterContextInsts::AtomicXor(EmitterContext& context, StorageKind storageKind, std::int32_t binding,
                                        Operand* a, Operand* b, Operand* value) {
    return Emit(context, Instruction::AtomicXor, storageKind, {Const(binding), a, b, value});
}
// A 64-bit compare-and-swap in which each 64-bit quantity is passed as two operands, the first
// being the low word of the result pair. The sources are the address operands, then both compare
// words, then both value words. With two address operands that makes six sources: the address in 0
// and 1, compare in 2 and 3, value in 4 and 5. Since the address length varies, the compare and
// value words are best located from the end of the source list.
std::pair<Operand*, Operand*> EmitterContextInsts::AtomicCompareAndSwap64(EmitterContext& context,
                                                                          StorageKind storageKind,
                                                                          std::span<Operand* const> address,
                                                                          std::pair<Operand*, Operand*> compare,
                                                                          std::pair<Operand*, Operand*> value) {
    std::array<Operand*, 7> sources{};
    // The array has seven slots and four of them go to compare and value, which leaves three for
    // the address. The check comes before the array is filled and before anything is appended, so
    // a rejected call leaves the context's list unchanged.
    if (address.size() > 3) {
        throw Common::ArgumentException("A compare-and-swap address has at most three operands.");
    }
    std::size_t count = 0;
    for (Operand* operand : address) {
        sources[count++] = operand;
    }
    sources[count++] = compare.first;
    sources[count++] = compare.second;
    sources[count++] = value.first;
    sources[count++] = value.second;
    Operand* low = OperandHelper::Local();
    Operand* high = OperandHelper::Local();
    // The 64-bit form has the same Instruction as the 32-bit one and is told apart by
    // CompareAndSwap64Index in the operation's index, along with its two destinations. Losing the
    // index while copying or rewriting the operation would remove that mark.
    Operation* operation =
        IrArena::New<Operation>(Instruction::AtomicCompareAndSwap, IR::InstructionExtensions::CompareAndSwap64Index,
                                std::initializer_list<Operand*>{low, high}, Operation::Operands(sources.data(), count));
    // The constructor used above takes an index and two destinations but no storage kind, so the
    // kind is filled in separately, before the operation is appended.
    operation->SetStorageKind(storageKind);
    context.Add(operation);
    return {low, high};
}

Operand* EmitterContextInsts::AtomicCompareAndSwap(EmitterContext& context, StorageKind storageKind,
                                                   std::int32_t binding, Operand* a, Operand* compare, Operand* value) {
    // The expected value comes before the replacement. Both are plain operands, so swapping them
    // compiles without complaint and changes which value is compared and which is written.
    return Emit(context, Instruction::AtomicCompareAndSwap, storageKind, {Const(binding), a, compare, value});
}

Operand* EmitterContextInsts::AtomicCompareAndSwap(EmitterContext& context, StorageKind storageKind,
                                                   std::int32_t binding, Operand* a, Operand* b, Operand* compare,
                                                   Operand* value) {
    // Five sources when the address needs two operands; compare and value stay the last two, as in
    // the shorter form.
    return Emit(context, Instruction::AtomicCompareAndSwap, storageKind, {Const(binding), a, b, compare, value});
}

// Loads and stores.
Operand* EmitterContextInsts::Load(EmitterContext& context, StorageKind storageKind, Operand* a, Operand* b) {
    // This form adds no constant in front: a and b are taken as the complete address. The
    // overloads that start with an integer place it in source 0.
    return Emit(context, Instruction::Load, storageKind, {a, b});
}

Operand* EmitterContextInsts::Load(EmitterContext& context, StorageKind storageKind, std::int32_t n) {
    // With nothing after the constant, n alone identifies what is read. The longer overloads
    // append up to three operands that narrow the location, in the order given, so a load has
    // between one and four sources here.
    return Emit(context, Instruction::Load, storageKind, {Const(n)});
}

Operand* EmitterContextInsts::Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a) {
    return Emit(context, Instruction::Load, storageKind, {Const(n), a});
}

Operand* EmitterContextInsts::Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a,
                                   Operand* b) {
    return Emit(context, Instruction::Load, storageKind, {Const(n), a, b});
}

Operand* EmitterContextInsts::Load(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a,
                                   Operand* b, Operand* c) {
    return Emit(context, Instruction::Load, storageKind, {Const(n), a, b, c});
}

Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* value) {
    // Mirrors the Load overloads: the constant first, the address operands next, the value last.
    // Because the value moves with the number of address operands, it is source 1 here and source
    // 3 in the longest integer form.
    return EmitStore(context, storageKind, {Const(n), value});
}

Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a,
                                    Operand* value) {
    return EmitStore(context, storageKind, {Const(n), a, value});
}

Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, std::int32_t n, Operand* a,
                                    Operand* b, Operand* value) {
    return EmitStore(context, storageKind, {Const(n), a, b, value});
}

// Unlike in the integer overloads, arrayIndex may be null here, in which case it takes no source
// slot. Passing an index for a variable that has none, or leaving it out for one that does, shifts
// the operands that follow and changes how the store is read.
Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable,
                                    Operand* arrayIndex, Operand* value) {
    return EmitIoStore(context, storageKind, ioVariable, arrayIndex, {value});
}

Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable,
                                    Operand* arrayIndex, Operand* a, Operand* value) {
    return EmitIoStore(context, storageKind, ioVariable, arrayIndex, {a, value});
}

Operand* EmitterContextInsts::Store(EmitterContext& context, StorageKind storageKind, IoVariable ioVariable,
                                    Operand* arrayIndex, Operand* a, Operand* b, Operand* value) {
    return EmitIoStore(context, storageKind, ioVariable, arrayIndex, {a, b, value});
}

// One source.
Operand* EmitterContextInsts::BitCount(EmitterContext& context, Operand* a) {
    // The single-source bit operations carry no type flag. Where signed and unsigned results
    // differ, as for the highest set bit, there are two instructions instead of one with a flag.
    return Emit(context, Instruction::BitCount, {a});
}
Operand* EmitterContextInsts::BitfieldReverse(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::BitfieldReverse, {a});
}
Operand* EmitterContextInsts::BitwiseNot(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::BitwiseNot, {a});
}
Operand* EmitterContextInsts::FindLSB(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::FindLSB, {a});
}
Operand* EmitterContextInsts::FindMSBS32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::FindMSBS32, {a});
}
Operand* EmitterContextInsts::FindMSBU32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::FindMSBU32, {a});
}
Operand* EmitterContextInsts::VoteAll(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::VoteAll, {a});
}
Operand* EmitterContextInsts::VoteAllEqual(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::VoteAllEqual, {a});
}
Operand* EmitterContextInsts::VoteAny(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::VoteAny, {a});
}
// Puts the value of a into a fresh local and returns it. This keeps the present value when a
// itself may be written later, which reusing the operand would not do. To write into an existing
// operand, use the overload that takes a destination.
Operand* EmitterContextInsts::Copy(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Copy, {a});
}
// Absolute and Negate without a type flag are the integer operations. FPAbsolute and FPNegate use
// the same instructions with a floating-point flag added, so dropping the flag turns a sign-bit
// operation into two's complement arithmetic.
Operand* EmitterContextInsts::IAbsolute(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Absolute, {a});
}
Operand* EmitterContextInsts::INegate(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Negate, {a});
}
// Conversions name both their source and destination types in the instruction itself, so no FP32
// or FP64 flag is added to them.
Operand* EmitterContextInsts::FP32ConvertToFP64(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP32ToFP64, {a});
}
Operand* EmitterContextInsts::FP64ConvertToFP32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP64ToFP32, {a});
}
Operand* EmitterContextInsts::FP32ConvertToS32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP32ToS32, {a});
}
Operand* EmitterContextInsts::FP32ConvertToU32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP32ToU32, {a});
}
Operand* EmitterContextInsts::FP64ConvertToS32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP64ToS32, {a});
}
Operand* EmitterContextInsts::FP64ConvertToU32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertFP64ToU32, {a});
}
Operand* EmitterContextInsts::IConvertS32ToFP32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertS32ToFP32, {a});
}
Operand* EmitterContextInsts::IConvertS32ToFP64(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertS32ToFP64, {a});
}
Operand* EmitterContextInsts::IConvertU32ToFP32(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertU32ToFP32, {a});
}
Operand* EmitterContextInsts::IConvertU32ToFP64(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ConvertU32ToFP64, {a});
}
// A 64-bit integer result is delivered one word at a time. The word number travels as the
// operation index, so a caller that needs the whole value makes two calls on the same source and
// gets two operations, each with its own local.
Operand* EmitterContextInsts::FP32ConvertToS64(EmitterContext& context, Operand* a, std::int32_t word) {
    return EmitIndexed(context, Instruction::ConvertFP32ToS64, word, a);
}
Operand* EmitterContextInsts::FP32ConvertToU64(EmitterContext& context, Operand* a, std::int32_t word) {
    return EmitIndexed(context, Instruction::ConvertFP32ToU64, word, a);
}
Operand* EmitterContextInsts::FP64ConvertToS64(EmitterContext& context, Operand* a, std::int32_t word) {
    return EmitIndexed(context, Instruction::ConvertFP64ToS64, word, a);
}
Operand* EmitterContextInsts::FP64ConvertToU64(EmitterContext& context, Operand* a, std::int32_t word) {
    return EmitIndexed(context, Instruction::ConvertFP64ToU64, word, a);
}
// In the opposite direction the integer arrives as two operands and is converted by a single
// operation. The low word must be source 0 and the high word source 1.
Operand* EmitterContextInsts::IConvertS64ToFP32(EmitterContext& context, Operand* low, Operand* high) {
    return Emit(context, Instruction::ConvertS64ToFP32, {low, high});
}
Operand* EmitterContextInsts::IConvertS64ToFP64(EmitterContext& context, Operand* low, Operand* high) {
    return Emit(context, Instruction::ConvertS64ToFP64, {low, high});
}
Operand* EmitterContextInsts::IConvertU64ToFP32(EmitterContext& context, Operand* low, Operand* high) {
    return Emit(context, Instruction::ConvertU64ToFP32, {low, high});
}
Operand* EmitterContextInsts::IConvertU64ToFP64(EmitterContext& context, Operand* low, Operand* high) {
    return Emit(context, Instruction::ConvertU64ToFP64, {low, high});
}
// These functions have no fpType parameter and fix the FP32 flag themselves, so they cannot be
// asked for double precision. The derivatives further down use their instructions with no flag at
// all.
Operand* EmitterContextInsts::FPCosine(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Cosine | Instruction::FP32, {a});
}
Operand* EmitterContextInsts::FPExponentB2(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::ExponentB2 | Instruction::FP32, {a});
}
Operand* EmitterContextInsts::FPLogarithmB2(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::LogarithmB2 | Instruction::FP32, {a});
}
Operand* EmitterContextInsts::FPSine(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Sine | Instruction::FP32, {a});
}
Operand* EmitterContextInsts::FPSquareRoot(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::SquareRoot | Instruction::FP32, {a});
}
Operand* EmitterContextInsts::FPDdx(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Ddx, {a});
}
Operand* EmitterContextInsts::FPDdy(EmitterContext& context, Operand* a) {
    return Emit(context, Instruction::Ddy, {a});
}
// From here on the caller chooses the precision. fpType is ORed into the instruction, so it must
// be a type flag such as FP32 or FP64; passing an ordinary instruction would mix two opcodes into
// one value.
Operand* EmitterContextInsts::FPAbsolute(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Absolute | fpType, {a});
}
Operand* EmitterContextInsts::FPCeiling(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Ceiling | fpType, {a});
}
Operand* EmitterContextInsts::FPFloor(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Floor | fpType, {a});
}
Operand* EmitterContextInsts::FPNegate(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Negate | fpType, {a});
}
Operand* EmitterContextInsts::FPReciprocalSquareRoot(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::ReciprocalSquareRoot | fpType, {a});
}
Operand* EmitterContextInsts::FPRound(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Round | fpType, {a});
}
Operand* EmitterContextInsts::FPTruncate(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::Truncate | fpType, {a});
}
Operand* EmitterContextInsts::IsNan(EmitterContext& context, Operand* a, Instruction fpType) {
    return Emit(context, Instruction::IsNan | fpType, {a});
}

// Two sources.
Operand* EmitterContextInsts::BitwiseAnd(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::BitwiseAnd, {a, b});
}
Operand* EmitterContextInsts::BitwiseExclusiveOr(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::BitwiseExclusiveOr, {a, b});
}
Operand* EmitterContextInsts::BitwiseOr(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::BitwiseOr, {a, b});
}
// Gives the upper 32 bits of the 64-bit product, where the sign matters. For 0x80000000 times 2
// the unsigned high word is 1, while the signed product is negative and its high word is
// 0xFFFFFFFF. The low word is the same either way, so IMultiply needs no signed and unsigned pair.
Operand* EmitterContextInsts::MultiplyHighS32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::MultiplyHighS32, {a, b});
}
Operand* EmitterContextInsts::MultiplyHighU32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::MultiplyHighU32, {a, b});
}
Operand* EmitterContextInsts::PackHalf2x16(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::PackHalf2x16, {a, b});
}
Operand* EmitterContextInsts::ShiftLeft(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::ShiftLeft, {a, b});
}
// The signed shift fills with copies of the sign bit and the unsigned one with zeros: 0x80000000
// shifted right by 4 gives 0xF8000000 here and 0x08000000 with ShiftRightU32.
Operand* EmitterContextInsts::ShiftRightS32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::ShiftRightS32, {a, b});
}
Operand* EmitterContextInsts::ShiftRightU32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::ShiftRightU32, {a, b});
}
Operand* EmitterContextInsts::PackDouble2x32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::PackDouble2x32, {a, b});
}
// The two-source shuffle has one destination and yields no validity operand. The overload with
// three sources uses the same instruction but returns a pair, so code handling Shuffle has to
// allow for both shapes.
Operand* EmitterContextInsts::Shuffle(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Shuffle, {a, b});
}
Operand* EmitterContextInsts::IAdd(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Add, {a, b});
}
Operand* EmitterContextInsts::ISubtract(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Subtract, {a, b});
}
Operand* EmitterContextInsts::IMultiply(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Multiply, {a, b});
}
// The signed integer maximum is the bare Maximum instruction; only the unsigned one has an
// instruction of its own. FPMaximum also starts from Maximum and differs by its type flag alone,
// so a pass matching on this instruction must look at the flag too. Minimum and Clamp follow the
// same pattern.
Operand* EmitterContextInsts::IMaximumS32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Maximum, {a, b});
}
Operand* EmitterContextInsts::IMaximumU32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::MaximumU32, {a, b});
}
Operand* EmitterContextInsts::IMinimumS32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::Minimum, {a, b});
}
Operand* EmitterContextInsts::IMinimumU32(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::MinimumU32, {a, b});
}
Operand* EmitterContextInsts::ICompareEqual(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareEqual, {a, b});
}
// Ordered comparisons without a suffix are signed and those ending in U32 are unsigned. With a =
// 0xFFFFFFFF and b = 1, this one is false because a reads as -1, while ICompareGreaterUnsigned is
// true. Equality depends on the bits only and has a single integer form.
Operand* EmitterContextInsts::ICompareGreater(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareGreater, {a, b});
}
Operand* EmitterContextInsts::ICompareGreaterOrEqual(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareGreaterOrEqual, {a, b});
}
Operand* EmitterContextInsts::ICompareGreaterOrEqualUnsigned(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareGreaterOrEqualU32, {a, b});
}
Operand* EmitterContextInsts::ICompareGreaterUnsigned(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareGreaterU32, {a, b});
}
Operand* EmitterContextInsts::ICompareLess(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareLess, {a, b});
}
Operand* EmitterContextInsts::ICompareLessOrEqualUnsigned(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareLessOrEqualU32, {a, b});
}
Operand* EmitterContextInsts::ICompareLessUnsigned(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareLessU32, {a, b});
}
Operand* EmitterContextInsts::ICompareNotEqual(EmitterContext& context, Operand* a, Operand* b) {
    return Emit(context, Instruction::CompareNotEqual, {a, b});
}
// Emits a double constant as two 32-bit constants joined by a pack operation. The narrowing cast
// keeps the low 32 bits and the shift brings down the high ones. For 1.0 the bits are
// 0x3FF0000000000000, so low is 0 and high is 0x3FF00000. The operation is appended where the call
// is made, so the result can be used only after that point in the list.
Operand* EmitterContextInsts::PackDouble2x32(EmitterContext& context, double value) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    Operand* low = Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    Operand* high = Const(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)));
    return Emit(context, Instruction::PackDouble2x32, {low, high});
}
// The arithmetic shares its base instructions with the integer methods, and fpType is what makes
// it floating point. The operands themselves say nothing about precision, so the caller must make
// sure that both sources match the flag.
Operand* EmitterContextInsts::FPAdd(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Add | fpType, {a, b});
}
Operand* EmitterContextInsts::FPSubtract(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Subtract | fpType, {a, b});
}
Operand* EmitterContextInsts::FPMultiply(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Multiply | fpType, {a, b});
}
Operand* EmitterContextInsts::FPDivide(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Divide | fpType, {a, b});
}
Operand* EmitterContextInsts::FPModulo(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Modulo | fpType, {a, b});
}
Operand* EmitterContextInsts::FPMaximum(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Maximum | fpType, {a, b});
}
Operand* EmitterContextInsts::FPMinimum(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::Minimum | fpType, {a, b});
}
// Equality needs the type flag as well, because comparing bits is not the same as comparing
// numbers: 0.0 and -0.0 differ in their bits but are equal as floats, and a NaN is not equal to
// itself.
Operand* EmitterContextInsts::FPCompareEqual(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::CompareEqual | fpType, {a, b});
}
Operand* EmitterContextInsts::FPCompareLess(EmitterContext& context, Operand* a, Operand* b, Instruction fpType) {
    return Emit(context, Instruction::CompareLess | fpType, {a, b});
}

// Three and four sources.
Operand* EmitterContextInsts::BitfieldExtractS32(EmitterContext& context, Operand* a, Operand* b, Operand* c) {
    // Extends the extracted field by its top bit, where the unsigned form fills with zeros. A
    // four-bit field holding 1111 therefore becomes -1 here and 15 with BitfieldExtractU32.
    return Emit(context, Instruction::BitfieldExtractS32, {a, b, c});
}
Operand* EmitterContextInsts::BitfieldExtractU32(EmitterContext& context, Operand* a, Operand* b, Operand* c) {
    return Emit(context, Instruction::BitfieldExtractU32, {a, b, c});
}
// The condition comes first, then the value for true, then the one for false. Both values are
// operands that have already been computed, so this selects between results and does not skip any
// work as a branch would.
Operand* EmitterContextInsts::ConditionalSelect(EmitterContext& context, Operand* condition, Operand* a, Operand* b) {
    return Emit(context, Instruction::ConditionalSelect, {condition, a, b});
}
Operand* EmitterContextInsts::ConditionalSelect(EmitterContext& context, Operand* condition, Operand* a, Operand* b,
                                                Instruction fpType) {
    return Emit(context, Instruction::ConditionalSelect | fpType, {condition, a, b});
}
Operand* EmitterContextInsts::IClampS32(EmitterContext& context, Operand* a, Operand* b, Operand* c) {
    return Emit(context, Instruction::Clamp, {a, b, c});
}
Operand* EmitterContextInsts::IClampU32(EmitterContext& context, Operand* a, Operand* b, Operand* c) {
    return Emit(context, Instruction::ClampU32, {a, b, c});
}
// Computes a times b plus c with a single rounding at the end. A separate FPMultiply and FPAdd
// rounds twice and can differ in the last bit, so the two are not interchangeable where exact
// results matter.
Operand* EmitterContextInsts::FPFusedMultiplyAdd(EmitterContext& context, Operand* a, Operand* b, Operand* c,
                                                 Instruction fpType) {
    return Emit(context, Instruction::FusedMultiplyAdd | fpType, {a, b, c});
}

Operand* EmitterContextInsts::BitfieldInsert(EmitterContext& context, Operand* a, Operand* b, Operand* c, Operand* d) {
    return Emit(context, Instruction::BitfieldInsert, {a, b, c, d});
}

// Forms with an integer selector.
Operand* EmitterContextInsts::FPSwizzleAdd(EmitterContext& context, Operand* a, Operand* b, std::int32_t mask) {
    // Here the selector is a third source, a constant, and not the operation index as in the
    // methods that follow. A consumer of SwizzleAdd must read the mask from source 2.
    return Emit(context, Instruction::SwizzleAdd, {a, b, Const(mask)});
}

Operand* EmitterContextInsts::Ballot(EmitterContext& context, Operand* predicate, std::int32_t word) {
    // The word number goes into the index and the predicate stays the only source. Each call
    // yields one word of the ballot, so a wider mask takes one call per word.
    return EmitIndexed(context, Instruction::Ballot, word, predicate);
}

Operand* EmitterContextInsts::UnpackDouble2x32(EmitterContext& context, Operand* a, std::int32_t word) {
    return EmitIndexed(context, Instruction::UnpackDouble2x32, word, a);
}

Operand* EmitterContextInsts::UnpackHalf2x16(EmitterContext& context, Operand* a, std::int32_t half) {
    return EmitIndexed(context, Instruction::UnpackHalf2x16, half, a);
}

Operand* EmitterContextInsts::FPSaturate(EmitterContext& context, Operand* a, Instruction fpType) {
    // Clamping to the range 0 to 1 needs bounds in the precision of the value. The double case
    // appends three operations, two packs and then the clamp, and the packs must come first
    // because the clamp reads their results.
    if (fpType == Instruction::FP64) {
        // Double bounds do not fit one constant operand; they are packed from their two words.
        Operand* zero = PackDouble2x32(context, 0.0);
        Operand* one = PackDouble2x32(context, 1.0);
        return Emit(context, Instruction::Clamp | Instruction::FP64, {a, zero, one});
    }
    // The bounds are given as bit patterns in integer constants. Zero has the same all-zero
    // pattern in both readings, but one must be written as the bits of 1.0f, which are 0x3F800000;
    // an integer constant 1 would be read as a tiny denormal and clamp nearly everything to zero.
    return Emit(context, Instruction::Clamp | fpType, {a, Const(0), Const(std::bit_cast<std::int32_t>(1.0f))});
}

// Operations whose destination comes from the caller, or that have none.
Operand* EmitterContextInsts::BranchIfFalse(EmitterContext& context, Operand* label, Operand* condition) {
    // The label occupies the destination slot and the condition is the only source, so a pass that
    // treats destinations as written values has to make an exception for branches. Emitting the
    // branch does not place the label; the context marks it separately at the point where
    // execution should continue. The returned pointer is the caller's own label.
    context.Add(IrArena::New<Operation>(Instruction::BranchIfFalse, label, std::initializer_list<Operand*>{condition}));
    return label;
}

Operand* EmitterContextInsts::BranchIfTrue(EmitterContext& context, Operand* label, Operand* condition) {
    context.Add(IrArena::New<Operation>(Instruction::BranchIfTrue, label, std::initializer_list<Operand*>{condition}));
    return label;
}

void EmitterContextInsts::Copy(EmitterContext& context, Operand* destination, Operand* source) {
    // A constant cannot be assigned to, so the copy is dropped and the list stays as it was.
    // Callers can therefore pass a destination that turned out to be a constant without testing
    // for it first. The destination must not be null, since its type is read before anything else.
    if (destination->Type() == IR::OperandType::Constant) {
        return;
    }
    context.Add(IrArena::New<Operation>(Instruction::Copy, destination, std::initializer_list<Operand*>{source}));
}

// Returns a value to the caller of the generated function, with the value as source and no
// destination. Only the operation is appended: the work that must precede a return from the main
// function is done by EmitterContext::PrepareForReturn, which has to run earlier.
void EmitterContextInsts::Return(EmitterContext& context, Operand* value) {
    context.Add(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{value}));
}

// This and the three variants below differ only in the instruction. They share the operand order
// and the result pair, so a caller can switch between them without changing how it reads the
// results.
EmitterContextInsts::OperandPair EmitterContextInsts::Shuffle(EmitterContext& context, Operand* value, Operand* b,
                                                              Operand* c) {
    return EmitShuffle(context, Instruction::Shuffle, value, b, c);
}

EmitterContextInsts::OperandPair EmitterContextInsts::ShuffleDown(EmitterContext& context, Operand* value, Operand* b,
                                                                  Operand* c) {
    return EmitShuffle(context, Instruction::ShuffleDown, value, b, c);
}

EmitterContextInsts::OperandPair EmitterContextInsts::ShuffleUp(EmitterContext& context, Operand* value, Operand* b,
                                                                Operand* c) {
    return EmitShuffle(context, Instruction::ShuffleUp, value, b, c);
}

EmitterContextInsts::OperandPair EmitterContextInsts::ShuffleXor(EmitterContext& context, Operand* value, Operand* b,
                                                                 Operand* c) {
    return EmitShuffle(context, Instruction::ShuffleXor, value, b, c);
}

// Texture and image operations.
Operand* EmitterContextInsts::ImageAtomic(EmitterContext& context, SamplerType type, TextureFormat format,
                                          TextureFlags flags, SetBindingPair setAndBinding, Operands sources) {
    // One local receives the result. Wrapping it in a one-element array lets the single-result
    // methods use the same destination list as those with several results.
    Operand* result = OperandHelper::Local();
    std::array<Operand*, 1> dests{result};
    EmitTexture(context, Instruction::ImageAtomic, type, format, flags, setAndBinding, 0, dests, sources);
    return result;
}

void EmitterContextInsts::ImageLoad(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                                    SetBindingPair setAndBinding, std::int32_t componentMask, Operands destinations,
                                    Operands sources) {
    // The component mask is stored in the operation index. Destinations come from the caller
    // because their number varies, and they must be listed in agreement with the mask; nothing
    // here compares the two.
    EmitTexture(context, Instruction::ImageLoad, type, format, flags, setAndBinding, componentMask, destinations,
                sources);
}

void EmitterContextInsts::ImageStore(EmitterContext& context, SamplerType type, TextureFormat format,
                                     TextureFlags flags, SetBindingPair setAndBinding, Operands sources) {
    // An image store produces no value, so its destination list is empty and its index is 0. The
    // data to write travels in sources together with the coordinates.
    EmitTexture(context, Instruction::ImageStore, type, format, flags, setAndBinding, 0, Operands(), sources);
}

Operand* EmitterContextInsts::Lod(EmitterContext& context, SamplerType type, TextureFlags flags,
                                  SetBindingPair setAndBinding, std::int32_t componentIndex, Operands sources) {
    Operand* result = OperandHelper::Local();
    std::array<Operand*, 1> dests{result};
    // Each call returns one component, chosen by componentIndex, so reading both values of a
    // level-of-detail query takes two operations. The format is Unknown because only the image
    // methods receive one from their caller.
    EmitTexture(context, Instruction::Lod, type, TextureFormat::Unknown, flags, setAndBinding, componentIndex, dests,
                sources);
    return result;
}

Operand* EmitterContextInsts::TextureQuerySamples(EmitterContext& context, SamplerType type, TextureFlags flags,
                                                  SetBindingPair setAndBinding, Operands sources) {
    Operand* result = OperandHelper::Local();
    std::array<Operand*, 1> dests{result};
    EmitTexture(context, Instruction::TextureQuerySamples, type, TextureFormat::Unknown, flags, setAndBinding, 0, dests,
                sources);
    return result;
}

Operand* EmitterContextInsts::TextureQuerySize(EmitterContext& context, SamplerType type, TextureFlags flags,
                                               SetBindingPair setAndBinding, std::int32_t componentIndex,
                                               Operands sources) {
    Operand* result = OperandHelper::Local();
    std::array<Operand*, 1> dests{result};
    // The index is a component number here, not a mask as in TextureSample. Width and height
    // therefore take two calls, with 0 and 1, each giving its own local.
    EmitTexture(context, Instruction::TextureQuerySize, type, TextureFormat::Unknown, flags, setAndBinding,
                componentIndex, dests, sources);
    return result;
}

void EmitterContextInsts::TextureSample(EmitterContext& context, SamplerType type, TextureFlags flags,
                                        SetBindingPair setAndBinding, std::int32_t componentMask, Operands destinations,
                                        Operands sources) {
    // As with ImageLoad, the caller supplies the destinations and the index holds the component
    // mask. The sources are passed on in the order given, and their layout has to match type and
    // flags, which decide what extra operands the sample expects.
    EmitTexture(context, Instruction::TextureSample, type, TextureFormat::Unknown, flags, setAndBinding, componentMask,
                destinations, sources);
}

} // namespace Shader::Translation
