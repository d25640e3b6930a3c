#pragma once

#include <string>

namespace Shader {

// Where the library's warnings go (invalid instructions, unsupported values). The library goes
// on after logging.
class ILogger {
public:
    virtual ~ILogger() = default;

    virtual void Log(const std::string& message) = 0;
};

} // namespace Shader
