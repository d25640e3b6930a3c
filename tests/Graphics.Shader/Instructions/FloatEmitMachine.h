#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Shader::IR {
class Operand;
class Operation;
} // namespace Shader::IR

namespace FloatEmitTest {

// Runs the flat operation list of an emitter context like TestKit::IrMachine, but with values
// of up to 64 bits, so that double-precision and half-precision IR runs too: locals hold 64-bit
// patterns (a packed double, or a 32-bit value zero-extended), registers, predicates and flags
// hold 32-bit words. Floating-point operations follow the IR's meaning (IEEE arithmetic with
// round-to-nearest, minimum and maximum that prefer the number to a NaN, ordered comparisons
// except the NaN tests); half-precision packing rounds to nearest even and keeps NaN payloads.
// Integer operations are those of TestKit::IrInterpreter.
class FloatEmitMachine {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    std::array<std::uint32_t, 256> Gpr{};
    std::array<std::uint32_t, 8> Predicates{};
    // Z, N, C, V.
    std::array<std::uint32_t, 4> Flags{};
    // Constant-buffer words by (slot, word offset); absent words read 0.
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> ConstantBuffers;
    // Loads and stores with their source values; a run that meets one without its hook fails.
    std::function<std::uint32_t(const Shader::IR::Operation&, std::span<const std::uint64_t>)> LoadHook;
    std::function<void(const Shader::IR::Operation&, std::span<const std::uint64_t>)> StoreHook;
    std::int32_t StepLimit = 1000000;

    void Run(std::span<Shader::IR::Operation* const> operations);

    std::uint64_t ValueOf(const Shader::IR::Operand* operand) const;

    // One pure operation over its source values; index is the operation's sub-selector.
    static std::uint64_t Compute(Shader::IR::Instruction inst, std::int32_t index, std::span<const std::uint64_t> args);

    // Half-precision conversions of the machine: exact widening, and narrowing that rounds to
    // nearest even, overflows to infinity and keeps a NaN's payload with the quiet bit set.
    static std::uint32_t HalfToFloat(std::uint16_t half);
    static std::uint16_t FloatToHalf(std::uint32_t floatBits);

private:
    void Write(const Shader::IR::Operand* destination, std::uint64_t value);

    std::unordered_map<const Shader::IR::Operand*, std::uint64_t> locals_;
};

} // namespace FloatEmitTest
