/*
 * Decodes the program header found at the start of a shader's code into typed fields. The
 * constructor does all the work in one pass: it fetches the header, splits it into 32-bit words,
 * then cuts each field out by bit position. It throws if the header is cut short or names an
 * unknown stage, so no partly decoded object results.
 */
#include "Graphics.Shader/Translation/ShaderHeader.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"

#include <span>

namespace Shader::Translation {

namespace {

// The width has to stay below 32, since shifting a 32-bit value by 32 is undefined. The result is
// unsigned in effect: a 4-bit field gives 0 to 15.
constexpr std::int32_t Field(std::uint32_t word, int lsb, int width) {
    return static_cast<std::int32_t>((word >> lsb) & ((1u << width) - 1u));
}

constexpr bool Bit(std::uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

} // namespace

ShaderHeader::ShaderHeader(IGpuAccessor& accessor, std::uint64_t address) {
    std::span<const std::uint64_t> code = accessor.GetCode(address, Size);
    constexpr std::size_t WordCount = Size / 4;
    // Each code element carries two header words; the check keeps the loop below from reading past
    // a short span.
    if (code.size() * 2 < WordCount) {
        throw Common::IndexOutOfRangeException();
    }

    std::array<std::uint32_t, WordCount> w{};
    for (std::size_t i = 0; i < WordCount; i++) {
        std::uint64_t pair = code[i / 2];
        // Even words are the low half of an element and odd words the high half, so w[3] is the
        // upper half of code[1].
        w[i] = static_cast<std::uint32_t>((i & 1) == 0 ? pair : pair >> 32);
    }

    sphType_ = Field(w[0], 0, 5);
    version_ = Field(w[0], 5, 5);
    std::int32_t stage = Field(w[0], 10, 4);
    // Stage 0 is accepted as Vertex, before the range check.
    if (stage == 0) {
        stage = static_cast<std::int32_t>(ShaderStage::Vertex);
    }
    // Every later step indexes per-stage tables; an unknown stage must not get that far.
    if (stage >= static_cast<std::int32_t>(ShaderStage::Count)) {
        throw Common::InvalidOperationException("Invalid shader stage " + Common::StringFormat::Dec(stage) +
                                                " in the program header.");
    }
    stage_ = static_cast<ShaderStage>(stage);
    mrtEnable_ = Bit(w[0], 14);
    killsPixels_ = Bit(w[0], 15);
    doesGlobalStore_ = Bit(w[0], 16);
    sassVersion_ = Field(w[0], 17, 4);
    gpPassthrough_ = Bit(w[0], 24);
    doesLoadOrStore_ = Bit(w[0], 26);
    doesFp64_ = Bit(w[0], 27);
    streamOutMask_ = Field(w[0], 28, 4);

    shaderLocalMemoryLowSize_ = Field(w[1], 0, 24);
    perPatchAttributeCount_ = Field(w[1], 24, 8);
    shaderLocalMemoryHighSize_ = Field(w[2], 0, 24);
    threadsPerInputPrimitive_ = Field(w[2], 24, 8);
    shaderLocalMemoryCrsSize_ = Field(w[3], 0, 24);
    outputTopology_ = static_cast<Shader::OutputTopology>(Field(w[3], 24, 4));
    // A count of 0 passes through here unchanged; ShaderDefinitions::CheckVertexCounts is what
    // rejects it for geometry programs.
    maxOutputVertexCount_ = Field(w[4], 0, 12);
    storeReqStart_ = Field(w[4], 12, 8);
    storeReqEnd_ = Field(w[4], 24, 8);

    for (std::size_t i = 0; i < imapTypes_.size(); i++) {
        // Four one-byte entries share a word, lowest byte first: entry 5 is bits 8 to 15 of w[7].
        std::uint32_t word = w[6 + i / 4];
        imapTypes_[i] = ImapPixelType::FromByte(static_cast<std::uint8_t>(word >> ((i % 4) * 8)));
    }

    // Takes the whole word, which Field cannot do, so with bit 31 set the stored value is
    // negative.
    omapTargets_ = static_cast<std::int32_t>(w[18]);
    omapSampleMask_ = Bit(w[19], 0);
    omapDepth_ = Bit(w[19], 1);
}

} // namespace Shader::Translation
