#pragma once

#include <cstddef>

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/Instruction.h"

namespace Spv {

// Finds an equal type declaration: same opcode and same operands. Refers to the instruction, so
// it is valid as long as the instruction is not reset, that is for the life of its module.
struct TypeDeclarationKey {
    Instruction* Type;

    explicit TypeDeclarationKey(Instruction* type) : Type(type) {}

    bool Equals(const TypeDeclarationKey& other) const {
        return Type->Opcode() == other.Type->Opcode() && Type->EqualsContent(*other.Type);
    }
    friend bool operator==(const TypeDeclarationKey& a, const TypeDeclarationKey& b) { return a.Equals(b); }

    std::uint32_t GetHashCode() const {
        return DeterministicHashCode::Combine(static_cast<std::uint32_t>(Type->Opcode()), Type->GetHashCodeContent());
    }

    struct Hash {
        std::size_t operator()(const TypeDeclarationKey& key) const { return key.GetHashCode(); }
    };
};

} // namespace Spv
