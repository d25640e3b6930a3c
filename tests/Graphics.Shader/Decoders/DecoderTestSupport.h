/*
 * Builds Maxwell instruction words and decodes them for the decoder tests. Tests compose words
 * from the constants and helpers below, placing branches by instruction index, which At turns into
 * a byte address. DecodeFixture then stores the code in its fake accessor, runs the decoder over
 * it and owns the arena scope that is active meanwhile. The helpers at the end reduce the
 * resulting blocks to addresses for comparison.
 */
#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/Decoder.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace DecoderTest {

using TestKit::MaxwellCode;

// The top 14 bits of an instruction word from a table key ("x" bits read as 0).
constexpr std::uint64_t Key(const char (&key)[15]) {
    // The array length of 15 is 14 key characters and the terminator, so a string literal of
    // another length does not compile.
    return MaxwellCode::KeyBits(std::string_view(key, 14));
}

constexpr std::uint64_t PT = 7ull << 16; // guard: always true
constexpr std::uint64_t CcT = 15;        // condition code: always
// The predicate number starts at bit 16 and bit 19 inverts it: Guard(0, true) is 0x80000 and
// Guard(7) equals PT. Numbers above 7 would run into the inversion bit.
constexpr std::uint64_t Guard(int predicate, bool inverted = false) {
    return (static_cast<std::uint64_t>(predicate) << 16) | (inverted ? 1ull << 19 : 0);
}

// These five words already contain PT and CcT in their low bits. Combining one with another guard
// by OR cannot clear them.
constexpr std::uint64_t Exit = 0xE30000000007000Full;
constexpr std::uint64_t Ret = 0xE32000000007000Full;
constexpr std::uint64_t Sync = 0xF0F800000007000Full;
constexpr std::uint64_t Brk = 0xE34000000007000Full;
constexpr std::uint64_t Cont = 0xE35000000007000Full;

constexpr std::uint64_t Mov(int rd, int rb) {
    // The register numbers are not masked, so one that is too large would change neighbouring
    // bits.
    return 0x5C98078000070000ull | (static_cast<std::uint64_t>(rb) << 20) | static_cast<std::uint64_t>(rd);
}

// A word whose 24-bit offset makes it target `to` when placed at `from`.
constexpr std::uint64_t Relative(std::uint64_t base, std::uint64_t from, std::uint64_t to) {
    // The offset counts from the next instruction, eight bytes on, and the mask turns a backward
    // jump into 24-bit two's complement. From 0x08 to 0x28 it is 0x18; from 0x18 back to 0x08 it
    // is -0x18, stored as 0xFFFFE8.
    return base | (((to - (from + 8)) & 0xFFFFFF) << 20);
}

// Holds the condition code but no guard, so that Bra can put in either PT or the caller's own.
constexpr std::uint64_t BraBase = 0xE240000000000000ull | CcT;
constexpr std::uint64_t CalBase = 0xE260000000000040ull;
constexpr std::uint64_t SsyBase = 0xE290000000000000ull;
constexpr std::uint64_t PbkBase = 0xE2A0000000000000ull;
constexpr std::uint64_t PcntBase = 0xE2B0000000000000ull;
constexpr std::uint64_t PretBase = 0xE270000000000000ull;

// Address of instruction i in code laid out by MaxwellCode.
inline std::uint64_t At(std::size_t index) {
    return MaxwellCode::AddressOf(index);
}

// The from index must be the slot where the word is really placed, since the offset is relative to
// it. A given guard replaces PT instead of being added to it.
inline std::uint64_t Bra(std::size_t from, std::size_t to, std::uint64_t guard = PT) {
    return Relative(BraBase | guard, At(from), At(to));
}
inline std::uint64_t Cal(std::size_t from, std::size_t to, std::uint64_t guard = 0) {
    return Relative(CalBase | guard, At(from), At(to));
}
inline std::uint64_t Ssy(std::size_t from, std::size_t to) {
    return Relative(SsyBase, At(from), At(to));
}
inline std::uint64_t Pbk(std::size_t from, std::size_t to) {
    return Relative(PbkBase, At(from), At(to));
}
inline std::uint64_t Pcnt(std::size_t from, std::size_t to) {
    return Relative(PcntBase, At(from), At(to));
}
inline std::uint64_t Pret(std::size_t from, std::size_t to) {
    return Relative(PretBase, At(from), At(to));
}

inline std::array<Shader::Translation::ImapPixelType, 32> NoImaps() {
    return {};
}

// One decoding: its arena, accessor and definitions.
class DecodeFixture {
public:
    explicit DecodeFixture(Shader::ShaderStage stage = Shader::ShaderStage::Compute) {
        if (stage == Shader::ShaderStage::Compute) {
            definitions.emplace(stage, 1, 1, 1);
        } else {
            // Other stages read the accessor's graphics state here, so a test that changes that
            // state afterwards should not count on the definitions following it.
            definitions.emplace(stage, accessor.GraphicsState, false, 0, Shader::OutputTopology{}, 0, NoImaps(), 0,
                                false, false, true, 0, std::nullopt);
        }
    }

    std::unique_ptr<Shader::Decoders::DecodedProgram> Decode(const MaxwellCode& code) {
        // The code has to be in the accessor before the decoder runs, as the decoder gets no other
        // source for it. A further call replaces the earlier program.
        accessor.Code = code.Build();
        return Shader::Decoders::Decoder::Decode(*definitions, accessor, 0);
    }

    std::unique_ptr<Shader::Decoders::DecodedProgram> Decode(const std::vector<std::uint8_t>& image,
                                                             std::uint64_t startAddress = 0) {
        accessor.Code = image;
        return Shader::Decoders::Decoder::Decode(*definitions, accessor, startAddress);
    }

    // The order of these members matters: scope is built on arena and, as members are destroyed in
    // reverse, ends before the arena goes away.
    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
    TestKit::FakeGpuAccessor accessor;
    std::optional<Shader::Translation::ShaderDefinitions> definitions;
};

// Start addresses of blocks, for compact comparisons.
inline std::vector<std::uint64_t> Addresses(const std::vector<Shader::Decoders::Block*>& blocks) {
    // Keeps the order of the input, so comparing the result checks the order of the blocks too.
    std::vector<std::uint64_t> addresses;
    for (const Shader::Decoders::Block* block : blocks) {
        addresses.push_back(block->Address());
    }
    return addresses;
}

inline std::vector<std::uint64_t> OpAddresses(const Shader::Decoders::Block* block) {
    std::vector<std::uint64_t> addresses;
    for (const Shader::Decoders::InstOp& op : block->OpCodes()) {
        addresses.push_back(op.Address);
    }
    return addresses;
}

// The block of the function that starts at the address.
inline Shader::Decoders::Block* BlockAt(const Shader::Decoders::DecodedFunction* function, std::uint64_t address) {
    for (Shader::Decoders::Block* block : function->Blocks()) {
        // Only a start address matches. An address inside a block gives null, so tests check the
        // result before using it where a block may be missing.
        if (block->Address() == address) {
            return block;
        }
    }
    return nullptr;
}

} // namespace DecoderTest
