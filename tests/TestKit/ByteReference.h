#pragma once

#include <cstdint>

namespace TestKit {

// Reference results of the byte-level integer instructions, written from their rules rather than
// from the translator, for tests that check what a translated program computes.
class ByteReference {
public:
    // The byte permutation of c:a (bytes 0-3 from a, 4-7 from c). Mode 0 picks each result byte
    // by a selector nibble (bit 3: replicate the sign); modes 1-6 (F4E, B4E, RC8, ECL, ECR, RC16)
    // pick them by the selector's low two bits.
    static std::uint32_t Permute(int mode, std::uint32_t a, std::uint32_t c, std::uint32_t selector);
};

} // namespace TestKit
