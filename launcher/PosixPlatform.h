#pragma once

#include "launcher/Platform.h"

namespace Launcher {

// The launcher's services on a POSIX system. Paths cross this boundary in the launcher's form
// (UTF-16, backslashes) and are turned into UTF-8 with slashes here; a program path that itself
// contains a backslash cannot be told apart from a separator and is refused.
class PosixPlatform : public Platform {
public:
    std::uint32_t GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) override;
    std::uint32_t GetFileAttributesW(const char16_t* fileName) override;
    bool CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                        const SecurityAttributes* processAttributes, const SecurityAttributes* threadAttributes,
                        bool inheritHandles, std::uint32_t creationFlags, void* environment,
                        const char16_t* currentDirectory, StartupInfo* startupInfo,
                        ProcessInformation* processInformation) override;
    bool CloseHandle(Handle handle) override;
    // From the locale variables LC_ALL, LC_MESSAGES and LANG, the first one set wins.
    std::uint16_t GetUserDefaultUILanguage() override;
    // Writes the caption and the message as two lines to standard error.
    int MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type) override;
};

} // namespace Launcher
