#pragma once

#include "Common/Exception.h"
#include "Common/FlatMap.h"
#include "Common/InsertionOrderedMap.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/CodeGen/Spirv/ImageDeclaration.h"
#include "Graphics.Shader/CodeGen/Spirv/SamplerDeclaration.h"
#include "Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/TargetGraphicsApi.h"
#include "Spv.Generator/Module.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader {
class ILogger;
}

namespace Shader::StructuredIr {
class AstBlock;
class AstOperand;
class IAstNode;
class ShaderProperties;
class StructuredFunction;
struct StructuredProgramInfo;
} // namespace Shader::StructuredIr

namespace Shader::Translation {
class AttributeUsage;
class HostCapabilities;
class ShaderDefinitions;
struct CodeGenParameters;
} // namespace Shader::Translation

namespace Shader::CodeGen::Spirv {

// The state of one SPIR-V module while a structured program is written into it. It is the module
// itself, so the emit operations are called on the context; besides that it keeps the caller's
// inputs, the variables declared for resources and the interface, and where the generation
// stands (function, block, labels).
class CodeGenContext : public Spv::Module {
public:
    // The labels of one structured block. Entering the block places its next label; the label at
    // the entry count is where the block resumes after the construct nested in it (its merge).
    class BlockState {
    public:
        // The label at index, creating unplaced labels up to it as needed.
        Spv::Instruction* GetLabel(CodeGenContext& context, std::int32_t index);

        std::int32_t EntryCount = 0;

    private:
        // Nearly every block has at most two labels, which stay here rather than in a heap array
        // per block; later ones go to the vector.
        std::array<Spv::Instruction*, 2> firstLabels_{};
        std::vector<Spv::Instruction*> moreLabels_;
        std::int32_t labelCount_ = 0;
    };

    struct FunctionEntry {
        StructuredIr::StructuredFunction* Function = nullptr;
        Spv::Instruction* SpvFunction = nullptr;
    };

    struct LoopTarget {
        Spv::Instruction* Header = nullptr;
        Spv::Instruction* Continue = nullptr;
    };

    template <typename K> using Map = Common::InsertionOrderedMap<K, Spv::Instruction*>;
    using IoMapType = Map<StructuredIr::IoDefinition>;
    using LoopTargetMap = Common::FlatMap<const StructuredIr::AstBlock*, LoopTarget>;

    // The pools must stay with this context until its module is written.
    CodeGenContext(StructuredIr::StructuredProgramInfo& info, const Translation::CodeGenParameters& parameters,
                   Spv::GeneratorPool<Spv::Instruction>* instructionPool,
                   Spv::GeneratorPool<Spv::LiteralInteger>* literalPool);

    // Inputs.
    StructuredIr::StructuredProgramInfo& Info() const noexcept { return *info_; }
    const Translation::AttributeUsage& AttributeUsage() const noexcept { return *attributeUsage_; }
    const Translation::ShaderDefinitions& Definitions() const noexcept { return *definitions_; }
    const StructuredIr::ShaderProperties& Properties() const noexcept { return *properties_; }
    const Translation::HostCapabilities& HostCapabilities() const noexcept { return *hostCapabilities_; }
    // Fragment interlock is in the module only when the host supports it and the program uses
    // it (the begin and end helpers were found): the capability, the mode and the instructions.
    bool UsesFragmentInterlock() const noexcept;
    ILogger& Logger() const noexcept { return *logger_; }
    Translation::TargetGraphicsApi TargetApi() const noexcept { return targetApi_; }
    const SpirvDelegates& Delegates() const noexcept { return *delegates_; }

    // Resources, filled by the declarations before any function.
    Map<std::int32_t> ConstantBuffers;
    Map<std::int32_t> StorageBuffers;
    // The 64-bit views of storage buffers, by the same binding.
    Map<std::int32_t> StorageBuffers64;
    Map<std::int32_t> LocalMemories;
    Map<std::int32_t> SharedMemories;
    Common::InsertionOrderedMap<SetBindingPair, SamplerType> SamplersTypes;
    Common::InsertionOrderedMap<SetBindingPair, SamplerDeclaration> Samplers;
    Common::InsertionOrderedMap<SetBindingPair, ImageDeclaration> Images;

    // The interface, filled by the declarations; the entry point lists it in this order.
    IoMapType Inputs;
    IoMapType Outputs;
    IoMapType InputsPerPatch;
    IoMapType OutputsPerPatch;

    // The function being generated.
    StructuredIr::StructuredFunction* CurrentFunction = nullptr;
    Map<const StructuredIr::AstOperand*> Locals;
    Map<std::int32_t> Arguments;
    Common::InsertionOrderedMap<std::int32_t, FunctionEntry> Functions;
    // Replaced by an empty map for every function.
    LoopTargetMap LoopTargets;
    StructuredIr::AstBlock* CurrentBlock = nullptr;
    bool IsMainFunction = false;
    bool MayHaveReturned = false;
    // The SPIR-V block being written follows a return, discard or loop exit of the same
    // structured block: nothing reaches it.
    bool InDeadBlock = false;
    // Constructs whose header is such a block: their merge is not reached either.
    std::unordered_set<const StructuredIr::AstBlock*> DeadConstructs;
    // Set the first time the non-uniform marking adds its extension and capabilities.
    bool HasDescriptorIndexingEnabled = false;

    // For capabilities that only some generated code needs: the first request adds it.
    void AddCapabilityOnce(Spv::Enums::Capability capability);

    // Resets the per-function state.
    void StartFunction(bool isMainFunction);

    // Makes the block current and places its next label.
    void EnterBlock(StructuredIr::AstBlock* block);
    BlockState& GetBlockStateLazy(const StructuredIr::AstBlock* block);
    // Ends the SPIR-V block with a branch to a new label and places that label.
    Spv::Instruction* NewBlock();

    // Every input, output, per-patch input and per-patch output variable, in that order.
    std::vector<Spv::Instruction*> GetMainInterface() const;

    // The node's value as type; an operation is generated here, where it is used.
    Spv::Instruction* Get(Translation::AggregateType type, StructuredIr::IAstNode* node);
    // The node's value in its own type (operations and local variables only).
    Spv::Instruction* GetWithType(StructuredIr::IAstNode* node, Translation::AggregateType& type);

    Spv::Instruction* GetUndefined(Translation::AggregateType type);
    Spv::Instruction* GetConstant(Translation::AggregateType type, const StructuredIr::AstOperand& operand);
    Spv::Instruction* GetLocal(Translation::AggregateType type, const StructuredIr::AstOperand& operand);
    Spv::Instruction* GetArgument(Translation::AggregateType type, const StructuredIr::AstOperand& operand);

    // A length below 1 makes an array type a runtime array.
    Spv::Instruction* GetType(Translation::AggregateType type, std::int32_t length = 1);

    Spv::Instruction* BitcastIfNeeded(Translation::AggregateType dstType, Translation::AggregateType srcType,
                                      Spv::Instruction* value);

    // These hide the module's own: the same answers, without building a type instruction per
    // request only to find its twin.
    Spv::Instruction* TypeBool() { return GetType(Translation::AggregateType::Bool); }
    Spv::Instruction* TypePointer(Spv::Enums::StorageClass storageClass, Spv::Instruction* type);

    Spv::Instruction* TypeS32();
    Spv::Instruction* TypeU32();
    Spv::Instruction* TypeFP32();
    Spv::Instruction* TypeFP64();

    // Constants of the 32-bit types; equal constants share one id.
    Spv::Instruction* ConstantS32(std::int32_t value);
    Spv::Instruction* ConstantU32(std::uint32_t value);
    Spv::Instruction* ConstantFP32(float value);
    // Scopes and memory semantics, which the barrier, atomic and group operations take as 32-bit
    // unsigned constants.
    Spv::Instruction* ConstantScope(Spv::Enums::Scope scope);
    Spv::Instruction* ConstantSemantics(Spv::Enums::MemorySemanticsMask semantics);

    // Map helpers with the failures of a dictionary: a key added twice and a key missing.
    template <typename M, typename K, typename V> static void AddUnique(M& map, const K& key, V value) {
        if (!map.tryAdd(key, std::move(value))) {
            throw Common::ArgumentException("An item with the same key has already been added. Key: " + KeyText(key));
        }
    }

    template <typename M, typename K> static auto& Lookup(M& map, const K& key) {
        auto* found = map.find(key);
        if (found == nullptr) {
            throw Common::KeyNotFoundException("The given key '" + KeyText(key) +
                                               "' was not present in the dictionary.");
        }
        return *found;
    }

private:
    static std::string KeyText(std::int32_t key) { return Common::StringFormat::Dec(key); }
    static std::string KeyText(const SetBindingPair& key) { return key.ToString(); }
    static std::string KeyText(const StructuredIr::IoDefinition& key) { return key.ToString(); }
    template <typename T> static std::string KeyText(const T* key) { return key->GetTypeName(); }

    StructuredIr::StructuredProgramInfo* info_;
    const Translation::AttributeUsage* attributeUsage_;
    const Translation::ShaderDefinitions* definitions_;
    const StructuredIr::ShaderProperties* properties_;
    const Translation::HostCapabilities* hostCapabilities_;
    ILogger* logger_;
    Translation::TargetGraphicsApi targetApi_;
    const SpirvDelegates* delegates_;

    Common::FlatMap<const StructuredIr::AstBlock*, BlockState> blockStates_;
    std::vector<Spv::Enums::Capability> capabilitiesOnce_;

    // Scalar and vector types by element type and component count. Asking the module builds a
    // type instruction only to find its twin, and the generator asks for every value it makes.
    Spv::Instruction* MakeType(Translation::AggregateType type, std::int32_t length);
    static constexpr std::size_t kElementTypes = 7;
    std::array<Spv::Instruction*, kElementTypes * 4> types_{};
    // Pointer types by storage class and pointee id.
    Common::FlatMap<std::uint64_t, Spv::Instruction*> pointerTypes_;
};

} // namespace Shader::CodeGen::Spirv
