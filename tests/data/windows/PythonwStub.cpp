// Stands in for the installer's Python interpreter in the Windows smoke test: records the command
// line it was started with and its working folder, one a line in UTF-8, in "started.txt" beside
// itself, and exits.
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const std::wstring& text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    out.pop_back();
    return out;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t self[1024];
    DWORD length = ::GetModuleFileNameW(nullptr, self, 1024);
    std::wstring record(self, length);
    record.erase(record.find_last_of(L'\\') + 1);
    record += L"started.txt";
    wchar_t folder[1024];
    DWORD folderLength = ::GetCurrentDirectoryW(1024, folder);
    std::string text = Utf8(::GetCommandLineW()) + "\n" + Utf8(std::wstring(folder, folderLength)) + "\n";
    HANDLE file =
        ::CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return 0;
}
