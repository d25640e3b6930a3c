#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"

#include <cstdint>

namespace Shader::IR {

// Where each operand of a texture sample or query sits among the operation's sources. The
// emitters place the operands, the texture pass rewrites them and both code generators read
// them; all of them take the positions from here instead of counting.
//
// A sample's sources, in order, each present only when its flag or type asks for it:
//   prefix            the handle or texture array index, then the separate sampler's array index;
//                     how many there are depends on the bindings, so the caller says
//   coordinates       one per dimension of the type (a one-dimensional texture the emitters
//                     widen to 2D has its zero y here)
//   array index       Array
//   depth reference   Shadow
//   derivatives       Derivatives: every x derivative, then every y derivative
//   level or sample   LodLevel, or the sample index of a Multisample fetch (one source for both)
//   offsets           Offset: one per dimension; else Offsets: four sets of them, texel by texel
//   bias              LodBias
//   gather component  Gather without Shadow
// A Lod query takes the coordinates and the array index; a size or sample-count query one
// operand after the prefix (the level of a size query). An image load, store or atomic starts the
// same way, coordinates then array index; what follows is not named here, so its Count ends after
// the array index.
struct TextureOperandLayout {
    static constexpr std::int32_t Absent = -1;

    std::int32_t Prefix = 0;
    std::int32_t Coordinates = 0;
    std::int32_t CoordinateCount = 0;
    std::int32_t ArrayIndex = Absent;
    std::int32_t DepthReference = Absent;
    // The x derivatives start here, the y derivatives CoordinateCount sources later.
    std::int32_t Derivatives = Absent;
    std::int32_t LevelOrSample = Absent;
    std::int32_t Offsets = Absent;
    std::int32_t OffsetCount = 0;
    std::int32_t LodBias = Absent;
    std::int32_t GatherComponent = Absent;
    // The level of a size query; the register a sample-count query names.
    std::int32_t QueryOperand = Absent;
    // Sources in all, prefix included.
    std::int32_t Count = 0;

    // Fails with ArgumentException for an instruction that has no such layout, and for a sample,
    // Lod or image access of a type without a known kind.
    static TextureOperandLayout Of(Instruction inst, SamplerType type, TextureFlags flags, std::int32_t prefix);

    static bool Has(std::int32_t position) noexcept { return position != Absent; }

    std::int32_t Coordinate(std::int32_t index) const noexcept { return Coordinates + index; }
    std::int32_t DerivativeX(std::int32_t index) const noexcept { return Derivatives + index; }
    std::int32_t DerivativeY(std::int32_t index) const noexcept { return Derivatives + CoordinateCount + index; }
    // Component `index` of the offset of texel `texel` (0 for a single offset).
    std::int32_t Offset(std::int32_t texel, std::int32_t index) const noexcept {
        return Offsets + texel * CoordinateCount + index;
    }
};

} // namespace Shader::IR
