/*
 * Turns the basic blocks of IR functions into structured syntax trees and collects what the code
 * generators must declare. Each function is entered in a shared context, stripped of phi
 * functions, walked block by block, freed of gotos and left again; optimization follows once the
 * trees of all functions exist. Branches go to the context, while other operations pass through
 * AddOperation, which gathers their sources and then adds a vector assignment, a scalar assignment
 * or a bare statement. Along the way the program info in the context gains input and output
 * definitions, 64-bit storage buffers and helper function flags, and is moved out at the end.
 */
#include "Graphics.Shader/StructuredIr/StructuredProgram.h"

#include "Common/Exception.h"
#include "Common/FlatMap.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstComment.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/GotoElimination.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/OperandInfo.h"
#include "Graphics.Shader/StructuredIr/PhiFunctions.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramContext.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace Shader::StructuredIr {

using IR::Instruction;
using IR::IoVariable;
using IR::IrArena;
using IR::OperandType;
using IR::StorageKind;
using Translation::AggregateType;
using Translation::TargetLanguage;

namespace {

// Compares the whole instruction value, modifier bits included. The instructions accepted here
// must stay among those GetLogicalFromBitwiseInst converts, since that method throws on others.
bool IsBitwiseInst(Instruction inst) noexcept {
    return inst == Instruction::BitwiseAnd || inst == Instruction::BitwiseExclusiveOr ||
           inst == Instruction::BitwiseNot || inst == Instruction::BitwiseOr;
}

// Drops modifier bits such as FP32 and FP64, so Minimum with FP32 set compares equal to plain
// Minimum.
Instruction Opcode(Instruction inst) noexcept {
    return inst & Instruction::Mask;
}

AstTextureOperation* MakeTextureNode(Instruction inst, IR::TextureOperation* texOp,
                                     std::span<IAstNode* const> sources) {
    return IrArena::New<AstTextureOperation>(inst, texOp->Type(), texOp->Format(), texOp->Flags(), texOp->Set(),
                                             texOp->Binding(), texOp->SamplerSet(), texOp->SamplerBinding(),
                                             texOp->Index(), sources);
}

AstOperation* MakeOperation(Instruction inst, IR::Operation* operation, std::span<IAstNode* const> sources) {
    // The span may be longer than the operation's own source count, because out-arguments follow
    // the sources. The count is passed along so that the node can tell the two apart.
    AstOperation* astOperation = IrArena::New<AstOperation>(inst, operation->StorageKind(), operation->ForcePrecise(),
                                                            sources, operation->SourcesCount());
    astOperation->SetIndex(operation->Index());
    return astOperation;
}

// Records which input or output a load, store or interpolation reaches. Source 0 holds the
// variable; sources 1 and 2 are taken as location and component only where the definitions say the
// variable has locations.
void AddIoDefinition(StructuredProgramContext& context, IR::Operation* operation) {
    StorageKind storageKind = operation->StorageKind();
    IoVariable ioVariable = static_cast<IoVariable>(operation->GetSource(0)->Value());
    bool isOutput = storageKind == StorageKind::Output || storageKind == StorageKind::OutputPerPatch;
    bool isPerPatch = storageKind == StorageKind::InputPerPatch || storageKind == StorageKind::OutputPerPatch;
    std::int32_t location = 0;
    std::int32_t component = 0;

    const Translation::ShaderDefinitions& definitions = context.Definitions();
    if (definitions.HasPerLocationInputOrOutput(ioVariable, isOutput, isPerPatch)) {
        location = operation->GetSource(1)->Value();

        // The component is kept only for a user-defined variable whose transform feedback output
        // at that place has exactly one component. An access to location 3, component 2 is then
        // recorded as (3, 2); otherwise it is recorded as (3, 0), so accesses to different
        // components of one location yield equal definitions. The source count is tested first
        // because source 2 may not exist.
        if (operation->SourcesCount() > 2 && operation->GetSource(2)->Type() == OperandType::Constant &&
            ioVariable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput) &&
            definitions.GetTransformFeedbackOutputComponents(location, operation->GetSource(2)->Value()) == 1) {
            component = operation->GetSource(2)->Value();
        }
    }

    context.Info().IoDefinitions.add(IoDefinition(storageKind, ioVariable, location, component));
}

// What an operation tells the program's declarations: the inputs and outputs it reaches, the
// constant buffers it reads, and the storage buffers that need 64-bit access.
void RecordDeclarations(StructuredProgramContext& context, IR::Operation* operation) {
    const Instruction inst = operation->Inst();
    const StorageKind storageKind = operation->StorageKind();

    if (inst == Instruction::Load || inst == Instruction::Store || inst == Instruction::InterpolateAtCentroid ||
        inst == Instruction::InterpolateAtOffset) {
        if (storageKind == StorageKind::Input || storageKind == StorageKind::InputPerPatch ||
            storageKind == StorageKind::Output || storageKind == StorageKind::OutputPerPatch) {
            AddIoDefinition(context, operation);
        } else if (storageKind == StorageKind::ConstantBuffer &&
                   operation->GetSource(0)->Type() == OperandType::Constant) {
            context.ResourceManager().MarkConstantBufferBindingUsed(operation->GetSource(0)->Value());
        }
    }

    // The shape is checked before the binding is read: source 0 must be a constant, or there would
    // be no fixed binding to record as needing 64-bit access.
    if (IR::InstructionExtensions::IsCompareAndSwap64(inst, operation->Index())) {
        if (storageKind != StorageKind::StorageBuffer || operation->SourcesCount() != 7 ||
            operation->DestsCount() != 2 || operation->GetSource(0)->Type() != OperandType::Constant) {
            throw Common::InvalidOperationException("A 64-bit compare-and-swap needs a storage buffer element.");
        }
        context.Info().StorageBuffers64.add(operation->GetSource(0)->Value());
    }
}

void GatherSpirvCallArguments(StructuredProgramContext& context, IR::Operation* operation,
                              std::span<IR::Function* const> functions, std::span<IAstNode*> sources) {
    // Source 0 of a call is the index of the callee in the function list, not an argument. It is
    // checked before use because the callee's in-argument count decides which sources need a
    // variable.
    std::int32_t functionId = operation->GetSource(0)->Value();
    if (functionId < 0 || static_cast<std::size_t>(functionId) >= functions.size() ||
        functions[static_cast<std::size_t>(functionId)] == nullptr) {
        throw Common::IndexOutOfRangeException();
    }
    std::int32_t inArgumentsCount = functions[static_cast<std::size_t>(functionId)]->InArgumentsCount();

    sources[0] = AstOperand::Constant(functionId);

    // SPIR-V passes arguments by pointer, so every in-argument is first stored to a variable.
    for (std::int32_t index = 1; index < operation->SourcesCount(); index++) {
        IAstNode* node = context.GetOperandOrCbLoad(operation->GetSource(index));
        // Argument numbers trail source indexes by one. With 2 in-arguments and 4 sources, sources
        // 1 and 2 go through temporaries and source 3 is passed as it is. The temporaries are S32,
        // like the argument types MakeStructuredProgram gives functions, and their assignments are
        // added here, ahead of the call node itself.
        if (index - 1 < inArgumentsCount) {
            AstOperand* temp = context.NewTemp(AggregateType::S32);
            context.AddNode(IrArena::New<AstAssignment>(temp, node));
            node = temp;
        }
        sources[static_cast<std::size_t>(index)] = node;
    }
}

// The destinations after the first are out-arguments: they follow the sources.
void GatherOutArguments(StructuredProgramContext& context, IR::Operation* operation, std::int32_t outDestsCount,
                        std::span<IAstNode*> sources) {
    const std::int32_t sourcesCount = operation->SourcesCount();
    for (std::int32_t index = 0; index < outDestsCount; index++) {
        // Destination 0 is the result, so out-arguments start at 1. With 3 sources and 3
        // destinations, destinations 1 and 2 land in slots 3 and 4, and their types are looked up
        // as those of sources 3 and 4.
        AstOperand* outArgument = context.GetOperand(operation->GetDest(1 + index));
        if (outArgument != nullptr) {
            outArgument->SetVarType(InstructionInfo::GetSrcVarType(operation->Inst(), sourcesCount + index));
        }
        sources[static_cast<std::size_t>(sourcesCount + index)] = outArgument;
    }
}

// Several components in one value: assigned to a vector temporary, and each destination takes its
// component from there.
void AddVectorAssignment(StructuredProgramContext& context, IR::Operation* operation, std::int32_t componentsCount,
                         std::span<IAstNode* const> sources) {
    const Instruction inst = operation->Inst();
    IR::TextureOperation* texOp = operation->AsTextureOperation();
    AggregateType destType = InstructionInfo::GetDestVarType(inst);
    IAstNode* source;

    if (texOp != nullptr) {
        // An image load has no fixed result type: the component type of the image's format
        // decides, so that the temporary matches the texels.
        if (Opcode(inst) == Instruction::ImageLoad) {
            destType = TextureFormatExtensions::GetComponentType(texOp->Format());
        }
        source = MakeTextureNode(inst, texOp, sources);
    } else {
        source = MakeOperation(inst, operation, sources);
    }

    // The element type is saved before the vector bits are merged in, because the single
    // destinations below need the scalar type.
    AggregateType destElemType = destType;
    // The caller comes here with at least two components, so the default stands for four.
    switch (componentsCount) {
    case 2:
        destType |= AggregateType::Vector2;
        break;
    case 3:
        destType |= AggregateType::Vector3;
        break;
    default:
        destType |= AggregateType::Vector4;
        break;
    }

    // The temporary lets the operation appear once in the tree, however many destinations read a
    // component of it.
    AstOperand* destVec = context.NewTemp(destType);
    context.AddNode(IrArena::New<AstAssignment>(destVec, source));

    for (std::int32_t index = 0; index < operation->DestsCount(); index++) {
        AstOperand* dest = context.GetOperand(operation->GetDest(index));
        // An unused destination is skipped but keeps its place: with the second of three
        // destinations null, components 0 and 2 are extracted.
        if (dest == nullptr) {
            continue;
        }
        dest->SetVarType(destElemType);

        AstOperation* extract = IrArena::New<AstOperation>(
            Instruction::VectorExtract, std::initializer_list<IAstNode*>{destVec, AstOperand::Constant(index)});
        context.AddNode(IrArena::New<AstAssignment>(dest, extract));
    }
}

// One destination: its type comes from the instruction, or for a copy or a selection (which take
// any type) from the value's uses.
void AddScalarAssignment(StructuredProgramContext& context, IR::Operation* operation,
                         std::span<IAstNode* const> sources) {
    Instruction inst = operation->Inst();
    IR::TextureOperation* texOp = operation->AsTextureOperation();
    AstOperand* dest = context.GetOperand(operation->Dest());

    // A bitwise operation over Bool values is the logical one; the code generators need the
    // logical form for booleans.
    if (IsBitwiseInst(inst) && StructuredProgram::AreAllSourceTypesEqual(sources, AggregateType::Bool)) {
        inst = StructuredProgram::GetLogicalFromBitwiseInst(inst);
    }

    bool isCondSel = Opcode(inst) == Instruction::ConditionalSelect;
    bool isCopy = Opcode(inst) == Instruction::Copy;

    AggregateType destType;
    if (isCondSel || isCopy) {
        // The result of a selection or copy is typed by whoever reads it. A selection whose result
        // feeds a float source becomes FP32 and also gets the FP32 bit, so that instruction and
        // destination agree; for types other than FP32 and FP64 no bit is added.
        destType = StructuredProgram::GetVarTypeFromUses(operation->Dest());
        if (isCondSel && destType == AggregateType::FP32) {
            inst |= Instruction::FP32;
        } else if (isCondSel && destType == AggregateType::FP64) {
            // A selection between doubles (DMNMX) must select 64-bit values, not words.
            inst |= Instruction::FP64;
        }
    } else {
        destType = InstructionInfo::GetDestVarType(inst);
    }
    dest->SetVarType(destType);

    IAstNode* source;
    if (texOp != nullptr) {
        // Replaces the type set above, since the texels' type depends on the image's format and
        // not on the instruction.
        if (Opcode(inst) == Instruction::ImageLoad) {
            dest->SetVarType(TextureFormatExtensions::GetComponentType(texOp->Format()));
        }
        source = MakeTextureNode(inst, texOp, sources);
    } else if (isCopy) {
        // A copy makes no operation node: its source becomes the right-hand side directly, so
        // copying b to a is simply the assignment of b to a.
        if (sources.empty()) {
            throw Common::IndexOutOfRangeException();
        }
        source = sources[0];
    } else {
        source = MakeOperation(inst, operation, sources);
    }

    context.AddNode(IrArena::New<AstAssignment>(dest, source));
}

// An operation without a destination stands as a statement of its own.
void AddStatement(StructuredProgramContext& context, IR::Operation* operation, std::span<IAstNode* const> sources) {
    const Instruction inst = operation->Inst();
    IR::TextureOperation* texOp = operation->AsTextureOperation();
    // Comments are picked out first, as they become their own kind of node and take no sources
    // along.
    if (inst == Instruction::Comment) {
        IR::CommentNode* comment = operation->AsComment();
        if (comment == nullptr) {
            throw Common::InvalidCastException();
        }
        context.AddNode(IrArena::New<AstComment>(static_cast<const IR::CommentNode*>(comment)));
    } else if (texOp != nullptr) {
        context.AddNode(MakeTextureNode(inst, texOp, sources));
    } else {
        context.AddNode(MakeOperation(inst, operation, sources));
    }
}

// The generated helper functions the code generators will have to emit for this operation.
void MarkHelperFunctions(StructuredProgramContext& context, IR::Operation* operation) {
    // The mask belongs to the whole program, so bits are only ever added: one use in one function
    // is enough to have the helper emitted.
    HelperFunctionUsage& helpers = context.Info().HelperFunctionsMask;
    switch (operation->Inst()) {
    case Instruction::MultiplyHighS32:
        helpers |= HelperFunctionUsage::MultiplyHighS32;
        break;
    case Instruction::MultiplyHighU32:
        helpers |= HelperFunctionUsage::MultiplyHighU32;
        break;
    case Instruction::SwizzleAdd:
        helpers |= HelperFunctionUsage::SwizzleAdd;
        break;
    case Instruction::FSIBegin:
    case Instruction::FSIEnd:
        helpers |= HelperFunctionUsage::FSI;
        break;
    default:
        break;
    }
    const Instruction opcode = operation->Inst() & Instruction::Mask;
    // The opcode is compared without its type bits, which are then tested separately. An integer
    // minimum or maximum carries neither FP64 nor FP32 and asks for no helper.
    if (opcode == Instruction::Minimum || opcode == Instruction::Maximum) {
        if ((operation->Inst() & Instruction::FP64) != static_cast<Instruction>(0)) {
            helpers |= HelperFunctionUsage::DoubleMinMax;
        } else if ((operation->Inst() & Instruction::FP32) != static_cast<Instruction>(0)) {
            helpers |= HelperFunctionUsage::FloatMinMax;
        }
    }
}

} // namespace

StructuredProgramInfo StructuredProgram::MakeStructuredProgram(std::span<IR::Function* const> functions,
                                                               const Translation::AttributeUsage& attributeUsage,
                                                               const Translation::ShaderDefinitions& definitions,
                                                               Translation::ResourceManager& resourceManager,
                                                               TargetLanguage targetLanguage, bool debugMode,
                                                               const std::function<void()>& irDone) {
    // One context serves all functions, so declarations found in any of them gather in the same
    // program info.
    StructuredProgramContext context(attributeUsage, definitions, resourceManager, debugMode);

    for (IR::Function* function : functions) {
        if (function == nullptr) {
            throw Common::ArgumentNullException("Value cannot be null. (Parameter 'function')");
        }

        AggregateType returnType = function->ReturnsValue() ? AggregateType::S32 : AggregateType::Void;
        // A negative count is raised to 0 first, since the cast to an unsigned size would
        // otherwise turn it into a huge length.
        std::vector<AggregateType> inArguments(static_cast<std::size_t>(std::max(0, function->InArgumentsCount())),
                                               AggregateType::S32);
        std::vector<AggregateType> outArguments(static_cast<std::size_t>(std::max(0, function->OutArgumentsCount())),
                                                AggregateType::S32);

        const std::vector<IR::BasicBlock*>& blocks = function->Blocks();
        context.EnterFunction(static_cast<std::int32_t>(blocks.size()), function->Name(), returnType,
                              std::move(inArguments), std::move(outArguments));

        // Must come before the walk: the loop below takes nothing but operations and throws on
        // another kind of node.
        PhiFunctions::Remove(blocks);

        for (IR::BasicBlock* block : blocks) {
            context.EnterBlock(block);

            for (IR::INode* node : block->Operations()) {
                IR::Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    throw Common::InvalidCastException();
                }
                // A branch does not become a statement here; the context receives it together with
                // its block and handles the control flow.
                if (IR::InstructionExtensions::IsBranch(operation->Inst())) {
                    context.LeaveBlock(block, operation);
                } else {
                    AddOperation(context, operation, targetLanguage, functions);
                }
            }
        }

        // Runs after the last block, when the context has seen the branches of the whole function,
        // and before the function is left.
        GotoElimination::Eliminate(context.GetGotos());

        context.LeaveFunction();
    }

    // Called once, when the trees of all functions are built but not yet optimized; an empty
    // callback is skipped.
    if (irDone) {
        irDone();
    }
    // Each function's optimization reads only its own tree, so running them after all functions
    // are built gives the same trees as running each as soon as its function is built.
    for (StructuredFunction* function : context.Info().Functions) {
        AstOptimizer::Optimize(function, debugMode);
    }

    // The info is moved rather than copied, so it has to be the last use of the context.
    return std::move(context.Info());
}

// Translates one operation that is not a branch. Declarations are recorded from the IR form, then
// sources and out-arguments are gathered into one span, and only then is the operation's node
// added, because gathering may itself add assignments that must run first.
void StructuredProgram::AddOperation(StructuredProgramContext& context, IR::Operation* operation,
                                     TargetLanguage targetLanguage, std::span<IR::Function* const> functions) {
    const Instruction inst = operation->Inst();

    RecordDeclarations(context, operation);

    // A 64-bit compare-and-swap yields its two old words as one two-component value.
    const bool vectorDest =
        IsVectorDestInst(inst) || IR::InstructionExtensions::IsCompareAndSwap64(inst, operation->Index());
    const std::int32_t sourcesCount = operation->SourcesCount();
    // The destinations of a vector instruction are components of one value, not out-arguments. A
    // call with 3 destinations has 2 out-arguments, while a texture sample with 4 has none.
    const std::int32_t outDestsCount = operation->DestsCount() != 0 && !vectorDest ? operation->DestsCount() - 1 : 0;

    // Nearly every operation has a handful of sources; those sit on the stack, not on the heap.
    constexpr std::size_t InlineSources = 8;
    std::array<IAstNode*, InlineSources> inlineSources{};
    std::vector<IAstNode*> manySources;
    const auto totalSources = static_cast<std::size_t>(sourcesCount + outDestsCount);
    std::span<IAstNode*> sources(inlineSources.data(), std::min(totalSources, InlineSources));
    // Eight entries still fit the array and the ninth moves the whole list to the vector. Both
    // buffers end with this method, so the span must not be kept beyond it.
    if (totalSources > InlineSources) {
        manySources.resize(totalSources);
        sources = manySources;
    }

    if (Opcode(inst) == Instruction::Call && targetLanguage == TargetLanguage::Spirv) {
        GatherSpirvCallArguments(context, operation, functions, sources);
    } else {
        for (std::int32_t index = 0; index < sourcesCount; index++) {
            sources[static_cast<std::size_t>(index)] = context.GetOperandOrCbLoad(operation->GetSource(index));
        }
    }
    GatherOutArguments(context, operation, outDestsCount, sources);

    // The index acts as a component mask here: 0b1011 has three bits set and gives a
    // three-component value. A vector instruction with a single bit set takes the scalar path like
    // any other.
    const std::int32_t componentsCount = std::popcount(static_cast<std::uint32_t>(operation->Index()));
    if (vectorDest && componentsCount > 1) {
        AddVectorAssignment(context, operation, componentsCount, sources);
    } else if (operation->Dest() != nullptr) {
        AddScalarAssignment(context, operation, sources);
    } else {
        AddStatement(context, operation, sources);
    }

    MarkHelperFunctions(context, operation);
}

// Finds a value's type by following copies until a reader settles it. If t0 is copied to t1 and t1
// is source 0 of a float addition, t0 gets the type the addition expects at source 0.
AggregateType StructuredProgram::GetVarTypeFromUses(IR::Operand* dest) {
    // Called for nearly every value, and almost always settled by the value's first reader or a
    // short copy chain: the walk's queue sits on the stack, and visited operands are searched
    // linearly until the chain grows long enough to need an index.
    constexpr std::size_t InlineCount = 16;
    std::array<IR::Operand*, InlineCount> inlineQueue;
    std::vector<IR::Operand*> spill;
    Common::FlatMap<IR::Operand*, bool> visitedIndex;
    std::size_t count = 0;

    auto at = [&](std::size_t position) {
        // Positions run on from the array into the vector: 15 is the last array slot and 17 is
        // spill[1].
        return position < InlineCount ? inlineQueue[position] : spill[position - InlineCount];
    };
    // Appends the operand to the queue unless it was visited before.
    auto visit = [&](IR::Operand* operand) {
        if (count < InlineCount) {
            for (std::size_t position = 0; position < count; position++) {
                if (inlineQueue[position] == operand) {
                    return false;
                }
            }
            inlineQueue[count++] = operand;
            // When the sixteenth operand arrives, all sixteen enter the index at once. Later
            // visits search the index alone, so an operand left out here could be queued a second
            // time.
            if (count == InlineCount) {
                for (IR::Operand* queued : inlineQueue) {
                    visitedIndex.emplace(queued, true);
                }
            }
            return true;
        }
        // A refused duplicate is what ends the walk when copies form a cycle.
        if (!visitedIndex.emplace(operand, true).second) {
            return false;
        }
        spill.push_back(operand);
        count++;
        return true;
    };

    visit(dest);

    // The count is read anew on each pass, as the loop body appends the copy destinations it
    // finds.
    for (std::size_t head = 0; head < count; head++) {
        IR::Operand* operand = at(head);

        for (IR::INode* useNode : operand->UseOps()) {
            IR::Operation* operation = useNode->AsOperation();
            if (operation == nullptr) {
                continue;
            }

            if (operation->Inst() == Instruction::Copy) {
                IR::Operand* copyDest = operation->Dest();
                if (copyDest == nullptr) {
                    continue;
                }
                // Only local variables are followed further. Another kind of destination has a
                // type fixed by its operand type, which answers the question at once.
                if (copyDest->Type() != OperandType::LocalVariable) {
                    return OperandInfo::GetVarType(copyDest->Type());
                }
                if (visit(copyDest)) {
                    break;
                }
            } else {
                // The type depends on the position of the source, so the operand is looked up
                // among the sources; if it occurs twice, the first position counts.
                for (std::int32_t index = 0; index < operation->SourcesCount(); index++) {
                    if (operation->GetSource(index) == operand) {
                        return InstructionInfo::GetSrcVarType(operation->Inst(), index);
                    }
                }
            }
        }
    }

    // Reached when no reader settled the type, for instance for a value without uses.
    return AggregateType::S32;
}

// True for an empty list. A null entry or a source that is not a plain operand makes it false, so
// an operation on such sources keeps its bitwise form.
bool StructuredProgram::AreAllSourceTypesEqual(std::span<IAstNode* const> sources, AggregateType type) {
    for (IAstNode* node : sources) {
        AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
        if (operand == nullptr || operand->VarType() != type) {
            return false;
        }
    }
    return true;
}

// Tells what the instruction can yield, not how many components it does: AddOperation also checks
// the component mask before it builds a vector.
bool StructuredProgram::IsVectorDestInst(Instruction inst) noexcept {
    return Opcode(inst) == Instruction::ImageLoad || Opcode(inst) == Instruction::TextureSample;
}

Instruction StructuredProgram::GetLogicalFromBitwiseInst(Instruction inst) {
    switch (inst) {
    case Instruction::BitwiseAnd:
        return Instruction::LogicalAnd;
    case Instruction::BitwiseExclusiveOr:
        return Instruction::LogicalExclusiveOr;
    case Instruction::BitwiseNot:
        return Instruction::LogicalNot;
    case Instruction::BitwiseOr:
        return Instruction::LogicalOr;
    default:
        throw Common::ArgumentException("Unexpected instruction \"" + IR::ToString(inst) + "\".");
    }
}

} // namespace Shader::StructuredIr
