#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace Common {

// Text files built into the program. A resource is named "<module>.<path with / as .>"; a
// request path "<module>/<path>" names its module, any other path the default module.
class EmbeddedResources {
public:
    struct Entry {
        const char* name;
        const char* data;
        std::size_t size;
    };

    // The table generated at build time, ended by an entry whose name is null.
    static const Entry Table[];

    static constexpr const char* DefaultModule = "Velmora.Common";

    // The resource's text, or nothing when it does not exist.
    static std::optional<std::string> ReadAllText(const std::string& path);
    static std::optional<std::string> ReadAllText(const std::string& module, const std::string& resourcePath);

    static std::pair<std::string, std::string> ResolveManifestPath(const std::string& path);
};

} // namespace Common
