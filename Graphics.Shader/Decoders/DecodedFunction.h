#pragma once

#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/Decoders/DecodedFunctionKind.h"

#include <cstdint>
#include <vector>

namespace Shader::Decoders {

class Block;

// One function of a decoded program: the code at the start address or at a CAL target.
// Functions reference each other through their caller sets, so they never move.
class DecodedFunction {
public:
    explicit DecodedFunction(std::uint64_t address) noexcept : address_(address) {}
    DecodedFunction(const DecodedFunction&) = delete;
    DecodedFunction& operator=(const DecodedFunction&) = delete;

    std::uint64_t Address() const noexcept { return address_; }

    // The blocks in address order; empty until SetBlocks.
    const std::vector<Block*>& Blocks() const noexcept { return blocks_; }
    // Fails with InvalidOperationException when the blocks were already set.
    void SetBlocks(std::vector<Block*> blocks);

    // -1 until the translator numbers the function.
    std::int32_t Id() const noexcept { return id_; }
    void SetId(std::int32_t id) noexcept { id_ = id; }

    DecodedFunctionKind Kind() const noexcept { return kind_; }
    void SetKind(DecodedFunctionKind kind) noexcept { kind_ = kind; }

    const Common::InsertionOrderedSet<DecodedFunction*>& Callers() const noexcept { return callers_; }
    void AddCaller(DecodedFunction* caller) { callers_.add(caller); }
    // A function that loses its last caller this way is dropped.
    void RemoveCaller(DecodedFunction* caller);

private:
    Common::InsertionOrderedSet<DecodedFunction*> callers_;
    std::vector<Block*> blocks_;
    std::uint64_t address_;
    std::int32_t id_ = -1;
    DecodedFunctionKind kind_ = DecodedFunctionKind::Emitted;
    bool blocksSet_ = false;
};

} // namespace Shader::Decoders
