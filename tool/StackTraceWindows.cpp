// The call stacks of StackTrace on Windows: each frame as its module and offset, which a map
// file or a debugger turns into a function. The trace is a diagnostic; nothing here may fail a
// job, so a frame that cannot be placed prints as its bare address.
#ifdef _WIN32

#include "tool/StackTrace.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "tool/StackTracePlatform.h"

#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace DromViruv {

namespace {

// The most frames the capture call takes in one go on every Windows version.
constexpr int MaxFrames = 62;
static_assert(MaxFrames <= StackTracePlatform::Capacity);

std::string FrameText(void* frame) {
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    std::string text = "   at ";
    HMODULE module = nullptr;
    wchar_t name[MAX_PATH];
    DWORD length = 0;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCWSTR>(frame), &module)) {
        length = ::GetModuleFileNameW(module, name, MAX_PATH);
    }
    if (module == nullptr || length == 0 || length >= MAX_PATH) {
        return text + "0x" + Common::StringFormat::Hex(address);
    }
    std::wstring_view path(name, length);
    std::wstring_view file = path.substr(path.find_last_of(L"\\/") + 1);
    std::string moduleName;
    // Module names are ASCII in practice; anything else is shown as '?' rather than converted.
    for (wchar_t c : file) {
        moduleName.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return text + "(" + moduleName + "+0x" +
           Common::StringFormat::Hex(address - reinterpret_cast<std::uintptr_t>(module)) + ")";
}

} // namespace

void StackTracePlatform::RecordRaise(const Common::Exception& failure) noexcept {
    StackTraceRaise& raise = LastRaise();
    raise.failure = &failure;
    raise.count = ::CaptureStackBackTrace(0, MaxFrames, raise.frames, nullptr);
}

std::string StackTracePlatform::Format(void* const* frames, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        text += FrameText(frames[i]);
        text += "\r\n";
    }
    return text;
}

std::string StackTrace::Current() {
    void* frames[MaxFrames];
    // Frame 0 is this function.
    int count = ::CaptureStackBackTrace(1, MaxFrames, frames, nullptr);
    return StackTracePlatform::Format(frames, count);
}

} // namespace DromViruv

#endif
