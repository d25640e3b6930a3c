/*
 * Builds shader instructions bit by bit, translates them to IR with the real decoder and emitter,
 * and runs the result on an interpreter, so tests can check both the emitted operations and the
 * registers they leave. Encoders return words, Emit packs them into an image, and EmitImage turns
 * that image into one operation list per function. Run, Resume, Lines, Operations and RunPasses
 * read what the last Emit stored, so an Emit must come first. Stage, Header, DebugMode and
 * BeforeEmit are read while emitting and must be set earlier. Registers, predicates and flags live
 * in the caller's Machine, apart from the Program.
 */
#include "FlowMemoryHarness.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IrDump.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace FlowMemoryTest {

using namespace Shader;
using namespace Shader::Translation;
using TestKit::MaxwellCode;

// The first character is bit 63, so a pattern may hold at most 64; characters other than '1', and
// the bits past its end, stay zero.
Word Inst(std::string_view pattern) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < pattern.size(); i++) {
        if (pattern[i] == '1') {
            value |= 1ull << (63 - i);
        }
    }
    // Guard 7 with bit 19 clear leaves the instruction unconditional until Guarded overwrites the
    // field.
    return Word(value).Set(16, 4, 7);
}

Word Mov32i(std::int32_t rd, std::uint32_t value) {
    return Inst("000000010000xx").Set(0, 8, static_cast<std::uint64_t>(rd)).Set(20, 32, value).Set(12, 4, 0xF);
}

Word Exit() {
    return Inst("111000110000xx").Set(0, 5, 15);
}

// The offset counts from the end of the branch, hence the 8. From instruction 1 at 0x10 to
// instruction 4 at 0x30 it is 0x18, and to the very next address it is 0. Backward targets give
// negative offsets, stored in two's complement.
Word Targeting(Word word, std::size_t from, std::size_t to) {
    std::int64_t offset = static_cast<std::int64_t>(MaxwellCode::AddressOf(to)) -
                          static_cast<std::int64_t>(MaxwellCode::AddressOf(from)) - 8;
    return word.Set(20, 24, static_cast<std::uint64_t>(offset));
}

Word Guarded(Word word, std::int32_t predicate, bool inverted) {
    return word.Set(16, 3, static_cast<std::uint64_t>(predicate)).SetBit(19, inverted);
}

namespace {

// The stage's program header with the least vertex counts a tessellation control or geometry
// program may declare (one output vertex), everything else zero.
std::array<std::uint32_t, 20> DefaultHeader(ShaderStage stage) {
    std::array<std::uint32_t, 20> header = MaxwellCode::Header(static_cast<std::uint32_t>(stage));
    if (stage == ShaderStage::TessellationControl) {
        header[2] = MaxwellCode::SetBits(header[2], 24, 8, 1);
    } else if (stage == ShaderStage::Geometry) {
        header[4] = MaxwellCode::SetBits(header[4], 0, 12, 1);
    }
    return header;
}

} // namespace

struct Program::Scope {
    explicit Scope(Common::Arena& arena) : Open(arena) {}
    IR::IrArena::Scope Open;
};

// The constructor and destructor are defined below Scope because deleting one needs the complete
// type.
Program::Program() = default;

Program::~Program() {
    // The scope refers to the context's arena: close it first.
    scope_.reset();
    // These are raw pointers to operations, so clearing frees none of them; it only keeps them
    // from outliving the context.
    code_.clear();
    resources_.reset();
    context_.reset();
}

void Program::Emit(std::initializer_list<Word> instructions) {
    MaxwellCode code;
    for (const Word& word : instructions) {
        code.Add(word);
    }
    Emit(code);
}

void Program::Emit(const MaxwellCode& code) {
    // Compute images carry no program header, so Header is ignored for that stage.
    EmitImage(Stage == ShaderStage::Compute ? code.Build() : code.Build(Header.value_or(DefaultHeader(Stage))));
}

void Program::EmitImage(std::vector<std::uint8_t> image) {
    // A second program replaces the first; the scope must close before its arena goes.
    scope_.reset();
    code_.clear();
    resources_.reset();
    context_.reset();
    // Only the log is reset; other Accessor settings, such as the graphics state, carry over to
    // the next Emit.
    Accessor.LogLines.clear();

    TranslationFlags flags = DebugMode ? TranslationFlags::DebugMode : TranslationFlags::None;
    if (Stage == ShaderStage::Compute) {
        flags = flags | TranslationFlags::Compute;
    }
    Accessor.Code = std::move(image);
    context_ = Translator::DecodeShader(0, Accessor,
                                        TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
    // Opened before EmitShader creates operations and kept open after this method returns, so
    // RunPasses works under it too.
    scope_ = std::make_unique<Scope>(context_->Arena());
    resources_ = std::make_unique<ResourceManager>(context_->Definitions().Stage(), Accessor,
                                                   ResourceReservations(false, false));
    const FeatureFlags used = context_->Program().UsedFeatures();
    resources_->SetCurrentLocalMemory(context_->LocalMemorySize(), Common::HasFlag(used, FeatureFlags::LocalMemory));
    if (context_->Definitions().Stage() == ShaderStage::Compute) {
        resources_->SetCurrentSharedMemory(Accessor.QueryComputeSharedMemorySize(),
                                           Common::HasFlag(used, FeatureFlags::SharedMemory));
    }
    // The hook sees the decoded program before any operation exists, so changing a function's kind
    // alters what is emitted. The used features were read above, so changes to them no longer
    // affect the memory setup.
    if (BeforeEmit) {
        BeforeEmit(context_->Program());
    }
    std::int32_t initializationOperations = 0;
    std::vector<Translator::FunctionCode> functions =
        Translator::EmitShader(*context_, *resources_, context_->Program(), false, false, initializationOperations);
    code_.clear();
    for (Translator::FunctionCode& function : functions) {
        // The index in this list is the function id that a Call operation names; 0 is the main
        // function.
        code_.push_back(std::move(function.Code));
    }
}

// Each entry point calls Connect before the base class method, so going straight to IrMachine
// would skip that step.
void Machine::Run(const FlatCode& functions, std::int32_t id) {
    Connect(*this);
    IrMachine::Run(functions, id);
}

void Machine::Resume(const FlatCode& functions) {
    Connect(*this);
    IrMachine::Resume(functions);
}

Machine::Result Machine::RunBlocks(std::span<IR::BasicBlock* const> blocks) {
    Connect(*this);
    return IrMachine::RunBlocks(blocks);
}

void Machine::SetGpr(std::int32_t index, std::uint32_t value) {
    Gpr.at(static_cast<std::size_t>(index)) = value;
}

// True is all ones because the IR negates with BitwiseNot: ~0xFFFFFFFF is 0, while ~1 would still
// be nonzero.
void Machine::SetPredicate(std::int32_t index, bool value) {
    Predicates.at(static_cast<std::size_t>(index)) = value ? ~0u : 0u;
}

void Machine::SetFlag(std::int32_t index, bool value) {
    Flags.at(static_cast<std::size_t>(index)) = value ? ~0u : 0u;
}

namespace {

// A value such as 1 throws instead of passing for true, so a test notices code that leaves a
// malformed boolean behind.
bool Boolean(std::uint32_t value, const char* what, std::int32_t index) {
    if (value != 0 && value != ~0u) {
        throw std::logic_error(std::string(what) + " " + std::to_string(index) + " is not a boolean");
    }
    return value != 0;
}

} // namespace

bool Machine::Predicate(std::int32_t index) const {
    return Boolean(Predicates.at(static_cast<std::size_t>(index)), "predicate", index);
}

bool Machine::Flag(std::int32_t index) const {
    return Boolean(Flags.at(static_cast<std::size_t>(index)), "flag", index);
}

void Program::Run(Machine& machine) const {
    const ResourceManager* resources = resources_.get();
    // The machine keeps this lambda and its raw pointer after Run, so it must not be used once the
    // Program emits again or is destroyed. A binding without a slot gives -1.
    machine.BindingToSlot = [resources](std::int32_t binding) {
        std::int32_t slot = -1;
        return resources->TryGetConstantBufferSlot(binding, slot) ? slot : -1;
    };
    machine.Run(code_);
}

// Does not set BindingToSlot, so the machine keeps the one from its earlier Run.
void Program::Resume(Machine& machine) const {
    machine.Resume(code_);
}

std::vector<IR::Function*> Program::RunPasses() {
    std::vector<Translator::FunctionCode> code;
    for (const std::vector<IR::Operation*>& operations : code_) {
        // The operation pointers are handed over, not the operations, so whatever the passes
        // change in an operation also shows through code_.
        code.push_back(Translator::FunctionCode{operations});
    }
    FeatureFlags used = context_->Program().UsedFeatures();
    return context_->TranslateFunctions(code, *resources_, used);
}

std::vector<std::string> Program::Lines(std::int32_t function) const {
    std::vector<std::string> lines;
    std::istringstream text(TestKit::IrDump::Dump(Operations(function)));
    std::string line;
    // A trailing newline in the dump adds no empty last line.
    while (std::getline(text, line)) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<IR::Operation*>& Program::Operations(std::int32_t function) const {
    return code_.at(static_cast<std::size_t>(function));
}

WordsRun RunWords(std::initializer_list<Word> words, const std::function<void(Machine&)>& prepare,
                  Shader::ShaderStage stage) {
    Program program;
    program.Stage = stage;
    MaxwellCode code;
    for (const Word& word : words) {
        code.Add(word);
    }
    // The words need no ending of their own, and a branch may target the index just past the last
    // one.
    code.Add(Exit());
    program.Emit(code);
    WordsRun run;
    if (prepare) {
        prepare(run.State);
    }
    program.Run(run.State);
    // The log and lines are copied out because the Program ends with this function.
    run.Log = program.Accessor.LogLines;
    run.Lines = program.Lines();
    return run;
}

} // namespace FlowMemoryTest
