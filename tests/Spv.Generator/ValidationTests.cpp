/*
 * Assembles whole shaders with Module, one compute, one fragment and a vertex shader in four
 * variants, and hands the bytes to the validator from TestKit, so instructions are judged in
 * context rather than word by word. The tests follow one pattern: types and constants, global
 * variables with their decorations, function bodies, then the entry point and Generate. Between
 * AddFunction and FunctionEnd the order of calls shapes the body, with AddLabel starting a new
 * block.
 */
#include "Spv.Generator/Module.h"

#include <gtest/gtest.h>

#include "TestKit/CapabilityAudit.h"
#include "TestKit/SpirvValidator.h"

namespace {

using Spv::Instruction;
using Spv::LiteralInteger;
using Spv::Module;
namespace S = Spv::Enums;

// Literal kind is part of type identity, so widths and signs made here match one another, while
// FromUInt32(32) would declare a second type.
LiteralInteger I32(std::int32_t value) {
    return LiteralInteger::FromInt32(value);
}

// A compute shader: adds one to data[gid.x] of a storage buffer in a counted loop, with atomics,
// a barrier and GLSL.std.450 calls along the way.
TEST(ModuleValidation, ComputeModuleIsAccepted) {
    // StorageBuffer belongs to core SPIR-V from version 1.3 on, so no extension has to be added.
    Module m(0x00010300);
    m.AddCapability(S::Capability::Shader);
    m.SetMemoryModel(S::AddressingModel::Logical, S::MemoryModel::GLSL450);

    Instruction* voidType = m.TypeVoid();
    Instruction* mainType = m.TypeFunction(voidType, {});
    Instruction* u32 = m.TypeInt(I32(32), I32(0));
    Instruction* boolType = m.TypeBool();
    Instruction* uvec3 = m.TypeVector(u32, I32(3));
    Instruction* inputPointer = m.TypePointer(S::StorageClass::Input, uvec3);
    Instruction* runtimeArray = m.TypeRuntimeArray(u32);
    Instruction* block = m.TypeStruct(false, {runtimeArray});
    Instruction* blockPointer = m.TypePointer(S::StorageClass::StorageBuffer, block);
    Instruction* elementPointer = m.TypePointer(S::StorageClass::StorageBuffer, u32);
    Instruction* zero = m.Constant(u32, LiteralInteger::FromUInt32(0));
    Instruction* one = m.Constant(u32, LiteralInteger::FromUInt32(1));
    Instruction* four = m.Constant(u32, LiteralInteger::FromUInt32(4));
    // Same type, kind and value as the constant one, so it shares that constant's id.
    Instruction* device = m.Constant(u32, LiteralInteger::FromUInt32(1));            // Device scope
    Instruction* workgroup = m.Constant(u32, LiteralInteger::FromUInt32(2));         // Workgroup scope
    Instruction* acquireRelease = m.Constant(u32, LiteralInteger::FromUInt32(0x48)); // AcqRel | UniformMemory

    Instruction* gid = m.Variable(inputPointer, S::StorageClass::Input);
    // Adding the variable gives it its id. Without this call Generate would throw, because later
    // instructions refer to the variable.
    m.AddGlobalVariable(gid);
    m.Decorate(gid, S::Decoration::BuiltIn, LiteralInteger::FromEnum(S::BuiltIn::GlobalInvocationId));
    Instruction* buffer = m.Variable(blockPointer, S::StorageClass::StorageBuffer);
    m.AddGlobalVariable(buffer);
    m.Decorate(buffer, S::Decoration::DescriptorSet, I32(0));
    m.Decorate(buffer, S::Decoration::Binding, I32(0));
    m.Decorate(block, S::Decoration::Block);
    // A buffer block needs an explicit layout: the array starts at byte 0, and the stride of 4
    // below is the size of one u32.
    m.MemberDecorate(block, I32(0), S::Decoration::Offset, I32(0));
    m.Decorate(runtimeArray, S::Decoration::ArrayStride, I32(4));
    m.Name(buffer, "data");
    m.MemberName(block, I32(0), "values");

    Instruction* main = m.Function(voidType, S::FunctionControlMask::MaskNone, mainType);
    m.AddFunction(main);
    Instruction* entry = m.Label();
    m.AddLabel(entry);
    Instruction* ids = m.Load(uvec3, gid);
    Instruction* x = m.CompositeExtract(u32, ids, {I32(0)});
    // The first index picks the struct's single member, the runtime array, and x picks the element
    // in it.
    Instruction* element = m.AccessChain(elementPointer, buffer, zero, x);
    // Labels are created before they are placed, so that branches and merges can point forward.
    // These four need their AddLabel calls before Generate, or it throws.
    Instruction* header = m.Label();
    Instruction* body = m.Label();
    Instruction* continueTarget = m.Label();
    Instruction* merge = m.Label();
    m.Branch(header);
    m.AddLabel(header);
    // The loop's next value does not exist yet, so the phi starts with the entry pair alone; the
    // pair for the back edge is added in the continue block. SPIR-V wants phis at the start of
    // their block, hence the place right after the label.
    Instruction* counter = m.Phi(u32, {zero, entry});
    // SPIR-V requires the merge instruction directly before the branch that ends the block.
    m.LoopMerge(merge, continueTarget, S::LoopControlMask::MaskNone);
    m.Branch(body);
    m.AddLabel(body);
    Instruction* value = m.Load(u32, element);
    Instruction* bigger = m.IAdd(u32, value, one);
    // The inner call gives max(1, 4) = 4, so this is min(value + 1, 4). A value of 2 is stored as
    // 3 and one of 7 as 4; the atomic add then raises the element by one more.
    Instruction* limited = m.GlslUMin(u32, bigger, m.GlslUMax(u32, one, four));
    m.Store(element, limited);
    m.AtomicIAdd(u32, element, device, acquireRelease, one);
    m.ControlBarrier(workgroup, workgroup, acquireRelease);
    m.Branch(continueTarget);
    m.AddLabel(continueTarget);
    Instruction* next = m.IAdd(u32, counter, one);
    // Completes the phi with a value and then its parent block, the same order as in the first
    // pair. Leaving either out would make the phi invalid, since the header has two predecessors.
    counter->AddOperand(next);
    counter->AddOperand(continueTarget);
    // Tests the incremented value: next runs through 1, 2, 3 and 4, and the loop ends at 4, so the
    // body runs four times.
    Instruction* more = m.ULessThan(boolType, next, four);
    m.BranchConditional(more, header, merge);
    m.AddLabel(merge);
    m.Return();
    m.FunctionEnd();

    // Before SPIR-V 1.4 the interface lists just Input and Output variables, so gid is named and
    // the storage buffer is not.
    m.AddEntryPoint(S::ExecutionModel::GLCompute, main, "main", {gid});
    m.AddExecutionMode(main, S::ExecutionMode::LocalSize,
                       {LiteralInteger::FromInt32(64), LiteralInteger::FromInt32(1), LiteralInteger::FromInt32(1)});

    std::vector<std::uint8_t> bytes = m.Generate();
    // Comparing text puts the validator's message into the test output on failure.
    EXPECT_EQ(TestKit::SpirvValidator::Validate(bytes), "");
}

// A fragment shader: samples a texture, chooses between two colours in an if/else, clamps through
// a helper function with parameters and writes its output.
TEST(ModuleValidation, FragmentModuleIsAccepted) {
    Module m(0x00010300);
    m.AddCapability(S::Capability::Shader);
    m.SetMemoryModel(S::AddressingModel::Logical, S::MemoryModel::GLSL450);

    Instruction* voidType = m.TypeVoid();
    Instruction* mainType = m.TypeFunction(voidType, {});
    Instruction* f32 = m.TypeFloat(I32(32));
    Instruction* boolType = m.TypeBool();
    Instruction* vec2 = m.TypeVector(f32, I32(2));
    Instruction* vec4 = m.TypeVector(f32, I32(4));
    // The numbers are depth 0, arrayed 0, multisampled 0 and sampled 1. The last one marks the
    // image for use with a sampler, as TypeSampledImage needs.
    Instruction* image = m.TypeImage(f32, S::Dim::Dim2D, I32(0), I32(0), I32(0), I32(1), S::ImageFormat::Unknown);
    Instruction* sampledImage = m.TypeSampledImage(image);
    Instruction* texturePointer = m.TypePointer(S::StorageClass::UniformConstant, sampledImage);
    Instruction* inputPointer = m.TypePointer(S::StorageClass::Input, vec2);
    Instruction* outputPointer = m.TypePointer(S::StorageClass::Output, vec4);
    Instruction* functionPointer = m.TypePointer(S::StorageClass::Function, vec4);
    // Return type first, then the parameters. The helper's FunctionParameter calls and the
    // arguments of the call in main must follow this order.
    Instruction* helperType = m.TypeFunction(vec4, {vec4, f32});
    Instruction* half = m.Constant(f32, LiteralInteger::FromFloat(0.5f));
    Instruction* zero = m.Constant(f32, LiteralInteger::FromFloat(0.0f));
    Instruction* one = m.Constant(f32, LiteralInteger::FromFloat(1.0f));
    Instruction* red = m.ConstantComposite(vec4, {one, zero, zero, one});

    Instruction* coordinates = m.Variable(inputPointer, S::StorageClass::Input);
    m.AddGlobalVariable(coordinates);
    // The output below uses location 0 as well; inputs and outputs are numbered separately, so the
    // two do not clash.
    m.Decorate(coordinates, S::Decoration::Location, I32(0));
    Instruction* colour = m.Variable(outputPointer, S::StorageClass::Output);
    m.AddGlobalVariable(colour);
    m.Decorate(colour, S::Decoration::Location, I32(0));
    Instruction* texture = m.Variable(texturePointer, S::StorageClass::UniformConstant);
    m.AddGlobalVariable(texture);
    m.Decorate(texture, S::Decoration::DescriptorSet, I32(0));
    m.Decorate(texture, S::Decoration::Binding, I32(1));

    // vec4 scale(vec4 v, float s) { return clamp(v * s, 0, 1) per component through fma. }
    Instruction* helper = m.Function(vec4, S::FunctionControlMask::MaskNone, helperType);
    // Both functions are created before either body is built, so main can call the helper although
    // the helper's body comes after it.
    Instruction* main = m.Function(voidType, S::FunctionControlMask::MaskNone, mainType);

    m.AddFunction(main);
    m.AddLabel(m.Label());
    // SPIR-V wants a function's variables at the start of its first block, so this comes before
    // the first load.
    Instruction* result = m.Variable(functionPointer, S::StorageClass::Function);
    m.AddLocalVariable(result);
    Instruction* uv = m.Load(vec2, coordinates);
    // Sampling without an explicit level and DPdx both depend on screen-space derivatives, which
    // the Fragment model provides.
    Instruction* sampled = m.ImageSampleImplicitLod(vec4, m.Load(sampledImage, texture), uv);
    Instruction* u = m.CompositeExtract(f32, uv, {I32(0)});
    Instruction* slope = m.DPdx(f32, u);
    Instruction* thenLabel = m.Label();
    Instruction* elseLabel = m.Label();
    Instruction* mergeLabel = m.Label();
    Instruction* flat = m.FOrdLessThan(boolType, slope, half);
    m.SelectionMerge(mergeLabel, S::SelectionControlMask::MaskNone);
    m.BranchConditional(flat, thenLabel, elseLabel);
    m.AddLabel(thenLabel);
    // Both arms store to the same variable, so the merge block can load the result without a phi.
    m.Store(result, sampled);
    m.Branch(mergeLabel);
    m.AddLabel(elseLabel);
    m.Store(result, red);
    m.Branch(mergeLabel);
    m.AddLabel(mergeLabel);
    Instruction* chosen = m.Load(vec4, result);
    m.Store(colour, m.FunctionCall(vec4, helper, {chosen, half}));
    m.Return();
    m.FunctionEnd();

    m.AddFunction(helper);
    Instruction* v = m.FunctionParameter(vec4);
    Instruction* s = m.FunctionParameter(f32);
    m.AddLabel(m.Label());
    // The helper scales components 0 and 1; component 2 of the result is zero and component 3 is
    // passed on unscaled. With v = (1, 0, 0, 1) and s = 0.5 it returns (0.5, 0, 0, 1).
    Instruction* r = m.CompositeExtract(f32, v, {I32(0)});
    Instruction* g = m.CompositeExtract(f32, v, {I32(1)});
    Instruction* scaledR = m.GlslFClamp(f32, m.GlslFma(f32, r, s, zero), zero, one);
    Instruction* scaledG = m.GlslFClamp(f32, m.FMul(f32, g, s), zero, one);
    // Reverses v, which is given as both sources. Component 0 of the result is therefore v's
    // component 3, the one extracted as alpha below.
    Instruction* swizzled = m.VectorShuffle(vec4, v, v, {I32(3), I32(2), I32(1), I32(0)});
    // The type and the constant go to the module's declarations even though a function is open;
    // inside a function body they would be invalid.
    Instruction* alpha = m.VectorExtractDynamic(f32, swizzled, m.Constant(m.TypeInt(I32(32), I32(0)), I32(0)));
    m.ReturnValue(m.CompositeConstruct(vec4, {scaledR, scaledG, zero, alpha}));
    m.FunctionEnd();

    m.AddEntryPoint(S::ExecutionModel::Fragment, main, "main", {coordinates, colour});
    // SPIR-V requires a fragment entry point to state where its origin lies.
    m.AddExecutionMode(main, S::ExecutionMode::OriginUpperLeft);

    std::vector<std::uint8_t> bytes = m.Generate();
    EXPECT_EQ(TestKit::SpirvValidator::Validate(bytes), "");
}

// A vertex module with the per-vertex output block as the generator declares it (position, point
// size, eight clip distances and one cull distance): a member that is only declared needs no
// capability, one the code writes needs the one the grammar gives it, and a capability that no
// written built-in needs is reported as unused.
TEST(ModuleValidation, TheCapabilityAuditWantsTheCapabilitiesOfTheBuiltInsTheCodeUses) {
    struct Case {
        const char* Name;
        // Controls the store to a clip distance; the struct member is declared in all four cases.
        bool WritesClipDistance;
        bool DeclaresClipDistance;
        std::string Audit;
    };
    const Case cases[] = {
        {"position only", false, false, ""},
        {"a clip distance without its capability", true, false,
         "built-in ClipDistance is used without capability ClipDistance\n"},
        {"a clip distance with its capability", true, true, ""},
        {"the capability without a clip distance", false, true, "capability ClipDistance is declared but not used\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Module m(0x00010300);
        m.AddCapability(S::Capability::Shader);
        if (c.DeclaresClipDistance) {
            m.AddCapability(S::Capability::ClipDistance);
        }
        m.SetMemoryModel(S::AddressingModel::Logical, S::MemoryModel::GLSL450);
        Instruction* voidType = m.TypeVoid();
        Instruction* mainType = m.TypeFunction(voidType, {});
        Instruction* f32 = m.TypeFloat(I32(32));
        Instruction* u32 = m.TypeInt(I32(32), I32(0));
        Instruction* vec4 = m.TypeVector(f32, I32(4));
        Instruction* eight = m.Constant(u32, LiteralInteger::FromUInt32(8));
        Instruction* oneCount = m.Constant(u32, LiteralInteger::FromUInt32(1));
        Instruction* block = m.TypeStruct(false, {vec4, f32, m.TypeArray(f32, eight), m.TypeArray(f32, oneCount)});
        // The position in this array is the member number, so the order has to match the struct
        // above: vec4, float, eight distances, one distance.
        const S::BuiltIn members[] = {S::BuiltIn::Position, S::BuiltIn::PointSize, S::BuiltIn::ClipDistance,
                                      S::BuiltIn::CullDistance};
        for (std::int32_t member = 0; member < 4; member++) {
            m.MemberDecorate(block, I32(member), S::Decoration::BuiltIn, LiteralInteger::FromEnum(members[member]));
        }
        m.Decorate(block, S::Decoration::Block);
        Instruction* perVertex = m.Variable(m.TypePointer(S::StorageClass::Output, block), S::StorageClass::Output);
        m.AddGlobalVariable(perVertex);
        Instruction* s32 = m.TypeInt(I32(32), I32(1));
        Instruction* zero = m.Constant(f32, LiteralInteger::FromFloat(0.0f));

        Instruction* main = m.Function(voidType, S::FunctionControlMask::MaskNone, mainType);
        m.AddFunction(main);
        m.AddLabel(m.Label());
        Instruction* position =
            m.AccessChain(m.TypePointer(S::StorageClass::Output, vec4), perVertex, m.Constant(s32, I32(0)));
        m.Store(position, m.ConstantComposite(vec4, {zero, zero, zero, zero}));
        if (c.WritesClipDistance) {
            // The first 2 selects member 2, ClipDistance, and the second its third element, within
            // the eight declared. Both index constants are equal and share one id.
            Instruction* distance = m.AccessChain(m.TypePointer(S::StorageClass::Output, f32), perVertex,
                                                  m.Constant(s32, I32(2)), m.Constant(s32, I32(2)));
            m.Store(distance, zero);
        }
        m.Return();
        m.FunctionEnd();
        m.AddEntryPoint(S::ExecutionModel::Vertex, main, "main", {perVertex});

        const std::vector<std::uint8_t> bytes = m.Generate();
        // Unused findings come before missing ones, and a case yields one finding at most. The
        // validator must return the very same text, so its answer has to include the audit and
        // nothing besides.
        EXPECT_EQ(TestKit::CapabilityAudit::Unused(bytes) + TestKit::CapabilityAudit::Missing(bytes), c.Audit);
        EXPECT_EQ(TestKit::SpirvValidator::Validate(bytes), c.Audit);
    }
}

} // namespace
