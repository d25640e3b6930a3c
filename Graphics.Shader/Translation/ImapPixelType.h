#pragma once

#include "Graphics.Shader/Translation/PixelImap.h"

#include <cstdint>

namespace Shader::Translation {

// The interpolation of the four components of one input attribute.
struct ImapPixelType {
    PixelImap X = PixelImap::None;
    PixelImap Y = PixelImap::None;
    PixelImap Z = PixelImap::None;
    PixelImap W = PixelImap::None;

    constexpr ImapPixelType() = default;
    constexpr ImapPixelType(PixelImap x, PixelImap y, PixelImap z, PixelImap w) : X(x), Y(y), Z(z), W(w) {}

    // From a program header byte: X in bits 0-1, Y in 2-3, Z in 4-5, W in 6-7.
    static constexpr ImapPixelType FromByte(std::uint8_t value) {
        return ImapPixelType(static_cast<PixelImap>(value & 3), static_cast<PixelImap>((value >> 2) & 3),
                             static_cast<PixelImap>((value >> 4) & 3), static_cast<PixelImap>((value >> 6) & 3));
    }

    // The first of X, Y, Z, W that is used, or None.
    constexpr PixelImap GetFirstUsedType() const {
        if (X != PixelImap::None) {
            return X;
        }
        if (Y != PixelImap::None) {
            return Y;
        }
        if (Z != PixelImap::None) {
            return Z;
        }
        return W;
    }

    friend constexpr bool operator==(const ImapPixelType&, const ImapPixelType&) = default;
};

} // namespace Shader::Translation
