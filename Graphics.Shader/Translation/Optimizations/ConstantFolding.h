#pragma once

#include <cstdint>

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Evaluates an operation whose sources are all constants and turns it into a copy of the
// result; a constant-buffer load at constant indices becomes the constant-buffer word itself.
// Values are bit patterns: integer rows wrap modulo 2^32, FP32 rows use binary32 arithmetic.
class ConstantFolding {
public:
    static void RunPass(ResourceManager& resourceManager, IR::Operation* operation);

    // The folds whose meaning needs more than one expression; public for their tests.
    static std::uint32_t BitfieldExtractU32(std::uint32_t value, std::uint32_t offset, std::uint32_t length);
    static std::uint32_t BitfieldExtractS32(std::uint32_t value, std::uint32_t offset, std::uint32_t length);
    static std::uint32_t BitCount(std::uint32_t value);
    // The binary16 value in the selected half, as binary32 bits.
    static std::uint32_t UnpackHalf2x16(std::uint32_t value, std::int32_t index);
    static std::uint32_t HalfToFloatBits(std::uint16_t half);

    // Largest word offset of a constant buffer (64 KiB of 32-bit words).
    static constexpr std::int32_t MaxCbufWordOffset = 16383;

private:
    static bool AreAllSourcesConstant(IR::Operation* operation);
    static void EvaluateConstantBufferLoad(ResourceManager& resourceManager, IR::Operation* operation);
};

} // namespace Shader::Translation::Optimizations
