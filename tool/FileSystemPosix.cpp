// The file system calls of FileSystem on POSIX systems.
#ifndef _WIN32

#include "tool/FileSystem.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DromViruv {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

[[noreturn]] void ThrowForErrno(int error, const std::string& path, const char* action) {
    switch (error) {
    case ENOENT:
        throw Common::DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    case ENOTDIR:
        throw Common::DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case ENAMETOOLONG:
        throw Common::IOException("The path " + Quoted(path) + " is too long.");
    default:
        throw Common::IOException(std::string("Could not ") + action + " " + Quoted(path) + ": " +
                                  std::strerror(error) + ".");
    }
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

} // namespace

// A temporary file's lock is held from its creation to its move into place; a killed run drops
// it with the process. So a temporary whose lock can be taken is a leftover, never a write in
// flight of another run into the same folder.
void FileSystem::RemoveStaleTemporaries(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    int folderFd = ::dirfd(directory);
    while (dirent* entry = ::readdir(directory)) {
        if (!FileSystem::IsTemporaryName(entry->d_name)) {
            continue;
        }
        int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(directory);
}

std::vector<std::uint8_t> FileSystem::ReadAllBytes(const std::string& path, Source source) {
    CheckPath(path);
    // Non-blocking open so that a FIFO without a writer cannot stall the tool; reads are blocking.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT && IsDirectory(FolderOf(path))) {
            // A missing file in an existing folder is "file not found"; a missing folder is not.
            throw Common::FileNotFoundException("Could not find file " + Quoted(path) + ".");
        }
        ThrowForErrno(error, path, "read");
    }
    FileHandle file(fd);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ThrowForErrno(errno, path, "read");
    }
    if (S_ISDIR(info.st_mode)) {
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    std::uint64_t limit = source == Source::CodeFile ? MaxCodeFileSize : MaxFileSize;
    if (source == Source::CodeFile && !S_ISREG(info.st_mode)) {
        throw Common::IOException("The code file " + Quoted(path) + " is not a regular file.");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::vector<std::uint8_t> data;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > limit) {
            ThrowTooLong(path, source);
        }
        data.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowForErrno(errno, path, "read");
        }
        if (n == 0) {
            break;
        }
        // A file that grows while it is read is held to the same limit.
        if (data.size() + static_cast<std::size_t>(n) > limit) {
            ThrowTooLong(path, source);
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

void FileSystem::WriteAllBytes(const std::string& path, std::string_view bytes) {
    CheckPath(path);
    if (IsDirectory(path)) {
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    std::string folder = FolderOf(path);
    RemoveStaleTemporariesOnce(folder);

    std::string temporary;
    int fd = -1;
    // A name clash with another temporary is all but impossible; a few tries cover it. A
    // temporary that a concurrent sweep removed before its lock was taken is made anew.
    for (int attempt = 0; attempt < 16 && fd < 0; attempt++) {
        temporary = (folder == "/" ? "/" : folder + "/") + TemporaryName();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            ThrowForErrno(errno, path, "write");
        }
        struct stat info;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        throw Common::IOException("Could not create a temporary file beside " + Quoted(path) + ".");
    }
    FileHandle file(fd);
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        ThrowForErrno(error, path, "write");
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // Moved while still locked, so no sweep can take it for a leftover in between.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(errno);
    }
    if (!file.Close()) {
        // The data may not have reached the disk; the target must not claim otherwise.
        int error = errno;
        ::unlink(path.c_str());
        ThrowForErrno(error, path, "write");
    }
}

void FileSystem::CreateDirectory(const std::string& path) {
    CheckPath(path);
    // Walk the parents from the root down, creating what is missing.
    std::size_t position = 0;
    for (;;) {
        std::size_t slash = path.find('/', position);
        std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        position = slash == std::string::npos ? path.size() : slash + 1;
        if (!part.empty() && part != "/") {
            if (::mkdir(part.c_str(), 0777) != 0) {
                int error = errno;
                if (error == EEXIST) {
                    if (!IsDirectory(part)) {
                        throw Common::IOException("Cannot create " + Quoted(path) + " because a file named " +
                                                  Quoted(part) + " already exists.");
                    }
                } else if (!(error == EACCES && IsDirectory(part))) {
                    ThrowForErrno(error, path, "create the folder");
                }
            }
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

} // namespace DromViruv

#endif
