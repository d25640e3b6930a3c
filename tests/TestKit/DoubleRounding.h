#pragma once

namespace TestKit {

// Rounding a double to the nearest integral value, ties to even, as the references of programs
// that run on a Vulkan driver compute it. A driver may get this wrong; a test then computes its
// references once more under the model of that driver's rounding, to tell the words that depend
// on it from those that do not.
class DoubleRounding {
public:
    enum class Model {
        Exact,
        // Measured on lavapipe without AVX-512: x plus 0.49999997 with the sign of x, truncated
        // through a 32-bit integer, and |x| >= 2^24 (or NaN) unchanged. So 1.5 gives 1, -3.5
        // gives -3, -0.3 gives +0 and 32767.5 gives 32767.
        BiasedTruncation,
    };

    // The rounding of the model in force on this thread (Exact unless a Scope says otherwise).
    static double ToIntegral(double value);
    static double ToIntegral(double value, Model model);

    // Puts a model in force on this thread for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(Model model);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Model previous_;
    };
};

} // namespace TestKit
