#pragma once

#include <cstddef>
#include <cstdint>

namespace Launcher {

// Opaque, pointer-sized handle of a module, window, process or thread; 0 means "none".
using Handle = std::uintptr_t;

// The value the file-attribute query returns when no file system object has the name.
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Message box style: the error icon with a single OK button.
inline constexpr std::uint32_t MB_ICONERROR = 0x10u;

// How a new process starts: window placement, standard handles and so on. The launcher asks
// for nothing special, so everything except the size stays zero.
struct StartupInfo {
    std::uint32_t size;
    char16_t* reserved;
    char16_t* desktop;
    char16_t* title;
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t columns;
    std::uint32_t rows;
    std::uint32_t fillAttribute;
    std::uint32_t flags;
    std::uint16_t showWindow;
    std::uint16_t reservedSize;
    std::uint8_t* reservedData;
    Handle standardInput;
    Handle standardOutput;
    Handle standardError;
};

// The record is handed to the operating system as is, so its layout must be the 64-bit one.
static_assert(sizeof(StartupInfo) == 104, "the start record has the size the process start expects");

// What a successful process start hands back: handles the caller must close, and the ids.
struct ProcessInformation {
    Handle process;
    Handle thread;
    std::uint32_t processId;
    std::uint32_t threadId;
};

static_assert(sizeof(ProcessInformation) == 24);

// Security descriptor of a new process or thread; the launcher always passes none.
struct SecurityAttributes;

// The handful of operating-system services the launcher needs. Texts are NUL-terminated UTF-16
// and paths use backslashes; an implementation for another system translates at this boundary.
class Platform {
public:
    virtual ~Platform() = default;

    // Writes the full path of the given module (0: the running program) into the buffer and
    // returns its length without the terminator. A path that does not fit is cut to
    // capacity - 1 characters and terminated, and capacity is returned; 0 means failure.
    virtual std::uint32_t GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) = 0;

    // The attribute bits of the named file system object, or INVALID_FILE_ATTRIBUTES.
    virtual std::uint32_t GetFileAttributesW(const char16_t* fileName) = 0;

    // Starts applicationName with the given command line (which the callee parses) in
    // currentDirectory. environment null: the caller's own. Returns false on failure.
    virtual bool CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                const SecurityAttributes* processAttributes, const SecurityAttributes* threadAttributes,
                                bool inheritHandles, std::uint32_t creationFlags, void* environment,
                                const char16_t* currentDirectory, StartupInfo* startupInfo,
                                ProcessInformation* processInformation) = 0;

    virtual bool CloseHandle(Handle handle) = 0;

    // The user's interface language id: primary language in the low 10 bits, region above.
    virtual std::uint16_t GetUserDefaultUILanguage() = 0;

    // Shows a modal message box and returns the id of the button the user pressed.
    virtual int MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type) = 0;

    // Formats into a buffer of the given capacity in characters, terminator included. "%ls"
    // inserts the argument and "%%" a percent sign. Returns the length written without the
    // terminator, or a negative value when the text does not fit or the format is not
    // understood; the buffer then holds the empty text.
    virtual int FormatW(char16_t* buffer, std::size_t capacity, const char16_t* format, const char16_t* argument);
};

} // namespace Launcher
