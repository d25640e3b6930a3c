/*
 * Works out at which source index each operand of a texture or image instruction sits. A running
 * position starts behind the prefix, and each operand that is present takes the next slots while a
 * missing one is marked Absent. The order of the Take calls therefore is the operand order, and
 * code that builds or reads the sources has to agree with it.
 */
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"

namespace Shader::IR {

namespace {

// Hands out the next position for each operand that is there.
class Positions {
public:
    explicit Positions(std::int32_t start) : next_(start) {}

    // An absent operand uses no slot, so the ones behind it move up.
    std::int32_t Take(bool present, std::int32_t count = 1) {
        if (!present) {
            return TextureOperandLayout::Absent;
        }
        std::int32_t position = next_;
        next_ += count;
        return position;
    }
    std::int32_t Next() const noexcept { return next_; }

private:
    std::int32_t next_;
};

} // namespace

TextureOperandLayout TextureOperandLayout::Of(Instruction inst, SamplerType type, TextureFlags flags,
                                              std::int32_t prefix) {
    TextureOperandLayout layout;
    layout.Prefix = prefix;
    Positions positions(prefix);
    // Drops the bits outside Mask, such as a type flag, so that typed variants share one layout.
    const Instruction base = inst & Instruction::Mask;
    if (base == Instruction::TextureQuerySize || base == Instruction::TextureQuerySamples) {
        layout.QueryOperand = positions.Take(true);
        layout.Count = positions.Next();
        return layout;
    }
    const bool isImage =
        base == Instruction::ImageLoad || base == Instruction::ImageStore || base == Instruction::ImageAtomic;
    if (base != Instruction::TextureSample && base != Instruction::Lod && !isImage) {
        throw Common::ArgumentException("The instruction " + ToString(inst) + " has no texture operand layout.");
    }

    const std::int32_t dimensions = SamplerTypeExtensions::get_Dimensions(type);
    layout.CoordinateCount = dimensions;
    layout.Coordinates = positions.Take(true, dimensions);
    layout.ArrayIndex = positions.Take(Common::HasFlag(type, SamplerType::Array));
    // These take no sampling operands, so the layout ends after the array index; the remaining
    // positions are not assigned.
    if (base == Instruction::Lod || isImage) {
        layout.Count = positions.Next();
        return layout;
    }

    const bool shadow = Common::HasFlag(type, SamplerType::Shadow);
    layout.DepthReference = positions.Take(shadow);
    layout.Derivatives = positions.Take(Common::HasFlag(flags, TextureFlags::Derivatives), dimensions * 2);
    // Level and sample index share one slot, which is taken once even if both conditions hold.
    layout.LevelOrSample = positions.Take(Common::HasFlag(flags, TextureFlags::LodLevel) ||
                                          Common::HasFlag(type, SamplerType::Multisample));
    // A single offset wins over four when both flags are set.
    if (Common::HasFlag(flags, TextureFlags::Offset)) {
        layout.OffsetCount = dimensions;
    } else if (Common::HasFlag(flags, TextureFlags::Offsets)) {
        layout.OffsetCount = dimensions * 4;
    }
    // With prefix 1, two dimensions, an array type and only Offsets set, coordinates start at 1,
    // the array index is 3, the eight offset values fill 4 to 11 and Count is 12.
    layout.Offsets = positions.Take(layout.OffsetCount != 0, layout.OffsetCount);
    layout.LodBias = positions.Take(Common::HasFlag(flags, TextureFlags::LodBias));
    // A shadow type gets no component operand, even when Gather is set.
    layout.GatherComponent = positions.Take(Common::HasFlag(flags, TextureFlags::Gather) && !shadow);
    // Count includes the prefix, since the positions started there.
    layout.Count = positions.Next();
    return layout;
}

} // namespace Shader::IR
