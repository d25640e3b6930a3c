/*
 * Runs the emit operations of `Module` and compares the instructions they build with the
 * machine-readable SPIR-V grammar. `TheGrammar` loads the JSON once into lookup tables. Rows from
 * `EmitCases` then run one at a time, each on a new `Fixture`, and the returned instruction is
 * looked up by name, compared by opcode and walked operand by operand in `Match`. GLSL extended
 * instructions take an extra step through their own table before being matched as an ordinary
 * `OpExtInst`. A second test uses the same tables to compare opcode names.
 */
#include "Spv.Generator/Module.h"
#include "Spv.Generator/OpcodeNames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Spv::Instruction;
using Spv::IOperand;
using Spv::LiteralInteger;
using Spv::Module;
namespace S = Spv::Enums;
using Json = nlohmann::json;

// Parses the whole file. A path that cannot be opened gives the parser an empty stream, so it
// surfaces as a parse exception here and not as an empty grammar later.
Json Load(const std::filesystem::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

// Checks an instruction's operand list against the machine-readable grammar of its opcode.
class Grammar {
public:
    // Copies each entry into a map, because both parsed documents are destroyed when the
    // constructor returns.
    Grammar() {
        std::filesystem::path core = MORVANE_SPIRV_GRAMMAR;
        Json json = Load(core);
        for (const Json& instruction : json["instructions"]) {
            // The key keeps the "Op" prefix, as in "OpLoad", which is why the test puts it in
            // front of a row's name before looking it up.
            byName_[instruction["opname"].get<std::string>()] = instruction;
            std::uint32_t opcode = instruction["opcode"].get<std::uint32_t>();
            // A list, since the grammar can give one opcode more than one name.
            namesByOpcode_[opcode].push_back(instruction["opname"].get<std::string>());
        }
        for (const Json& kind : json["operand_kinds"]) {
            kinds_[kind["kind"].get<std::string>()] = kind;
        }
        // The GLSL grammar is looked for under this fixed name in the directory of the core
        // grammar, so the two files have to stay side by side.
        Json glsl = Load(core.parent_path() / "extinst.glsl.std.450.grammar.json");
        for (const Json& instruction : glsl["instructions"]) {
            // These names carry no prefix: the row "GlslFMin" is found under "FMin".
            glsl_[instruction["opname"].get<std::string>()] = instruction;
        }
    }

    // Returns null for an unknown name. The pointer refers into the map, which no method changes
    // after construction, so it stays valid as long as the `Grammar` does.
    const Json* Instruction(const std::string& opname) const {
        auto it = byName_.find(opname);
        return it == byName_.end() ? nullptr : &it->second;
    }
    const Json* Glsl(const std::string& name) const {
        auto it = glsl_.find(name);
        return it == glsl_.end() ? nullptr : &it->second;
    }
    const std::map<std::uint32_t, std::vector<std::string>>& NamesByOpcode() const { return namesByOpcode_; }

    // Empty when the operands fit the grammar's operand list, else what does not fit.
    std::string Match(const Spv::Instruction& instruction, const Json& grammarOperands) const {
        std::span<const IOperand> operands = instruction.Operands().AsSpan();
        // Cursor into the operand list, advanced by `MatchKind` through a reference. Each grammar
        // entry starts where the one before it stopped, so the entries must be visited in the
        // grammar's order.
        std::size_t at = 0;
        for (const Json& operand : grammarOperands) {
            std::string kind = operand["kind"].get<std::string>();
            // The result type and result id are held by the instruction itself and not in
            // `Operands()`. These two entries are therefore checked on their own and leave the
            // cursor where it is.
            if (kind == "IdResultType") {
                if (instruction.ResultType() == nullptr) {
                    return "no result type";
                }
                continue;
            }
            if (kind == "IdResult") {
                if (instruction.ResultId() == Spv::Instruction::InvalidId) {
                    return "no result id";
                }
                continue;
            }
            // An entry without a quantifier must be matched exactly once; the default of "" stands
            // for that case.
            std::string quantifier = operand.value("quantifier", "");
            if (quantifier.empty()) {
                if (std::string error = MatchKind(kind, operands, at); !error.empty()) {
                    return error;
                }
            } else if (quantifier == "?") {
                // An optional entry may be absent only when the operands have run out. If one is
                // left it has to fit this kind, as there is no attempt to skip the entry and try
                // the next.
                if (at < operands.size()) {
                    if (std::string error = MatchKind(kind, operands, at); !error.empty()) {
                        return error;
                    }
                }
            } else {
                // A repeated entry takes everything that is left. For `VectorShuffle` with two ids
                // and two literals, the id entries move the cursor from 0 to 2 and this loop takes
                // it to 4. A successful match moves the cursor on, which is what ends the loop.
                while (at < operands.size()) {
                    if (std::string error = MatchKind(kind, operands, at); !error.empty()) {
                        return error;
                    }
                }
            }
        }
        // The loop above finds a result type that is missing; this finds one the grammar does not
        // list. The result id below gets the same second check.
        if (instruction.ResultType() != nullptr && !HasOperand(grammarOperands, "IdResultType")) {
            return "unexpected result type";
        }
        if (instruction.ResultId() != Spv::Instruction::InvalidId && !HasOperand(grammarOperands, "IdResult")) {
            return "unexpected result id";
        }
        // Operands that no entry claimed are an error too, otherwise an instruction with surplus
        // words would pass.
        if (at != operands.size()) {
            return std::to_string(operands.size() - at) + " operands left over";
        }
        return "";
    }

private:
    static bool HasOperand(const Json& operands, const std::string& kind) {
        for (const Json& operand : operands) {
            if (operand["kind"] == kind) {
                return true;
            }
        }
        return false;
    }

    // Matches one operand kind at `at` and returns "" or the reason it does not fit. On success
    // `at` has moved past the operand and its parameters. On failure it may have moved part of the
    // way, which does no harm because the callers return the first error at once.
    std::string MatchKind(const std::string& kind, std::span<const IOperand> operands, std::size_t& at) const {
        // Comes before any access to `operands[at]`, and also catches a pair or an enumerant whose
        // parameters are cut short.
        if (at >= operands.size()) {
            return "missing " + kind;
        }
        // `at` on the map throws for a kind the grammar does not define, so such a kind cannot be
        // taken for a match.
        const Json& description = kinds_.at(kind);
        std::string category = description["category"].get<std::string>();
        const IOperand& operand = operands[at];
        if (category == "Id") {
            // Any instruction is accepted as an id. Whether it is a type, a value or a label is
            // not examined, which is what lets `Fixture` reuse a few instructions everywhere.
            if (!operand.IsInstruction()) {
                return kind + " expected at operand " + std::to_string(at);
            }
            at++;
            return "";
        }
        if (category == "Literal") {
            // A string counts as a single operand whatever its length. Numbers must be one word
            // wide, except for the context-dependent kind used for constant values, whose width
            // follows the result type.
            bool fits = kind == "LiteralString" ? operand.IsString()
                                                : operand.IsNumber() && (kind == "LiteralContextDependentNumber" ||
                                                                         operand.AsLiteral().WordCount() == 1);
            if (!fits) {
                return kind + " expected at operand " + std::to_string(at);
            }
            at++;
            return "";
        }
        if (category == "Composite") {
            // The bases are matched in order with the same cursor. `Phi` passes value, label,
            // value, label: each round of the repeated pair entry consumes two operands, so the
            // cursor goes 0, 2, 4. An odd count would end in a "missing" error for the second
            // base.
            for (const Json& base : description["bases"]) {
                if (std::string error = MatchKind(base.get<std::string>(), operands, at); !error.empty()) {
                    return error;
                }
            }
            return "";
        }
        // Enumerations: one word, then the parameters of the chosen enumerant(s).
        if (!operand.IsNumber() || operand.AsLiteral().WordCount() != 1) {
            return kind + " expected at operand " + std::to_string(at);
        }
        std::uint32_t value = static_cast<std::uint32_t>(operand.AsLiteral().Value());
        at++;
        // A value enumeration chooses exactly one enumerant. A bit mask chooses one for each set
        // bit, and a mask of 0 chooses none, so it is accepted with no parameters after it.
        std::vector<std::uint32_t> chosen;
        if (category == "ValueEnum") {
            chosen.push_back(value);
        } else {
            // Bits are visited from the lowest up, which fixes the order in which parameters must
            // follow the mask. `Bias | ConstOffset` is 1 | 8 = 9 and gives 1 and then 8, so the
            // bias operand has to come before the offset.
            for (std::uint32_t bit = 0; bit < 32; ++bit) {
                if ((value >> bit) & 1u) {
                    chosen.push_back(1u << bit);
                }
            }
        }
        for (std::uint32_t v : chosen) {
            const Json* enumerant = nullptr;
            for (const Json& e : description["enumerants"]) {
                Json ev = e["value"];
                // Mask values are written in the grammar as hexadecimal strings and plain
                // enumerations as numbers. Base 0 makes `stoul` honour the prefix, so "0x0008"
                // becomes 8.
                std::uint32_t number = ev.is_string()
                                           ? static_cast<std::uint32_t>(std::stoul(ev.get<std::string>(), nullptr, 0))
                                           : ev.get<std::uint32_t>();
                // Enumerants that are aliases share a number; the first one listed decides which
                // parameters are expected.
                if (number == v) {
                    enumerant = &e;
                    break;
                }
            }
            // Reached for an undefined value and also for a single undefined bit in an otherwise
            // valid mask.
            if (enumerant == nullptr) {
                return kind + " has no value " + std::to_string(v);
            }
            if (enumerant->contains("parameters")) {
                // Parameters come straight after the enumeration word, so the recursion continues
                // on the same cursor. Only the kind is read here, which makes each listed
                // parameter mandatory.
                for (const Json& parameter : (*enumerant)["parameters"]) {
                    if (std::string error = MatchKind(parameter["kind"].get<std::string>(), operands, at);
                        !error.empty()) {
                        return error;
                    }
                }
            }
        }
        return "";
    }

    std::map<std::string, Json> byName_;
    std::map<std::string, Json> kinds_;
    std::map<std::string, Json> glsl_;
    std::map<std::uint32_t, std::vector<std::string>> namesByOpcode_;
};

// The static is built on the first call and shared by both tests, so the JSON is parsed once. If
// loading throws, the exception reaches the calling test and the next call tries again.
const Grammar& TheGrammar() {
    static const Grammar grammar;
    return grammar;
}

// Values to feed the emit operations; they check nothing, so any instruction serves for any id.
struct Fixture {
    // Initializers run in declaration order and each depends on earlier members: `t` needs `m`,
    // `v` needs `t`, and `label` calls `Placed`, which uses `m`. Moving `m` down would use it
    // before it exists.
    Module m{0x00010300};
    Instruction* t = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0));
    Instruction* v = m.Constant(t, LiteralInteger::FromUInt32(1));
    Instruction* label = Placed(m.Label());
    LiteralInteger l = LiteralInteger::FromInt32(0);

    // Creating a label and adding it to the module are separate calls. Returning the label lets
    // both fit into one expression, as the initializer of `label` and the "Label" row require.
    Instruction* Placed(Instruction* label) {
        m.AddLabel(label);
        return label;
    }
};

struct EmitCase {
    const char* name; // the SPIR-V instruction without "Op", or "Glsl" and the extended instruction
    // Must return the instruction to be checked. It is inspected while the `Fixture` passed in is
    // still alive.
    std::function<Instruction*(Fixture&)> emit;
};

// The macros use `N` both as the row's name and as the method called, so the two cannot drift
// apart. The arity counts the operands after the result type: `BINARY(IAdd)` gives the name "IAdd"
// and the call `IAdd(f.t, f.v, f.v)`.
#define UNARY(N)                                                                                                       \
    {                                                                                                                  \
#N, [](Fixture & f) { return f.m.N(f.t, f.v); }                                                                \
    }
#define BINARY(N)                                                                                                      \
    {                                                                                                                  \
#N, [](Fixture & f) { return f.m.N(f.t, f.v, f.v); }                                                           \
    }
#define TERNARY(N)                                                                                                     \
    {                                                                                                                  \
#N, [](Fixture & f) { return f.m.N(f.t, f.v, f.v, f.v); }                                                      \
    }
#define QUATERNARY(N)                                                                                                  \
    {                                                                                                                  \
#N, [](Fixture & f) { return f.m.N(f.t, f.v, f.v, f.v, f.v); }                                                 \
    }
// Unlike the other macros this passes no result type either, so it suits only operations that take
// no arguments at all.
#define NULLARY(N)                                                                                                     \
    {                                                                                                                  \
#N, [](Fixture & f) { return f.m.N(); }                                                                        \
    }

// Lists the calls to check. A name may appear in several rows, because overloads and optional
// operands give one instruction more than one valid shape. Coverage comes from this list alone: a
// new emit operation is tested once a row is added for it.
std::vector<EmitCase> EmitCases() {
    using Mask = S::ImageOperandsMask;
    return {
        {"Name", [](Fixture& f) { return f.m.Name(f.v, "x"); }},
        {"MemberName", [](Fixture& f) { return f.m.MemberName(f.t, f.l, "x"); }},
        {"Decorate", [](Fixture& f) { return f.m.Decorate(f.v, S::Decoration::Block); }},
        {"Decorate", [](Fixture& f) { return f.m.Decorate(f.v, S::Decoration::Location, f.l); }},
        {"MemberDecorate", [](Fixture& f) { return f.m.MemberDecorate(f.t, f.l, S::Decoration::NonWritable); }},
        {"MemberDecorate", [](Fixture& f) { return f.m.MemberDecorate(f.t, f.l, S::Decoration::Offset, f.l); }},
        {"TypeVoid", [](Fixture& f) { return f.m.TypeVoid(); }},
        {"TypeBool", [](Fixture& f) { return f.m.TypeBool(); }},
        {"TypeInt", [](Fixture& f) { return f.m.TypeInt(f.l, f.l); }},
        {"TypeFloat", [](Fixture& f) { return f.m.TypeFloat(f.l); }},
        {"TypeVector", [](Fixture& f) { return f.m.TypeVector(f.t, f.l); }},
        {"TypeImage",
         [](Fixture& f) { return f.m.TypeImage(f.t, S::Dim::Dim2D, f.l, f.l, f.l, f.l, S::ImageFormat::Rgba8); }},
        {"TypeSampler", [](Fixture& f) { return f.m.TypeSampler(); }},
        {"TypeSampledImage", [](Fixture& f) { return f.m.TypeSampledImage(f.t); }},
        {"TypeArray", [](Fixture& f) { return f.m.TypeArray(f.t, f.v); }},
        {"TypeRuntimeArray", [](Fixture& f) { return f.m.TypeRuntimeArray(f.t); }},
        {"TypeStruct",
         [](Fixture& f) {
             // Two members make the repeated operand entry go round more than once.
             return f.m.TypeStruct(false, {f.t, f.t});
         }},
        {"TypePointer", [](Fixture& f) { return f.m.TypePointer(S::StorageClass::Private, f.t); }},
        {"TypeFunction", [](Fixture& f) { return f.m.TypeFunction(f.t, {f.t}); }},
        {"Constant", [](Fixture& f) { return f.m.Constant(f.t, LiteralInteger::FromUInt32(9)); }},
        {"Constant", [](Fixture& f) { return f.m.Constant(f.t, LiteralInteger::FromDouble(9.0)); }},
        {"ConstantComposite",
         [](Fixture& f) {
             return f.m.ConstantComposite(f.t, {f.v, f.v});
         }},
        {"ConstantTrue", [](Fixture& f) { return f.m.ConstantTrue(f.t); }},
        {"ConstantFalse", [](Fixture& f) { return f.m.ConstantFalse(f.t); }},
        {"Function", [](Fixture& f) { return f.m.Function(f.t, S::FunctionControlMask::Inline, f.t); }},
        {"Variable",
         [](Fixture& f) {
             Instruction* variable = f.m.Variable(f.t, S::StorageClass::Function);
             // The variable is added as a separate step, and the row hands back the variable
             // itself for the check.
             f.m.AddLocalVariable(variable);
             return variable;
         }},
        {"Label", [](Fixture& f) { return f.Placed(f.m.Label()); }},
        {"FunctionParameter", [](Fixture& f) { return f.m.FunctionParameter(f.t); }},
        {"FunctionCall",
         [](Fixture& f) {
             return f.m.FunctionCall(f.t, f.v, {f.v, f.v});
         }},
        UNARY(Load),
        {"Store", [](Fixture& f) { return f.m.Store(f.v, f.v); }},
        BINARY(AccessChain),
        TERNARY(AccessChain),
        QUATERNARY(AccessChain),
        {"AccessChain",
         [](Fixture& f) {
             // The macro rows above pass one to three indexes after the base as plain arguments;
             // this one passes four as a list.
             return f.m.AccessChain(f.t, f.v, {f.v, f.v, f.v, f.v});
         }},
        BINARY(VectorExtractDynamic),
        {"VectorShuffle",
         [](Fixture& f) {
             return f.m.VectorShuffle(f.t, f.v, f.v, {f.l, f.l});
         }},
        {"CompositeConstruct",
         [](Fixture& f) {
             return f.m.CompositeConstruct(f.t, {f.v, f.v, f.v});
         }},
        {"CompositeExtract",
         [](Fixture& f) {
             // Indexes here are literals, hence `f.l`; an id such as `f.v` would be refused by the
             // literal check in `MatchKind`.
             return f.m.CompositeExtract(f.t, f.v, {f.l, f.l});
         }},
        {"BitFieldInsert", [](Fixture& f) { return f.m.BitFieldInsert(f.t, f.v, f.v, f.v, f.v); }},
        TERNARY(BitFieldSExtract),
        TERNARY(BitFieldUExtract),
        TERNARY(Select),
        {"Phi",
         [](Fixture& f) {
             return f.m.Phi(f.t, {f.v, f.label, f.v, f.label});
         }},
        {"AtomicCompareExchange",
         [](Fixture& f) { return f.m.AtomicCompareExchange(f.t, f.v, f.v, f.v, f.v, f.v, f.v); }},
        TERNARY(AtomicIIncrement),
        TERNARY(AtomicIDecrement),
        QUATERNARY(AtomicExchange),
        QUATERNARY(AtomicIAdd),
        QUATERNARY(AtomicSMin),
        QUATERNARY(AtomicUMin),
        QUATERNARY(AtomicSMax),
        QUATERNARY(AtomicUMax),
        QUATERNARY(AtomicAnd),
        QUATERNARY(AtomicOr),
        QUATERNARY(AtomicXor),
        BINARY(GroupNonUniformAll),
        BINARY(GroupNonUniformAny),
        BINARY(GroupNonUniformAllEqual),
        BINARY(GroupNonUniformBallot),
        TERNARY(GroupNonUniformShuffle),
        TERNARY(GroupNonUniformShuffleXor),
        TERNARY(GroupNonUniformShuffleUp),
        TERNARY(GroupNonUniformShuffleDown),
        BINARY(SampledImage),
        UNARY(Image),
        TERNARY(ImageTexelPointer),
        BINARY(ImageSampleImplicitLod),
        {"ImageSampleImplicitLod",
         [](Fixture& f) {
             // Two mask bits with one id each. After the sampled image and coordinate the cursor
             // is at 2, the mask word takes it to 3 and the two parameters to 5, which is the
             // operand count.
             return f.m.ImageSampleImplicitLod(f.t, f.v, f.v, Mask::Bias | Mask::ConstOffset, {f.v, f.v});
         }},
        {"ImageSampleExplicitLod",
         [](Fixture& f) { return f.m.ImageSampleExplicitLod(f.t, f.v, f.v, Mask::Lod, {f.v}); }},
        {"ImageSampleExplicitLod",
         [](Fixture& f) {
             // One bit that needs two parameters, unlike `Lod` above, so the list length follows
             // the enumerants and not the number of bits.
             return f.m.ImageSampleExplicitLod(f.t, f.v, f.v, Mask::Grad, {f.v, f.v});
         }},
        TERNARY(ImageSampleDrefImplicitLod),
        {"ImageSampleDrefImplicitLod",
         [](Fixture& f) { return f.m.ImageSampleDrefImplicitLod(f.t, f.v, f.v, f.v, Mask::Offset, {f.v}); }},
        {"ImageSampleDrefExplicitLod",
         [](Fixture& f) { return f.m.ImageSampleDrefExplicitLod(f.t, f.v, f.v, f.v, Mask::Lod, {f.v}); }},
        BINARY(ImageFetch),
        {"ImageFetch",
         [](Fixture& f) {
             // Two bits again, but on an image operation without a sampler.
             return f.m.ImageFetch(f.t, f.v, f.v, Mask::Lod | Mask::Sample, {f.v, f.v});
         }},
        TERNARY(ImageGather),
        {"ImageGather", [](Fixture& f) { return f.m.ImageGather(f.t, f.v, f.v, f.v, Mask::ConstOffsets, {f.v}); }},
        TERNARY(ImageDrefGather),
        {"ImageDrefGather", [](Fixture& f) { return f.m.ImageDrefGather(f.t, f.v, f.v, f.v, Mask::Offset, {f.v}); }},
        {"ImageRead", [](Fixture& f) { return f.m.ImageRead(f.t, f.v, f.v, Mask::MaskNone); }},
        {"ImageRead", [](Fixture& f) { return f.m.ImageRead(f.t, f.v, f.v, Mask::Sample, {f.v}); }},
        {"ImageWrite", [](Fixture& f) { return f.m.ImageWrite(f.v, f.v, f.v, Mask::MaskNone); }},
        {"ImageWrite", [](Fixture& f) { return f.m.ImageWrite(f.v, f.v, f.v, Mask::Sample, {f.v}); }},
        BINARY(ImageQuerySizeLod),
        UNARY(ImageQuerySize),
        BINARY(ImageQueryLod),
        UNARY(ImageQueryLevels),
        UNARY(ImageQuerySamples),
        UNARY(ConvertFToU),
        UNARY(ConvertFToS),
        UNARY(ConvertSToF),
        UNARY(ConvertUToF),
        UNARY(FConvert),
        UNARY(Bitcast),
        UNARY(SNegate),
        UNARY(FNegate),
        UNARY(Not),
        UNARY(BitReverse),
        UNARY(BitCount),
        UNARY(IsNan),
        UNARY(LogicalNot),
        UNARY(DPdx),
        UNARY(DPdy),
        UNARY(DPdxFine),
        UNARY(DPdyFine),
        BINARY(IAdd),
        BINARY(FAdd),
        BINARY(ISub),
        BINARY(FSub),
        BINARY(IMul),
        BINARY(FMul),
        BINARY(SDiv),
        BINARY(FDiv),
        BINARY(FMod),
        BINARY(UMulExtended),
        BINARY(SMulExtended),
        BINARY(ShiftRightLogical),
        BINARY(ShiftRightArithmetic),
        BINARY(ShiftLeftLogical),
        BINARY(BitwiseOr),
        BINARY(BitwiseXor),
        BINARY(BitwiseAnd),
        BINARY(LogicalNotEqual),
        BINARY(LogicalOr),
        BINARY(LogicalAnd),
        BINARY(IEqual),
        BINARY(INotEqual),
        BINARY(UGreaterThan),
        BINARY(SGreaterThan),
        BINARY(UGreaterThanEqual),
        BINARY(SGreaterThanEqual),
        BINARY(ULessThan),
        BINARY(SLessThan),
        BINARY(ULessThanEqual),
        BINARY(SLessThanEqual),
        BINARY(FOrdEqual),
        BINARY(FOrdNotEqual),
        BINARY(FOrdLessThan),
        BINARY(FOrdGreaterThan),
        BINARY(FOrdLessThanEqual),
        BINARY(FOrdGreaterThanEqual),
        {"LoopMerge", [](Fixture& f) { return f.m.LoopMerge(f.label, f.label, S::LoopControlMask::Unroll); }},
        {"SelectionMerge", [](Fixture& f) { return f.m.SelectionMerge(f.label, S::SelectionControlMask::Flatten); }},
        {"Branch", [](Fixture& f) { return f.m.Branch(f.label); }},
        {"BranchConditional", [](Fixture& f) { return f.m.BranchConditional(f.v, f.label, f.label); }},
        {"BranchConditional",
         [](Fixture& f) {
             // The optional branch weights are literals, so they follow the three ids as `f.l`.
             return f.m.BranchConditional(f.v, f.label, f.label, {f.l, f.l});
         }},
        {"ReturnValue", [](Fixture& f) { return f.m.ReturnValue(f.v); }},
        {"ControlBarrier", [](Fixture& f) { return f.m.ControlBarrier(f.v, f.v, f.v); }},
        {"MemoryBarrier", [](Fixture& f) { return f.m.MemoryBarrier(f.v, f.v); }},
        NULLARY(Return),
        NULLARY(Kill),
        NULLARY(Unreachable),
        NULLARY(EmitVertex),
        NULLARY(EndPrimitive),
        {"EmitStreamVertex", [](Fixture& f) { return f.m.EmitStreamVertex(f.v); }},
        {"EndStreamPrimitive", [](Fixture& f) { return f.m.EndStreamPrimitive(f.v); }},
        NULLARY(FunctionEnd),
        NULLARY(BeginInvocationInterlockEXT),
        NULLARY(EndInvocationInterlockEXT),
        {"EntryPoint",
         [](Fixture& f) {
             // The entry mixes four kinds: an enumeration, an id, a string and repeated ids. The
             // cursor goes 1, 2, 3 and then 5 after the two interface ids.
             return f.m.AddEntryPoint(S::ExecutionModel::Fragment, f.v, "main", {f.v, f.v});
         }},
        {"ExecutionMode",
         [](Fixture& f) {
             // `LocalSize` has three literal parameters, matched by the enumerant recursion,
             // whereas `OriginUpperLeft` below has none. Together they cover both ways an
             // execution mode can end.
             return f.m.AddExecutionMode(f.v, S::ExecutionMode::LocalSize, {f.l, f.l, f.l});
         }},
        {"ExecutionMode", [](Fixture& f) { return f.m.AddExecutionMode(f.v, S::ExecutionMode::OriginUpperLeft); }},
        {"ExtInstImport", [](Fixture& f) { return f.m.AddExtInstImport("GLSL.std.450"); }},
        UNARY(GlslRoundEven),
        UNARY(GlslTrunc),
        UNARY(GlslFAbs),
        UNARY(GlslSAbs),
        UNARY(GlslFloor),
        UNARY(GlslCeil),
        UNARY(GlslSin),
        UNARY(GlslCos),
        UNARY(GlslExp2),
        UNARY(GlslLog2),
        UNARY(GlslSqrt),
        UNARY(GlslInverseSqrt),
        UNARY(GlslPackHalf2x16),
        UNARY(GlslPackDouble2x32),
        UNARY(GlslUnpackHalf2x16),
        UNARY(GlslUnpackDouble2x32),
        UNARY(GlslFindILsb),
        UNARY(GlslFindSMsb),
        UNARY(GlslFindUMsb),
        BINARY(GlslFMin),
        BINARY(GlslUMin),
        BINARY(GlslSMin),
        BINARY(GlslFMax),
        BINARY(GlslUMax),
        BINARY(GlslSMax),
        BINARY(GlslNMin),
        BINARY(GlslNMax),
        TERNARY(GlslFClamp),
        TERNARY(GlslUClamp),
        TERNARY(GlslSClamp),
        TERNARY(GlslFma),
    };
}

#undef UNARY
#undef BINARY
#undef TERNARY
#undef QUATERNARY
#undef NULLARY

// Checks that each row yields the opcode its name promises and operands the grammar accepts. The
// `ASSERT` checks protect later dereferences and stop the whole test; the `EXPECT` checks let the
// remaining rows run.
TEST(EmitGrammar, EveryEmitOperationWritesItsInstructionInTheGrammarsShape) {
    const Grammar& grammar = TheGrammar();
    for (const EmitCase& c : EmitCases()) {
        // A new module for each row, so that instructions, labels and variables added by one case
        // cannot influence the next.
        Fixture f;
        Instruction* instruction = c.emit(f);
        std::string name = c.name;
        // Placed before `name` is overwritten below, so a failure in a GLSL row is still reported
        // under the row's own name.
        SCOPED_TRACE(name);
        // Position 0 limits the search to the start of the string, so only a leading "Glsl"
        // counts.
        if (name.rfind("Glsl", 0) == 0) {
            const Json* ext = grammar.Glsl(name.substr(4));
            ASSERT_NE(ext, nullptr);
            ASSERT_EQ(instruction->Opcode(), S::Op::OpExtInst);
            std::span<const IOperand> operands = instruction->Operands().AsSpan();
            // An extended instruction starts with the imported set and the number of the
            // instruction within it. Both must be present before `operands[1]` is read and before
            // 2 is subtracted from the unsigned size.
            ASSERT_GE(operands.size(), 2u);
            EXPECT_EQ(operands[1].AsLiteral().Value(), (*ext)["opcode"].get<std::uint64_t>());
            // What remains after those two are the actual arguments: `GlslFma` has 5 operands in
            // all, leaving the 3 its GLSL entry lists.
            EXPECT_EQ(operands.size() - 2, (*ext)["operands"].size());
            // From here on the wrapper is checked like any core instruction, under the entry for
            // `OpExtInst`.
            name = "ExtInst";
        }
        const Json* entry = grammar.Instruction("Op" + name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(instruction->Opcode()), (*entry)["opcode"].get<std::uint32_t>());
        // Instructions such as `OpReturn` have no "operands" key, so an empty array stands in and
        // `Match` then demands that nothing is written. Comparing with "" makes a failure print
        // the reason for the mismatch.
        EXPECT_EQ(grammar.Match(*instruction, entry->value("operands", Json::array())), "");
        // What the shape promises is also what is written.
        EXPECT_NO_THROW(f.m.Generate());
    }
}

// Goes through every opcode the grammar defines. Any of the names it lists for that number will
// do, so the library is free to choose among aliases.
TEST(EmitGrammar, OpcodeNamesAgreeWithTheGrammar) {
    for (const auto& [opcode, names] : TheGrammar().NamesByOpcode()) {
        std::string ours = Spv::OpcodeNames::Get(static_cast<S::Op>(opcode));
        EXPECT_NE(std::find(names.begin(), names.end(), ours), names.end()) << opcode << " " << ours;
    }
    // A number without a name comes back as its decimal text: 0xFFFF is 65535.
    EXPECT_EQ(Spv::OpcodeNames::Get(static_cast<S::Op>(0xFFFF)), "65535");
}

} // namespace
