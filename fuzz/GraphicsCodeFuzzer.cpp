// Code bytes after the valid program header of a graphics stage. The first byte picks the stage
// (low bits modulo 5) and the job record (the rest); the remaining bytes follow the header.
#include "fuzz/FuzzJobs.h"
#include "fuzz/FuzzOracle.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    std::span<const std::uint8_t> input(data, size);
    Fuzz::FuzzOracle::CheckJob(Fuzz::FuzzJobs::Code(input, false), Fuzz::FuzzJobs::Job(input, false), input);
    return 0;
}
