// Code bytes as a compute program. The first byte picks the job record (texture types, image
// formats, debug mode); the rest is the code.
#include "fuzz/FuzzJobs.h"
#include "fuzz/FuzzOracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    std::span<const std::uint8_t> input(data, size);
    Fuzz::FuzzOracle::CheckJob(Fuzz::FuzzJobs::Code(input, true), Fuzz::FuzzJobs::Job(input, true), input);
    return 0;
}
