// Written once beside the enumeration in InputTopology.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/InputTopology.h"

#include "Common/StringFormat.h"

namespace Shader {

std::string ToString(InputTopology value) {
    switch (value) {
    case InputTopology::Points:
        return "Points";
    case InputTopology::Lines:
        return "Lines";
    case InputTopology::LinesAdjacency:
        return "LinesAdjacency";
    case InputTopology::Triangles:
        return "Triangles";
    case InputTopology::TrianglesAdjacency:
        return "TrianglesAdjacency";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader
