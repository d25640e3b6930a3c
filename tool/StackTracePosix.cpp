// The call stacks of StackTrace on ELF systems, named from the program's own symbol table.
#ifndef _WIN32

#include "tool/StackTrace.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "tool/FileSystem.h"
#include "tool/StackTracePlatform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <string_view>
#include <vector>

namespace DromViruv {

namespace {

// The capture limit equals the size of the array in StackTraceRaise, so RecordRaise can't write
// past its end.
constexpr int MaxFrames = StackTracePlatform::Capacity;

// Function symbols of the program itself, read from its own symbol table: the program is not
// linked to export them, so the dynamic loader cannot name its frames.
class ProgramSymbols {
public:
    // The table is built on first use and kept until the program ends, so the executable is read
    // and sorted only once. Initialization of a local static is thread-safe, and lookups
    // afterwards only read.
    static const ProgramSymbols& Get() {
        static const ProgramSymbols symbols;
        return symbols;
    }

    // The function containing the link-time address, or empty.
    std::string Name(std::uint64_t address) const {
        // Finds the first function starting after the address; the one before it is the only
        // candidate. With a function at 0x1000 of size 0x40, 0x103F finds it, while 0x1040 lies
        // past its end and gives the empty text.
        auto it = std::upper_bound(functions_.begin(), functions_.end(), address,
                                   [](std::uint64_t a, const Function& f) { return a < f.Start; });
        if (it == functions_.begin()) {
            return "";
        }
        --it;
        if (address >= it->Start + it->Size) {
            return "";
        }
        return it->Name;
    }

private:
    struct Function {
        std::uint64_t Start;
        std::uint64_t Size;
        std::string Name;
    };

    ProgramSymbols() {
        try {
            Load(FileSystem::ReadAllBytes("/proc/self/exe"));
        } catch (...) {
            // Naming frames is optional: if the file can't be read or loading throws, the table
            // stays empty and frames show only module and offset.
            functions_.clear();
        }
        // Name uses a binary search and needs this order; the symbol table itself isn't sorted by
        // address.
        std::sort(functions_.begin(), functions_.end(),
                  [](const Function& a, const Function& b) { return a.Start < b.Start; });
    }

    template <typename T> static bool Read(const std::vector<std::uint8_t>& image, std::uint64_t offset, T& out) {
        // Testing the offset first keeps the subtraction from wrapping below zero. Copying with
        // memcpy avoids a misaligned access, since the offset comes from the file.
        if (offset > image.size() || image.size() - offset < sizeof(T)) {
            return false;
        }
        std::memcpy(&out, image.data() + offset, sizeof(T));
        return true;
    }

    void Load(const std::vector<std::uint8_t>& image) {
        Elf64_Ehdr header;
        // Goes on only for a 64-bit ELF image whose section headers have the size of the struct
        // used to read them; otherwise the table stays empty.
        if (!Read(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
            header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
            return;
        }
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        for (std::size_t i = 0; i < sections.size(); i++) {
            if (!Read(image, header.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) {
                return;
            }
        }
        // The full symbol table is tried first because it also holds functions that aren't
        // exported. The dynamic one is used only when the first gave no function, as in a stripped
        // program.
        for (unsigned type : {unsigned{SHT_SYMTAB}, unsigned{SHT_DYNSYM}}) {
            for (const Elf64_Shdr& table : sections) {
                if (table.sh_type != type || table.sh_link >= sections.size()) {
                    continue;
                }
                // For a symbol table, sh_link is the index of the section that holds its names.
                const Elf64_Shdr& strings = sections[table.sh_link];
                for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
                    Elf64_Sym symbol;
                    if (!Read(image, table.sh_offset + at, symbol)) {
                        break;
                    }
                    // Keeps functions that have an address; an imported function has the value 0
                    // here. The remaining tests make sure that the string table lies inside the
                    // image and the name starts inside the string table, before any pointer is
                    // formed.
                    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 ||
                        symbol.st_name >= strings.sh_size || strings.sh_offset > image.size() ||
                        strings.sh_size > image.size() - strings.sh_offset) {
                        continue;
                    }
                    const char* begin = reinterpret_cast<const char*>(image.data() + strings.sh_offset);
                    const char* name = begin + symbol.st_name;
                    // Bounded by the rest of the string table, so a name without a terminating
                    // zero can't be read past it.
                    std::size_t length = strnlen(name, strings.sh_size - symbol.st_name);
                    // A symbol of size 0 is given size 1, so that it matches at least its own
                    // start address in Name.
                    functions_.push_back(
                        {symbol.st_value, std::max<std::uint64_t>(symbol.st_size, 1), std::string(name, length)});
                }
            }
            if (!functions_.empty()) {
                return;
            }
        }
    }

    std::vector<Function> functions_;
};

// The load bias of the program itself (0 unless it is position-independent).
std::uintptr_t ProgramBias() {
    std::uintptr_t bias = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            *static_cast<std::uintptr_t*>(data) = info->dlpi_addr;
            // A nonzero result stops the iteration after the first object, which is the main
            // program.
            return 1;
        },
        &bias);
    return bias;
}

// The qualified name without its parameter list: the frame's offset already tells overloads
// apart, and full parameter types make a trace unreadable.
std::string WithoutParameters(const std::string& name) {
    constexpr std::string_view anonymous = "(anonymous namespace)";
    // Parentheses inside template arguments or braces don't start the parameter list, so both
    // nesting levels are tracked: "Foo<void (*)(int)>::Bar(char)" is cut to "Foo<void
    // (*)(int)>::Bar".
    int angle = 0;
    int brace = 0;
    for (std::size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        if (c == '<') {
            angle++;
        } else if (c == '>' && angle > 0) {
            angle--;
        } else if (c == '{') {
            brace++;
        } else if (c == '}' && brace > 0) {
            brace--;
        } else if (c == '(' && angle == 0 && brace == 0) {
            if (std::string_view(name).substr(i, anonymous.size()) == anonymous) {
                // Moves to the closing parenthesis; the loop's own i++ then steps past it.
                // "(anonymous namespace)::Run(int)" therefore becomes "(anonymous namespace)::Run"
                // instead of the empty text.
                i += anonymous.size() - 1;
                continue;
            }
            return name.substr(0, i);
        }
    }
    return name;
}

std::string Demangled(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) {
        // A name that isn't mangled, such as "main", fails to demangle and is shown unchanged.
        return name;
    }
    std::string result = WithoutParameters(text);
    // The demangler allocates the text with malloc, so it's released with free once the result has
    // been copied.
    std::free(text);
    return result;
}

// Builds one line without its line break. `programBase` is the load address of the program's own
// module, which tells its frames from those of shared libraries.
std::string FrameText(void* frame, std::uintptr_t programBase) {
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    Dl_info info{};
    std::string text = "   at ";
    if (::dladdr(frame, &info) == 0) {
        // The address lies in no loaded module, so the raw address is all that can be shown.
        return text + "0x" + Common::StringFormat::Hex(address);
    }
    std::string module = info.dli_fname != nullptr ? info.dli_fname : "?";
    // Keeps only the file name. Without a slash, npos + 1 wraps to 0 and nothing is erased.
    module.erase(0, module.find_last_of('/') + 1);
    auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::string function;
    // The loader's name is preferred; the program's own table is consulted only when there is none
    // and the frame belongs to the program, because that table knows no other module. Subtracting
    // the load bias turns the runtime address into the link-time address Name expects: bias
    // 0x555555554000 and frame 0x555555555200 look up 0x11FF.
    if (info.dli_sname != nullptr) {
        function = info.dli_sname;
    } else if (base == programBase) {
        // A return address points after its call; look up the call itself.
        function = ProgramSymbols::Get().Name(address - 1 - ProgramBias());
    }
    if (!function.empty()) {
        text += Demangled(function) + " ";
    }
    // The offset is that of the return address itself, without the step back used for the name
    // lookup.
    return text + "(" + module + "+0x" + Common::StringFormat::Hex(address - base) + ")";
}

} // namespace

// Runs as the raise observer while a failure is being constructed. It stores only raw addresses
// and leaves the costly naming to Format. Each raise overwrites the previous record; ForFailure
// compares the stored address to tell whether the record belongs to its failure.
void StackTracePlatform::RecordRaise(const Common::Exception& failure) noexcept {
    StackTraceRaise& raise = LastRaise();
    raise.failure = &failure;
    raise.count = ::backtrace(raise.frames, MaxFrames);
}

std::string StackTracePlatform::Format(void* const* frames, int count) {
    // Looks up a function of this program to learn where its module is loaded, once for all
    // frames.
    Dl_info self{};
    ::dladdr(reinterpret_cast<void*>(&StackTracePlatform::RecordRaise), &self);
    auto programBase = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
    std::string text;
    for (int i = 0; i < count; i++) {
        text += FrameText(frames[i], programBase);
        text += "\r\n";
    }
    return text;
}

std::string StackTrace::Current() {
    void* frames[MaxFrames];
    // If nothing was captured, the count passed on is negative and the loop in Format doesn't run,
    // giving an empty text.
    int count = ::backtrace(frames, MaxFrames);
    // Frame 0 is this function.
    return StackTracePlatform::Format(frames + 1, count - 1);
}

} // namespace DromViruv

#endif
