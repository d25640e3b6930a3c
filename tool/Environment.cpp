/*
 * Looks up a process environment variable and returns a copy, which later changes to the
 * environment cannot touch.
 */
#include "tool/Environment.h"

#include <cstdlib>

namespace DromViruv {

std::optional<std::string> Environment::GetVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace DromViruv
