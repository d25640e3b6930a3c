#pragma once

#include <exception>
#include <string>

namespace DromViruv {

// Turns any failure into the tool's error text: the kind name, ": " and the first line of the
// message. Failures that do not come from Common/Exception.h are given the kind that fits them
// (JSON reader failures are JsonException, out-of-memory is OutOfMemoryException).
class Failure {
public:
    static std::string ErrorText(const std::exception_ptr& failure);

    // Kind name and full message of the failure.
    static void Describe(const std::exception_ptr& failure, std::string& kind, std::string& message);
};

} // namespace DromViruv
