#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace IntegerEmitTest {

using Word = TestKit::MaxwellCode::Word;

constexpr int RZ = 255;
constexpr int PT = 7;

// An instruction word from the 14-bit encoding pattern of its table row (free bits 0), guarded
// by the always-true predicate.
inline Word Op(std::string_view pattern) {
    return Word(TestKit::MaxwellCode::KeyBits(pattern)).Set(16, 3, PT);
}

// Register form: Rd, Ra, Rb.
inline Word R(std::string_view pattern, int rd, int ra, int rb) {
    return Op(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 8, rb);
}

// Immediate form: Rd, Ra and the 20-bit immediate (bit 19 in bit 56).
inline Word I(std::string_view pattern, int rd, int ra, std::int32_t imm20) {
    auto value = static_cast<std::uint32_t>(imm20);
    return Op(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 19, value).Set(56, 1, value >> 19);
}

// Constant-buffer form: Rd, Ra and the buffer word.
inline Word C(std::string_view pattern, int rd, int ra, int slot, int offset) {
    return Op(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 14, offset).Set(34, 5, slot);
}

// 32-bit-immediate form: Rd, Ra and the immediate.
inline Word I32(std::string_view pattern, int rd, int ra, std::uint32_t imm32) {
    return Op(pattern).Set(0, 8, rd).Set(8, 8, ra).Set(20, 32, imm32);
}

// What an integer comparison code (IComp: 0 never, 1 less, 2 equal, 3 less or equal, 4 greater,
// 5 not equal, 6 greater or equal, 7 always) gives for two values taken as they are.
inline bool CompareReference(int cmp, std::int64_t a, std::int64_t b) {
    switch (cmp) {
    case 1:
        return a < b;
    case 2:
        return a == b;
    case 3:
        return a <= b;
    case 4:
        return a > b;
    case 5:
        return a != b;
    case 6:
        return a >= b;
    case 7:
        return true;
    default:
        return false;
    }
}

// Encoding patterns of the instruction table rows.
namespace Pattern {
constexpr std::string_view IaddR = "0101110000010x";
constexpr std::string_view IaddI = "0011100x00010x";
constexpr std::string_view IaddC = "0100110000010x";
constexpr std::string_view Iadd32i = "0001110xxxxxxx";
constexpr std::string_view Iadd3R = "010111001100xx";
constexpr std::string_view Iadd3I = "0011100x1100xx";
constexpr std::string_view Iadd3C = "010011001100xx";
constexpr std::string_view ImadR = "010110100xxxxx";
constexpr std::string_view ImadI = "0011010x0xxxxx";
constexpr std::string_view ImadC = "010010100xxxxx";
constexpr std::string_view ImadRc = "010100100xxxxx";
constexpr std::string_view Imad32i = "000100xxxxxxxx";
constexpr std::string_view ImulR = "0101110000111x";
constexpr std::string_view ImulI = "0011100x00111x";
constexpr std::string_view ImulC = "0100110000111x";
constexpr std::string_view Imul32i = "00011111xxxxxx";
constexpr std::string_view IscaddR = "0101110000011x";
constexpr std::string_view IscaddI = "0011100x00011x";
constexpr std::string_view IscaddC = "0100110000011x";
constexpr std::string_view Iscadd32i = "000101xxxxxxxx";
constexpr std::string_view LeaR = "0101101111010x";
constexpr std::string_view LeaI = "0011011x11010x";
constexpr std::string_view LeaC = "0100101111010x";
constexpr std::string_view LeaHiR = "0101101111011x";
constexpr std::string_view LeaHiC = "000110xxxxxxxx";
constexpr std::string_view XmadR = "0101101100xxxx";
constexpr std::string_view XmadI = "0011011x00xxxx";
constexpr std::string_view XmadC = "0100111xxxxxxx";
constexpr std::string_view XmadRc = "010100010xxxxx";
constexpr std::string_view IcmpR = "010110110100xx";
constexpr std::string_view IcmpI = "0011011x0100xx";
constexpr std::string_view IcmpC = "010010110100xx";
constexpr std::string_view IcmpRc = "010100110100xx";
constexpr std::string_view IsetR = "010110110101xx";
constexpr std::string_view IsetI = "0011011x0101xx";
constexpr std::string_view IsetC = "010010110101xx";
constexpr std::string_view IsetpR = "010110110110xx";
constexpr std::string_view IsetpI = "0011011x0110xx";
constexpr std::string_view IsetpC = "010010110110xx";
constexpr std::string_view ImnmxR = "0101110000100x";
constexpr std::string_view ImnmxI = "0011100x00100x";
constexpr std::string_view ImnmxC = "0100110000100x";
constexpr std::string_view LopR = "0101110001000x";
constexpr std::string_view LopI = "0011100x01000x";
constexpr std::string_view LopC = "0100110001000x";
constexpr std::string_view Lop32i = "000001xxxxxxxx";
constexpr std::string_view Lop3R = "0101101111100x";
constexpr std::string_view Lop3I = "001111xxxxxxxx";
constexpr std::string_view Lop3C = "0000001xxxxxxx";
constexpr std::string_view ShfLR = "0101101111111x";
constexpr std::string_view ShfRR = "0101110011111x";
constexpr std::string_view ShfLI = "0011011x11111x";
constexpr std::string_view ShfRI = "0011100x11111x";
constexpr std::string_view ShlR = "0101110001001x";
constexpr std::string_view ShlI = "0011100x01001x";
constexpr std::string_view ShlC = "0100110001001x";
constexpr std::string_view ShrR = "0101110000101x";
constexpr std::string_view ShrI = "0011100x00101x";
constexpr std::string_view ShrC = "0100110000101x";
constexpr std::string_view BfeR = "0101110000000x";
constexpr std::string_view BfeI = "0011100x00000x";
constexpr std::string_view BfeC = "0100110000000x";
constexpr std::string_view BfiR = "0101101111110x";
constexpr std::string_view BfiI = "0011011x11110x";
constexpr std::string_view BfiC = "0100101111110x";
constexpr std::string_view BfiRc = "0101001111110x";
constexpr std::string_view FloR = "0101110000110x";
constexpr std::string_view FloI = "0011100x00110x";
constexpr std::string_view FloC = "0100110000110x";
constexpr std::string_view PopcR = "0101110000001x";
constexpr std::string_view PopcI = "0011100x00001x";
constexpr std::string_view PopcC = "0100110000001x";
} // namespace Pattern

// Emits instruction words into the emitter context of a compute shader and runs the result on
// the test machine. Every word goes through the instruction table, so a test also checks that
// the table binds the emitter it expects.
class EmitContextFixture : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }

    // Starts over: a new translation with an empty operation list and a zeroed machine.
    void Fresh() {
        context_.reset();
        resources_.reset();
        scope_.reset();
        translator_.reset();
        machine = TestKit::IrMachine();
        accessor.LogLines.clear();

        auto arena = std::make_unique<Common::Arena>();
        scope_ = std::make_unique<Shader::IR::IrArena::Scope>(*arena);
        auto definitions =
            std::make_unique<Shader::Translation::ShaderDefinitions>(Shader::ShaderStage::Compute, 1, 1, 1);
        auto program = std::make_unique<Shader::Decoders::DecodedProgram>(
            nullptr, std::vector<Shader::Decoders::DecodedFunction*>{}, Shader::Translation::AttributeUsage(accessor),
            Shader::Translation::FeatureFlags::None, 0, 0);
        translator_ = std::make_unique<Shader::Translation::TranslatorContext>(
            std::move(arena), std::move(definitions), accessor, 0, 0, 0, std::move(program),
            Shader::Translation::TranslationOptions(Shader::Translation::TargetLanguage::Spirv,
                                                    Shader::Translation::TargetGraphicsApi::Vulkan,
                                                    Shader::Translation::TranslationFlags::Compute));
        resources_ = std::make_unique<Shader::Translation::ResourceManager>(
            Shader::ShaderStage::Compute, accessor, Shader::Translation::ResourceReservations(false, false));
        context_ = std::make_unique<Shader::Translation::EmitterContext>(
            translator_->Definitions(), translator_->GpuAccessor(), translator_->Options(), *resources_,
            translator_->Program(), false, false);
    }

    Shader::Translation::EmitterContext& Context() { return *context_; }

    // Decodes the word through the instruction table and runs the emitter it is bound to.
    void Emit(const Word& word) {
        Shader::Decoders::InstOp op = Shader::Decoders::InstTable::GetOp(address_, word.Value());
        address_ += 8;
        ASSERT_NE(op.Emitter, nullptr) << "no emitter for 0x" << std::hex << word.Value();
        context_->SetCurrentOp(op);
        op.Emitter(*context_);
    }

    // Runs everything emitted since the last Fresh on the machine.
    void Run() { machine.Run(context_->Operations()); }

    std::string Dump() const { return TestKit::IrDump::Dump(context_->Operations()); }

    TestKit::FakeGpuAccessor accessor;
    TestKit::IrMachine machine;

private:
    std::unique_ptr<Shader::Translation::TranslatorContext> translator_;
    std::unique_ptr<Shader::IR::IrArena::Scope> scope_;
    std::unique_ptr<Shader::Translation::ResourceManager> resources_;
    std::unique_ptr<Shader::Translation::EmitterContext> context_;
    std::uint64_t address_ = 0;
};

// The emitter fixture with the register, immediate and constant-buffer forms of integer words.
class EmitFixture : public EmitContextFixture {
protected:
    enum class Form { R, I, C };
    struct Forms {
        std::string_view R, I, C;
    };
    static constexpr int SourceBRegister = 2;
    static constexpr int SourceBSlot = 1;
    static constexpr int SourceBOffset = 3;

    static bool FitsImm20(std::uint32_t value) {
        auto v = static_cast<std::int32_t>(value);
        return v >= -524288 && v <= 524287;
    }

    // A word of the form with Rd and Ra whose source B reads value: register r2, the immediate
    // (only for values that fit it sign-extended), or word 3 of constant buffer 1.
    Word FormWord(Form form, const Forms& patterns, int rd, int ra, std::uint32_t value) {
        switch (form) {
        case Form::R:
            machine.Gpr[SourceBRegister] = value;
            return R(patterns.R, rd, ra, SourceBRegister);
        case Form::I:
            EXPECT_TRUE(FitsImm20(value));
            return I(patterns.I, rd, ra, static_cast<std::int32_t>(value));
        case Form::C:
            machine.ConstantBuffers[{SourceBSlot, SourceBOffset}] = value;
            return C(patterns.C, rd, ra, SourceBSlot, SourceBOffset);
        }
        return Word();
    }
};

// The condition flags as the hardware sets them for x + y + carryIn.
struct AddFlags {
    std::uint32_t Result;
    bool Z, N, C, V;
};

inline AddFlags AddReference(std::uint32_t x, std::uint32_t y, std::uint32_t carryIn) {
    std::uint64_t wide = std::uint64_t{x} + y + carryIn;
    auto result = static_cast<std::uint32_t>(wide);
    bool overflow = ((~(x ^ y) & (x ^ result)) & 0x80000000u) != 0;
    return {result, result == 0, (result & 0x80000000u) != 0, (wide >> 32) != 0, overflow};
}

constexpr std::uint32_t True = 0xFFFFFFFFu;

inline std::uint32_t B(bool value) {
    return value ? True : 0u;
}

} // namespace IntegerEmitTest
