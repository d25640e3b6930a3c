#pragma once

#include "FlowMemoryHarness.h"

#include <cstdint>

// Instruction words of the flow-control and memory instructions, with their fields, for test
// programs. Register and size arguments go straight into their bit fields.
namespace FlowMemoryTest {

constexpr int Always = 15;

// Flow-control words; the condition code is "always" unless given.
inline Word Bra(std::size_t from, std::size_t to, int ccc = Always) {
    return Targeting(Inst("111000100100xx").Set(0, 5, ccc), from, to);
}

inline Word Push(const char* pattern, std::size_t from, std::size_t to) {
    return Targeting(Inst(pattern), from, to);
}

inline Word Ssy(std::size_t from, std::size_t to) {
    return Push("111000101001xx", from, to);
}

inline Word Pbk(std::size_t from, std::size_t to) {
    return Push("111000101010xx", from, to);
}

inline Word Pcnt(std::size_t from, std::size_t to) {
    return Push("111000101011xx", from, to);
}

inline Word Pret(std::size_t from, std::size_t to) {
    return Push("111000100111xx", from, to);
}

inline Word Sync() {
    return Inst("1111000011111x").Set(0, 5, Always);
}

inline Word Brk() {
    return Inst("111000110100xx").Set(0, 5, Always);
}

inline Word Cont() {
    return Inst("111000110101xx").Set(0, 5, Always);
}

inline Word ExitIf(int ccc) {
    return Inst("111000110000xx").Set(0, 5, ccc);
}

inline Word Kil() {
    return Inst("111000110011xx").Set(0, 5, Always);
}

inline Word Ret() {
    return Inst("111000110010xx").Set(0, 5, Always);
}

inline Word Cal(std::size_t from, std::size_t to) {
    // The assembler leaves the guard field of CAL at 0, which lets the caller's code go on.
    return Targeting(Inst("111000100110xx").Set(16, 4, 0), from, to);
}

// IADD32I rd, ra, value.
inline Word Iadd32i(int rd, int ra, std::uint32_t value) {
    return Inst("0001110xxxxxxx").Set(0, 8, rd).Set(8, 8, ra).Set(20, 32, value);
}

// ISETP.GE (signed) pd, ra, value with PT.
inline Word IsetpGe(int pd, int ra, std::uint32_t value) {
    return Inst("0011011x0110xx")
        .Set(0, 3, 7)
        .Set(3, 3, pd)
        .Set(8, 8, ra)
        .Set(20, 19, value)
        .Set(39, 3, 7)
        .SetBit(48, true)
        .Set(49, 3, 6);
}

// PSETP pd = pa XOR PT (a toggle of pa), AND PT.
inline Word TogglePredicate(int pd, int pa) {
    return Inst("0101000010010x").Set(0, 3, 7).Set(3, 3, pd).Set(12, 3, pa).Set(24, 2, 2).Set(29, 3, 7).Set(39, 3, 7);
}

enum Size { U8 = 0, S8 = 1, U16 = 2, S16 = 3, B32 = 4, B64 = 5, B128 = 6, Size7 = 7 };

inline Word Ldc(int rd, int ra, std::int32_t offset, int slot, int size, int mode = 0) {
    return Inst("1110111110010x")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 16, static_cast<std::uint32_t>(offset))
        .Set(36, 5, slot)
        .Set(44, 2, mode)
        .Set(48, 3, size);
}

inline Word LoadStore(const char* pattern, int rd, int ra, std::int32_t offset, int size) {
    return Inst(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 24, static_cast<std::uint32_t>(offset)).Set(48, 3, size);
}

inline Word Ldl(int rd, int ra, std::int32_t offset, int size) {
    return LoadStore("1110111101000x", rd, ra, offset, size);
}

inline Word Stl(int rd, int ra, std::int32_t offset, int size) {
    return LoadStore("1110111101010x", rd, ra, offset, size);
}

inline Word Lds(int rd, int ra, std::int32_t offset, int size) {
    return LoadStore("1110111101001x", rd, ra, offset, size);
}

inline Word Sts(int rd, int ra, std::int32_t offset, int size) {
    return LoadStore("1110111101011x", rd, ra, offset, size);
}

inline Word Ldg(int rd, int ra, std::int32_t offset, int size, bool e) {
    return LoadStore("1110111011010x", rd, ra, offset, size).SetBit(45, e);
}

inline Word Stg(int rd, int ra, std::int32_t offset, int size, bool e) {
    return LoadStore("1110111011011x", rd, ra, offset, size).SetBit(45, e);
}

inline Word Atom(int rd, int ra, int rb, std::uint32_t offset20, int size, int op, bool e) {
    return Inst("11101101xxxxxx")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 8, rb)
        .Set(28, 20, offset20)
        .SetBit(48, e)
        .Set(49, 3, size)
        .Set(52, 4, op);
}

inline Word Red(int rb, int ra, std::uint32_t offset20, int size, int op, bool e) {
    return Inst("1110101111111x")
        .Set(0, 8, rb)
        .Set(8, 8, ra)
        .Set(20, 3, size)
        .Set(23, 3, op)
        .Set(28, 20, offset20)
        .SetBit(48, e);
}

inline Word Atoms(int rd, int ra, int rb, std::uint32_t offset22, int sizeCode, int op) {
    return Inst("11101100xxxxxx")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 8, rb)
        .Set(28, 2, sizeCode)
        .Set(30, 22, offset22)
        .Set(52, 4, op);
}

// Generic LD and ST: a signed 32-bit offset, the 64-bit flag in bit 52 and the size in bits 53-55;
// the predicate operand (bits 58-60) is PT unless given.
inline Word Generic(const char* pattern, int rd, int ra, std::int32_t offset, int size, bool e, int pred) {
    return Inst(pattern)
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 32, static_cast<std::uint32_t>(offset))
        .SetBit(52, e)
        .Set(53, 3, size)
        .Set(58, 3, pred);
}
inline Word Ld(int rd, int ra, std::int32_t offset, int size, bool e, int pred = 7) {
    return Generic("100xxxxxxxxxxx", rd, ra, offset, size, e, pred);
}
inline Word St(int rd, int ra, std::int32_t offset, int size, bool e, int pred = 7) {
    return Generic("101xxxxxxxxxxx", rd, ra, offset, size, e, pred);
}
// ATOM.CAS: compare value in rb, new value in the next register; size bit 49 (1 = 64-bit).
inline Word AtomCas(int rd, int ra, int rb, std::uint32_t offset20, bool e, int size = 0) {
    return Inst("111011101111xx")
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 8, rb)
        .Set(28, 20, offset20)
        .SetBit(48, e)
        .Set(49, 1, size);
}
// ATOMS.CAS: a signed word offset in bits 30-51; size bit 52.
inline Word AtomsCas(int rd, int ra, int rb, std::uint32_t offset22, int size = 0) {
    return Inst("111011100xxxxx").Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb).Set(30, 22, offset22).Set(52, 1, size);
}
} // namespace FlowMemoryTest
