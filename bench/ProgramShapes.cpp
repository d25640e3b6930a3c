#include "ProgramShapes.h"

#include "TestKit/MaxwellCode.h"

#include <functional>
#include <stdexcept>

namespace Bench {

namespace {

using TestKit::MaxwellCode;
using Word = MaxwellCode::Word;

// Registers: r0 thread id, r2 a copy of it, r1/r3 integer chains, r4/r5 float chains, r6 a
// limit read from constant buffer 1, r10/r11 loop counters.
constexpr std::uint64_t kPredicateTrue = 7;

std::uint64_t Reg3(std::uint64_t base, int rd, int ra, int rb) {
    return Word(base).Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb).Value();
}
std::uint64_t IAdd(int rd, int ra, int rb) { return Reg3(0x5c10000000070000, rd, ra, rb); }
std::uint64_t IAddImm(int rd, int ra, std::uint32_t imm) {
    return Word(0x3810000000070000).Set(0, 8, rd).Set(8, 8, ra).Set(20, 19, imm).Value();
}
std::uint64_t Xor(int rd, int ra, int rb) { return Reg3(0x5c47040000070000, rd, ra, rb); }
std::uint64_t FAdd(int rd, int ra, int rb) { return Reg3(0x5c58000000070000, rd, ra, rb); }
std::uint64_t FMul(int rd, int ra, int rb) { return Reg3(0x5c68000000070000, rd, ra, rb); }
std::uint64_t Mov(int rd, int ra) { return Word(0x5c98078000070000).Set(0, 8, rd).Set(20, 8, ra).Value(); }
std::uint64_t MovImm(int rd, std::uint32_t imm) {
    return Word(0x010000000007f000).Set(0, 8, rd).Set(20, 32, imm).Value();
}
// ld b32 rd, c1[ra + offset]
std::uint64_t LdC1(int rd, int ra, std::uint32_t offset) {
    return Word(0xef94001000070000).Set(0, 8, rd).Set(8, 8, ra).Set(20, 16, offset).Value();
}
// isetp lt and p0, ra, rb
std::uint64_t ISetPLt(int ra, int rb) { return Word(0x5b63038000070007).Set(8, 8, ra).Set(20, 8, rb).Value(); }
// st b32 s[ra], rd
std::uint64_t StShared(int ra, int rd) { return Word(0xef5c000000070000).Set(0, 8, rd).Set(8, 8, ra).Value(); }
constexpr std::uint64_t kTidX = 0xf0c8000002170000;
constexpr std::uint64_t kExit = 0xe30000000007000f;

class Writer {
public:
    std::size_t Size() const { return code_.Instructions().size(); }
    void Add(std::uint64_t instruction) { code_.Add(instruction); }

    // A branch at the next slot to instruction index `target` (p0-guarded unless `always`).
    void Branch(std::size_t target, bool always = false) {
        std::int64_t here = MaxwellCode::AddressOf(Size());
        std::int64_t offset = static_cast<std::int64_t>(MaxwellCode::AddressOf(target)) - (here + 8);
        Word word(0xe24000000000000f);
        word.Set(16, 4, always ? kPredicateTrue : 0);
        word.Set(20, 24, static_cast<std::uint64_t>(offset));
        Add(word.Value());
    }

    void Prologue() {
        Add(kTidX);        // r0
        Add(Mov(2, 0));    // r2: every reader of r2 is re-pointed at r0
        Add(Mov(1, 0));
        Add(Mov(3, 0));
        Add(Mov(4, 0));
        Add(Mov(5, 0));
        Add(LdC1(6, 0, 0)); // r6 = c1[tid]: a limit no pass can fold
    }

    std::vector<std::uint8_t> Finish() {
        Add(Xor(1, 1, 3));
        Add(FAdd(4, 4, 5));
        Add(IAdd(1, 1, 4));
        Add(StShared(0, 1));
        Add(kExit);
        return code_.Build();
    }

private:
    MaxwellCode code_;
};

// Appends one arithmetic instruction of a mixed integer/float stream.
void Arithmetic(Writer& w, std::size_t i) {
    switch (i % 6) {
    case 0: w.Add(IAdd(1, 1, 0)); break;
    case 1: w.Add(FAdd(4, 4, 5)); break;
    case 2: w.Add(Xor(3, 3, 1)); break;
    case 3: w.Add(FMul(5, 5, 4)); break;
    case 4: w.Add(IAddImm(1, 1, static_cast<std::uint32_t>(i & 0x7ffff))); break;
    default: w.Add(IAdd(3, 3, 1)); break;
    }
}

using Shape = std::function<void(Writer&, std::size_t)>;

const std::vector<std::pair<std::string, Shape>>& Shapes() {
    static const std::vector<std::pair<std::string, Shape>> shapes = {
        {"straight", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 Arithmetic(w, i);
             }
         }},
        // isetp, a guarded forward branch and two instructions: one `if` per four.
        {"branchy", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 w.Add(ISetPLt(1, 6));
                 w.Branch(w.Size() + 3);
                 Arithmetic(w, 2 * i);
                 Arithmetic(w, 2 * i + 1);
             }
         }},
        // An outer loop around an inner loop of six instructions, repeated.
        {"loops", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 w.Add(MovImm(10, 0));
                 std::size_t outer = w.Size();
                 w.Add(MovImm(11, 0));
                 std::size_t inner = w.Size();
                 for (std::size_t k = 0; k < 6; k++) {
                     Arithmetic(w, i * 6 + k);
                 }
                 w.Add(IAddImm(11, 11, 1));
                 w.Add(ISetPLt(11, 6));
                 w.Branch(inner);
                 w.Add(IAddImm(10, 10, 1));
                 w.Add(ISetPLt(10, 6));
                 w.Branch(outer);
             }
         }},
        // Every instruction reads r2, a copy of the thread id.
        {"one-value", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 w.Add(i % 2 == 0 ? IAdd(1, 1, 2) : Xor(3, 3, 2));
             }
         }},
        // Each constant-buffer load's address comes from the load before it.
        {"cbuf-chain", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 w.Add(LdC1(1, 1, static_cast<std::uint32_t>((i * 4) & 0xfffc)));
                 w.Add(IAdd(3, 3, 1));
             }
         }},
        // Small blocks whose only assignment is guarded, so every join needs a phi.
        {"phis", [](Writer& w, std::size_t n) {
             for (std::size_t i = 0; w.Size() < n; i++) {
                 w.Add(ISetPLt(1, 6));
                 w.Branch(w.Size() + 2);
                 w.Add(i % 2 == 0 ? IAddImm(1, 1, 3) : IAdd(3, 3, 1));
             }
         }},
    };
    return shapes;
}

} // namespace

const std::vector<std::string>& ProgramShapes::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& shape : Shapes()) {
            all.push_back(shape.first);
        }
        return all;
    }();
    return names;
}

std::vector<std::uint8_t> ProgramShapes::Build(const std::string& shape, std::size_t instructions) {
    for (const auto& [name, body] : Shapes()) {
        if (name == shape) {
            Writer w;
            w.Prologue();
            body(w, instructions);
            return w.Finish();
        }
    }
    throw std::invalid_argument("unknown shape " + shape);
}

} // namespace Bench
