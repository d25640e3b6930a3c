// Written once beside the enumeration in TextureFlags.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

// Names single values only; a combination is not split into its flags. Bindless with Gather is 3,
// which matches no case and comes back as a number.
std::string ToString(TextureFlags value) {
    switch (value) {
    // Add is also 0, so it reads as "None" here; a case of its own would be a duplicate label and
    // not compile.
    case TextureFlags::None:
        return "None";
    case TextureFlags::Bindless:
        return "Bindless";
    case TextureFlags::Gather:
        return "Gather";
    case TextureFlags::Derivatives:
        return "Derivatives";
    case TextureFlags::IntCoords:
        return "IntCoords";
    case TextureFlags::LodBias:
        return "LodBias";
    case TextureFlags::LodLevel:
        return "LodLevel";
    case TextureFlags::Offset:
        return "Offset";
    case TextureFlags::Offsets:
        return "Offsets";
    case TextureFlags::Coherent:
        return "Coherent";
    case TextureFlags::NonUniformIndex:
        return "NonUniformIndex";
    case TextureFlags::UndeclaredFormat:
        return "UndeclaredFormat";
    case TextureFlags::AtomicMask:
        return "AtomicMask";
    // From here on the values are numbers in bits 16 to 19, not separate flags: Minimum is 1 and
    // Maximum 2 in that field, and both bits together are 3, which is Increment.
    case TextureFlags::Minimum:
        return "Minimum";
    case TextureFlags::Maximum:
        return "Maximum";
    case TextureFlags::Increment:
        return "Increment";
    case TextureFlags::Decrement:
        return "Decrement";
    case TextureFlags::BitwiseAnd:
        return "BitwiseAnd";
    case TextureFlags::BitwiseOr:
        return "BitwiseOr";
    case TextureFlags::BitwiseXor:
        return "BitwiseXor";
    case TextureFlags::Swap:
        return "Swap";
    case TextureFlags::CAS:
        return "CAS";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::IR
