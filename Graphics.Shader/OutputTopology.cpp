// Written once beside the enumeration in OutputTopology.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/OutputTopology.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(OutputTopology value) {
    switch (value) {
    case OutputTopology::PointList:
        return "PointList";
    case OutputTopology::LineStrip:
        return "LineStrip";
    case OutputTopology::TriangleStrip:
        return "TriangleStrip";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
