/*
 * Turns a structured program into the bytes of a SPIR-V module. The public Generate borrows
 * builder pools, adds capabilities, declares the globals and function ids, writes each body and
 * then serialises the context. Within a body, a visitor walks the tree: assignments and operations
 * emit code as they are met, while BlockEntered and BlockLeft emit the labels, merges and branches
 * around them. These steps share the CodeGenContext, which holds the current function, the block
 * states, the loop targets and the record of unreachable code. The order matters, because SPIR-V
 * requires each block to start with a label and end with exactly one terminator.
 */
#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Common/ObjectPool.h"
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Graphics.Shader/CodeGen/Spirv/EnumConversion.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Graphics.Shader/StructuredIr/AstHelper.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Spv.Generator/GeneratorPool.h"

#include <memory>
#include <mutex>

namespace Shader::CodeGen::Spirv {

using IR::IoVariable;
using IR::StorageKind;
using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperation;
using StructuredIr::IoDefinition;
using Translation::AggregateType;
namespace E = Spv::Enums;

namespace {

using InstructionPool = Spv::GeneratorPool<Instruction>;
using LiteralPool = Spv::GeneratorPool<LiteralInteger>;

constexpr int GeneratorPoolInitialSize = 1000;
constexpr int GeneratorPoolChunkSize = 200;

// The process-wide builder pools and the one lock of the system. Each keeps at most one idle
// generator pool.
struct BuilderPools {
    // Guards both pools together. It is held only while pools are taken or returned, so modules
    // can be generated on several threads at once.
    std::mutex Lock;
    Common::ObjectPool<InstructionPool> Instructions{
        [] { return std::make_unique<InstructionPool>(GeneratorPoolInitialSize, GeneratorPoolChunkSize); }, 1};
    Common::ObjectPool<LiteralPool> Literals{
        [] { return std::make_unique<LiteralPool>(GeneratorPoolInitialSize, GeneratorPoolChunkSize); }, 1};
};

// A function-local static is built on first use, which avoids depending on the initialisation
// order of globals in other translation units.
BuilderPools& Pools() {
    static BuilderPools pools;
    return pools;
}

LiteralInteger Int(std::int32_t value) {
    return LiteralInteger::FromInt32(value);
}

// Tells whether the program uses the variable in that direction. Capabilities and execution modes
// are decided by this, so an entry must be in IoDefinitions before the question is asked.
bool HasIo(const StructuredIr::StructuredProgramInfo& info, StorageKind storageKind, IoVariable ioVariable) {
    return info.IoDefinitions.contains(IoDefinition(storageKind, ioVariable));
}

// The instruction of an operation node; 0, which no opcode has, for any other node.
IR::Instruction InstructionOf(StructuredIr::IAstNode* node) {
    // Null is accepted so that callers can pass the last node of a block without first checking
    // that there is one.
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    return operation != nullptr ? operation->Inst() : static_cast<IR::Instruction>(0);
}

// Whether the node ends the SPIR-V block it stands in.
bool IsTerminator(StructuredIr::IAstNode* node) {
    return IR::InstructionExtensions::EndsStructuredBlock(InstructionOf(node));
}

// Looks at the last direct child only. If that child is a nested block, the answer does not come
// from the code inside it: the parent has resumed at a merge label after the construct and still
// needs a terminator there.
bool EndsWithTerminator(AstBlock* block) {
    return IsTerminator(block->Last());
}

// Where the block resumes after the construct nested in it: its label at the entry count.
Instruction* GetNextLabel(CodeGenContext& context, const AstBlock* block) {
    // The label number follows the entry count. A block that was not entered yet has count 0, so
    // this is its start; a parent entered once resumes at label 1, and after a second nested
    // construct at label 2. The label may be requested before it is placed, which is how branches
    // can point forward.
    CodeGenContext::BlockState& state = context.GetBlockStateLazy(block);
    return state.GetLabel(context, state.EntryCount);
}

// Closes the SPIR-V block that is open in the parent with the header of the new construct, then
// opens the nested block. Else and ElseIf emit no header here, since the If before them has
// already written the merge and the conditional branch.
void BlockEntered(CodeGenContext& context, AstBlock* block) {
    AstBlock* parent = block->Parent();
    // Records that the construct begins in code that nothing reaches. BlockLeft reads the record
    // to mark the code after the construct as dead again.
    if (context.InDeadBlock) {
        context.DeadConstructs.insert(block);
    } else if (block->Type() == AstBlockType::Else || block->Type() == AstBlockType::ElseIf) {
        // An Else continues the construct of the If before it.
        StructuredIr::IAstNode* previous = StructuredIr::AstHelper::Previous(block);
        // The mark has to travel along the chain because BlockLeft looks up only the last block of
        // it when the parent resumes.
        if (previous != nullptr && context.DeadConstructs.contains(previous->AsBlock())) {
            context.DeadConstructs.insert(block);
        }
    }
    if (block->Type() == AstBlockType::If) {
        // The condition may emit instructions of its own, so it is evaluated first: SPIR-V
        // requires the selection merge to stand directly before the conditional branch.
        Instruction* condition = context.Get(AggregateType::Bool, block->Condition());

        // An Else that follows takes the false branch; without one it goes to the merge label.
        StructuredIr::IAstNode* next = StructuredIr::AstHelper::Next(block);
        AstBlock* nextBlock = next != nullptr ? next->AsBlock() : nullptr;
        Instruction* falseTarget = nextBlock != nullptr && nextBlock->Type() == AstBlockType::Else
                                       ? GetNextLabel(context, nextBlock)
                                       : GetNextLabel(context, parent);

        Instruction* mergeLabel = GetNextLabel(context, parent);
        context.SelectionMerge(mergeLabel, E::SelectionControlMask::MaskNone);
        context.BranchConditional(condition, GetNextLabel(context, block), falseTarget);
    } else if (block->Type() == AstBlockType::DoWhile) {
        // LoopMerge has to name the continue target in the header, but its block comes after the
        // body. The label is therefore created here and placed later by BlockLeft.
        Instruction* continueTarget = context.Label();
        // The header needs a block of its own, because the back edge jumps to it and must not
        // repeat the code that precedes the loop.
        Instruction* loopTarget = context.NewBlock();
        // BlockLeft fetches both labels from here when it closes the loop. Each loop node may be
        // entered only once per function, so a second entry for the same block throws.
        if (!context.LoopTargets.emplace(block, CodeGenContext::LoopTarget{loopTarget, continueTarget}).second) {
            throw Common::ArgumentException("An item with the same key has already been added. Key: AstBlock");
        }

        Instruction* mergeLabel = GetNextLabel(context, parent);
        context.LoopMerge(mergeLabel, continueTarget, E::LoopControlMask::MaskNone);
        CodeGenContext::BlockState& state = context.GetBlockStateLazy(block);
        // The header goes to the body without a test. The condition is evaluated at the end, so
        // the body runs at least once.
        context.Branch(state.GetLabel(context, 0));
    }

    // Comes last because entering a block starts a new label, and the block before it must have
    // received its terminator by then.
    context.EnterBlock(block);
}

// Ends the SPIR-V block that is open at the end of the nested block, and resumes the parent once
// the whole construct is complete. The terminator is Unreachable for dead code, nothing if the
// block already ended itself, and otherwise a branch.
void BlockLeft(CodeGenContext& context, AstBlock* block) {
    AstBlock* parent = block->Parent();
    // The main block has no parent to return to. The per-function Generate ends it with a return
    // or Unreachable.
    if (parent == nullptr) {
        return;
    }

    if (block->Type() == AstBlockType::DoWhile) {
        auto found = context.LoopTargets.find(block);
        if (found == context.LoopTargets.end()) {
            throw Common::KeyNotFoundException("The given key 'AstBlock' was not present in the dictionary.");
        }
        CodeGenContext::LoopTarget target = found->second;

        // A body that ends in a break, continue, return or discard has already left the block;
        // a second terminator would make the module invalid. Code that nothing reaches must not
        // branch into the loop's constructs either.
        if (context.InDeadBlock) {
            context.Unreachable();
        } else if (!EndsWithTerminator(block)) {
            context.Branch(target.Continue);
        }
        // The label is placed even when no path through the body falls into it, since LoopMerge
        // has already named it. Clearing InDeadBlock starts the continue block afresh: the dead
        // tail of the body was closed just above.
        context.AddLabel(target.Continue);
        context.InDeadBlock = false;

        // The condition's code belongs to the continue block.
        Instruction* condition = context.Get(AggregateType::Bool, block->Condition());
        // True repeats the loop through the header; false leaves it to the parent's next label,
        // the same one that LoopMerge declared as the merge block.
        context.BranchConditional(condition, target.Header, GetNextLabel(context, parent));
    } else if (context.InDeadBlock) {
        context.Unreachable();
    } else if (!EndsWithTerminator(block)) {
        // Both sides of an If and Else reach the same label, as the parent's entry count does not
        // change between them.
        context.Branch(GetNextLabel(context, parent));
    }

    StructuredIr::IAstNode* next = StructuredIr::AstHelper::Next(block);
    AstBlock* nextBlock = next != nullptr ? next->AsBlock() : nullptr;
    bool nextIsElse =
        nextBlock != nullptr && (nextBlock->Type() == AstBlockType::Else || nextBlock->Type() == AstBlockType::ElseIf);
    // The parent is resumed only after the last block of the chain. Doing it between an If and its
    // Else would place the merge label too early and advance the count, so the Else would branch
    // to a different label than the one declared in the merge.
    if (!nextIsElse) {
        context.EnterBlock(parent);
        // Set after EnterBlock, so this value is the one that holds for the rest of the parent. A
        // return inside an If does not make the code behind it dead; only a construct that was
        // itself dead does.
        context.InDeadBlock = context.DeadConstructs.contains(block);
    }
}

} // namespace

std::size_t SpirvGenerator::IdleInstructionPoolCount() {
    return Pools().Instructions.Count();
}

std::size_t SpirvGenerator::IdleLiteralPoolCount() {
    return Pools().Literals.Count();
}

// Changes info as well as reading it: an input can be added to IoDefinitions. An exception from
// any step leaves through the unique_ptrs, which free the borrowed pools instead of giving them
// back.
std::vector<std::uint8_t> SpirvGenerator::Generate(StructuredIr::StructuredProgramInfo& info,
                                                   const Translation::CodeGenParameters& parameters) {
    BuilderPools& pools = Pools();

    std::unique_ptr<InstructionPool> instructionPool;
    std::unique_ptr<LiteralPool> literalPool;
    {
        std::lock_guard<std::mutex> lock(pools.Lock);
        instructionPool = pools.Instructions.Allocate();
        literalPool = pools.Literals.Allocate();
    }

    std::vector<std::uint8_t> spirvBytes;
    {
        // The inner scope destroys the context before the pools are released. The context works
        // with raw pointers to them, and another thread may take the pools as soon as they are
        // back.
        CodeGenContext context(info, parameters, instructionPool.get(), literalPool.get());

        AddCapabilitiesAndExtensions(context, info);

        // The SwizzleAdd helper needs the lane id even if the program never reads it. It must be
        // listed before DeclareAll, which declares the inputs.
        if (Common::HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionUsage::SwizzleAdd)) {
            info.IoDefinitions.add(IoDefinition(StorageKind::Input, IoVariable::SubgroupLaneId));
        }

        Declarations::DeclareAll(context, info);

        // Every function gets its id before any body is written, so a call may name a later one.
        for (std::size_t funcIndex = 0; funcIndex < info.Functions.size(); funcIndex++) {
            StructuredIr::StructuredFunction* function = info.Functions[funcIndex];
            if (function == nullptr) {
                throw Common::ArgumentNullException("Value cannot be null. (Parameter 'function')");
            }

            Instruction* retType = context.GetType(function->ReturnType());
            std::vector<Instruction*> funcArgs;
            // Inputs come first, then outputs, all as pointers to Function storage. With two
            // inputs and one output, parameters 0 and 1 are inputs and 2 is the output. SPIR-V
            // requires the parameters and the arguments of each call to match this type, so
            // DeclareParameters and the call generator have to keep the same order.
            funcArgs.reserve(function->InArguments().size() + function->OutArguments().size());
            for (AggregateType argType : function->InArguments()) {
                funcArgs.push_back(context.TypePointer(E::StorageClass::Function, context.GetType(argType)));
            }
            for (AggregateType argType : function->OutArguments()) {
                funcArgs.push_back(context.TypePointer(E::StorageClass::Function, context.GetType(argType)));
            }

            Instruction* funcType = context.TypeFunction(retType, funcArgs);
            Instruction* spvFunc = context.Function(retType, E::FunctionControlMask::MaskNone, funcType);

            // The key is the index in info.Functions. The body pass below looks the entry up by
            // the same number.
            CodeGenContext::AddUnique(context.Functions, static_cast<std::int32_t>(funcIndex),
                                      CodeGenContext::FunctionEntry{function, spvFunc});
        }

        for (std::size_t funcIndex = 0; funcIndex < info.Functions.size(); funcIndex++) {
            Generate(context, info, static_cast<std::int32_t>(funcIndex));
        }

        spirvBytes = context.Generate();
    }

    {
        // Reached only on success, after the context is gone. Since one idle pool of each kind is
        // kept, pools returned by further threads at the same time are not retained.
        std::lock_guard<std::mutex> lock(pools.Lock);
        pools.Instructions.Release(std::move(instructionPool));
        pools.Literals.Release(std::move(literalPool));
    }

    return spirvBytes;
}

// Chooses by stage, by the variables the program uses and by what the host offers. A driver may
// reject a module that asks for a capability it lacks, so optional ones are requested only under a
// condition.
void SpirvGenerator::AddCapabilitiesAndExtensions(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const Translation::HostCapabilities& hostCapabilities = context.HostCapabilities();
    ShaderStage stage = definitions.Stage();

    context.AddCapability(E::Capability::Shader);
    context.SetMemoryModel(E::AddressingModel::Logical, E::MemoryModel::GLSL450);

    // These are requested for every module, whether or not the program uses the instructions
    // behind them, so a host has to support the whole group.
    context.AddCapability(E::Capability::GroupNonUniformBallot);
    context.AddCapability(E::Capability::GroupNonUniformShuffle);
    context.AddCapability(E::Capability::GroupNonUniformVote);
    context.AddCapability(E::Capability::ImageBuffer);
    context.AddCapability(E::Capability::ImageGatherExtended);
    context.AddCapability(E::Capability::ImageQuery);
    context.AddCapability(E::Capability::SampledBuffer);

    // The same condition adds the Xfb execution mode in AddExecutionModes. The mode is invalid
    // without this capability, so both tests must change together.
    if (definitions.TransformFeedbackEnabled() && definitions.StageBeforeFragment()) {
        context.AddCapability(E::Capability::TransformFeedback);
    }

    if (stage == ShaderStage::Fragment) {
        // In a fragment shader, reading the layer or primitive id falls under the Geometry
        // capability, even when the pipeline has no geometry stage.
        if (HasIo(info, StorageKind::Input, IoVariable::Layer) ||
            HasIo(info, StorageKind::Input, IoVariable::PrimitiveId)) {
            context.AddCapability(E::Capability::Geometry);
        }

        // A host that supports interlock may still run on a driver that does not: only a
        // program whose begin and end helpers were found asks for it.
        if (context.UsesFragmentInterlock()) {
            context.AddCapability(E::Capability::FragmentShaderPixelInterlockEXT);
            context.AddExtension("SPV_EXT_fragment_shader_interlock");
        }
    } else if (stage == ShaderStage::Geometry) {
        context.AddCapability(E::Capability::Geometry);

        // Needs both a program that passes its input through and a host that has the extension;
        // otherwise the module asks for the ordinary Geometry capability alone.
        if (definitions.GpPassthrough() && hostCapabilities.HasGeometryPassthrough) {
            context.AddExtension("SPV_NV_geometry_shader_passthrough");
            context.AddCapability(E::Capability::GeometryShaderPassthroughNV);
        }
    } else if (stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation) {
        context.AddCapability(E::Capability::Tessellation);
    } else if (stage == ShaderStage::Vertex) {
        // The base vertex, base instance and draw index built-ins depend on this capability.
        context.AddCapability(E::Capability::DrawParameters);
    }

    // Geometry is left out on purpose of the stage list: its own capability already covers writing
    // the layer, and its viewport index is handled by MultiViewport below.
    if (stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
        stage == ShaderStage::TessellationEvaluation) {
        if (HasIo(info, StorageKind::Output, IoVariable::Layer) ||
            HasIo(info, StorageKind::Output, IoVariable::ViewportIndex)) {
            context.AddExtension("SPV_EXT_shader_viewport_index_layer");
            context.AddCapability(E::Capability::ShaderViewportIndexLayerEXT);
        }
    }

    // The viewport index built-in of the geometry output and of the fragment input belongs to
    // multi-viewport; a Vulkan validator rejects it without the capability.
    if ((stage == ShaderStage::Geometry && HasIo(info, StorageKind::Output, IoVariable::ViewportIndex)) ||
        (stage == ShaderStage::Fragment && HasIo(info, StorageKind::Input, IoVariable::ViewportIndex))) {
        context.AddCapability(E::Capability::MultiViewport);
    }

    // Reading the sample id or position runs the fragment shader once per sample.
    if (HasIo(info, StorageKind::Input, IoVariable::SampleId) ||
        HasIo(info, StorageKind::Input, IoVariable::SamplePosition)) {
        context.AddCapability(E::Capability::SampleRateShading);
    }

    if (HasIo(info, StorageKind::Output, IoVariable::ViewportMask)) {
        context.AddExtension("SPV_NV_viewport_array2");
        context.AddCapability(E::Capability::ShaderViewportMaskNV);
    }

    // Clip distances that are read or written need their capability, which a host may lack; the
    // member of the per-vertex blocks that every vertex-pipeline module declares needs none.
    if (HasIo(info, StorageKind::Input, IoVariable::ClipDistance) ||
        HasIo(info, StorageKind::Output, IoVariable::ClipDistance)) {
        context.AddCapability(E::Capability::ClipDistance);
    }
}

// Writes one complete function. The entry must already be in context.Functions, and Lookup uses
// the index that the declaring loop stored.
void SpirvGenerator::Generate(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info,
                              std::int32_t funcIndex) {
    CodeGenContext::FunctionEntry entry = CodeGenContext::Lookup(context.Functions, funcIndex);
    StructuredIr::StructuredFunction& function = *entry.Function;

    context.CurrentFunction = &function;
    context.AddFunction(entry.SpvFunction);
    context.StartFunction(funcIndex == 0);

    // SPIR-V fixes this order: parameters come before the first label, and local variables stand
    // at the start of the first block. The main block is therefore entered between the two
    // declarations, and ordinary code follows them.
    Declarations::DeclareParameters(context, function);

    context.EnterBlock(function.MainBlock());

    Declarations::DeclareLocals(context, function);

    Generate(context, function.MainBlock());

    // Functions that end without a return get one. Where a value would have to be returned the
    // end cannot be reached (every path returned before), which the module must say instead.
    StructuredIr::IAstNode* last = function.MainBlock()->Last();
    // Only the last direct node counts. A body that ends in an If whose branches both return still
    // has an open merge block after it, and that block receives its terminator here.
    if (!IR::InstructionExtensions::IsExit(InstructionOf(last))) {
        if (function.ReturnType() == AggregateType::Void) {
            context.Return();
        } else {
            context.Unreachable();
        }
    }

    context.FunctionEnd();

    // Index 0 is the entry function. It is exported under the fixed name "main", so the pipeline
    // has to ask for that name whatever the function is called in the program.
    if (funcIndex == 0) {
        std::vector<Instruction*> interface = context.GetMainInterface();
        E::ExecutionModel model = EnumConversion::Convert(context.Definitions().Stage());
        context.AddEntryPoint(model, entry.SpvFunction, "main", interface);
        AddExecutionModes(context, info, entry.SpvFunction);
    }
}

// Adds the fixed settings of the entry point. They apply to the function id given, so this is
// called for function 0 only.
void SpirvGenerator::AddExecutionModes(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info,
                                       Instruction* spvFunc) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const GpuGraphicsState& graphicsState = definitions.GraphicsState();

    switch (definitions.Stage()) {
    case ShaderStage::Compute:
        context.AddExecutionMode(spvFunc, E::ExecutionMode::LocalSize,
                                 {Int(definitions.ComputeLocalSizeX()), Int(definitions.ComputeLocalSizeY()),
                                  Int(definitions.ComputeLocalSizeZ())});
        break;
    case ShaderStage::TessellationControl:
        // Tessellation control runs one invocation per output vertex, so the thread count is also
        // the size of the output patch.
        context.AddExecutionMode(spvFunc, E::ExecutionMode::OutputVertices,
                                 {Int(definitions.ThreadsPerInputPrimitive())});
        break;
    case ShaderStage::TessellationEvaluation: {
        // A value outside 0 to 2 adds no mode and raises no error, unlike the topologies of the
        // geometry stage below.
        switch (static_cast<std::int32_t>(graphicsState.PatchType)) {
        case 0:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::Isolines);
            break;
        case 1:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::Triangles);
            break;
        case 2:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::Quads);
            break;
        default:
            break;
        }

        switch (static_cast<std::int32_t>(graphicsState.Spacing)) {
        case 0:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::SpacingEqual);
            break;
        case 1:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::SpacingFractionalEven);
            break;
        case 2:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::SpacingFractionalOdd);
            break;
        default:
            break;
        }

        // The API's window origin flips the sense of the winding.
        bool tessCw = graphicsState.TessCw;
        if (context.TargetApi() == Translation::TargetGraphicsApi::Vulkan) {
            tessCw = !tessCw;
        }
        // With TessCw set, Vulkan gets the counter-clockwise mode and any other target the
        // clockwise one; with it clear, the two are exchanged.
        context.AddExecutionMode(spvFunc, tessCw ? E::ExecutionMode::VertexOrderCw : E::ExecutionMode::VertexOrderCcw);
        break;
    }
    case ShaderStage::Geometry: {
        InputTopology inputTopology = definitions.get_InputTopology();
        switch (inputTopology) {
        case InputTopology::Points:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::InputPoints);
            break;
        case InputTopology::Lines:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::InputLines);
            break;
        case InputTopology::LinesAdjacency:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::InputLinesAdjacency);
            break;
        case InputTopology::Triangles:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::Triangles);
            break;
        case InputTopology::TrianglesAdjacency:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::InputTrianglesAdjacency);
            break;
        default:
            // A geometry entry point must declare its input primitive, so an unknown topology
            // stops the generation instead of producing an invalid module.
            throw Common::InvalidOperationException("Invalid input topology \"" + ToString(inputTopology) + "\".");
        }

        // Here the thread count is the number of times the shader runs for each input primitive,
        // not a vertex count as in tessellation control.
        context.AddExecutionMode(spvFunc, E::ExecutionMode::Invocations, {Int(definitions.ThreadsPerInputPrimitive())});

        OutputTopology outputTopology = definitions.OutputTopology();
        switch (outputTopology) {
        case OutputTopology::PointList:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::OutputPoints);
            break;
        case OutputTopology::LineStrip:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::OutputLineStrip);
            break;
        case OutputTopology::TriangleStrip:
            context.AddExecutionMode(spvFunc, E::ExecutionMode::OutputTriangleStrip);
            break;
        default:
            throw Common::InvalidOperationException("Invalid output topology \"" + ToString(outputTopology) + "\".");
        }

        // An upper limit on the vertices one invocation may emit, not the exact number.
        context.AddExecutionMode(spvFunc, E::ExecutionMode::OutputVertices, {Int(definitions.MaxOutputVertices())});
        break;
    }
    case ShaderStage::Fragment:
        // A fragment entry point must state one origin. It decides whether the y of the fragment
        // coordinate grows downwards or upwards.
        context.AddExecutionMode(spvFunc, graphicsState.OriginUpperLeft ? E::ExecutionMode::OriginUpperLeft
                                                                        : E::ExecutionMode::OriginLowerLeft);

        // Without this mode a depth written by the shader is not valid, so it follows directly
        // from the use of the output.
        if (HasIo(info, StorageKind::Output, IoVariable::FragmentOutputDepth)) {
            context.AddExecutionMode(spvFunc, E::ExecutionMode::DepthReplacing);
        }

        if (graphicsState.EarlyFragmentTests) {
            context.AddExecutionMode(spvFunc, E::ExecutionMode::EarlyFragmentTests);
        }

        // Uses the same test as AddCapabilitiesAndExtensions, so the mode never appears without
        // the interlock capability it depends on.
        if (context.UsesFragmentInterlock()) {
            context.AddExecutionMode(spvFunc, E::ExecutionMode::PixelInterlockOrderedEXT);
        }
        break;
    default:
        break;
    }

    if (definitions.TransformFeedbackEnabled() && definitions.StageBeforeFragment()) {
        context.AddExecutionMode(spvFunc, E::ExecutionMode::Xfb);
    }
}

// Emits the body of one function. The loop and dead-code records are keyed by block pointers of a
// single function, so they are cleared first and nothing carries over from the previous body.
void SpirvGenerator::Generate(CodeGenContext& context, AstBlock* block) {
    context.LoopTargets = CodeGenContext::LoopTargetMap();
    context.DeadConstructs.clear();
    context.InDeadBlock = false;

    StructuredIr::AstBlockVisitor visitor(block);
    // The handlers run while the visitor moves from block to block, between the nodes it hands to
    // the loop below. That puts merges, branches and labels in the right place among the
    // instructions. They capture the context by reference, which is fine as the visitor lives only
    // within this call.
    visitor.add_BlockEntered(
        [&context](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
            BlockEntered(context, e.Block);
        });
    visitor.add_BlockLeft([&context](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
        BlockLeft(context, e.Block);
    });

    for (StructuredIr::IAstNode* node : visitor.Visit()) {
        if (StructuredIr::AstAssignment* assignment = node->AsAssignment()) {
            StructuredIr::IAstNode* destinationNode = assignment->Destination();
            StructuredIr::AstOperand* destination = destinationNode != nullptr ? destinationNode->AsOperand() : nullptr;
            if (destination == nullptr) {
                throw Common::InvalidCastException(
                    std::string("Unable to cast object of type '") +
                    (destinationNode != nullptr ? destinationNode->GetTypeName() : "null") + "' to type 'AstOperand'.");
            }

            if (destination->Type() == IR::OperandType::LocalVariable) {
                // The source is requested in the type of the destination, because a SPIR-V store
                // needs a value of exactly the type the pointer refers to.
                Instruction* source = context.Get(destination->VarType(), assignment->Source());
                // Locals are found by the identity of the operand node, not by a number, so the
                // tree must use the same node object for each access to a variable.
                Instruction* variable =
                    CodeGenContext::Lookup(context.Locals, static_cast<const StructuredIr::AstOperand*>(destination));
                context.Store(variable, source);
            } else if (destination->Type() == IR::OperandType::Argument) {
                Instruction* source = context.Get(destination->VarType(), assignment->Source());
                // Arguments are found by their number. A store works because each parameter is
                // declared as a pointer, for inputs as well as outputs.
                Instruction* argument = CodeGenContext::Lookup(context.Arguments, destination->Value());
                context.Store(argument, source);
            } else {
                throw Common::NotImplementedException(IR::ToString(destination->Type()));
            }
        } else if (AstOperation* operation = node->AsOperation()) {
            // An operation that stands alone is emitted for its effect, and its result is dropped.
            // An operation used as a source is reached through context.Get instead.
            Instructions::Generate(context, *operation);

            // Code that follows a return, discard or loop exit in the same block can never run,
            // but it still needs a block of its own to be valid.
            if (StructuredIr::AstHelper::Next(node) != nullptr && IsTerminator(node)) {
                // For a return followed by another node, this opens a new block, and BlockLeft or
                // a later terminator closes it. When the return is the last node nothing is
                // opened, and EndsWithTerminator keeps BlockLeft from adding a second terminator.
                context.AddLabel(context.Label());
                context.InDeadBlock = true;
            }
        }
    }
}

} // namespace Shader::CodeGen::Spirv
