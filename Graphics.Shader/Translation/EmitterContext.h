#pragma once

#include "Common/FlatMap.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Decoders {
class Block;
class DecodedFunction;
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {

class ResourceManager;
class ShaderDefinitions;
struct TranslationOptions;

// The IR builder of one function: the growing operation list, the labels of the function's
// blocks, and the block and instruction being emitted. Besides the per-instruction IR it emits
// the shader's entry sequence and the work that must precede a return from the main function.
//
// A bare context (default constructor) has no translation behind it; the helper function
// manager writes generated functions through one. Everything that needs the translation
// (definitions, accessor, options, the entry and return sequences) fails on it with
// InvalidOperationException.
class EmitterContext {
public:
    // The label placed at a block's start. With a pending value, entering the block first tests
    // value == match and otherwise goes on to the pending target (chained indirect branches).
    struct BlockLabel {
        IR::Operand* Label = nullptr;
        IR::Operand* PendingValue = nullptr;
        std::uint64_t PendingTarget = 0;
        std::int32_t PendingMatch = 0;
    };

    // The accesses of a tessellation control program's per-vertex outputs since the last barrier,
    // in the order the instructions are emitted. The hardware runs a patch's invocations
    // together, so each sees the others' outputs as the program order has them; a host needs a
    // barrier for that. A function may begin after writes, so Written starts set.
    struct SharedOutputAccess {
        bool Written = true;
        bool OthersRead = false;
    };

    EmitterContext();
    EmitterContext(const ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor, const TranslationOptions& options,
                   ResourceManager& resourceManager, Decoders::DecodedProgram& program, bool vertexAsCompute,
                   bool isNonMain);

    EmitterContext(const EmitterContext&) = delete;
    EmitterContext& operator=(const EmitterContext&) = delete;

    // Null on a bare context.
    ResourceManager* GetResourceManager() const noexcept { return resourceManager_; }
    Decoders::DecodedProgram* Program() const noexcept { return program_; }

    // Those of the translation.
    const ShaderDefinitions& Definitions() const;
    IGpuAccessor& GpuAccessor() const;
    const TranslationOptions& Options() const;

    bool VertexAsCompute() const noexcept { return vertexAsCompute_; }
    // True for every function other than function 0.
    bool IsNonMain() const noexcept { return isNonMain_; }

    // The function being emitted; null on a bare context.
    Decoders::DecodedFunction* CurrentFunction() const noexcept { return currentFunction_; }
    void SetCurrentFunction(Decoders::DecodedFunction* function) noexcept { currentFunction_ = function; }

    // The local memory that holds the function's pending PRET target; -1 until it is declared.
    std::int32_t ReturnTargetMemory() const noexcept { return returnTargetMemory_; }
    void SetReturnTargetMemory(std::int32_t id) noexcept { returnTargetMemory_ = id; }

    Decoders::Block* CurrentBlock() const noexcept { return currentBlock_; }
    void SetCurrentBlock(Decoders::Block* block) noexcept { currentBlock_ = block; }

    const Decoders::InstOp& CurrentOp() const noexcept { return currentOp_; }
    void SetCurrentOp(const Decoders::InstOp& op) noexcept { currentOp_ = op; }

    // The current instruction viewed through its format (InstIaddR and so on).
    template <typename T> T GetOp() const noexcept { return T(currentOp_.RawOpCode); }

    void Add(IR::Operation* operation);
    // Appends an operation with index 0 and the two destinations; returns them.
    std::pair<IR::Operand*, IR::Operand*> Add(IR::Instruction inst, std::pair<IR::Operand*, IR::Operand*> dests,
                                              std::span<IR::Operand* const> sources);

    const std::vector<IR::Operation*>& Operations() const noexcept { return operations_; }

    SharedOutputAccess& SharedOutputs() noexcept { return sharedOutputs_; }

    // The label of the block at that address, created with a fresh Label operand on first use.
    // The reference stays valid for the context's lifetime.
    BlockLabel& EnsureBlockLabel(std::uint64_t address);

    // Marks the block's label and, with a pending value, appends the entry test.
    void EnterBlock(std::uint64_t address);

    // The shader's entry sequence (point size of a vertex shader; the vertex-as-compute prologue).
    void EmitStart();

    // Position fix-up before a vertex shader returns or emits a vertex.
    void PrepareForVertexReturn();
    // As above; also keeps copies of the position's x and y as they were before the fix-up when
    // the viewport transform is disabled (null otherwise). oldZLocal is always null.
    void PrepareForVertexReturn(IR::Operand*& oldXLocal, IR::Operand*& oldYLocal, IR::Operand*& oldZLocal);

    // What must precede a return from the main function. False when the shader ended in a
    // discard and the caller must not append a Return.
    bool PrepareForReturn();

    void GenerateAlphaToCoverageDitherDiscard();

private:
    void RequireTranslation() const;
    ResourceManager& RequireResourceManager() const;
    void EmitVertexAsComputeStart();
    void EmitVertexAsComputeReturn();
    void Discard();
    void MarkLabel(IR::Operand* label);
    // A fresh label L; BranchIfFalse(L, condition); Return; MarkLabel(L).
    void ReturnIf(IR::Operand* condition);

    const ShaderDefinitions* definitions_ = nullptr;
    IGpuAccessor* gpuAccessor_ = nullptr;
    const TranslationOptions* options_ = nullptr;
    ResourceManager* resourceManager_ = nullptr;
    Decoders::DecodedProgram* program_ = nullptr;
    Decoders::DecodedFunction* currentFunction_ = nullptr;
    Decoders::Block* currentBlock_ = nullptr;
    Decoders::InstOp currentOp_;
    std::int32_t returnTargetMemory_ = -1;
    bool vertexAsCompute_ = false;
    bool isNonMain_ = false;
    SharedOutputAccess sharedOutputs_;

    std::vector<IR::Operation*> operations_;
    // Looked up by address only, never iterated; nodes keep their address, so references
    // handed out stay valid.
    // Entries live in the arena, so a label returned stays where it is while the map grows.
    Common::FlatMap<std::uint64_t, BlockLabel*> labels_;
};

} // namespace Shader::Translation
