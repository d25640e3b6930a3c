/*
 * Builds the translation objects a graphics shader's emitter needs, without decoding a program,
 * and feeds them single instruction words. A test edits the setup, calls Make to rebuild
 * everything from it, emits words, then inspects the operations gathered in the context and the
 * lines logged by the fake accessor. The setup and the accessor outlive each rebuild, so changes
 * to them carry over to the next one.
 */
#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/ImapPixelType.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrDump.h"
#include "TestKit/IrMachine.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace AttributeEmitTest {

using Word = TestKit::MaxwellCode::Word;

constexpr int RZ = 255;
constexpr int PT = 7;

// An instruction word from the 14-bit pattern of its table row (free bits 0), guarded by PT.
inline Word Op(std::string_view pattern) {
    // Bits 16 to 18 hold the guard predicate. Left at 0 they would name P0 and make the
    // instruction conditional.
    return Word(TestKit::MaxwellCode::KeyBits(pattern)).Set(16, 3, PT);
}

// What a graphics shader's emitter context is built from; change it, then call Make.
struct ShaderSetup {
    Shader::ShaderStage Stage = Shader::ShaderStage::Vertex;
    Shader::Translation::TargetGraphicsApi Api = Shader::Translation::TargetGraphicsApi::Vulkan;
    Shader::GpuGraphicsState State;
    std::array<Shader::Translation::ImapPixelType, 32> Imaps{};
    bool ScaledFormats = true;
    bool InputsIndexed = false;
    bool OutputsIndexed = false;
    // The program runs as compute (vertex or geometry as compute).
    bool AsCompute = false;
};

// Emits instruction words (through the instruction table) or attribute map calls into the
// emitter context of a graphics shader.
class AttributeFixture : public ::testing::Test {
protected:
    // Gives a test that keeps the defaults a ready context; one that changes the setup afterwards
    // has to call Make again.
    void SetUp() override { Make(); }

    void Make() {
        // Users go before what they use: the context refers to the resource manager and to parts
        // of the translator, and the translator owns the arena that the scope was opened on.
        context_.reset();
        resources_.reset();
        scope_.reset();
        translator_.reset();
        accessor.LogLines.clear();

        auto arena = std::make_unique<Common::Arena>();
        // Moving the arena's pointer into the translator below leaves the arena itself in place,
        // so the scope stays valid.
        scope_ = std::make_unique<Shader::IR::IrArena::Scope>(*arena);
        auto definitions = std::make_unique<Shader::Translation::ShaderDefinitions>(
            setup.Stage, setup.State, false, 1, Shader::OutputTopology::TriangleStrip, 3, setup.Imaps, 0xF, false,
            false, setup.ScaledFormats, 0, std::nullopt);
        definitions->SetInputsIndexed(setup.InputsIndexed);
        definitions->SetOutputsIndexed(setup.OutputsIndexed);
        // The function list is empty because instructions arrive one at a time through Emit.
        auto program = std::make_unique<Shader::Decoders::DecodedProgram>(
            nullptr, std::vector<Shader::Decoders::DecodedFunction*>{}, Shader::Translation::AttributeUsage(accessor),
            Shader::Translation::FeatureFlags::None, 0, 0);
        translator_ = std::make_unique<Shader::Translation::TranslatorContext>(
            std::move(arena), std::move(definitions), accessor, 0, 0, 0, std::move(program),
            Shader::Translation::TranslationOptions(Shader::Translation::TargetLanguage::Spirv, setup.Api,
                                                    Shader::Translation::TranslationFlags::None));
        resources_ = std::make_unique<Shader::Translation::ResourceManager>(
            setup.Stage, accessor, Shader::Translation::ResourceReservations(false, false));
        context_ = std::make_unique<Shader::Translation::EmitterContext>(
            translator_->Definitions(), translator_->GpuAccessor(), translator_->Options(), *resources_,
            translator_->Program(), setup.AsCompute, false);
    }

    // The reference dangles after the next Make, as does the one from Usage, and marks set through
    // Usage are lost with it.
    Shader::Translation::EmitterContext& Context() { return *context_; }
    Shader::Translation::AttributeUsage& Usage() { return translator_->Program().AttributeUsage(); }

    void Emit(const Word& word) {
        Shader::Decoders::InstOp op = Shader::Decoders::InstTable::GetOp(address_, word.Value());
        // Make doesn't reset the address: within one test the first word is at 0x0000 and the next
        // at 0x0008, even with a rebuild between them, and log lines show this.
        address_ += 8;
        // A failed assertion leaves only this function; the calling test goes on.
        ASSERT_NE(op.Emitter, nullptr) << "no emitter for 0x" << std::hex << word.Value();
        context_->SetCurrentOp(op);
        op.Emitter(*context_);
    }

    // Covers every word emitted since the last Make.
    std::string Dump() const { return TestKit::IrDump::Dump(context_->Operations()); }

    ShaderSetup setup;
    TestKit::FakeGpuAccessor accessor;

private:
    // Members are destroyed in reverse order of declaration, which gives the same teardown order
    // as in Make.
    std::unique_ptr<Shader::Translation::TranslatorContext> translator_;
    std::unique_ptr<Shader::IR::IrArena::Scope> scope_;
    std::unique_ptr<Shader::Translation::ResourceManager> resources_;
    std::unique_ptr<Shader::Translation::EmitterContext> context_;
    std::uint64_t address_ = 0;
};

} // namespace AttributeEmitTest
