/*
 * Finds out whether the Vulkan device rounds doubles wrongly and keeps the answer as a set of
 * bits. OfDevice is the way in: its first call runs Probe, which reads the forced faults from the
 * environment, runs a small compute shader on the device, joins both results and prints them in
 * one line. Forcing can only add a fault, never hide one the probe found. The text helpers share
 * one table of faults, so what Names writes for a set that is not empty, Parse reads back.
 */
#include "DriverFaults.h"

#include "VulkanCompute.h"

#include "Graphics.Shader/ShaderStage.h"
#include "TestKit/DoubleRounding.h"
#include "TestKit/GlslCompiler.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace E2e {

namespace {

constexpr const char* ForcedFaults = "MORVANE_TEST_DRIVER_FAULTS";
// Names, Parse and the forcing in Probe walk this list. A fault that is not in it could be set but
// would be neither printed nor accepted by name.
constexpr DriverFaults::Fault AllFaults[] = {DriverFaults::Fault::DoubleRounding};

// Ties of both signs that round to even up and down, ties next to the ends of the 16- and 32-bit
// integer ranges and above 2^24, and a negative value off a tie: what a faulty driver was seen to
// round wrongly, and enough to tell whether it rounds as the model of its fault does.
constexpr double RoundingProbe[] = {1.5,   -1.5,    0.5,     2.5,          3.5,         -3.5,
                                    -7.25, 32767.5, 65535.5, 2147483647.5, 1073741824.5};

std::string Number(double value) {
    char text[32];
    // Fifteen digits show every probe value in full; the longest, 2147483647.5, needs eleven.
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Rounds the probe values on the device; returns "" when every one comes out right, else what came
// out wrong.
std::string ProbeDoubleRounding(VulkanCompute& device) {
    // The local size is the number of probe values, so a single workgroup gives each value its own
    // invocation, which rounds it in place.
    const std::string shader = "#version 450\n"
                               "layout(local_size_x = " +
                               std::to_string(std::size(RoundingProbe)) +
                               ") in;\n"
                               "layout(std430, set = 0, binding = 0) buffer Values { double values[]; };\n"
                               "void main() {\n"
                               "    values[gl_LocalInvocationID.x] = roundEven(values[gl_LocalInvocationID.x]);\n"
                               "}\n";
    std::vector<std::uint8_t> module;
    const std::string compiled = TestKit::GlslCompiler::CompileModule(shader, Shader::ShaderStage::Compute, module);
    // SPIR-V is a stream of 32-bit words, so a size that is no multiple of four cannot be a whole
    // module.
    if (!compiled.empty() || module.empty() || module.size() % 4 != 0) {
        throw std::runtime_error("the probe of the driver's double rounding does not compile: " + compiled);
    }
    std::vector<std::uint32_t> spirv(module.size() / 4);
    std::memcpy(spirv.data(), module.data(), module.size());

    BufferBinding values;
    values.Binding = 0;
    values.Storage = true;
    for (double value : RoundingProbe) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        // Low word first, as the shader's double expects: 1.5 is 0x3FF8000000000000 and goes in as
        // 0 and then 0x3FF80000. The loop below joins the words in the same order.
        values.Words.push_back(static_cast<std::uint32_t>(bits));
        values.Words.push_back(static_cast<std::uint32_t>(bits >> 32));
    }
    values.Bytes = values.Words.size() * 4;
    const std::vector<std::uint32_t> rounded = device.Run(spirv, {values}, {1, 1, 1}).at(0);

    using TestKit::DoubleRounding;
    std::string wrong;
    bool modelled = true;
    for (std::size_t i = 0; i < std::size(RoundingProbe); i++) {
        const double value = RoundingProbe[i];
        const std::uint64_t got = std::uint64_t{rounded.at(2 * i + 1)} << 32 | rounded.at(2 * i);
        const double model = DoubleRounding::ToIntegral(value, DoubleRounding::Model::BiasedTruncation);
        // Stays true only while every value matches the model, including those the driver rounds
        // correctly. Bits are compared, not doubles, so a zero of the wrong sign counts as a
        // difference.
        modelled = modelled && got == std::bit_cast<std::uint64_t>(model);
        if (got != std::bit_cast<std::uint64_t>(DoubleRounding::ToIntegral(value, DoubleRounding::Model::Exact))) {
            wrong += (wrong.empty() ? "" : ", ") + Number(value) + " gives " + Number(std::bit_cast<double>(got));
        }
    }
    if (!wrong.empty() && !modelled) {
        // The words left out are those the model changes; a driver that rounds otherwise fails
        // the tests where it differs from the model, and this says why.
        wrong += "; not as the model of this fault rounds";
    }
    return wrong;
}

} // namespace

DriverFaults::DriverFaults(std::initializer_list<Fault> faults) {
    for (Fault fault : faults) {
        Add(fault);
    }
}

void DriverFaults::Add(Fault fault) {
    // The enumerator's value is the bit's position, so it must stay below 32. Adding a fault twice
    // changes nothing.
    faults_ |= 1u << static_cast<std::uint32_t>(fault);
}

bool DriverFaults::Has(Fault fault) const {
    return (faults_ & (1u << static_cast<std::uint32_t>(fault))) != 0;
}

// These are also the spellings Parse accepts, so changing one changes what the environment
// variable may hold.
const char* DriverFaults::Name(Fault fault) {
    switch (fault) {
    case Fault::DoubleRounding:
        return "double-rounding";
    }
    return "unknown";
}

std::string DriverFaults::Names() const {
    std::string names;
    for (Fault fault : AllFaults) {
        if (Has(fault)) {
            names += (names.empty() ? "" : ", ") + std::string(Name(fault));
        }
    }
    // "none" is for display only; Parse takes a blank string for the empty set.
    return names.empty() ? "none" : names;
}

// Reads names separated by commas, with spaces around them ignored and repeats allowed. Text that
// is empty or all spaces gives the empty set, but an empty name between or after commas is an
// unknown fault and throws.
DriverFaults DriverFaults::Parse(std::string_view names) {
    DriverFaults faults;
    if (names.find_first_not_of(' ') == std::string_view::npos) {
        return faults;
    }
    for (std::size_t start = 0;;) {
        const std::size_t comma = names.find(',', start);
        // Without a further comma the count is npos, and substr then takes the rest of the text.
        std::string_view name = names.substr(start, comma == std::string_view::npos ? comma : comma - start);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        bool known = false;
        for (Fault fault : AllFaults) {
            if (name == Name(fault)) {
                faults.Add(fault);
                known = true;
            }
        }
        if (!known) {
            // A set holding every fault lets Names write the list of known ones for the message.
            DriverFaults all;
            for (Fault fault : AllFaults) {
                all.Add(fault);
            }
            throw std::runtime_error("\"" + std::string(name) + "\" is no known driver fault (known: " + all.Names() +
                                     ")");
        }
        if (comma == std::string_view::npos) {
            return faults;
        }
        // After a trailing comma this equals the length of the text, which substr still allows; it
        // gives an empty name.
        start = comma + 1;
    }
}

const DriverFaults& DriverFaults::OfDevice() {
    // Probed once per process, on first use; later calls get the same object. If Probe throws, the
    // static stays uninitialised and the next call probes again.
    static const DriverFaults faults = Probe(VulkanCompute::Get());
    return faults;
}

DriverFaults DriverFaults::Probe(VulkanCompute& device) {
    DriverFaults forced;
    // Read before the device is used, so a misspelled name fails at once, with the variable named
    // in the message.
    if (const char* names = std::getenv(ForcedFaults)) {
        try {
            forced = Parse(names);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string(ForcedFaults) + ": " + e.what());
        }
    }
    DriverFaults faults;
    std::string found;
    const std::string rounding = ProbeDoubleRounding(device);
    if (!rounding.empty()) {
        faults = {Fault::DoubleRounding};
        found = std::string(Name(Fault::DoubleRounding)) + " (roundEven of a double: " + rounding + ")";
    }
    for (Fault fault : AllFaults) {
        // A fault that is both found and forced is listed once, with the measured values rather
        // than the note that it was forced.
        if (forced.Has(fault) && !faults.Has(fault)) {
            faults.Add(fault);
            found += (found.empty() ? "" : ", ") + std::string(Name(fault)) + " (forced by " + ForcedFaults + ")";
        }
    }
    std::cout << "Vulkan device " << device.DeviceName() << ": driver faults: " << (found.empty() ? "none" : found)
              << std::endl;
    return faults;
}

} // namespace E2e
