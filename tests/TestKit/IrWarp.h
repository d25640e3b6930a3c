#pragma once

#include "TestKit/IrMachine.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace TestKit {

// Runs straight-line code on IrMachines that stand for the lanes of one subgroup, in lock step
// as a warp runs it: each operation reads its sources in every lane before any lane writes.
// Lanes come in warps of 32: shuffles (value, lane, clamp and segment mask; results value and
// validity) keep to their warp with the hardware's lane, clamp and segment rules, while votes
// and ballots see every lane. Everything else is each lane machine's own business, its hooks
// included.
class IrWarp {
public:
    explicit IrWarp(std::int32_t width) : Lanes(static_cast<std::size_t>(width)) {}

    std::vector<IrMachine> Lanes;

    // Starts every lane afresh (registers and locals cleared) and runs the operations up to the
    // first Return.
    void Run(std::span<Shader::IR::Operation* const> operations);

private:
    void Shuffle(const Shader::IR::Operation& operation);
    void Vote(const Shader::IR::Operation& operation);

    std::vector<std::vector<std::uint64_t>> sources_;
};

} // namespace TestKit
