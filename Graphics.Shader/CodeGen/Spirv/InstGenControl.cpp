/*
 * Generates SPIR-V for control flow, calls, barriers, geometry output, fragment interlock and
 * subgroup operations. Most methods work by side effect on the context and return an invalid
 * result, while calls, ballots, shuffles, votes and the swizzled add return a value. Break and
 * continue find their target by climbing from the context's current block to the nearest loop.
 * GenerateReturn sets a flag that GenerateBarrier later reads, so operations have to be generated
 * in program order. Constants are declared when first requested, which makes the order of those
 * requests part of the output.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ILogger.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <string>
#include <vector>

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

using Spv::Enums::MemorySemanticsMask;
using Spv::Enums::Scope;

// A control barrier orders the workgroup's shared memory.
MemorySemanticsMask BarrierSemantics() {
    // GenerateBarrier uses this outside tessellation control. Acquire-release makes writes to
    // shared memory from before the barrier visible to the group's reads after it.
    return MemorySemanticsMask::AcquireRelease | MemorySemanticsMask::WorkgroupMemory;
}

// A memory barrier orders every kind of memory a program reaches.
MemorySemanticsMask MemoryBarrierSemantics() {
    // Shared by GenerateGroupMemoryBarrier and GenerateMemoryBarrier, which differ only in the
    // scope they pair it with.
    return MemorySemanticsMask::AcquireRelease | MemorySemanticsMask::UniformMemory |
           MemorySemanticsMask::WorkgroupMemory | MemorySemanticsMask::AtomicCounterMemory |
           MemorySemanticsMask::ImageMemory;
}

// The innermost loop around the block being generated.
AstBlock* FindInnermostLoop(CodeGenContext& context, const AstOperation& operation) {
    // The search begins at the current block itself, so an operation directly in a loop body finds
    // that loop. Conditional blocks on the way up are passed over.
    for (AstBlock* block = context.CurrentBlock; block != nullptr; block = block->Parent()) {
        if (block->Type() == AstBlockType::DoWhile) {
            return block;
        }
    }
    // Reached once the climb runs out of parents, so callers never receive null.
    throw Common::InvalidOperationException(IR::ToString(operation.Inst()) + " is not inside a loop.");
}

// Narrows a source of a call to an operand. A null node and a node of another kind end in the same
// exception, with the given word telling the target from an argument.
AstOperand* RequireOperand(StructuredIr::IAstNode* node, const char* what) {
    AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    if (operand == nullptr) {
        throw Common::InvalidCastException(std::string("Call ") + what + " must be an operand.");
    }
    return operand;
}

using ShuffleEmit = Instruction* (Spv::Module::*)(Instruction*, Instruction*, Instruction*, Instruction*);

// Common body of the four shuffles, whose instructions take the same operands and differ only in
// how the second source names the lane to read. The value travels as FP32 whatever the operation's
// flags say.
OperationResult EmitShuffle(CodeGenContext& context, AstOperation& operation, ShuffleEmit emit) {
    Instruction* value = context.Get(AggregateType::FP32, operation.GetSource(0));
    Instruction* index = context.Get(AggregateType::U32, operation.GetSource(1));
    Instruction* scope = context.ConstantScope(Scope::Subgroup);
    Instruction* result = (context.*emit)(context.TypeFP32(), scope, value, index);
    return OperationResult(AggregateType::FP32, result);
}

using VoteEmit = Instruction* (Spv::Module::*)(Instruction*, Instruction*, Instruction*);

// Common body of the three votes: each reduces one Bool per invocation to a single Bool that is
// the same across the subgroup.
OperationResult EmitVote(CodeGenContext& context, AstOperation& operation, VoteEmit emit) {
    Instruction* predicate = context.Get(AggregateType::Bool, operation.GetSource(0));
    Instruction* scope = context.ConstantScope(Scope::Subgroup);
    Instruction* result = (context.*emit)(context.TypeBool(), scope, predicate);
    return OperationResult(AggregateType::Bool, result);
}

} // namespace

// Loads a built-in input as a scalar. The variable must already be among the context's inputs,
// under a definition made of just the storage kind and the variable.
Instruction* Instructions::GetScalarInput(CodeGenContext& context, IR::IoVariable ioVariable) {
    AggregateType varType = IoMap::GetSpirvBuiltIn(ioVariable).Type;
    // The mask strips everything but the element type, so the load is typed as a plain scalar.
    Instruction* type = context.GetType(varType & AggregateType::ElementTypeMask);
    Instruction* variable =
        CodeGenContext::Lookup(context.Inputs, StructuredIr::IoDefinition(IR::StorageKind::Input, ioVariable));
    return context.Load(type, variable);
}

// A ballot has one bit per invocation, spread over four 32-bit words. The operation's index picks
// the word: index 0 covers invocations 0 to 31, index 1 covers 32 to 63.
OperationResult Instructions::GenerateBallot(CodeGenContext& context, AstOperation& operation) {
    Instruction* uvec4Type = context.GetType(AggregateType::U32 | AggregateType::Vector4);
    Instruction* predicate = context.Get(AggregateType::Bool, operation.GetSource(0));
    Instruction* ballot = context.GroupNonUniformBallot(uvec4Type, context.ConstantScope(Scope::Subgroup), predicate);
    // The index becomes a literal in the instruction, so it has to name one of the four
    // components, 0 to 3.
    Instruction* word =
        context.CompositeExtract(context.TypeU32(), ballot, {LiteralInteger::FromInt32(operation.Index())});
    return OperationResult(AggregateType::U32, word);
}

// Emits a control barrier if the host tolerates divergent ones or if all invocations reach this
// point; otherwise the operation produces no code. A barrier standing for shared tessellation
// outputs is stricter: it needs all invocations to arrive, whatever the host supports.
OperationResult Instructions::GenerateBarrier(CodeGenContext& context, AstOperation& operation) {
    // Without divergent barriers only a barrier that every invocation certainly reaches is kept:
    // at the top level of the entry function, before any return.
    bool reachedByAll = context.CurrentBlock != nullptr && context.CurrentBlock->Type() == AstBlockType::Main &&
                        context.IsMainFunction && !context.MayHaveReturned;
    // A barrier the program does not have must not hang invocations that skip it.
    if (IR::InstructionExtensions::IsSharedOutputBarrier(operation.Inst(), operation.Index()) && !reachedByAll) {
        // The loss is logged because the shader still compiles, but its invocations may then see
        // each other's outputs in any order.
        context.Logger().Log("A tessellation control program shares outputs between invocations where not every "
                             "invocation of the patch runs: no barrier orders its accesses there.");
        return OperationResult::Invalid();
    }
    if (context.HostCapabilities().HasBarrierDivergence || reachedByAll) {
        // Named in turn: constants are declared as first asked for, and an argument list would
        // leave that order to the compiler.
        if (context.Definitions().Stage() == ShaderStage::TessellationControl) {
            // A patch's invocations wait for each other, but the memory model gives a
            // tessellation control program no workgroup-wide memory scope; the wait itself
            // makes the outputs written before it visible.
            Spv::Instruction* none = context.ConstantSemantics(MemorySemanticsMask::MaskNone);
            // Only the Workgroup constant is requested inside the argument list below, so the
            // declaration order stays fixed: semantics, Invocation, Workgroup.
            Spv::Instruction* memoryScope = context.ConstantScope(Scope::Invocation);
            context.ControlBarrier(context.ConstantScope(Scope::Workgroup), memoryScope, none);
            return OperationResult::Invalid();
        }
        Spv::Instruction* semantics = context.ConstantSemantics(BarrierSemantics());
        Spv::Instruction* scope = context.ConstantScope(Scope::Workgroup);
        // The same constant serves as execution scope and memory scope: the workgroup waits for
        // itself and its memory is ordered over the same set of invocations.
        context.ControlBarrier(scope, scope, semantics);
    }
    return OperationResult::Invalid();
}

// Source 0 holds the id of the target function and the remaining sources are the arguments. The
// function must already be registered in the context's table, so declarations have to precede the
// generation of any body that calls them.
OperationResult Instructions::GenerateCall(CodeGenContext& context, AstOperation& operation) {
    AstOperand* functionId = RequireOperand(operation.GetSource(0), "target");
    const CodeGenContext::FunctionEntry& entry = CodeGenContext::Lookup(context.Functions, functionId->Value());

    std::vector<Instruction*> arguments;
    arguments.reserve(static_cast<std::size_t>(operation.SourcesCount() - 1));
    // Starts at 1 to skip the target: a call with four sources passes three arguments, sources 1
    // to 3.
    for (std::int32_t i = 1; i < operation.SourcesCount(); i++) {
        // Arguments pass the caller's variable, so out-arguments come back through it.
        AstOperand* argument = RequireOperand(operation.GetSource(i), "argument");
        // The operand itself is the key into the locals, so an argument has to be a local with a
        // declared variable; a constant or a nested expression does not fit here.
        arguments.push_back(CodeGenContext::Lookup(context.Locals, static_cast<const AstOperand*>(argument)));
    }

    // The type comes from the callee rather than from the operation, because SPIR-V requires the
    // call's result type to equal the function's declared return type.
    AggregateType returnType = entry.Function->ReturnType();
    Instruction* call = context.FunctionCall(context.GetType(returnType), entry.SpvFunction, arguments);
    return OperationResult(returnType, call);
}

OperationResult Instructions::GenerateComment(CodeGenContext&, AstOperation&) {
    return OperationResult::Invalid();
}

// The kill instruction terminates its SPIR-V block, so anything generated afterwards needs a new
// label first.
OperationResult Instructions::GenerateDiscard(CodeGenContext& context, AstOperation&) {
    context.Kill();
    return OperationResult::Invalid();
}

// The operation's index is the vertex stream; stream 0, the rasterised one, needs no capability.
OperationResult Instructions::GenerateEmitVertex(CodeGenContext& context, AstOperation& operation) {
    if (operation.Index() == 0) {
        context.EmitVertex();
    } else {
        // The stream instructions are valid only in a module that declares this capability.
        // Requesting it here keeps it out of shaders that use stream 0 alone.
        context.AddCapabilityOnce(Spv::Enums::Capability::GeometryStreams);
        context.EmitStreamVertex(context.ConstantU32(static_cast<std::uint32_t>(operation.Index())));
    }
    return OperationResult::Invalid();
}

// Follows the same stream rule as GenerateEmitVertex: the operation's index names the stream whose
// primitive ends, and only a non-zero one uses the stream form.
OperationResult Instructions::GenerateEndPrimitive(CodeGenContext& context, AstOperation& operation) {
    if (operation.Index() == 0) {
        context.EndPrimitive();
    } else {
        context.AddCapabilityOnce(Spv::Enums::Capability::GeometryStreams);
        context.EndStreamPrimitive(context.ConstantU32(static_cast<std::uint32_t>(operation.Index())));
    }
    return OperationResult::Invalid();
}

// Opens the interlocked section. GenerateFSIEnd tests the same condition, so begin and end are
// either both emitted or both left out.
OperationResult Instructions::GenerateFSIBegin(CodeGenContext& context, AstOperation&) {
    if (context.UsesFragmentInterlock()) {
        context.BeginInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

OperationResult Instructions::GenerateFSIEnd(CodeGenContext& context, AstOperation&) {
    if (context.UsesFragmentInterlock()) {
        context.EndInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

// Orders the same kinds of memory as GenerateMemoryBarrier, but only between invocations of one
// workgroup. It makes nobody wait, unlike GenerateBarrier.
OperationResult Instructions::GenerateGroupMemoryBarrier(CodeGenContext& context, AstOperation&) {
    // In turn, as for the control barrier: the constants are declared in the order asked for.
    Spv::Instruction* semantics = context.ConstantSemantics(MemoryBarrierSemantics());
    context.MemoryBarrier(context.ConstantScope(Scope::Workgroup), semantics);
    return OperationResult::Invalid();
}

// Leaves the nearest enclosing loop, even from inside nested conditionals. The branch terminates
// the current SPIR-V block.
OperationResult Instructions::GenerateLoopBreak(CodeGenContext& context, AstOperation& operation) {
    AstBlock* loop = FindInnermostLoop(context, operation);
    // Where the loop's parent resumes after the loop: its next label.
    CodeGenContext::BlockState& parentState = context.GetBlockStateLazy(loop->Parent());
    // The label is requested by number from the parent's state: if EntryCount is 2, label 2 is the
    // target.
    context.Branch(parentState.GetLabel(context, parentState.EntryCount));
    return OperationResult::Invalid();
}

// Jumps to the loop's continue target. The loop's entry in LoopTargets must be made before its
// body is generated, or the lookup throws.
OperationResult Instructions::GenerateLoopContinue(CodeGenContext& context, AstOperation& operation) {
    AstBlock* loop = FindInnermostLoop(context, operation);
    auto found = context.LoopTargets.find(loop);
    if (found == context.LoopTargets.end()) {
        throw Common::KeyNotFoundException("The given key 'AstBlock' was not present in the dictionary.");
    }
    context.Branch(found->second.Continue);
    return OperationResult::Invalid();
}

// Device scope reaches beyond the workgroup, so writes to buffers and images are also ordered for
// invocations of other groups.
OperationResult Instructions::GenerateMemoryBarrier(CodeGenContext& context, AstOperation&) {
    // In turn, as for the control barrier: the constants are declared in the order asked for.
    Spv::Instruction* semantics = context.ConstantSemantics(MemoryBarrierSemantics());
    context.MemoryBarrier(context.ConstantScope(Scope::Device), semantics);
    return OperationResult::Invalid();
}

OperationResult Instructions::GenerateReturn(CodeGenContext& context, AstOperation& operation) {
    // Set for any return, including one inside a conditional, since some invocations may then skip
    // what follows. GenerateBarrier stops treating later top-level barriers as reached by all.
    context.MayHaveReturned = true;
    if (operation.SourcesCount() == 0) {
        context.Return();
    } else {
        AggregateType returnType = context.CurrentFunction->ReturnType();
        // Fetched in the function's declared return type, because SPIR-V demands that the returned
        // value match it exactly.
        Instruction* value = context.Get(returnType, operation.GetSource(0));
        context.ReturnValue(value);
    }
    return OperationResult::Invalid();
}

// Source 1 is the absolute lane to read. The siblings treat it differently: in lane 5 with a
// source of 2, this reads lane 2, Down reads lane 7, Up reads lane 3 and Xor reads lane 7.
OperationResult Instructions::GenerateShuffle(CodeGenContext& context, AstOperation& operation) {
    return EmitShuffle(context, operation, &Spv::Module::GroupNonUniformShuffle);
}

OperationResult Instructions::GenerateShuffleDown(CodeGenContext& context, AstOperation& operation) {
    // The relative shuffles have a capability of their own, which a Vulkan validator demands.
    context.AddCapabilityOnce(Spv::Enums::Capability::GroupNonUniformShuffleRelative);
    return EmitShuffle(context, operation, &Spv::Module::GroupNonUniformShuffleDown);
}

OperationResult Instructions::GenerateShuffleUp(CodeGenContext& context, AstOperation& operation) {
    context.AddCapabilityOnce(Spv::Enums::Capability::GroupNonUniformShuffleRelative);
    return EmitShuffle(context, operation, &Spv::Module::GroupNonUniformShuffleUp);
}

OperationResult Instructions::GenerateShuffleXor(CodeGenContext& context, AstOperation& operation) {
    return EmitShuffle(context, operation, &Spv::Module::GroupNonUniformShuffleXor);
}

// Adds x and y with signs chosen per lane of a 2x2 quad. The mask packs four 2-bit codes; each
// lane extracts its own, looks up a factor for x and one for y, and computes x * xFactor + y *
// yFactor without branching.
OperationResult Instructions::GenerateSwizzleAdd(CodeGenContext& context, AstOperation& operation) {
    Instruction* x = context.Get(AggregateType::FP32, operation.GetSource(0));
    Instruction* y = context.Get(AggregateType::FP32, operation.GetSource(1));
    Instruction* mask = context.Get(AggregateType::U32, operation.GetSource(2));

    Instruction* floatType = context.TypeFP32();
    Instruction* vec4Type = context.GetType(AggregateType::FP32 | AggregateType::Vector4);
    Instruction* one = context.ConstantFP32(1.0f);
    Instruction* minusOne = context.ConstantFP32(-1.0f);
    Instruction* zero = context.ConstantFP32(0.0f);
    // Per 2-bit code: 0 gives x + y, 1 gives y - x, 2 gives x - y, 3 gives y.
    Instruction* xFactors = context.ConstantComposite(vec4Type, {one, minusOne, one, zero});
    Instruction* yFactors = context.ConstantComposite(vec4Type, {one, one, minusOne, one});

    Instruction* lane = GetScalarInput(context, IR::IoVariable::SubgroupLaneId);
    Instruction* uintType = context.TypeU32();
    Instruction* three = context.ConstantU32(3);
    // The low two bits give the place within the quad, as four consecutive lanes form one: lane 6
    // is at place 2.
    Instruction* laneInQuad = context.BitwiseAnd(uintType, lane, three);
    // Lane 0 (upper left) takes its code from mask bits 7..6, lane 3 (lower right) from bits
    // 1..0: the order in which a shuffled neighbour minus the value is +d/dx for mask 0x99.
    Instruction* mirrored = context.BitwiseXor(uintType, laneInQuad, three);
    // Doubling turns the place into a bit offset, as codes are two bits wide. With mask 0x99, lane
    // 0 shifts by 6 and gets code 2 (x - y), while lane 1 shifts by 4 and gets code 1 (y - x).
    Instruction* shift = context.ShiftLeftLogical(uintType, mirrored, context.ConstantU32(1));
    Instruction* shifted = context.ShiftRightLogical(uintType, mask, shift);
    // Masking drops the codes of the other lanes and keeps the index within 0 to 3, which the
    // dynamic extracts below need for four-component vectors.
    Instruction* code = context.BitwiseAnd(uintType, shifted, three);

    Instruction* xFactor = context.VectorExtractDynamic(floatType, xFactors, code);
    Instruction* yFactor = context.VectorExtractDynamic(floatType, yFactors, code);
    Instruction* xProduct = context.FMul(floatType, x, xFactor);
    Instruction* yProduct = context.FMul(floatType, y, yFactor);
    return OperationResult(AggregateType::FP32, context.FAdd(floatType, xProduct, yProduct));
}

OperationResult Instructions::GenerateVoteAll(CodeGenContext& context, AstOperation& operation) {
    return EmitVote(context, operation, &Spv::Module::GroupNonUniformAll);
}

// The source is read as Bool, so this is also true when the predicate is false in all the active
// invocations; GenerateVoteAll is false then.
OperationResult Instructions::GenerateVoteAllEqual(CodeGenContext& context, AstOperation& operation) {
    return EmitVote(context, operation, &Spv::Module::GroupNonUniformAllEqual);
}

OperationResult Instructions::GenerateVoteAny(CodeGenContext& context, AstOperation& operation) {
    return EmitVote(context, operation, &Spv::Module::GroupNonUniformAny);
}

} // namespace Shader::CodeGen::Spirv
