#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {
class HelperFunctionManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Lowers double precision for hosts without it: a double is held as a single-precision float,
// packing and unpacking its two words go through generated conversion functions, and every
// FP64 operation becomes its FP32 form.
class DoubleToFloat {
public:
    static void RunPass(HelperFunctionManager& hfm, IR::BasicBlock* block);

private:
    // Returns the cell after which the walk continues.
    static IR::NodeCell* InsertSoftFloat64(HelperFunctionManager& hfm, IR::NodeCell* cell);
};

} // namespace Shader::Translation::Optimizations
