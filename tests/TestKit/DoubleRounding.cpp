#include "TestKit/DoubleRounding.h"

#include <cmath>
#include <cstdint>

namespace TestKit {

namespace {

thread_local DoubleRounding::Model current = DoubleRounding::Model::Exact;

// The binary32 value just below one half: the bias the faulty rounding adds before it truncates.
constexpr double Bias = 0.4999999701976776;
constexpr double Unchanged = 16777216.0; // 2^24

} // namespace

double DoubleRounding::ToIntegral(double value) {
    return ToIntegral(value, current);
}

double DoubleRounding::ToIntegral(double value, Model model) {
    if (model == Model::Exact) {
        return std::nearbyint(value);
    }
    if (!(std::fabs(value) < Unchanged)) {
        return value;
    }
    // Below 2^24 the biased value fits a 32-bit integer, the conversion truncates, and a zero
    // comes back positive.
    return static_cast<double>(static_cast<std::int32_t>(value + std::copysign(Bias, value)));
}

DoubleRounding::Scope::Scope(Model model) : previous_(current) {
    current = model;
}

DoubleRounding::Scope::~Scope() {
    current = previous_;
}

} // namespace TestKit
