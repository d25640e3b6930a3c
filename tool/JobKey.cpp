/*
 * Decides whether a job's key may name result files and prepares keys and text for one-line
 * display. Check throws ArgumentException at the first broken rule and accepts an absent key;
 * Shown and OneLine never reject, they mask control characters with "?". The three share
 * IsControl, so what Check refuses as a control character is what the other two hide.
 */
#include "tool/JobKey.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <algorithm>

namespace DromViruv {

namespace {

bool IsControl(char c) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

void JobKey::Check(const std::optional<std::string>& key) {
    if (!key) {
        return;
    }
    const std::string& text = *key;
    // Runs first because the later messages quote the key and must stay on one line.
    auto control = std::find_if(text.begin(), text.end(), IsControl);
    if (control != text.end()) {
        throw Common::ArgumentException("The key contains the control character U+" +
                                        Common::StringFormat::Hex(static_cast<unsigned char>(*control), 4) +
                                        " at byte " +
                                        Common::StringFormat::UDec(static_cast<std::uint64_t>(control - text.begin())) +
                                        "; a key names files and console lines and must be printable.");
    }
    // Must come before text.front(), which needs at least one character.
    if (text.empty()) {
        throw Common::ArgumentException("The key is empty; leave \"key\" out for the bare names \".spv\" and "
                                        "\".res.json\".");
    }
    if (IsSeparator(text.front())) {
        throw Common::ArgumentException("The key \"" + text +
                                        "\" is an absolute path; result files are written "
                                        "only into the output folder.");
    }
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
        throw Common::ArgumentException("The key \"" + text + "\" starts with the drive \"" + text.substr(0, 2) +
                                        "\"; result files are written only into the output folder.");
    }
    // Compares whole components, so "a/.." fails at its second one while "a..b" passes. After the
    // last component, start becomes size + 1 and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end =
            std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), IsSeparator) - text.begin();
        if (text.compare(start, end - start, "..") == 0) {
            throw Common::ArgumentException("The key \"" + text +
                                            "\" has \"..\" as a path component; result files "
                                            "are written only into the output folder.");
        }
        start = end + 1;
    }
    // Catches what the more specific messages above let through, such as "a/b".
    auto separator = std::find_if(text.begin(), text.end(), IsSeparator);
    if (separator != text.end()) {
        throw Common::ArgumentException("The key \"" + text + "\" contains the path separator '" +
                                        std::string(1, *separator) +
                                        "'; result files are written only directly into the output folder.");
    }
}

std::string JobKey::Shown(const std::optional<std::string>& key) {
    if (!key) {
        return "";
    }
    // One control character hides the whole key, whereas OneLine replaces just the characters
    // concerned.
    if (std::any_of(key->begin(), key->end(), IsControl)) {
        return "?";
    }
    return *key;
}

std::string JobKey::OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), IsControl, '?');
    return text;
}

} // namespace DromViruv
