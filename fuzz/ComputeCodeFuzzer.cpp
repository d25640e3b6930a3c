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
    std::vector<std::uint8_t> code(data + 1, data + size);
    Fuzz::FuzzOracle::CheckJob(code, Fuzz::FuzzJobs::Variant(data[0], true), {data, size});
    return 0;
}
