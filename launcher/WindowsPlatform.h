#pragma once

#include "launcher/Platform.h"

namespace Launcher {

// The launcher's services on Windows: each call goes straight to the system call of the same
// name. Texts are UTF-16 on both sides, so they pass unchanged. The bounded formatting stays the
// shared one: it is tested on every system, and it fails on a text that does not fit exactly as
// the launcher needs, where the C runtime's leaves a text of exactly the capacity unterminated.
class WindowsPlatform : public Platform {
public:
    std::uint32_t GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) override;
    std::uint32_t GetFileAttributesW(const char16_t* fileName) override;
    bool CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                        const SecurityAttributes* processAttributes, const SecurityAttributes* threadAttributes,
                        bool inheritHandles, std::uint32_t creationFlags, void* environment,
                        const char16_t* currentDirectory, StartupInfo* startupInfo,
                        ProcessInformation* processInformation) override;
    bool CloseHandle(Handle handle) override;
    std::uint16_t GetUserDefaultUILanguage() override;
    int MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type) override;
};

} // namespace Launcher
