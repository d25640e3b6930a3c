/*
 * Finds text built into the program by turning a request path into the dotted name the table lists
 * it under. The one-argument read splits the path into module and resource path and hands both to
 * the two-argument read. That one scans the table from the start and returns the first match as a
 * new string.
 */
#include "Common/EmbeddedResources.h"

#include <cstring>

namespace Common {

namespace {

// The program's modules, in search order.
constexpr const char* Modules[] = {"Velmora.Common", "Velmora.Graphics.Shader"};

// "Velmora.Common" and "a/b.txt" give "Velmora.Common.a.b.txt". Dots already in the path stay, so
// "a.b.txt" leads to the same name.
std::string ManifestName(const std::string& module, const std::string& resourcePath) {
    std::string name = module + ".";
    for (char c : resourcePath) {
        name.push_back(c == '/' ? '.' : c);
    }
    return name;
}

} // namespace

std::pair<std::string, std::string> EmbeddedResources::ResolveManifestPath(const std::string& path) {
    // Split at the first "/" into at most two non-empty parts; the second keeps later slashes.
    std::size_t start = path.find_first_not_of('/');
    if (start != std::string::npos) {
        std::size_t slash = path.find('/', start);
        if (slash != std::string::npos) {
            std::size_t restStart = path.find_first_not_of('/', slash);
            if (restStart != std::string::npos) {
                std::string first = path.substr(start, slash - start);
                for (const char* module : Modules) {
                    if (first == module) {
                        return {first, path.substr(restStart)};
                    }
                }
            }
        }
    }
    // Reached when the first part is not a listed module or nothing follows it. The path is passed
    // on whole, leading slashes included.
    return {DefaultModule, path};
}

std::optional<std::string> EmbeddedResources::ReadAllText(const std::string& path) {
    auto [module, resourcePath] = ResolveManifestPath(path);
    return ReadAllText(module, resourcePath);
}

std::optional<std::string> EmbeddedResources::ReadAllText(const std::string& module, const std::string& resourcePath) {
    std::string name = ManifestName(module, resourcePath);
    for (const Entry* entry = Table; entry->name != nullptr; entry++) {
        if (name == entry->name) {
            // Built from the stored size, so a zero byte in the data does not cut the text short.
            std::string text(entry->data, entry->size);
            // A UTF-8 byte-order mark is not part of the text.
            if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
                text.erase(0, 3);
            }
            return text;
        }
    }
    return std::nullopt;
}

} // namespace Common
