#pragma once

#include <optional>
#include <string>

namespace DromViruv {

class Environment {
public:
    // The variable's value, or none when it is not set (a variable set to the empty text is set).
    static std::optional<std::string> GetVariable(const std::string& name);
};

} // namespace DromViruv
