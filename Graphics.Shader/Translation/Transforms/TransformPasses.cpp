/*
 * Defines the ordered list of passes for a function and runs a list over its blocks. The passes
 * share one PassContext and communicate through it: each changes the blocks, resources or helpers
 * in place and the next one works on the outcome. Steps that need the whole function have small
 * adapters here, while passes that rewrite single operations are wrapped by Walk. Run calls the
 * verifier between passes, which ties a broken invariant to the pass that caused it.
 */
#include "Graphics.Shader/Translation/Transforms/TransformPasses.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"
#include "Graphics.Shader/Translation/Ssa.h"
#include "Graphics.Shader/Translation/Transforms/ConstantIndexBounds.h"
#include "Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"
#include "Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"
#include "Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Graphics.Shader/Translation/Transforms/MotionPrevious.h"
#include "Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"
#include "Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include <cstdint>

namespace Shader::Translation::Transforms {

namespace {

using Optimizations::Optimizer;

void RunSsa(PassContext& context) {
    Ssa::Rename(context.Blocks);
}

void RunXmadOptimizer(PassContext& context) {
    for (IR::BasicBlock* block : context.Blocks) {
        Optimizations::XmadOptimizer::RunPass(block);
    }
}

// The list holds this step twice, since the rewrites between the two runs can leave new code to
// simplify.
void RunSweeps(PassContext& context) {
    Optimizer::RunOptimizationPasses(context.Blocks, context.ResourceManager);
}

void RunGlobalToStorage(PassContext& context) {
    Optimizations::GlobalToStorage::RunPass(context.Hfm, context.Blocks, context.ResourceManager, context.GpuAccessor,
                                            context.TargetLanguage);
}

// Only the entry of a vertex program gets the previous frame's position, and only when the host
// asks for it.
void RunMotionPrevious(PassContext& context) {
    if (context.FunctionIndex != 0 || context.Stage != ShaderStage::Vertex ||
        !context.GpuAccessor.QueryMotionPrevious()) {
        return;
    }
    // Run reports the attribute as its return value and fills bankMask through the reference, so
    // both are handed to the accessor only after it returns.
    std::int32_t bankMask = 0;
    std::int32_t attribute =
        MotionPrevious::Run(context.Blocks, context.ResourceManager, context.AttributeUsage, bankMask);
    context.GpuAccessor.StoreMotionPreviousResult(attribute, bankMask);
}

// Moving an entry changes what later ones see. TexturePass, for one, chooses its path by whether
// an access is bindless or indexed, so it stands behind the rewrites that deal with bindless
// accesses. The entries carry no state of their own; what a pass needs reaches it through the
// context.
constexpr Pass FunctionPassList[] = {
    {"Ssa", RunSsa},
    {"XmadOptimizer", RunXmadOptimizer},
    {"the optimization sweeps", RunSweeps},
    {"GlobalToStorage", RunGlobalToStorage},
    {"BindlessToArray, BindlessElimination, EliminateMultiplyByFragmentCoordW or DoubleToFloat",
     [](PassContext& context) { Optimizer::RunBlockRewrites(context); }},
    {"the final optimization sweeps", RunSweeps},
    // Before the passes that turn shared accesses into helper calls, whose bodies no longer show
    // the constant.
    {"ConstantIndexBounds", [](PassContext& context) { ConstantIndexBounds::Run(context); }},
    {"DrawParametersReplace", TransformPasses::Walk<DrawParametersReplace>},
    {"ForcePreciseEnable", TransformPasses::Walk<ForcePreciseEnable>},
    {"VectorComponentSelect", TransformPasses::Walk<VectorComponentSelect>},
    {"TexturePass", TransformPasses::Walk<TexturePass>},
    {"SharedStoreSmallIntCas", TransformPasses::Walk<SharedStoreSmallIntCas>},
    {"SharedAtomicSignedCas", TransformPasses::Walk<SharedAtomicSignedCas>},
    {"ShufflePass", TransformPasses::Walk<ShufflePass>},
    {"VertexToCompute", TransformPasses::Walk<VertexToCompute>},
    {"GeometryToCompute", TransformPasses::Walk<GeometryToCompute>},
    {"MotionPrevious", RunMotionPrevious},
};

} // namespace

std::span<const Pass> TransformPasses::FunctionPasses() noexcept {
    // The span points at a constant array that lives as long as the program, so a caller may keep
    // it.
    return FunctionPassList;
}

void TransformPasses::Run(std::span<const Pass> passes, PassContext& context) {
    for (const Pass& pass : passes) {
        pass.Run(context);
        // The name is what tells a failure in the first sweeps from one in the final sweeps, as
        // both entries run the same function. An exception thrown by a pass leaves the loop, and
        // the passes after it do not run.
        IR::IrVerifier::AfterPass(context.Blocks, pass.Name);
    }
}

} // namespace Shader::Translation::Transforms
