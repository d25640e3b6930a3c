#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Function;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class HelperFunctionManager;
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Where the base address of a global access was found: the constant-buffer word holding its low
// half, the value added to it (may be absent when only the buffer is known), and a constant byte
// offset still to be added to that value.
struct SearchResult {
    IR::Operand* Offset = nullptr;
    std::int32_t SbCbSlot = -1;
    std::int32_t SbCbOffset = 0;
    std::int32_t ConstOffset = 0;

    bool Found() const noexcept { return SbCbSlot != -1; }

    // Word offset in the high half, slot in the low half: sorting these orders the buffers of a
    // multi-target helper by offset first.
    std::uint32_t TargetWord() const noexcept {
        return (static_cast<std::uint32_t>(SbCbOffset) << 16) | static_cast<std::uint32_t>(SbCbSlot);
    }
};

enum class LsMemoryType { Local = 0, Shared = 1 };

// What one run of GlobalToStorage works with and remembers: the services it asks, the helper
// functions it generated (reused for equal accesses) and the buffer addresses seen stored to
// local or shared memory.
class GlobalToStorageContext {
public:
    GlobalToStorageContext(HelperFunctionManager& hfm, ResourceManager& resources, IGpuAccessor& gpuAccessor,
                           TargetLanguage language)
        : hfm_(hfm), resources_(resources), gpuAccessor_(gpuAccessor), language_(language) {}

    ResourceManager& Resources() noexcept { return resources_; }
    IGpuAccessor& GpuAccessor() noexcept { return gpuAccessor_; }
    TargetLanguage Language() const noexcept { return language_; }

    std::int32_t AddFunction(IR::Operation* operation, bool isMultiTarget, std::vector<std::uint32_t> targetWords,
                             IR::Function* function);
    bool TryGetFunctionId(IR::Operation* operation, bool isMultiTarget, const std::vector<std::uint32_t>& targetWords,
                          std::int32_t& functionId) const;

    void AddMemoryTargetCb(LsMemoryType type, IR::Operand* baseOffset, std::int32_t constOffset,
                           std::uint32_t targetWord, const SearchResult& result);
    // A location written with the addresses of two different buffers is ambiguous.
    bool TryGetMemoryTargetCb(LsMemoryType type, IR::Operand* baseOffset, std::int32_t constOffset,
                              SearchResult& result) const;

private:
    struct Entry {
        std::vector<std::uint32_t> TargetWords;
        std::int32_t FunctionId;
        IR::Instruction Inst;
        // Tells a 64-bit compare-and-swap from the 32-bit one.
        std::int32_t Index;
        IR::StorageKind StorageKind;
        bool IsMultiTarget;
    };

    struct Target {
        std::uint32_t Word;
        SearchResult Result;
    };

    // A location of local or shared memory: the dynamic word offset (absent for local memory), a
    // constant byte or word offset, and which memory.
    struct LsKey {
        IR::Operand* BaseOffset;
        std::int32_t ConstOffset;
        LsMemoryType Type;

        friend bool operator==(const LsKey& a, const LsKey& b) noexcept {
            return a.BaseOffset == b.BaseOffset && a.ConstOffset == b.ConstOffset && a.Type == b.Type;
        }
    };

    struct LsKeyHash {
        std::size_t operator()(const LsKey& key) const noexcept;
    };

    HelperFunctionManager& hfm_;
    ResourceManager& resources_;
    IGpuAccessor& gpuAccessor_;
    TargetLanguage language_;
    std::vector<Entry> entries_;
    // Looked up only, never iterated.
    std::unordered_map<LsKey, std::vector<Target>, LsKeyHash> memoryTargets_;
};

} // namespace Shader::Translation::Optimizations
