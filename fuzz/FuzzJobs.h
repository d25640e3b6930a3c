#pragma once

#include "tool/JobValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz {

using DromViruv::JobValue;
using DromViruv::Json;

// The fixed job records the code targets translate under: one per texture type, each with
// every texture table slot of that type and every image of one format (float formats among
// them), so texture and image forms meet the types and formats that cannot take them.
class FuzzJobs {
public:
    static constexpr int VariantCount = 16;

    // Job variant `variant % VariantCount`, for compute ("stage": "cs") or a graphics stage.
    static const Json& Variant(int variant, bool compute);

    // The 80-byte program header of a test program of a graphics stage (0 vertex, 1 tessellation
    // control, 2 tessellation evaluation, 3 geometry, 4 fragment; taken modulo 5).
    static const std::vector<std::uint8_t>& Header(int stage);
};

} // namespace Fuzz
