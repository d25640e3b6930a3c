#pragma once

#include "Common/Exception.h"

#include <cstdint>
#include <limits>

namespace Common {

class BitUtils {
public:
    // (value + divisor - 1) / divisor with division truncating toward zero. The sum is formed in
    // 64 bits, so sizes near the 32-bit limit round up correctly instead of wrapping.
    static std::int32_t DivRoundUp(std::int32_t value, std::int32_t divisor) {
        if (divisor == 0) {
            throw DivideByZeroException();
        }
        std::int64_t result = (static_cast<std::int64_t>(value) + divisor - 1) / divisor;
        if (result < std::numeric_limits<std::int32_t>::min() || result > std::numeric_limits<std::int32_t>::max()) {
            throw OverflowException();
        }
        return static_cast<std::int32_t>(result);
    }
};

} // namespace Common
