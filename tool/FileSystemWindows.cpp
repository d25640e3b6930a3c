// The file system calls of FileSystem on Windows: UTF-8 paths become wide paths for the wide
// calls, so a name in any script reaches the file system unchanged.
#ifdef _WIN32

#include "tool/FileSystem.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <algorithm>

#include <windows.h>

// The header names the narrow or wide call by a macro of the same name as the class's member.
#undef CreateDirectory

namespace DromViruv {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Converts in two calls, the first to measure and the second to fill. The length is passed
// explicitly, so the count covers no terminator and the result needs no trimming.
std::wstring Wide(const std::string& path) {
    // A zero length makes MultiByteToWideChar fail, which would be reported below as invalid
    // UTF-8.
    if (path.empty()) {
        return std::wstring();
    }
    // MB_ERR_INVALID_CHARS makes malformed input fail; without it the bad bytes would be replaced
    // and the call could reach a file of another name.
    int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) {
        throw Common::ArgumentException("The path " + Quoted(path) + " is not valid UTF-8.");
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(),
                          length);
    return wide;
}

std::string Narrow(const wchar_t* text) {
    // The -1 asks for conversion up to and including the terminator, so "a.tmp" measures 6. A
    // length of 1 is an empty name and 0 a failure; both give an empty string, which
    // IsTemporaryName rejects.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    // Drops the terminator that the conversion wrote as the last character.
    narrow.pop_back();
    return narrow;
}

// Maps a Windows error code to the exception kinds promised in the header. The action, such as
// "read", appears only in the default text, next to the bare error number.
[[noreturn]] void ThrowForError(DWORD error, const std::string& path, const char* action) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        throw Common::FileNotFoundException("Could not find file " + Quoted(path) + ".");
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
        throw Common::DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    case ERROR_FILENAME_EXCED_RANGE:
        throw Common::IOException("The path " + Quoted(path) + " is too long.");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        throw Common::IOException("The file " + Quoted(path) + " is being used by another process.");
    default:
        throw Common::IOException(std::string("Could not ") + action + " " + Quoted(path) + ": error " +
                                  std::to_string(error) + ".");
    }
}

// Sole owner of a handle: copying is disabled because two copies would close it twice.
// INVALID_HANDLE_VALUE marks that there is nothing to close.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    HANDLE Get() const { return handle_; }
    bool Close() {
        // The member is cleared before the call, so the destructor does not close again even when
        // this close fails.
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Also false for a missing path or a failed query, so callers learn the real reason from the call
// they make next.
bool IsDirectory(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Never returns an empty string, which InFolder relies on. "a\b.spv" gives "a", "b.spv" gives "."
// and "C:b.spv" gives "C:".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    // A root keeps its separator: "C:\b.spv" gives "C:\", because "C:" alone would mean the
    // current folder of that drive.
    return slash == 0 || (slash == 2 && path[1] == ':') ? path.substr(0, slash + 1) : path.substr(0, slash);
}

// The folder must not be empty. Nothing is put after "C:", since a slash there would turn the
// drive's current folder into its root.
std::string InFolder(const std::string& folder, const std::string& name) {
    char last = folder.back();
    return last == '/' || last == '\\' || last == ':' ? folder + name : folder + "/" + name;
}

} // namespace

// A temporary file is open without sharing from its creation until just before its move into
// place, so deleting one fails while a run writes it and succeeds once that run is gone.
void FileSystem::RemoveStaleTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(Wide(InFolder(folder, ".morvane-*.tmp")).c_str(), &found);
    // The sweep is best effort: a folder that cannot be listed is left alone, and the write that
    // follows reports its own error.
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // The wildcard is looser than the temporary form, so each match is checked again by
        // IsTemporaryName. Folders and reparse points such as links are passed over.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            FileSystem::IsTemporaryName(Narrow(found.cFileName))) {
            ::DeleteFileW(Wide(InFolder(folder, Narrow(found.cFileName))).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

std::vector<std::uint8_t> FileSystem::ReadAllBytes(const std::string& path, Source source) {
    CheckPath(path);
    std::wstring wide = Wide(path);
    if (IsDirectory(wide)) {
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    // Sharing all three kinds of access lets the read succeed while another process holds the file
    // open for writing or deletion, provided that process shares reading.
    FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        ThrowForError(::GetLastError(), path, "read");
    }
    // Pipes and consoles are not disk files and have no size to ask for. They are refused as code
    // but read to their end as any other file.
    bool disk = ::GetFileType(file.Get()) == FILE_TYPE_DISK;
    std::uint64_t limit = source == Source::CodeFile ? MaxCodeFileSize : MaxFileSize;
    if (source == Source::CodeFile && !disk) {
        throw Common::IOException("The code file " + Quoted(path) + " is not a regular file.");
    }
    std::vector<std::uint8_t> data;
    if (disk) {
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(file.Get(), &size)) {
            ThrowForError(::GetLastError(), path, "read");
        }
        // Checked before reserve, so an oversized file costs no allocation.
        if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
            ThrowTooLong(path, source);
        }
        data.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), chunk, sizeof(chunk), &n, nullptr)) {
            DWORD error = ::GetLastError();
            // A pipe whose writer is gone is at its end.
            if (error == ERROR_BROKEN_PIPE) {
                break;
            }
            ThrowForError(error, path, "read");
        }
        if (n == 0) {
            break;
        }
        // Repeated for each chunk because a file may grow after its size was taken, and because
        // this is the only limit on input that is not a disk file.
        if (data.size() + n > limit) {
            ThrowTooLong(path, source);
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

// Writes a temporary beside the target, closes it, then moves it over the target. Until the move
// succeeds the old target is untouched, and each failure after the temporary is created deletes
// it.
void FileSystem::WriteAllBytes(const std::string& path, std::string_view bytes) {
    CheckPath(path);
    std::wstring wide = Wide(path);
    if (IsDirectory(wide)) {
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    std::string folder = FolderOf(path);
    RemoveStaleTemporariesOnce(folder);

    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Only a name clash leads to another try with a fresh name; other errors throw at once.
    for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; attempt++) {
        temporary = Wide(InFolder(folder, TemporaryName()));
        // CREATE_NEW never opens what is already there, a link included.
        handle =
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                // Creating a file cannot fail for want of that file, so "file not found" is
                // reported as a missing folder.
                ThrowForError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error, path, "write");
            }
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw Common::IOException("Could not create a temporary file beside " + Quoted(path) + ".");
    }
    FileHandle file(handle);
    // Closes first, because the handle shares nothing and the file could not be deleted while it
    // is open. The error arrives by value, so these calls cannot overwrite it, and ThrowForError
    // does not return.
    auto fail = [&](DWORD error) {
        file.Close();
        ::DeleteFileW(temporary.c_str());
        ThrowForError(error, path, "write");
    };
    std::size_t written = 0;
    // Empty input skips the loop, and an empty file replaces the target.
    while (written < bytes.size()) {
        // WriteFile takes a 32-bit count, so the data goes out in parts of at most 1 MiB: 2.5 MiB
        // takes parts of 1, 1 and 0.5 MiB when each is written in full.
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
        DWORD n = 0;
        if (!::WriteFile(handle, bytes.data() + written, part, &n, nullptr)) {
            fail(::GetLastError());
        }
        written += n;
    }
    // Must precede the move, which would fail with a sharing violation while this handle is open.
    if (!file.Close()) {
        DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        ThrowForError(error, path, "write");
    }
    if (!::MoveFileExW(temporary.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Saved before DeleteFileW, which may set an error of its own.
        DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        ThrowForError(error, path, "write");
    }
}

// Creates each prefix that ends at a separator, then the whole path: "C:\a\b" tries "C:\a" and
// then "C:\a\b".
void FileSystem::CreateDirectory(const std::string& path) {
    CheckPath(path);
    // A drive ("C:") or a share ("\\server\share") at the front is never created, only the
    // folders below it.
    std::size_t position = 0;
    if (path.size() >= 2 && path[1] == ':') {
        position = 2;
    } else if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        // In "\\srv\share\a" the separators after server and share are at 5 and 11, so the walk
        // starts at 12 and the first folder tried is "\\srv\share\a".
        std::size_t server = path.find_first_of("/\\", 2);
        std::size_t share = server == std::string::npos ? std::string::npos : path.find_first_of("/\\", server + 1);
        position = share == std::string::npos ? path.size() : share + 1;
    }
    // Steps over the root separator; otherwise the first part of "C:\a" would be "C:" itself.
    while (position < path.size() && (path[position] == '/' || path[position] == '\\')) {
        position++;
    }
    for (;;) {
        std::size_t slash = path.find_first_of("/\\", position);
        std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        position = slash == std::string::npos ? path.size() : slash + 1;
        std::wstring wide = Wide(part);
        if (!part.empty() && !::CreateDirectoryW(wide.c_str(), nullptr)) {
            DWORD error = ::GetLastError();
            // An existing folder is fine, including one that another process has just made. Access
            // denied is also passed over when the folder exists, so a protected parent does not
            // stop the walk.
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                if (!IsDirectory(wide)) {
                    throw Common::IOException("Cannot create " + Quoted(path) + " because a file named " +
                                              Quoted(part) + " already exists.");
                }
            } else if (!(error == ERROR_ACCESS_DENIED && IsDirectory(wide))) {
                ThrowForError(error, path, "create the folder");
            }
        }
        // The second test ends the walk after a trailing separator, when the last folder has
        // already been handled.
        if (slash == std::string::npos || position >= path.size()) {
            return;
        }
    }
}

} // namespace DromViruv

#endif
