#pragma once

#include "ModuleBindings.h"
#include "ShaderExecution.h"
#include "VulkanGraphics.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace E2e {

// One translated graphics program of a draw with the resources its result file asks for.
struct StageProgram {
    std::string Stage; // "vs", "tcs", "tes", "gs" or "fs", as in the job
    Translation Module;
    std::map<std::uint32_t, std::vector<std::uint32_t>> ConstantBuffers; // by slot
    std::map<std::int32_t, TextureImage> Textures;                       // by the result file's "handle"
};

// Draws translated graphics programs. Every stage's module declares its resources in set 0 with
// binding numbers of its own job (binding 0 its support buffer), so each stage gets a set of its
// own: vertex 0, tessellation control 1, tessellation evaluation 2, geometry 3, fragment 4. Within
// the set every binding is bound as the result file says: constant buffers by slot, textures by
// handle, binding 0 the support buffer filled for the draw's viewport.
class GraphicsRendering {
public:
    // The stage's flag and its descriptor set; throws std::runtime_error for another name.
    static VkShaderStageFlagBits StageFlag(const std::string& stage);
    static std::uint32_t SetOf(const std::string& stage);

    // The support buffer's words for a Width x Height viewport: viewport size and inverse, every
    // render scale 1, point size 1, no alpha test and no BGRA targets.
    static std::vector<std::uint32_t> SupportBuffer(std::uint32_t width, std::uint32_t height);

    // The module's words with its descriptor sets moved to `set`.
    static std::vector<std::uint32_t> MoveToSet(const std::vector<std::uint8_t>& module, std::uint32_t set);

    // Fills request.Stages and request.Descriptors from the programs and draws.
    static DrawResult Render(const std::vector<StageProgram>& programs, DrawRequest request);

private:
    // An array of textures: element i is the texture the test gives for the table's handle word
    // handle + 2 i; elements it does not give hold one texel (-1, -1, -1, -1), which no draw
    // expects.
    static void BindTextureArray(const StageProgram& program, const ModuleBindings::Binding& declared,
                                 std::uint32_t set, const std::string& where, DrawRequest& request);
};

} // namespace E2e
