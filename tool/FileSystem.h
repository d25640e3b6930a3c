#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace DromViruv {

// Whole-file reads and writes, folder creation and path combination. Failures are exceptions
// from Common/Exception.h whose kind and message name the path as given:
//   FileNotFoundException: Could not find file '<path>'.
//   DirectoryNotFoundException: Could not find a part of the path '<path>'.
//   UnauthorizedAccessException: Access to the path '<path>' is denied.
//   IOException: <what went wrong> '<path>' ...
//   ArgumentException: for an empty path or one that contains a NUL character.
// Paths are UTF-8 on every system; on Windows they are handed to the wide-character calls.
class FileSystem {
public:
    // What a read accepts. A shader code file must be a regular file no larger than any shader
    // can be, so that a device or a pipe named as code can neither stall the tool nor feed it
    // gigabytes; both are refused before a byte is read.
    enum class Source { AnyFile, CodeFile };

    static constexpr std::uint64_t MaxFileSize = 0x7FFFFFFF;
    static constexpr std::uint64_t MaxCodeFileSize = 16u * 1024 * 1024;

    static std::vector<std::uint8_t> ReadAllBytes(const std::string& path, Source source = Source::AnyFile);

    // UTF-8 text. A leading byte-order mark selects the encoding (UTF-8, UTF-16 or UTF-32 in
    // either byte order) and is dropped; the result is always UTF-8.
    static std::string ReadAllText(const std::string& path);

    // Replaces the file as a whole: the bytes go to a temporary file of an unpredictable name in
    // the same folder, created exclusively (an existing file or link of that name is never
    // opened), then moved over the target; every failure removes it again. The first write into
    // a folder also removes temporary files that an earlier, killed run of the tool left there.
    static void WriteAllBytes(const std::string& path, std::string_view bytes);

    // Creates the folder and any missing parents; an existing folder is fine.
    static void CreateDirectory(const std::string& path);

    // Joins a folder and a file name with "/"; a rooted name stands on its own and an empty
    // folder gives the name unchanged.
    static std::string Combine(const std::string& folder, const std::string& name);

    // Fails with ArgumentException when the path is empty or holds a NUL character, which the
    // operating system would otherwise cut the path at.
    static void CheckPath(const std::string& path);

    // Converts text of the encoding named by its byte-order mark to UTF-8 (public for tests).
    static std::string DecodeText(std::string_view bytes);

    // Whether a file name has the form of the tool's temporary files: ".morvane-", sixteen
    // lower-case hexadecimal digits, ".tmp" (public for tests).
    static bool IsTemporaryName(std::string_view name);

private:
    [[noreturn]] static void ThrowTooLong(const std::string& path, Source source);

    // A fresh name of the temporary-file form, random so that runs writing into one folder
    // never pick the same one.
    static std::string TemporaryName();

    // Sweeps each folder once per run, so a batch of many jobs reads its folder once.
    static void RemoveStaleTemporariesOnce(const std::string& folder);

    // Deletes the temporaries no running write holds; each system has its own way to tell.
    static void RemoveStaleTemporaries(const std::string& folder);
};

} // namespace DromViruv
