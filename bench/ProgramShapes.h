#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

// Generated compute programs of a chosen size, one per shape the translator must stay linear on.
class ProgramShapes {
public:
    // The shape names, in report order.
    static const std::vector<std::string>& Names();

    // The code image (compute: code words only) of about `instructions` Maxwell instructions in
    // the named shape; fails with std::invalid_argument for an unknown name.
    static std::vector<std::uint8_t> Build(const std::string& shape, std::size_t instructions);
};

} // namespace Bench
