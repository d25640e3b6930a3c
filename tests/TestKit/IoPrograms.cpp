/*
 * Assembles small Maxwell shader programs word by word, each made of a stage header and a list of
 * instructions. The helpers at the top encode one instruction each by filling bit fields of a
 * fixed opcode word, and the public functions chain them in execution order and build the bytes
 * with the header of their stage. Registers carry the data from the loads to the stores, so the
 * register numbers and the order of the instructions have to agree within each program.
 */
#include "TestKit/IoPrograms.h"

#include "TestKit/MaxwellCode.h"

#include <array>

namespace TestKit {

namespace {

constexpr std::uint64_t RZ = 255;
constexpr std::uint64_t Exit = 0xE30000000007000Full;
// The bits of the float 4.0, since Mov32i takes a raw 32-bit pattern.
constexpr std::uint32_t FourF = 0x40800000u;

// Attribute load: destination, index register (RZ for a direct access), byte offset, per-patch
// flag, vertex register, component count.
std::uint64_t Ald(std::uint64_t rd, std::uint64_t ra, std::uint64_t offset, bool patch, std::uint64_t vertex,
                  std::uint64_t count) {
    // The two-bit count field holds count - 1, so `count` must be 1 to 4. Several components fill
    // consecutive registers from rd on: rd 4 with count 4 loads r4 to r7. `vertex` is a register
    // number too, so 0 means the vertex whose index is in r0, not vertex 0.
    return MaxwellCode::Word(0xEFD8000000070000ull)
        .Set(0, 8, rd)
        .Set(8, 8, ra)
        .Set(20, 11, offset)
        .SetBit(31, patch)
        .Set(39, 8, vertex)
        .Set(47, 2, count - 1)
        .Value();
}

// Attribute store: source, index register, byte offset, per-patch flag, component count.
std::uint64_t Ast(std::uint64_t rs, std::uint64_t ra, std::uint64_t offset, bool patch, std::uint64_t count) {
    // Has no vertex parameter: the field at bit 39 is fixed to RZ. The components come from
    // consecutive registers starting at rs.
    return MaxwellCode::Word(0xEFF0000000070000ull)
        .Set(0, 8, rs)
        .Set(8, 8, ra)
        .Set(20, 11, offset)
        .SetBit(31, patch)
        .Set(39, 8, RZ)
        .Set(47, 2, count - 1)
        .Value();
}

std::uint64_t Mov32i(std::uint64_t rd, std::uint32_t value) {
    return MaxwellCode::Word(0x010000000007F000ull).Set(0, 8, rd).Set(20, 32, value).Value();
}

// Register move (MOV rd, rs).
std::uint64_t Mov(std::uint64_t rd, std::uint64_t rs) {
    return MaxwellCode::Word(0x5C98078000070000ull).Set(0, 8, rd).Set(20, 8, rs).Value();
}

// The invocation id special register into rd.
std::uint64_t InvocationId(std::uint64_t rd) {
    return MaxwellCode::Word(0xF0C8000001170000ull).Set(0, 8, rd).Value();
}

// Words of a program header, as the shared test programs of each stage carry them.
std::array<std::uint32_t, 20> Header(std::initializer_list<std::pair<int, std::uint32_t>> words) {
    // Words that are not listed stay 0. Each index must be 0 to 19, as the array has 20 words.
    std::array<std::uint32_t, 20> header{};
    for (const auto& [index, value] : words) {
        header[static_cast<std::size_t>(index)] = value;
    }
    return header;
}

std::array<std::uint32_t, 20> VertexHeader() {
    return Header({{0, 0x00000461u}, {6, 0x000003FFu}, {13, 0x003FF000u}});
}

std::array<std::uint32_t, 20> ControlHeader() {
    // Three threads per input primitive (output vertices).
    return Header(
        {{0, 0x00000861u}, {1, 0x01000000u}, {2, 0x03000000u}, {5, 0xF0000000u}, {6, 0x0000000Fu}, {13, 0x000FF000u}});
}

std::array<std::uint32_t, 20> EvaluationHeader() {
    return Header({{0, 0x00000C61u}, {5, 0xF0000000u}, {10, 0x30000000u}, {13, 0x0001F000u}});
}

// Outer and inner tessellation levels of 4.0 from r12..r15.
void AddLevels(MaxwellCode& code) {
    // Overwrites r12 to r15 and nothing else, so values that a program loaded into r4 to r11 are
    // still there afterwards. The four outer levels fill offsets 0x000 to 0x00C and the two inner
    // ones 0x010 and 0x014, which is why per-patch value 0 starts at 0x018.
    code.Add(Mov32i(12, FourF)).Add(Mov(13, 12)).Add(Mov(14, 12)).Add(Mov(15, 12));
    code.Add(Ast(12, RZ, 0x000, true, 4)).Add(Ast(12, RZ, 0x010, true, 2));
}

} // namespace

std::vector<std::uint8_t> IoPrograms::IndexedVertex() {
    MaxwellCode code;
    // An index register holds a full byte offset, and each attribute takes 16 bytes from 0x80 on.
    // Attribute 1 is at 0x90, so its z is at 0x98; attribute 2 is at 0xA0, so its y is at 0xA4. r0
    // serves both as input offset and as output offset.
    code.Add(Mov32i(0, 0x80)) // attribute 0
        .Add(Mov32i(1, 0x90)) // attribute 1
        .Add(Ald(4, 0, 0, false, RZ, 4))
        .Add(Ald(8, 1, 0, false, RZ, 4))
        .Add(Ast(4, RZ, 0x70, false, 4)) // position
        .Add(Ast(8, 0, 0, false, 4))     // out attribute 0
        .Add(Mov32i(2, 0x98))            // attribute 1, component z
        .Add(Mov32i(3, 0xA4))            // attribute 2, component y
        .Add(Ald(12, 2, 0, false, RZ, 1))
        .Add(Ast(12, 3, 0, false, 1))
        .Add(Exit);
    return code.Build(VertexHeader());
}

std::vector<std::uint8_t> IoPrograms::IndexedTessellationControl() {
    MaxwellCode code;
    // r0 receives the invocation id first because both loads below name it as their vertex
    // register, which makes each invocation read its own vertex. The per-patch store near the end
    // still finds position x in r4.
    code.Add(InvocationId(0))
        .Add(Mov32i(1, 0x80))
        .Add(Ald(4, RZ, 0x70, false, 0, 4))
        .Add(Ald(8, 1, 0, false, 0, 4))
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ast(8, 1, 0, false, 4));
    AddLevels(code);
    code.Add(Ast(4, RZ, 0x018, true, 1)) // per-patch 0
        .Add(Exit);
    return code.Build(ControlHeader());
}

std::vector<std::uint8_t> IoPrograms::IndexedTessellationEvaluation() {
    MaxwellCode code;
    // r20 and r21 hold the vertex numbers 0 and 1, while r0 and r1 hold attribute offsets, so each
    // load takes both its vertex and its attribute from registers.
    code.Add(Mov32i(20, 0))
        .Add(Mov32i(21, 1))
        .Add(Mov32i(0, 0x80))
        .Add(Mov32i(1, 0x90))
        .Add(Ald(4, 0, 0, false, 20, 4))
        .Add(Ald(8, 1, 0, false, 21, 4))
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ast(8, 0, 0, false, 4))
        .Add(Exit);
    return code.Build(EvaluationHeader());
}

std::vector<std::uint8_t> IoPrograms::ExtremeTessellationControl() {
    MaxwellCode code;
    // Attribute 31 is at 0x80 + 16 * 31 = 0x270 and per-patch value 29 at 0x018 + 16 * 29 = 0x1E8.
    // Per-patch 0 is stored from r12, which holds 4.0 only once AddLevels has run.
    code.Add(InvocationId(0))
        .Add(Ald(4, RZ, 0x70, false, 0, 4))
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ast(4, RZ, 0x270, false, 4)); // attribute 31
    AddLevels(code);
    code.Add(Ast(12, RZ, 0x018, true, 1)) // per-patch 0
        .Add(Ast(4, RZ, 0x1E8, true, 1))  // per-patch 29
        .Add(Exit);
    return code.Build(ControlHeader());
}

std::vector<std::uint8_t> IoPrograms::PatchTessellationControl(std::uint32_t perVertexLocation,
                                                               std::uint32_t perPatchIndex) {
    MaxwellCode code;
    // Both parameters become byte offsets without a range check: location 31 gives 0x270 and index
    // 30 gives 0x1F8. The per-patch store must follow AddLevels, which puts 4.0 in r12.
    code.Add(InvocationId(0))
        .Add(Ald(4, RZ, 0x70, false, 0, 4))
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ast(4, RZ, 0x80 + 16 * perVertexLocation, false, 4));
    AddLevels(code);
    code.Add(Ast(12, RZ, 0x018 + 16 * perPatchIndex, true, 1)).Add(Exit);
    return code.Build(ControlHeader());
}

std::vector<std::uint8_t> IoPrograms::ClipDistanceTessellationControl() {
    MaxwellCode code;
    // Clip distances are 4 bytes apart, so the two-component store at 0x2C4 puts r4 (position x)
    // in distance 1 and r5 (position y) in distance 2.
    code.Add(InvocationId(0))
        .Add(Ald(4, RZ, 0x70, false, 0, 4))
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ast(4, RZ, 0x2C4, false, 2)); // clip distances 1 and 2
    AddLevels(code);
    code.Add(Exit);
    return code.Build(ControlHeader());
}

std::vector<std::uint8_t> IoPrograms::ExtremeTessellationEvaluation() {
    MaxwellCode code;
    // The per-patch loads pass RZ as vertex register, as they belong to no vertex. They go to the
    // neighbours r8 and r9 so that one two-component store can write both to output attribute 0.
    code.Add(Mov32i(20, 0))
        .Add(Ald(4, RZ, 0x270, false, 20, 4)) // attribute 31 of vertex 0
        .Add(Ast(4, RZ, 0x70, false, 4))
        .Add(Ald(8, RZ, 0x018, true, RZ, 1))
        .Add(Ald(9, RZ, 0x1E8, true, RZ, 1))
        .Add(Ast(8, RZ, 0x80, false, 2))
        .Add(Exit);
    return code.Build(EvaluationHeader());
}

} // namespace TestKit
