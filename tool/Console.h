#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace DromViruv {

// The tool's console: request lines in, answer and diagnostic lines out. Lines read end at LF,
// CR or CR LF; lines written always end in CR LF. Bytes pass through unchanged (UTF-8).
class Console {
public:
    Console(std::istream& input, std::ostream& output, std::ostream& error);

    // Puts the process's standard streams into binary mode where the system has a text mode, so
    // that the bytes in and out are those of every other system: lines already end in CR LF and
    // a module written to standard output must not gain a CR before each LF byte. Call it before
    // the first read or write.
    static void UseBinaryStreams();

    // The next line without its line break; none at the end of input. A last line without a
    // line break is still returned.
    std::optional<std::string> ReadLine();

    void WriteLine(std::string_view text);
    void WriteErrorLine(std::string_view text);
    void Flush();

    std::ostream& Error() { return error_; }

private:
    std::istream& input_;
    std::ostream& output_;
    std::ostream& error_;
    // A CR ended the previous line; an LF right after it belongs to that line break. Remembered
    // instead of peeked so that a client that ends a request with CR alone still gets its answer
    // without the tool waiting for another byte.
    bool pendingCr_ = false;
};

} // namespace DromViruv
