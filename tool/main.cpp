#include "tool/Console.h"
#include "tool/DromViruv.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

// The wide entry point: the narrow arguments of Windows are in the local code page, which cannot
// carry every file name, while the tool works in UTF-8 throughout.
int wmain(int argc, wchar_t** argv) {
    DromViruv::Console::UseBinaryStreams();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; i++) {
        int length = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
        if (length > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
        }
        argument.pop_back();
        arguments.push_back(std::move(argument));
    }
    return DromViruv::Main(arguments);
}
#else
int main(int argc, char** argv) {
    DromViruv::Console::UseBinaryStreams();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return DromViruv::Main(arguments);
}
#endif
