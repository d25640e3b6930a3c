#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <vector>

namespace E2e {

// A sampled texture. Texels are binary32 values, Components of them per texel: R32G32B32A32
// textures take 4, depth (D32) textures 1. Levels[level] holds every layer of that level, layer
// after layer, each row after row from the top. A multisample texture has one level and one
// layer; its Levels[0] holds Samples images of the layer, sample after sample.
struct TextureImage {
    VkImageViewType ViewType = VK_IMAGE_VIEW_TYPE_2D;
    VkFormat Format = VK_FORMAT_R32G32B32A32_SFLOAT;
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
    std::uint32_t Layers = 1; // six for a cube
    std::uint32_t Samples = 1;
    std::vector<std::vector<float>> Levels;
    VkFilter Filter = VK_FILTER_NEAREST;
    VkSamplerMipmapMode MipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    VkSamplerAddressMode Address = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    bool Compare = false;
    VkCompareOp CompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;

    std::uint32_t Components() const { return Format == VK_FORMAT_D32_SFLOAT ? 1 : 4; }
};

// One descriptor of a draw or dispatch, at a set and binding: a buffer's words (padded with zeros
// to Bytes), a buffer texture of R32_SFLOAT texels with the words as their bits, a texture with
// its sampler, or a 2D storage image of Texture.Format, Texture.Width x Texture.Height texels,
// whose bits are the words, row after row from the top. Descriptors of one set and binding with
// different array elements make an array, as long as the highest element; every element of it
// must be given.
struct DrawDescriptor {
    enum class Kind { UniformBuffer, StorageBuffer, UniformTexelBuffer, CombinedImageSampler, StorageImage };
    std::uint32_t Set = 0;
    std::uint32_t Binding = 0;
    std::uint32_t ArrayElement = 0;
    Kind Type = Kind::UniformBuffer;
    std::vector<std::uint32_t> Words;
    std::size_t Bytes = 0;
    TextureImage Texture;
};

// A per-vertex attribute of 32-bit components, fed from a buffer of its own: binary32 values, whose
// bits the vertex module reads as the type it declares at the location. Every other location the
// vertex module consumes reads zeros.
struct VertexAttribute {
    std::uint32_t Location = 0;
    std::uint32_t Components = 4;
    std::vector<float> Values; // Components values per vertex
};

struct StageModule {
    VkShaderStageFlagBits Stage = VK_SHADER_STAGE_VERTEX_BIT;
    std::vector<std::uint32_t> Words;
};

// Everything one offscreen draw needs: Width x Height targets of R32G32B32A32_SFLOAT, an
// optional D32_SFLOAT depth target, the standard viewport (0, 0, Width, Height) with depth 0..1.
struct DrawRequest {
    std::vector<StageModule> Stages;
    std::vector<VertexAttribute> Attributes;
    std::uint32_t VertexCount = 3;
    VkPrimitiveTopology Topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    std::uint32_t PatchControlPoints = 3;
    std::uint32_t Width = 32;
    std::uint32_t Height = 32;
    std::uint32_t ColourTargets = 1;
    std::array<float, 4> ClearColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool Depth = false;
    float DepthClear = 1.0f;
    VkCompareOp DepthCompare = VK_COMPARE_OP_ALWAYS;
    bool DepthWrite = true;
    // With more than one sample the colour targets are resolved (averaged) before they are read.
    std::uint32_t Samples = 1;
    std::vector<DrawDescriptor> Descriptors;
};

// The targets after the draw: Colour[target] holds Width x Height x 4 values, row after row from
// the top; Depth holds Width x Height values when the draw has a single-sample depth target.
struct DrawResult {
    std::uint32_t Width = 0;
    std::vector<std::vector<float>> Colour;
    std::vector<float> Depth;

    std::array<float, 4> Pixel(std::uint32_t target, std::uint32_t x, std::uint32_t y) const;
    float DepthAt(std::uint32_t x, std::uint32_t y) const { return Depth.at(y * Width + x); }
};

// Offscreen rendering, and dispatches with descriptor sets of every kind, on the CPU Vulkan
// device that the compute runs use.
class VulkanGraphics {
public:
    // Throws std::runtime_error when the device refuses a step (a module it cannot take, a
    // format it lacks) or the draw does not finish within a minute.
    static DrawResult Draw(const DrawRequest& request);

    // Runs a compute module's "main" over groups with the descriptors, and returns every buffer
    // and storage image descriptor's words afterwards (empty for the others), in the order of the
    // descriptors.
    static std::vector<std::vector<std::uint32_t>> Dispatch(const std::vector<std::uint32_t>& module,
                                                            const std::vector<DrawDescriptor>& descriptors,
                                                            const std::array<std::uint32_t, 3>& groups);
};

} // namespace E2e
