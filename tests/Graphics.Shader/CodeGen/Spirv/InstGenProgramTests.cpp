// Maxwell programs translated as the tool translates them (its accessor over the job, debug mode
// on), checked by spirv-val, with the instructions their value and memory operations must become.
#include "SpirvTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "Spv.Generator/OpcodeNames.h"
#include "TestKit/SpirvValidator.h"
#include "tool/Accessor.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using SpirvTests::SpvModule;

// Each case loads its program from here under its key plus ".bin", so the case "cs_bitfield" reads
// cs_bitfield.bin.
const std::filesystem::path DataFolder = std::filesystem::path(MORVANE_TEST_DATA) / "maxwell";

// One row of the table. Key serves as the file stem of the program, the text printed for a failing
// case and the suffix of the gtest name, so it must be unique and hold only letters, digits and
// underscores.
struct ProgramCase {
    const char* Key;
    // JSON text handed to the accessor. The test itself reads only "stage" from it.
    const char* Job;
    // Instructions that must appear, and storage classes that some pointer must have.
    std::vector<spv::Op> Opcodes;
    // Compared with the pointer types of the whole module, so a match shows that such a pointer
    // type exists, not which instruction uses it.
    std::vector<spv::StorageClass> StorageClasses;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ProgramCase;
// otherwise a failing case would be printed as raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.Key;
}

// Binary mode keeps the bytes free of newline translation. A file that can't be opened gives an
// empty vector instead of an error, which is why the caller asserts on emptiness.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstGenProgramTest : public ::testing::TestWithParam<ProgramCase> {};

// Runs one case through decoding, translation and validation, and only then looks for the listed
// instructions. The steps that later ones depend on use ASSERT or FAIL, which leave the test at
// once.
TEST_P(InstGenProgramTest, TranslatesToAValidModuleWithItsInstructions) {
    const ProgramCase& c = GetParam();
    DromViruv::Json job = DromViruv::Json::parse(c.Job);
    std::vector<std::uint8_t> code = ReadBytes(DataFolder / (std::string(c.Key) + ".bin"));
    ASSERT_FALSE(code.empty()) << c.Key;

    DromViruv::Accessor accessor(code, job);
    using namespace Shader::Translation;
    // Only the stage "cs" adds the Compute flag. A job without a stage falls back to the empty
    // default and is translated like the "vs" case, with DebugMode alone.
    TranslationFlags flags = TranslationFlags::DebugMode;
    if (job.value("stage", "") == "cs") {
        flags |= TranslationFlags::Compute;
    }
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags);

    // Declared outside the try block because validation and parsing below still need the bytes.
    std::vector<std::uint8_t> module;
    try {
        auto context = Translator::DecodeShader(0, accessor, options);
        Shader::ShaderProgram program = context->Translate();
        // Must hold before the dereference on the next line. The return on failure also works from
        // inside the try block.
        ASSERT_TRUE(program.BinaryCode().has_value());
        module = *program.BinaryCode();
    } catch (const Common::Exception& e) {
        FAIL() << e.Report();
    }
    // An empty string from the validator means success. The disassembly is built only when the
    // comparison fails, since gtest evaluates the streamed operands on that path alone.
    ASSERT_EQ(TestKit::SpirvValidator::Validate(module), "") << SpirvTests::Disassemble(module);

    SpvModule parsed(module);
    // EXPECT lets the loop go on, so one run reports every missing opcode of the case.
    for (spv::Op opcode : c.Opcodes) {
        EXPECT_GT(parsed.Count(opcode), 0u) << Spv::OpcodeNames::Get(opcode);
    }
    std::set<spv::StorageClass> classes;
    for (const SpirvTests::SpvInstruction* pointer : parsed.All(spv::Op::OpTypePointer)) {
        // Operand words count from zero after the opcode word. OpTypePointer holds its result id,
        // the storage class and the pointee type, so the class is word 1.
        classes.insert(static_cast<spv::StorageClass>(pointer->Word(1)));
    }
    for (spv::StorageClass storageClass : c.StorageClasses) {
        EXPECT_TRUE(classes.count(storageClass) != 0) << static_cast<int>(storageClass);
    }
}

// The expectations are minimums: further opcodes and storage classes in a module don't fail a
// case. The two atomic cases differ by storage class: cs_shared_mem declares a shared size and
// needs Workgroup pointers, while cs_global_atomics needs Uniform ones.
const ProgramCase ProgramCases[] = {
    {"cs_int_arith",
     R"({"key": "cs_int_arith", "stage": "cs", "local": [64, 1, 1]})",
     {spv::Op::OpIAdd, spv::Op::OpIMul, spv::Op::OpSMulExtended, spv::Op::OpUMulExtended, spv::Op::OpAccessChain},
     {spv::StorageClass::Uniform}},
    {"cs_logic_shift",
     R"({"key": "cs_logic_shift", "stage": "cs", "local": [64, 1, 1]})",
     {spv::Op::OpBitwiseAnd, spv::Op::OpBitwiseOr, spv::Op::OpBitwiseXor, spv::Op::OpNot, spv::Op::OpShiftLeftLogical,
      spv::Op::OpShiftRightLogical, spv::Op::OpShiftRightArithmetic},
     {spv::StorageClass::Uniform}},
    {"cs_bitfield",
     R"({"key": "cs_bitfield", "stage": "cs", "local": [64, 1, 1]})",
     {spv::Op::OpBitFieldUExtract, spv::Op::OpBitFieldSExtract, spv::Op::OpBitFieldInsert, spv::Op::OpBitCount,
      spv::Op::OpBitReverse, spv::Op::OpExtInst},
     {spv::StorageClass::Uniform}},
    {"cs_predicates",
     R"({"key": "cs_predicates", "stage": "cs", "local": [64, 1, 1]})",
     {spv::Op::OpSelect, spv::Op::OpSLessThan, spv::Op::OpULessThan, spv::Op::OpLogicalAnd, spv::Op::OpLogicalNot},
     {spv::StorageClass::Uniform}},
    {"cs_ldc_local",
     R"({"key": "cs_ldc_local", "stage": "cs", "local": [64, 1, 1], "c1": "FF000000EE100000DD200000CC300000BB400000AA5000009960000088700000778000006690000055A0000044B0000033C0000022D0000011E0000000F00000000000A0010101A1020202A2030303A3040404A4050505A5060606A6070707A7080808A8090909A90A0A0AAA0B0B0BAB0C0C0CAC0D0D0DAD0E0E0EAE0F0F0FAF101010B0111111B1121212B2131313B3141414B4151515B5161616B6171717B7181818B8191919B91A1A1ABA1B1B1BBB1C1C1CBC1D1D1DBD1E1E1EBE1F1F1FBF"})",
     {spv::Op::OpAccessChain},
     {spv::StorageClass::Uniform, spv::StorageClass::Private}},
    {"cs_shared_mem",
     R"({"key": "cs_shared_mem", "stage": "cs", "local": [64, 1, 1], "shared": 512})",
     {spv::Op::OpAtomicIAdd, spv::Op::OpAtomicOr, spv::Op::OpAtomicUMax},
     {spv::StorageClass::Workgroup}},
    {"cs_global_atomics",
     R"({"key": "cs_global_atomics", "stage": "cs", "local": [64, 1, 1]})",
     {spv::Op::OpAtomicIAdd, spv::Op::OpAtomicAnd, spv::Op::OpAtomicOr, spv::Op::OpAtomicXor, spv::Op::OpAtomicExchange,
      spv::Op::OpAtomicSMin, spv::Op::OpAtomicUMax},
     {spv::StorageClass::Uniform}},
    {"vs_transform",
     R"({"key": "vs_transform", "stage": "vs"})",
     {spv::Op::OpAccessChain},
     {spv::StorageClass::Output}},
};

// The key becomes the test suffix, as in Programs/InstGenProgramTest.…/cs_bitfield, so one case
// can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Programs, InstGenProgramTest, ::testing::ValuesIn(ProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.Key); });

} // namespace
