#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Spv {

// A string literal operand. Unlike numbers these are not pooled: the module keeps each one for
// as long as it lives.
class LiteralString {
public:
    explicit LiteralString(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }

    // Length / 4 + 1: the text and its one to four terminating zero bytes.
    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(text_.size() / 4 + 1); }

    bool Equals(const LiteralString& other) const { return text_ == other.text_; }
    std::uint32_t GetHashCode() const;
    const std::string& ToString() const { return text_; }

private:
    std::string text_;
};

} // namespace Spv
