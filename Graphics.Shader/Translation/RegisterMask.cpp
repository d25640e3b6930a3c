/*
 * Reads one word of the mask by index, with a range check, since the array's own subscript
 * operator does not make one.
 */
#include "Graphics.Shader/Translation/RegisterMask.h"

#include "Common/Exception.h"

namespace Shader::Translation {

std::uint64_t RegisterMask::GetMask(std::int32_t index) const {
    if (index < 0 || index >= WordsCount) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'index')");
    }
    return Words[static_cast<std::size_t>(index)];
}

} // namespace Shader::Translation
