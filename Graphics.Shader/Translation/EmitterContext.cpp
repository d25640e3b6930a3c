/*
 * Builds the operation list of one function and wraps the translated code in the entry and return
 * sequences its stage needs. The instruction helpers append through Add, so the order of calls
 * here is the order of execution except where labels and branches redirect it. EmitStart belongs
 * before the program's own operations and PrepareForReturn before a return, since one supplies
 * values the program uses and the other moves its results from registers or local memory to the
 * outputs. Loops and conditions in C++ choose what is emitted; those the shader itself runs are
 * built from labels and branches.
 */
#include "Graphics.Shader/Translation/EmitterContext.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/InputTopologyExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"

#include <array>
#include <bit>

namespace Shader::Translation {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;
using IR::RegisterType;
using IR::StorageKind;
using Insts = EmitterContextInsts;

namespace {

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* Gpr(std::int32_t index) {
    return OperandHelper::Register(index, RegisterType::Gpr);
}

// The support buffer fields the entry and return sequences read.
constexpr std::int32_t SupportBufferBinding = 0;
constexpr std::int32_t SupportBufferViewportInverseField = 2;
constexpr std::int32_t SupportBufferPointSizeField = 8;

// Alpha of render target 0 in the output map.
constexpr std::int32_t OmapAlphaOfTarget0 = 1 << 3;

// Eight 4-bit coverage patterns, one per alpha step, each indexed by the pixel's place in its
// 2x2 quad: alpha 0 keeps no pixel of the quad, alpha 1 all four.
constexpr std::uint32_t DitherPatterns = 0xFBB99110u;

// Fields of the vertex-information buffer and the set of the buffer textures that a vertex or
// geometry shader run as a compute shader reads.
constexpr std::int32_t VertexInfoVertexCountsField = 0;
// In the vertex counts, x bounds the vertices and is the row length of the output buffers, y
// bounds the instances, z is added to a fetched vertex index and w to the instance number. In the
// geometry counts, x bounds the primitives and w is the offset at which index fetching starts.
constexpr std::int32_t VertexInfoGeometryCountsField = 1;
constexpr std::int32_t BufferTextureSet = 2;

} // namespace

EmitterContext::EmitterContext() = default;

// Only addresses are kept, so the objects passed in must outlive the context.
EmitterContext::EmitterContext(const ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor,
                               const TranslationOptions& options, ResourceManager& resourceManager,
                               Decoders::DecodedProgram& program, bool vertexAsCompute, bool isNonMain)
    : definitions_(&definitions), gpuAccessor_(&gpuAccessor), options_(&options), resourceManager_(&resourceManager),
      program_(&program), vertexAsCompute_(vertexAsCompute), isNonMain_(isNonMain) {}

// Testing one pointer is enough for the definitions, accessor and options, because the full
// constructor sets them together. A default-built context can still collect operations but throws
// InvalidOperationException here.
void EmitterContext::RequireTranslation() const {
    if (definitions_ == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no translation behind it.");
    }
}

const ShaderDefinitions& EmitterContext::Definitions() const {
    RequireTranslation();
    return *definitions_;
}

IGpuAccessor& EmitterContext::GpuAccessor() const {
    RequireTranslation();
    return *gpuAccessor_;
}

const TranslationOptions& EmitterContext::Options() const {
    RequireTranslation();
    return *options_;
}

void EmitterContext::Add(Operation* operation) {
    operations_.push_back(operation);
}

// Handles operations with two results, and returns the destinations so that a call can be used as
// an expression.
std::pair<Operand*, Operand*> EmitterContext::Add(Instruction inst, std::pair<Operand*, Operand*> dests,
                                                  std::span<Operand* const> sources) {
    std::array<Operand*, 2> destinations{dests.first, dests.second};
    Add(IrArena::New<Operation>(inst, 0, Operation::Operands(destinations.data(), destinations.size()),
                                Operation::Operands(sources.data(), sources.size())));
    return dests;
}

// Creates the label on first request, so a branch can refer to an address before the block there
// has been entered; later requests for that address get the same label. The entry lives in the
// arena rather than in the map, so the returned reference stays valid while further addresses are
// added.
EmitterContext::BlockLabel& EmitterContext::EnsureBlockLabel(std::uint64_t address) {
    BlockLabel*& label = labels_[address];
    if (label == nullptr) {
        label = IrArena::New<BlockLabel>();
        label->Label = OperandHelper::Label();
    }
    return *label;
}

void EmitterContext::MarkLabel(Operand* label) {
    Add(IrArena::New<Operation>(Instruction::MarkLabel, label, std::initializer_list<Operand*>{}));
}

// Discard ends its block without a fall-through edge, so code emitted after it needs a label that
// something branches to, as the callers here arrange with their keep labels.
void EmitterContext::Discard() {
    Add(IrArena::New<Operation>(Instruction::Discard, nullptr, std::initializer_list<Operand*>{}));
}

// Emits a bare Return that skips PrepareForReturn, so a thread that leaves here writes no outputs.
// When the condition is false, control jumps to the label behind the Return and carries on.
void EmitterContext::ReturnIf(Operand* condition) {
    Operand* skip = OperandHelper::Label();
    Insts::BranchIfFalse(*this, skip, condition);
    Add(IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));
    MarkLabel(skip);
}

// Marks the block's start and, when a value is pending, puts a test ahead of its code: a value
// equal to PendingMatch falls into the block, another goes to PendingTarget. With a match of 2,
// the value 3 leaves for the target. The pending fields must be set before this call, since they
// are read just once, here.
void EmitterContext::EnterBlock(std::uint64_t address) {
    BlockLabel& entry = EnsureBlockLabel(address);
    MarkLabel(entry.Label);

    if (entry.PendingValue != nullptr) {
        Operand* next = EnsureBlockLabel(entry.PendingTarget).Label;
        Operand* matches = Insts::ICompareEqual(*this, entry.PendingValue, Const(entry.PendingMatch));
        Insts::BranchIfFalse(*this, next, matches);
    }
}

// Emits what has to precede the program's own code. A VertexA program gets none of it, not even
// the compute part.
void EmitterContext::EmitStart() {
    if (Common::HasFlag(Options().Flags, TranslationFlags::VertexA)) {
        return;
    }

    const ShaderDefinitions& definitions = Definitions();
    if (definitions.Stage() == ShaderStage::Vertex) {
        // Gives the point size a value up front; a later store by the program replaces it.
        Operand* pointSize =
            Insts::Load(*this, StorageKind::ConstantBuffer, SupportBufferBinding, Const(SupportBufferPointSizeField));
        Insts::Store(*this, StorageKind::Output, IoVariable::PointSize, nullptr, pointSize);
    }

    if (vertexAsCompute_) {
        EmitVertexAsComputeStart();
    }
}

// Rewrites the position output in place, so it must run once for a finished position: a second run
// would transform the transformed value again. Nothing is emitted unless the viewport transform is
// disabled.
void EmitterContext::PrepareForVertexReturn() {
    const GpuGraphicsState& state = Definitions().GraphicsState();

    if (state.ViewportTransformDisable) {
        // Window coordinates back to clip space: x * viewport_inverse.x - 1, likewise y.
        Operand* x = Insts::Load(*this, StorageKind::Output, IoVariable::Position, Const(0));
        Operand* y = Insts::Load(*this, StorageKind::Output, IoVariable::Position, Const(1));
        Operand* xScale = Insts::Load(*this, StorageKind::ConstantBuffer, SupportBufferBinding,
                                      Const(SupportBufferViewportInverseField), Const(0));
        Operand* yScale = Insts::Load(*this, StorageKind::ConstantBuffer, SupportBufferBinding,
                                      Const(SupportBufferViewportInverseField), Const(1));

        // With a scale of 2/1280, x = 640 becomes 0 and x = 1280 becomes 1.
        Operand* newX =
            Insts::FPFusedMultiplyAdd(*this, x, xScale, OperandHelper::ConstantFloat(-1.0f), Instruction::FP32);
        Insts::Store(*this, StorageKind::Output, IoVariable::Position, nullptr, Const(0), newX);
        Operand* newY =
            Insts::FPFusedMultiplyAdd(*this, y, yScale, OperandHelper::ConstantFloat(-1.0f), Instruction::FP32);
        Insts::Store(*this, StorageKind::Output, IoVariable::Position, nullptr, Const(1), newY);
    }

    // The depth-mode flag would need a host answer that this accessor interface does not offer;
    // the host always handles the depth range itself, so nothing is emitted for it.
}

// Saves x and y before rewriting them, so that a caller can put the program's own values back
// afterwards. Null locals mean there is nothing to restore; z is always null because the depth is
// left unchanged.
void EmitterContext::PrepareForVertexReturn(Operand*& oldXLocal, Operand*& oldYLocal, Operand*& oldZLocal) {
    if (Definitions().GraphicsState().ViewportTransformDisable) {
        oldXLocal = OperandHelper::Local();
        Operand* x = Insts::Load(*this, StorageKind::Output, IoVariable::Position, Const(0));
        Insts::Copy(*this, oldXLocal, x);
        oldYLocal = OperandHelper::Local();
        Operand* y = Insts::Load(*this, StorageKind::Output, IoVariable::Position, Const(1));
        Insts::Copy(*this, oldYLocal, y);
    } else {
        oldXLocal = nullptr;
        oldYLocal = nullptr;
    }

    oldZLocal = nullptr;

    // Must follow the copies, or the locals would hold the transformed values.
    PrepareForVertexReturn();
}

// Emits the work due at the end of the main function, in an order that matters: position fix-up,
// fragment tests and outputs, then the copy to buffers. It returns false when the path already
// ends in a Discard, so no return is to follow.
bool EmitterContext::PrepareForReturn() {
    // A return from another function goes back to its caller, not out of the shader, so the
    // outputs are not due yet.
    if (isNonMain_) {
        return true;
    }

    const ShaderDefinitions& definitions = Definitions();
    ShaderStage stage = definitions.Stage();

    if (definitions.StageBeforeFragment() &&
        (stage == ShaderStage::Vertex || stage == ShaderStage::TessellationEvaluation) &&
        !Common::HasFlag(Options().Flags, TranslationFlags::VertexA)) {
        PrepareForVertexReturn();
    }

    // Geometry passthrough needs nothing here: the host supports it natively.

    if (stage == ShaderStage::Fragment) {
        GenerateAlphaToCoverageDitherDiscard();

        // A slot for the sample mask is counted even when the mask is not written. With targets
        // 0xF, four components are enabled, so the mask is in register 4 and the depth in register
        // 5; with no targets they are in registers 0 and 1.
        std::int32_t omapTargets = definitions.OmapTargets();
        // The depth follows the enabled colour components.
        const std::int32_t depthRegister = std::popcount(static_cast<std::uint32_t>(omapTargets)) + 1;

        // The sample mask sits in the register between the colours and the depth.
        if (definitions.OmapSampleMask()) {
            Operand* sampleMask = Gpr(depthRegister - 1);
            Insts::Store(*this, StorageKind::Output, IoVariable::SampleMask, nullptr, Const(0), sampleMask);
        }

        if (definitions.OmapDepth()) {
            Operand* depth = Gpr(depthRegister);
            Insts::Store(*this, StorageKind::Output, IoVariable::FragmentOutputDepth, nullptr, depth);
        }

        AlphaTestOp alphaTest = definitions.GraphicsState().AlphaTestCompare;
        // No fragment can pass, so the colour stores are left out altogether.
        if (alphaTest == AlphaTestOp::Never) {
            Discard();
            return false;
        }

        // The range check relies on the order of the enum values and limits the switch below to
        // real comparisons. Without alpha in target 0, register 3 would not hold the value to
        // test, so no test is emitted.
        if (alphaTest >= AlphaTestOp::Less && alphaTest <= AlphaTestOp::GreaterOrEqual &&
            (omapTargets & OmapAlphaOfTarget0) != 0) {
            Instruction comparison = Instruction::CompareLess;
            switch (alphaTest) {
            case AlphaTestOp::Less:
                comparison = Instruction::CompareLess;
                break;
            case AlphaTestOp::Equal:
                comparison = Instruction::CompareEqual;
                break;
            case AlphaTestOp::LessOrEqual:
                comparison = Instruction::CompareLessOrEqual;
                break;
            case AlphaTestOp::Greater:
                comparison = Instruction::CompareGreater;
                break;
            case AlphaTestOp::NotEqual:
                comparison = Instruction::CompareNotEqual;
                break;
            default:
                comparison = Instruction::CompareGreaterOrEqual;
                break;
            }

            Operand* passes = OperandHelper::Local();
            // The group of target 0 starts at register 0, which puts its component 3, the alpha,
            // in register 3.
            Operand* alpha = Gpr(3);
            Operand* reference = OperandHelper::ConstantFloat(definitions.GraphicsState().AlphaTestReference);
            Add(IrArena::New<Operation>(comparison | Instruction::FP32, passes,
                                        std::initializer_list<Operand*>{alpha, reference}));

            Operand* keep = OperandHelper::Label();
            // The comparison states when a fragment survives, so the branch jumps over the Discard
            // when it is true. For Less with a reference of 0.5, alpha 0.25 is kept and 0.75 is
            // discarded.
            Insts::BranchIfTrue(*this, keep, passes);
            Discard();
            MarkLabel(keep);
        }

        // Enabled targets take consecutive groups of four registers from register 0, in
        // component order, whichever of their components are enabled.
        std::int32_t regIndexBase = 0;
        for (std::int32_t target = 0; target < 8; target++) {
            // The mask drops the sign bits that shifting a negative value brings in, as happens
            // when alpha of target 7 is enabled.
            std::int32_t targetMask = (omapTargets >> (target * 4)) & 0xF;
            for (std::int32_t component = 0; component < 4; component++) {
                if ((targetMask & (1 << component)) == 0) {
                    continue;
                }
                Operand* value = Gpr(regIndexBase + component);
                Insts::Store(*this, StorageKind::Output, IoVariable::FragmentOutputColor, nullptr, Const(target),
                             Const(component), value);
            }
            // A target with no components uses no registers. With targets 0xF01, target 0 stores
            // register 0 alone, target 1 takes nothing, and target 2 stores registers 4 to 7.
            if (targetMask != 0) {
                regIndexBase += 4;
            }
        }
    }

    if (vertexAsCompute_) {
        // Comes last, so that the copy sees the position after PrepareForVertexReturn has
        // rewritten it.
        EmitVertexAsComputeReturn();
    }

    return true;
}

// Turns alpha into a screen-door pattern by looking up one bit of DitherPatterns. Alpha 0.5 gives
// step 4, whose pattern is binary 1001, so pixels 0 and 3 of the quad, one diagonal, survive and
// the other two are discarded.
void EmitterContext::GenerateAlphaToCoverageDitherDiscard() {
    const ShaderDefinitions& definitions = Definitions();
    const GpuGraphicsState& state = definitions.GraphicsState();

    // Both switches must be on, and target 0 must write alpha, because register 3 is read as that
    // alpha below.
    if (!state.AlphaToCoverageEnable || !state.AlphaToCoverageDitherEnable ||
        (definitions.OmapTargets() & OmapAlphaOfTarget0) == 0) {
        return;
    }

    Operand* fragX = Insts::Load(*this, StorageKind::Input, IoVariable::FragmentCoord, Const(0));
    Operand* fragY = Insts::Load(*this, StorageKind::Input, IoVariable::FragmentCoord, Const(1));

    // The low bit of the whole pixel coordinate tells the column or row within the quad. The pixel
    // at x = 11, y = 6 has bits 1 and 0, and so index 1.
    Operand* fragXInt = Insts::FP32ConvertToU32(*this, fragX);
    Operand* x = Insts::BitwiseAnd(*this, fragXInt, Const(1));
    Operand* fragYInt = Insts::FP32ConvertToU32(*this, fragY);
    Operand* y = Insts::BitwiseAnd(*this, fragYInt, Const(1));
    Operand* yShifted = Insts::ShiftLeft(*this, y, Const(1));
    Operand* quadIndex = Insts::BitwiseOr(*this, x, yShifted);

    // Clamping first keeps the conversion to unsigned within 0 to 8. Alpha 1 gives 8, one past the
    // last pattern, and the minimum brings it back to 7.
    Operand* alpha = Insts::FPSaturate(*this, Gpr(3), Instruction::FP32);
    Operand* scaled = Insts::FPMultiply(*this, alpha, OperandHelper::ConstantFloat(8.0f), Instruction::FP32);
    Operand* step = Insts::FP32ConvertToU32(*this, scaled);
    Operand* alphaStep = Insts::IMinimumU32(*this, step, Const(7));

    // Shifting by two leaves the low bits clear, so OR can add the quad index. The largest result
    // is 7 * 4 + 3 = 31, still a valid shift for a 32-bit word.
    Operand* patternBase = Insts::ShiftLeft(*this, alphaStep, Const(2));
    Operand* bitIndex = Insts::BitwiseOr(*this, patternBase, quadIndex);
    Operand* shifted = Insts::ShiftRightU32(*this, Const(static_cast<std::int32_t>(DitherPatterns)), bitIndex);
    Operand* keepBit = Insts::BitwiseAnd(*this, shifted, Const(1));

    Operand* keep = OperandHelper::Label();
    // A set bit keeps the pixel by jumping over the Discard.
    Insts::BranchIfTrue(*this, keep, keepBit);
    Discard();
    MarkLabel(keep);
}

// Guards the vertex-as-compute sequences, which take their memory ids and buffer bindings from the
// resource manager.
ResourceManager& EmitterContext::RequireResourceManager() const {
    if (resourceManager_ == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no resource manager.");
    }
    return *resourceManager_;
}

// Stands in for the fixed-function input stage: it turns the thread id into a vertex or primitive
// and an instance, and leaves the fetched indices in local memory for the program to read. Stages
// other than vertex and geometry get just the two bounds checks.
void EmitterContext::EmitVertexAsComputeStart() {
    ResourceManager& resources = RequireResourceManager();
    const ResourceReservations& reservations = resources.Reservations();
    const ShaderDefinitions& definitions = Definitions();
    ShaderStage stage = definitions.Stage();
    std::int32_t vertexInfo = reservations.VertexInfoConstantBufferBinding();

    // Threads beyond the vertex (or primitive) count and the instance count do no work.
    Operand* count = Insts::Load(
        *this, StorageKind::ConstantBuffer, vertexInfo,
        Const(stage != ShaderStage::Vertex ? VertexInfoGeometryCountsField : VertexInfoVertexCountsField), Const(0));
    // The x id numbers vertices or primitives from 0, so with a count of 100 thread 99 runs and
    // thread 100 returns.
    Operand* globalX = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(0));
    Operand* outOfVertices = Insts::ICompareGreaterOrEqualUnsigned(*this, globalX, count);
    ReturnIf(outOfVertices);

    // These loads come before the second check, in a block that dominates the code after it, so
    // both uses below can rely on them. The geometry stage needs only the instance bound from this
    // group.
    Operand* globalY = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(1));
    Operand* vertexCountY =
        Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoVertexCountsField), Const(1));
    Operand* vertexCountZ =
        Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoVertexCountsField), Const(2));
    Operand* vertexCountW =
        Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoVertexCountsField), Const(3));
    Operand* geometryCountW =
        Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoGeometryCountsField), Const(3));
    Operand* outOfInstances = Insts::ICompareGreaterOrEqualUnsigned(*this, globalY, vertexCountY);
    ReturnIf(outOfInstances);

    if (stage == ShaderStage::Vertex) {
        Operand* vertexIndex = OperandHelper::Local();
        // Finds this thread's entry in the index texture. With an offset of 6, thread 2 reads
        // texel 8.
        Operand* indexOffset = Insts::IAdd(*this, geometryCountW, globalX);
        std::array<Operand*, 1> dests{vertexIndex};
        std::array<Operand*, 1> sources{indexOffset};
        Insts::TextureSample(*this, SamplerType::TextureBuffer, IR::TextureFlags::IntCoords,
                             SetBindingPair(BufferTextureSet, reservations.IndexBufferTextureBinding()), 1, dests,
                             sources);

        // The two stored indices serve data that advances with the vertex and data that advances
        // with the instance, each with its own base added. A fetched index of 4 with a base of 10
        // gives vertex 14.
        Operand* vertexRate = Insts::IAdd(*this, vertexCountZ, vertexIndex);
        Insts::Store(*this, StorageKind::LocalMemory, resources.LocalVertexIndexVertexRateMemoryId(), vertexRate);
        Operand* instanceRate = Insts::IAdd(*this, vertexCountW, globalY);
        Insts::Store(*this, StorageKind::LocalMemory, resources.LocalVertexIndexInstanceRateMemoryId(), instanceRate);
    } else if (stage == ShaderStage::Geometry) {
        std::int32_t inputVertices = InputTopologyExtensions::get_InputVertexCount(definitions.get_InputTopology());
        // Primitives take consecutive groups of entries in the remap texture. For triangles,
        // primitive 2 starts at 6 and its three vertices come from texels 6, 7 and 8.
        Operand* baseVertex = Insts::IMultiply(*this, globalX, Const(inputVertices));

        // The vertex count is fixed by the input topology, so this loop is unrolled into one fetch
        // and one store for each input vertex, with the local memory slot equal to the vertex's
        // place in the primitive.
        for (std::int32_t index = 0; index < inputVertices; index++) {
            Operand* vertexIndex = OperandHelper::Local();
            Operand* remapOffset = Insts::IAdd(*this, baseVertex, Const(index));
            std::array<Operand*, 1> dests{vertexIndex};
            std::array<Operand*, 1> sources{remapOffset};
            Insts::TextureSample(*this, SamplerType::TextureBuffer, IR::TextureFlags::IntCoords,
                                 SetBindingPair(BufferTextureSet, reservations.TopologyRemapBufferTextureBinding()), 1,
                                 dests, sources);
            Insts::Store(*this, StorageKind::LocalMemory, resources.LocalTopologyRemapMemoryId(), Const(index),
                         vertexIndex);
        }

        // Local memory has no defined starting value, and the return sequence reads the index
        // count to learn where to begin filling, so both counters must be cleared before the
        // program runs.
        Insts::Store(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputVertexCountMemoryId(), Const(0));
        Insts::Store(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputIndexCountMemoryId(), Const(0));
    }
}

// Moves the thread's results to storage buffers. It is emitted at a return of the main function
// and computes its offsets afresh, so it does not depend on operands from the start sequence.
void EmitterContext::EmitVertexAsComputeReturn() {
    ResourceManager& resources = RequireResourceManager();
    const ResourceReservations& reservations = resources.Reservations();
    const ShaderDefinitions& definitions = Definitions();
    std::int32_t vertexInfo = reservations.VertexInfoConstantBufferBinding();

    if (definitions.Stage() == ShaderStage::Vertex) {
        // Copy the vertex's outputs from local memory to its slot of the vertex output buffer.
        std::int32_t outputWords = reservations.OutputSizePerInvocation();
        Operand* vertexCountX =
            Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoVertexCountsField), Const(0));
        Operand* globalX = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(0));
        Operand* globalY = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(1));
        // Instances follow one another as rows of vertices, and each vertex owns outputWords
        // elements. With 100 vertices in a row and 8 words, vertex 5 of instance 2 is number 205
        // and starts at element 1640.
        Operand* rowStart = Insts::IMultiply(*this, globalY, vertexCountX);
        Operand* vertex = Insts::IAdd(*this, rowStart, globalX);
        Operand* baseOffset = Insts::IMultiply(*this, vertex, Const(outputWords));

        // The size is known during translation, so the copy is unrolled, one load and store per
        // word; a size of 0 emits none.
        for (std::int32_t word = 0; word < outputWords; word++) {
            Operand* element = Insts::IAdd(*this, baseOffset, Const(word));
            Operand* value =
                Insts::Load(*this, StorageKind::LocalMemory, resources.LocalVertexDataMemoryId(), Const(word));
            Insts::Store(*this, StorageKind::StorageBuffer, reservations.VertexOutputStorageBufferBinding(), Const(0),
                         element, value);
        }
    } else if (definitions.Stage() == ShaderStage::Geometry) {
        // Fill the rest of this instance's index range with the primitive restart index.
        Operand* loopHead = OperandHelper::Label();
        Operand* loopExit = OperandHelper::Label();
        // This loop runs in the shader, because how many indices were written is known only there.
        // The label precedes the load so that each pass reads the updated count.
        MarkLabel(loopHead);

        std::int32_t indexMemory = resources.LocalGeometryOutputIndexCountMemoryId();
        Operand* writtenIndices = Insts::Load(*this, StorageKind::LocalMemory, indexMemory);
        std::uint32_t stride = static_cast<std::uint32_t>(definitions.GetGeometryOutputIndexBufferStridePerInstance());
        // Testing before the store means a full range is left alone. With a stride of 12 and 9
        // indices written, passes fill places 9, 10 and 11, and the fourth test exits.
        Operand* filled =
            Insts::ICompareGreaterOrEqualUnsigned(*this, writtenIndices, Const(static_cast<std::int32_t>(stride)));
        Insts::BranchIfTrue(*this, loopExit, filled);

        Operand* globalX = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(0));
        Operand* globalY = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(1));
        Operand* globalZ = Insts::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(2));
        Operand* vertexCountX =
            Insts::Load(*this, StorageKind::ConstantBuffer, vertexInfo, Const(VertexInfoVertexCountsField), Const(0));

        // A primitive's range is divided among its threads, with z selecting the part. With a
        // stride of 12 and 2 threads, a primitive takes 24 elements; for x = 3, y = 0, z = 1 and 9
        // indices written, the element is 72 + 12 + 9 = 93.
        std::uint32_t primitiveStride = stride * static_cast<std::uint32_t>(definitions.ThreadsPerInputPrimitive());
        Operand* rowStart = Insts::IMultiply(*this, globalY, vertexCountX);
        Operand* primitive = Insts::IAdd(*this, rowStart, globalX);
        Operand* primitiveOffset =
            Insts::IMultiply(*this, primitive, Const(static_cast<std::int32_t>(primitiveStride)));
        Operand* invocationOffset = Insts::IMultiply(*this, globalZ, Const(static_cast<std::int32_t>(stride)));
        Operand* baseOffset = Insts::IAdd(*this, primitiveOffset, invocationOffset);
        Operand* element = Insts::IAdd(*this, baseOffset, writtenIndices);
        Insts::Store(*this, StorageKind::StorageBuffer, reservations.GeometryIndexOutputStorageBufferBinding(),
                     Const(0), element, Const(-1));

        // The count in local memory is the loop variable; unless it is stored back, the exit test
        // would never change its answer.
        Operand* nextCount = Insts::IAdd(*this, writtenIndices, Const(1));
        Insts::Store(*this, StorageKind::LocalMemory, indexMemory, nextCount);

        // An unconditional branch has no fall-through edge, so loopExit is reached only from the
        // test at the head.
        Add(IrArena::New<Operation>(Instruction::Branch, loopHead, std::initializer_list<Operand*>{}));
        MarkLabel(loopExit);
    }
}

} // namespace Shader::Translation
