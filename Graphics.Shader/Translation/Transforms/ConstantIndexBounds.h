#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Shader::IR {
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Leaves out every access whose index is a constant beyond the array it names: shared and local
// memory, constant buffers, the per-vertex inputs of tessellation and geometry programs and the
// attribute arrays of indexed programs. Such an access has no defined result on the host, and a
// GLSL compiler refuses it outright, so it is decided once here, before either generator runs: a
// load reads 0, a store is dropped, an atomic is dropped and returns 0, and the accessor is told.
// Runs on a function after the optimizer, when every index that folds to a constant has.
class ConstantIndexBounds {
public:
    static void Run(TransformContext& context);

private:
    // The array and the place of the first constant index beyond it, when there is one.
    struct Finding {
        std::string Array;
        const char* Unit;
        std::uint32_t Index;
    };

    static std::optional<Finding> FindOutOfBounds(const TransformContext& context, const IR::Operation& operation);
    static void LeaveOut(TransformContext& context, IR::NodeCell* cell, IR::Operation* operation,
                         const Finding& finding);
};

} // namespace Shader::Translation::Transforms
