// The launcher's stand-in platform for POSIX systems, where it is built for its tests.
#ifndef _WIN32

#include "launcher/PosixPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn below, so the started program gets the launcher's own environment.
extern char** environ;

namespace Launcher {

namespace {

constexpr std::uint32_t FileAttributeDirectory = 0x10;
constexpr std::uint32_t FileAttributeNormal = 0x80;
constexpr int IdOk = 1;

// Strict UTF-8 decoding: overlong forms, surrogates and values above U+10FFFF are refused,
// since a path that does not decode cannot be named back to the system.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string result;
    // One unit per byte is an upper bound: one to three bytes become one unit, and four bytes
    // become two.
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t codePoint;
        std::size_t extra;
        // The lead byte supplies the top bits and tells how many continuation bytes follow. 0xC0
        // and 0xC1 could only begin overlong forms, and anything above 0xF4 would exceed U+10FFFF,
        // so those fall through to the refusal, as does a continuation byte without a lead.
        if (lead < 0x80) {
            codePoint = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            codePoint = lead & 0x1Fu;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            codePoint = lead & 0x0Fu;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            codePoint = lead & 0x07u;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        // The subtraction cannot wrap, since i is below the size here.
        if (text.size() - i - 1 < extra) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Indexed by the number of continuation bytes: the smallest value that needs that length.
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return std::nullopt;
        }
        // Values beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
        // 0x3D give 0xD83D and whose lower bits 0x200 give 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800u + (codePoint >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00u + (codePoint & 0x3FFu)));
        } else {
            result.push_back(static_cast<char16_t>(codePoint));
        }
        i += extra + 1;
    }
    return result;
}

// Unpaired surrogates are refused when lossy is false and become U+FFFD when it is true.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text, bool lossy) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t codePoint = text[i];
        // A high surrogate counts as a pair only when a low one follows directly: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step skips the second unit. Any other
        // surrogate, including a high one at the end of the text, reaches the branch below.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            codePoint = 0x10000u + ((codePoint - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            if (!lossy) {
                return std::nullopt;
            }
            codePoint = 0xFFFD;
        }
        if (codePoint < 0x80) {
            result.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            result.push_back(static_cast<char>(0xC0u | (codePoint >> 6)));
            result.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
        } else if (codePoint < 0x10000) {
            result.push_back(static_cast<char>(0xE0u | (codePoint >> 12)));
            result.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
            result.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
        } else {
            result.push_back(static_cast<char>(0xF0u | (codePoint >> 18)));
            result.push_back(static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu)));
            result.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
            result.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
        }
    }
    return result;
}

// The path must not be null; callers check that first. The result is empty when the name holds an
// unpaired surrogate.
std::optional<std::string> ToPosixPath(const char16_t* path) {
    auto converted = Utf16ToUtf8(path, false);
    if (converted) {
        // Replacing byte by byte is enough after the conversion, because in UTF-8 a backslash byte
        // never occurs inside a longer sequence.
        for (char& c : *converted) {
            if (c == '\\') {
                c = '/';
            }
        }
    }
    return converted;
}

// The argument list the started program would see: the first argument ends at the closing
// quote or the first blank, the others follow the usual rules for quotes and backslashes.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };

    std::u16string first;
    // Backslashes have no special meaning in the first argument, so a quoted Windows path is taken
    // literally up to the closing quote.
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"') {
            first.push_back(line[i++]);
        }
        if (i < line.size()) {
            ++i;
        }
    } else {
        while (i < line.size() && !isBlank(line[i])) {
            first.push_back(line[i++]);
        }
    }
    // Added even when the line is empty, so the result always has a first element. CreateProcessW
    // relies on this when it indexes it.
    arguments.push_back(std::move(first));

    while (true) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::u16string argument;
        bool quoted = false;
        // Blanks end the argument only outside quotes. A quote that is never closed runs to the
        // end of the line.
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            if (line[i] == u'\\') {
                std::size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++backslashes;
                    ++i;
                }
                // Backslashes are special only in front of a quote, where each pair stands for
                // one. Two and a quote give one backslash, and the quote is left for the next
                // round to open or close quoting; three and a quote give one backslash and a
                // literal quote.
                if (i < line.size() && line[i] == u'"') {
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        argument.push_back(u'"');
                        ++i;
                    }
                } else {
                    argument.append(backslashes, u'\\');
                }
            } else if (line[i] == u'"') {
                // Inside quotes a doubled quote is one literal quote and quoting goes on, so
                // "a""b" yields a"b as one argument.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument.push_back(u'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument.push_back(line[i++]);
            }
        }
        // An argument written as an empty pair of quotes arrives here empty and is still kept.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// Windows language id of a locale name such as "ru_RU.UTF-8" or "zh_SG@euro".
std::uint16_t LanguageIdOfLocale(std::string_view locale) {
    // Encoding and modifier are cut off first: "zh_SG@euro" becomes "zh_SG", then language "zh"
    // and territory "SG", giving 0x1004. Without a suffix, or without an underscore, the whole
    // remaining text is taken.
    std::size_t end = locale.find_first_of(".@");
    std::string_view name = locale.substr(0, end);
    std::size_t underscore = name.find('_');
    std::string_view language = name.substr(0, underscore);
    std::string_view territory =
        underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
    if (language == "ru") {
        return 0x0419;
    }
    if (language == "pt") {
        // Any territory but BR, or none, gives the id of Portugal, for which the launcher shows
        // English.
        return territory == "BR" ? 0x0416 : 0x0816;
    }
    if (language == "zh") {
        if (territory == "CN") {
            return 0x0804;
        }
        if (territory == "SG") {
            return 0x1004;
        }
        // Other territories, or none, count as traditional Chinese, which also reads English in
        // the launcher.
        return 0x0404;
    }
    // Everything else is US English, including the "C" and "POSIX" locales.
    return 0x0409;
}

} // namespace

std::uint32_t PosixPlatform::GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) {
    // Only the running program itself can be asked about.
    if (module != 0 || buffer == nullptr || capacity == 0) {
        return 0;
    }
    std::string path(256, '\0');
    while (true) {
        // readlink neither terminates the text nor reports that it was cut. Only a length below
        // the buffer size proves the path is complete, so a full buffer is doubled and read again,
        // up to 1 MiB.
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return 0;
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        if (path.size() >= (1u << 20)) {
            return 0;
        }
        path.resize(path.size() * 2);
    }
    // A backslash is an ordinary character in a POSIX name. Once slashes have been turned into
    // backslashes the two could not be told apart, so such a path is refused.
    if (path.empty() || path.find('\\') != std::string::npos) {
        return 0;
    }
    auto wide = Utf8ToUtf16(path);
    if (!wide) {
        return 0;
    }
    for (char16_t& c : *wide) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    // A path needs one place more than its length. With capacity 520, 519 characters fit, while
    // 520 are cut to 519 and the return value 520 tells the caller so.
    if (wide->size() >= capacity) {
        wide->copy(buffer, capacity - 1);
        buffer[capacity - 1] = u'\0';
        return capacity;
    }
    wide->copy(buffer, wide->size());
    buffer[wide->size()] = u'\0';
    return static_cast<std::uint32_t>(wide->size());
}

std::uint32_t PosixPlatform::GetFileAttributesW(const char16_t* fileName) {
    if (fileName == nullptr) {
        return INVALID_FILE_ATTRIBUTES;
    }
    auto path = ToPosixPath(fileName);
    struct stat status {};
    // stat follows symbolic links, so a link whose target is gone counts as missing, just like a
    // name that cannot be converted.
    if (!path || stat(path->c_str(), &status) != 0) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FileAttributeDirectory : FileAttributeNormal;
}

// Turns a Windows-style start request into posix_spawn: paths are converted, the command line is
// split into an argument list, and the directory and descriptor changes are queued as actions for
// the child. Whatever fails before or during the spawn returns false and leaves processInformation
// untouched.
bool PosixPlatform::CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                   const SecurityAttributes* processAttributes,
                                   const SecurityAttributes* threadAttributes, bool inheritHandles,
                                   std::uint32_t creationFlags, void* environment, const char16_t* currentDirectory,
                                   StartupInfo* startupInfo, ProcessInformation* processInformation) {
    // Requests this layer cannot honour fail rather than start something other than asked.
    if (applicationName == nullptr || commandLine == nullptr || processAttributes != nullptr ||
        threadAttributes != nullptr || creationFlags != 0 || environment != nullptr || startupInfo == nullptr ||
        startupInfo->size != sizeof(StartupInfo) || processInformation == nullptr) {
        return false;
    }
    auto program = ToPosixPath(applicationName);
    if (!program) {
        return false;
    }
    std::optional<std::string> directory;
    if (currentDirectory != nullptr) {
        directory = ToPosixPath(currentDirectory);
        if (!directory) {
            return false;
        }
    }

    std::vector<std::string> arguments;
    for (const std::u16string& argument : SplitCommandLine(commandLine)) {
        auto converted = Utf16ToUtf8(argument, false);
        if (!converted) {
            return false;
        }
        arguments.push_back(std::move(*converted));
    }
    // The first argument names the program and so is a path like the others at this boundary.
    for (char& c : arguments[0]) {
        if (c == '\\') {
            c = '/';
        }
    }
    // These pointers refer to the strings in arguments, which must therefore stay unchanged until
    // posix_spawn has returned. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    bool prepared = true;
    // The change of directory takes place in the child, so the launcher's own working directory
    // stays as it was.
    if (directory) {
        prepared = posix_spawn_file_actions_addchdir_np(&actions, directory->c_str()) == 0;
    }
    // Closes every descriptor from 3 upwards in the child; standard input, output and error stay
    // open even without inheritance.
    if (prepared && !inheritHandles) {
        prepared = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    }
    pid_t pid = 0;
    // posix_spawn returns its error number directly. EINVAL merely marks a failed preparation, so
    // both cases share the clean-up and the check below.
    int error = prepared ? posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ) : EINVAL;
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return false;
    }
    // A process id stands in for both handles: there is nothing to release on this system.
    processInformation->process = static_cast<Handle>(pid);
    processInformation->thread = static_cast<Handle>(pid);
    processInformation->processId = static_cast<std::uint32_t>(pid);
    processInformation->threadId = static_cast<std::uint32_t>(pid);
    return true;
}

bool PosixPlatform::CloseHandle(Handle handle) {
    return handle != 0;
}

std::uint16_t PosixPlatform::GetUserDefaultUILanguage() {
    // The first variable that is set and not empty decides, whatever it contains: LC_ALL=C with
    // LANG=ru_RU.UTF-8 gives English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return LanguageIdOfLocale(value);
        }
    }
    return 0x0409;
}

int PosixPlatform::MessageBoxW(Handle, const char16_t* text, const char16_t* caption, std::uint32_t) {
    // The lossy conversion always yields a text, so the results are used below without a check.
    // Null texts are shown as empty.
    auto captionText = Utf16ToUtf8(caption != nullptr ? caption : u"", true);
    auto messageText = Utf16ToUtf8(text != nullptr ? text : u"", true);
    std::fprintf(stderr, "%s\n%s\n", captionText->c_str(), messageText->c_str());
    std::fflush(stderr);
    return IdOk;
}

} // namespace Launcher

#endif
