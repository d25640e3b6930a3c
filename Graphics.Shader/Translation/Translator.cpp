/*
 * Turns shader machine code into intermediate operations in two stages. DecodeShader builds the
 * definitions from the shader header or the compute queries, decodes the program, and packs both
 * into a TranslatorContext together with the arena they were made under. EmitShader then takes a
 * program, numbers the functions to be emitted and runs the instruction emitters through an
 * EmitterContext, giving one operation list per function. When asked, the first function also gets
 * default output values ahead of its body. EmitOps puts a branch around an instruction where its
 * predicate guard calls for one.
 */
#include "Graphics.Shader/Translation/Translator.h"

#include "Common/Arena.h"
#include "Common/EnumFlags.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/Decoder.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/FunctionMatch.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/ShaderHeader.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Shader::Translation {

using Decoders::Block;
using Decoders::DecodedFunction;
using Decoders::DecodedFunctionKind;
using Decoders::DecodedProgram;
using Decoders::InstName;
using Decoders::InstOp;
using Decoders::InstProps;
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

// The debug comment of one decoded instruction; name is an InstName, or -1 for an instruction
// without an emitter.
std::string InstructionComment(std::uint64_t address, std::uint64_t rawOpCode, std::int32_t name) {
    return "0x" + Common::StringFormat::Hex(address, 6) + ": 0x" + Common::StringFormat::Hex(rawOpCode, 16) + " " +
           (name < 0 ? std::string("???") : Decoders::ToString(static_cast<Decoders::InstName>(name)));
}

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* ConstF(float value) {
    return OperandHelper::ConstantFloat(value);
}

constexpr std::int32_t ClipDistanceCount = 8;
// An instruction with this predicate index needs no guard branch; with the inversion bit set as
// well it is dropped altogether.
constexpr std::int32_t PredicateTrue = 7;

} // namespace

// The definitions are made first because the decoder takes them as input; the code is measured
// afterwards from the decoded blocks. The Compute flag in the options alone decides whether a
// header is read at the address.
std::unique_ptr<TranslatorContext> Translator::DecodeShader(std::uint64_t address, IGpuAccessor& gpuAccessor,
                                                            TranslationOptions options) {
    // The decoder creates operands, so the translation's arena exists before it runs.
    auto arena = std::make_unique<Common::Arena>();
    IR::IrArena::Scope scope(*arena);

    bool isGraphics = !Common::HasFlag(options.Flags, TranslationFlags::Compute);

    std::unique_ptr<ShaderDefinitions> definitions;
    std::int32_t localMemorySize = 0;
    std::unique_ptr<DecodedProgram> program;

    if (isGraphics) {
        // Graphics code is preceded by a header, so decoding begins ShaderHeader::Size bytes after
        // the address; compute code begins at the address itself.
        ShaderHeader header(gpuAccessor, address);
        definitions = std::make_unique<ShaderDefinitions>(CreateGraphicsDefinitions(gpuAccessor, header));
        localMemorySize = GetLocalMemorySize(header);
        program = Decoders::Decoder::Decode(*definitions, gpuAccessor, address + ShaderHeader::Size);
    } else {
        definitions = std::make_unique<ShaderDefinitions>(CreateComputeDefinitions(gpuAccessor));
        // The size the host gives every compute shader's local memory.
        localMemorySize = 0x1000;
        program = Decoders::Decoder::Decode(*definitions, gpuAccessor, address);
    }

    // Takes the highest end over all blocks of all functions, so it does not depend on their
    // order. It stays 0 for a program without blocks.
    std::uint64_t maxEndAddress = 0;
    for (DecodedFunction* function : *program) {
        for (Block* block : function->Blocks()) {
            maxEndAddress = std::max(maxEndAddress, block->EndAddress());
        }
    }

    // Block ends count from where decoding began, so the header is added back for graphics: a last
    // block ending at 0x200 gives 0x200 plus ShaderHeader::Size.
    std::uint64_t codeSize = maxEndAddress + (isGraphics ? static_cast<std::uint64_t>(ShaderHeader::Size) : 0);

    // Moving the pointer leaves the arena itself in place, so operands the decoder created stay
    // valid and live as long as the context keeps the arena.
    return std::make_unique<TranslatorContext>(
        std::move(arena), std::move(definitions), gpuAccessor, address, localMemorySize,
        static_cast<std::int32_t>(static_cast<std::uint32_t>(codeSize)), std::move(program), options);
}

ShaderDefinitions Translator::CreateGraphicsDefinitions(IGpuAccessor& gpuAccessor, const ShaderHeader& header) {
    // Set by the call below, which therefore has to run before the map is handed to the
    // constructor.
    std::uint64_t transformFeedbackVecMap = 0;
    std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs =
        GetTransformFeedbackOutputs(gpuAccessor, transformFeedbackVecMap);

    ShaderStage stage = header.Stage();
    GpuGraphicsState graphicsState = gpuAccessor.QueryGraphicsState();
    // The header's passthrough bit counts only for the geometry stage and is ignored for the
    // others.
    bool gpPassthrough = stage == ShaderStage::Geometry && header.GpPassthrough();
    bool supportsScaledAttributes = gpuAccessor.QueryHostSupportsScaledAttributes();

    ShaderDefinitions definitions(
        stage, graphicsState, gpPassthrough, header.ThreadsPerInputPrimitive(), header.OutputTopology(),
        header.MaxOutputVertexCount(), header.ImapTypes(), header.OmapTargets(), header.OmapSampleMask(),
        header.OmapDepth(), supportsScaledAttributes, transformFeedbackVecMap, std::move(transformFeedbackOutputs));
    // Checked on the finished definitions, before the decoder gets to use them.
    definitions.CheckVertexCounts();
    return definitions;
}

ShaderDefinitions Translator::CreateComputeDefinitions(IGpuAccessor& gpuAccessor) {
    std::int32_t localSizeX = gpuAccessor.QueryWorkgroupSize(0);
    std::int32_t localSizeY = gpuAccessor.QueryWorkgroupSize(1);
    std::int32_t localSizeZ = gpuAccessor.QueryWorkgroupSize(2);
    // The sizes come from the accessor, so they are checked before any definitions are built from
    // them.
    ShaderDefinitions::CheckComputeLocalSize(localSizeX, localSizeY, localSizeZ);

    return ShaderDefinitions(ShaderStage::Compute, localSizeX, localSizeY, localSizeZ);
}

std::optional<std::vector<TransformFeedbackOutput>> Translator::GetTransformFeedbackOutputs(IGpuAccessor& gpuAccessor,
                                                                                            std::uint64_t& vecMap) {
    // The accessor interface carries no capture layout, so even an active transform feedback
    // leaves the shader without captured outputs.
    gpuAccessor.QueryTransformFeedbackActive();
    // Cleared along with the empty result so that the two agree: no outputs, and no vector marked
    // as captured.
    vecMap = 0;
    return std::nullopt;
}

// The CRS size counts at one thirty-second, rounded down: low 0x100, high 0 and CRS 0x800 give
// 0x100 + 0x40 = 0x140.
std::int32_t Translator::GetLocalMemorySize(const ShaderHeader& header) {
    // Each field is at most 24 bits wide, so the sum stays far from the 32-bit limit.
    return header.ShaderLocalMemoryLowSize() + header.ShaderLocalMemoryHighSize() +
           header.ShaderLocalMemoryCrsSize() / 32;
}

// The result is indexed by function id, and id 0 is the function that gets the output defaults.
// initializationOperations tells how many operations of that function come before its own blocks,
// and is 0 when initializeOutputs is false.
std::vector<Translator::FunctionCode> Translator::EmitShader(TranslatorContext& translatorContext,
                                                             ResourceManager& resourceManager, DecodedProgram& program,
                                                             bool vertexAsCompute, bool initializeOutputs,
                                                             std::int32_t& initializationOperations) {
    initializationOperations = 0;

    // Runs before the kinds are read below, so that the filter sees the program as this pass
    // leaves it.
    FunctionMatch::RunPass(program);

    std::vector<DecodedFunction*> emitted;
    for (DecodedFunction* function : program) {
        if (function->Kind() == DecodedFunctionKind::Emitted) {
            emitted.push_back(function);
        }
    }
    // Ids are handed out by ascending address, which makes the numbering repeatable: functions at
    // 0x300, 0x0 and 0x120 get ids 2, 0 and 1. The emission loop relies on the ids running from 0
    // to the count less one.
    std::stable_sort(emitted.begin(), emitted.end(),
                     [](const DecodedFunction* a, const DecodedFunction* b) { return a->Address() < b->Address(); });
    for (DecodedFunction* function : emitted) {
        program.AddFunctionAndSetId(function);
    }

    std::vector<FunctionCode> code(emitted.size());

    for (std::size_t id = 0; id < code.size(); id++) {
        // Each function gets a context of its own, and with it a separate operation list; the last
        // argument is false only for id 0.
        EmitterContext context(translatorContext.Definitions(), translatorContext.GpuAccessor(),
                               translatorContext.Options(), resourceManager, program, vertexAsCompute, id != 0);

        context.EmitStart();

        // The defaults must come ahead of the blocks and only in the first function: written
        // later, or again in a called function, they would overwrite values the shader has already
        // stored.
        if (initializeOutputs && id == 0) {
            EmitOutputsInitialization(context, translatorContext.Program().AttributeUsage(),
                                      translatorContext.GpuAccessor(), translatorContext.Definitions().Stage());
            // Taken after the defaults and before the first block, so the count also includes
            // whatever EmitStart added.
            initializationOperations = static_cast<std::int32_t>(context.Operations().size());
        }

        DecodedFunction* function = program.GetFunctionById(static_cast<std::int32_t>(id));
        context.SetCurrentFunction(function);
        Instructions::InstEmit::ClearReturnTargets(context);
        for (Block* block : function->Blocks()) {
            context.SetCurrentBlock(block);
            context.EnterBlock(block->Address());
            EmitOps(context, *block);
        }

        code[id].Code = context.Operations();
    }

    return code;
}

// Gives outputs a defined value in case the shader does not write them. Compute gets none, a
// fragment shader at most the second blend colour, and the remaining stages a default for each
// used attribute.
void Translator::EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                                           IGpuAccessor& gpuAccessor, ShaderStage stage) {
    if (stage == ShaderStage::Compute) {
        return;
    }

    if (stage == ShaderStage::Fragment) {
        // The second colour of dual-source blending must not be left undefined when the shader
        // does not write it.
        if (gpuAccessor.QueryGraphicsState().DualSourceBlendEnable) {
            // All four components get 0, alpha included, unlike the 0, 0, 0, 1 used for
            // attributes.
            for (std::int32_t component = 0; component < 4; component++) {
                Insts::Store(context, StorageKind::Output, IoVariable::FragmentOutputColor, nullptr, Const(1),
                             Const(component), ConstF(0.0f));
            }
        }
        return;
    }

    if (stage == ShaderStage::Vertex) {
        InitializeVertexOutputs(context);
    }

    std::uint32_t usedAttributes = attributeUsage.UsedOutputAttributes();
    while (usedAttributes != 0) {
        std::int32_t location = std::countr_zero(usedAttributes);
        // Clears the lowest set bit, so each location is visited once in rising order: the mask
        // 0b1010 gives location 1, then 3, and the loop ends.
        usedAttributes &= usedAttributes - 1;
        for (std::int32_t component = 0; component < 4; component++) {
            InitializeOutputComponent(context, location, component, false);
        }
    }
}

void Translator::InitializeVertexOutputs(EmitterContext& context) {
    for (std::int32_t component = 0; component < 4; component++) {
        // The default position is 0, 0, 0, 1, so w is 1 when the shader leaves it out.
        Insts::Store(context, StorageKind::Output, IoVariable::Position, nullptr, Const(component),
                     ConstF(component == 3 ? 1.0f : 0.0f));
    }

    DecodedProgram* program = context.Program();
    // Clip distances are touched only when the shader writes at least one. Then all eight get 0,
    // since the ones it leaves out would otherwise be undefined.
    if (program != nullptr && program->ClipDistancesWritten() != 0) {
        for (std::int32_t index = 0; index < ClipDistanceCount; index++) {
            Insts::Store(context, StorageKind::Output, IoVariable::ClipDistance, nullptr, Const(index), ConstF(0.0f));
        }
    }
}

void Translator::InitializeOutputComponent(EmitterContext& context, std::int32_t location, std::int32_t component,
                                           bool isPerPatch) {
    StorageKind storageKind = isPerPatch ? StorageKind::OutputPerPatch : StorageKind::Output;
    const ShaderDefinitions& definitions = context.Definitions();
    // Tessellation control outputs exist once per invocation, so their address needs the
    // invocation id; per-patch outputs are shared and do without it.
    bool perInvocation = definitions.Stage() == ShaderStage::TessellationControl && !isPerPatch;
    // An attribute defaults to 0, 0, 0, 1, one component per call.
    Operand* value = ConstF(component == 3 ? 1.0f : 0.0f);

    if (definitions.OutputsIndexed()) {
        // Indexed outputs are one array of vectors: the element, then the component, as every
        // indexed store addresses them (a single flat index would point into a vector).
        if (perInvocation) {
            Operand* invocationId = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
            Insts::Store(context, storageKind, IoVariable::UserDefined, invocationId, Const(location), Const(component),
                         value);
        } else {
            Insts::Store(context, storageKind, IoVariable::UserDefined, Const(location), Const(component), value);
        }
    } else if (perInvocation) {
        // The location comes first and the invocation second, as every other per-vertex output
        // store addresses it: the code generators read the location from the second source.
        Operand* invocationId = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
        Insts::Store(context, storageKind, IoVariable::UserDefined, Const(location), invocationId, Const(component),
                     value);
    } else {
        Insts::Store(context, storageKind, IoVariable::UserDefined, nullptr, Const(location), Const(component), value);
    }
}

// Emits a block's instructions in order. The guard is turned into a branch around the instruction
// here, so an emitter need not deal with it unless it is one of the branch kinds sorted out below.
void Translator::EmitOps(EmitterContext& context, Block& block) {
    const std::vector<InstOp>& opCodes = block.OpCodes();
    bool debugMode = Common::HasFlag(context.Options().Flags, TranslationFlags::DebugMode);

    for (std::size_t index = 0; index < opCodes.size(); index++) {
        const InstOp& op = opCodes[index];

        // A word no instruction matches is left out of the module, so it is noted whatever the mode:
        // without debug comments the note is the only trace of the loss.
        if (op.Emitter == nullptr) {
            context.GpuAccessor().Log("Invalid instruction at 0x" + Common::StringFormat::Hex(op.Address, 6) + " (0x" +
                                      Common::StringFormat::Hex(op.RawOpCode, 16) + ").");
        }
        // Added before the guard is looked at, so an instruction that is dropped below still shows
        // up in the debug comments.
        if (debugMode) {
            std::int32_t name = op.Emitter == nullptr ? -1 : static_cast<std::int32_t>(op.Name);
            context.Add(IrArena::New<IR::CommentNode>(&InstructionComment, op.Address, op.RawOpCode, name));
        }

        // Bits 16 to 18 hold the predicate index and bit 19 the inversion. With 0xA in these four
        // bits the index is 2 and inverted, so the instruction runs when predicate 2 is false.
        std::int32_t predicate = static_cast<std::int32_t>((op.RawOpCode >> 16) & 7);
        bool predicateInverted = ((op.RawOpCode >> 19) & 1) != 0;
        bool noPred = Decoders::HasFlag(op.Props, InstProps::NoPred);

        // Guarded by "not always true": the instruction never runs.
        if (!noPred && predicate == PredicateTrue && predicateInverted) {
            continue;
        }

        // Branches and single-target pops apply their guard themselves.
        bool skipPredicateCheck;
        if (Decoders::Decoder::IsPopBranch(op.Name)) {
            // With two or more targets the pop no longer counts as a single branch, so the guard
            // has to be placed around the whole of it.
            skipPredicateCheck = block.SyncTargets().size() < 2;
        } else if (op.Name == InstName::Bra) {
            skipPredicateCheck = true;
        } else {
            // For an instruction marked NoPred, bits 16 to 19 are not a guard and must not be used
            // as one.
            skipPredicateCheck = noPred;
        }

        Operand* skipLabel = nullptr;

        if (!skipPredicateCheck && predicate != PredicateTrue) {
            Operand* label;
            // The guard of a block's last instruction can branch straight to the fall-through block.
            if (index == opCodes.size() - 1 && block.HasNext() && !block.Successors().empty()) {
                // The first successor is taken as the fall-through block. The label belongs to
                // that block, so skipLabel stays null and nothing is marked here.
                label = context.EnsureBlockLabel(block.Successors()[0]->Address()).Label;
            } else {
                label = OperandHelper::Label();
                // Remembered so that the label can be marked once the instruction's operations are
                // in place.
                skipLabel = label;
            }

            Operand* guard = OperandHelper::Register(predicate, RegisterType::Predicate);
            // The branch skips the instruction, so its sense is the opposite of the guard: an
            // inverted guard runs on false and therefore skips on true.
            if (predicateInverted) {
                Insts::BranchIfTrue(context, label, guard);
            } else {
                Insts::BranchIfFalse(context, label, guard);
            }
        }

        // The emitter receives nothing but the context, so the instruction has to be set there
        // before the call.
        context.SetCurrentOp(op);

        // A word without an emitter adds no operations of its own, but a guard branch made above
        // still gets its label below, so the branch has a target.
        if (op.Emitter != nullptr) {
            op.Emitter(context);
        }

        // Marks the point just after the instruction, where the branch lands when the guard fails.
        if (skipLabel != nullptr) {
            context.Add(IrArena::New<Operation>(Instruction::MarkLabel, skipLabel, std::initializer_list<Operand*>{}));
        }
    }
}

} // namespace Shader::Translation
