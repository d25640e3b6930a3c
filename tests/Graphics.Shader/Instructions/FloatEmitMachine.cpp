/*
 * Interprets a list of shader IR operations, so that a test can check what emitted code computes
 * and not merely which operations it holds. Run first finds the labels, then walks the list: it
 * reads an operation's sources through ValueOf, has Compute or a hook work on them, and stores a
 * result through Write. Values travel as raw bit patterns, and the type flags inside the
 * instruction decide whether Compute reads them as doubles, floats or plain words. Registers,
 * predicates, flags and constant-buffer words survive from run to run, while locals last for one
 * run. A missing source, an unassigned local or an unsupported floating-point operation throws
 * Error.
 */
#include "FloatEmitMachine.h"

#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"
#include "TestKit/IrInterpreter.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace FloatEmitTest {

using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::RegisterType;

namespace {

// A true condition is a whole word of ones, so bitwise operations on conditions double as logical
// ones: the complement of True within 32 bits is 0.
constexpr std::uint64_t True = 0xFFFFFFFFu;

std::uint64_t Bool(bool value) {
    return value ? True : 0u;
}

// Only the low 32 bits count; the upper half of the pattern is dropped.
float F(std::uint64_t bits) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

// Zero-extends the pattern, which lets a float result pass the 32-bit range check in Write. The
// argument type picks between the two Bits overloads, so ComputeFloat can call Bits for either
// precision.
std::uint64_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

double D(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Saturating conversion that truncates toward zero: -1.5 gives 0xFFFFFFFF, 3e9 gives 0x7FFFFFFF
// and NaN gives 0. Floats come through here too, since widening to double is exact.
std::uint64_t ToS32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -2147483648.0) {
        return 0x80000000u;
    }
    if (value >= 2147483647.0) {
        return 0x7FFFFFFFu;
    }
    // The range checks above must come first, because casting an out-of-range or NaN value to an
    // integer is undefined in C++.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// Unsigned counterpart of ToS32: negative input clamps to 0 instead of wrapping, so -1.0 gives 0,
// and 5e9 gives 0xFFFFFFFF.
std::uint64_t ToU32(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// Evaluates one operation in precision T. The value function decodes a source pattern, and Bits
// encodes the result again; comparisons return a 32-bit condition even when T is double. The base
// instruction must already be stripped of its type flags, or no case matches.
template <typename T>
std::uint64_t ComputeFloat(Instruction base, std::span<const std::uint64_t> a, T (*value)(std::uint64_t)) {
    auto arg = [&](std::size_t i) {
        if (i >= a.size()) {
            throw FloatEmitMachine::Error("missing source of " + Shader::IR::ToString(base));
        }
        return value(a[i]);
    };
    constexpr std::uint64_t signBit = sizeof(T) == 4 ? 0x80000000ull : 0x8000000000000000ull;
    // Decoding the first source before the switch also guards the cases that index a[0] directly:
    // an empty source list throws here.
    T x = arg(0);
    switch (base) {
    case Instruction::Absolute:
        // Absolute and Negate touch only the sign bit of the raw pattern, so a NaN keeps its
        // payload and zero gets the right sign.
        return a[0] & ~signBit;
    case Instruction::Negate:
        return a[0] ^ signBit;
    case Instruction::Add:
        return Bits(x + arg(1));
    case Instruction::Subtract:
        return Bits(x - arg(1));
    case Instruction::Multiply:
        return Bits(x * arg(1));
    case Instruction::Divide:
        return Bits(x / arg(1));
    case Instruction::FusedMultiplyAdd:
        // A true fused operation rounds once, whereas multiplying and then adding would round
        // twice and could differ in the last bit.
        return Bits(std::fma(x, arg(1), arg(2)));
    case Instruction::Ceiling:
        return Bits(std::ceil(x));
    case Instruction::Floor:
        return Bits(std::floor(x));
    // Follows the current rounding mode, by default ties to even: 2.5 becomes 2 and 3.5 becomes 4.
    case Instruction::Round:
        return Bits(std::nearbyint(x));
    case Instruction::Truncate:
        return Bits(std::trunc(x));
    case Instruction::SquareRoot:
        return Bits(std::sqrt(x));
    case Instruction::ReciprocalSquareRoot:
        return Bits(T(1) / std::sqrt(x));
    case Instruction::Maximum:
        return Bits(std::fmax(x, arg(1)));
    case Instruction::Minimum:
        return Bits(std::fmin(x, arg(1)));
    case Instruction::Clamp:
        // The order settles the NaN case: with bounds 0 and 1, a NaN is replaced by 0 in fmax, and
        // fmin then leaves 0.
        return Bits(std::fmin(std::fmax(x, arg(1)), arg(2)));
    case Instruction::Cosine:
        return Bits(std::cos(x));
    case Instruction::Sine:
        return Bits(std::sin(x));
    case Instruction::ExponentB2:
        return Bits(std::exp2(x));
    case Instruction::LogarithmB2:
        return Bits(std::log2(x));
    case Instruction::IsNan:
        return Bool(std::isnan(x));
    case Instruction::CompareEqual:
        return Bool(x == arg(1));
    case Instruction::CompareNotEqual:
        // Written as two ordered tests because the C++ != operator is true for a NaN, while this
        // comparison has to be false then.
        return Bool(x < arg(1) || x > arg(1));
    case Instruction::CompareLess:
        return Bool(x < arg(1));
    case Instruction::CompareLessOrEqual:
        return Bool(x <= arg(1));
    case Instruction::CompareGreater:
        return Bool(x > arg(1));
    case Instruction::CompareGreaterOrEqual:
        return Bool(x >= arg(1));
    default:
        throw FloatEmitMachine::Error("unsupported floating-point operation " + Shader::IR::ToString(base));
    }
}

// Bounds-checked access shared by reads and writes; the deduced Array type makes the returned
// reference const when called from ValueOf. The negative test precedes the cast, which would turn
// -1 into a huge index.
template <typename Array> auto& Slot(Array& registers, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= registers.size()) {
        throw FloatEmitMachine::Error("register index " + std::to_string(index) + " out of range");
    }
    return registers[static_cast<std::size_t>(index)];
}

} // namespace

std::uint32_t FloatEmitMachine::HalfToFloat(std::uint16_t half) {
    std::uint32_t sign = static_cast<std::uint32_t>(half >> 15) << 31;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) {
        // A NaN payload moves to the top of the wider mantissa and gains the quiet bit: 0x7C01
        // becomes 0x7FC02000. Infinity has no mantissa and stays infinity.
        return sign | 0x7F800000u | (mantissa << 13) | (mantissa != 0 ? 0x00400000u : 0u);
    }
    if (exponent == 0) {
        // Zero or a subnormal: mantissa * 2^-24 is exact in single precision.
        float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign | std::bit_cast<std::uint32_t>(magnitude);
    }
    // 112 is the difference of the exponent biases, 127 - 15. For 1.0, 0x3C00 has exponent 15,
    // which becomes 127 and gives 0x3F800000.
    return sign | ((exponent + 112u) << 23) | (mantissa << 13);
}

std::uint16_t FloatEmitMachine::FloatToHalf(std::uint32_t floatBits) {
    auto sign = static_cast<std::uint16_t>((floatBits >> 16) & 0x8000u);
    std::int32_t exponent = static_cast<std::int32_t>((floatBits >> 23) & 0xFFu);
    std::uint32_t mantissa = floatBits & 0x7FFFFFu;
    if (exponent == 0xFF) {
        if (mantissa == 0) {
            return static_cast<std::uint16_t>(sign | 0x7C00u);
        }
        // The low 13 payload bits are lost, so without the forced quiet bit a NaN such as
        // 0x7F800001 would turn into infinity; it becomes 0x7E00.
        return static_cast<std::uint16_t>(sign | 0x7C00u | 0x200u | (mantissa >> 13));
    }
    std::int32_t halfExponent = exponent - 127 + 15;
    if (halfExponent >= 31) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    std::uint32_t shift = 13;
    std::uint32_t significand = mantissa;
    std::uint32_t base = static_cast<std::uint32_t>(halfExponent) << 10;
    if (halfExponent <= 0) {
        // The magnitude is below 2^-25, less than half the smallest subnormal 2^-24, so it rounds
        // to a signed zero. Exactly 2^-25 has halfExponent -10 and reaches zero through the tie
        // rule below.
        if (halfExponent < -10) {
            return sign;
        }
        // Subnormal: the implicit one joins the mantissa and the shift grows.
        significand |= 0x800000u;
        // For 2^-24 halfExponent is -9, so the shift is 23 and the significand 0x800000 becomes 1,
        // the smallest subnormal half.
        shift = static_cast<std::uint32_t>(14 - halfExponent);
        base = 0;
    }
    std::uint32_t result = significand >> shift;
    std::uint32_t rest = significand & ((1u << shift) - 1u);
    std::uint32_t halfway = 1u << (shift - 1u);
    // Ties go to the even result: 0x3F801000 lies halfway and stays 0x3C00, while 0x3F803000 moves
    // up from 0x3C01 to 0x3C02. For 65520 the carry gives 0x7800 + 0x400 = 0x7C00, infinity.
    if (rest > halfway || (rest == halfway && (result & 1u) != 0)) {
        result++;
    }
    // A carry out of the mantissa moves into the exponent, up to infinity.
    return static_cast<std::uint16_t>(sign | (base + result));
}

std::uint64_t FloatEmitMachine::Compute(Instruction inst, std::int32_t index, std::span<const std::uint64_t> a) {
    auto arg = [&](std::size_t i) -> std::uint64_t {
        if (i >= a.size()) {
            throw Error("missing source of " + Shader::IR::ToString(inst));
        }
        return a[i];
    };
    auto bits = static_cast<std::int32_t>(inst);
    // The low 16 bits name the operation and the flags sit above them, so one switch serves both
    // precisions.
    const auto base = static_cast<Instruction>(bits & 0xFFFF);
    if ((bits & static_cast<std::int32_t>(Instruction::FP64)) != 0) {
        return ComputeFloat<double>(base, a, D);
    }
    if ((bits & static_cast<std::int32_t>(Instruction::FP32)) != 0) {
        return ComputeFloat<float>(base, a, F);
    }

    // Operations without a precision flag: conversions and packing mix widths, so each case
    // decodes its own sources.
    switch (base) {
    case Instruction::PackDouble2x32:
        return (arg(1) & 0xFFFFFFFFu) << 32 | (arg(0) & 0xFFFFFFFFu);
    case Instruction::UnpackDouble2x32:
        return index == 0 ? arg(0) & 0xFFFFFFFFu : arg(0) >> 32;
    case Instruction::PackHalf2x16: {
        std::uint32_t low = FloatToHalf(static_cast<std::uint32_t>(arg(0)));
        std::uint32_t high = FloatToHalf(static_cast<std::uint32_t>(arg(1)));
        return low | high << 16;
    }
    case Instruction::UnpackHalf2x16:
        // Index 0 picks the low lane and any other index the high one; the cast to 16 bits
        // discards the other lane.
        return HalfToFloat(static_cast<std::uint16_t>(arg(0) >> (index == 0 ? 0 : 16)));
    case Instruction::ConvertFP32ToFP64:
        return Bits(static_cast<double>(F(arg(0))));
    case Instruction::ConvertFP64ToFP32:
        return Bits(static_cast<float>(D(arg(0))));
    case Instruction::ConvertFP64ToS32:
        return ToS32(D(arg(0)));
    case Instruction::ConvertFP64ToU32:
        return ToU32(D(arg(0)));
    case Instruction::ConvertFP32ToS32:
        return ToS32(F(arg(0)));
    case Instruction::ConvertFP32ToU32:
        return ToU32(F(arg(0)));
    case Instruction::ConvertS32ToFP64:
        return Bits(static_cast<double>(static_cast<std::int32_t>(arg(0))));
    case Instruction::ConvertU32ToFP64:
        return Bits(static_cast<double>(static_cast<std::uint32_t>(arg(0))));
    case Instruction::Copy:
        return arg(0);
    case Instruction::ConditionalSelect:
        // Only the low word of the condition is tested, but the chosen value passes through whole,
        // so a packed double can be selected.
        return static_cast<std::uint32_t>(arg(0)) != 0 ? arg(1) : arg(2);
    default:
        break;
    }

    // What remains is integer work on 32-bit words, so the upper halves of the sources are
    // dropped. The full instruction is passed on, not the stripped base.
    std::vector<std::uint32_t> words;
    words.reserve(a.size());
    for (std::uint64_t value : a) {
        words.push_back(static_cast<std::uint32_t>(value));
    }
    return TestKit::IrInterpreter::Compute(inst, words);
}

std::uint64_t FloatEmitMachine::ValueOf(const Operand* operand) const {
    if (operand == nullptr) {
        throw Error("null operand");
    }
    switch (operand->Type()) {
    case OperandType::Constant:
        // Keeps 32 bits without sign extension, so a constant cannot supply a whole double; that
        // takes PackDouble2x32.
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::ConstantBuffer: {
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    case OperandType::Register: {
        Shader::IR::Register reg = operand->GetRegister();
        switch (reg.Type) {
        case RegisterType::Gpr:
            return Slot(Gpr, reg.Index);
        case RegisterType::Predicate:
            return Slot(Predicates, reg.Index);
        case RegisterType::Flag:
            return Slot(Flags, reg.Index);
        }
        break;
    }
    case OperandType::LocalVariable: {
        // Locals are identified by operand address, so two operand objects are two locals whatever
        // they contain.
        auto it = locals_.find(operand);
        if (it == locals_.end()) {
            throw Error("read of a local that nothing assigned");
        }
        return it->second;
    }
    default:
        break;
    }
    throw Error("cannot read an operand of kind " + Shader::IR::ToString(operand->Type()));
}

// A null destination discards the result, though the operation has been evaluated by then and can
// still have thrown.
void FloatEmitMachine::Write(const Operand* destination, std::uint64_t value) {
    if (destination == nullptr) {
        return;
    }
    if (destination->Type() == OperandType::LocalVariable) {
        locals_[destination] = value;
        return;
    }
    if (destination->Type() != OperandType::Register) {
        throw Error("cannot write an operand of kind " + Shader::IR::ToString(destination->Type()));
    }
    // A packed double must be split with UnpackDouble2x32 first; throwing here exposes emitted
    // code that would lose the upper half.
    if (value > 0xFFFFFFFFu) {
        throw Error("a 64-bit value written to a 32-bit register");
    }
    auto word = static_cast<std::uint32_t>(value);
    Shader::IR::Register reg = destination->GetRegister();
    switch (reg.Type) {
    case RegisterType::Gpr:
        Slot(Gpr, reg.Index) = word;
        return;
    case RegisterType::Predicate:
        Slot(Predicates, reg.Index) = word;
        return;
    case RegisterType::Flag:
        Slot(Flags, reg.Index) = word;
        return;
    }
}

// Set the inputs in the public state before the call and read the results there afterwards.
// Running past the last operation ends the run just like Return.
void FloatEmitMachine::Run(std::span<Operation* const> operations) {
    locals_.clear();

    // Collected in a pass of its own so that forward branches resolve. Labels are matched by
    // operand address, and if one is marked twice the later mark wins.
    std::unordered_map<const Operand*, std::size_t> labels;
    for (std::size_t i = 0; i < operations.size(); i++) {
        if (operations[i]->Inst() == Instruction::MarkLabel) {
            labels[operations[i]->Dest()] = i;
        }
    }
    auto target = [&](const Operation* branch) {
        auto it = labels.find(branch->Dest());
        if (it == labels.end()) {
            throw Error("branch to a label that is never marked");
        }
        return it->second;
    };

    std::vector<std::uint64_t> sources;
    std::int32_t steps = 0;
    std::size_t next = 0;
    while (next < operations.size()) {
        // Stops endless loops in emitted code. Labels and comments count as steps too.
        if (++steps > StepLimit) {
            throw Error("step limit reached");
        }
        Operation* operation = operations[next++];
        switch (operation->Inst()) {
        case Instruction::Comment:
        case Instruction::MarkLabel:
            continue;
        case Instruction::Return:
            return;
        case Instruction::Branch:
            next = target(operation);
            continue;
        case Instruction::BranchIfTrue:
            if (static_cast<std::uint32_t>(ValueOf(operation->GetSource(0))) != 0) {
                next = target(operation);
            }
            continue;
        case Instruction::BranchIfFalse:
            if (static_cast<std::uint32_t>(ValueOf(operation->GetSource(0))) == 0) {
                next = target(operation);
            }
            continue;
        default:
            break;
        }

        // All sources are read before anything is written, so an operation may overwrite a
        // register it also reads. The buffer is reused, so a hook must not keep the span after it
        // returns.
        sources.clear();
        for (Operand* source : operation->Sources()) {
            sources.push_back(ValueOf(source));
        }
        if (operation->Inst() == Instruction::Load) {
            if (!LoadHook) {
                throw Error("a load without a load hook");
            }
            Write(operation->Dest(), LoadHook(*operation, sources));
        } else if (operation->Inst() == Instruction::Store) {
            if (!StoreHook) {
                throw Error("a store without a store hook");
            }
            StoreHook(*operation, sources);
        } else {
            Write(operation->Dest(), Compute(operation->Inst(), operation->Index(), sources));
        }
    }
}

} // namespace FloatEmitTest
