#pragma once

#include "tool/JobValue.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Fuzz {

using DromViruv::JobValue;
using DromViruv::Json;

// What every fuzz target asks of a translation: a module answered as translated must pass the
// validator (Vulkan 1.1), and for a sample of the inputs the GLSL of the same job must compile.
// A broken promise aborts, so the fuzzer keeps the input.
class FuzzOracle {
public:
    // Translates `code` as the tool does for `job` and checks the module when it translates.
    // Failures of the job itself (exceptions) are fine; a module that does not validate is not.
    static void CheckJob(const std::vector<std::uint8_t>& code, const Json& job, std::span<const std::uint8_t> input);

    // Aborts with the validator's message when the module is not valid SPIR-V for Vulkan 1.1.
    static void CheckModule(const std::vector<std::uint8_t>& module, std::string_view what);

    // Translates the job to GLSL for one target API and aborts when glslang rejects the text.
    static void CheckGlsl(const std::vector<std::uint8_t>& code, const Json& job, bool vulkan);

    // Whether this input is one of the sample that also goes through the GLSL check, and for
    // which API: decided by the input bytes so that a run is reproducible.
    static int GlslSample(std::span<const std::uint8_t> input);

    // A scratch folder for the files a target must write, made once per process.
    static const std::string& ScratchFolder();
};

} // namespace Fuzz
