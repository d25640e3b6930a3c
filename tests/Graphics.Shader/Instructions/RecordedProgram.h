#pragma once

#include "TestKit/FakeGpuAccessor.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace RecordedProgramTest {

// A compute program of the shared Maxwell programs together with what its dispatch stored on
// the hardware (NAME.bin and NAME.expect.json): its emitted IR runs for every invocation on the
// test machine over the storage buffers, and its translations go to the validator.
class RecordedProgram {
public:
    // Global memory as 32-bit words by byte address.
    using Memory = std::map<std::uint64_t, std::uint32_t>;

    // Reads the files; the accessor gets the code and the workgroup size.
    explicit RecordedProgram(const std::string& name);

    nlohmann::json Expect;
    TestKit::FakeGpuAccessor Accessor;

    // The storage buffers after every invocation ran: emitted in debug mode, invocations one
    // after the other in dispatch order. Failures are reported to the running test.
    Memory RunEveryInvocation();

    // Translates in debug mode and optimized, expecting valid modules and no log line.
    static void ExpectValidModules(const TestKit::FakeGpuAccessor& accessor);
};

} // namespace RecordedProgramTest
