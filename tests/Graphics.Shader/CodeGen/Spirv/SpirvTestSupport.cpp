// The registry header answers which opcodes have a result and a result type.
#define SPV_ENABLE_UTILITY_CODE

#include "SpirvTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Spv.Generator/OpcodeNames.h"
#include "TestKit/SpirvValidator.h"

#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <unordered_map>

namespace SpirvTests {

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::Translation::AggregateType;

// SPIR-V packs literal strings low byte first, so shifting by 0, 8, 16 and 24 yields the
// characters in order. 0x6E69616D gives 0x6D, 0x61, 0x69, 0x6E, which is "main", and the zero byte
// in the next word ends it. A firstWord past the operands returns an empty string, and a string
// without a terminator ends with the last word.
std::string SpvInstruction::String(std::size_t firstWord) const {
    std::string text;
    for (std::size_t i = firstWord; i < Words.size(); i++) {
        for (int b = 0; b < 4; b++) {
            char c = static_cast<char>((Words[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return text;
            }
            text.push_back(c);
        }
    }
    return text;
}

// Words are assembled from bytes in little-endian order whatever the host's own order is. One to
// three trailing bytes are dropped, and input of fewer than five whole words leaves both Header
// and Instructions empty, so a test sees an empty module instead of a crash.
SpvModule::SpvModule(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); i++) {
        words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    }
    if (words.size() < 5) {
        return;
    }
    Header.assign(words.begin(), words.begin() + 5);
    std::size_t position = 5;
    while (position < words.size()) {
        // The first word of an instruction has its length in the high half, counting that word
        // itself, and the opcode in the low half: 0x00020011 is opcode 17 with one operand word.
        std::uint32_t count = words[position] >> 16;
        // A zero length would never advance the position, and one past the end would read outside
        // the vector. Either stops the parse and keeps the instructions read so far.
        if (count == 0 || position + count > words.size()) {
            break;
        }
        SpvInstruction instruction;
        instruction.Opcode = static_cast<spv::Op>(words[position] & 0xFFFF);
        instruction.Words.assign(words.begin() + static_cast<std::ptrdiff_t>(position + 1),
                                 words.begin() + static_cast<std::ptrdiff_t>(position + count));
        // Zero doubles as "not found yet", so later functions do not move the index. CodeText and
        // CodeOpcodes start from it, which leaves out the declarations ahead of the first
        // function.
        if (instruction.Opcode == spv::Op::OpFunction && firstFunction_ == 0) {
            firstFunction_ = Instructions.size();
        }
        Instructions.push_back(std::move(instruction));
        position += count;
    }
}

// The pointers refer into Instructions, so they hold only while this module lives and that vector
// is unchanged. Matches come in module order, which the lookups that take the first match rely on.
std::vector<const SpvInstruction*> SpvModule::All(spv::Op opcode) const {
    std::vector<const SpvInstruction*> found;
    for (const SpvInstruction& instruction : Instructions) {
        if (instruction.Opcode == opcode) {
            found.push_back(&instruction);
        }
    }
    return found;
}

std::vector<spv::Capability> SpvModule::Capabilities() const {
    std::vector<spv::Capability> capabilities;
    for (const SpvInstruction* instruction : All(spv::Op::OpCapability)) {
        capabilities.push_back(static_cast<spv::Capability>(instruction->Word(0)));
    }
    return capabilities;
}

std::vector<std::string> SpvModule::Extensions() const {
    std::vector<std::string> extensions;
    for (const SpvInstruction* instruction : All(spv::Op::OpExtension)) {
        extensions.push_back(instruction->String(0));
    }
    return extensions;
}

std::vector<spv::ExecutionMode> SpvModule::ExecutionModes() const {
    std::vector<spv::ExecutionMode> modes;
    for (const SpvInstruction* instruction : All(spv::Op::OpExecutionMode)) {
        // Word 0 is the entry point's id; the mode follows it.
        modes.push_back(static_cast<spv::ExecutionMode>(instruction->Word(1)));
    }
    return modes;
}

// Only the first instruction with the mode counts. A mode without operands gives an empty vector,
// which differs from nullopt for a mode that is absent.
std::optional<std::vector<std::uint32_t>> SpvModule::ExecutionModeOperands(spv::ExecutionMode mode) const {
    for (const SpvInstruction* instruction : All(spv::Op::OpExecutionMode)) {
        if (static_cast<spv::ExecutionMode>(instruction->Word(1)) == mode) {
            // A match on word 1 means there are at least two words, so the start of this range is
            // valid.
            return std::vector<std::uint32_t>(instruction->Words.begin() + 2, instruction->Words.end());
        }
    }
    return std::nullopt;
}

namespace {

// The SPIR-V header's utility function fills both flags at once. Def needs them apart, because a
// result type, where there is one, comes ahead of the result id.
bool HasResultType(spv::Op opcode) {
    bool hasResult = false;
    bool hasResultType = false;
    spv::HasResultAndType(opcode, &hasResult, &hasResultType);
    return hasResultType;
}

bool HasResult(spv::Op opcode) {
    bool hasResult = false;
    bool hasResultType = false;
    spv::HasResultAndType(opcode, &hasResult, &hasResultType);
    return hasResult;
}

// Whether operand word index of a function-code instruction is a literal rather than an id.
bool IsCodeLiteral(spv::Op opcode, std::size_t index) {
    // Indices count the words after the first, so for opcodes with a result type, word 0 is that
    // type and word 1 the result id. OpVariable therefore has its storage class at 2, and
    // OpCompositeExtract its member indices from 3 on, after the composite. OpBranchConditional
    // reaches 3 differently: condition and two labels, then optional weights.
    switch (opcode) {
    case spv::Op::OpSelectionMerge:
        return index >= 1;
    case spv::Op::OpLoopMerge:
        return index >= 2;
    case spv::Op::OpFunction:
    case spv::Op::OpVariable:
        return index == 2;
    case spv::Op::OpExtInst:
        return index == 3;
    case spv::Op::OpBranchConditional:
    case spv::Op::OpCompositeExtract:
        return index >= 3;
    case spv::Op::OpVectorShuffle:
    case spv::Op::OpCompositeInsert:
        return index >= 4;
    // CodeText renumbers every word of an opcode that ends up here as an id.
    default:
        return false;
    }
}

} // namespace

// Scans the whole module for each lookup, which is fine for the small modules of tests. The result
// points into Instructions and is null when nothing defines the id.
const SpvInstruction* SpvModule::Def(std::uint32_t id) const {
    for (const SpvInstruction& instruction : Instructions) {
        if (!HasResult(instruction.Opcode)) {
            continue;
        }
        // OpConstant carries its type in word 0 and its id in word 1, while OpLabel and the type
        // declarations have no result type and carry the id in word 0.
        std::uint32_t resultId = instruction.Word(HasResultType(instruction.Opcode) ? 1 : 0);
        if (resultId == id) {
            return &instruction;
        }
    }
    return nullptr;
}

// OpName holds the target id in word 0 and the string from word 1. When several ids share a name,
// the first in the module wins. Zero can stand for "none" because SPIR-V does not allow it as an
// id.
std::uint32_t SpvModule::IdNamed(const std::string& name) const {
    for (const SpvInstruction* instruction : All(spv::Op::OpName)) {
        if (instruction->String(1) == name) {
            return instruction->Word(0);
        }
    }
    return 0;
}

std::string SpvModule::NameOf(std::uint32_t id) const {
    for (const SpvInstruction* instruction : All(spv::Op::OpName)) {
        if (instruction->Word(0) == id) {
            return instruction->String(1);
        }
    }
    return "";
}

// Operands of repeated decorations are joined in module order, so an id decorated twice with one
// value each yields two values.
std::optional<std::vector<std::uint32_t>> SpvModule::Decoration(std::uint32_t id, spv::Decoration decoration) const {
    std::optional<std::vector<std::uint32_t>> values;
    for (const SpvInstruction* instruction : All(spv::Op::OpDecorate)) {
        if (instruction->Word(0) == id && static_cast<spv::Decoration>(instruction->Word(1)) == decoration) {
            // Creating the vector before anything is appended is what separates a decoration
            // without operands from one that is missing.
            if (!values) {
                values.emplace();
            }
            values->insert(values->end(), instruction->Words.begin() + 2, instruction->Words.end());
        }
    }
    return values;
}

// Works like Decoration, but the member index takes word 1, which moves the decoration to word 2
// and its operands to word 3 onwards.
std::optional<std::vector<std::uint32_t>> SpvModule::MemberDecoration(std::uint32_t structId, std::uint32_t member,
                                                                      spv::Decoration decoration) const {
    std::optional<std::vector<std::uint32_t>> values;
    for (const SpvInstruction* instruction : All(spv::Op::OpMemberDecorate)) {
        if (instruction->Word(0) == structId && instruction->Word(1) == member &&
            static_cast<spv::Decoration>(instruction->Word(2)) == decoration) {
            if (!values) {
                values.emplace();
            }
            values->insert(values->end(), instruction->Words.begin() + 3, instruction->Words.end());
        }
    }
    return values;
}

// Tells a duplicated decoration from a single one. Decoration cannot do so when there are no
// operands, since both cases give an empty vector there.
std::size_t SpvModule::DecorationCount(std::uint32_t id, spv::Decoration decoration) const {
    std::size_t count = 0;
    for (const SpvInstruction* instruction : All(spv::Op::OpDecorate)) {
        if (instruction->Word(0) == id && static_cast<spv::Decoration>(instruction->Word(1)) == decoration) {
            count++;
        }
    }
    return count;
}

std::string SpvModule::MemberName(std::uint32_t structId, std::uint32_t member) const {
    for (const SpvInstruction* instruction : All(spv::Op::OpMemberName)) {
        if (instruction->Word(0) == structId && instruction->Word(1) == member) {
            return instruction->String(2);
        }
    }
    return "";
}

// Words 0 and 1 of OpConstant are its type and id, so the value begins at word 2. An unknown id or
// another opcode gives 0xFFFFFFFF, which a test cannot tell from a constant with that same value.
std::uint32_t SpvModule::ConstantValue(std::uint32_t id) const {
    const SpvInstruction* constant = Def(id);
    return constant != nullptr && constant->Opcode == spv::Op::OpConstant ? constant->Word(2) : 0xFFFFFFFFu;
}

// Takes two steps: word 0 of the variable is its pointer type, and OpTypePointer holds its own id,
// the storage class and then the pointee type in word 2. The opcodes are not checked, so the id
// has to be that of a variable. Zero means one of the two definitions was not found.
std::uint32_t SpvModule::PointeeType(std::uint32_t variableId) const {
    const SpvInstruction* variable = Def(variableId);
    if (variable == nullptr) {
        return 0;
    }
    const SpvInstruction* pointer = Def(variable->Word(0));
    return pointer != nullptr ? pointer->Word(2) : 0;
}

// Word 2 of OpVariable follows the result type and the result id. Max marks an id that nothing
// defines.
spv::StorageClass SpvModule::StorageClassOf(std::uint32_t variableId) const {
    const SpvInstruction* variable = Def(variableId);
    return variable != nullptr ? static_cast<spv::StorageClass>(variable->Word(2)) : spv::StorageClass::Max;
}

std::vector<std::uint32_t> SpvModule::EntryPointInterface() const {
    std::vector<const SpvInstruction*> entries = All(spv::Op::OpEntryPoint);
    if (entries.empty()) {
        return {};
    }
    // Only the first entry point is read.
    const SpvInstruction& entry = *entries[0];
    // Model, function, name (to its terminating word), then the interface.
    std::size_t position = 2;
    // The last word of a string is the one whose top byte is zero, because the terminator and its
    // padding fill it up. For "main", word 2 is 0x6E69616D and the loop goes on; word 3 is 0 and
    // ends it with position at 4, where the interface ids begin.
    while (position < entry.Words.size()) {
        std::uint32_t word = entry.Words[position++];
        if ((word >> 24) == 0) {
            break;
        }
    }
    return std::vector<std::uint32_t>(entry.Words.begin() + static_cast<std::ptrdiff_t>(position), entry.Words.end());
}

// Numbering ids afresh makes the text independent of how the generator hands them out, so expected
// text stays the same when declarations are added or reordered. Ids declared ahead of the
// functions, such as types and constants, get a number at their first use in the code.
std::string SpvModule::CodeText() const {
    std::unordered_map<std::uint32_t, std::uint32_t> numbers;
    auto number = [&numbers](std::uint32_t id) {
        // The size is taken before the insertion, so a new id gets the next free number, starting
        // at 0, and a known one keeps its own: ids 17, 5, 17 become %0, %1, %0. The map spans all
        // functions, so an id used in two of them reads the same in both.
        auto [it, added] = numbers.try_emplace(id, static_cast<std::uint32_t>(numbers.size()));
        return "%" + std::to_string(it->second);
    };

    std::string text;
    for (std::size_t i = firstFunction_; i < Instructions.size(); i++) {
        const SpvInstruction& instruction = Instructions[i];
        std::string name = Spv::OpcodeNames::Get(instruction.Opcode);
        // rfind with position 0 can match only at the start, so this is a prefix test and an "Op"
        // further inside the name stays.
        text += name.rfind("Op", 0) == 0 ? name.substr(2) : name;

        for (std::size_t w = 0; w < instruction.Words.size(); w++) {
            std::uint32_t word = instruction.Words[w];
            bool isId = !IsCodeLiteral(instruction.Opcode, w);
            text += " " + (isId ? number(word) : std::to_string(word));
        }
        text += "\n";
    }
    return text;
}

std::vector<std::string> SpvModule::CodeOpcodes() const {
    std::vector<std::string> opcodes;
    for (std::size_t i = firstFunction_; i < Instructions.size(); i++) {
        std::string name = Spv::OpcodeNames::Get(Instructions[i].Opcode);
        opcodes.push_back(name.rfind("Op", 0) == 0 ? name.substr(2) : name);
    }
    return opcodes;
}

// Runs the spirv-dis that sits beside the configured validator and returns what it prints. The
// module goes through a temporary file, which is removed afterwards.
std::string Disassemble(const std::vector<std::uint8_t>& module) {
    std::filesystem::path tool = std::filesystem::path(MORVANE_SPIRV_VAL).parent_path() / "spirv-dis";
    // The process id and the vector's address keep test processes that run in parallel from
    // writing to the same file.
    auto path =
        std::filesystem::temp_directory_path() / ("morvane-dis-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(reinterpret_cast<std::uintptr_t>(&module)) + ".spv");
    {
        // The enclosing block closes the stream, and so flushes it, before the tool opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    }
    // Raw ids keep the numbers of the binary instead of friendly names. Joining stderr to stdout
    // puts the tool's own errors into the returned text.
    std::string command = tool.string() + " --raw-id '" + path.string() + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened the result is an empty string, so a failure message loses its
    // listing but the test still reports.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
            output.append(buffer.data(), n);
        }
        pclose(pipe);
    }
    std::filesystem::remove(path);
    return output;
}

// GoogleTest builds a new fixture for each test, so each one begins with the support buffer
// already among the constant buffers and can change properties without affecting the next.
SpirvGeneratorTest::SpirvGeneratorTest() {
    properties.AddOrUpdateConstantBuffer(
        BufferDefinition(SupportBuffer::Name, 0, 0, BufferPacking::Std140, SupportBuffer::GetStructureType()));
    graphicsState.OriginUpperLeft = true;
}

AstOperand* SpirvGeneratorTest::Undefined() {
    return IR::IrArena::New<AstOperand>(IR::OperandType::Undefined, 0);
}

AstOperand* SpirvGeneratorTest::Argument(std::int32_t index, AggregateType type) {
    AstOperand* operand = IR::IrArena::New<AstOperand>(IR::OperandType::Argument, index);
    operand->SetVarType(type);
    return operand;
}

AstOperation* SpirvGeneratorTest::LoadInput(IR::IoVariable variable, std::initializer_list<IAstNode*> more) {
    // The variable travels as a constant in the first source, and the entries of more follow in
    // the given order. The source count passed below includes it.
    std::vector<IAstNode*> sources{Const(static_cast<std::int32_t>(variable))};
    sources.insert(sources.end(), more.begin(), more.end());
    return IR::IrArena::New<AstOperation>(IR::Instruction::Load, IR::StorageKind::Input, false,
                                          AstOperation::Sources(sources.data(), sources.size()),
                                          static_cast<std::int32_t>(sources.size()));
}

AstOperation* SpirvGeneratorTest::StoreOutput(IR::IoVariable variable, std::initializer_list<IAstNode*> more,
                                              IAstNode* value) {
    std::vector<IAstNode*> sources{Const(static_cast<std::int32_t>(variable))};
    sources.insert(sources.end(), more.begin(), more.end());
    // The stored value has to come last: with two entries in more, the sources are variable,
    // first, second, value.
    sources.push_back(value);
    return IR::IrArena::New<AstOperation>(IR::Instruction::Store, IR::StorageKind::Output, false,
                                          AstOperation::Sources(sources.data(), sources.size()),
                                          static_cast<std::int32_t>(sources.size()));
}

void SpirvGeneratorTest::UseIo(IR::StorageKind kind, IR::IoVariable variable, std::int32_t location,
                               std::int32_t component) {
    info.IoDefinitions.add(IoDefinition(kind, variable, location, component));
}

// Members are initialised in declaration order, and each step needs the one before: Parameters
// takes Capabilities, and Context takes Parameters. The fixture's capability flags are read here,
// so set them before calling MakeContext. The definitions are dereferenced and must exist by then.
SpirvGeneratorTest::ContextHolder::ContextHolder(SpirvGeneratorTest& test)
    : Capabilities{.UseReducedPrecision = test.reducedPrecision,
                   .HasFragmentInterlock = test.fragmentInterlock,
                   .HasFragmentOrderingIntel = false,
                   .HasGeometryPassthrough = test.geometryPassthrough,
                   .HasBallot = true,
                   .HasBarrierDivergence = test.barrierDivergence,
                   .HasFloat64 = test.float64,
                   .HasDescriptorIndexing = test.descriptorIndexing,
                   .HasShadowTextureLod = true,
                   .HasViewportMask = true},
      Parameters{test.attributeUsage, *test.definitions, test.properties, Capabilities, test.accessor, test.targetApi},
      Context(test.info, Parameters, nullptr, nullptr) {}

// Does not call Main(), unlike Generate, so a test that drives the context directly sets up the
// state it needs itself.
std::unique_ptr<SpirvGeneratorTest::ContextHolder> SpirvGeneratorTest::MakeContext() {
    return std::make_unique<ContextHolder>(*this);
}

std::vector<std::uint8_t> SpirvGeneratorTest::Generate() {
    // Runs before info, properties and definitions are handed over, so that whatever it adds to
    // them reaches the generator.
    Main();
    // These values repeat those of ContextHolder. Change both together, or tests through
    // MakeContext and through Generate would run with different capabilities.
    Translation::HostCapabilities capabilities{
        .UseReducedPrecision = reducedPrecision,
        .HasFragmentInterlock = fragmentInterlock,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = geometryPassthrough,
        .HasBallot = true,
        .HasBarrierDivergence = barrierDivergence,
        .HasFloat64 = float64,
        .HasDescriptorIndexing = descriptorIndexing,
        .HasShadowTextureLod = true,
        .HasViewportMask = true,
    };
    Translation::CodeGenParameters parameters{attributeUsage, *definitions, properties,
                                              capabilities,   accessor,     targetApi};
    return CodeGen::Spirv::SpirvGenerator::Generate(info, parameters);
}

SpvModule SpirvGeneratorTest::GenerateValid() {
    std::vector<std::uint8_t> bytes = Generate();
    std::string validation = TestKit::SpirvValidator::Validate(bytes);
    // The validator's text is empty for a valid module. GoogleTest evaluates the streamed part
    // only on failure, so the disassembler does not run for passing tests. The check does not stop
    // the test, and the module is read back and returned either way.
    EXPECT_EQ(validation, "") << Disassemble(bytes);
    return SpvModule(bytes);
}

} // namespace SpirvTests
