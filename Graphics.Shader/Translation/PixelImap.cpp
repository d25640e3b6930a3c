// Written once beside the enumeration in PixelImap.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/Translation/PixelImap.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(PixelImap value) {
    switch (value) {
    case PixelImap::None:
        return "None";
    case PixelImap::Flat:
        return "Flat";
    case PixelImap::Perspective:
        return "Perspective";
    case PixelImap::NoPerspective:
        return "NoPerspective";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
