/*
 * Decodes text, checks and joins paths, and manages temporary-file names, leaving the direct file
 * system calls to the two platform sources. Reading text goes from ReadAllBytes through
 * DecodeText, which picks a decoder by the byte-order mark, and both decoders emit through
 * AppendUtf8. A write calls RemoveStaleTemporariesOnce before it makes its own temporary, and
 * TemporaryName and IsTemporaryName must agree on one form for that sweep to recognise leftovers.
 * The set of swept folders lives as long as the process.
 */
#include "tool/FileSystem.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <random>
#include <set>

namespace DromViruv {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Expects a code point up to U+10FFFF that is no surrogate; both decoders substitute U+FFFD before
// calling. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr std::uint32_t Replacement = 0xFFFD;

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> std::uint32_t {
        auto b0 = static_cast<std::uint8_t>(bytes[i]);
        auto b1 = static_cast<std::uint8_t>(bytes[i + 1]);
        return bigEndian ? (std::uint32_t{b0} << 8 | b1) : (std::uint32_t{b1} << 8 | b0);
    };
    std::size_t i = 0;
    while (i + 1 < bytes.size()) {
        std::uint32_t u = unit(i);
        i += 2;
        // A valid pair such as D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. Otherwise
        // only the high half is replaced, and the unit after it is decoded afresh on the next
        // pass.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < bytes.size()) {
                std::uint32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            AppendUtf8(out, Replacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    // An odd byte count leaves half a unit, which becomes one U+FFFD.
    if (i < bytes.size()) {
        AppendUtf8(out, Replacement);
    }
    return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        // Held as 32-bit unsigned values so that a top byte of 0x80 or more can be shifted by 24
        // without overflowing a signed int.
        std::uint32_t b[4];
        for (int k = 0; k < 4; k++) {
            b[k] = static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]);
        }
        std::uint32_t c =
            bigEndian ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]) : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = Replacement;
        }
        AppendUtf8(out, c);
    }
    if (i < bytes.size()) {
        AppendUtf8(out, Replacement);
    }
    return out;
}

} // namespace

void FileSystem::CheckPath(const std::string& path) {
    if (path.empty()) {
        throw Common::ArgumentException("The path is empty.");
    }
    if (path.find('\0') != std::string::npos) {
        throw Common::ArgumentException("The path contains a NUL character after " +
                                        Quoted(path.substr(0, path.find('\0'))) + ".");
    }
}

std::string FileSystem::DecodeText(std::string_view bytes) {
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) {
        return std::string(bytes.substr(3));
    }
    // Must come before the UTF-16 test, whose FF FE mark is a prefix of this one. The sv suffix
    // keeps the zero bytes in the literal's length.
    if (starts("\xFF\xFE\x00\x00"sv)) {
        return DecodeUtf32(bytes.substr(4), false);
    }
    if (starts("\x00\x00\xFE\xFF"sv)) {
        return DecodeUtf32(bytes.substr(4), true);
    }
    if (starts("\xFF\xFE"sv)) {
        return DecodeUtf16(bytes.substr(2), false);
    }
    if (starts("\xFE\xFF"sv)) {
        return DecodeUtf16(bytes.substr(2), true);
    }
    return std::string(bytes);
}

std::string FileSystem::ReadAllText(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    return DecodeText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string FileSystem::Combine(const std::string& folder, const std::string& name) {
    for (const std::string* part : {&folder, &name}) {
        // CheckPath runs only for a part that holds a NUL, since an empty folder or name is
        // acceptable here.
        if (part->find('\0') != std::string::npos) {
            CheckPath(*part);
        }
    }
    if (folder.empty() || (!name.empty() && name[0] == '/')) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

bool FileSystem::IsTemporaryName(std::string_view name) {
    constexpr std::string_view prefix = ".morvane-";
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t digits = 16;
    // The exact length, 9 + 16 + 4 = 29, is tested first, which keeps the substr offsets in range.
    if (name.size() != prefix.size() + digits + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(prefix.size() + digits) != suffix) {
        return false;
    }
    for (char c : name.substr(prefix.size(), digits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void FileSystem::ThrowTooLong(const std::string& path, Source source) {
    if (source == Source::CodeFile) {
        throw Common::IOException("The code file " + Quoted(path) + " is larger than 16 MiB, more than any shader.");
    }
    throw Common::IOException("The file " + Quoted(path) + " is too long (2 GiB or more).");
}

std::string FileSystem::TemporaryName() {
    static std::random_device source;
    // Two 32-bit draws fill the 64-bit value behind the sixteen digits.
    std::uint64_t value = (std::uint64_t{source()} << 32) | source();
    return ".morvane-" + Common::StringFormat::HexLower(value, 16) + ".tmp";
}

void FileSystem::RemoveStaleTemporariesOnce(const std::string& folder) {
    static std::set<std::string> swept;
    // insert reports true only for a folder string not yet seen, so two spellings of one folder
    // are swept separately.
    if (swept.insert(folder).second) {
        RemoveStaleTemporaries(folder);
    }
}

} // namespace DromViruv
