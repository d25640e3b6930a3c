#pragma once

#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <cstdint>
#include <span>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class Operand;
class TextureOperation;
} // namespace Shader::IR

namespace Shader::Translation {
struct TransformContext;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Rewrites texture and image operations so that sampling on the host matches the game's: integer
// fetches and size queries follow the render scale, gathers get a small coordinate bias, unnormalized
// coordinates are normalized, and offsets that are not constants are folded into the coordinates,
// since the host takes constant offsets only.
class TexturePass {
public:
    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static IR::NodeCell* RunPass(TransformContext& context, IR::NodeCell* node);

private:
    static IR::NodeCell* InsertTexelFetchScale(TransformContext& context, IR::NodeCell* node,
                                               IR::TextureOperation* texOp);
    static IR::NodeCell* InsertTextureSizeUnscale(TransformContext& context, IR::NodeCell* node,
                                                  IR::TextureOperation* texOp);
    static IR::NodeCell* InsertCoordNormalization(TransformContext& context, IR::NodeCell* node,
                                                  IR::TextureOperation* texOp);
    static IR::NodeCell* InsertCoordGatherBias(TransformContext& context, IR::NodeCell* node,
                                               IR::TextureOperation* texOp);
    static IR::NodeCell* InsertConstOffsets(TransformContext& context, IR::NodeCell* node, IR::TextureOperation* texOp);

    // One size query per coordinate at level 0, before the node; their results into sizes.
    static void InsertTextureBaseSize(TransformContext& context, IR::NodeCell* node, IR::TextureOperation* texOp,
                                      std::span<IR::Operand*> sizes);
    // One size query per coordinate at the level the host would sample (level 0 outside the
    // fragment stage), before the node; their results into sizes.
    static void InsertTextureLod(TransformContext& context, IR::NodeCell* node, IR::TextureOperation* texOp,
                                 std::span<IR::Operand*> sizes);

    static IR::Operand* GenerateI2f(IR::NodeCell* node, IR::Operand* value);
    static IR::Operand* GenerateF2i(IR::NodeCell* node, IR::Operand* value);
};

} // namespace Shader::Translation::Transforms
