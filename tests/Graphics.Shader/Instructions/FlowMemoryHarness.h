#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/GpuMemory.h"
#include "TestKit/IrMachine.h"
#include "TestKit/MaxwellCode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
class Function;
class Operation;
} // namespace Shader::IR

namespace Shader::Decoders {
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {
class ResourceManager;
class TranslatorContext;
} // namespace Shader::Translation

namespace FlowMemoryTest {

// One invocation as the GPU runs the Maxwell code: the test machine over the GPU's memory kinds,
// connected afresh by every run so that copies of it stay sound.
class Machine : public TestKit::IrMachine, public TestKit::GpuMemory {
public:
    // Runs function `id` of the list (function 0 is the main function).
    void Run(const FlatCode& functions, std::int32_t id = 0);
    void Resume(const FlatCode& functions);
    // Runs one function after the IR passes: blocks with their successors, phis in SSA form.
    Result RunBlocks(std::span<Shader::IR::BasicBlock* const> blocks);

    void SetGpr(std::int32_t index, std::uint32_t value);
    void SetPredicate(std::int32_t index, bool value);
    void SetFlag(std::int32_t index, bool value);
    // Predicates and flags hold -1 or 0; anything else fails the test.
    bool Predicate(std::int32_t index) const;
    bool Flag(std::int32_t index) const;
};

using Word = TestKit::MaxwellCode::Word;

// An instruction word from the 14-bit pattern of its table row (bits 63 down to 50, x = 0),
// guarded by the always-true predicate.
Word Inst(std::string_view pattern);

// Frequently used words.
Word Mov32i(std::int32_t rd, std::uint32_t value);
Word Exit();
// A word whose signed 24-bit offset (bits 20-43) makes it target instruction `to` when it stands
// at instruction `from` of a program built by MaxwellCode.
Word Targeting(Word word, std::size_t from, std::size_t to);
// The guard predicate (bits 16-19) of a word.
Word Guarded(Word word, std::int32_t predicate, bool inverted = false);

// One program translated through the real decoder and emitters into one operation list per
// function, which the Machine runs.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    TestKit::FakeGpuAccessor Accessor;
    // Compute shaders are code alone; the other stages get a program header first.
    Shader::ShaderStage Stage = Shader::ShaderStage::Compute;
    bool DebugMode = false;
    // The program header of a graphics stage; by default one that names only the stage.
    std::optional<std::array<std::uint32_t, 20>> Header;
    // Called between decoding and emission, to change what the decoder found.
    std::function<void(Shader::Decoders::DecodedProgram&)> BeforeEmit;

    // Failures of the decoder or an emitter propagate.
    void Emit(const TestKit::MaxwellCode& code);
    void Emit(std::initializer_list<Word> instructions);
    // A whole code file: the instructions of a compute shader, or header and instructions.
    void EmitImage(std::vector<std::uint8_t> image);

    // The operations of a function as IR dump lines.
    std::vector<std::string> Lines(std::int32_t function = 0) const;
    const std::vector<Shader::IR::Operation*>& Operations(std::int32_t function = 0) const;
    std::size_t FunctionCount() const { return code_.size(); }

    const std::vector<std::vector<Shader::IR::Operation*>>& Code() const { return code_; }
    // Runs the main function on the machine, whose constant-buffer loads find their slot by the
    // bindings this translation gave out.
    void Run(Machine& machine) const;
    void Resume(Machine& machine) const;

    // The translation's IR passes (graphs, register usage, SSA, optimizer, transform passes)
    // over the emitted code; the functions in id order, generated helpers behind.
    std::vector<Shader::IR::Function*> RunPasses();

    Shader::Translation::ResourceManager& Resources() const { return *resources_; }
    Shader::Translation::TranslatorContext& Context() const { return *context_; }

private:
    struct Scope;

    std::unique_ptr<Shader::Translation::TranslatorContext> context_;
    std::unique_ptr<Shader::Translation::ResourceManager> resources_;
    std::unique_ptr<Scope> scope_;
    std::vector<std::vector<Shader::IR::Operation*>> code_;
};

// Runs words (followed by EXIT) in a compute shader (or another stage) on a machine that prepare set up; the
// machine afterwards holds the registers and memory. Log lines of the translation are kept.
struct WordsRun {
    Machine State;
    std::vector<std::string> Log;
    std::vector<std::string> Lines;
};

WordsRun RunWords(std::initializer_list<Word> words, const std::function<void(Machine&)>& prepare = {},
                  Shader::ShaderStage stage = Shader::ShaderStage::Compute);

} // namespace FlowMemoryTest
