#pragma once

#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/IoUsage.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Common {
class Arena;
} // namespace Common

namespace Shader::Decoders {

class DecodedFunction;

// The decoder's result. One object per translation, owned by it and passed by reference. Its
// functions and blocks live in an arena of their own that the program owns, so that they can
// be given back as soon as the IR is emitted from them, long before the translation ends.
class DecodedProgram {
public:
    // functions: every function in the order it was found, the main function first. arena: the
    // one the functions and blocks were allocated from, when the program is to own it (null
    // when the caller keeps them alive itself).
    DecodedProgram(DecodedFunction* mainFunction, std::vector<DecodedFunction*> functions,
                   Translation::AttributeUsage attributeUsage, Translation::FeatureFlags usedFeatures,
                   std::int32_t cb1DataSize, std::uint8_t clipDistancesWritten,
                   std::unique_ptr<Common::Arena> arena = nullptr);
    ~DecodedProgram();
    DecodedProgram(const DecodedProgram&) = delete;
    DecodedProgram& operator=(const DecodedProgram&) = delete;

    DecodedFunction* MainFunction() const noexcept { return mainFunction_; }

    // Every function in the order it was found, the main function first.
    const std::vector<DecodedFunction*>& Functions() const noexcept { return functions_; }
    auto begin() const noexcept { return functions_.begin(); }
    auto end() const noexcept { return functions_.end(); }

    // The function starting at the address, or null.
    DecodedFunction* GetFunctionByAddress(std::uint64_t address) const;

    // The translated functions, indexed by their id.
    const std::vector<DecodedFunction*>& FunctionsWithId() const noexcept { return functionsWithId_; }
    // Appends the function to the numbered list and gives it the next id.
    std::int32_t AddFunctionAndSetId(DecodedFunction* function);
    // Fails with ArgumentOutOfRangeException ("id") for an id without a function.
    DecodedFunction* GetFunctionById(std::int32_t id) const;

    Translation::AttributeUsage& AttributeUsage() noexcept { return attributeUsage_; }
    const Translation::AttributeUsage& AttributeUsage() const noexcept { return attributeUsage_; }

    Translation::FeatureFlags UsedFeatures() const noexcept { return usedFeatures_; }

    // Bytes of constant buffer 1 that the jump tables read.
    std::int32_t Cb1DataSize() const noexcept { return cb1DataSize_; }

    // Bit i: clip distance i is written.
    std::uint8_t ClipDistancesWritten() const noexcept { return clipDistancesWritten_; }

    Translation::IoUsage GetIoUsage() const noexcept;

    // Forgets every function and frees the functions and blocks the program owns, for a
    // translation that has emitted them (or is about to empty the arena they live in):
    // afterwards the program has no functions rather than dangling ones. Its usage facts stay.
    void ReleaseFunctions() noexcept;

private:
    std::unique_ptr<Common::Arena> arena_;
    DecodedFunction* mainFunction_;
    std::vector<DecodedFunction*> functions_;
    std::unordered_map<std::uint64_t, DecodedFunction*> functionsByAddress_; // lookups only
    std::vector<DecodedFunction*> functionsWithId_;
    Translation::AttributeUsage attributeUsage_;
    Translation::FeatureFlags usedFeatures_;
    std::int32_t cb1DataSize_;
    std::uint8_t clipDistancesWritten_;
};

} // namespace Shader::Decoders
