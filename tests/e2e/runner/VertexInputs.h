#pragma once

#include <cstdint>
#include <vector>

namespace E2e {

// The input locations a vertex module consumes, read from its words: every location of every
// Input variable of its entry point's interface (an array spans one location per element), with
// the numeric type the module reads there. A draw must describe each of them with a vertex
// attribute of a format of that type.
class VertexInputs {
public:
    enum class Kind { Float, SignedInt, UnsignedInt };

    struct Input {
        std::uint32_t Location = 0;
        Kind Type = Kind::Float;
    };

    // By location, each once. Throws std::runtime_error for words that are not a SPIR-V module and
    // for inputs that are not 32-bit scalars or vectors, or arrays of them.
    static std::vector<Input> Read(const std::vector<std::uint32_t>& words);
};

} // namespace E2e
