/*
 * Turns one decoded shader into a finished GLSL or SPIR-V program, together with the resource and
 * stage facts a host needs to bind it. Control runs from Translate, which sets up resources and
 * emits IR, through TranslateFunctions, which builds a flow graph per function and runs the
 * passes, to Generate, which structures the result and calls the code generator. The stages share
 * the context's IR arena, the decoded program's usage facts and the resource manager, which
 * gathers bindings along the way. A context translates once. In vertex-as-compute mode the
 * generator is given compute definitions, while the reported program info keeps the shader's own
 * stage.
 */
#include "Graphics.Shader/Translation/TranslatorContext.h"

#include "Common/Arena.h"
#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Graphics.Shader/Translation/Dominance.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/RegisterUsage.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TextureTypeCheck.h"
#include "Graphics.Shader/Translation/Transforms/Pass.h"
#include "Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Graphics.Shader/VertexInfoBuffer.h"

#include <functional>
#include <optional>
#include <string>

namespace Shader::Translation {

// Takes ownership of the arena, the definitions and the program, but stores only a pointer to the
// accessor, which must therefore outlive the context. The accessor is queried during translation,
// not just here.
TranslatorContext::TranslatorContext(std::unique_ptr<Common::Arena> arena,
                                     std::unique_ptr<ShaderDefinitions> definitions, IGpuAccessor& gpuAccessor,
                                     std::uint64_t address, std::int32_t localMemorySize, std::int32_t codeSize,
                                     std::unique_ptr<Decoders::DecodedProgram> program, TranslationOptions options)
    : arena_(std::move(arena)), definitions_(std::move(definitions)), gpuAccessor_(&gpuAccessor), address_(address),
      localMemorySize_(localMemorySize), codeSize_(codeSize), program_(std::move(program)),
      // Nothing is known about the previous stage, so every user attribute counts as written.
      previousStageOutputUsage_(FeatureFlags::None, 0, 0xFFFFFFFFu), options_(options) {}

// A program built by hand may keep its blocks and functions in this arena; they go before it.
TranslatorContext::~TranslatorContext() {
    // Resetting by hand keeps this order right however the members are declared, since members are
    // otherwise destroyed in reverse order of declaration.
    program_.reset();
}

// Called once per translation by whichever Translate overload is the entry point; the private
// overload skips it when the context owns the code, because the check would then throw on its own
// caller.
void TranslatorContext::MarkTranslated() {
    // The decoded program is numbered and emitted by the first translation; a second one would
    // emit it again over a half-consumed program.
    if (translated_) {
        throw Common::InvalidOperationException("The shader has already been translated.");
    }
    // Set before any work is done, so a translation that throws halfway also uses up the context.
    // Trying again needs a newly decoded one.
    translated_ = true;
}

// The full path: creates the resource manager, declares memories, emits IR from the decoded
// blocks, then hands everything to the private overload. The resource manager lives only for this
// call, so nothing in the returned program may refer to it.
ShaderProgram TranslatorContext::Translate(bool vertexAsCompute) {
    MarkTranslated();
    // EmitShader requires an open arena scope, and the operations it creates must stay alive until
    // the structurizer has read them.
    IR::IrArena::Scope scope(*arena_);

    std::unique_ptr<ResourceManager> resourceManager = CreateResourceManager(vertexAsCompute);

    const FeatureFlags programFeatures = program_->UsedFeatures();
    // The size comes from decoding and the flag from the program's features, so the resource
    // manager learns both how much local memory there is and whether the code touches it.
    resourceManager->SetCurrentLocalMemory(localMemorySize_,
                                           Common::HasFlag(programFeatures, FeatureFlags::LocalMemory));

    if (definitions_->Stage() == ShaderStage::Compute) {
        // The size is queried for any compute shader but checked only when the code uses shared
        // memory, so an unusual size does not fail a shader that never reads or writes it.
        std::int32_t sharedMemorySize = gpuAccessor_->QueryComputeSharedMemorySize();
        if (Common::HasFlag(programFeatures, FeatureFlags::SharedMemory)) {
            ShaderDefinitions::CheckSharedMemorySize(sharedMemorySize);
        }
        resourceManager->SetCurrentSharedMemory(sharedMemorySize,
                                                Common::HasFlag(programFeatures, FeatureFlags::SharedMemory));
    }

    std::int32_t initializationOperations = 0;
    std::vector<Translator::FunctionCode> code =
        Translator::EmitShader(*this, *resourceManager, *program_, vertexAsCompute, true, initializationOperations);
    // Emitted, the decoded blocks are read no more (a second translation is refused), and the
    // IR passes that follow need the memory they hold; the program keeps its usage facts.
    program_->ReleaseFunctions();

    // The features were copied before emission, and the clip distances are among the usage facts
    // that survive ReleaseFunctions. Passing CodeOwner::Context permits the later steps to free
    // the operation lists and the IR.
    return Translate(code, *resourceManager, programFeatures, program_->ClipDistancesWritten(), vertexAsCompute,
                     CodeOwner::Context);
}

// For callers that emitted the operations themselves. Their lists and IR are left in place,
// because they may still be using them after the call, at the cost of a higher memory peak.
ShaderProgram TranslatorContext::Translate(std::vector<Translator::FunctionCode>& code,
                                           ResourceManager& resourceManager, FeatureFlags usedFeatures,
                                           std::uint8_t clipDistancesWritten, bool vertexAsCompute) {
    return Translate(code, resourceManager, usedFeatures, clipDistancesWritten, vertexAsCompute, CodeOwner::Caller);
}

// Common tail of both entry points. The owner decides two things: who has already marked the
// context as translated, and whether intermediate data may be freed as soon as it has been
// consumed.
ShaderProgram TranslatorContext::Translate(std::vector<Translator::FunctionCode>& code,
                                           ResourceManager& resourceManager, FeatureFlags usedFeatures,
                                           std::uint8_t clipDistancesWritten, bool vertexAsCompute, CodeOwner owner) {
    const bool ownsCode = owner == CodeOwner::Context;
    if (!ownsCode) {
        MarkTranslated();
    }
    // Opened again because the caller-owned path arrives here without passing through the other
    // overload, and the passes allocate IR nodes too.
    IR::IrArena::Scope scope(*arena_);

    // Must be set before TranslateFunctions, which hands the features to the passes, and before
    // Generate, which receives the same value.
    if (vertexAsCompute) {
        usedFeatures |= FeatureFlags::VtgAsCompute;
    }

    std::vector<IR::Function*> functions = TranslateFunctions(code, resourceManager, usedFeatures);
    // Swapping with an empty temporary gives the vector's storage back at once; clear() would
    // destroy the elements but keep the capacity allocated.
    if (ownsCode) {
        // The emitted lists were copied into the functions' blocks; the structurizer, this
        // translation's peak of memory, should not find them still held.
        std::vector<Translator::FunctionCode>().swap(code);
    }

    // Held as a local because the generator's parameters refer to it, so it has to live until
    // Generate returns. The context's own definitions travel beside it for the program info.
    ShaderDefinitions generationDefinitions = GetDefinitions(vertexAsCompute);
    return Generate(functions, program_->AttributeUsage(), generationDefinitions, *definitions_, resourceManager,
                    usedFeatures, clipDistancesWritten, ownsCode);
}

// Works in two sweeps, first analysing all functions, then rewriting and transforming each, and
// finishes with a texture check over the whole list. The features are taken by reference so that
// what they hold after the passes is what the caller gives to Generate. The result can be longer
// than the code list when passes add helpers.
std::vector<IR::Function*> TranslatorContext::TranslateFunctions(std::vector<Translator::FunctionCode>& code,
                                                                 ResourceManager& resourceManager,
                                                                 FeatureFlags& usedFeatures) {
    using Transforms::TransformPasses;

    const std::size_t count = code.size();

    // Every graph and every callee's register usage must exist before any function's calls are
    // rewritten. Function 0 is never analysed: a call back to the program start passes nothing.
    std::vector<std::optional<ControlFlowGraph>> graphs(count);
    std::vector<RegisterUsage::FunctionRegisterUsage> usages(count);
    for (std::size_t i = 0; i < count; i++) {
        // An empty function gets no graph and default register usage. It still receives a Function
        // object with no blocks below, so indices keep matching the function ids that calls use.
        if (code[i].Code.empty()) {
            continue;
        }
        graphs[i].emplace(ControlFlowGraph::Create(code[i].Code));
        if (i != 0) {
            usages[i] = RegisterUsage::RunPass(*graphs[i]);
        }
    }

    // Entry i is function i; helpers that passes generate are appended behind. The list grows
    // while the passes run, so only indices are kept into it.
    std::vector<IR::Function*> functions(count, nullptr);
    // The list is filled with null entries up to count beforehand, which reserves those indices.
    // With three decoded functions, the first generated helper becomes index 3, even if it is
    // requested while function 0 is being processed.
    HelperFunctionManager hfm(functions, definitions_->Stage());

    for (std::size_t i = 0; i < count; i++) {
        std::int32_t inArgumentsCount = 0;
        std::int32_t outArgumentsCount = 0;
        // Argument counts must agree with what FixupCalls makes callers pass, so both come from
        // the same usage entry. Function 0 has no analysed usage and keeps zero for both.
        if (i != 0) {
            inArgumentsCount = static_cast<std::int32_t>(usages[i].InArguments.size());
            outArgumentsCount = static_cast<std::int32_t>(usages[i].OutArguments.size());
        }

        std::vector<IR::BasicBlock*> blocks;
        if (graphs[i].has_value() && !graphs[i]->Blocks().empty()) {
            ControlFlowGraph& graph = *graphs[i];
            blocks = graph.Blocks();

            // Uses the usages of all callees, not just this function's own, to turn registers
            // shared across a call into explicit arguments. That is why the earlier loop has to
            // finish first.
            RegisterUsage::FixupCalls(blocks, usages);

            // The frontier computation receives only the blocks, so it relies on the dominators
            // already having been found. Swapping these two calls would make it work from missing
            // data.
            Dominance::FindDominators(graph);
            Dominance::FindDominanceFrontiers(blocks);

            Transforms::PassContext context{{hfm, blocks, *definitions_, resourceManager, *gpuAccessor_,
                                             options_.TargetLanguage, options_.TargetApi, definitions_->Stage(),
                                             usedFeatures},
                                            program_->AttributeUsage(),
                                            i};
            TransformPasses::Run(TransformPasses::FunctionPasses(), context);
        }

        // The blocks are moved in only after the passes are done, since the pass context refers to
        // the local vector. Names follow the index, so function 2 is called "fun2".
        functions[i] = IR::IrArena::New<IR::Function>(std::move(blocks),
                                                      "fun" + Common::StringFormat::Dec(static_cast<std::int64_t>(i)),
                                                      false, inArgumentsCount, outArgumentsCount);
    }

    // Only now is every texture's declared type final: a later function's access may still have
    // decided the type of a texture that an earlier one reaches.
    TextureTypeCheck::Run(functions, resourceManager, *gpuAccessor_);

    return functions;
}

namespace {

// Per-patch and per-vertex user attributes share the locations of an interface. A program whose
// per-vertex attributes reach the per-patch locations cannot have a valid interface: fail it
// rather than answer with a module a driver would reject.
void CheckPerPatchLocations(const StructuredIr::StructuredProgramInfo& structured, const AttributeUsage& attributeUsage,
                            const ShaderDefinitions& definitions) {
    // Other stages have no per-patch attributes to collide. A vertex-as-compute translation leaves
    // here as well, because the definitions passed in then report the compute stage.
    if (definitions.Stage() != ShaderStage::TessellationControl &&
        definitions.Stage() != ShaderStage::TessellationEvaluation) {
        return;
    }
    // Inputs and outputs are separate interfaces, so each direction is collected and checked by
    // itself: an input at location 3 does not clash with a per-patch output there.
    for (bool isOutput : {false, true}) {
        IR::StorageKind perVertexKind = isOutput ? IR::StorageKind::Output : IR::StorageKind::Input;
        IR::StorageKind perPatchKind = isOutput ? IR::StorageKind::OutputPerPatch : IR::StorageKind::InputPerPatch;
        std::uint32_t perVertex = 0;
        Common::InsertionOrderedSet<std::int32_t> perPatch;
        for (const StructuredIr::IoDefinition& definition : structured.IoDefinitions) {
            if (definition.IoVariable != IR::IoVariable::UserDefined) {
                continue;
            }
            if (definition.StorageKind == perVertexKind) {
                if (!definitions.HasPerLocationInputOrOutput(IR::IoVariable::UserDefined, isOutput)) {
                    // Indexed attributes are one array over the first sixteen locations.
                    perVertex |= 0xFFFFu;
                } else if (definition.Location >= 0 && definition.Location < 32) {
                    // One bit per location: locations 0 and 5 give 0x21. The range test keeps the
                    // shift below the 32 bits of the mask, and a location outside it is not
                    // recorded.
                    perVertex |= 1u << static_cast<std::uint32_t>(definition.Location);
                }
            } else if (definition.StorageKind == perPatchKind) {
                // Per-patch definitions are collected by attribute index, not by final location;
                // the attribute usage maps one to the other, which is why both numbers appear in
                // the error text.
                perPatch.add(definition.Location);
            }
        }
        std::int32_t index = attributeUsage.FindPerPatchCollision(perVertex, perPatch);
        // A negative index means no conflict. Otherwise a negative location tells an attribute
        // that could not be placed at all from one whose location is already taken, and each case
        // gets its own message.
        if (index >= 0) {
            std::int32_t location = attributeUsage.GetPerPatchAttributeLocation(index);
            if (location < 0) {
                throw Common::InvalidOperationException(
                    std::string(isOutput ? "Per-patch output " : "Per-patch input ") + std::to_string(index) +
                    " has no location: devices hold per-patch values at locations 0 to " +
                    std::to_string(AttributeUsage::MaxPerPatchLocation) + " only.");
            }
            throw Common::InvalidOperationException(std::string(isOutput ? "Per-patch output " : "Per-patch input ") +
                                                    std::to_string(index) + " needs location " +
                                                    std::to_string(location) + ", which a per-vertex " +
                                                    (isOutput ? "output" : "input") + " of the program uses.");
        }
    }
}

} // namespace

// Entry for callers that built the functions themselves. Passing false keeps the IR arena intact,
// so their function pointers remain valid afterwards.
ShaderProgram TranslatorContext::Generate(std::span<IR::Function* const> functions,
                                          const AttributeUsage& attributeUsage,
                                          const ShaderDefinitions& generationDefinitions,
                                          const ShaderDefinitions& ownDefinitions, ResourceManager& resourceManager,
                                          FeatureFlags usedFeatures, std::uint8_t clipDistancesWritten) {
    return Generate(functions, attributeUsage, generationDefinitions, ownDefinitions, resourceManager, usedFeatures,
                    clipDistancesWritten, false);
}

// Structures the functions, checks the interface, collects descriptors and runs the generator. The
// generation definitions shape the emitted code, while the shader's own definitions supply the
// stage, topology and output counts that are reported.
ShaderProgram TranslatorContext::Generate(std::span<IR::Function* const> functions,
                                          const AttributeUsage& attributeUsage,
                                          const ShaderDefinitions& generationDefinitions,
                                          const ShaderDefinitions& ownDefinitions, ResourceManager& resourceManager,
                                          FeatureFlags usedFeatures, std::uint8_t clipDistancesWritten,
                                          bool releaseIr) {
    IR::IrArena::Scope scope(*arena_);

    // The decoded program and its IR are most of a translation's memory, and once structured
    // nothing reads them: the structured program keeps copies of the operands it names, and only
    // the GLSL generator follows its comments back to the IR. When this translation alone made the
    // IR, the structured program goes to an arena of its own and the IR's arena is emptied before
    // the generator builds its module in the memory given back.
    const bool dropIr = releaseIr && options_.TargetLanguage == TargetLanguage::Spirv;
    // Declaration order matters: the inner scope is destroyed before the arena it points to, and
    // both before the outer scope. New nodes go to the structured arena while the inner scope is
    // open, so resetting the IR arena does not take them away.
    std::optional<Common::Arena> structuredArena;
    std::optional<IR::IrArena::Scope> structuredScope;
    if (dropIr) {
        structuredArena.emplace();
        structuredScope.emplace(*structuredArena);
    }

    const bool debugMode = Common::HasFlag(options_.Flags, TranslationFlags::DebugMode);
    // Given back before the trees are optimized, whose bookkeeping would otherwise come on top.
    auto releaseIrArena = [&] {
        program_->ReleaseFunctions();
        arena_->Reset();
    };
    StructuredIr::StructuredProgramInfo structured = StructuredIr::StructuredProgram::MakeStructuredProgram(
        functions, attributeUsage, generationDefinitions, resourceManager, options_.TargetLanguage, debugMode,
        dropIr ? std::function<void()>(releaseIrArena) : std::function<void()>());
    // The pointers behind this span now lead into an emptied arena. Clearing it guards against
    // later use here; the caller's vector still holds them and must not be followed after this
    // call.
    if (dropIr) {
        functions = {};
    }
    // Needs the structurizer's list of I/O definitions, and comes before the generator so that a
    // conflicting interface fails without a module being built.
    CheckPerPatchLocations(structured, attributeUsage, generationDefinitions);

    std::int32_t geometryVerticesPerPrimitive;
    // Vertices that make up one output primitive: two for a line, three for a triangle. Everything
    // else, including shaders that are not geometry shaders, reports one.
    switch (ownDefinitions.OutputTopology()) {
    case OutputTopology::LineStrip:
        geometryVerticesPerPrimitive = 2;
        break;
    case OutputTopology::TriangleStrip:
        geometryVerticesPerPrimitive = 3;
        break;
    default:
        geometryVerticesPerPrimitive = 1;
        break;
    }

    // The structurizer has marked the constant buffers it reads, so the descriptors come after it,
    // and so does dropping the declarations of those it does not read.
    resourceManager.DropUnreadConstantBuffers();
    std::vector<BufferDescriptor> constantBuffers = resourceManager.GetConstantBufferDescriptors();
    std::vector<BufferDescriptor> storageBuffers = resourceManager.GetStorageBufferDescriptors();
    std::vector<TextureDescriptor> textures = ResourceManager::GetDescriptors(resourceManager.UsedTextures(), true);
    std::vector<TextureDescriptor> images = ResourceManager::GetDescriptors(resourceManager.UsedImages(), true);

    ShaderProgramInfo info(
        std::move(constantBuffers), std::move(storageBuffers), std::move(textures), std::move(images),
        ownDefinitions.Stage(), geometryVerticesPerPrimitive, ownDefinitions.MaxOutputVertices(),
        ownDefinitions.ThreadsPerInputPrimitive(), Common::HasFlag(usedFeatures, FeatureFlags::FragCoordXY),
        Common::HasFlag(usedFeatures, FeatureFlags::InstanceId),
        Common::HasFlag(usedFeatures, FeatureFlags::DrawParameters),
        Common::HasFlag(usedFeatures, FeatureFlags::RtLayer), clipDistancesWritten, ownDefinitions.OmapTargets());

    const bool reducedPrecision = gpuAccessor_->QueryHostReducedPrecision();
    const bool float64 = gpuAccessor_->QueryHostSupportsShaderFloat64();
    // Reduced precision and 64-bit floats are the two entries asked of the accessor. The others
    // are constants, so they do not make the generated code differ between hosts.
    HostCapabilities hostCapabilities{
        .UseReducedPrecision = reducedPrecision,
        .HasFragmentInterlock = true,
        .HasFragmentOrderingIntel = false,
        .HasGeometryPassthrough = true,
        .HasBallot = true,
        .HasBarrierDivergence = true,
        .HasFloat64 = float64,
        .HasDescriptorIndexing = false,
        .HasShadowTextureLod = true,
        .HasViewportMask = true,
    };

    CodeGenParameters parameters{attributeUsage,   generationDefinitions, resourceManager.Properties(),
                                 hostCapabilities, *gpuAccessor_,         options_.TargetApi};

    // Both generators read the same structured program and parameters; only the form of the result
    // differs. A target language without a generator throws with its name.
    switch (options_.TargetLanguage) {
    case TargetLanguage::Glsl:
        return ShaderProgram(std::move(info), TargetLanguage::Glsl,
                             CodeGen::Glsl::GlslGenerator::Generate(structured, parameters));
    case TargetLanguage::Spirv:
        return ShaderProgram(std::move(info), TargetLanguage::Spirv,
                             CodeGen::Spirv::SpirvGenerator::Generate(structured, parameters));
    default:
        throw Common::NotImplementedException(ToString(options_.TargetLanguage));
    }
}

// Declares the fixed resources that emulation modes add on top of the shader's own. Their bindings
// come from the reservations, so the declarations here and the code that accesses them agree on
// the numbers.
std::unique_ptr<ResourceManager> TranslatorContext::CreateResourceManager(bool vertexAsCompute) {
    using StructuredIr::BufferDefinition;
    using StructuredIr::BufferPacking;
    using StructuredIr::StructureField;
    using StructuredIr::StructureType;
    using StructuredIr::TextureDefinition;

    auto resourceManager =
        std::make_unique<ResourceManager>(definitions_->Stage(), *gpuAccessor_, GetResourceReservations());
    StructuredIr::ShaderProperties& properties = resourceManager->Properties();
    const ResourceReservations& reservations = resourceManager->Reservations();

    if (IsTransformFeedbackEmulated()) {
        StructureType tfeDataStruct{StructureField(AggregateType::Array | AggregateType::U32, "data", 0)};
        // Four buffers on consecutive bindings: with a base of 10, tfe_data0 to tfe_data3 take 10
        // to 13.
        for (std::int32_t i = 0; i < 4; i++) {
            properties.AddOrUpdateStorageBuffer(BufferDefinition("tfe_data" + Common::StringFormat::Dec(i), 1,
                                                                 reservations.TfeBufferBaseBinding() + i,
                                                                 BufferPacking::Std430, tfeDataStruct));
        }
    }

    // Running as compute, the shader has no fixed-function vertex input or output, so vertex data
    // is fetched through buffer textures and results are written to storage buffers.
    if (vertexAsCompute) {
        properties.AddOrUpdateConstantBuffer(
            BufferDefinition(VertexInfoBuffer::Name, 0, reservations.VertexInfoConstantBufferBinding(),
                             BufferPacking::Std140, VertexInfoBuffer::GetStructureType()));

        StructureType vertexOutputStruct{StructureField(AggregateType::Array | AggregateType::FP32, "data", 0)};
        properties.AddOrUpdateStorageBuffer(BufferDefinition("vertex_output", 1,
                                                             reservations.VertexOutputStorageBufferBinding(),
                                                             BufferPacking::Std430, vertexOutputStruct));

        auto bufferTexture = [](std::string name, std::int32_t binding) {
            return TextureDefinition(std::move(name), 2, binding, 1, false, SamplerType::TextureBuffer,
                                     TextureFormat::Unknown, TextureUsageFlags::None);
        };

        if (definitions_->Stage() == ShaderStage::Vertex) {
            properties.AddOrUpdateTexture(bufferTexture("ib_data", reservations.IndexBufferTextureBinding()));

            std::uint32_t inputMask = program_->AttributeUsage().UsedInputAttributes();
            // Visits the set bits from lowest to highest, clearing each in turn. A mask of 0b1010
            // declares vb_data1, then vb_data3. The loop test keeps zero away from countr_zero,
            // which would answer 32.
            while (inputMask != 0) {
                std::int32_t location = std::countr_zero(inputMask);
                inputMask &= inputMask - 1;
                properties.AddOrUpdateTexture(bufferTexture("vb_data" + Common::StringFormat::Dec(location),
                                                            reservations.GetVertexBufferTextureBinding(location)));
            }
        } else if (definitions_->Stage() == ShaderStage::Geometry) {
            // The geometry case reads a remap texture in place of vertex buffers, and writes both
            // vertices and indices.
            properties.AddOrUpdateTexture(bufferTexture("trb_data", reservations.TopologyRemapBufferTextureBinding()));

            properties.AddOrUpdateStorageBuffer(
                BufferDefinition("geometry_vb_output", 1, reservations.GeometryVertexOutputStorageBufferBinding(),
                                 BufferPacking::Std430, vertexOutputStruct));

            StructureType geometryIbOutputStruct{StructureField(AggregateType::Array | AggregateType::U32, "data", 0)};
            properties.AddOrUpdateStorageBuffer(BufferDefinition("geometry_ib_output", 1,
                                                                 reservations.GeometryIndexOutputStorageBufferBinding(),
                                                                 BufferPacking::Std430, geometryIbOutputStruct));
        }

        resourceManager->SetVertexAsComputeLocalMemories(definitions_->Stage(), definitions_->get_InputTopology());
    }

    return resourceManager;
}

// Returns a copy either way, so the caller can keep it without depending on the context's object.
// The compute variant carries nothing over from the original stage.
ShaderDefinitions TranslatorContext::GetDefinitions(bool vertexAsCompute) const {
    if (vertexAsCompute) {
        return ShaderDefinitions(ShaderStage::Compute, 32, 32, 1);
    }
    return *definitions_;
}

// Lays out the offsets of inputs and outputs and records the size each takes per invocation.
// Inputs follow what the previous stage writes rather than what this shader reads, so that both
// sides agree on the layout.
ResourceReservations TranslatorContext::GetResourceReservations() {
    IoUsage ioUsage = program_->GetIoUsage();
    // A passthrough geometry shader forwards attributes it does not write itself, so the previous
    // stage's outputs must also have room in its own output layout.
    if (definitions_->GpPassthrough()) {
        ioUsage = ioUsage.Combine(previousStageOutputUsage_);
    }

    ResourceReservations reservations(IsTransformFeedbackEmulated(), true);
    reservations.SetInputSizePerInvocation(
        reservations.FillIoOffsetMap(*gpuAccessor_, IR::StorageKind::Input, previousStageOutputUsage_));
    reservations.SetOutputSizePerInvocation(
        reservations.FillIoOffsetMap(*gpuAccessor_, IR::StorageKind::Output, ioUsage));
    return reservations;
}

// Asked both when bindings are reserved and when the buffers are declared. The accessor must give
// the same answer each time, or the two would disagree.
bool TranslatorContext::IsTransformFeedbackEmulated() const {
    return gpuAccessor_->QueryTransformFeedbackEmulation();
}

} // namespace Shader::Translation
