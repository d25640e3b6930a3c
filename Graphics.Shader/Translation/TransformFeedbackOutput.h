#pragma once

#include <cstdint>

namespace Shader::Translation {

// Where transform feedback captures one 4-byte attribute component. The output table has one
// entry per component: position x is entry 28, component c of user attribute l is 32 + 4l + c.
struct TransformFeedbackOutput {
    bool Valid = false;
    std::int32_t Buffer = 0;
    // Byte offset of the component in its buffer.
    std::int32_t Offset = 0;
    std::int32_t Stride = 0;

    constexpr TransformFeedbackOutput() = default;
    constexpr TransformFeedbackOutput(bool valid, std::int32_t buffer, std::int32_t offset, std::int32_t stride)
        : Valid(valid), Buffer(buffer), Offset(offset), Stride(stride) {}

    friend constexpr bool operator==(const TransformFeedbackOutput&, const TransformFeedbackOutput&) = default;
};

} // namespace Shader::Translation
