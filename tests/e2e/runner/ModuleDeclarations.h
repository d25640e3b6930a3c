#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace E2e {

// The declarations of a SPIR-V module that the runner needs to bind and feed it, read from its
// words in one walk: names, decorations, the types that variables are built from, 32-bit
// constants, the global variables and the entry point's interface.
class ModuleDeclarations {
public:
    struct Variable {
        std::uint32_t Id = 0;
        std::uint32_t PointerType = 0;
        std::uint32_t Storage = 0;
    };
    struct Scalar {
        bool Float = false;
        bool Signed = false;
        std::uint32_t Width = 0;
    };

    // Throws std::runtime_error for words that are not a SPIR-V module.
    static ModuleDeclarations Read(const std::vector<std::uint32_t>& words);

    // The first operand of the decoration on `id`, 0 for a decoration without one; null when `id`
    // does not carry it.
    const std::uint32_t* Decoration(std::uint32_t id, std::uint32_t decoration) const;

    // The type a pointer type points to, 0 for an unknown one.
    std::uint32_t Pointee(std::uint32_t pointerType) const;

    // For an array type: its element type, and its length (0 for a run-time array or a length
    // that is no 32-bit constant). Other types come back as they are, with length 1.
    std::pair<std::uint32_t, std::uint32_t> Element(std::uint32_t type) const;

    std::map<std::uint32_t, std::string> Names;
    std::map<std::uint32_t, Scalar> Scalars;        // integer and float types
    std::map<std::uint32_t, std::uint32_t> Vectors; // vector type -> component type
    std::vector<Variable> Variables;
    std::vector<std::uint32_t> Interface; // of the entry points, in order

private:
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> decorations_;
    std::map<std::uint32_t, std::uint32_t> pointees_;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> arrays_; // -> element, length id (0: none)
    std::map<std::uint32_t, std::uint32_t> constants_;
};

} // namespace E2e
