/*
 * Turns the loads, stores, atomics and input interpolations of the syntax tree into SPIR-V memory
 * instructions. GetStoragePointer is the centre: it reads the leading sources as an address, finds
 * the declared variable, and returns a pointer with the scalar element type. The generators then
 * read their value operands from the end of the source list, typed by that element type, so the
 * pointer has to be made first. Loads of one constant buffer vector may also be scaled for shadow
 * filtering, and the 64-bit compare-and-swap builds its own pointer into a separate view.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Shader::CodeGen::Spirv {

using IR::IoVariable;
using IR::StorageKind;
using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;
namespace E = Spv::Enums;

namespace {

// Member 10 of the support buffer, "shadow_spread".
constexpr std::int32_t ShadowSpreadMember = 10;
// Vector 56 of a constant buffer's data, whose x and y the renderer wants scaled.
constexpr std::int32_t ShadowSpreadVector = 56;
// Texture2D | Array | Shadow under a mask that leaves out the multisample bit.
constexpr std::int32_t ShadowArrayMask = 0x5FF;
// Compared after masking: 0x703 & 0x5FF gives 0x503 and matches as well, so a texture with bit
// 0x200 set counts like one without it.
constexpr std::int32_t ShadowArrayType = 0x503;

// Returns null for a missing node, for a node that is not an operand and for an operand that is
// not constant, so callers need a single null test.
AstOperand* AsConstant(StructuredIr::IAstNode* node) {
    AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    return operand != nullptr && operand->Type() == IR::OperandType::Constant ? operand : nullptr;
}

// Sources that select a variable or a member are never computed: the declarations only exist
// for constant ones.
AstOperand* RequireConstant(const AstOperation& operation, std::int32_t index, const char* ordinal) {
    // Throws while the module is generated, naming the source by ordinal, the instruction and the
    // storage kind; on return the operand is not null.
    AstOperand* operand = AsConstant(operation.GetSource(index));
    if (operand == nullptr) {
        throw Common::InvalidOperationException(std::string(ordinal) + " input of " + IR::ToString(operation.Inst()) +
                                                " with " + IR::ToString(operation.StorageKind()) +
                                                " storage must be a constant operand.");
    }
    return operand;
}

// True when the last source is a value and not part of the address, so that GetStoragePointer can
// leave it out of the index count.
bool WritesValue(IR::Instruction inst) {
    return inst == IR::Instruction::Store || IR::InstructionExtensions::IsAtomic(inst);
}

bool IsPerVertexBlockMember(IoVariable ioVariable) {
    return ioVariable == IoVariable::ClipDistance || ioVariable == IoVariable::PointSize ||
           ioVariable == IoVariable::Position;
}

// The indices of one access chain: a handful at most for every storage, so they stay on the stack
// unless a program indexes unusually deep.
class IndexList {
public:
    // The first six indices stay in the array. The seventh finds count_ equal to 6, copies those
    // six into the vector and appends itself; from the eighth on only the vector grows, so it
    // always holds the complete list in order.
    void Add(Instruction* index) {
        if (count_ < inline_.size()) {
            inline_[count_] = index;
        } else {
            if (count_ == inline_.size()) {
                spill_.assign(inline_.begin(), inline_.end());
            }
            spill_.push_back(index);
        }
        count_++;
    }

    // The span points into this object, so it must be used before the next Add and while the list
    // is alive.
    std::span<Instruction* const> View() const {
        return count_ <= inline_.size() ? std::span<Instruction* const>(inline_.data(), count_)
                                        : std::span<Instruction* const>(spill_);
    }

private:
    // Value-initialised to null; only the first count_ entries belong to the list.
    std::array<Instruction*, 6> inline_{};
    std::vector<Instruction*> spill_;
    std::size_t count_ = 0;
};

// The index comes from a constant in the shader program, so it is checked. The sign is tested
// first, because a negative value cast to size_t would turn into a huge one.
template <typename T> const T& At(const std::vector<T>& items, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
        throw Common::IndexOutOfRangeException();
    }
    return items[static_cast<std::size_t>(index)];
}

} // namespace

// The sources are read as selectors, then address indices, then values. srcIndex marks the first
// index, inputsCount says how many there are, and elemType is returned to type the values. A
// constant buffer load with sources binding, field, vector and component has srcIndex 1 and
// inputsCount 3, so field, vector and component form the access chain.
Instruction* Instructions::GetStoragePointer(CodeGenContext& context, AstOperation& operation,
                                             AggregateType& elemType) {
    const StructuredIr::ShaderProperties& properties = context.Properties();
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    StorageKind storageKind = operation.StorageKind();

    // The resulting pointer type has to carry the same storage class as the variable it starts
    // from, so each case sets the class and the base together.
    E::StorageClass storageClass;
    Instruction* baseObj;
    std::int32_t srcIndex = 0;
    std::optional<IoVariable> perVertexBuiltIn;

    switch (storageKind) {
    case StorageKind::ConstantBuffer:
    case StorageKind::StorageBuffer: {
        AstOperand* bindingIndex = RequireConstant(operation, 0, "First");
        AstOperand* fieldIndex = RequireConstant(operation, 1, "Second");
        bool isCbuf = storageKind == StorageKind::ConstantBuffer;
        const StructuredIr::BufferDefinition& buffer = CodeGenContext::Lookup(
            isCbuf ? properties.ConstantBuffers() : properties.StorageBuffers(), bindingIndex->Value());
        const StructuredIr::StructureField& field = At(buffer.Type.Fields(), fieldIndex->Value());
        // The mask strips the vector and array parts, since access goes down to one scalar at a
        // time.
        elemType = field.Type & AggregateType::ElementTypeMask;
        storageClass = E::StorageClass::Uniform;
        baseObj =
            CodeGenContext::Lookup(isCbuf ? context.ConstantBuffers : context.StorageBuffers, bindingIndex->Value());
        // Only the binding is consumed. The field index was read above to find the type, but it
        // stays in the chain because it also selects the member of the buffer's struct.
        srcIndex = 1;
        break;
    }
    case StorageKind::LocalMemory:
    case StorageKind::SharedMemory: {
        AstOperand* memoryId = RequireConstant(operation, 0, "First");
        bool isShared = storageKind == StorageKind::SharedMemory;
        const StructuredIr::MemoryDefinition& memory = CodeGenContext::Lookup(
            isShared ? properties.SharedMemories() : properties.LocalMemories(), memoryId->Value());
        elemType = memory.Type & AggregateType::ElementTypeMask;
        // Shared memory is visible to the whole workgroup, local memory to one invocation. The
        // remaining sources index straight into the array, with no member in between.
        storageClass = isShared ? E::StorageClass::Workgroup : E::StorageClass::Private;
        baseObj = CodeGenContext::Lookup(isShared ? context.SharedMemories : context.LocalMemories, memoryId->Value());
        srcIndex = 1;
        break;
    }
    case StorageKind::Input:
    case StorageKind::InputPerPatch:
    case StorageKind::Output:
    case StorageKind::OutputPerPatch: {
        AstOperand* varId = RequireConstant(operation, 0, "First");
        IoVariable ioVariable = static_cast<IoVariable>(varId->Value());
        bool isOutput = storageKind == StorageKind::Output || storageKind == StorageKind::OutputPerPatch;
        bool isPerPatch = storageKind == StorageKind::InputPerPatch || storageKind == StorageKind::OutputPerPatch;
        std::int32_t location = 0;
        std::int32_t component = 0;
        srcIndex = 1;

        // For these variables each location is declared as a variable of its own. The location
        // therefore becomes part of the lookup key and is skipped in the chain.
        if (definitions.HasPerLocationInputOrOutput(ioVariable, isOutput, isPerPatch)) {
            location = RequireConstant(operation, 1, "Second")->Value();
            srcIndex = 2;

            // A captured output written one component at a time is declared per component.
            if (operation.SourcesCount() > 2) {
                AstOperand* elemIndex = AsConstant(operation.GetSource(2));
                // With location 3 and element 1 captured alone, the key becomes location 3,
                // component 1, and srcIndex moves to 3: the variable is already the single
                // component, so indexing it again would be wrong. In other cases the element stays
                // in the chain.
                if (elemIndex != nullptr && ioVariable == IoVariable::UserDefined &&
                    definitions.HasTransformFeedbackOutputs(isOutput) &&
                    definitions.GetTransformFeedbackOutputComponents(location, elemIndex->Value()) == 1) {
                    component = elemIndex->Value();
                    srcIndex = 3;
                }
            }
        }

        // User-defined variables and colour outputs take their type from the shader's definitions,
        // by location; the remaining ones have a fixed type from the built-in table.
        if (ioVariable == IoVariable::UserDefined) {
            elemType = definitions.GetUserDefinedType(location, isOutput, isPerPatch);
        } else if (ioVariable == IoVariable::FragmentOutputColor) {
            elemType = definitions.GetFragmentOutputColorType(location);
        } else {
            elemType = IoMap::GetSpirvBuiltIn(ioVariable).Type;
        }
        elemType = elemType & AggregateType::ElementTypeMask;

        // These three are members of the per-vertex block, declared under Position. A fragment
        // shader has no such block: its clip distances are an input of their own.
        IoVariable keyVariable = ioVariable;
        if (IsPerVertexBlockMember(ioVariable) && definitions.Stage() != ShaderStage::Fragment) {
            perVertexBuiltIn = ioVariable;
            keyVariable = IoVariable::Position;
        }

        storageClass = isOutput ? E::StorageClass::Output : E::StorageClass::Input;
        // The key has to equal the one used at declaration, including a zero location and
        // component for variables that have none, or the lookup finds nothing.
        StructuredIr::IoDefinition ioDefinition(storageKind, keyVariable, location, component);
        CodeGenContext::IoMapType& map = isPerPatch ? (isOutput ? context.OutputsPerPatch : context.InputsPerPatch)
                                                    : (isOutput ? context.Outputs : context.Inputs);
        baseObj = CodeGenContext::Lookup(map, ioDefinition);
        break;
    }
    default:
        throw Common::InvalidOperationException("Invalid storage kind " + IR::ToString(storageKind) + ".");
    }

    // Counts the sources left for the address. A store to shared memory with sources id, offset
    // and value gives 3 - 1 = 2, and taking off the value leaves one index.
    std::int32_t inputsCount = operation.SourcesCount() - srcIndex;
    if (WritesValue(operation.Inst())) {
        inputsCount--;
    }

    if (perVertexBuiltIn.has_value()) {
        bool isArrayed = IoMap::IsPerVertexArrayBuiltIn(storageKind, definitions.Stage());
        // An arrayed block needs at least the vertex index.
        if (inputsCount < (isArrayed ? 1 : 0)) {
            throw Common::IndexOutOfRangeException();
        }
        // The member's position within the block stands in for the variable id, which named the
        // member and not a variable.
        std::int32_t fieldIndex = IoMap::GetPerVertexStructFieldIndex(*perVertexBuiltIn);
        IndexList indexes;
        std::int32_t next = srcIndex;
        if (isArrayed) {
            // The block is an array over the primitive's vertices: vertex first, then member.
            Instruction* vertex = context.Get(AggregateType::S32, operation.GetSource(next++));
            indexes.Add(vertex);
        }
        // A struct member can only be selected by a constant in an access chain, while the vertex
        // index before it may be computed. Loading a component of Position from an arrayed block
        // thus gives the chain vertex, member, component.
        indexes.Add(context.ConstantS32(fieldIndex));
        // The bound leaves out a stored value at the end. next already stands past the vertex if
        // there was one, so that source is not added twice.
        for (; next < srcIndex + inputsCount; next++) {
            Instruction* index = context.Get(AggregateType::S32, operation.GetSource(next));
            indexes.Add(index);
        }
        Instruction* pointerType = context.TypePointer(storageClass, context.GetType(elemType));
        return context.AccessChain(pointerType, baseObj, indexes.View());
    }

    // Two value sources end a compare-and-swap, the comparator and the new value, so one more is
    // taken off than for other atomics.
    if (operation.Inst() == IR::Instruction::AtomicCompareAndSwap) {
        inputsCount--;
    }
    if (operation.Inst() == IR::Instruction::InterpolateAtOffset) {
        // The offset's x and y follow the address.
        inputsCount -= 2;
    }
    if (inputsCount < 0) {
        // Fewer sources than the value sources alone need.
        throw Common::IndexOutOfRangeException();
    }
    // Nothing left to index means that the variable itself is the scalar, and its own pointer is
    // the answer.
    if (inputsCount == 0) {
        return baseObj;
    }

    IndexList indexes;
    for (std::int32_t i = 0; i < inputsCount; i++) {
        // Indices are read as S32 whatever type the source has, and may be computed at run time.
        Instruction* index = context.Get(AggregateType::S32, operation.GetSource(srcIndex + i));
        indexes.Add(index);
    }
    Instruction* pointerType = context.TypePointer(storageClass, context.GetType(elemType));
    return context.AccessChain(pointerType, baseObj, indexes.View());
}

// Shared body of load and store. A load returns the scalar element type; a store returns no value.
OperationResult Instructions::GenerateLoadOrStore(CodeGenContext& context, AstOperation& operation, bool isStore) {
    AggregateType elemType = AggregateType::Invalid;
    Instruction* pointer = GetStoragePointer(context, operation, elemType);

    if (isStore) {
        // The value is the last source. It is read with the storage's element type, because SPIR-V
        // demands that the stored value match what the pointer points to.
        Instruction* value = context.Get(elemType, operation.GetSource(operation.SourcesCount() - 1));
        context.Store(pointer, value);
        return OperationResult::Invalid();
    }
    return OperationResult(elemType, context.Load(context.GetType(elemType), pointer));
}

// Performs an ordinary load and then, for the shadow spread vector alone, multiplies the result by
// a factor from the support buffer. The type is tested first, so an integer view of the same data
// is returned unscaled.
OperationResult Instructions::GenerateLoad(CodeGenContext& context, AstOperation& operation) {
    OperationResult result = GenerateLoadOrStore(context, operation, false);
    if (result.Type != AggregateType::FP32 || !IsShadowSpread(context, operation)) {
        return result;
    }

    Instruction* floatType = context.TypeFP32();
    Instruction* vec4Type = context.GetType(AggregateType::FP32 | AggregateType::Vector4);
    Instruction* pointerType = context.TypePointer(E::StorageClass::Uniform, vec4Type);
    // The support buffer is the constant buffer at binding 0. The lookup relies on its having been
    // declared before any function body is generated.
    Instruction* supportBuffer = CodeGenContext::Lookup(context.ConstantBuffers, 0);
    Instruction* spreadPointer =
        context.AccessChain(pointerType, supportBuffer, context.ConstantS32(ShadowSpreadMember));
    Instruction* spread = context.Load(vec4Type, spreadPointer);
    // Both scaled components, x and y, are multiplied by this one factor, component 0 of the
    // member.
    Instruction* scale = context.CompositeExtract(floatType, spread, {LiteralInteger::FromInt32(0)});
    return OperationResult(AggregateType::FP32, context.FMul(floatType, result.Value, scale));
}

OperationResult Instructions::GenerateStore(CodeGenContext& context, AstOperation& operation) {
    return GenerateLoadOrStore(context, operation, true);
}

namespace {

// GLSL.std.450 InterpolateAtCentroid and InterpolateAtOffset.
constexpr std::int32_t GlslInterpolateAtCentroid = 76;
constexpr std::int32_t GlslInterpolateAtOffset = 78;

// Interpolates one scalar input at another position in the pixel. The extended instructions take a
// pointer to the input and not a loaded value, since loading would already have fixed the
// interpolation; hence the restriction to Input storage.
OperationResult GenerateInterpolate(CodeGenContext& context, AstOperation& operation, std::int32_t function) {
    if (operation.StorageKind() != StorageKind::Input) {
        throw Common::InvalidOperationException("Only inputs can be interpolated, not " +
                                                IR::ToString(operation.StorageKind()) + ".");
    }
    AggregateType elemType = AggregateType::Invalid;
    Instruction* pointer = Instructions::GetStoragePointer(context, operation, elemType);
    // Integer inputs are flat and cannot be interpolated. The type is known only after
    // GetStoragePointer has set it.
    if (elemType != AggregateType::FP32) {
        throw Common::InvalidOperationException("Only floating-point inputs can be interpolated.");
    }
    Instruction* floatType = context.TypeFP32();
    Instruction* set = context.AddExtInstImport("GLSL.std.450");
    Spv::LiteralInteger number = LiteralInteger::FromInt32(function);
    // Both functions need this capability in the module, and the call may repeat for every
    // interpolated input, so it is added once.
    context.AddCapabilityOnce(Spv::Enums::Capability::InterpolationFunction);
    if (function == GlslInterpolateAtCentroid) {
        return OperationResult(AggregateType::FP32, context.ExtInst(floatType, set, number, {pointer}));
    }
    const std::int32_t count = operation.SourcesCount();
    // GetStoragePointer has left these last two sources out of the address for this instruction.
    Instruction* x = context.Get(AggregateType::FP32, operation.GetSource(count - 2));
    Instruction* y = context.Get(AggregateType::FP32, operation.GetSource(count - 1));
    Instruction* vec2Type = context.GetType(AggregateType::FP32 | AggregateType::Vector2);
    Instruction* offset = context.CompositeConstruct(vec2Type, {x, y});
    return OperationResult(AggregateType::FP32, context.ExtInst(floatType, set, number, {pointer, offset}));
}

} // namespace

OperationResult Instructions::GenerateInterpolateAtCentroid(CodeGenContext& context, AstOperation& operation) {
    return GenerateInterpolate(context, operation, GlslInterpolateAtCentroid);
}

OperationResult Instructions::GenerateInterpolateAtOffset(CodeGenContext& context, AstOperation& operation) {
    return GenerateInterpolate(context, operation, GlslInterpolateAtOffset);
}

// True only for a fragment shader's load of x or y of the spread vector, in a program that also
// declares a two-dimensional shadow array texture. Everything must be known at generation time: a
// computed index gives false, so such a load stays unscaled.
bool Instructions::IsShadowSpread(CodeGenContext& context, AstOperation& operation) {
    if (context.Definitions().Stage() != ShaderStage::Fragment) {
        return false;
    }
    if (operation.StorageKind() != StorageKind::ConstantBuffer) {
        return false;
    }
    // Exactly binding, field, vector and component; any other shape does not address a single
    // float of a vector array.
    if (operation.SourcesCount() != 4) {
        return false;
    }
    AstOperand* binding = AsConstant(operation.GetSource(0));
    AstOperand* field = AsConstant(operation.GetSource(1));
    AstOperand* vector = AsConstant(operation.GetSource(2));
    AstOperand* component = AsConstant(operation.GetSource(3));
    if (binding == nullptr || field == nullptr || vector == nullptr || component == nullptr) {
        return false;
    }
    // Components 0 and 1 pass, while z and w of the same vector are left as they are.
    if (field->Value() != 0 || vector->Value() != ShadowSpreadVector || component->Value() >= 2) {
        return false;
    }

    const StructuredIr::BufferDefinition* buffer = context.Properties().ConstantBuffers().find(binding->Value());
    // The fragment stage's constant buffer of slot 4 is never scaled.
    if (buffer == nullptr || buffer->Name == "fp_c4") {
        return false;
    }

    // One matching texture anywhere in the program is enough; it need not be related to this load.
    for (const auto& [key, texture] : context.Properties().Textures()) {
        if ((static_cast<std::int32_t>(texture.Type) & ShadowArrayMask) == ShadowArrayType) {
            return true;
        }
    }
    return false;
}

// Common body of the atomics with a single operand. Callers choose the instruction through a
// pointer to a context method, and the result is the value memory held before the operation.
OperationResult Instructions::GenerateAtomicMemoryBinary(CodeGenContext& context, AstOperation& operation,
                                                         SpirvDelegates::Atomic emitU) {
    AggregateType elemType = AggregateType::Invalid;
    Instruction* pointer = GetStoragePointer(context, operation, elemType);
    Instruction* value = context.Get(elemType, operation.GetSource(operation.SourcesCount() - 1));
    // Atomics run at device scope with no ordering of their own; barriers order memory.
    Instruction* one = context.ConstantScope(E::Scope::Device);
    Instruction* zero = context.ConstantSemantics(E::MemorySemanticsMask::MaskNone);
    Instruction* result = (context.*emitU)(context.GetType(elemType), pointer, one, zero, value);
    return OperationResult(elemType, result);
}

// Sources end with the comparator and then the new value, both of the storage's element type. The
// result is the old value, so the swap took place exactly when it equals the comparator.
OperationResult Instructions::GenerateAtomicMemoryCas(CodeGenContext& context, AstOperation& operation) {
    AggregateType elemType = AggregateType::Invalid;
    Instruction* pointer = GetStoragePointer(context, operation, elemType);
    Instruction* comparator = context.Get(elemType, operation.GetSource(operation.SourcesCount() - 2));
    Instruction* value = context.Get(elemType, operation.GetSource(operation.SourcesCount() - 1));
    Instruction* one = context.ConstantScope(E::Scope::Device);
    Instruction* zero = context.ConstantSemantics(E::MemorySemanticsMask::MaskNone);
    // SPIR-V takes the new value ahead of the comparator, the reverse of the source order. The two
    // zeros are the memory semantics for the equal and the unequal outcome.
    Instruction* result =
        context.AtomicCompareExchange(context.GetType(elemType), pointer, one, zero, zero, value, comparator);
    return OperationResult(elemType, result);
}

// Integer addition wraps around on overflow, for signed and unsigned storage alike.
OperationResult Instructions::GenerateAtomicAdd(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicIAdd);
}

OperationResult Instructions::GenerateAtomicAnd(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicAnd);
}

// The operation's index carries the width, so it is tested together with the instruction before
// the 32-bit form is taken.
OperationResult Instructions::GenerateAtomicCompareAndSwap(CodeGenContext& context, AstOperation& operation) {
    if (IR::InstructionExtensions::IsCompareAndSwap64(operation.Inst(), operation.Index())) {
        return GenerateAtomicCompareAndSwap64(context, operation);
    }
    return GenerateAtomicMemoryCas(context, operation);
}

// Sources: binding, field, word offset of the low word, then the compare and new values as low
// and high words. The swap goes through the buffer's 64-bit view, whose element holds the word
// pair at an even word offset; the old value comes back as the two words.
OperationResult Instructions::GenerateAtomicCompareAndSwap64(CodeGenContext& context, AstOperation& operation) {
    // Seven sources are one binding, one field, one offset and two words each for the comparator
    // and the new value. The fixed count is what makes the constant positions below valid.
    if (operation.StorageKind() != StorageKind::StorageBuffer || operation.SourcesCount() != 7) {
        throw Common::InvalidOperationException("A 64-bit compare-and-swap needs a storage buffer element.");
    }
    AstOperand* binding = RequireConstant(operation, 0, "First");
    // Keyed by the same binding as the 32-bit buffer, but found in its own map, as the element
    // type differs.
    Instruction* view = CodeGenContext::Lookup(context.StorageBuffers64, binding->Value());

    Instruction* u32 = context.GetType(AggregateType::U32);
    Instruction* u64 = context.TypeInt(LiteralInteger::FromInt32(64), LiteralInteger::FromInt32(0));
    Instruction* pair = context.GetType(AggregateType::U32 | AggregateType::Vector2);
    Instruction* wordOffset = context.Get(AggregateType::U32, operation.GetSource(2));
    // Two words make one 64-bit element, so the offset is halved: word offset 6 gives element 3,
    // which covers words 6 and 7. The shift drops the lowest bit of the offset.
    Instruction* element = context.ShiftRightLogical(u32, wordOffset, context.ConstantU32(1));
    Instruction* pointerType = context.TypePointer(E::StorageClass::Uniform, u64);
    // The constant 0 picks the first member of the view's struct, the array, and element then
    // indexes it.
    Instruction* pointer = context.AccessChain(pointerType, view, {context.ConstantS32(0), element});

    // Joins two words into one 64-bit value. A bitcast puts the first vector component in the low
    // bits, so low 1 and high 2 give 0x0000000200000001; the order must match the way the words
    // lie in the buffer.
    auto wide = [&](std::int32_t first) {
        Instruction* low = context.Get(AggregateType::U32, operation.GetSource(first));
        Instruction* high = context.Get(AggregateType::U32, operation.GetSource(first + 1));
        Instruction* words = context.CompositeConstruct(pair, {low, high});
        return context.Bitcast(u64, words);
    };
    Instruction* comparator = wide(3);
    Instruction* value = wide(5);
    Instruction* one = context.ConstantScope(E::Scope::Device);
    Instruction* zero = context.ConstantSemantics(E::MemorySemanticsMask::MaskNone);
    Instruction* old = context.AtomicCompareExchange(u64, pointer, one, zero, zero, value, comparator);
    // The inverse cast returns the old value as a pair with the low word first, the same order as
    // the sources.
    return OperationResult(AggregateType::U32 | AggregateType::Vector2, context.Bitcast(pair, old));
}

// The signed forms keep the storage's element type for value and result; only the comparison
// the instruction makes is signed.
OperationResult Instructions::GenerateAtomicMinS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicSMin);
}

// Takes the unsigned comparison: of 1 and 0xFFFFFFFF it keeps 1, where the signed form keeps
// 0xFFFFFFFF, which is -1.
OperationResult Instructions::GenerateAtomicMinU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicUMin);
}

OperationResult Instructions::GenerateAtomicMaxS32(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicSMax);
}

OperationResult Instructions::GenerateAtomicMaxU32(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicUMax);
}

OperationResult Instructions::GenerateAtomicOr(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicOr);
}

// Stores the operand unconditionally and returns what was there before, in one indivisible step.
OperationResult Instructions::GenerateAtomicSwap(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicExchange);
}

OperationResult Instructions::GenerateAtomicXor(CodeGenContext& context, AstOperation& operation) {
    return GenerateAtomicMemoryBinary(context, operation, context.Delegates().AtomicXor);
}

} // namespace Shader::CodeGen::Spirv
