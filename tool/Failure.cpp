#include "tool/Failure.h"

#include "Common/Exception.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <new>
#include <stdexcept>

namespace DromViruv {

namespace {

// The reader's messages start with "[json.exception.parse_error.101] "; the tag says nothing to
// a user and is dropped.
std::string WithoutJsonTag(const char* what) {
    std::string text = what;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find("] ");
        if (close != std::string::npos) {
            text.erase(0, close + 2);
        }
    }
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    if (!text.empty() && text.back() != '.') {
        text.push_back('.');
    }
    return text;
}

} // namespace

void Failure::Describe(const std::exception_ptr& failure, std::string& kind, std::string& message) {
    try {
        std::rethrow_exception(failure);
    } catch (const Common::Exception& e) {
        kind = e.Kind();
        message = e.Message();
    } catch (const nlohmann::json::exception& e) {
        kind = "JsonException";
        message = WithoutJsonTag(e.what());
    } catch (const std::bad_alloc&) {
        kind = "OutOfMemoryException";
        message = "Insufficient memory to continue the execution of the program.";
    } catch (const std::length_error&) {
        kind = "OutOfMemoryException";
        message = "Insufficient memory to continue the execution of the program.";
    } catch (const std::out_of_range&) {
        kind = "IndexOutOfRangeException";
        message = "Index was outside the bounds of the array.";
    } catch (const std::exception& e) {
        kind = "SystemException";
        message = e.what();
    } catch (...) {
        kind = "SystemException";
        message = "System error.";
    }
}

std::string Failure::ErrorText(const std::exception_ptr& failure) {
    std::string kind;
    std::string message;
    Describe(failure, kind, message);
    // The first line only. A carriage return ends it too: the console's readers take a lone CR as
    // a line break, and an answer must stay one line.
    auto end = message.find_first_of("\r\n");
    if (end != std::string::npos) {
        message.erase(end);
    }
    return kind + ": " + message;
}

} // namespace DromViruv
