#pragma once

#include <optional>
#include <string>

namespace DromViruv {

// The rules for a job's "key", which names both result files and stands in every console line
// about the job. A job without a key keeps the bare names ".spv" and ".res.json".
class JobKey {
public:
    // Fails with ArgumentException when a given key cannot name two files directly inside the
    // output folder: a control character (U+0000 to U+001F), an empty text, an absolute path or a
    // drive, ".." or a path separator ('/' or '\'). The message never repeats the raw characters.
    static void Check(const std::optional<std::string>& key);

    // The key as a console line shows it: "?" for a key with a control character, which would
    // break or forge answer lines; the empty text for no key.
    static std::string Shown(const std::optional<std::string>& key);

    // Replaces every control character (U+0000 to U+001F) by '?', so text from the input never
    // starts a new console line.
    static std::string OneLine(std::string text);
};

} // namespace DromViruv
