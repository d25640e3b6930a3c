#include "tool/StackTrace.h"

#include "Common/StringFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

namespace DromViruv {

namespace {

std::string Demangled(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) {
        return name;
    }
    std::string result = text;
    std::free(text);
    return result;
}

std::string FrameText(void* address) {
    Dl_info info{};
    std::string text = "   at ";
    if (::dladdr(address, &info) != 0) {
        std::string module = info.dli_fname != nullptr ? info.dli_fname : "?";
        auto slash = module.find_last_of('/');
        if (slash != std::string::npos) {
            module.erase(0, slash + 1);
        }
        auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        if (info.dli_sname != nullptr) {
            text += Demangled(info.dli_sname) + " ";
        }
        text += "(" + module + "+0x" + Common::StringFormat::Hex(offset) + ")";
    } else {
        text += "0x" + Common::StringFormat::Hex(reinterpret_cast<std::uintptr_t>(address));
    }
    return text;
}

} // namespace

std::string StackTrace::Current() {
    void* frames[128];
    int count = ::backtrace(frames, 128);
    std::string text;
    // Frame 0 is this function.
    for (int i = 1; i < count; i++) {
        text += FrameText(frames[i]);
        text += "\r\n";
    }
    return text;
}

} // namespace DromViruv
