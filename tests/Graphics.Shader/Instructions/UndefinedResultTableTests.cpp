// The SPIR-V operations and GLSL.std.450 instructions the generator emits whose result SPIR-V or
// Vulkan leaves undefined for some inputs where the hardware defines one, each with its decision:
// made exact (and then tested), kept (with the reason), or settled by another rule. Every row
// with a probe translates a Maxwell program and checks that its module does what the row says,
// so a change of either shows here and the table is brought up to date with it.
#include "FlowMemoryWords.h"
#include "TextureSurfaceWords.h"

#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "Spv.Generator/SpirvEnums.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Shader::Translation;
using Shader::ShaderStage;
using TestKit::MaxwellCode;
using Word = MaxwellCode::Word;
using Op = spv::Op;

// In Maxwell encodings register 255 reads as zero and predicate 7 as true, so a field filled with
// RZ or PT takes no part in the operation: RZ as an address means offset 0, and PT leaves a
// minimum or maximum unconditional.
constexpr int RZ = 255, PT = 7;

// A module read back: its instructions in order and the definitions by result id.
class Module {
public:
    // One instruction split into its opcode and operands. The first word, which holds the word
    // count and the opcode, is not kept in Words, so Words[0] is already the first operand: the
    // result type for OpExtInst and OpConstant, the entry point for OpExecutionMode.
    struct Inst {
        Op Opcode = Op::OpNop;
        std::vector<std::uint32_t> Words; // the operand words after the first
    };

    // Parses the whole binary once, in order, and the queries below then scan the resulting list.
    // The words are assembled byte by byte as little-endian, so the host's byte order does not
    // matter. One to three bytes left over at the end are dropped by the division, and an empty
    // binary gives a module without instructions.
    explicit Module(const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint32_t> words(bytes.size() / 4);
        for (std::size_t i = 0; i < words.size(); i++) {
            words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                       static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                       static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
        }
        // A SPIR-V module starts with a header of five words (magic number, version, generator, id
        // bound, schema), so instructions begin at word 5. A binary shorter than that skips the
        // loop.
        for (std::size_t at = 5; at < words.size();) {
            // The high half of an instruction's first word counts its words, itself included, and
            // the low half is the opcode. 0x0004003D is therefore opcode 61 with four words, three
            // of which are operands.
            const std::uint32_t count = words[at] >> 16;
            // A count of zero would keep the loop at the same word for ever, and a count that
            // reaches beyond the end would copy past the vector. Either one ends the parse, and
            // the instructions read so far stay available.
            if (count == 0 || at + count > words.size()) {
                break;
            }
            // The range leaves out the first word and ends before the next instruction, so it
            // holds count - 1 operands and is empty for an instruction of one word.
            all_.push_back({static_cast<Op>(words[at] & 0xFFFF),
                            std::vector<std::uint32_t>(words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                       words.begin() + static_cast<std::ptrdiff_t>(at + count))});
            at += count;
        }
    }

    bool Has(Op opcode) const { return !All(opcode).empty(); }

    // The pointers refer to elements of all_, which does not change after the constructor, so they
    // hold as long as the Module lives and must not be kept beyond it. The order is that of the
    // module.
    std::vector<const Inst*> All(Op opcode) const {
        std::vector<const Inst*> found;
        for (const Inst& inst : all_) {
            if (inst.Opcode == opcode) {
                found.push_back(&inst);
            }
        }
        return found;
    }

    // The calls of a GLSL.std.450 instruction: result type, result, set, number, operands.
    std::vector<const Inst*> Ext(GLSLstd450 instruction) const {
        std::vector<const Inst*> found;
        for (const Inst* inst : All(Op::OpExtInst)) {
            // The instruction number is the fourth operand of OpExtInst, after the result type,
            // the result id and the id of the imported set. The size test guards the read, and the
            // number alone decides the match, since the set id is not compared.
            if (inst->Words.size() > 3 && inst->Words[3] == static_cast<std::uint32_t>(instruction)) {
                found.push_back(inst);
            }
        }
        return found;
    }
    bool HasExt(GLSLstd450 instruction) const { return !Ext(instruction).empty(); }

    // Tells whether an id is the result of an OpConstant, whose operands are the type, the result
    // id and the value. An id defined by another opcode, such as a composite or null constant,
    // counts as not constant.
    bool IsConstant(std::uint32_t id) const {
        for (const Inst* inst : All(Op::OpConstant)) {
            if (inst->Words.size() > 1 && inst->Words[1] == id) {
                return true;
            }
        }
        return false;
    }

    bool HasExecutionMode(spv::ExecutionMode mode) const {
        for (const Inst* inst : All(Op::OpExecutionMode)) {
            // The operands of OpExecutionMode are the entry point, the mode and then the mode's
            // own literals, so the mode is at index 1.
            if (inst->Words.size() > 1 && inst->Words[1] == static_cast<std::uint32_t>(mode)) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<Inst> all_;
};

// What a row's module must show: "" when it does, else what is wrong.
using Check = std::function<std::string(const Module&)>;

// The text names what the module should have shown, not what it did show, so a failing row prints
// its unmet expectation. An empty string is the success value that the test compares with.
std::string Expect(bool holds, const std::string& what) {
    return holds ? "" : what;
}

// The first two values claim something about emitted code and so need a probe. The last two have
// nothing to translate and must go without one. The second test below holds every row to this
// split.
enum class Decision { Exact, Kept, Elsewhere, NotReached };

// The program fragment that makes the translator emit a row's construct. It may read r1 to r3,
// which Translate loads first, and in compute it must leave its result in r0, the one register
// stored afterwards. Empty Words mark a row without a probe.
struct Probe {
    ShaderStage Stage = ShaderStage::Compute;
    std::vector<Word> Words; // the instructions between the operand loads and the stores
    Shader::SamplerType SamplerType = Shader::SamplerType::Texture2D;
};

// The tests act on Probing, Shows and Decided, print Operation in the trace and require a Reason.
// The other texts are for the reader, so nothing notices when they stop matching the translator.
struct Row {
    const char* Operation; // the SPIR-V construct
    const char* Reached;   // the Maxwell instructions whose translation emits it
    const char* Undefined; // the inputs for which SPIR-V or Vulkan leaves its result undefined
    const char* Hardware;  // what the hardware gives there
    Decision Decided;
    const char* Reason;
    Probe Probing;
    // Null exactly when Probing has no words. The first test calls it without a null test of its
    // own and relies on that pairing.
    Check Shows;
};

Word Inst(const char* pattern) {
    return FlowMemoryTest::Inst(pattern);
}

// Fills the register form shared by many instructions: destination in bits 0-7, first source in
// bits 8-15, second source in bits 20-27. Modifiers are set by the caller on the returned word.
Word R(const char* pattern, int rd, int ra, int rb) {
    return Inst(pattern)
        .Set(0, 8, static_cast<std::uint64_t>(rd))
        .Set(8, 8, static_cast<std::uint64_t>(ra))
        .Set(20, 8, static_cast<std::uint64_t>(rb));
}

Word Mufu(int op, int rd = 0) {
    // MUFU has one register source, r1, and keeps its operation in bits 20-23, within the field R
    // uses for the second source. Passing 0 there leaves bits 24-27 clear and the operation's bits
    // free to be set.
    return R("0101000010000x", rd, 1, 0).Set(20, 4, static_cast<std::uint64_t>(op));
}

// I2I R from S32 in r1: the destination format (bits 8-9 and 12), |x| (bit 49), .SAT (bit 50).
Word I2i(int dstFormat, bool absolute, bool saturate) {
    // The source of I2I sits in the second register field, and bits 8-13 hold formats where R
    // places its first source, so that argument is 0. Destination format 6 becomes 2 in bits 8-9
    // plus bit 12, the sign. The source format is size 2, a word, with its sign in bit 13.
    return R("0101110011100x", 0, 0, 1)
        .Set(8, 2, static_cast<std::uint64_t>(dstFormat & 3))
        .SetBit(12, (dstFormat & 4) != 0)
        .Set(10, 2, 2)
        .SetBit(13, true)
        .SetBit(49, absolute)
        .SetBit(50, saturate);
}

// The program header of the fragment program of the fixtures.
std::vector<std::uint8_t> FragmentHeader() {
    std::ifstream in(std::string(MORVANE_TEST_DATA) + "/maxwell/fs_gather_size.bin", std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // Keeps the header and drops the program behind it, since the probe supplies its own
    // instructions. A file that is shorter or cannot be opened is filled up with zeros to the same
    // 80 bytes, so the code that follows starts at the same offset.
    bytes.resize(80);
    return bytes;
}

// The probe's instructions between loads of r1, r2 and r3 from constant buffer 0 (which nothing
// folds) and, in compute, stores of r0 to shared memory, translated optimized or in debug mode.
std::vector<std::uint8_t> Translate(const Probe& probe, bool debug) {
    MaxwellCode code;
    // The constant buffer offset is encoded in words, so r1 comes from c0[0], r2 from c0[4] and r3
    // from c0[8]. The mask 0xF writes all four bytes of the register.
    for (int reg = 1; reg <= 3; reg++) {
        // MOV rN, c0[4 * (N - 1)]
        code.Add(Inst("0100110010011x")
                     .Set(0, 8, static_cast<std::uint64_t>(reg))
                     .Set(20, 14, static_cast<std::uint64_t>(reg - 1))
                     .Set(39, 4, 0xF));
    }
    for (const Word& word : probe.Words) {
        code.Add(word);
    }
    // Shared memory exists only in compute programs, so a fragment probe gets no store and ends
    // with its results in registers.
    const bool compute = probe.Stage == ShaderStage::Compute;
    if (compute) {
        // STS.B32 [RZ], r0
        code.Add(Inst("1110111101011x").Set(0, 8, 0).Set(8, 8, RZ).Set(48, 3, 4));
    }
    code.Add(FlowMemoryTest::Exit());

    TestKit::FakeGpuAccessor accessor;
    // A compute program has no header, so its code starts with the first instruction. A fragment
    // program starts with the 80 header bytes, and the instructions are appended after them.
    accessor.Code = compute ? std::vector<std::uint8_t>{} : FragmentHeader();
    const std::vector<std::uint8_t> body = code.Build();
    accessor.Code.insert(accessor.Code.end(), body.begin(), body.end());
    accessor.LocalSize = {32, 1, 1};
    accessor.ComputeSharedMemorySize = 64;
    // Lets a row choose the kind of texture its probe samples. The depth reference row needs an
    // arrayed shadow texture here, because the clamp it looks for belongs to that kind.
    accessor.DefaultSamplerType = probe.SamplerType;
    accessor.DefaultTextureFormat = Shader::TextureFormat::R32Float;
    // Debug mode is the one difference between the two translations of a probe, and the compute
    // flag is added to either of them below.
    TranslationFlags flags = debug ? TranslationFlags::DebugMode : TranslationFlags::None;
    if (compute) {
        flags |= TranslationFlags::Compute;
    }
    // The context is declared after the accessor and so is destroyed before it, which keeps the
    // accessor alive for the decoding here and the translation that follows.
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
    const Shader::ShaderProgram program = context->Translate();
    // A program without binary code becomes an empty vector, in which Module finds no
    // instructions.
    return program.BinaryCode().value_or(std::vector<std::uint8_t>{});
}

// Shortens the common case of a compute probe. The initializers are positional and follow the
// member order of Probe: stage, words, sampler type.
Probe Compute(std::vector<Word> words) {
    return Probe{ShaderStage::Compute, std::move(words), Shader::SamplerType::Texture2D};
}

// The rows are built on the first call and live until the program ends, so both tests read the
// same table and may hold references into it.
const std::vector<Row>& Table() {
    using G = GLSLstd450;
    static const std::vector<Row> rows = {
        {"GLSL.std.450 FClamp", "the .SAT of FADD, FMUL, FFMA, FMUL32I, FFMA32I, F2F, IPA, MUFU, HADD2, HMUL2, HFMA2",
         "x a NaN", "+0 (and +0 for -0)", Decision::Exact,
         "saturation is 0 < x ? NMin(x, 1) : +0, defined for every x; FClamp is left only in the host's "
         "alpha-to-coverage dither and in the 16-bit snapping of arrayed depth references (rows below)",
         Compute({R("0101110001011x", 0, 1, 2).SetBit(50, true)}),
         [](const Module& m) {
             // The ordered comparison 0 < x is false for a NaN and for -0, so the select gives +0
             // for both. For x = 2.5 it is true and NMin(2.5, 1) gives 1. The absence of FClamp is
             // tested too, because a module that used it would be just as valid.
             return Expect(!m.HasExt(G::GLSLstd450FClamp) && m.Has(Op::OpFOrdLessThan) && m.HasExt(G::GLSLstd450NMin) &&
                               m.Has(Op::OpSelect),
                           "saturation without FClamp, through a comparison, NMin and a select");
         }},
        {"GLSL.std.450 FMin, FMax", "FMNMX, DMNMX; the F2I clamp of unsigned destinations; the cap of .SAT",
         "one operand a NaN (which operand is the result)", "the other operand", Decision::Exact,
         "NMin and NMax give the other operand and cost what FMin and FMax cost; the GLSL calls "
         "Helper_FMin and Helper_FMax, which test for NaN before min and max",
         Compute({R("0101110001100x", 0, 1, 2).Set(39, 3, PT),
                  R("0101110001100x", 4, 1, 2).Set(39, 3, PT).SetBit(42, true), R("0101110001011x", 0, 0, 4)}),
         [](const Module& m) {
             // The probe needs both operations. With PT the first FMNMX takes the minimum, bit 42
             // inverts the predicate of the second and makes it the maximum, and the FADD joins r0
             // and r4 so that both results reach the store.
             return Expect(m.HasExt(G::GLSLstd450NMin) && m.HasExt(G::GLSLstd450NMax) && !m.HasExt(G::GLSLstd450FMin) &&
                               !m.HasExt(G::GLSLstd450FMax),
                           "FMNMX through NMin and NMax only");
         }},
        {"OpFMul, GLSL.std.450 Fma with a zero factor (FMZ)", "FMUL, FMUL32I, FFMA, FFMA32I with FMZ",
         "0 * inf and 0 * NaN are NaN in IEEE arithmetic; and with an immediate zero the product is "
         "Fma(+0, +0, c), which a driver that keeps no signed zeros folds to c (lavapipe does)",
         "+0 for the product, +0 + c for FFMA (+0 where c is -0)", Decision::Exact,
         "the zero case is selected after the plain operation: +0, or c's bits with -0 turned into +0, so "
         "neither the NaN nor the sign of the zero is left to the driver",
         Compute({Inst("000011xxxxxxxx").Set(0, 8, 3).Set(8, 8, 1).Set(20, 32, 0x80000000u).Set(53, 2, 2),
                  R("0101110001011x", 0, 3, RZ)}),
         [](const Module& m) {
             // FFMA32I takes its addend from the destination register, here r3, and the immediate
             // 0x80000000 is -0, so the product is known to be zero. The comparison has to be on
             // integers, because a float comparison finds -0 equal to +0 and could not single out
             // -0.
             return Expect(!m.HasExt(G::GLSLstd450Fma) && !m.Has(Op::OpFMul) && m.Has(Op::OpIEqual) &&
                               m.Has(Op::OpSelect),
                           "an FFMA32I.FMZ with a zero immediate as a select over c's bits, without Fma");
         }},
        {"every float operation: signed zeros, infinities and NaNs",
         "all floating-point instructions; comparisons and NaN tests included",
         "without the SignedZeroInfNanPreserve execution mode Vulkan lets a driver ignore the sign of a zero "
         "and assume no NaN or infinity",
         "IEEE signed zeros, infinities and NaNs", Decision::Kept,
         "the mode needs SPV_KHR_float_controls and a host feature this translator does not ask for; the "
         "edge rules of this table (FMZ, .SAT, FMNMX) are built from comparisons and selects, and lavapipe "
         "keeps NaNs in them",
         Compute({R("0101110001011x", 0, 1, 2)}),
         [](const Module& m) {
             // Tests for absence, so the row fails as soon as the translator declares the mode, at
             // which point the decision and its reason no longer describe the output.
             return Expect(!m.HasExecutionMode(spv::ExecutionMode::SignedZeroInfNanPreserve),
                           "no SignedZeroInfNanPreserve mode");
         }},
        {"every float operation: denormals", "all floating-point instructions without .FTZ",
         "without the DenormPreserve execution mode Vulkan lets a driver flush denormal inputs and results",
         "denormals kept", Decision::Kept,
         "as above, a float-controls mode with a host feature; lavapipe keeps denormals",
         Compute({R("0101110001011x", 0, 1, 2)}),
         [](const Module& m) {
             return Expect(!m.HasExecutionMode(spv::ExecutionMode::DenormPreserve), "no DenormPreserve mode");
         }},
        {"GLSL.std.450 Fma", "FFMA, FFMA32I, DFMA, HFMA2",
         "Vulkan gives Fma the precision of OpFMul followed by OpFAdd: one rounding is not required", "one rounding",
         Decision::Kept,
         "an exact single rounding in 32 bits needs a double product (not on every host) or a two-product "
         "split of some twenty operations per FFMA; lavapipe rounds once for normal results, but twice where "
         "the product is a denormal or vanishes (e.g. -(2^-126)^2 + 0 gives +0 for -0, and "
         "0x807FFFFF * -3 - 2^-149 is one unit low)",
         Compute({R("010110011xxxxx", 0, 1, 2).Set(39, 8, 3)}),
         [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450Fma), "FFMA as Fma"); }},
        {"OpFDiv as 1 / x", "MUFU.RCP, MUFU.RCP64H",
         "Vulkan bounds the error of OpFDiv only for |x| in [2^-126, 2^126]", "the RCP approximation", Decision::Kept,
         "MUFU's special values match the hardware on lavapipe (IEEE division); the hardware's own result "
         "is an approximation this cannot reproduce bit for bit anyway",
         Compute({Mufu(4)}), [](const Module& m) { return Expect(m.Has(Op::OpFDiv), "RCP as OpFDiv"); }},
        {"GLSL.std.450 InverseSqrt", "MUFU.RSQ, MUFU.RSQ64H", "x <= 0", "+inf for +0, -inf for -0, NaN below 0",
         Decision::Kept,
         "these special values match the hardware on lavapipe; a guard would cost three operations per RSQ "
         "and MUFU stays as it is unless a driver shows a difference",
         Compute({Mufu(5)}), [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450InverseSqrt), "RSQ"); }},
        {"GLSL.std.450 Log2", "MUFU.LG2", "x <= 0", "-inf for +-0, NaN below 0", Decision::Kept,
         "as InverseSqrt: right on lavapipe, MUFU unchanged", Compute({Mufu(3)}),
         [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450Log2), "LG2"); }},
        {"GLSL.std.450 Sqrt", "MUFU.SQRT", "x < 0", "NaN (and -0 for -0)", Decision::Kept,
         "as InverseSqrt: right on lavapipe, MUFU unchanged", Compute({Mufu(8)}),
         [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450Sqrt), "SQRT"); }},
        {"GLSL.std.450 Sin, Cos", "MUFU.SIN, MUFU.COS (after RRO)", "Vulkan bounds the error only inside [-pi, pi]",
         "the SIN and COS approximations over the whole range", Decision::Kept,
         "the special values (inf, NaN) match the hardware on lavapipe; the hardware's approximation "
         "cannot be reproduced bit for bit",
         Compute({Mufu(1), Mufu(0, 4), R("0101110001011x", 0, 0, 4)}),
         [](const Module& m) {
             // SIN goes to r0 and COS to r4, and the sum carries both into the stored register.
             // One MUFU alone would cover half of the row.
             return Expect(m.HasExt(G::GLSLstd450Sin) && m.HasExt(G::GLSLstd450Cos), "SIN and COS");
         }},
        {"OpShiftLeftLogical, OpShiftRightLogical, OpShiftRightArithmetic", "SHL, SHR, SHF and the IR's own shifts",
         "a shift count of 32 or more", "0, or the sign fill (SHF: the bits of the other word)", Decision::Exact,
         "SHL, SHR and SHF without .W select the defined value for counts of 32 or more and for a funnel "
         "count of 0; with .W the count is masked; every other shift has a constant count below 32 or a "
         "byte offset times 8",
         Compute({R("0101110001001x", 0, 1, 2), R("0101110000101x", 4, 1, 2).SetBit(48, true),
                  R("0101110001011x", 0, 0, 4)}),
         [](const Module& m) {
             // SHL and the arithmetic SHR each need a guard of their own, hence at least two
             // comparisons and two selects. With a count of 40, SHL has to give 0 and SHR the sign
             // fill. An unsigned comparison also catches counts with the top bit set, which a
             // signed one would take for negative and below 32.
             return Expect(m.Has(Op::OpShiftLeftLogical) && m.Has(Op::OpShiftRightArithmetic) &&
                               m.All(Op::OpULessThan).size() >= 2 && m.All(Op::OpSelect).size() >= 2,
                           "the shifts guarded by a count test and a select");
         }},
        {"OpBitFieldUExtract, OpBitFieldSExtract, OpBitFieldInsert",
         "BFE, BFI and the IR's field extractions",
         "offset + count > 32",
         "the field clamped at bit 31",
         Decision::Elsewhere,
         "the rule of BFE and BFI past bit 31 (issue 36, item 2) decides these",
         {},
         nullptr},
        {"OpConvertFToS, OpConvertFToU",
         "F2I",
         "NaN and values outside the destination's range",
         "0 for NaN, the range's limit otherwise",
         Decision::Elsewhere,
         "the saturating conversion rule (issue 36, item 3) decides these",
         {},
         nullptr},
        {"GLSL.std.450 SClamp, UClamp", "I2I.SAT, F2I", "minVal > maxVal", "-", Decision::Exact,
         "the bounds are the destination format's limits, ordered constants", Compute({I2i(4, false, true)}),
         [](const Module& m) {
             // The operands of the call follow type, result, set and number, so x is Words[4] and
             // the bounds are Words[5] and Words[6]. Both must be constants, because bounds
             // computed at run time could not be shown to be in order.
             for (const Module::Inst* clamp : m.Ext(G::GLSLstd450SClamp)) {
                 if (!m.IsConstant(clamp->Words.at(5)) || !m.IsConstant(clamp->Words.at(6))) {
                     return std::string("SClamp with a bound that is not a constant");
                 }
             }
             // The loop above also passes when it finds no SClamp at all, so the presence of one
             // is tested separately.
             return Expect(m.HasExt(G::GLSLstd450SClamp), "I2I.SAT through SClamp");
         }},
        {"GLSL.std.450 SAbs", "I2I with |x|", "|INT_MIN|, which no 32-bit value holds", "not established here",
         Decision::Kept,
         "GLSL.std.450 gives no value; lavapipe wraps to INT_MIN as two's complement does, and no hardware "
         "result is known to compare it with",
         Compute({I2i(6, true, false)}), [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450SAbs), "SAbs"); }},
        {"GLSL.std.450 PackHalf2x16", "HADD2, HMUL2, HFMA2 with half results, F2F.F16",
         "GLSL.std.450 does not fix the rounding of the float-to-half conversion", "round to nearest even",
         Decision::Kept,
         "lavapipe rounds to nearest even and overflows to infinity as the hardware does; a conversion "
         "built from integer operations would cost some fifteen operations per lane",
         Compute({R("0101110100010x", 0, 1, 2)}),
         [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450PackHalf2x16), "HADD2 through PackHalf2x16"); }},
        {"OpGroupNonUniformShuffle, ShuffleUp, ShuffleDown, ShuffleXor", "SHFL",
         "a source invocation that is inactive or outside the subgroup",
         "the lane's own value outside the clamp or segment; an inactive source lane has no defined value "
         "on the hardware either",
         Decision::Exact, "the shuffle helper keeps the lane's own value wherever the source lane is invalid",
         Compute({Inst("1110111100010x")
                      .Set(0, 8, 0)
                      .Set(8, 8, 1)
                      .Set(20, 8, 2)
                      .SetBit(29, true)
                      .Set(34, 13, 0x1C1F)
                      .Set(48, 3, PT)}),
         [](const Module& m) {
             // The shuffle by itself leaves the value of an invalid source lane undefined. The
             // select is what replaces it with the lane's own value, so finding the shuffle alone
             // would not show the decision.
             return Expect(m.Has(Op::OpGroupNonUniformShuffle) && m.Has(Op::OpSelect),
                           "the shuffle and the select of the lane's own value");
         }},
        {"OpAccessChain into shared, local, storage and constant memory", "LDS, STS, LDL, STL, LDG, STG, LDC, ATOM",
         "an index beyond the array (undefined behaviour without robust buffer access)",
         "global memory: whatever the address holds; shared memory: a fault; constant buffers: 0", Decision::Kept,
         "a constant index beyond the array is decided before generation (a load reads 0, a store is "
         "dropped); a run-time index relies on the host's robust buffer access, as the hardware's "
         "memory cannot be modelled",
         Compute({FlowMemoryTest::Lds(0, 1, 0, 4)}),
         [](const Module& m) { return Expect(m.Has(Op::OpAccessChain), "LDS through an access chain"); }},
        {"OpImageRead, OpImageWrite, OpImageFetch", "SULD, SUST, TLD, TLDS", "coordinates outside the image",
         "depends on the surface's clamp mode and the texture header", Decision::Kept,
         "relies on the host's robust image access; the clamp modes that ask for a trap or a border have "
         "no SPIR-V form",
         Compute({TextureTest::SuldP(0, 1, TextureTest::S2, 1, 0x10)}),
         [](const Module& m) { return Expect(m.Has(Op::OpImageRead), "SULD as OpImageRead"); }},
        {"GLSL.std.450 FClamp of a depth reference", "TEX.DC and TEXS on arrayed shadow textures", "a NaN reference",
         "not established here", Decision::Kept,
         "the clamp belongs to the host's 16-bit snapping of arrayed depth references; the hardware's "
         "comparison with a NaN reference is not known",
         Probe{ShaderStage::Fragment,
               {TextureTest::Tex(0, 1, 2, TextureTest::A2, 1, 0x10, 0, true)},
               Shader::SamplerType::Texture2D | Shader::SamplerType::Array | Shader::SamplerType::Shadow},
         [](const Module& m) { return Expect(m.HasExt(G::GLSLstd450FClamp), "the reference clamped by FClamp"); }},
        {"GLSL.std.450 FClamp in the alpha-to-coverage dither",
         "the end of fragment programs with the dither on",
         "a NaN alpha",
         "not established here",
         Decision::NotReached,
         "host emulation of a fixed-function step, not a translated instruction",
         {},
         nullptr},
        {"OpFMod",
         "the host's texture-size scaling helper only",
         "y = 0",
         "-",
         Decision::NotReached,
         "no Maxwell instruction reaches it; the divisor is a render scale",
         {},
         nullptr},
        {"OpSDiv",
         "no instruction",
         "a zero divisor, INT_MIN / -1",
         "-",
         Decision::NotReached,
         "no emitter divides integers",
         {},
         nullptr},
        {"OpVectorExtractDynamic",
         "no instruction",
         "an index past the vector",
         "-",
         Decision::NotReached,
         "vector components are always taken at constant indices",
         {},
         nullptr},
    };
    return rows;
}

TEST(UndefinedResultTableTest, EveryRowWithAProbeShowsItsDecisionInTheModuleOptimizedAndInDebugMode) {
    for (const Row& row : Table()) {
        // Shows is null in these rows, and calling an empty std::function throws, so they have to
        // be skipped before the call.
        if (row.Probing.Words.empty()) {
            continue;
        }
        // Both modes are needed because optimization may remove or rewrite the very instructions a
        // row looks for, and a decision has to hold either way.
        for (bool debug : {false, true}) {
            SCOPED_TRACE(std::string(row.Operation) + (debug ? " (debug)" : ""));
            const std::vector<std::uint8_t> module = Translate(row.Probing, debug);
            // A module that does not validate ends the whole test, since its instructions could
            // not be read with confidence. The expectation after it is not fatal, so one run
            // reports every valid module that breaks its row.
            ASSERT_EQ(TestKit::SpirvValidator::Validate(module), "");
            // The temporary Module lives until the end of this statement, which covers the
            // instruction pointers that the check collects from it.
            EXPECT_EQ(row.Shows(Module(module)), "");
        }
    }
}

TEST(UndefinedResultTableTest, OnlyRowsSettledElsewhereOrNotReachedGoWithoutAProbe) {
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.Operation);
        const bool probed = !row.Probing.Words.empty();
        // Comparing two truth values tests both directions at once: a probe without a check fails,
        // and so does a check without a probe.
        EXPECT_EQ(probed, row.Shows != nullptr);
        // A decision about emitted code must be shown on a module, so Exact and Kept require a
        // probe, while a probe on an Elsewhere or NotReached row contradicts that decision and
        // fails.
        EXPECT_EQ(probed, row.Decided == Decision::Exact || row.Decided == Decision::Kept);
        EXPECT_NE(std::string(row.Reason), "");
    }
}

} // namespace
