/*
 * Names the operands of structured IR nodes in GLSL and works out the type of the value a node
 * produces. DeclareLocal must have seen a local before GetExpression is asked for it, since the
 * name is looked up in the operand manager of the context. GetNodeDestType follows an operation to
 * the declaration behind it, be it an IO variable, buffer field, memory, function or texture, and
 * falls back to the fixed type of the instruction.
 */
#include "Graphics.Shader/CodeGen/Glsl/OperandManager.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"
#include "Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Graphics.Shader/StructuredIr/OperandInfo.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/TextureFormatExtensions.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Shader::CodeGen::Glsl {

using IR::Instruction;
using IR::OperandType;
using IR::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using Translation::AggregateType;

namespace {

// Fetches a source that selects a declaration and so must be known while generating. The ordinal
// only words the error message; the returned pointer is never null, as a non-operand or
// non-constant source throws.
const AstOperand* ConstantSource(const AstOperation& operation, std::int32_t index, const char* ordinal) {
    IAstNode* source = operation.GetSource(index);
    AstOperand* operand = source->AsOperand();
    if (operand == nullptr || operand->Type() != OperandType::Constant) {
        throw Common::InvalidOperationException(std::string(ordinal) + " input of " + IR::ToString(operation.Inst()) +
                                                " with " + IR::ToString(operation.StorageKind()) +
                                                " storage must be a constant operand.");
    }
    return operand;
}

// Keeps the element type and drops the component count, which starts at bit 8: FP32 | Vector2
// comes out as FP32.
AggregateType LowByte(AggregateType type) {
    return static_cast<AggregateType>(static_cast<std::int32_t>(type) & 0xFF);
}

// Returns a reference into the map, so the result is valid only while that entry stays in place. A
// missing key throws rather than yielding a default definition.
template <typename Map, typename Key> const auto& Lookup(const Map& map, const Key& key) {
    auto* value = map.find(key);
    if (value == nullptr) {
        throw Common::KeyNotFoundException();
    }
    return *value;
}

} // namespace

std::string OperandManager::DeclareLocal(const AstOperand* operand) {
    // The map size before insertion is the number, so the first local is temp_0 and the second
    // temp_1. Locals are keyed by address: two operand objects get two names even if their
    // contents match.
    std::string name = "temp_" + std::to_string(locals_.size());
    if (!locals_.emplace(operand, name).second) {
        throw Common::ArgumentException("An item with the same key has already been added.");
    }
    return name;
}

std::string OperandManager::GetExpression(CodeGenContext& context, const AstOperand& operand) {
    switch (operand.Type()) {
    case OperandType::Argument:
        return GetArgumentName(operand.Value());
    case OperandType::Constant:
        // The literal is written as a signed integer whatever type the user expects;
        // TypeConversion::ReinterpretCast prints a constant in the wanted type where it can and
        // comes here otherwise.
        return NumberFormatter::FormatInt(operand.Value());
    case OperandType::LocalVariable: {
        auto& locals = context.Operands().locals_;
        auto it = locals.find(&operand);
        if (it == locals.end()) {
            throw Common::KeyNotFoundException();
        }
        return it->second;
    }
    case OperandType::Undefined:
        return "undef";
    default:
        throw Common::ArgumentException("Invalid operand type \"" + IR::ToString(operand.Type()) + "\".");
    }
}

std::string OperandManager::GetArgumentName(std::int32_t index) {
    return "a" + std::to_string(index);
}

AggregateType OperandManager::GetNodeDestType(CodeGenContext& context, IAstNode* node) {
    AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation != nullptr) {
        Instruction inst = operation->Inst();
        // Tested first, so an operation accepted here has two U32 components whatever its storage
        // kind says.
        if (IR::InstructionExtensions::IsCompareAndSwap64(inst, operation->Index())) {
            return AggregateType::U32 | AggregateType::Vector2;
        }
        if (inst == Instruction::Load || IR::InstructionExtensions::IsAtomic(inst)) {
            StorageKind kind = operation->StorageKind();
            switch (kind) {
            case StorageKind::Input:
            case StorageKind::InputPerPatch:
            case StorageKind::Output:
            case StorageKind::OutputPerPatch: {
                auto variable = static_cast<IR::IoVariable>(ConstantSource(*operation, 0, "First")->Value());
                bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
                bool isPerPatch = kind == StorageKind::InputPerPatch || kind == StorageKind::OutputPerPatch;
                std::int32_t location = 0;
                std::int32_t component = 0;
                const auto& definitions = context.Definitions();
                // Location stays 0 for variables that are not per location; for the others the
                // second source is required to be a constant.
                if (definitions.HasPerLocationInputOrOutput(variable, isOutput, isPerPatch)) {
                    location = ConstantSource(*operation, 1, "Second")->Value();
                    if (operation->SourcesCount() > 2) {
                        AstOperand* third = operation->GetSource(2)->AsOperand();
                        // A third source may be non-constant, in which case component stays 0. The
                        // component counts only for user-defined variables whose transform
                        // feedback output there is a single component, and the null check has to
                        // lead because the later tests read the operand.
                        if (third != nullptr && third->Type() == OperandType::Constant &&
                            variable == IR::IoVariable::UserDefined &&
                            definitions.HasTransformFeedbackOutputs(isOutput) &&
                            definitions.GetTransformFeedbackOutputComponents(location, third->Value()) == 1) {
                            component = third->Value();
                        }
                    }
                }
                auto glslVariable = Instructions::IoMap::GetGlslVariable(
                    definitions, context.HostCapabilities(), variable, location, component, isOutput, isPerPatch);
                return LowByte(glslVariable.second);
            }
            case StorageKind::ConstantBuffer:
            case StorageKind::StorageBuffer: {
                std::int32_t binding = ConstantSource(*operation, 0, "First")->Value();
                std::int32_t fieldIndex = ConstantSource(*operation, 1, "Second")->Value();
                const auto& buffers = kind == StorageKind::ConstantBuffer ? context.Properties().ConstantBuffers()
                                                                          : context.Properties().StorageBuffers();
                const auto& fields = Lookup(buffers, binding).Type.Fields();
                // The sign is tested before the cast to an unsigned size; with three fields, 0 to
                // 2 pass, and -1 or 3 throw.
                if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= fields.size()) {
                    throw Common::ArgumentOutOfRangeException();
                }
                return LowByte(fields[static_cast<std::size_t>(fieldIndex)].Type);
            }
            case StorageKind::LocalMemory:
            case StorageKind::SharedMemory: {
                std::int32_t id = ConstantSource(*operation, 0, "First")->Value();
                const auto& memories = kind == StorageKind::LocalMemory ? context.Properties().LocalMemories()
                                                                        : context.Properties().SharedMemories();
                return LowByte(Lookup(memories, id).Type);
            }
            default:
                // Storage kinds without a declaration to consult here use the type tied to the
                // instruction.
                return StructuredIr::InstructionInfo::GetDestVarType(inst);
            }
        }
        if (inst == Instruction::Call) {
            // Source 0 carries the function id in its value, and the callee's return type becomes
            // the type of the call.
            AstOperand* id = operation->GetSource(0)->AsOperand();
            if (id == nullptr) {
                throw Common::InvalidCastException();
            }
            return context.GetFunction(id->Value())->ReturnType();
        }
        if (inst == Instruction::VectorExtract) {
            // The type comes from the vector being indexed, found by recursion, with its component
            // count removed: FP32 | Vector2 gives FP32.
            AggregateType vectorType = GetNodeDestType(context, operation->GetSource(0));
            return vectorType & ~AggregateType::ElementCountMask;
        }
        StructuredIr::AstTextureOperation* texOp = operation->AsTextureOperation();
        // Image operations take the component type from the texture format, while TextureSample
        // below takes it from the instruction; in both cases GetVectorType makes the final type.
        if (texOp != nullptr && IR::InstructionExtensions::IsImage(inst)) {
            return texOp->GetVectorType(TextureFormatExtensions::GetComponentType(texOp->Format()));
        }
        if (texOp != nullptr && inst == Instruction::TextureSample) {
            return texOp->GetVectorType(StructuredIr::InstructionInfo::GetDestVarType(inst));
        }
        return StructuredIr::InstructionInfo::GetDestVarType(inst);
    }
    AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    if (operand != nullptr) {
        if (operand->Type() == OperandType::Argument) {
            // Argument types belong to the function being generated, so CurrentFunction has to be
            // set before a body is typed.
            if (context.CurrentFunction == nullptr) {
                throw Common::InvalidOperationException("No function is being generated.");
            }
            return context.CurrentFunction->GetArgumentType(operand->Value());
        }
        return StructuredIr::OperandInfo::GetVarType(*operand);
    }
    throw Common::ArgumentException(std::string("Invalid node type \"") +
                                    (node != nullptr ? node->GetTypeName() : "null") + "\".");
}

} // namespace Shader::CodeGen::Glsl
