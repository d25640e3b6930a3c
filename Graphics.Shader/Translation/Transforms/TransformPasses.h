#pragma once

namespace Shader::Translation {
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Placeholder until the transform passes are written: running a pass leaves the IR unchanged.
class TransformPasses {
public:
    template <typename T> static void RunPass(TransformContext& /*context*/) {}
};

} // namespace Shader::Translation::Transforms
