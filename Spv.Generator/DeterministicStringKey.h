#pragma once

#include <cstddef>
#include <string>

#include "Spv.Generator/DeterministicHashCode.h"

namespace Spv {

// Key of the extended instruction set imports: the set's name, compared byte for byte.
class DeterministicStringKey {
public:
    explicit DeterministicStringKey(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }

    bool Equals(const DeterministicStringKey& other) const { return text_ == other.text_; }
    friend bool operator==(const DeterministicStringKey& a, const DeterministicStringKey& b) { return a.Equals(b); }

    std::uint32_t GetHashCode() const { return DeterministicHashCode::GetHashCode(text_); }

    struct Hash {
        std::size_t operator()(const DeterministicStringKey& key) const { return key.GetHashCode(); }
    };

private:
    std::string text_;
};

} // namespace Spv
