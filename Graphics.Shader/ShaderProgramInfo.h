/*
 * Carries the facts about a translated shader from the translator to the caller, as a plain value.
 * The constructor takes everything at once and the accessors hand it back unchanged; nothing is
 * computed or checked on the way. The descriptor lists are owned here and lent out as views.
 */
#pragma once

#include "Graphics.Shader/BufferDescriptor.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/TextureDescriptor.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Shader {

// What a translated shader declares and uses. Read-only after construction.
class ShaderProgramInfo {
public:
    // The lists come by value and are moved into place, so a caller that moves its vectors in pays
    // for no copy. Several neighbouring parameters share a type, both buffer lists, both texture
    // lists and the runs of integers and bools, so swapped arguments still compile; keep call
    // sites in exactly this order.
    ShaderProgramInfo(std::vector<BufferDescriptor> cBuffers, std::vector<BufferDescriptor> sBuffers,
                      std::vector<TextureDescriptor> textures, std::vector<TextureDescriptor> images, ShaderStage stage,
                      std::int32_t geometryVerticesPerPrimitive, std::int32_t geometryMaxOutputVertices,
                      std::int32_t threadsPerInputPrimitive, bool usesFragCoord, bool usesInstanceId,
                      bool usesDrawParameters, bool usesRtLayer, std::uint8_t clipDistancesWritten,
                      std::int32_t fragmentOutputMap)
        : cBuffers_(std::move(cBuffers)), sBuffers_(std::move(sBuffers)), textures_(std::move(textures)),
          images_(std::move(images)), stage_(stage), geometryVerticesPerPrimitive_(geometryVerticesPerPrimitive),
          geometryMaxOutputVertices_(geometryMaxOutputVertices), threadsPerInputPrimitive_(threadsPerInputPrimitive),
          usesFragCoord_(usesFragCoord), usesInstanceId_(usesInstanceId), usesDrawParameters_(usesDrawParameters),
          usesRtLayer_(usesRtLayer), clipDistancesWritten_(clipDistancesWritten),
          fragmentOutputMap_(fragmentOutputMap) {}

    // The four spans point into this object's vectors and must not outlive it. A span taken from a
    // temporary dangles once the full expression ends.
    std::span<const BufferDescriptor> CBuffers() const noexcept { return cBuffers_; }
    std::span<const BufferDescriptor> SBuffers() const noexcept { return sBuffers_; }
    std::span<const TextureDescriptor> Textures() const noexcept { return textures_; }
    std::span<const TextureDescriptor> Images() const noexcept { return images_; }

    ShaderStage Stage() const noexcept { return stage_; }
    std::int32_t GeometryVerticesPerPrimitive() const noexcept { return geometryVerticesPerPrimitive_; }
    std::int32_t GeometryMaxOutputVertices() const noexcept { return geometryMaxOutputVertices_; }
    std::int32_t ThreadsPerInputPrimitive() const noexcept { return threadsPerInputPrimitive_; }
    bool UsesFragCoord() const noexcept { return usesFragCoord_; }
    bool UsesInstanceId() const noexcept { return usesInstanceId_; }
    bool UsesDrawParameters() const noexcept { return usesDrawParameters_; }
    bool UsesRtLayer() const noexcept { return usesRtLayer_; }
    std::uint8_t ClipDistancesWritten() const noexcept { return clipDistancesWritten_; }
    // The program header's render-target component mask, four bits a target.
    std::int32_t FragmentOutputMap() const noexcept { return fragmentOutputMap_; }

private:
    std::vector<BufferDescriptor> cBuffers_;
    std::vector<BufferDescriptor> sBuffers_;
    std::vector<TextureDescriptor> textures_;
    std::vector<TextureDescriptor> images_;
    ShaderStage stage_;
    // These three counts are stored as given for whatever stage; the constructor does not compare
    // them with stage_.
    std::int32_t geometryVerticesPerPrimitive_;
    std::int32_t geometryMaxOutputVertices_;
    std::int32_t threadsPerInputPrimitive_;
    bool usesFragCoord_;
    bool usesInstanceId_;
    bool usesDrawParameters_;
    bool usesRtLayer_;
    std::uint8_t clipDistancesWritten_;
    // At four bits a target, 32 bits cover eight targets. The type is signed, so a set top bit
    // makes the value negative; mask after shifting right.
    std::int32_t fragmentOutputMap_;
};

} // namespace Shader
