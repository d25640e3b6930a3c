/*
 * Turns structured IR nodes into SPIR-V instructions inside the module being built, and keeps the
 * per-function and per-block state the generation needs. Get and GetWithType lead from a node to a
 * value: operations go to Instructions::Generate, operands to a constant, a load or a zero, and in
 * Get the result is brought to the requested type. GetType and TypePointer cache what they build,
 * and the constant helpers lean on GetType. StartFunction has to run before a function's locals
 * and arguments are registered, because it empties both maps, and EnterBlock before a block's
 * instructions are emitted.
 */
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

#include "Common/EnumFlags.h"
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/IAstNode.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"

#include <algorithm>
#include <bit>

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::LiteralInteger;
using StructuredIr::AstOperand;
using Translation::AggregateType;

namespace {

// SPIR-V 1.3.
constexpr std::uint32_t SpirvVersion = 0x10300;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\".";
}

} // namespace

// Returns the label for the given entry of the block, creating labels up to that index on demand.
// Asking for index 2 on a fresh state makes labels 0, 1 and 2, so a branch can name a label before
// the block is entered.
Instruction* CodeGenContext::BlockState::GetLabel(CodeGenContext& context, std::int32_t index) {
    if (index < 0) {
        throw Common::IndexOutOfRangeException();
    }
    for (; labelCount_ <= index; labelCount_++) {
        Instruction* label = context.Label();
        // labelCount_ spans both containers: firstLabels_ fills first and the rest spill into
        // moreLabels_, which is why the lookup below subtracts the size of the former.
        if (static_cast<std::size_t>(labelCount_) < firstLabels_.size()) {
            firstLabels_[static_cast<std::size_t>(labelCount_)] = label;
        } else {
            moreLabels_.push_back(label);
        }
    }
    const auto at = static_cast<std::size_t>(index);
    return at < firstLabels_.size() ? firstLabels_[at] : moreLabels_[at - firstLabels_.size()];
}

// Mostly addresses are stored, so the program info and the objects the parameters refer to must
// outlive the context.
CodeGenContext::CodeGenContext(StructuredIr::StructuredProgramInfo& info,
                               const Translation::CodeGenParameters& parameters,
                               Spv::GeneratorPool<Spv::Instruction>* instructionPool,
                               Spv::GeneratorPool<Spv::LiteralInteger>* literalPool)
    : Module(SpirvVersion, instructionPool, literalPool), info_(&info), attributeUsage_(&parameters.AttributeUsage),
      definitions_(&parameters.Definitions), properties_(&parameters.Properties),
      hostCapabilities_(&parameters.HostCapabilities), logger_(&parameters.Logger), targetApi_(parameters.TargetApi),
      delegates_(&SpirvDelegates::Instance()) {}

bool CodeGenContext::UsesFragmentInterlock() const noexcept {
    return hostCapabilities_->HasFragmentInterlock &&
           Common::HasFlag(info_->HelperFunctionsMask, StructuredIr::HelperFunctionUsage::FSI);
}

void CodeGenContext::AddCapabilityOnce(Spv::Enums::Capability capability) {
    // Knows just the capabilities that came through here; one added directly with AddCapability is
    // not in this list.
    if (std::find(capabilitiesOnce_.begin(), capabilitiesOnce_.end(), capability) == capabilitiesOnce_.end()) {
        capabilitiesOnce_.push_back(capability);
        AddCapability(capability);
    }
}

// Locals and arguments belong to one function and are dropped here, while block states and cached
// types are left alone.
void CodeGenContext::StartFunction(bool isMainFunction) {
    IsMainFunction = isMainFunction;
    MayHaveReturned = false;
    Locals.clear();
    Arguments.clear();
}

void CodeGenContext::EnterBlock(StructuredIr::AstBlock* block) {
    CurrentBlock = block;
    InDeadBlock = false;
    BlockState& state = GetBlockStateLazy(block);
    // A block can be entered more than once, but a label may be placed only once. The counter
    // hands out label 0 on the first entry and label 1 on the second.
    Instruction* label = state.GetLabel(*this, state.EntryCount++);
    AddLabel(label);
}

CodeGenContext::BlockState& CodeGenContext::GetBlockStateLazy(const StructuredIr::AstBlock* block) {
    return blockStates_[block];
}

Instruction* CodeGenContext::NewBlock() {
    InDeadBlock = false;
    Instruction* label = Label();
    // The branch has to come before the new label: a SPIR-V block must end in a terminator before
    // the next one begins.
    Branch(label);
    AddLabel(label);
    return label;
}

// The result is a copy, so it must be taken after the inputs and outputs have been declared.
std::vector<Instruction*> CodeGenContext::GetMainInterface() const {
    std::vector<Instruction*> interface;
    interface.reserve(Inputs.size() + Outputs.size() + InputsPerPatch.size() + OutputsPerPatch.size());
    for (const IoMapType* map : {&Inputs, &Outputs, &InputsPerPatch, &OutputsPerPatch}) {
        for (const auto& entry : *map) {
            interface.push_back(entry.second);
        }
    }
    return interface;
}

// Asking twice for the same operation runs Generate twice. The produced type may differ from the
// requested one, and the cast closes that gap.
Instruction* CodeGenContext::Get(AggregateType type, StructuredIr::IAstNode* node) {
    if (node == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
    }
    if (StructuredIr::AstOperation* operation = node->AsOperation()) {
        OperationResult result = Instructions::Generate(*this, *operation);
        return BitcastIfNeeded(type, result.Type, result.Value);
    }
    if (AstOperand* operand = node->AsOperand()) {
        switch (operand->Type()) {
        case IR::OperandType::Argument:
            return GetArgument(type, *operand);
        case IR::OperandType::Constant:
            return GetConstant(type, *operand);
        case IR::OperandType::LocalVariable:
            return GetLocal(type, *operand);
        case IR::OperandType::Undefined:
            return GetUndefined(type);
        default:
            throw Common::ArgumentException("Invalid operand type " + Quoted(IR::ToString(operand->Type())));
        }
    }
    throw Common::NotImplementedException(node->GetTypeName());
}

// Reports the native type of the value instead of converting it. Constants, arguments and
// undefined operands are refused; among operands only a local gets through.
Instruction* CodeGenContext::GetWithType(StructuredIr::IAstNode* node, AggregateType& type) {
    if (node == nullptr) {
        throw Common::ArgumentNullException("Value cannot be null. (Parameter 'node')");
    }
    if (StructuredIr::AstOperation* operation = node->AsOperation()) {
        OperationResult result = Instructions::Generate(*this, *operation);
        type = result.Type;
        return result.Value;
    }
    if (AstOperand* operand = node->AsOperand()) {
        if (operand->Type() != IR::OperandType::LocalVariable) {
            throw Common::ArgumentException("Invalid operand type " + Quoted(IR::ToString(operand->Type())));
        }
        type = operand->VarType();
        return GetLocal(type, *operand);
    }
    throw Common::NotImplementedException(node->GetTypeName());
}

// An undefined operand becomes a real zero constant, which makes the result predictable; Bool
// reads as false.
Instruction* CodeGenContext::GetUndefined(AggregateType type) {
    switch (type) {
    case AggregateType::Bool:
        return ConstantFalse(TypeBool());
    case AggregateType::FP32:
        return ConstantFP32(0.0f);
    case AggregateType::FP64:
        return Constant(TypeFP64(), LiteralInteger::FromDouble(0.0));
    case AggregateType::S32:
        return ConstantS32(0);
    case AggregateType::U32:
        return ConstantU32(0);
    default:
        return Constant(GetType(type), LiteralInteger::FromInt32(0));
    }
}

// The operand holds a raw pattern and the requested type decides its reading: 0x3F800000 is 1.0 as
// FP32, 1065353216 as S32 and true as Bool.
Instruction* CodeGenContext::GetConstant(AggregateType type, const AstOperand& operand) {
    std::uint32_t bits = static_cast<std::uint32_t>(operand.Value());
    switch (type) {
    case AggregateType::Bool:
        return bits != 0 ? ConstantTrue(TypeBool()) : ConstantFalse(TypeBool());
    case AggregateType::FP32:
        return ConstantFP32(std::bit_cast<float>(bits));
    case AggregateType::FP64:
        // The IR holds 32-bit float bits even for a double constant.
        return Constant(TypeFP64(), LiteralInteger::FromDouble(static_cast<double>(std::bit_cast<float>(bits))));
    case AggregateType::S32:
        return ConstantS32(static_cast<std::int32_t>(bits));
    case AggregateType::U32:
        return ConstantU32(bits);
    default:
        throw Common::ArgumentException("Invalid type " + Quoted(Translation::ToString(type)));
    }
}

// The load must use the variable's own type; the cast to the requested type comes after. Locals is
// keyed by operand address and holds just the current function's variables.
Instruction* CodeGenContext::GetLocal(AggregateType type, const AstOperand& operand) {
    Instruction* variable = Lookup(Locals, &operand);
    AggregateType varType = operand.VarType();
    Instruction* value = Load(GetType(varType), variable);
    return BitcastIfNeeded(type, varType, value);
}

// Arguments are keyed by index rather than address, and the entry is loaded from, so it has to be
// a pointer to the value.
Instruction* CodeGenContext::GetArgument(AggregateType type, const AstOperand& operand) {
    Instruction* parameter = Lookup(Arguments, operand.Value());
    AggregateType varType = operand.VarType();
    Instruction* value = Load(GetType(varType), parameter);
    return BitcastIfNeeded(type, varType, value);
}

Instruction* CodeGenContext::GetType(AggregateType type, std::int32_t length) {
    auto element = static_cast<std::uint32_t>(type & AggregateType::ElementTypeMask);
    auto count = static_cast<std::uint32_t>(type & AggregateType::ElementCountMask) >> 8;
    // The slot index covers element type and component count alone. An array has a further flag
    // and a length that the index cannot tell apart, so it goes to MakeType each time.
    bool cacheable =
        element < kElementTypes &&
        (type & ~(AggregateType::ElementTypeMask | AggregateType::ElementCountMask)) == AggregateType::Invalid;
    if (cacheable) {
        // slot is a reference held across MakeType, which for a vector calls GetType again and may
        // fill another slot; types_ must therefore keep its elements in place.
        Instruction*& slot = types_[count * kElementTypes + element];
        if (slot == nullptr) {
            slot = MakeType(type, length);
        }
        return slot;
    }
    return MakeType(type, length);
}

Instruction* CodeGenContext::TypePointer(Spv::Enums::StorageClass storageClass, Instruction* type) {
    // Storage class in the high half and type id in the low half make the key unique per pair.
    std::uint64_t key = static_cast<std::uint64_t>(storageClass) << 32 | type->ResultId();
    auto found = pointerTypes_.find(key);
    if (found != pointerTypes_.end()) {
        return found->second;
    }
    // The qualifier reaches the base class; the plain name would call this method again without
    // end.
    Instruction* pointer = Module::TypePointer(storageClass, type);
    pointerTypes_.emplace(key, pointer);
    return pointer;
}

Instruction* CodeGenContext::MakeType(AggregateType type, std::int32_t length) {
    // Layers are peeled from the outside in: array flag, then component count, then scalar. A
    // length below 1 means a runtime-sized array.
    if (Common::HasFlag(type, AggregateType::Array)) {
        Instruction* elementType = GetType(type & ~AggregateType::Array);
        if (length < 1) {
            return TypeRuntimeArray(elementType);
        }
        return TypeArray(elementType, ConstantU32(static_cast<std::uint32_t>(length)));
    }
    AggregateType vectorBits = type & AggregateType::ElementCountMask;
    if (vectorBits != AggregateType::Scalar) {
        // The count field stores one less than the number of components, so Vector2, with field
        // value 1, gives 2.
        std::int32_t count = (static_cast<std::int32_t>(vectorBits) >> 8) + 1;
        Instruction* componentType = GetType(type & ~AggregateType::ElementCountMask);
        return TypeVector(componentType, LiteralInteger::FromInt32(count));
    }
    switch (type) {
    case AggregateType::Void:
        return TypeVoid();
    case AggregateType::Bool:
        return Module::TypeBool();
    case AggregateType::FP32:
        return TypeFloat(LiteralInteger::FromInt32(32));
    case AggregateType::FP64:
        // Double precision is optional on the host: declared only by the modules that use it.
        AddCapabilityOnce(Spv::Enums::Capability::Float64);
        return TypeFloat(LiteralInteger::FromInt32(64));
    case AggregateType::S32:
        return TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(1));
    case AggregateType::U32:
        return TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0));
    default:
        throw Common::ArgumentException("Invalid attribute type " + Quoted(Translation::ToString(type)));
    }
}

Instruction* CodeGenContext::BitcastIfNeeded(AggregateType dstType, AggregateType srcType, Instruction* value) {
    if (dstType == srcType) {
        return value;
    }
    // Non-zero bits mean true, so the value first becomes S32 by pattern; an FP32 -0.0 therefore
    // turns into true.
    if (dstType == AggregateType::Bool) {
        Instruction* asS32 = BitcastIfNeeded(AggregateType::S32, srcType, value);
        // One declaration per statement: an argument list would leave their order, and so the
        // module's ids, to the compiler.
        Instruction* zero = ConstantS32(0);
        Instruction* boolType = TypeBool();
        return INotEqual(boolType, asS32, zero);
    }
    if (srcType == AggregateType::Bool) {
        // IR booleans are -1 and 0; declared one per statement, as above.
        Instruction* zero = ConstantS32(0);
        Instruction* minusOne = ConstantS32(-1);
        Instruction* s32Type = TypeS32();
        Instruction* asS32 = Select(s32Type, value, minusOne, zero);
        return dstType == AggregateType::S32 ? asS32 : Bitcast(GetType(dstType), asS32);
    }
    // OpBitcast needs the same total width on both sides, so a pair such as FP64 and S32 must not
    // get here.
    return Bitcast(GetType(dstType), value);
}

Instruction* CodeGenContext::TypeS32() {
    return GetType(AggregateType::S32);
}

Instruction* CodeGenContext::TypeU32() {
    return GetType(AggregateType::U32);
}

Instruction* CodeGenContext::TypeFP32() {
    return GetType(AggregateType::FP32);
}

Instruction* CodeGenContext::TypeFP64() {
    return GetType(AggregateType::FP64);
}

Instruction* CodeGenContext::ConstantS32(std::int32_t value) {
    return Constant(TypeS32(), LiteralInteger::FromInt32(value));
}

Instruction* CodeGenContext::ConstantU32(std::uint32_t value) {
    return Constant(TypeU32(), LiteralInteger::FromUInt32(value));
}

// SPIR-V takes scopes as ids of constants, not as literals, hence the U32 constant; memory
// semantics below work alike.
Instruction* CodeGenContext::ConstantScope(Spv::Enums::Scope scope) {
    return ConstantU32(static_cast<std::uint32_t>(scope));
}

Instruction* CodeGenContext::ConstantSemantics(Spv::Enums::MemorySemanticsMask semantics) {
    return ConstantU32(static_cast<std::uint32_t>(semantics));
}

Instruction* CodeGenContext::ConstantFP32(float value) {
    return Constant(TypeFP32(), LiteralInteger::FromFloat(value));
}

} // namespace Shader::CodeGen::Spirv
