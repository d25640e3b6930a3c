/*
 * Splits raw input bytes into lines and writes lines back, over streams that the caller owns and
 * must keep alive. Reading goes straight to the stream buffer, with one flag carried between calls
 * to join a CR to the LF after it. Error lines are flushed as they are written, while ordinary
 * lines wait for a call to Flush.
 */
#include "tool/Console.h"

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

namespace DromViruv {

Console::Console(std::istream& input, std::ostream& output, std::ostream& error)
    : input_(input), output_(output), error_(error) {}

void Console::UseBinaryStreams() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

std::optional<std::string> Console::ReadLine() {
    std::streambuf* buffer = input_.rdbuf();
    if (buffer == nullptr) {
        return std::nullopt;
    }
    using Traits = std::streambuf::traits_type;
    std::string line;
    bool any = false;
    for (;;) {
        Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            pendingCr_ = false;
            if (!any) {
                return std::nullopt;
            }
            return line;
        }
        char ch = Traits::to_char_type(c);
        // For "a\r\n\nb" the first call returns "a" at the CR, the second drops the LF and returns
        // an empty line at the next one, and the third returns "b".
        if (pendingCr_) {
            pendingCr_ = false;
            if (ch == '\n') {
                continue;
            }
        }
        if (ch == '\n') {
            return line;
        }
        if (ch == '\r') {
            pendingCr_ = true;
            return line;
        }
        any = true;
        line.push_back(ch);
    }
}

void Console::WriteLine(std::string_view text) {
    output_.write(text.data(), static_cast<std::streamsize>(text.size()));
    output_.write("\r\n", 2);
}

void Console::WriteErrorLine(std::string_view text) {
    error_.write(text.data(), static_cast<std::streamsize>(text.size()));
    error_.write("\r\n", 2);
    error_.flush();
}

void Console::Flush() {
    output_.flush();
}

} // namespace DromViruv
