#include "tool/FileSystem.h"

#include "Common/Exception.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DromViruv {

namespace {

// The largest file the tool reads, as the code window and the JSON reader use 32-bit sizes.
constexpr std::uint64_t MaxFileSize = 0x7FFFFFFF;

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

std::vector<std::uint8_t> FileSystem::ReadAllBytes(const std::string& path) {
    CheckPath(path);
    // Non-blocking open so that a FIFO without a writer cannot stall the tool; reads are blocking.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT) {
            // A missing file in an existing folder is "file not found"; a missing folder is not.
            auto slash = path.find_last_of('/');
            std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
            if (IsDirectory(folder)) {
                throw Common::FileNotFoundException("Could not find file " + Quoted(path) + ".");
            }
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
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::vector<std::uint8_t> data;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > MaxFileSize) {
            throw Common::IOException("The file " + Quoted(path) + " is too long (2 GiB or more).");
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
        if (data.size() + static_cast<std::size_t>(n) > MaxFileSize) {
            throw Common::IOException("The file " + Quoted(path) + " is too long (2 GiB or more).");
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

std::string FileSystem::DecodeText(std::string_view bytes) {
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) {
        return std::string(bytes.substr(3));
    }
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

void FileSystem::WriteAllBytes(const std::string& path, std::string_view bytes) {
    CheckPath(path);
    if (IsDirectory(path)) {
        throw Common::UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    std::string temporary = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ThrowForErrno(errno, path, "write");
    }
    FileHandle file(fd);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int error = errno;
            file.Close();
            ::unlink(temporary.c_str());
            ThrowForErrno(error, path, "write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (!file.Close()) {
        int error = errno;
        ::unlink(temporary.c_str());
        ThrowForErrno(error, path, "write");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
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

std::string FileSystem::Combine(const std::string& folder, const std::string& name) {
    for (const std::string* part : {&folder, &name}) {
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

} // namespace DromViruv
