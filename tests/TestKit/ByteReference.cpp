#include "TestKit/ByteReference.h"

namespace TestKit {

std::uint32_t ByteReference::Permute(int mode, std::uint32_t a, std::uint32_t c, std::uint32_t selector) {
    // For each mode past the index mode and selector value, the source byte of result bytes 0 to 3.
    static const int Modes[6][4][4] = {
        {{0, 1, 2, 3}, {1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}}, // F4E
        {{0, 7, 6, 5}, {1, 0, 7, 6}, {2, 1, 0, 7}, {3, 2, 1, 0}}, // B4E
        {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}, // RC8
        {{0, 1, 2, 3}, {1, 1, 2, 3}, {2, 2, 2, 3}, {3, 3, 3, 3}}, // ECL
        {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 2, 2}, {0, 1, 2, 3}}, // ECR
        {{0, 1, 0, 1}, {2, 3, 2, 3}, {0, 1, 0, 1}, {2, 3, 2, 3}}, // RC16
    };
    const std::uint64_t pair = (std::uint64_t{c} << 32) | a;
    std::uint32_t result = 0;
    for (int i = 0; i < 4; i++) {
        std::uint32_t byte = 0;
        if (mode == 0) {
            const std::uint32_t nibble = (selector >> (4 * i)) & 0xF;
            byte = static_cast<std::uint32_t>(pair >> (8 * (nibble & 7))) & 0xFF;
            if ((nibble & 8) != 0) {
                byte = (byte & 0x80) != 0 ? 0xFF : 0;
            }
        } else {
            byte = static_cast<std::uint32_t>(pair >> (8 * Modes[mode - 1][selector & 3][i])) & 0xFF;
        }
        result |= byte << (8 * i);
    }
    return result;
}

} // namespace TestKit
