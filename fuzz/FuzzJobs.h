#pragma once

#include "tool/JobValue.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Fuzz {

using DromViruv::JobValue;
using DromViruv::Json;

// What a fuzz input stands for as a tool job. The code targets translate under fixed job records:
// one per texture type, each with every texture table slot of that type and every image of one
// format (float formats among them), so texture and image forms meet the types and formats that
// cannot take them. The job targets name their code by a test program. scripts/check-identical
// replays the committed inputs through the same mapping, so both must stay one.
class FuzzJobs {
public:
    static constexpr int VariantCount = 16;

    // The code an input of the compute or the graphics target stands for (the input must not be
    // empty): the bytes after the first for compute, the program header the first byte picks
    // followed by those bytes for a graphics stage.
    static std::vector<std::uint8_t> Code(std::span<const std::uint8_t> input, bool compute);
    // The job record the first byte of such an input picks.
    static const Json& Job(std::span<const std::uint8_t> input, bool compute);

    // Keeps a fuzzed job record inside the fuzzer's files: its "code" becomes the test program it
    // stands for and a text "key" (or none) becomes "f". Returns the code file, empty without one.
    static std::string Confine(Json& job);

    // Job variant `variant % VariantCount`, for compute ("stage": "cs") or a graphics stage.
    static const Json& Variant(int variant, bool compute);

    // The 80-byte program header of a test program of a graphics stage (0 vertex, 1 tessellation
    // control, 2 tessellation evaluation, 3 geometry, 4 fragment; taken modulo 5).
    static const std::vector<std::uint8_t>& Header(int stage);

    // The code files a job may name: the test programs, in a fixed order.
    static const std::vector<std::string>& CodeFiles();
    // The code file a fuzzed "code" value stands for; never a path outside the seed set.
    static const std::string& PickCodeFile(const Json& code);
};

} // namespace Fuzz
