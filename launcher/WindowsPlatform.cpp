/*
 * Reinterprets the launcher's handles, texts and startup record as their Win32 counterparts, so
 * the only data copied are the startup record and the results of a process start. This holds only
 * while both sides share one layout, which the assertions at the top check at build time. On other
 * systems everything here compiles to nothing.
 */
#ifdef _WIN32

#include "launcher/WindowsPlatform.h"

#include <cstddef>
#include <cstring>

// After the launcher's own declarations: the system header defines some of their names as macros
// of the same value.
#include <windows.h>

namespace Launcher {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");
// CreateProcessW copies this record as raw bytes, so the total size must match. The offsets below
// are needed as well, because two fields could trade places without changing the size.
static_assert(sizeof(StartupInfo) == sizeof(STARTUPINFOW));
static_assert(offsetof(StartupInfo, flags) == offsetof(STARTUPINFOW, dwFlags));
static_assert(offsetof(StartupInfo, showWindow) == offsetof(STARTUPINFOW, wShowWindow));
static_assert(offsetof(StartupInfo, standardError) == offsetof(STARTUPINFOW, hStdError));

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// The writable overload is for the command line, which the system may modify in place, and for
// output buffers.
wchar_t* Wide(char16_t* text) {
    return reinterpret_cast<wchar_t*>(text);
}

} // namespace

std::uint32_t WindowsPlatform::GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) {
    // A path that does not fit is cut and the capacity itself is returned, while zero means
    // failure; a caller must check for both.
    return ::GetModuleFileNameW(reinterpret_cast<HMODULE>(module), Wide(buffer), capacity);
}

std::uint32_t WindowsPlatform::GetFileAttributesW(const char16_t* fileName) {
    return ::GetFileAttributesW(Wide(fileName));
}

bool WindowsPlatform::CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                     const SecurityAttributes* processAttributes,
                                     const SecurityAttributes* threadAttributes, bool inheritHandles,
                                     std::uint32_t creationFlags, void* environment, const char16_t* currentDirectory,
                                     StartupInfo* startupInfo, ProcessInformation* processInformation) {
    STARTUPINFOW start;
    // Nothing here fills in the record's size field, so the caller must have set it.
    std::memcpy(&start, startupInfo, sizeof(start));
    PROCESS_INFORMATION started{};
    // The launcher's security records are opaque and always absent; they pass as they are.
    auto security = [](const SecurityAttributes* attributes) {
        return reinterpret_cast<LPSECURITY_ATTRIBUTES>(const_cast<SecurityAttributes*>(attributes));
    };
    if (!::CreateProcessW(Wide(applicationName), Wide(commandLine), security(processAttributes),
                          security(threadAttributes), inheritHandles ? TRUE : FALSE, creationFlags, environment,
                          Wide(currentDirectory), &start, &started)) {
        // On failure the caller's record is left untouched.
        return false;
    }
    // Both handles now belong to the caller, who has to close each one.
    processInformation->process = reinterpret_cast<Handle>(started.hProcess);
    processInformation->thread = reinterpret_cast<Handle>(started.hThread);
    processInformation->processId = started.dwProcessId;
    processInformation->threadId = started.dwThreadId;
    return true;
}

bool WindowsPlatform::CloseHandle(Handle handle) {
    return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

std::uint16_t WindowsPlatform::GetUserDefaultUILanguage() {
    return ::GetUserDefaultUILanguage();
}

int WindowsPlatform::MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type) {
    return ::MessageBoxW(reinterpret_cast<HWND>(owner), Wide(text), Wide(caption), type);
}

} // namespace Launcher

#endif
