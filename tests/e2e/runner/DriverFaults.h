#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace E2e {

class VulkanCompute;

// Faults of the Vulkan driver that make it compute a word other than the reference, although the
// module is right. A test leaves out the words a fault of its device changes, and judges the rest.
class DriverFaults {
public:
    enum class Fault : std::uint32_t {
        // Rounding a double to an integral value (RoundEven) gives 1 for 1.5.
        DoubleRounding,
    };

    DriverFaults() = default;
    DriverFaults(std::initializer_list<Fault> faults);

    void Add(Fault fault);
    bool Has(Fault fault) const;
    bool Empty() const { return faults_ == 0; }
    // "double-rounding, ...", or "none".
    std::string Names() const;
    static const char* Name(Fault fault);

    // The faults of a comma-separated list of names; std::runtime_error for a name it does not know.
    static DriverFaults Parse(std::string_view names);

    // The faults of the shared device, measured on first use (once per process; the line that
    // names the device and its faults goes to the test log), together with those the environment
    // variable MORVANE_TEST_DRIVER_FAULTS names, so that the handling of a fault can be tried on a
    // machine whose driver does not have it. Only the tests that judge words by a reference ask:
    // on lavapipe with LP_NATIVE_VECTOR_WIDTH=128 a compute dispatch before a draw now and then
    // corrupts the heap, so the rendering tests keep from dispatching the probe.
    static const DriverFaults& OfDevice();

private:
    static DriverFaults Probe(VulkanCompute& device);

    std::uint32_t faults_ = 0;
};

} // namespace E2e
