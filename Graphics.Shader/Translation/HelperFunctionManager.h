#pragma once

#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/HelperFunctionName.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Shader::IR {
class Function;
class Operand;
} // namespace Shader::IR

namespace Shader::Translation {

class EmitterContext;

// Generates the IR functions that passes call in place of operations the host lacks (software
// double conversions, signed shared-memory atomics, small shared-memory stores, shuffles with
// Maxwell's clamp and segment rules, texture scaling). Each is generated on first request,
// appended to the translation's function list, and reused by later requests with the same key;
// its index in the list is the id that a Call names.
//
// The list is shared with the translator context and grows while passes run, so callers keep
// ids, never references into it. Generated functions come from the current IR arena.
class HelperFunctionManager {
public:
    HelperFunctionManager(std::vector<IR::Function*>& functions, ShaderStage stage);

    HelperFunctionManager(const HelperFunctionManager&) = delete;
    HelperFunctionManager& operator=(const HelperFunctionManager&) = delete;

    // ConvertDoubleToFloat, ConvertFloatToDouble, TexelFetchScale and TextureSizeUnscale; any
    // other name fails with ArgumentException "Invalid function name <name>".
    std::int32_t GetOrCreateFunctionId(HelperFunctionName functionName);

    // The shared-memory helpers, one per shared memory id; any other name fails as above.
    std::int32_t GetOrCreateFunctionId(HelperFunctionName functionName, std::int32_t id);

    // The four shuffles, one per kind: the subgroup size of the first request is built in.
    std::int32_t GetOrCreateShuffleFunctionId(HelperFunctionName functionName, std::int32_t subgroupSize);

    // Appends (byteAddress & 3) << 3, the bit position of the addressed byte within its word.
    static IR::Operand* GetBitOffset(EmitterContext& context, IR::Operand* byteAddress);

    // The translation's functions; passes that build their own helpers append through
    // AddFunction.
    const std::vector<IR::Function*>& Functions() const noexcept { return functions_; }

    // Appends a function and returns its id.
    std::int32_t AddFunction(IR::Function* function);

private:
    // The cached id of the key, or -1.
    std::int32_t FindFunctionId(std::uint32_t key) const;
    std::int32_t AddFunction(std::uint32_t key, IR::Function* function);

    IR::Function* GenerateFunction(HelperFunctionName functionName);
    IR::Function* GenerateFunction(HelperFunctionName functionName, std::int32_t id);
    IR::Function* GenerateShuffleFunction(HelperFunctionName functionName, std::int32_t subgroupSize);

    IR::Function* GenerateConvertDoubleToFloatFunction();
    IR::Function* GenerateConvertFloatToDoubleFunction();
    IR::Function* GenerateSharedAtomicSigned(std::int32_t id, bool isMin);
    IR::Function* GenerateSharedStore(std::int32_t id, std::int32_t bitSize);
    IR::Function* GenerateShuffle(HelperFunctionName functionName, std::int32_t subgroupSize);
    IR::Function* GenerateTexelFetchScaleFunction();
    IR::Function* GenerateTextureSizeUnscaleFunction();

    // 1 + the scale slot, plus the support buffer's fragment scale count in a vertex shader.
    IR::Operand* GetScaleIndex(EmitterContext& context, IR::Operand* index) const;

    std::vector<IR::Function*>& functions_;
    // Looked up only, never iterated.
    std::unordered_map<std::uint32_t, std::int32_t> functionIds_;
    ShaderStage stage_;
};

} // namespace Shader::Translation
