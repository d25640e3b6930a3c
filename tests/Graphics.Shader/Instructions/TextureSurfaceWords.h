/*
 * Builds the 64-bit words of texture and surface instructions from an opcode pattern and bit
 * fields, and emits one of them in a test program. Regs places the three common registers;
 * TexCommon, Scalar and Surface add the fields their families share, and the function of each
 * instruction sets the rest. Bound and bindless forms often put the same setting at different
 * bits, because the bindless ones have no immediate handle. Emitted then runs a word followed by
 * EXIT and returns the text of what it produced.
 */
#pragma once

#include "FlowMemoryHarness.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Instruction words of the texture and surface instructions for test programs, and the emitted
// operations of a one-instruction program. Register, mask and mode arguments go straight into
// their bit fields; unnamed fields stay 0.
namespace TextureTest {

using FlowMemoryTest::Inst;
using FlowMemoryTest::Program;
using FlowMemoryTest::Word;
using Strings = std::vector<std::string>;

// The highest value of an 8-bit register field. It reads as zero and drops what is written to it,
// so tests use it for a destination that is not wanted.
constexpr int RZ = 255;

// Dimensions (TexDim) and surface dimensions (SuDim).
enum Dim { D1 = 0, A1 = 1, D2 = 2, A2 = 3, D3 = 4, A3 = 5, Cube = 6, ACube = 7 };
// The numbering differs from Dim, where an odd value is the array form of the even one before it.
// Both enums convert to int silently, so passing D2 (2) to a surface function would encode SA1.
enum SuDim { S1 = 0, SBuffer = 1, SA1 = 2, S2 = 3, SA2 = 4, S3 = 5 };

// Rd takes bits 0 to 7, Ra 8 to 15 and Rb 20 to 27. Bits 16 to 19, the predicate, are not touched
// here.
inline Word Regs(Word word, int rd, int ra, int rb) {
    return word.Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(20, 8, static_cast<std::uint64_t>(rb));
}

// The fields TEX, TLD, TLD4, TMML and TXD share: dimension, component mask and handle.
inline Word TexCommon(const char* pattern, int rd, int ra, int rb, int dim, int mask, int handle) {
    // Bit 35, between the mask and the handle, stays free; Tld and Txd use it for their offset
    // flag.
    return Regs(Inst(pattern), rd, ra, rb)
        .Set(28, 3, static_cast<std::uint64_t>(dim))
        .Set(31, 4, static_cast<std::uint64_t>(mask))
        .Set(36, 13, static_cast<std::uint64_t>(handle));
}

// The tests use these values of lod: 0 implicit level, 1 level zero, 2 and 6 a bias, 3 and 7 an
// explicit level. Mode 4 reads a register without using it.
inline Word Tex(int rd, int ra, int rb, int dim, int mask, int handle, int lod = 0, bool dc = false,
                bool aoffi = false) {
    return TexCommon("11000xxxxxxxxx", rd, ra, rb, dim, mask, handle)
        .Set(55, 3, static_cast<std::uint64_t>(lod))
        .SetBit(50, dc)
        .SetBit(54, aoffi);
}

inline Word TexB(int rd, int ra, int rb, int dim, int mask, int lod = 0, bool dc = false, bool aoffib = false) {
    // The pattern fixes bits 54 to 63, where Tex has its offset flag and level mode. They move to
    // bits 36 to 39, inside the handle field, so the handle is passed as 0.
    return TexCommon("1101111010xxxx", rd, ra, rb, dim, mask, 0)
        .SetBit(36, aoffib)
        .Set(37, 3, static_cast<std::uint64_t>(lod))
        .SetBit(50, dc);
}

inline Word Tld(int rd, int ra, int rb, int dim, int mask, int handle, bool lod = false, bool ms = false,
                bool toff = false) {
    // Without the level bit a 2D fetch reads level zero; a 1D fetch may turn out to be a buffer
    // fetch, depending on the host.
    return TexCommon("11011100xxxxxx", rd, ra, rb, dim, mask, handle).SetBit(35, toff).SetBit(50, ms).SetBit(55, lod);
}

inline Word TldB(int rd, int ra, int rb, int dim, int mask, bool lod = false) {
    // Has no parameters for multisample or offsets; a test that needs them sets bits 50 and 35 on
    // the returned word.
    return TexCommon("11011101xxxxxx", rd, ra, rb, dim, mask, 0).SetBit(55, lod);
}

// TEXS, TLDS and their half-float forms: second destination, write mask and target.
inline Word Scalar(const char* pattern, int rd, int rd2, int ra, int rb, int target, int writeMask, int handle) {
    // Rd2 takes bits 28 to 35, where TexCommon has dimension and mask. These forms have neither:
    // the target selects the texture type, and the meaning of the write mask depends on whether
    // rd2 is RZ. Mask 4 means x and y without a second destination, but x to w with one.
    return Regs(Inst(pattern), rd, ra, rb)
        .Set(28, 8, static_cast<std::uint64_t>(rd2))
        .Set(36, 13, static_cast<std::uint64_t>(handle))
        .Set(50, 3, static_cast<std::uint64_t>(writeMask))
        .Set(53, 4, static_cast<std::uint64_t>(target));
}

inline Word Texs(int rd, int rd2, int ra, int rb, int target, int writeMask, int handle = 0x5A) {
    // The default handle 0x5A is the key that the accessor setups of the tests use.
    return Scalar("1101100xxxxxxx", rd, rd2, ra, rb, target, writeMask, handle);
}

inline Word TexsF16(int rd, int rd2, int ra, int rb, int target, int writeMask, int handle = 0x5A) {
    return Scalar("1101000xxxxxxx", rd, rd2, ra, rb, target, writeMask, handle);
}

inline Word Tlds(int rd, int rd2, int ra, int rb, int target, int writeMask, int handle = 0x5A) {
    return Scalar("1101101xxxxxxx", rd, rd2, ra, rb, target, writeMask, handle);
}

inline Word Tld4s(int rd, int rd2, int ra, int rb, int component, bool dc = false, bool aoffi = false, bool f16 = false,
                  int handle = 0x5A) {
    // Calls Regs directly because bits 51 to 53, part of the write mask and target in Scalar, hold
    // the offset flag and the gathered component here.
    return Regs(Inst(f16 ? "1101111110xxxx" : "1101111100xxxx"), rd, ra, rb)
        .Set(28, 8, static_cast<std::uint64_t>(rd2))
        .Set(36, 13, static_cast<std::uint64_t>(handle))
        .SetBit(50, dc)
        .SetBit(51, aoffi)
        .Set(52, 2, static_cast<std::uint64_t>(component));
}

// An offsetMode of 0 means no offsets, 1 a single packed offset and 2 four of them, one for each
// gathered texel.
inline Word Tld4(int rd, int ra, int rb, int dim, int mask, int handle, int component, int offsetMode = 0,
                 bool dc = false) {
    return TexCommon("110010xxxxxxxx", rd, ra, rb, dim, mask, handle)
        .SetBit(50, dc)
        .Set(54, 2, static_cast<std::uint64_t>(offsetMode))
        .Set(56, 2, static_cast<std::uint64_t>(component));
}

inline Word Tld4B(int rd, int ra, int rb, int dim, int mask, int component, int offsetMode = 0, bool dc = false) {
    // The fixed bits of the pattern reach down to bit 54 and cover the places Tld4 uses, so offset
    // mode and component move into the unused handle field.
    return TexCommon("1101111011xxxx", rd, ra, rb, dim, mask, 0)
        .Set(36, 2, static_cast<std::uint64_t>(offsetMode))
        .Set(38, 2, static_cast<std::uint64_t>(component))
        .SetBit(50, dc);
}

inline Word Tmml(int rd, int ra, int rb, int dim, int mask, int handle, bool bindless = false) {
    // The handle argument is ignored in the bindless form, whose handle is read from Rb.
    return TexCommon(bindless ? "1101111101100x" : "1101111101011x", rd, ra, rb, dim, mask, bindless ? 0 : handle);
}

inline Word Txd(int rd, int ra, int rb, int dim, int mask, int handle, bool toff = false, bool bindless = false) {
    // Unlike the other sampling forms, a bindless TXD reads its handle from Ra, which moves the
    // coordinates up by one register.
    return TexCommon(bindless ? "1101111001xxxx" : "110111100xxxxx", rd, ra, rb, dim, mask, bindless ? 0 : handle)
        .SetBit(35, toff);
}

inline Word Txq(int rd, int ra, int query, int mask, int handle, bool bindless = false) {
    // The query lies in bits 22 to 27, inside the Rb field, so rb has to be 0. The mask sits where
    // TexCommon puts it.
    return TexCommon(bindless ? "1101111101010x" : "1101111101001x", rd, ra, 0, 0, mask, bindless ? 0 : handle)
        .Set(22, 6, static_cast<std::uint64_t>(query));
}

// Surfaces. The component forms (SULD.P, SUST.P) take a component mask where the typed forms
// (.D) take a size and the byte-address bit.
inline Word Surface(const char* pattern, int rd, int ra, int dim, int handle, int rc) {
    // Rb is 0 because bits 20 to 27 carry the mask or size and the cache operation. A handle
    // register takes 8 bits from 39, an immediate handle 13 bits from 36. As r0 is a usable handle
    // register, "none" is -1 and the test is rc >= 0.
    return Regs(Inst(pattern), rd, ra, 0)
        .Set(33, 3, static_cast<std::uint64_t>(dim))
        .Set(rc >= 0 ? 39 : 36, rc >= 0 ? 8 : 13, static_cast<std::uint64_t>(rc >= 0 ? rc : handle));
}

// rc >= 0 selects the bindless form with that handle register.
inline Word SuldP(int rd, int ra, int dim, int mask, int handle, int rc = -1, int cacheOp = 0) {
    return Surface(rc >= 0 ? "1110101100000x" : "1110101100001x", rd, ra, dim, handle, rc)
        .Set(20, 4, static_cast<std::uint64_t>(mask))
        .Set(24, 2, static_cast<std::uint64_t>(cacheOp));
}

inline Word SuldD(int rd, int ra, int dim, int size, int handle, int rc = -1, bool ba = false, int cacheOp = 0) {
    // Size and byte-address bit together fill bits 20 to 23, the place of the component mask in
    // SuldP.
    return Surface(rc >= 0 ? "1110101100010x" : "1110101100011x", rd, ra, dim, handle, rc)
        .Set(20, 3, static_cast<std::uint64_t>(size))
        .SetBit(23, ba)
        .Set(24, 2, static_cast<std::uint64_t>(cacheOp));
}

inline Word SustP(int rd, int ra, int dim, int mask, int handle, int rc = -1, int cacheOp = 0) {
    return Surface(rc >= 0 ? "1110101100100x" : "1110101100101x", rd, ra, dim, handle, rc)
        .Set(20, 4, static_cast<std::uint64_t>(mask))
        .Set(24, 2, static_cast<std::uint64_t>(cacheOp));
}

inline Word SustD(int rd, int ra, int dim, int size, int handle, int rc = -1, bool ba = false, int cacheOp = 0) {
    return Surface(rc >= 0 ? "1110101100110x" : "1110101100111x", rd, ra, dim, handle, rc)
        .Set(20, 3, static_cast<std::uint64_t>(size))
        .SetBit(23, ba)
        .Set(24, 2, static_cast<std::uint64_t>(cacheOp));
}

inline Word Sured(int rd, int ra, int dim, int op, int size, int handle, int rc = -1, bool ba = false) {
    // The operation takes three bits from 24, where loads and stores have their cache operation.
    return Surface(rc >= 0 ? "1110101101010x" : "1110101101011x", rd, ra, dim, handle, rc)
        .Set(20, 3, static_cast<std::uint64_t>(size))
        .SetBit(23, ba)
        .Set(24, 3, static_cast<std::uint64_t>(op));
}

// SUATOM and SUATOM.CAS, bound (handle, size at 51) or bindless (rc, size at 36).
inline Word Suatom(int rd, int ra, int rb, int dim, int op, int size, int handle, int rc = -1, bool ba = false,
                   bool cas = false) {
    const char* pattern =
        cas ? (rc >= 0 ? "1110101011010x" : "1110101x1xxxxx") : (rc >= 0 ? "1110101001110x" : "11101010x0xxxx");
    Word word = Regs(Inst(pattern), rd, ra, rb).SetBit(28, ba).Set(33, 3, static_cast<std::uint64_t>(dim));
    if (cas && rc < 0) {
        // Bits 56 and 54 keep the word clear of the plain and second bindless encodings.
        word.SetBit(56, true).SetBit(54, true);
    }
    // Compare-and-swap has no operation to select, so its op argument is ignored. Set changes the
    // word in place, which is why its result can be dropped here.
    if (!cas) {
        word.Set(29, 4, static_cast<std::uint64_t>(op));
    }
    if (rc >= 0) {
        // In the bindless form the size moves to bit 36, the start of the immediate handle in the
        // bound one.
        return word.Set(36, 3, static_cast<std::uint64_t>(size)).Set(39, 8, static_cast<std::uint64_t>(rc));
    }
    return word.Set(36, 13, static_cast<std::uint64_t>(handle)).Set(51, 3, static_cast<std::uint64_t>(size));
}

// The operations one instruction emits: the program's lines without the entry label and the
// final return.
inline Strings Emitted(Program& program, Word word) {
    // The program belongs to the caller, who sets its stage and accessor before this call and can
    // inspect the questions and log afterwards.
    program.Emit({word, FlowMemoryTest::Exit()});
    Strings lines = program.Lines();
    // Erasing from an empty vector is undefined, hence the check.
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    // Checked again because the label may have been the only line. Another last line is kept, so
    // it shows up in the comparison.
    if (!lines.empty() && lines.back() == "Return") {
        lines.pop_back();
    }
    return lines;
}

} // namespace TextureTest
