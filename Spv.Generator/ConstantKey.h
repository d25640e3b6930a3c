#pragma once

#include <cstddef>

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/Instruction.h"

namespace Spv {

// Finds an equal constant: same opcode, same operands (literal kinds included) and a result type
// of the same opcode and operands; the result types' ids are not compared.
struct ConstantKey {
    Instruction* Constant;

    explicit ConstantKey(Instruction* constant) : Constant(constant) {}

    bool Equals(const ConstantKey& other) const {
        return Constant->Opcode() == other.Constant->Opcode() && Constant->EqualsContent(*other.Constant) &&
               Constant->EqualsResultType(*other.Constant);
    }
    friend bool operator==(const ConstantKey& a, const ConstantKey& b) { return a.Equals(b); }

    // No output depends on this hash (constants are written in id order), so the deterministic
    // combination serves as well as any.
    std::uint32_t GetHashCode() const {
        return DeterministicHashCode::Combine(static_cast<std::uint32_t>(Constant->Opcode()),
                                              Constant->GetHashCodeContent(), Constant->GetHashCodeResultType(), 0u);
    }

    struct Hash {
        std::size_t operator()(const ConstantKey& key) const { return key.GetHashCode(); }
    };
};

} // namespace Spv
