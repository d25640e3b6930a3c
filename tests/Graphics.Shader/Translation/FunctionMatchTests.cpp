/*
 * Assembles small Maxwell programs word by word, decodes them, and checks which functions
 * FunctionMatch recognizes as interlock helpers. The encoders build single instructions, Assembler
 * resolves calls and branches between labelled functions, and the Emit functions write the helper
 * bodies. RunOn joins these steps: a Layout selects the variant, Program lays it out, Decoded
 * decodes it, and the kinds after RunPass are returned. The helpers share fixed registers, so many
 * tests change one register and expect the match to fail. The last tests look at the matcher's
 * trees and single-node comparison directly.
 */
#include "Graphics.Shader/Translation/FunctionMatch.h"

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/Decoder.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Shader::Decoders::DecodedFunction;
using Shader::Decoders::DecodedFunctionKind;
using Shader::Decoders::DecodedProgram;
using Shader::Decoders::InstName;
using Shader::Translation::FunctionMatch;
using TestKit::MaxwellCode;
using U64 = std::uint64_t;

// The array parameter accepts only literals of 14 characters plus the terminator, so a pattern of
// the wrong length fails to compile. The terminator is left out of the view.
constexpr U64 Key(const char (&key)[15]) {
    return MaxwellCode::KeyBits(std::string_view(key, 14));
}

constexpr U64 RZ = 255;
// Predicate 7 in the guard field means the instruction runs unconditionally.
constexpr U64 PT = 7ull << 16;
// The predicate number goes in bits 16 to 18 and the inversion in bit 19, so Guard(1, true) is
// 0x90000, that is !P1.
constexpr U64 Guard(U64 predicate, bool inverted = false) {
    return (predicate << 16) | (inverted ? 1ull << 19 : 0);
}
// The old guard has to be cleared first: the unconditional encodings hold 7 there, and combining 7
// with predicate 1 by OR would leave 7.
constexpr U64 WithGuard(U64 word, U64 guard) {
    return (word & ~(0xFull << 16)) | guard;
}

// Encodings of the forms the interlock helpers use.
constexpr U64 S2r(U64 rd, U64 sr) {
    return 0xF0C8000000070000ull | (sr << 20) | rd;
}
// As in most of these encoders, the destination is at bit 0, the first source at bit 8 and the
// second at bit 20. The 7 in the base constant is the unconditional guard. Arguments are not
// masked, so an oversized one would spill into the neighbouring field.
constexpr U64 Lop32iAnd(U64 rd, U64 ra, U64 imm) {
    return 0x0400000000070000ull | (imm << 20) | (ra << 8) | rd;
}
// Computes (ra << shift) + rb. With cc set, the carry is recorded for a later add that takes it
// in.
constexpr U64 IscaddR(U64 rd, U64 ra, U64 rb, U64 shift, bool cc = false) {
    return 0x5C18000000070000ull | (shift << 39) | (cc ? 1ull << 47 : 0) | (rb << 20) | (ra << 8) | rd;
}
// The second operand comes from a constant buffer and is addressed in words, so offset 404 is byte
// 1616.
constexpr U64 IscaddC(U64 rd, U64 ra, U64 slot, U64 wordOffset, U64 shift, bool cc) {
    return 0x4C18000000070000ull | (shift << 39) | (cc ? 1ull << 47 : 0) | (slot << 34) | (wordOffset << 20) |
           (ra << 8) | rd;
}
constexpr U64 ShrU32W(U64 rd, U64 ra, U64 imm) {
    return 0x3828000000070000ull | (1ull << 39) | (imm << 20) | (ra << 8) | rd;
}
constexpr U64 Iadd32i(U64 rd, U64 ra, U64 imm) {
    return 0x1C00000000070000ull | (imm << 20) | (ra << 8) | rd;
}
// With x set, the carry of the preceding cc instruction is added, which forms the high half of a
// 64-bit sum.
constexpr U64 IaddC(U64 rd, U64 ra, U64 slot, U64 wordOffset, bool x) {
    return 0x4C10000000070000ull | (x ? 1ull << 43 : 0) | (slot << 34) | (wordOffset << 20) | (ra << 8) | rd;
}
constexpr U64 BfiI(U64 rd, U64 ra, U64 imm, U64 rc) {
    return Key("0011011x11110x") | PT | (rc << 39) | (imm << 20) | (ra << 8) | rd;
}
constexpr U64 LopR(U64 rd, U64 ra, U64 rb, bool negB, U64 logicOp) {
    return 0x5C40000000070000ull | (7ull << 48) | (logicOp << 41) | (negB ? 1ull << 40 : 0) | (rb << 20) | (ra << 8) |
           rd;
}
// The two extra 7s put the always-true predicate in the unused second destination and in the
// combining source, so pd holds the plain comparison result.
constexpr U64 IsetpU32(U64 pd, U64 ra, U64 rb, U64 comparison) {
    return 0x5B60000000070000ull | (comparison << 49) | (7ull << 39) | (rb << 20) | (ra << 8) | (pd << 3) | 7;
}
constexpr U64 Vote(U64 rd, U64 mode, U64 ps) {
    return Key("0101000011011x") | PT | (mode << 48) | (7ull << 45) | (ps << 39) | rd;
}
constexpr U64 FloU32(U64 rd, U64 rb) {
    return 0x5C30000000070000ull | (rb << 20) | rd;
}
constexpr U64 Popc(U64 rd, U64 rb) {
    return Key("0101110000001x") | PT | (rb << 20) | rd;
}
// Multiplies 16-bit halves: hiloA and hiloB select the upper half of each factor. A full 32-bit
// product takes three of these, as in EmitEnd.
constexpr U64 Xmad(U64 rd, U64 ra, U64 rb, U64 rc, U64 cop, bool psl, bool mrg, bool hiloA, bool hiloB) {
    return Key("0101101100xxxx") | PT | (cop << 50) | (hiloA ? 1ull << 53 : 0) | (mrg ? 1ull << 37 : 0) |
           (psl ? 1ull << 36 : 0) | (hiloB ? 1ull << 35 : 0) | (rc << 39) | (rb << 20) | (ra << 8) | rd;
}
constexpr U64 Membar(U64 level) {
    return Key("1110111110011x") | PT | (level << 8);
}
// The extended form takes a 64-bit address from ra and the register after it, so LdgE(8, 4) loads
// R8 through R4:R5.
constexpr U64 LdgE(U64 rd, U64 ra, U64 cacheOp = 1, U64 size = 4) {
    return Key("1110111011010x") | PT | (size << 48) | (cacheOp << 46) | (1ull << 45) | (ra << 8) | rd;
}
// Unlike the other encoders, this takes its guard as an argument, because only one lane may
// perform the add. The value register sits in the low bits, where other instructions have their
// destination.
constexpr U64 RedEAdd(U64 ra, U64 rb2, U64 guard) {
    return Key("1110101111111x") | guard | (1ull << 48) | (ra << 8) | rb2;
}
constexpr U64 Ret = 0xE32000000007000Full;
constexpr U64 Exit = 0xE30000000007000Full;
// The guard field is zero here so that Branch can simply OR a guard into it.
constexpr U64 BraBase = 0xE24000000000000Full;
constexpr U64 CalBase = 0xE260000000000040ull; // guard field 0, as compilers leave it

constexpr U64 Eq = 2;
constexpr U64 Ne = 5;

// Lays out functions with symbolic branch and call targets.
class Assembler {
public:
    // Names the word that will be emitted next, so it must come before the code it marks. Targets
    // are looked up only in Build, which allows calls to functions placed later.
    void Label(const std::string& name) { labels_[name] = words_.size(); }
    void Emit(U64 word) { words_.push_back(word); }
    void Emit(std::initializer_list<U64> words) { words_.insert(words_.end(), words); }
    void Call(const std::string& target) { Relative(CalBase, target); }
    void Branch(const std::string& target, U64 guard) { Relative(BraBase | guard, target); }

    // Patches a copy, so the assembler itself is unchanged and can be built again. A target
    // without a label makes the lookup throw.
    MaxwellCode Build() const {
        std::vector<U64> words = words_;
        for (const auto& [index, target] : fixups_) {
            const U64 from = MaxwellCode::AddressOf(index);
            const U64 to = MaxwellCode::AddressOf(labels_.at(target));
            // The displacement counts from the instruction after the branch: a call at 0x08 to
            // 0x48 stores 0x38. For a backward branch the subtraction wraps, and the low 24 bits
            // carry the negative distance.
            words[index] = MaxwellCode::SetBits(words[index], 20, 24, to - (from + 8));
        }
        MaxwellCode code;
        for (U64 word : words) {
            code.Add(word);
        }
        return code;
    }

    U64 AddressOf(const std::string& name) const { return MaxwellCode::AddressOf(labels_.at(name)); }

private:
    void Relative(U64 base, const std::string& target) {
        // The index must be taken before the push, while the size still equals the position of the
        // word being added.
        fixups_.emplace_back(words_.size(), target);
        words_.push_back(base);
    }

    std::vector<U64> words_;
    std::map<std::string, std::size_t> labels_;
    std::vector<std::pair<std::size_t, std::string>> fixups_;
};

// Ticket address in R4:R5, increment in R7, ticket number in R6; the last-lane predicate is P1.
void EmitGetAddress(Assembler& a, U64 low = 4, U64 high = 5) {
    a.Label("address");
    // With R0 = 2 and R1 = 0x30405, R2 becomes (2 << 8) + 5 = 0x205 and the address is the 64-bit
    // constant plus 0x814. R6 is 3, and R7 is 0x400 + 0x200 = 0x600. The low add sets the carry
    // that the high add consumes, so no carry-changing instruction may come between them.
    a.Emit({S2r(0, 28), S2r(1, 15), Lop32iAnd(2, 0, 255), Lop32iAnd(3, 1, 255), IscaddR(2, 2, 3, 8),
            Lop32iAnd(3, 1, 0xFE00), IscaddC(low, 2, 0, 404, 2, true), ShrU32W(6, 1, 16), Iadd32i(7, 3, 512),
            IaddC(high, RZ, 0, 405, true), Ret});
}

// Gives the same results as EmitGetAddress through another instruction sequence: a bit-field
// insert joins the two low bytes in place of a mask and shift-add, and R8 holds the masked value.
void EmitGetAddressV2(Assembler& a) {
    a.Label("address");
    a.Emit({S2r(1, 15), S2r(0, 28), Lop32iAnd(3, 1, 255), BfiI(2, 0, 0x808, 3), Lop32iAnd(8, 1, 0xFE00),
            ShrU32W(6, 1, 16), Iadd32i(7, 8, 512), IscaddC(4, 2, 0, 404, 2, true), IaddC(5, RZ, 0, 405, true), Ret});
}

void EmitIsLastWarpThread(Assembler& a) {
    a.Label("lastlane");
    // The vote collects a mask of the lanes where P0 holds, FLO finds its highest set bit, and P1
    // becomes true in the lane with that number. For mask 0b0110 that is lane 2 only.
    a.Emit({S2r(0, 19), LopR(1, RZ, 0, true, 3), IsetpU32(0, 1, RZ, Ne), Vote(2, 1, 0), FloU32(3, 2), S2r(8, 0),
            IsetpU32(1, 3, 8, Eq), Ret});
}

// Lanes other than the last return at once. The last lane compares the upper 16 bits of the loaded
// word with its ticket, returns if they agree, and otherwise repeats the load until they do. The
// first check stands outside the loop, so the function holds two loads that differ only in order.
void EmitBegin(Assembler& a, U64 addressRegister = 4, U64 ticketRegister = 6) {
    a.Label("begin");
    a.Call("lastlane");
    a.Emit(WithGuard(Ret, Guard(1, true)));
    a.Emit({LdgE(8, addressRegister), ShrU32W(9, 8, 16), IsetpU32(0, 9, ticketRegister, Eq), WithGuard(Ret, Guard(0))});
    a.Label("spin");
    a.Emit({LdgE(8, addressRegister), ShrU32W(9, 8, 16), IsetpU32(0, 9, ticketRegister, Eq)});
    a.Branch("spin", Guard(0, true));
    a.Emit(Ret);
}

void EmitEnd(Assembler& a, U64 incrementRegister = 7) {
    a.Label("end");
    a.Call("lastlane");
    a.Emit(WithGuard(Ret, Guard(1, true)));
    a.Emit({Membar(3), S2r(8, 19), IsetpU32(0, 8, RZ, Ne), WithGuard(Ret, Guard(0))});
    // The three XMADs form the 32-bit product of the increment and the number of active lanes:
    // 0x200 with 4 lanes gives 0x800. P0 limits the atomic add to the highest active lane, so the
    // shared word advances once for the whole group.
    a.Emit({Vote(9, 0, 7), Popc(10, 9), FloU32(11, 9), S2r(12, 0), IsetpU32(0, 11, 12, Eq),
            Xmad(13, incrementRegister, 10, RZ, 0, false, true, false, true),
            Xmad(14, incrementRegister, 10, RZ, 0, false, false, false, false),
            Xmad(15, incrementRegister, 13, 14, 4, true, false, true, true), RedEAdd(4, 15, Guard(0)), Ret});
}

// The declaration order matters: the program is destroyed first, then the scope, then the arena.
// The code must be in the accessor before decoding starts, which is why the program is created in
// the constructor body.
struct Decoded {
    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
    TestKit::FakeGpuAccessor accessor;
    Shader::Translation::ShaderDefinitions definitions{Shader::ShaderStage::Compute, 1, 1, 1};
    std::unique_ptr<DecodedProgram> program;

    explicit Decoded(const Assembler& a) {
        accessor.Code = a.Build().Build();
        program = Shader::Decoders::Decoder::Decode(definitions, accessor, 0);
    }

    DecodedFunction* At(const Assembler& a, const std::string& label) const {
        return program->GetFunctionByAddress(a.AddressOf(label));
    }
};

// The defaults give a program whose helpers are all recognized; a test changes just the fields
// that should spoil or alter the match.
struct Layout {
    bool v2 = false;
    U64 beginAddressRegister = 4;
    U64 endIncrementRegister = 7;
    U64 addressLow = 4;
    U64 addressHigh = 5;
    bool mainCallsLastLane = false;
    bool withBegin = true;
    bool withEnd = true;
};

// The main function comes first because decoding starts at address 0. It calls the address
// function before begin and end, which read the registers it fills.
Assembler Program(const Layout& layout) {
    Assembler a;
    a.Call("address");
    if (layout.withBegin) {
        a.Call("begin");
    }
    if (layout.withEnd) {
        a.Call("end");
    }
    if (layout.mainCallsLastLane) {
        a.Call("lastlane");
    }
    a.Emit(Exit);
    if (layout.v2) {
        EmitGetAddressV2(a);
    } else {
        EmitGetAddress(a, layout.addressLow, layout.addressHigh);
    }
    EmitIsLastWarpThread(a);
    if (layout.withBegin) {
        EmitBegin(a, layout.beginAddressRegister);
    }
    if (layout.withEnd) {
        EmitEnd(a, layout.endIncrementRegister);
    }
    return a;
}

// For a layout without begin or end, the matching field is only value-initialized and says nothing
// about a match.
struct Kinds {
    DecodedFunctionKind address;
    DecodedFunctionKind lastLane;
    DecodedFunctionKind begin;
    DecodedFunctionKind end;
};

Kinds RunOn(const Layout& layout) {
    Assembler a = Program(layout);
    Decoded d(a);
    FunctionMatch::RunPass(*d.program);
    // Checked on every run, whatever the layout, since no pass result may reclassify the entry
    // function.
    EXPECT_EQ(d.program->MainFunction()->Kind(), DecodedFunctionKind::Emitted);
    // A label with no decoded function behind it counts as Emitted, which spares the callers a
    // null check.
    auto kindOf = [&](const char* label) {
        DecodedFunction* function = d.At(a, label);
        return function == nullptr ? DecodedFunctionKind::Emitted : function->Kind();
    };
    return Kinds{kindOf("address"), kindOf("lastlane"), layout.withBegin ? kindOf("begin") : DecodedFunctionKind{},
                 layout.withEnd ? kindOf("end") : DecodedFunctionKind{}};
}

// The last-lane function is dropped because its only two callers, begin and end, have both been
// recognized as helpers.
TEST(FunctionMatchTest, RecognizesTheInterlockHelpers) {
    for (bool v2 : {false, true}) {
        Layout layout;
        layout.v2 = v2;
        const Kinds kinds = RunOn(layout);
        EXPECT_EQ(kinds.address, DecodedFunctionKind::Dropped) << v2;
        EXPECT_EQ(kinds.begin, DecodedFunctionKind::FsiBeginHelper) << v2;
        EXPECT_EQ(kinds.end, DecodedFunctionKind::FsiEndHelper) << v2;
        EXPECT_EQ(kinds.lastLane, DecodedFunctionKind::Dropped) << v2;
    }
}

// The extra call from main is still emitted, so its target must stay even though begin and end no
// longer need it.
TEST(FunctionMatchTest, LastLaneFunctionCalledElsewhereStays) {
    Layout layout;
    layout.mainCallsLastLane = true;
    const Kinds kinds = RunOn(layout);
    EXPECT_EQ(kinds.begin, DecodedFunctionKind::FsiBeginHelper);
    EXPECT_EQ(kinds.end, DecodedFunctionKind::FsiEndHelper);
    EXPECT_EQ(kinds.lastLane, DecodedFunctionKind::Emitted);
}

// Begin and end are judged independently: a wrong register in one leaves the other recognized. One
// recognized helper is enough for the address function to be dropped.
TEST(FunctionMatchTest, HelperUsingAnotherRegisterThanTheAddressFunctionIsNotMarked) {
    {
        Layout layout;
        layout.beginAddressRegister = 5; // loads through the high half instead of R4
        const Kinds kinds = RunOn(layout);
        EXPECT_EQ(kinds.begin, DecodedFunctionKind::Emitted);
        EXPECT_EQ(kinds.end, DecodedFunctionKind::FsiEndHelper);
        // The begin function still calls it.
        EXPECT_EQ(kinds.lastLane, DecodedFunctionKind::Emitted);
        EXPECT_EQ(kinds.address, DecodedFunctionKind::Dropped);
    }
    {
        Layout layout;
        layout.endIncrementRegister = 6; // the ticket number instead of the increment
        const Kinds kinds = RunOn(layout);
        EXPECT_EQ(kinds.begin, DecodedFunctionKind::FsiBeginHelper);
        EXPECT_EQ(kinds.end, DecodedFunctionKind::Emitted);
    }
}

TEST(FunctionMatchTest, AddressFunctionStaysWhenNoBeginOrEndIsRecognized) {
    // Dropping it would remove its calls while the code reading R4 to R7 stays.
    {
        Layout layout;
        layout.withBegin = false;
        layout.withEnd = false;
        EXPECT_EQ(RunOn(layout).address, DecodedFunctionKind::Emitted);
    }
    {
        Layout layout;
        layout.beginAddressRegister = 5;
        layout.endIncrementRegister = 6;
        const Kinds kinds = RunOn(layout);
        EXPECT_EQ(kinds.address, DecodedFunctionKind::Emitted);
        EXPECT_EQ(kinds.begin, DecodedFunctionKind::Emitted);
        EXPECT_EQ(kinds.end, DecodedFunctionKind::Emitted);
    }
}

TEST(FunctionMatchTest, AddressFunctionWithImpossibleRegisterPairIsNotAccepted) {
    // Low register 254 would put the high half in the zero register; a high half that is not
    // low + 1 is no pair.
    for (auto [low, high] : {std::pair<U64, U64>{254, RZ}, std::pair<U64, U64>{4, 8}}) {
        Layout layout;
        layout.addressLow = low;
        layout.addressHigh = high;
        // Begin and end keep their default registers in both rows. In the second row begin even
        // reads the right low register, R4, so its rejection follows from the refused address
        // function and not from a mismatch of its own.
        const Kinds kinds = RunOn(layout);
        EXPECT_EQ(kinds.address, DecodedFunctionKind::Emitted) << low;
        EXPECT_EQ(kinds.begin, DecodedFunctionKind::Emitted) << low;
        EXPECT_EQ(kinds.end, DecodedFunctionKind::Emitted) << low;
        EXPECT_EQ(kinds.lastLane, DecodedFunctionKind::Emitted) << low;
    }
}

TEST(FunctionMatchTest, MainFunctionIsNeverClassified) {
    Assembler a;
    // The helper body is placed at address 0 with nothing calling it, so it becomes the main
    // function itself.
    EmitGetAddress(a);
    Decoded d(a);
    ASSERT_EQ(d.program->Functions().size(), 1u);
    FunctionMatch::RunPass(*d.program);
    EXPECT_EQ(d.program->MainFunction()->Kind(), DecodedFunctionKind::Emitted);
    // It has the shape, though.
    EXPECT_TRUE(FunctionMatch::Matches(FunctionMatch::PatternTrees::GetFsiGetAddress(),
                                       FunctionMatch::BuildTree(d.program->MainFunction()->Blocks()).Roots));
}

TEST(FunctionMatchTest, TreeLinksUsesToTheLatestDefinitionAndCountsLabels) {
    Layout layout;
    Assembler a = Program(layout);
    Decoded d(a);
    const FunctionMatch::Tree tree = FunctionMatch::BuildTree(d.At(a, "begin")->Blocks());
    // The roots are the call, the two conditional returns, the loop label, the branch and the
    // final return. Loads, shifts and compares feed other instructions and are reached through
    // Uses.
    ASSERT_EQ(tree.Roots.size(), 6u);

    // RET !P1: P1 is never written in the function.
    const auto& guard = tree.Roots[1]->Uses.at(0);
    EXPECT_EQ(guard.Node, nullptr);
    // An input from outside the function is encoded as -(number + 2), so P1 gives -3 and R4 gives
    // -6; -1 is kept for the zero register.
    EXPECT_EQ(guard.Index, -3);
    EXPECT_TRUE(guard.Inverted);

    // The loop label and the load after it.
    const FunctionMatch::TreeNode* label = tree.Roots[3];
    EXPECT_EQ(label->Type, FunctionMatch::TreeNodeType::Label);
    EXPECT_EQ(label->Order, 0);
    const FunctionMatch::TreeNode* branch = tree.Roots[4];
    ASSERT_EQ(branch->Uses.size(), 2u);
    EXPECT_EQ(branch->Uses[1].Node, label);
    const FunctionMatch::TreeNode* compare = branch->Uses[0].Node;
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(branch->Uses[0].Inverted);
    // Goes from the compare through the shift to the load. The same registers are also written
    // before the loop, so finding the load with Order 1 proves that the latest definition was
    // linked, not the first.
    const FunctionMatch::TreeNode* load = compare->Uses.at(2).Node->Uses.at(1).Node;
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Op.Name, InstName::Ldg);
    EXPECT_EQ(load->Order, 1);
    // The address register is an input from outside the function.
    EXPECT_EQ(load->Uses.at(1).Node, nullptr);
    EXPECT_EQ(load->Uses.at(1).Index, -(4 + 2));
}

TEST(FunctionMatchTest, OrderAndExternalRegistersMustAgree) {
    // The first load of the begin pattern: R3 (RET) <- N1 (ISETP) <- N3 (SHR) <- N5 (LDG, Order 0).
    const FunctionMatch::IPatternTreeNode* isetp = FunctionMatch::PatternTrees::GetFsiBeginPattern()[2]->Uses()[0].Node;
    const FunctionMatch::IPatternTreeNode* load = isetp->Uses()[2].Node->Uses()[1].Node;
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Order(), 0);

    // A hand-built copy of the load in begin: first use -1, second use R4 from outside. Each step
    // below changes one property and restores it before the next, so a failure points to one rule.
    FunctionMatch::TreeNode node;
    node.Op = Shader::Decoders::InstTable::GetOp(8, LdgE(8, 4));
    node.Uses = {FunctionMatch::TreeNodeUse{nullptr, -1, false}, FunctionMatch::TreeNodeUse{nullptr, -(4 + 2), false}};

    // Holds the numbers that the address and last-lane functions settled on: P1, R4 for the
    // address, R7 for the increment and R6 for the ticket. The load pattern refers to the entry at
    // index 1.
    FunctionMatch::ExternalRegisters externals{1, 4, 7, 6};
    EXPECT_TRUE(FunctionMatch::Matches(load, &node, &externals));

    // Order 1 stands for the second load in the function. Without this check the load before the
    // loop and the one inside it would be interchangeable.
    node.Order = 1;
    EXPECT_FALSE(FunctionMatch::Matches(load, &node, &externals));
    node.Order = 0;

    externals[1] = 5;
    EXPECT_FALSE(FunctionMatch::Matches(load, &node, &externals));
    externals[1] = 4;

    // Without the external registers a pattern that names one never matches.
    EXPECT_FALSE(FunctionMatch::Matches(load, &node, nullptr));

    // The zero register matches only the zero-register use, and vice versa.
    node.Uses[1] = FunctionMatch::TreeNodeUse{nullptr, -1, false};
    EXPECT_FALSE(FunctionMatch::Matches(load, &node, &externals));
}

// The accepted names return a value that can depend on when they run, so two equal ones must be
// told apart by order. In the second list, Ldc reads constant data, while Stg, Red and Sust write
// memory without returning a value.
TEST(FunctionMatchTest, OrderDependantInstructions) {
    for (InstName name :
         {InstName::Atom, InstName::AtomCas, InstName::Atoms, InstName::AtomsCas, InstName::Ld, InstName::Ldg,
          InstName::Ldl, InstName::Lds, InstName::SuatomB, InstName::Suatom, InstName::SuatomB2, InstName::SuatomCasB,
          InstName::SuatomCas, InstName::SuldDB, InstName::SuldD, InstName::SuldB, InstName::Suld}) {
        EXPECT_TRUE(FunctionMatch::IsOrderDependant(name)) << static_cast<int>(name);
    }
    for (InstName name : {InstName::Ldc, InstName::Stg, InstName::Red, InstName::Sust, InstName::Invalid}) {
        EXPECT_FALSE(FunctionMatch::IsOrderDependant(name)) << static_cast<int>(name);
    }
}

} // namespace
