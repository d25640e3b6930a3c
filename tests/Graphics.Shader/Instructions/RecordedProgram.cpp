/*
 * Loads a recorded compute program with its expectations, then either interprets its emitted IR or
 * translates it to SPIR-V for validation. For interpretation, one address-to-word map stands for
 * global memory: it is seeded from the recorded buffers, read and written through hooks on the
 * machine, and returned for comparison. Each invocation gets its own machine but shares that map,
 * so later invocations see what earlier ones stored.
 */
#include "RecordedProgram.h"

#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IrMachine.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace RecordedProgramTest {

using namespace Shader;
using namespace Shader::Translation;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;

namespace {

const std::string DataFolder = std::string(MORVANE_TEST_DATA) + "/maxwell/";

TranslationOptions Options(bool debug) {
    TranslationFlags flags = TranslationFlags::Compute;
    if (debug) {
        flags = flags | TranslationFlags::DebugMode;
    }
    return TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags);
}

// The address arrives as two halves, low word first. The mask keeps anything above bit 31 of the
// low half out of the high one: halves 0x10 and 0x1 give 0x100000010.
std::uint64_t GlobalAddress(TestKit::IrMachine::Values sources) {
    return (sources[1] << 32) | (sources[0] & 0xFFFFFFFFu);
}

} // namespace

RecordedProgram::RecordedProgram(const std::string& name) {
    std::ifstream expectation(DataFolder + name + ".expect.json");
    // A missing or malformed expectation file makes the parse throw, whereas a missing binary just
    // leaves the code empty for the caller to check.
    Expect = nlohmann::json::parse(expectation);
    std::ifstream code(DataFolder + name + ".bin", std::ios::binary);
    // Stream buffer iterators read raw bytes; formatted extraction would skip those that look like
    // whitespace.
    Accessor.Code = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(code), std::istreambuf_iterator<char>());
    for (std::size_t axis = 0; axis < 3; axis++) {
        Accessor.LocalSize[axis] = Expect["local_size"][axis].get<std::int32_t>();
    }
}

RecordedProgram::Memory RecordedProgram::RunEveryInvocation() {
    Memory memory;
    for (const auto& buffer : Expect["storage_buffers"]) {
        std::uint64_t base = std::stoull(buffer["base_address"].get<std::string>(), nullptr, 16);
        const auto& initial = buffer["initial"];
        for (std::size_t i = 0; i < initial.size(); i++) {
            // Seeding also fixes which addresses exist: the hooks below reject any address without
            // an entry here.
            memory[base + 4 * i] = initial[i].get<std::uint32_t>();
        }
    }

    auto context = Translator::DecodeShader(0, Accessor, Options(true));
    // The scope stays open through emission and all runs, and, being declared after the context,
    // closes before the context is destroyed.
    IR::IrArena::Scope scope(context->Arena());
    auto resources = context->CreateResourceManager(false);
    std::int32_t initialization = 0;
    auto code = Translator::EmitShader(*context, *resources, context->Program(), false, true, initialization);
    if (code.empty()) {
        ADD_FAILURE() << "no code emitted";
        return memory;
    }
    // The streamed message is evaluated only on failure, so front() is not reached on an empty
    // log.
    EXPECT_TRUE(Accessor.LogLines.empty()) << Accessor.LogLines.front();

    std::uint32_t localX = Expect["local_size"][0].get<std::uint32_t>();
    std::uint32_t groupsX = Expect["dispatch"][0].get<std::uint32_t>();
    // Only the x axis is walked: a local size of 4 and 2 groups give 8 runs, threads 0 to 3 of
    // group 0 first.
    for (std::uint32_t group = 0; group < groupsX; group++) {
        for (std::uint32_t thread = 0; thread < localX; thread++) {
            TestKit::IrMachine machine;
            for (const auto& buffer : Expect["constant_buffers"]) {
                std::int32_t slot = buffer["slot"].get<std::int32_t>();
                const auto& words = buffer["words"];
                for (std::size_t i = 0; i < words.size(); i++) {
                    // The key is the slot and the word index, not a byte offset.
                    machine.ConstantBuffers[{slot, static_cast<std::int32_t>(i)}] = words[i].get<std::uint32_t>();
                }
            }
            machine.LoadHook = [&](const IR::Operation& operation, TestKit::IrMachine::Values sources) {
                if (operation.StorageKind() == StorageKind::Input) {
                    auto variable = static_cast<IoVariable>(sources[0]);
                    // The second source is the component index. Components other than x, or a load
                    // without an index, read as 0.
                    bool x = sources.size() > 1 && sources[1] == 0;
                    if (variable == IoVariable::ThreadId) {
                        return x ? thread : 0u;
                    }
                    if (variable == IoVariable::CtaId) {
                        return x ? group : 0u;
                    }
                } else if (operation.StorageKind() == StorageKind::GlobalMemory) {
                    // find() is used because operator[] would insert the missing address, and a
                    // later store there would then pass the bounds check.
                    auto it = memory.find(GlobalAddress(sources));
                    if (it != memory.end()) {
                        return it->second;
                    }
                }
                // Other inputs, other storage kinds and unknown addresses end up here. The test
                // fails, but the 0 lets the run go on.
                ADD_FAILURE() << "unexpected load";
                return 0u;
            };
            machine.StoreHook = [&](const IR::Operation& operation, TestKit::IrMachine::Values sources) {
                // A fatal assertion leaves only this lambda, so a rejected store changes nothing
                // and the invocation continues. It needs a void return, which is why the load hook
                // uses ADD_FAILURE instead.
                ASSERT_EQ(operation.StorageKind(), StorageKind::GlobalMemory);
                std::uint64_t address = GlobalAddress(sources);
                ASSERT_TRUE(memory.count(address) != 0) << "store outside the buffers";
                memory[address] = static_cast<std::uint32_t>(sources[2]);
            };
            machine.Run(code[0].Code);
        }
    }
    return memory;
}

void RecordedProgram::ExpectValidModules(const TestKit::FakeGpuAccessor& accessor) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "optimized");
        // The accessor is const and collects log lines during translation, so each mode works on
        // its own copy and the debug pass's lines do not count against the optimized one.
        TestKit::FakeGpuAccessor fresh = accessor;
        auto context = Translator::DecodeShader(0, fresh, Options(debug));
        const ShaderProgram program = context->Translate(false);
        EXPECT_TRUE(program.BinaryCode().has_value());
        // The expectation above does not stop the test, so this guards the dereference while the
        // log is still checked.
        if (program.BinaryCode().has_value()) {
            EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
        }
        EXPECT_TRUE(fresh.LogLines.empty()) << fresh.LogLines.front();
    }
}

} // namespace RecordedProgramTest
