/*
 * Builds small IR functions that stand in for operations needing several instructions:
 * double/float conversion, shared-memory atomics and narrow stores, lane shuffles, and
 * resolution-scale adjustments. A request forms a key and looks it up in functionIds_; on a miss a
 * generator emits the body into a fresh EmitterContext, MakeFunction turns the emitted operations
 * into blocks, and AddFunction stores the function and returns its position as the id. In the
 * generators a C++ condition is settled once, while the body is built, whereas Insts comparisons,
 * selects and branches are evaluated when the shader runs. The stage given to the constructor is
 * built into the scale helpers.
 */
#include "Graphics.Shader/Translation/HelperFunctionManager.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"

#include <string>
#include <utility>

namespace Shader::Translation {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::StorageKind;
using Insts = EmitterContextInsts;

namespace {

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

// Keeps the 32-bit pattern as it is, for masks that read more naturally as unsigned values.
Operand* ConstU(std::uint32_t value) {
    return OperandHelper::Constant(static_cast<std::int32_t>(value));
}

Operand* Arg(std::int32_t index) {
    return OperandHelper::Argument(index);
}

Operand* Label() {
    return OperandHelper::Label();
}

// Places the label at the current end of the emitted operations. A forward branch creates its
// label first, branches to it, and marks it after the code being skipped; a loop marks it before
// its body.
void MarkLabel(EmitterContext& context, Operand* label) {
    context.Add(IrArena::New<Operation>(Instruction::MarkLabel, label, std::initializer_list<Operand*>{}));
}

void ReturnNoValue(EmitterContext& context) {
    context.Add(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));
}

// Call this last, since the control flow graph is built from the operations emitted so far. The
// two counts must agree with the Arg indices used in the body: inputs come first and outputs
// follow them, so with inCount 3 and outCount 1 the output is Arg(3).
IR::Function* MakeFunction(EmitterContext& context, std::string name, bool returnsValue, std::int32_t inCount,
                           std::int32_t outCount) {
    ControlFlowGraph graph = ControlFlowGraph::Create(context.Operations());
    return IrArena::New<IR::Function>(std::move(graph.Blocks()), std::move(name), returnsValue, inCount, outCount);
}

// Being noreturn, it lets the default cases below end a value-returning function without a return
// statement.
[[noreturn]] void ThrowInvalidName(HelperFunctionName functionName) {
    throw Common::ArgumentException("Invalid function name " + ToString(functionName));
}

// Loads the word, builds the new value from it and retries the compare-and-swap until no other
// invocation changed the word in between. Yields the word as it was before the swap.
template <typename MakeValue>
Operand* GenerateSharedAtomicCasLoop(EmitterContext& context, Operand* wordOffset, std::int32_t id,
                                     MakeValue makeValue) {
    // The label comes before the load so that each retry reads the word again. Anything makeValue
    // emits also falls inside the loop and is recomputed from the fresh value.
    Operand* loop = Label();
    MarkLabel(context, loop);
    Operand* oldValue = Insts::Load(context, StorageKind::SharedMemory, id, wordOffset);
    Operand* newValue = makeValue(oldValue);
    Operand* actual =
        Insts::AtomicCompareAndSwap(context, StorageKind::SharedMemory, id, wordOffset, oldValue, newValue);
    // The swap took effect if the value it found equals the one loaded. Otherwise another
    // invocation got in between, and newValue was built from a stale word.
    Operand* retry = Insts::ICompareNotEqual(context, actual, oldValue);
    Insts::BranchIfTrue(context, loop, retry);
    return oldValue;
}

// With host subgroups wider than a warp, the lane id is taken within the warp.
Operand* GenerateLoadSubgroupLaneId(EmitterContext& context, std::int32_t subgroupSize) {
    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    if (subgroupSize <= 32) {
        return laneId;
    }
    return Insts::BitwiseAnd(context, laneId, Const(31));
}

// The host lane of a warp lane: the warp's base lane within the wider host subgroup, plus it.
Operand* GenerateSubgroupShuffleIndex(EmitterContext& context, Operand* srcIndex, std::int32_t subgroupSize) {
    if (subgroupSize <= 32) {
        return srcIndex;
    }
    Operand* laneId = Insts::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    // The mask 0x60 keeps bits 5 and 6, the number of the 32-lane group. Host lane 70 has base 64
    // and warp lane 6, so source lane 3 of the same warp is host lane 64 | 3 = 67.
    Operand* warpBase = Insts::BitwiseAnd(context, laneId, Const(0x60));
    return Insts::BitwiseOr(context, warpBase, srcIndex);
}

} // namespace

HelperFunctionManager::HelperFunctionManager(std::vector<IR::Function*>& functions, ShaderStage stage)
    : functions_(functions), stage_(stage) {}

// Returns -1 for an unknown key. Ids are vector positions and so not negative, which is why
// callers test for id >= 0.
std::int32_t HelperFunctionManager::FindFunctionId(std::uint32_t key) const {
    auto it = functionIds_.find(key);
    return it == functionIds_.end() ? -1 : it->second;
}

// The id is the size before the push, that is, the index of the new entry. Removing or reordering
// entries would make ids already handed out point at other functions.
std::int32_t HelperFunctionManager::AddFunction(IR::Function* function) {
    std::int32_t id = static_cast<std::int32_t>(functions_.size());
    functions_.push_back(function);
    return id;
}

// The callers look the key up first, because emplace keeps an existing entry and the new function
// would then be in the list without being cached. Generation finishes before this is entered, so a
// name that throws leaves neither a list entry nor a key.
std::int32_t HelperFunctionManager::AddFunction(std::uint32_t key, IR::Function* function) {
    std::int32_t id = AddFunction(function);
    functionIds_.emplace(key, id);
    return id;
}

std::int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName functionName) {
    std::uint32_t key = static_cast<std::uint32_t>(functionName);
    std::int32_t id = FindFunctionId(key);
    if (id >= 0) {
        return id;
    }
    return AddFunction(key, GenerateFunction(functionName));
}

std::int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName functionName, std::int32_t id) {
    // The name takes the low 16 bits and the memory id the high ones, so each shared memory gets
    // its own function. Id 0 yields the same key as the plain name, which causes no clash because
    // the two GenerateFunction overloads accept different names.
    std::uint32_t key = static_cast<std::uint32_t>(functionName) | (static_cast<std::uint32_t>(id) << 16);
    std::int32_t functionId = FindFunctionId(key);
    if (functionId >= 0) {
        return functionId;
    }
    return AddFunction(key, GenerateFunction(functionName, id));
}

std::int32_t HelperFunctionManager::GetOrCreateShuffleFunctionId(HelperFunctionName functionName,
                                                                 std::int32_t subgroupSize) {
    // The subgroup size is not part of the key. The first request for a name fixes the size built
    // into its function, so callers must pass the same size throughout the life of this manager.
    std::uint32_t key = static_cast<std::uint32_t>(functionName);
    std::int32_t id = FindFunctionId(key);
    if (id >= 0) {
        return id;
    }
    return AddFunction(key, GenerateShuffleFunction(functionName, subgroupSize));
}

IR::Function* HelperFunctionManager::GenerateFunction(HelperFunctionName functionName) {
    switch (functionName) {
    case HelperFunctionName::ConvertDoubleToFloat:
        return GenerateConvertDoubleToFloatFunction();
    case HelperFunctionName::ConvertFloatToDouble:
        return GenerateConvertFloatToDoubleFunction();
    case HelperFunctionName::TexelFetchScale:
        return GenerateTexelFetchScaleFunction();
    case HelperFunctionName::TextureSizeUnscale:
        return GenerateTextureSizeUnscaleFunction();
    default:
        ThrowInvalidName(functionName);
    }
}

IR::Function* HelperFunctionManager::GenerateFunction(HelperFunctionName functionName, std::int32_t id) {
    switch (functionName) {
    case HelperFunctionName::SharedAtomicMaxS32:
        return GenerateSharedAtomicSigned(id, false);
    case HelperFunctionName::SharedAtomicMinS32:
        return GenerateSharedAtomicSigned(id, true);
    case HelperFunctionName::SharedStore8:
        return GenerateSharedStore(id, 8);
    case HelperFunctionName::SharedStore16:
        return GenerateSharedStore(id, 16);
    default:
        ThrowInvalidName(functionName);
    }
}

IR::Function* HelperFunctionManager::GenerateShuffleFunction(HelperFunctionName functionName,
                                                             std::int32_t subgroupSize) {
    switch (functionName) {
    case HelperFunctionName::Shuffle:
    case HelperFunctionName::ShuffleDown:
    case HelperFunctionName::ShuffleUp:
    case HelperFunctionName::ShuffleXor:
        return GenerateShuffle(functionName, subgroupSize);
    default:
        ThrowInvalidName(functionName);
    }
}

// Narrows a double, given as low and high words, to float bits with rounding to nearest even.
// Integer operations do all the work, and the cases leave one by one: zero, infinity or NaN,
// overflow, denormal, and last the normal range. For 1.0 (high 0x3FF00000, low 0) the exponent is
// 1023 and the result 0x3F800000.
IR::Function* HelperFunctionManager::GenerateConvertDoubleToFloatFunction() {
    EmitterContext context;

    Operand* valueLow = Arg(0);
    Operand* valueHigh = Arg(1);

    // The 52-bit fraction is cut to 30 bits: 20 from the high word moved to bits 10 to 29, and the
    // top 10 of the low word below them. These low 22 bits do not fit.
    Operand* mantissaLow = Insts::BitwiseAnd(context, valueLow, Const(0x3FFFFF));
    Operand* mantissaLowTop = Insts::ShiftRightU32(context, valueLow, Const(22));
    Operand* mantissaHighBits = Insts::BitwiseAnd(context, valueHigh, Const(0xFFFFF));
    Operand* mantissaHigh = Insts::ShiftLeft(context, mantissaHighBits, Const(10));
    Operand* mantissaTop = Insts::BitwiseOr(context, mantissaLowTop, mantissaHigh);
    // Any dropped bit sets bit 0 of the mantissa. Without it a value just above a rounding tie
    // would look like an exact tie, and a NaN whose payload lies only in the dropped bits would
    // look like an infinity.
    Operand* sticky = Insts::ConditionalSelect(context, mantissaLow, Const(1), Const(0));
    Operand* mantissa = Insts::BitwiseOr(context, mantissaTop, sticky);
    Operand* exponentBits = Insts::ShiftRightU32(context, valueHigh, Const(20));
    Operand* exponent = Insts::BitwiseAnd(context, exponentBits, Const(0x7FF));
    // The arithmetic shift spreads the sign over the word and the left shift keeps it at bit 31,
    // giving 0 or 0x80000000.
    Operand* signExtended = Insts::ShiftRightS32(context, valueHigh, Const(31));
    Operand* sign = Insts::ShiftLeft(context, signExtended, Const(31));
    // Zero only for positive or negative zero, which returns just the sign. The sticky bit makes
    // even the smallest double denormal count as nonzero here.
    Operand* nonZero = Insts::BitwiseOr(context, mantissa, exponent);

    Operand* lblNotZero = Label();
    Insts::BranchIfTrue(context, lblNotZero, nonZero);
    Insts::Return(context, sign);
    MarkLabel(context, lblNotZero);

    // Infinity stays infinity; a NaN keeps the top of its payload and is made quiet, since
    // dropping the low payload bits alone could turn it into an infinity.
    Operand* notInfOrNan = Insts::ICompareNotEqual(context, exponent, Const(0x7FF));
    Operand* lblFinite = Label();
    Insts::BranchIfTrue(context, lblFinite, notInfOrNan);
    Operand* payload = Insts::ShiftRightU32(context, mantissa, Const(7));
    Operand* quietPayload = Insts::BitwiseOr(context, payload, Const(0x400000));
    // A zero mantissa means infinity and adds no payload. High 0x7FF00000 with low 1 has mantissa
    // 1 through the sticky bit and becomes the quiet NaN 0x7FC00000.
    Operand* nanBits = Insts::ConditionalSelect(context, mantissa, quietPayload, Const(0));
    Operand* signedInfinity = Insts::BitwiseOr(context, sign, ConstU(0x7F800000));
    Operand* infOrNan = Insts::BitwiseOr(context, signedInfinity, nanBits);
    Insts::Return(context, infOrNan);
    MarkLabel(context, lblFinite);

    // Above the largest float exponent (1150 rounds up at most to infinity): infinity.
    Operand* inRangeHigh = Insts::ICompareLessUnsigned(context, exponent, Const(1151));
    Operand* lblNotTooBig = Label();
    Insts::BranchIfTrue(context, lblNotTooBig, inRangeHigh);
    Operand* overflow = Insts::BitwiseOr(context, sign, ConstU(0x7F800000));
    Insts::Return(context, overflow);
    MarkLabel(context, lblNotTooBig);

    // Makes the implicit leading one explicit at bit 30. A double denormal has no such one, but
    // its exponent 0 gives a shift of 904 below, so its result is zero anyway.
    Operand* mantissaWithOne = Insts::BitwiseOr(context, mantissa, Const(0x40000000));

    // Below the smallest normal float exponent: a denormal or zero, rounded to nearest even.
    // The leading one stands at bit 30, so the denormal mantissa is the value shifted right by
    // 904 - exponent; 32 or more leaves less than half of the smallest denormal.
    Operand* belowRange = Insts::ICompareLessUnsigned(context, exponent, Const(897));
    Operand* lblNormal = Label();
    Insts::BranchIfFalse(context, lblNormal, belowRange);
    // For exponent 896, which is 2^-127, the shift is 8 and 0x40000000 becomes the denormal
    // 0x400000.
    Operand* shift = Insts::ISubtract(context, Const(904), exponent);
    Operand* vanishes = Insts::ICompareGreaterUnsigned(context, shift, Const(31));
    // Shift counts of 32 or more are not well defined on common targets, so the count is limited
    // to 31 and the result is replaced by zero through the select on vanishes.
    Operand* shiftClamped = Insts::IMinimumU32(context, shift, Const(31));
    Operand* denormal = Insts::ShiftRightU32(context, mantissaWithOne, shiftClamped);
    Operand* unit = Insts::ShiftLeft(context, Const(1), shiftClamped);
    Operand* droppedMask = Insts::ISubtract(context, unit, Const(1));
    Operand* dropped = Insts::BitwiseAnd(context, mantissaWithOne, droppedMask);
    Operand* half = Insts::ShiftRightU32(context, unit, Const(1));
    Operand* aboveHalf = Insts::ICompareGreaterUnsigned(context, dropped, half);
    // An exact half rounds up only if the kept value is odd. At 2^-150 the shift is 31, the kept
    // value is 0 and the dropped part equals half, so the result is zero; anything slightly larger
    // gives the smallest denormal.
    Operand* atHalf = Insts::ICompareEqual(context, dropped, half);
    Operand* odd = Insts::BitwiseAnd(context, denormal, Const(1));
    Operand* tieUp = Insts::ConditionalSelect(context, atHalf, odd, Const(0));
    Operand* roundUp = Insts::ConditionalSelect(context, aboveHalf, Const(1), tieUp);
    // A carry out of the denormal mantissa needs no special care: 0x7FFFFF + 1 is 0x800000, which
    // is the encoding of the smallest normal float.
    Operand* rounded = Insts::IAdd(context, denormal, roundUp);
    Operand* denormalOrZero = Insts::ConditionalSelect(context, vanishes, Const(0), rounded);
    Operand* denormalResult = Insts::IAdd(context, denormalOrZero, sign);
    Insts::Return(context, denormalResult);
    MarkLabel(context, lblNormal);

    // One less than the float exponent (the bias difference is 896), because the leading one left
    // in the mantissa adds 1 to the exponent field in the final sum.
    Operand* exponentRebased = Insts::ISubtract(context, exponent, Const(897));
    Operand* roundBits = Insts::BitwiseAnd(context, mantissaWithOne, Const(127));
    // Zero exactly when the seven dropped bits equal 64, a tie. Adding 64 has then rounded up, and
    // the mask -2 clears the low bit to reach the even neighbour: 0x40000040 gives 0x800001, then
    // 0x800000, while 0x400000C0 gives 0x800002 and stays.
    Operand* notTie = Insts::BitwiseExclusiveOr(context, roundBits, Const(64));
    Operand* roundedUp = Insts::IAdd(context, mantissaWithOne, Const(64));
    Operand* mantissaRounded = Insts::ShiftRightU32(context, roundedUp, Const(7));
    Operand* evenMask = Insts::ConditionalSelect(context, notTie, Const(-1), Const(-2));
    Operand* mantissaEven = Insts::BitwiseAnd(context, mantissaRounded, evenMask);
    Operand* exponentOrZero = Insts::ConditionalSelect(context, mantissaEven, exponentRebased, Const(0));
    Operand* exponentFinal = Insts::ConditionalSelect(context, notInfOrNan, exponentOrZero, Const(254));
    Operand* exponentShifted = Insts::ShiftLeft(context, exponentFinal, Const(23));
    // An addition rather than an OR, so that the leading one and a rounding carry move into the
    // exponent. For 1.0 this is 0x800000 + (126 << 23) = 0x3F800000; with exponent 1150 a carry
    // ends at 0x7F800000, infinity.
    Operand* magnitude = Insts::IAdd(context, mantissaEven, exponentShifted);
    Operand* result = Insts::IAdd(context, magnitude, sign);
    Insts::Return(context, result);

    return MakeFunction(context, "ConvertDoubleToFloat", true, 2, 0);
}

// Widens float bits to a double, which is exact, so there is no rounding. It computes the normal,
// special and denormal results side by side and picks among them with selects instead of branches.
// The two words leave through output arguments: 1.5f (0x3FC00000) gives high 0x3FF80000 and low 0.
IR::Function* HelperFunctionManager::GenerateConvertFloatToDoubleFunction() {
    EmitterContext context;

    Operand* value = Arg(0);

    Operand* mantissa = Insts::BitwiseAnd(context, value, Const(0x7FFFFF));
    Operand* exponentBits = Insts::ShiftRightU32(context, value, Const(23));
    Operand* exponent = Insts::BitwiseAnd(context, exponentBits, Const(0xFF));
    Operand* signExtended = Insts::ShiftRightS32(context, value, Const(31));
    Operand* notInfOrNan = Insts::ICompareNotEqual(context, exponent, Const(0xFF));
    Operand* notZeroOrDenormal = Insts::ICompareNotEqual(context, exponent, Const(0));

    // A denormal is normalized at its highest set bit: the bits below it become the fraction,
    // and the exponent follows from its position. Zero keeps exponent and fraction 0.
    Operand* msb = Insts::FindMSBU32(context, mantissa);
    // Moves the highest set bit to bit 23, where the mask below removes it as the implicit one.
    // The smallest denormal, mantissa 1, has msb 0, so its fraction becomes 0 and its exponent
    // 874, which is 1023 - 149.
    Operand* normalizeShift = Insts::ISubtract(context, Const(23), msb);
    // 896 is the difference between the exponent biases, 1023 - 127.
    Operand* exponentNormal = Insts::IAdd(context, exponent, Const(896));
    Operand* normalized = Insts::ShiftLeft(context, mantissa, normalizeShift);
    Operand* mantissaDenormal = Insts::BitwiseAnd(context, normalized, Const(0x7FFFFF));
    Operand* exponentFromMsb = Insts::IAdd(context, msb, Const(874));
    // Separates zero from a denormal, as both have exponent 0. For zero the msb-based exponent
    // means nothing and is replaced by 0.
    Operand* isDenormal = Insts::ICompareNotEqual(context, mantissa, Const(0));
    Operand* exponentDenormal = Insts::ConditionalSelect(context, isDenormal, exponentFromMsb, Const(0));

    // The largest float exponent maps to the largest double exponent. The fraction is kept, so
    // infinity stays infinity and a NaN keeps its payload.
    Operand* exponentFinite = Insts::ConditionalSelect(context, notInfOrNan, exponentNormal, Const(0x7FF));
    Operand* exponentFinal = Insts::ConditionalSelect(context, notZeroOrDenormal, exponentFinite, exponentDenormal);
    Operand* mantissaFinal = Insts::ConditionalSelect(context, notZeroOrDenormal, mantissa, mantissaDenormal);
    // The 23 fraction bits go to the top of a 52-bit field, 29 places up: the lowest three land in
    // bits 29 to 31 of the low word and the other 20 in the high word.
    Operand* low = Insts::ShiftLeft(context, mantissaFinal, Const(29));
    Operand* highMantissa = Insts::ShiftRightU32(context, mantissaFinal, Const(3));
    Operand* highExponent = Insts::ShiftLeft(context, exponentFinal, Const(20));
    Operand* highMagnitude = Insts::IAdd(context, highMantissa, highExponent);
    Operand* sign = Insts::ShiftLeft(context, signExtended, Const(31));
    Operand* high = Insts::IAdd(context, highMagnitude, sign);

    // The outputs follow the single input, low word first.
    Insts::Copy(context, Arg(1), low);
    Insts::Copy(context, Arg(2), high);
    ReturnNoValue(context);

    return MakeFunction(context, "ConvertFloatToDouble", false, 1, 2);
}

// Signed minimum or maximum on a word of shared memory, done with the compare-and-swap loop. It
// returns the value held before the update, as an atomic operation does. Argument 0 counts words,
// not bytes.
IR::Function* HelperFunctionManager::GenerateSharedAtomicSigned(std::int32_t id, bool isMin) {
    EmitterContext context;

    Operand* wordOffset = Arg(0);
    Operand* value = Arg(1);

    Operand* result = GenerateSharedAtomicCasLoop(context, wordOffset, id, [&](Operand* memValue) {
        return isMin ? Insts::IMinimumS32(context, memValue, value) : Insts::IMaximumS32(context, memValue, value);
    });
    Insts::Return(context, result);

    std::string name = std::string("SharedAtomic") + (isMin ? "Min" : "Max") + "_" + Common::StringFormat::Dec(id);
    return MakeFunction(context, std::move(name), true, 2, 0);
}

// Writes 8 or 16 bits at a byte offset into shared memory that is accessed as 32-bit words. The
// whole word has to be replaced, so the loop protects neighbouring bytes that another invocation
// may write meanwhile. A single word is updated, so the stored value must lie within it.
IR::Function* HelperFunctionManager::GenerateSharedStore(std::int32_t id, std::int32_t bitSize) {
    EmitterContext context;

    Operand* offset = Arg(0);
    Operand* value = Arg(1);

    Operand* wordOffset = Insts::ShiftRightU32(context, offset, Const(2));
    // A 16-bit store at byte offset 6 goes to word 1 at bit 16.
    Operand* bitOffset = GetBitOffset(context, offset);
    GenerateSharedAtomicCasLoop(context, wordOffset, id, [&](Operand* memValue) {
        return Insts::BitfieldInsert(context, memValue, value, bitOffset, Const(bitSize));
    });
    ReturnNoValue(context);

    std::string name = "SharedStore" + Common::StringFormat::Dec(bitSize) + "_" + Common::StringFormat::Dec(id);
    return MakeFunction(context, std::move(name), false, 2, 0);
}

// Emits a lane shuffle that follows the warp's segment and clamp rules and reports whether the
// source lane was valid. The mask argument carries the clamp in bits 0 to 4 and the segment mask
// in bits 8 to 12. With mask 0x1C03 the warp splits into groups of four, and lane 6 may read from
// lanes 4 to 7.
IR::Function* HelperFunctionManager::GenerateShuffle(HelperFunctionName functionName, std::int32_t subgroupSize) {
    EmitterContext context;

    Operand* value = Arg(0);
    Operand* index = Arg(1);
    Operand* mask = Arg(2);

    const bool isUp = functionName == HelperFunctionName::ShuffleUp;

    Operand* clamp = isUp ? nullptr : Insts::BitwiseAnd(context, mask, Const(0x1F));
    Operand* segMaskBits = Insts::ShiftRightU32(context, mask, Const(8));
    Operand* segMask = Insts::BitwiseAnd(context, segMaskBits, Const(0x1F));
    Operand* laneId = GenerateLoadSubgroupLaneId(context, subgroupSize);
    // The first lane of the caller's segment: lane 6 with segment mask 0x1C gives 4.
    Operand* minThreadId = Insts::BitwiseAnd(context, laneId, segMask);
    Operand* maxThreadId = nullptr;
    if (!isUp) {
        Operand* notSegMask = Insts::BitwiseNot(context, segMask);
        // The clamp counts only in the bits the segment mask leaves free; the segment base
        // supplies the others. Clamp 3 with base 4 gives 7 as the last valid lane.
        Operand* clampOutside = Insts::BitwiseAnd(context, clamp, notSegMask);
        maxThreadId = Insts::BitwiseOr(context, clampOutside, minThreadId);
    }

    Operand* srcThreadId;
    switch (functionName) {
    case HelperFunctionName::Shuffle: {
        Operand* notSegMask = Insts::BitwiseNot(context, segMask);
        // Takes the index relative to the segment: index 1 in the segment starting at 4 reads lane
        // 5. The inverted mask keeps bits above the lane range, so an oversized index such as 32
        // stays large and fails the check below.
        Operand* indexOutside = Insts::BitwiseAnd(context, index, notSegMask);
        srcThreadId = Insts::BitwiseOr(context, indexOutside, minThreadId);
        break;
    }
    case HelperFunctionName::ShuffleDown:
        srcThreadId = Insts::IAdd(context, laneId, index);
        break;
    case HelperFunctionName::ShuffleUp:
        srcThreadId = Insts::ISubtract(context, laneId, index);
        break;
    default:
        srcThreadId = Insts::BitwiseExclusiveOr(context, laneId, index);
        break;
    }

    // Moving up can go below lane 0, so that case compares signed with the segment's first lane:
    // lane 1 minus 3 is -2 and fails. The others compare unsigned with the last lane: in the
    // example above lane 6 plus 2 is 8, beyond 7.
    Operand* valid = isUp ? Insts::ICompareGreaterOrEqual(context, srcThreadId, minThreadId)
                          : Insts::ICompareLessOrEqualUnsigned(context, srcThreadId, maxThreadId);

    Insts::Copy(context, Arg(3), valid);

    // The validity test has to use warp lanes, so the change to a host lane comes after it.
    Operand* shuffleIndex = GenerateSubgroupShuffleIndex(context, srcThreadId, subgroupSize);
    Operand* shuffled = Insts::Shuffle(context, value, shuffleIndex);
    // An invalid source leaves the caller with its own value, and whatever the shuffle returned
    // for that index is discarded.
    Operand* result = Insts::ConditionalSelect(context, valid, shuffled, value);
    Insts::Return(context, result);

    return MakeFunction(context, ToString(functionName), true, 3, 1);
}

// Finds the element of the scale array for a sampler. Element 0 is skipped in each case, so
// sampler 2 uses element 3 outside the vertex stage.
Operand* HelperFunctionManager::GetScaleIndex(EmitterContext& context, Operand* index) const {
    // The support buffer's "render_scale" holds the fragment-stage scales first.
    if (stage_ == ShaderStage::Vertex) {
        // Vertex scales come after the fragment ones, whose number is read when the shader runs.
        // With 3 fragment scales, vertex sampler 2 uses element 1 + 2 + 3 = 6.
        Operand* fragScaleCount = Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(4));
        Operand* shifted = Insts::IAdd(context, index, fragScaleCount);
        return Insts::IAdd(context, Const(1), shifted);
    }
    return Insts::IAdd(context, Const(1), index);
}

// Converts one integer texel coordinate to the scaled texture. Callers pass a third argument in
// the fragment stage, true to take the pixel's Y coordinate and false for X, and handle each axis
// with its own call.
IR::Function* HelperFunctionManager::GenerateTexelFetchScaleFunction() {
    EmitterContext context;

    Operand* input = Arg(0);
    Operand* samplerIndex = Arg(1);
    Operand* index = GetScaleIndex(context, samplerIndex);

    Operand* scale = Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(5), index);

    // An unscaled texture returns its input untouched, which also avoids the trip through a 32-bit
    // float that would lose precision above 2^24.
    Operand* scaleIsOne = Insts::FPCompareEqual(context, scale, OperandHelper::ConstantFloat(1.0f), Instruction::FP32);
    Operand* lblScaleNotOne = Label();
    Insts::BranchIfFalse(context, lblScaleNotOne, scaleIsOne);
    Insts::Return(context, input);
    MarkLabel(context, lblScaleNotOne);

    const bool isFragment = stage_ == ShaderStage::Fragment;
    // The fragment coordinate is an input of the fragment stage alone, so the other stages get
    // neither this branch nor the third argument.
    if (isFragment) {
        // A negative scale is applied by magnitude, and the pixel's remainder on the chosen axis
        // is added back.
        Operand* scaleIsLessThanZero =
            Insts::FPCompareLess(context, scale, OperandHelper::ConstantFloat(0.0f), Instruction::FP32);
        Operand* lblScalePositive = Label();
        Insts::BranchIfFalse(context, lblScalePositive, scaleIsLessThanZero);

        Operand* scaleMagnitude = Insts::FPNegate(context, scale, Instruction::FP32);
        Operand* inputFloat = Insts::IConvertS32ToFP32(context, input);
        Operand* inputScaled = Insts::FPMultiply(context, inputFloat, scaleMagnitude, Instruction::FP32);
        Operand* fragCoordX = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(0));
        Operand* fragCoordY = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(1));
        Operand* fragCoord = Insts::ConditionalSelect(context, Arg(2), fragCoordY, fragCoordX);
        // With scale -2, input 10 and pixel coordinate 21.5, the scaled value is 20 and the
        // remainder 1.5, so 21.5 goes into the integer conversion. Neighbouring pixels thus reach
        // different texels of the scaled texture instead of sharing one.
        Operand* inputBias = Insts::FPModulo(context, fragCoord, scaleMagnitude, Instruction::FP32);
        Operand* inputWithBias = Insts::FPAdd(context, inputScaled, inputBias, Instruction::FP32);
        Operand* negativeResult = Insts::FP32ConvertToS32(context, inputWithBias);
        Insts::Return(context, negativeResult);
        MarkLabel(context, lblScalePositive);
    }

    Operand* inputFloat = Insts::IConvertS32ToFP32(context, input);
    Operand* scaled = Insts::FPMultiply(context, inputFloat, scale, Instruction::FP32);
    Operand* result = Insts::FP32ConvertToS32(context, scaled);
    Insts::Return(context, result);

    // The input count has to match the use of Arg(2) above.
    return MakeFunction(context, "TexelFetchScale", true, isFragment ? 3 : 2, 0);
}

// The reverse direction for sizes: turns a dimension of the scaled texture into the one the shader
// expects. A width of 2560 at scale 2 is reported as 1280.
IR::Function* HelperFunctionManager::GenerateTextureSizeUnscaleFunction() {
    EmitterContext context;

    Operand* input = Arg(0);
    Operand* samplerIndex = Arg(1);
    Operand* index = GetScaleIndex(context, samplerIndex);

    Operand* scaleLoad = Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(5), index);
    // The sign selects a mode for texel fetches and has no bearing on size. It is dropped before
    // the comparison, so a scale of -1 also takes the early return.
    Operand* scale = Insts::FPAbsolute(context, scaleLoad, Instruction::FP32);

    Operand* scaleIsOne = Insts::FPCompareEqual(context, scale, OperandHelper::ConstantFloat(1.0f), Instruction::FP32);
    Operand* lblScaleNotOne = Label();
    Insts::BranchIfFalse(context, lblScaleNotOne, scaleIsOne);
    Insts::Return(context, input);
    MarkLabel(context, lblScaleNotOne);

    Operand* inputFloat = Insts::IConvertS32ToFP32(context, input);
    Operand* unscaled = Insts::FPDivide(context, inputFloat, scale, Instruction::FP32);
    Operand* result = Insts::FP32ConvertToS32(context, unscaled);
    Insts::Return(context, result);

    return MakeFunction(context, "TextureSizeUnscale", true, 2, 0);
}

// Bit position of a byte within its 32-bit word, lowest byte first: address 7 gives (7 & 3) * 8 =
// 24.
Operand* HelperFunctionManager::GetBitOffset(EmitterContext& context, Operand* byteAddress) {
    Operand* byteInWord = Insts::BitwiseAnd(context, byteAddress, Const(3));
    return Insts::ShiftLeft(context, byteInWord, Const(3));
}

} // namespace Shader::Translation
