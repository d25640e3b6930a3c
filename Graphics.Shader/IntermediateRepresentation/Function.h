/*
 * Holds the blocks and the signature of one IR function, fixed at construction except for the
 * block list.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Shader::IR {

class BasicBlock;

// One IR function: its blocks (entry first), name and argument counts.
class Function {
public:
    // The vector and the name are taken by value and moved, so a caller that moves them in pays
    // for no copy.
    Function(std::vector<BasicBlock*> blocks, std::string name, bool returnsValue, std::int32_t inArgumentsCount,
             std::int32_t outArgumentsCount)
        : blocks_(std::move(blocks)), name_(std::move(name)), returnsValue_(returnsValue),
          inArgumentsCount_(inArgumentsCount), outArgumentsCount_(outArgumentsCount) {}

    // Whoever reorders, adds or removes blocks here must also renew their indices with SetIndex,
    // as BasicBlock::Index is the position in this list.
    std::vector<BasicBlock*>& Blocks() noexcept { return blocks_; }
    const std::vector<BasicBlock*>& Blocks() const noexcept { return blocks_; }
    const std::string& Name() const noexcept { return name_; }
    bool ReturnsValue() const noexcept { return returnsValue_; }
    std::int32_t InArgumentsCount() const noexcept { return inArgumentsCount_; }
    std::int32_t OutArgumentsCount() const noexcept { return outArgumentsCount_; }

private:
    // Plain pointers: destroying the function does not destroy its blocks.
    std::vector<BasicBlock*> blocks_;
    std::string name_;
    bool returnsValue_;
    std::int32_t inArgumentsCount_;
    std::int32_t outArgumentsCount_;
};

} // namespace Shader::IR
