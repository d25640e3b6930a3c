/*
 * Recognises a family of small cooperating shader functions by the shape of their data flow and
 * gives them special function kinds. RunPass has BuildTree turn functions other than the main one
 * into graphs of instruction nodes, whose roots are compared with pattern graphs built once by
 * Patterns. The function that computes an address, an increment and a ticket must be found first,
 * because its destination registers fill externalRegisters slots 1 to 3, which the begin and end
 * patterns refer to. MatchesFsi fills slot 0 with the predicate that the helper's callee writes.
 * Matching is structural, so the registers chosen for intermediate values do not matter.
 */
#include "Graphics.Shader/Translation/FunctionMatch.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Decoders/InstProps.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Shader::Translation {

using Decoders::AtomSize;
using Decoders::AvgMode;
using Decoders::BoolOp;
using Decoders::CacheOpLd;
using Decoders::Ccc;
using Decoders::IComp;
using Decoders::InstName;
using Decoders::InstOp;
using Decoders::InstProps;
using Decoders::LogicOp;
using Decoders::LsSize;
using Decoders::PredicateOp;
using Decoders::RedOp;
using Decoders::VoteMode;
using Decoders::XmadCop;

namespace {

using TreeNodeType = FunctionMatch::TreeNodeType;
using TreeNode = FunctionMatch::TreeNode;
using TreeNodeUse = FunctionMatch::TreeNodeUse;
using IPatternTreeNode = FunctionMatch::IPatternTreeNode;
using PatternTreeNodeUse = FunctionMatch::PatternTreeNodeUse;
using Pattern = FunctionMatch::Pattern;

// These two values also size the definition arrays in TreeBuilder, which therefore have no element
// 255 or 7. Code must test for them before it indexes.
constexpr std::int32_t RegisterZero = 255;
constexpr std::int32_t PredicateTrue = 7;

// The count must stay below 64, since a wider shift is undefined. Bits(0x1234, 8, 4) shifts to
// 0x12, masks with 0xF and gives 2.
constexpr std::uint64_t Bits(std::uint64_t word, int lo, int count) noexcept {
    return (word >> lo) & ((std::uint64_t{1} << count) - 1);
}

constexpr bool Bit(std::uint64_t word, int bit) noexcept {
    return ((word >> bit) & 1) != 0;
}

// The field value that encodes an enumeration member, for comparing with Bits.
template <typename Enum> constexpr std::uint64_t Code(Enum value) noexcept {
    // Going through a 32-bit unsigned type keeps a negative enumerator from being sign-extended
    // into the upper half of the 64-bit result.
    return static_cast<std::uint32_t>(value);
}

// A pattern node that inspects the instruction word through the format T (a label node reads
// the word's low byte and accepts anything).
template <typename T> class PatternTreeNode final : public IPatternTreeNode {
public:
    PatternTreeNode(InstName name, std::function<bool(const T&)> match, TreeNodeType type, std::uint8_t order,
                    bool isImm)
        : match_(std::move(match)), name_(name), type_(type), order_(order), isImm_(isImm) {}

    const std::vector<PatternTreeNodeUse>& Uses() const noexcept override { return uses_; }
    TreeNodeType Type() const noexcept override { return type_; }
    std::uint8_t Order() const noexcept override { return order_; }
    bool IsImm() const noexcept override { return isImm_; }

    // The name is tested first, so the predicate reads the word through T only when the
    // instruction is of the expected kind; the same bits mean different things in another format.
    bool Matches(const InstOp& op) const override {
        return op.Name == name_ && match_(T(static_cast<T>(op.RawOpCode)));
    }

    // Uses are compared by position, so they must be added in the order in which TreeBuilder
    // records inputs: guard predicate, source predicate, Ra, Rb, Rc, then a branch's label.
    void AddUse(const IPatternTreeNode* node, std::int32_t index = 0, bool inverted = false) {
        uses_.push_back(PatternTreeNodeUse{node, index, inverted});
    }

private:
    std::vector<PatternTreeNodeUse> uses_;
    std::function<bool(const T&)> match_;
    InstName name_;
    TreeNodeType type_;
    // For loads and atomics, the number of labels that come before the instruction; for a label,
    // its own number. It must be 0 for other instructions, because TreeBuilder gives them 0.
    std::uint8_t order_;
    // Has to equal the Ib property of the decoded instruction. This separates the immediate form
    // from register and constant buffer forms that share an InstName.
    bool isImm_;
};

// The XMAD flags a pattern asks for: the product shifted left by 16, B's low half merged in as
// the result's high half, and the high halves of A and B as factors.
struct XmadModes {
    // Xmad compares all four flags exactly, so a flag left false must be clear in the instruction
    // and is not ignored.
    bool Psl = false;
    bool Mrg = false;
    bool HiloA = false;
    bool HiloB = false;
};

// Builds pattern nodes and owns them for the rest of the process.
class PatternBuilder {
public:
    // Uses, as the pattern tables write them.
    static PatternTreeNodeUse Rz() { return PatternTreeNodeUse{nullptr, -1, false}; }
    // Refers to slot k of externalRegisters, for a value the function reads but does not define.
    // The offset of 2 keeps clear of -1, which means the zero register or the true predicate: slot
    // 0 becomes -2 and slot 3 becomes -5.
    static PatternTreeNodeUse Ext(std::int32_t k, bool inverted = false) {
        return PatternTreeNodeUse{nullptr, -(k + 2), inverted};
    }
    // The index selects which result of the node is read. It is 0 for the predicate, or for the
    // register of an instruction without a predicate destination, and 1 for the register of an
    // instruction that has both.
    static PatternTreeNodeUse N(const IPatternTreeNode* node, std::int32_t index = 0, bool inverted = false) {
        return PatternTreeNodeUse{node, index, inverted};
    }
    static PatternTreeNodeUse Not(const IPatternTreeNode* node) { return PatternTreeNodeUse{node, 0, true}; }

    // The match function is stored and runs long after the call that created it, so the callers
    // capture their parameters by value. The type, order and isImm arguments are compared by
    // FunctionMatch::Matches, not by the match function.
    template <typename T>
    const IPatternTreeNode* Make(InstName name, std::function<bool(const T&)> match,
                                 std::initializer_list<PatternTreeNodeUse> uses, bool isImm = false,
                                 std::uint8_t order = 0, TreeNodeType type = TreeNodeType::Op) {
        auto node = std::make_unique<PatternTreeNode<T>>(name, std::move(match), type, order, isImm);
        for (const PatternTreeNodeUse& use : uses) {
            node->AddUse(use.Node, use.Index, use.Inverted);
        }
        const IPatternTreeNode* result = node.get();
        // The vector may reallocate as it grows, but the nodes are separate heap objects, so the
        // raw pointers already handed out to uses and patterns stay valid.
        nodes_.push_back(std::move(node));
        return result;
    }

    // The immediate is an instruction field and not an input, so the uses are the guard, Ra and Rc
    // only.
    const IPatternTreeNode* Bfi(std::int32_t imm, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstBfiI>(
            InstName::Bfi, [imm](const Decoders::InstBfiI& op) { return !op.WriteCC() && op.Imm20() == imm; }, uses,
            true);
    }

    const IPatternTreeNode* Bra(std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstBra>(
            InstName::Bra,
            [](const Decoders::InstBra& op) {
                // The low five bits must hold the always-true condition code. A conditional branch
                // is therefore expressed through the guard predicate, which is the first use.
                return Bits(op.RawOpCode, 0, 5) == Code(Ccc::T) && !Bit(op.RawOpCode, 5);
            },
            uses);
    }

    // The empty use list means that the instruction must record no inputs at all, not even a
    // guard.
    const IPatternTreeNode* Cal() {
        return Make<Decoders::InstCal>(
            InstName::Cal, [](const Decoders::InstCal& op) { return !Bit(op.RawOpCode, 5) && Bit(op.RawOpCode, 6); },
            {});
    }

    const IPatternTreeNode* FloU32(std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstFloR>(
            InstName::Flo,
            [](const Decoders::InstFloR& op) { return !op.Signed() && !op.Sh() && !op.NegB() && !op.WriteCC(); }, uses);
    }

    // With x set the instruction also adds the carry, which is how the high word of a 64-bit sum
    // is formed. The constant buffer operand lies in the instruction word, so slot and offset are
    // checked here and only the guard and Ra appear as uses. The offset counts 32-bit words.
    const IPatternTreeNode* Iadd(bool x, std::uint32_t slot, std::uint32_t offset,
                                 std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstIaddC>(
            InstName::Iadd,
            [=](const Decoders::InstIaddC& op) {
                return !op.Sat() && !op.WriteCC() && op.X() == x && Bits(op.RawOpCode, 48, 2) == Code(AvgMode::NoNeg) &&
                       Bits(op.RawOpCode, 34, 5) == slot && Bits(op.RawOpCode, 20, 14) == offset;
            },
            uses);
    }

    const IPatternTreeNode* Iadd32i(std::uint32_t imm, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstIadd32i>(
            InstName::Iadd32i,
            [imm](const Decoders::InstIadd32i& op) {
                return !op.Sat() && !op.WriteCC() && !op.X() && Bits(op.RawOpCode, 55, 2) == Code(AvgMode::NoNeg) &&
                       Bits(op.RawOpCode, 20, 32) == imm;
            },
            uses);
    }

    // Shares its InstName with the constant buffer form below. The number of uses tells them
    // apart: this one has guard, Ra and Rb, the other only guard and Ra.
    const IPatternTreeNode* IscaddR(bool carry, std::uint32_t shift, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstIscaddR>(
            InstName::Iscadd,
            [=](const Decoders::InstIscaddR& op) {
                return op.WriteCC() == carry && Bits(op.RawOpCode, 48, 2) == Code(AvgMode::NoNeg) &&
                       Bits(op.RawOpCode, 39, 5) == shift;
            },
            uses);
    }

    // The carry argument is the required state of the condition code write. The address patterns
    // set it because the Iadd for the high word consumes the carry of this addition.
    const IPatternTreeNode* IscaddC(bool carry, std::uint32_t shift, std::uint32_t slot, std::uint32_t offset,
                                    std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstIscaddC>(
            InstName::Iscadd,
            [=](const Decoders::InstIscaddC& op) {
                return op.WriteCC() == carry && Bits(op.RawOpCode, 48, 2) == Code(AvgMode::NoNeg) &&
                       Bits(op.RawOpCode, 39, 5) == shift && Bits(op.RawOpCode, 34, 5) == slot &&
                       Bits(op.RawOpCode, 20, 14) == offset;
            },
            uses);
    }

    // The result is combined by AND with a source predicate, which is the second use. The patterns
    // pass Rz there, the true predicate, so the result is the comparison alone.
    const IPatternTreeNode* IsetpU32(IComp comparison, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstIsetpR>(
            InstName::Isetp,
            [comparison](const Decoders::InstIsetpR& op) {
                return !op.Signed() && Bits(op.RawOpCode, 49, 3) == Code(comparison) &&
                       Bits(op.RawOpCode, 45, 2) == Code(BoolOp::And);
            },
            uses);
    }

    // The label's own position is not described further: order 0 means that it has to be the first
    // label in the function.
    const IPatternTreeNode* Label() {
        return Make<std::uint8_t>(
            InstName::Invalid, [](const std::uint8_t&) { return true; }, {}, false, 0, TreeNodeType::Label);
    }

    // PredicateOp::F is required, but the instruction still counts as having a predicate
    // destination, so a pattern reads its register result with index 1.
    const IPatternTreeNode* Lop(bool negB, LogicOp logicOp, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstLopR>(
            InstName::Lop,
            [=](const Decoders::InstLopR& op) {
                return !op.NegA() && op.NegB() == negB && !op.WriteCC() && !op.X() &&
                       Bits(op.RawOpCode, 41, 2) == Code(logicOp) && Bits(op.RawOpCode, 44, 2) == Code(PredicateOp::F);
            },
            uses);
    }

    const IPatternTreeNode* Lop32i(LogicOp logicOp, std::uint32_t imm, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstLop32i>(
            InstName::Lop32i,
            [=](const Decoders::InstLop32i& op) {
                return !op.NegA() && !op.NegB() && !op.X() && !op.WriteCC() &&
                       Bits(op.RawOpCode, 53, 2) == Code(logicOp) && Bits(op.RawOpCode, 20, 32) == imm;
            },
            uses);
    }

    const IPatternTreeNode* Membar(std::uint32_t level, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstMembar>(
            InstName::Membar, [level](const Decoders::InstMembar& op) { return Bits(op.RawOpCode, 8, 2) == level; },
            uses);
    }

    const IPatternTreeNode* Popc(std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstPopcR>(
            InstName::Popc, [](const Decoders::InstPopcR& op) { return !op.NegB(); }, uses);
    }

    const IPatternTreeNode* Ret(std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstRet>(
            InstName::Ret, [](const Decoders::InstRet& op) { return Bits(op.RawOpCode, 0, 5) == Code(Ccc::T); }, uses);
    }

    const IPatternTreeNode* S2r(std::uint32_t specialRegister, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstS2r>(
            InstName::S2r,
            [specialRegister](const Decoders::InstS2r& op) { return Bits(op.RawOpCode, 20, 8) == specialRegister; },
            uses);
    }

    // Passes isImm as true, so only the form with the shift count in the instruction can match.
    const IPatternTreeNode* ShrU32W(std::int32_t imm, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstShrI>(
            InstName::Shr,
            [imm](const Decoders::InstShrI& op) {
                return !op.Signed() && !op.Brev() && op.M() && Bits(op.RawOpCode, 43, 2) == 0 && op.Imm20() == imm;
            },
            uses, true);
    }

    // The order says how many labels must come before the load. Two otherwise equal loads, one
    // ahead of a loop and one inside it, can thus be told apart.
    const IPatternTreeNode* LdgE(CacheOpLd cacheOp, LsSize size, std::uint8_t order,
                                 std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstLdg>(
            InstName::Ldg,
            [=](const Decoders::InstLdg& op) {
                return op.E() && Bits(op.RawOpCode, 46, 2) == Code(cacheOp) && Bits(op.RawOpCode, 48, 3) == Code(size);
            },
            uses, false, order);
    }

    // Red is not among the names in IsOrderDependant, so its nodes carry order 0 and the pattern
    // has to pass 0 as well.
    const IPatternTreeNode* RedE(RedOp redOp, AtomSize size, std::uint8_t order,
                                 std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstRed>(
            InstName::Red,
            [=](const Decoders::InstRed& op) {
                return op.E() && Bits(op.RawOpCode, 23, 3) == Code(redOp) && Bits(op.RawOpCode, 20, 3) == Code(size);
            },
            uses, false, order);
    }

    // Writes both a predicate and a register. Readers of the lane mask use index 1, as the Flo and
    // Popc patterns do.
    const IPatternTreeNode* Vote(VoteMode mode, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstVote>(
            InstName::Vote, [mode](const Decoders::InstVote& op) { return Bits(op.RawOpCode, 48, 2) == Code(mode); },
            uses);
    }

    const IPatternTreeNode* Xmad(XmadCop cop, XmadModes modes, std::initializer_list<PatternTreeNodeUse> uses) {
        return Make<Decoders::InstXmadR>(
            InstName::Xmad,
            [=](const Decoders::InstXmadR& op) {
                return Bits(op.RawOpCode, 50, 3) == Code(cop) && op.Psl() == modes.Psl && op.Mrg() == modes.Mrg &&
                       op.HiloA() == modes.HiloA && op.HiloB() == modes.HiloB;
            },
            uses);
    }

private:
    // Sole owner of the nodes; the uses and the Pattern lists hold plain pointers into it.
    std::vector<std::unique_ptr<IPatternTreeNode>> nodes_;
};

// Operand values of the patterns that no enumeration names.
constexpr std::uint32_t MembarLevelVc = 3;
constexpr std::uint32_t SRegLaneId = 0;
constexpr std::uint32_t SRegThreadKill = 19;
constexpr std::uint32_t SRegSpecial15 = 15;
constexpr std::uint32_t SRegSpecial28 = 28;

// Constant buffer 0 words holding the ticket base address (bytes 0x650 and 0x654).
constexpr std::uint32_t TicketAddressLowWord = 404;
constexpr std::uint32_t TicketAddressHighWord = 405;

// Holds the pattern graphs together with the builder that owns their nodes, so the pointers in
// each Pattern live as long as the Patterns object. Every list names the roots in program order,
// which is the order TreeBuilder produces; values consumed by another instruction appear only as
// uses.
struct Patterns {
    PatternBuilder Builder;
    Pattern FsiGetAddress;
    Pattern FsiGetAddressV2;
    Pattern FsiIsLastWarpThread;
    Pattern FsiBegin;
    Pattern FsiEnd;

    Patterns() {
        using B = PatternBuilder;
        PatternBuilder& b = Builder;

        {
            // The low address word is the buffer word plus 4 * (((s28 & 255) << 8) + (s15 & 255)).
            // With low bytes 2 and 3 the index is 0x203 and the byte offset 0x80C. The other roots
            // give the ticket, s15 >> 16, the increment, (s15 & 0xFE00) + 512, and the high
            // address word with its carry.
            auto n6 = b.S2r(SRegSpecial28, {B::Rz()});
            auto n2 = b.S2r(SRegSpecial15, {B::Rz()});
            auto n5 = b.Lop32i(LogicOp::And, 255, {B::Rz(), B::N(n2)});
            auto n4 = b.Lop32i(LogicOp::And, 255, {B::Rz(), B::N(n6)});
            auto n3 = b.Lop32i(LogicOp::And, 0xFE00, {B::Rz(), B::N(n2)});
            auto n1 = b.IscaddR(false, 8, {B::Rz(), B::N(n4), B::N(n5)});
            FsiGetAddress = {
                b.IscaddC(true, 2, 0, TicketAddressLowWord, {B::Rz(), B::N(n1)}),
                b.ShrU32W(16, {B::Rz(), B::N(n2)}),
                b.Iadd32i(512, {B::Rz(), B::N(n3)}),
                b.Iadd(true, 0, TicketAddressHighWord, {B::Rz(), B::Rz()}),
                b.Ret({B::Rz()}),
            };
        }

        {
            // Computes the same values as the first form, but BFI inserts 8 bits at position 8 in
            // place of the shift and add, and the ticket, increment and address roots come in
            // another order. RunPass has to read the roots by that order.
            auto n1 = b.S2r(SRegSpecial15, {B::Rz()});
            auto n4 = b.S2r(SRegSpecial28, {B::Rz()});
            auto n5 = b.Lop32i(LogicOp::And, 255, {B::Rz(), B::N(n1)});
            auto n3 = b.Bfi(0x808, {B::Rz(), B::N(n4), B::N(n5)});
            auto n2 = b.Lop32i(LogicOp::And, 0xFE00, {B::Rz(), B::N(n1)});
            FsiGetAddressV2 = {
                b.ShrU32W(16, {B::Rz(), B::N(n1)}),
                b.Iadd32i(512, {B::Rz(), B::N(n2)}),
                b.IscaddC(true, 2, 0, TicketAddressLowWord, {B::Rz(), B::N(n3)}),
                b.Iadd(true, 0, TicketAddressHighWord, {B::Rz(), B::Rz()}),
                b.Ret({B::Rz()}),
            };
        }

        {
            // True for one lane only: the highest-numbered one whose inverted thread-kill value is
            // not zero. If the vote mask is 0b0110, Flo gives 2 and the comparison holds in lane
            // 2.
            auto n6 = b.S2r(SRegThreadKill, {B::Rz()});
            auto n5 = b.Lop(true, LogicOp::PassB, {B::Rz(), B::Rz(), B::N(n6)});
            auto n4 = b.IsetpU32(IComp::Ne, {B::Rz(), B::Rz(), B::N(n5, 1), B::Rz()});
            auto n3 = b.Vote(VoteMode::Any, {B::Rz(), B::N(n4)});
            auto n2 = b.S2r(SRegLaneId, {B::Rz()});
            auto n1 = b.FloU32({B::Rz(), B::N(n3, 1)});
            FsiIsLastWarpThread = {
                b.IsetpU32(IComp::Eq, {B::Rz(), B::Rz(), B::N(n1), B::N(n2)}),
                b.Ret({B::Rz()}),
            };
        }

        // ISETP.EQ.U32 of (value >> 16) and the ticket number.
        auto highU16Equals = [&b](PatternTreeNodeUse value) {
            // Slot 3 is the ticket register written by the address function. A loaded word of
            // 0x00050200 gives 5 and matches ticket 5.
            auto shift = b.ShrU32W(16, {B::Rz(), value});
            return B::N(b.IsetpU32(IComp::Eq, {B::Rz(), B::Rz(), B::N(shift), B::Ext(3)}));
        };

        {
            // The two loads read the same address and differ only in order: this one runs once
            // before the label, the next one is repeated after it.
            auto n5 = b.LdgE(CacheOpLd::Cg, LsSize::B32, 0, {B::Rz(), B::Ext(1)});
            auto n6 = b.LdgE(CacheOpLd::Cg, LsSize::B32, 1, {B::Rz(), B::Ext(1)});
            auto n1 = highU16Equals(B::N(n5));
            auto n2 = highU16Equals(B::N(n6));
            // The branch goes back here while the ticket differs. The label is listed as a root of
            // its own because TreeBuilder does not count a branch as a consumer of its label.
            auto label = b.Label();
            FsiBegin = {
                b.Cal(),          b.Ret({B::Ext(0, true)}), b.Ret({n1}), label, b.Bra({B::Not(n2.Node), B::N(label)}),
                b.Ret({B::Rz()}),
            };
        }

        {
            // The address grows by the increment times the number of lanes in the vote mask, and
            // the addition is guarded so that only the highest lane of the mask performs it. With
            // an increment of 0x200 and three lanes, 0x600 is added once.
            auto n4 = b.S2r(SRegThreadKill, {B::Rz()});
            auto n6 = b.S2r(SRegLaneId, {B::Rz()});
            auto n9 = b.Vote(VoteMode::All, {B::Rz(), B::Rz()});
            auto n10 = b.Popc({B::Rz(), B::N(n9, 1)});
            auto n5 = b.FloU32({B::Rz(), B::N(n9, 1)});
            // The three XMADs form the low 32 bits of a product from 16-bit halves: low times low
            // here, then the two cross products, which count from bit 16 up. The product of the
            // high halves would lie wholly above bit 31 and is not needed.
            auto n8 = b.Xmad(XmadCop::Cfull, XmadModes{}, {B::Rz(), B::Ext(2), B::N(n10), B::Rz()});
            auto n7 =
                b.Xmad(XmadCop::Cfull, XmadModes{.Mrg = true, .HiloB = true}, {B::Rz(), B::Ext(2), B::N(n10), B::Rz()});
            auto n3 = b.Xmad(XmadCop::Cbcc, XmadModes{.Psl = true, .HiloA = true, .HiloB = true},
                             {B::Rz(), B::Ext(2), B::N(n7), B::N(n8)});
            auto n2 = b.IsetpU32(IComp::Eq, {B::Rz(), B::Rz(), B::N(n5), B::N(n6)});
            auto n1 = b.IsetpU32(IComp::Ne, {B::Rz(), B::Rz(), B::N(n4), B::Rz()});
            FsiEnd = {
                b.Cal(),
                b.Ret({B::Ext(0, true)}),
                b.Membar(MembarLevelVc, {B::Rz()}),
                b.Ret({B::N(n1)}),
                b.RedE(RedOp::Add, AtomSize::U32, 0, {B::N(n2), B::Ext(1), B::N(n3)}),
                b.Ret({B::Rz()}),
            };
        }
    }
};

// The local static is built on the first call, and the language makes that initialisation run once
// even when several threads call at the same time.
const Patterns& GetPatterns() {
    static const Patterns patterns;
    return patterns;
}

// Builds a function's tree: one node per instruction, linked to the textually latest earlier
// instruction that wrote each input.
class TreeBuilder {
public:
    // Walks the blocks in list order and keeps the last definition of each register and predicate,
    // without merging definitions along control flow paths. Definitions carry over from block to
    // block, so a builder serves one function.
    FunctionMatch::Tree Build(const std::vector<Decoders::Block*>& blocks) {
        FunctionMatch::Tree tree;
        std::vector<TreeNode*> nodes;
        std::unordered_map<const TreeNode*, bool> notRoot;   // lookups only
        std::unordered_map<std::uint64_t, TreeNode*> labels; // lookups only
        std::uint8_t labelCount = 0;

        for (const Decoders::Block* block : blocks) {
            if (block->Predecessors().size() >= 2) {
                // A block that control can reach from several places gets a label node ahead of
                // its instructions. Node addresses are kept from here on, so tree.Nodes must be a
                // container that does not move its elements when it grows.
                TreeNode& label = tree.Nodes.emplace_back();
                label.Type = TreeNodeType::Label;
                label.Order = labelCount;
                nodes.push_back(&label);
                labels.emplace(block->Address(), &label);
                labelCount++; // wraps from 255 to 0
            }

            for (const InstOp& op : block->OpCodes()) {
                TreeNode& node = tree.Nodes.emplace_back();
                node.Type = TreeNodeType::Op;
                // Loads and atomics can give different results on either side of a label, so they
                // record how many labels came before. For the rest the position is left out and
                // does not hinder a match.
                node.Order = FunctionMatch::IsOrderDependant(op.Name) ? labelCount : 0;
                node.Op = op;

                const std::uint64_t word = op.RawOpCode;

                // The inputs are linked before this instruction's own destinations are recorded.
                // An instruction that reads and writes the same register thus refers to the
                // earlier definition and not to itself.
                if (!HasFlag(op.Props, InstProps::NoPred)) {
                    node.Uses.push_back(UsePred(Bits(word, 16, 3), Bit(word, 19), notRoot));
                }
                if (HasFlag(op.Props, InstProps::Ps)) {
                    node.Uses.push_back(UsePred(Bits(word, 39, 3), Bit(word, 42), notRoot));
                }
                if (HasFlag(op.Props, InstProps::Ra)) {
                    node.Uses.push_back(UseGpr(Bits(word, 8, 8), notRoot));
                }
                if (HasFlag(op.Props, InstProps::Rb) || HasFlag(op.Props, InstProps::Rb2)) {
                    // An Rb2 operand is a source held in bits 0 to 7, the same place where other
                    // instructions keep Rd.
                    const std::uint64_t reg = HasFlag(op.Props, InstProps::Rb2) ? Bits(word, 0, 8) : Bits(word, 20, 8);
                    node.Uses.push_back(UseGpr(reg, notRoot));
                }
                if (HasFlag(op.Props, InstProps::Rc)) {
                    node.Uses.push_back(UseGpr(Bits(word, 39, 8), notRoot));
                }
                if (op.Name == InstName::Bra) {
                    // Only labels already passed are in the map, so a backward branch gains a use
                    // and a forward branch does not. The use is added without marking the label in
                    // notRoot, so the label remains a root.
                    auto it = labels.find(op.GetAbsoluteAddress());
                    if (it != labels.end()) {
                        node.Uses.push_back(TreeNodeUse{it->second, 0, false});
                    }
                }

                // PdMask covers a field with one value for each destination position, so the
                // masked value is compared as a whole and not flag by flag.
                const InstProps pdKind = op.Props & InstProps::PdMask;
                if (pdKind != InstProps::None) {
                    const std::uint64_t predicate = Bits(word, PredicateDestinationBit(pdKind), 3);
                    if (predicate != PredicateTrue) {
                        predDefs_[predicate] = TreeNodeUse{&node, 0, false};
                    }
                }
                if (HasFlag(op.Props, InstProps::Rd)) {
                    const std::uint64_t reg = Bits(word, 0, 8);
                    if (reg != RegisterZero) {
                        // The register is result 1 when the instruction has a predicate
                        // destination, even if that destination is the discarded predicate 7. The
                        // N uses in the patterns rely on this numbering.
                        gprDefs_[reg] = TreeNodeUse{&node, pdKind != InstProps::None ? 1 : 0, false};
                    }
                }

                nodes.push_back(&node);
            }
        }

        // Instructions whose results nobody reads become roots, in program order. An extra
        // instruction with an unused result therefore changes the root count and prevents a match,
        // and RunPass can address the roots by fixed index.
        for (TreeNode* node : nodes) {
            if (!notRoot.contains(node)) {
                tree.Roots.push_back(node);
            }
        }
        return tree;
    }

private:
    // Gives the lowest bit of the 3-bit destination field. A kind that is not listed throws, since
    // guessing a position would link later reads to the wrong instruction.
    static int PredicateDestinationBit(InstProps pdKind) {
        switch (pdKind) {
        case InstProps::Pd:
            return 3;
        case InstProps::LPd:
            return 48;
        case InstProps::SPd:
            return 30;
        case InstProps::TPd:
            return 51;
        case InstProps::VPd:
            return 45;
        default:
            throw Common::InvalidOperationException("Table has unknown predicate destination " +
                                                    Common::StringFormat::Dec(static_cast<std::uint16_t>(pdKind)) +
                                                    ".");
        }
    }

    TreeNodeUse UsePred(std::uint64_t predicate, bool inverted, std::unordered_map<const TreeNode*, bool>& notRoot) {
        if (predicate == PredicateTrue) {
            return TreeNodeUse{nullptr, -1, false};
        }
        // The definition is returned as a copy, so the inversion below affects this read only and
        // not later reads of the same predicate.
        TreeNodeUse use = Use(predDefs_[predicate], predicate, notRoot);
        if (inverted) {
            use.Inverted = !use.Inverted;
        }
        return use;
    }

    TreeNodeUse UseGpr(std::uint64_t reg, std::unordered_map<const TreeNode*, bool>& notRoot) {
        if (reg == RegisterZero) {
            return TreeNodeUse{nullptr, -1, false};
        }
        return Use(gprDefs_[reg], reg, notRoot);
    }

    // Without a definition in the function the value comes from outside, and the number is encoded
    // as -(reg + 2): register 0 gives -2 and register 5 gives -7. Predicates use the same
    // encoding, so only the position of the use tells the two apart.
    static TreeNodeUse Use(const TreeNodeUse& definition, std::uint64_t reg,
                           std::unordered_map<const TreeNode*, bool>& notRoot) {
        if (definition.Node == nullptr) {
            return TreeNodeUse{nullptr, -static_cast<std::int32_t>(reg + 2), false};
        }
        // A node that is read at least once is no root, even if its other result goes unused.
        notRoot[definition.Node] = true;
        return definition;
    }

    // Elements start with a null node, which Use takes to mean not defined in this function.
    std::array<TreeNodeUse, PredicateTrue> predDefs_{};
    std::array<TreeNodeUse, RegisterZero> gprDefs_{};
};

// Meaningful only for instructions that write Rd, as the four address function roots read by
// RunPass do.
std::uint8_t DestinationRegister(const TreeNode* node) noexcept {
    return static_cast<std::uint8_t>(node->Op.RawOpCode & 0xFF);
}

} // namespace

const FunctionMatch::Pattern& FunctionMatch::PatternTrees::GetFsiGetAddress() {
    return GetPatterns().FsiGetAddress;
}

const FunctionMatch::Pattern& FunctionMatch::PatternTrees::GetFsiGetAddressV2() {
    return GetPatterns().FsiGetAddressV2;
}

const FunctionMatch::Pattern& FunctionMatch::PatternTrees::GetFsiIsLastWarpThread() {
    return GetPatterns().FsiIsLastWarpThread;
}

const FunctionMatch::Pattern& FunctionMatch::PatternTrees::GetFsiBeginPattern() {
    return GetPatterns().FsiBegin;
}

const FunctionMatch::Pattern& FunctionMatch::PatternTrees::GetFsiEndPattern() {
    return GetPatterns().FsiEnd;
}

// Works in two passes because the begin and end patterns compare their outside inputs with the
// registers the address function writes, and that function may come later in the program than its
// users.
void FunctionMatch::RunPass(Decoders::DecodedProgram& program) {
    ExternalRegisters externalRegisters{};
    Decoders::DecodedFunction* addressFunction = nullptr;

    for (Decoders::DecodedFunction* function : program) {
        if (function == program.MainFunction()) {
            continue;
        }

        std::int32_t highAddressRegister = 0;
        const Tree tree = BuildTree(function->Blocks());

        bool matched = false;
        if (Matches(PatternTrees::GetFsiGetAddress(), tree.Roots)) {
            // Slot 1 is the low address word, slot 2 the increment and slot 3 the ticket. The
            // indices follow the root order of the first pattern; the branch below fills the same
            // slots from the order of the second.
            externalRegisters[1] = DestinationRegister(tree.Roots[0]);
            externalRegisters[2] = DestinationRegister(tree.Roots[2]);
            externalRegisters[3] = DestinationRegister(tree.Roots[1]);
            highAddressRegister = DestinationRegister(tree.Roots[3]);
            matched = true;
        } else if (Matches(PatternTrees::GetFsiGetAddressV2(), tree.Roots)) {
            externalRegisters[1] = DestinationRegister(tree.Roots[2]);
            externalRegisters[2] = DestinationRegister(tree.Roots[1]);
            externalRegisters[3] = DestinationRegister(tree.Roots[0]);
            highAddressRegister = DestinationRegister(tree.Roots[3]);
            matched = true;
        }

        // Low in r4, high in r5, increment in r6 and ticket in r7 pass, while an increment in r5
        // fails because it would overwrite the high word. The low word needs no test against 255,
        // since the high register would then have to be 256. The loop stops at the first function
        // that passes, which keeps these slots from being overwritten.
        const std::int32_t low = externalRegisters[1];
        const std::int32_t increment = externalRegisters[2];
        const std::int32_t ticket = externalRegisters[3];
        // The 64-bit address must sit in a register pair that overlaps neither other value.
        if (matched && low != increment && low != ticket && increment != ticket && low + 1 != increment &&
            low + 1 != ticket && low + 1 == highAddressRegister && increment != RegisterZero &&
            ticket != RegisterZero && highAddressRegister != RegisterZero) {
            addressFunction = function;
            break;
        }
    }

    // Without the registers in slots 1 to 3 neither helper pattern can be checked, so the program
    // is left unchanged.
    if (addressFunction == nullptr) {
        return;
    }

    bool helperFound = false;
    for (Decoders::DecodedFunction* function : program) {
        // Functions that already have another kind are left out, so a kind that was set earlier is
        // not replaced.
        if (function == program.MainFunction() || function == addressFunction ||
            function->Kind() != Decoders::DecodedFunctionKind::Emitted) {
            continue;
        }

        const Tree tree = BuildTree(function->Blocks());

        if (MatchesFsi(PatternTrees::GetFsiBeginPattern(), program, function, tree, externalRegisters)) {
            function->SetKind(Decoders::DecodedFunctionKind::FsiBeginHelper);
            helperFound = true;
        } else if (MatchesFsi(PatternTrees::GetFsiEndPattern(), program, function, tree, externalRegisters)) {
            function->SetKind(Decoders::DecodedFunctionKind::FsiEndHelper);
            helperFound = true;
        }
    }

    // The address function's results feed only the begin and end helpers. Without them its
    // calls must stay, or the code that reads its registers would read nothing.
    if (helperFound) {
        addressFunction->SetKind(Decoders::DecodedFunctionKind::Dropped);
    }
}

// A fresh builder for each call starts with empty definitions, so values written in one function
// are not taken for inputs of the next.
FunctionMatch::Tree FunctionMatch::BuildTree(const std::vector<Decoders::Block*>& blocks) {
    return TreeBuilder().Build(blocks);
}

// Names the instructions whose node order is the label count. Adding a name here changes the order
// of its nodes, so patterns using that instruction then have to give the matching count.
bool FunctionMatch::IsOrderDependant(InstName name) noexcept {
    switch (name) {
    case InstName::Atom:
    case InstName::AtomCas:
    case InstName::Atoms:
    case InstName::AtomsCas:
    case InstName::Ld:
    case InstName::Ldg:
    case InstName::Ldl:
    case InstName::Lds:
    case InstName::SuatomB:
    case InstName::Suatom:
    case InstName::SuatomB2:
    case InstName::SuatomCasB:
    case InstName::SuatomCas:
    case InstName::SuldDB:
    case InstName::SuldD:
    case InstName::SuldB:
    case InstName::Suld:
        return true;
    default:
        return false;
    }
}

// Pairs the roots by position and requires equal counts, so the whole function has to fit the
// pattern and not just a part of it.
bool FunctionMatch::Matches(const Pattern& pTree, const std::vector<TreeNode*>& cTree,
                            const ExternalRegisters* externalRegisters) {
    if (pTree.size() != cTree.size()) {
        return false;
    }
    for (std::size_t index = 0; index < pTree.size(); index++) {
        if (!Matches(pTree[index], cTree[index], externalRegisters)) {
            return false;
        }
    }
    return true;
}

// Recurses from a root towards its inputs. It ends because uses point to earlier nodes or to
// labels, and labels have no uses. Node identity is not compared: a pattern node used twice may
// correspond to two equal instructions.
bool FunctionMatch::Matches(const IPatternTreeNode* pTreeNode, const TreeNode* cTreeNode,
                            const ExternalRegisters* externalRegisters) {
    if (!pTreeNode->Matches(cTreeNode->Op) || pTreeNode->Type() != cTreeNode->Type ||
        pTreeNode->Order() != cTreeNode->Order || pTreeNode->IsImm() != HasFlag(cTreeNode->Op.Props, InstProps::Ib)) {
        return false;
    }

    if (pTreeNode->Type() == TreeNodeType::Label) {
        return true;
    }

    const std::vector<PatternTreeNodeUse>& pUses = pTreeNode->Uses();
    const std::vector<TreeNodeUse>& cUses = cTreeNode->Uses;
    // The count also separates operand forms, since a constant buffer operand adds no use where a
    // register operand does.
    if (pUses.size() != cUses.size()) {
        return false;
    }

    for (std::size_t index = 0; index < pUses.size(); index++) {
        const PatternTreeNodeUse& pUse = pUses[index];
        const TreeNodeUse& cUse = cUses[index];

        // An external use is resolved through its slot. For slot 1 holding register 4, the pattern
        // index is -3 and the code index must be -6, as -(-6) - 2 is 4. With no slots supplied
        // such a use cannot match.
        if (pUse.Index <= -2) {
            const std::int32_t externalIndex = -pUse.Index - 2;
            if (externalRegisters == nullptr || externalIndex >= static_cast<std::int32_t>(externalRegisters->size()) ||
                (*externalRegisters)[static_cast<std::size_t>(externalIndex)] != -cUse.Index - 2) {
                return false;
            }
        } else if (pUse.Index != cUse.Index) {
            return false;
        }

        if (pUse.Inverted != cUse.Inverted) {
            return false;
        }

        // Both sides have to agree on whether the value is defined inside the function; the
        // recursion below then dereferences both nodes.
        if ((pUse.Node == nullptr) != (cUse.Node == nullptr)) {
            return false;
        }
        if (pUse.Node != nullptr && !Matches(pUse.Node, cUse.Node, externalRegisters)) {
            return false;
        }
    }

    return true;
}

// Checks the callee before the function itself, because the pattern's slot 0 is known only after
// the callee has been recognised. Slot 0 is overwritten on each attempt that gets that far, while
// slots 1 to 3 are only read.
bool FunctionMatch::MatchesFsi(const Pattern& pattern, const Decoders::DecodedProgram& program,
                               Decoders::DecodedFunction* function, const Tree& tree,
                               ExternalRegisters& externalRegisters) {
    if (function->Blocks().empty()) {
        return false;
    }

    // Both helper patterns begin with the call, so a first block that ends in anything else is
    // ruled out without building the callee's tree.
    const InstOp callOp = function->Blocks()[0]->GetLastOp();
    if (callOp.Name != InstName::Cal) {
        return false;
    }

    Decoders::DecodedFunction* callTarget = program.GetFunctionByAddress(callOp.GetAbsoluteAddress());
    if (callTarget == nullptr) {
        return false;
    }

    const Tree callTargetTree = BuildTree(callTarget->Blocks());
    if (!Matches(PatternTrees::GetFsiIsLastWarpThread(), callTargetTree.Roots)) {
        return false;
    }

    // Root 0 of the callee is the comparison, and its destination predicate is what the helper
    // tests right after the call. The inverted slot 0 guard makes the helper return when that
    // predicate is false.
    externalRegisters[0] = static_cast<std::uint8_t>(callTargetTree.Roots[0]->GetPd());

    if (!Matches(pattern, tree.Roots, &externalRegisters)) {
        return false;
    }

    // Done only after the full match, so a failed attempt leaves the callee's list of callers as
    // it was.
    callTarget->RemoveCaller(function);
    return true;
}

} // namespace Shader::Translation
