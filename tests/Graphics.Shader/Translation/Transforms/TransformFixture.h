/*
 * Gives the transform tests a bench on which one pass, or a short list of passes, runs over
 * hand-built IR. The inherited builder emits operations into blocks, and Run or RunPasses then
 * puts a context around those blocks and the fixture's own managers and hands both to
 * TransformPasses::Run. What a pass reports comes back through the members: rewritten blocks,
 * helpers behind slot 0 of the function list, and added bits in usedFeatures. SetStage replaces
 * the managers, so a test calls it before it takes a binding or emits code that depends on one.
 */
#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/GpuGraphicsState.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/OutputTopology.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/ImapPixelType.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TransformContext.h"
#include "Graphics.Shader/Translation/Transforms/Pass.h"
#include "Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "TestKit/Failure.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrBuilder.h"
#include "TestKit/IrDump.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TransformTest {

using Shader::SamplerType;
using Shader::ShaderStage;
using Shader::TextureFormat;
using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::StorageKind;
using Shader::IR::TextureFlags;
using Shader::IR::TextureOperation;
using Shader::Translation::FeatureFlags;
using Shader::Translation::HelperFunctionManager;
using Shader::Translation::ResourceManager;
using Shader::Translation::ResourceReservations;
using Shader::Translation::ShaderDefinitions;
using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::TargetLanguage;
using Shader::Translation::TransformContext;
using Shader::Translation::Transforms::Pass;
using Shader::Translation::Transforms::PassContext;
using Shader::Translation::Transforms::TransformPasses;

using TestKit::FailureOf;
using TestKit::FP32;

// Builds one function's IR straight into blocks, in one arena, as the transform passes get it
// after SSA and the optimizer, with the translation's resource manager, helper functions and
// definitions for a chosen stage.
class TransformFixture : public ::testing::Test, public TestKit::IrBuilder {
public:
    ShaderStage stage = ShaderStage::Compute;
    // Goes into the definitions when SetStage builds them for a graphics stage; the compute
    // definitions are made without it.
    Shader::GpuGraphicsState graphicsState;
    std::unique_ptr<ShaderDefinitions> definitions;
    std::unique_ptr<ResourceManager> resources;
    // Index 0 stands for the function being transformed; helpers are appended behind it.
    std::vector<Shader::IR::Function*> functions{nullptr};
    // Works on the function list above. Slot 0 is taken from the start, so the first helper a pass
    // asks for gets id 1, the number the dumps show as the first source of a Call.
    std::unique_ptr<HelperFunctionManager> hfm;
    // Both input and output of a run: passes are enabled by it and may add bits to it. SetStage
    // does not reset it, so a test that loops over cases sets it again for each.
    FeatureFlags usedFeatures = FeatureFlags::None;
    Shader::Translation::AttributeUsage attributeUsage{accessor};

    // The three managers are null until SetStage has run, and Context dereferences them. Tests for
    // another stage simply call SetStage again.
    TransformFixture() { SetStage(ShaderStage::Compute); }

    // Starts over with an empty resource manager and helper list for the stage. The reservations
    // (and so the vertex-as-compute offsets) come from the given ones when present.
    void SetStage(ShaderStage newStage, std::optional<ResourceReservations> reservations = std::nullopt) {
        stage = newStage;
        if (stage == ShaderStage::Compute) {
            definitions = std::make_unique<ShaderDefinitions>(stage, 32, 1, 1);
        } else {
            definitions = std::make_unique<ShaderDefinitions>(
                stage, graphicsState, false, 1, Shader::OutputTopology::TriangleStrip, 4,
                std::array<Shader::Translation::ImapPixelType, 32>{}, 1, false, false, true, 0, std::nullopt);
        }
        // Without given reservations, a default made from two false flags is used.
        resources = std::make_unique<ResourceManager>(stage, accessor,
                                                      reservations.value_or(ResourceReservations(false, false)));
        // The list shrinks back to its one null slot before the new manager is made over it, so
        // helpers of an earlier stage are gone and ids count from 1 again.
        functions.assign(1, nullptr);
        hfm = std::make_unique<HelperFunctionManager>(functions, stage);
    }

    // Made afresh for each run, so it picks up the objects of the latest SetStage. A context from
    // before that call would point at replaced managers.
    TransformContext Context(TargetLanguage language = TargetLanguage::Spirv) {
        return TransformContext{
            *hfm, blocks, *definitions, *resources, accessor, language, TargetGraphicsApi::Vulkan, stage, usedFeatures};
    }

    // Runs the walk of T the way the pass list does, checked after it under the list's name.
    template <typename T> void Run(TargetLanguage language = TargetLanguage::Spirv) {
        // Wrapping the walk as a list of one sends it through the same runner as a full list, so
        // the IR check after a pass covers it too.
        const Pass pass{NameInList(&TransformPasses::Walk<T>), &TransformPasses::Walk<T>};
        RunPasses({&pass, 1}, language);
    }

    // The passes share one context, so a feature or helper added by one is there for the next.
    void RunPasses(std::span<const Pass> passes, TargetLanguage language = TargetLanguage::Spirv) {
        PassContext context{Context(language), attributeUsage, 0};
        TransformPasses::Run(passes, context);
    }

    // Passes that only a test defines are not in the list.
    static std::string_view NameInList(void (*run)(PassContext&)) {
        // Matches by the address of the Walk instantiation, so a failure names the pass as the
        // real list does.
        for (const Pass& pass : TransformPasses::FunctionPasses()) {
            if (pass.Run == run) {
                return pass.Name;
            }
        }
        return "a pass of the test";
    }

    // Returns the fresh destination rather than the operation, so a load can be used directly as a
    // source of the next one.
    Operand* Load(StorageKind kind, std::initializer_list<Operand*> sources) {
        Operand* dest = L();
        Op(Instruction::Load, kind, dest, sources);
        return dest;
    }
    // A store has no result, hence the null destination; the operation itself is returned.
    Operation* Store(StorageKind kind, std::initializer_list<Operand*> sources) {
        return Op(Instruction::Store, kind, nullptr, sources);
    }
    TextureOperation* Tex(Instruction inst, SamplerType type, TextureFlags flags, std::int32_t binding,
                          std::int32_t index, std::initializer_list<Operand*> dests,
                          std::initializer_list<Operand*> sources) {
        // Built by hand because a texture operation carries a sampler type, flags, binding and
        // index that Op does not take. It goes to the end of the current block, like what the
        // other helpers emit.
        TextureOperation* operation = IrArena::New<TextureOperation>(inst, type, TextureFormat::Unknown, flags, 0,
                                                                     binding, index, dests, sources);
        Current()->Operations().AddLast(operation);
        return operation;
    }
};

} // namespace TransformTest
