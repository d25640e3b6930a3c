/*
 * Defines failures that carry their kind as text next to the message, and a tree of types so that
 * a handler for a base also catches what derives from it. The constructor of the type being raised
 * passes its own name down through its bases to Exception, which stores it and then calls the
 * thread's observer, if one is set. Whoever catches the failure can print it with Report without
 * knowing the exact type.
 */
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Common {

// The one failure type of the library. The kind name is part of the tool's output
// ("Kind: first line of message"), so every throw site names its kind explicitly.
class Exception : public std::exception {
public:
    // The observer runs after both strings are set, so it can read Kind and Message, but before
    // the derived constructors have finished: the object's dynamic type is still Exception here,
    // and only the kind tells which failure it is. Construction triggers the call, not the throw
    // itself; copying an exception does not come through here and is not reported again.
    Exception(std::string_view kind, std::string message) : kind_(kind), message_(std::move(message)) {
        if (raiseObserver_ != nullptr) {
            raiseObserver_(*this);
        }
    }

    // Called on this thread with every failure as it is raised, while set; the tool records the
    // call stack of the raise point with it. Returns the observer that was set before.
    using RaiseObserver = void (*)(const Exception&) noexcept;
    // Null switches observing off. A caller that observes for a limited time passes the returned
    // value back afterwards, so nested uses restore each other.
    static RaiseObserver SetRaiseObserver(RaiseObserver observer) noexcept {
        RaiseObserver previous = raiseObserver_;
        raiseObserver_ = observer;
        return previous;
    }

    const std::string& Kind() const noexcept { return kind_; }
    const std::string& Message() const noexcept { return message_; }
    // The pointer refers to the stored message, so it is valid only while this exception lives;
    // the kind is not included.
    const char* what() const noexcept override { return message_.c_str(); }

    // "Kind: first line of the message", as the tool reports a failed job.
    std::string Report() const {
        // Either character ends the line, so "bad size\r\nmore" of kind FormatException is
        // reported as "FormatException: bad size", with no stray carriage return.
        auto end = message_.find_first_of("\r\n");
        return kind_ + ": " + (end == std::string::npos ? message_ : message_.substr(0, end));
    }

private:
    std::string kind_;
    std::string message_;
    // Each thread starts with no observer and has its own pointer, which is why access needs no
    // lock.
    static inline thread_local RaiseObserver raiseObserver_ = nullptr;
};

// The public constructor uses the type's own name as the kind. The protected one relays the kind
// of a derived type unchanged; without it an ArgumentNullException would reach Exception under the
// name of its base.
#define MORVANE_EXCEPTION_KIND(Name, Base, DefaultMessage)                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        explicit Name(std::string message = DefaultMessage) : Base(#Name, std::move(message)) {}                       \
                                                                                                                       \
    protected:                                                                                                         \
        Name(std::string_view kind, std::string message) : Base(kind, std::move(message)) {}                           \
    };

// A base must be declared before the types that name it. Catching IOException also takes
// FileNotFoundException, while JsonException derives directly from Exception and passes by a
// handler for SystemException.
MORVANE_EXCEPTION_KIND(SystemException, Exception, "System error.")
MORVANE_EXCEPTION_KIND(ArgumentException, SystemException, "Value does not fall within the expected range.")
MORVANE_EXCEPTION_KIND(ArgumentOutOfRangeException, ArgumentException,
                       "Specified argument was out of the range of valid values.")
MORVANE_EXCEPTION_KIND(ArgumentNullException, ArgumentException, "Value cannot be null.")
MORVANE_EXCEPTION_KIND(IndexOutOfRangeException, SystemException, "Index was outside the bounds of the array.")
MORVANE_EXCEPTION_KIND(InvalidOperationException, SystemException,
                       "Operation is not valid due to the current state of the object.")
MORVANE_EXCEPTION_KIND(NotImplementedException, SystemException, "The method or operation is not implemented.")
MORVANE_EXCEPTION_KIND(NotSupportedException, SystemException, "Specified method is not supported.")
MORVANE_EXCEPTION_KIND(KeyNotFoundException, SystemException, "The given key was not present in the dictionary.")
MORVANE_EXCEPTION_KIND(InvalidCastException, SystemException, "Specified cast is not valid.")
MORVANE_EXCEPTION_KIND(DivideByZeroException, SystemException, "Attempted to divide by zero.")
MORVANE_EXCEPTION_KIND(OverflowException, SystemException, "Arithmetic operation resulted in an overflow.")
MORVANE_EXCEPTION_KIND(FormatException, SystemException, "Input string was not in a correct format.")
MORVANE_EXCEPTION_KIND(IOException, SystemException, "I/O error occurred.")
MORVANE_EXCEPTION_KIND(FileNotFoundException, IOException, "Unable to find the specified file.")
MORVANE_EXCEPTION_KIND(DirectoryNotFoundException, IOException, "Could not find a part of the path.")
MORVANE_EXCEPTION_KIND(UnauthorizedAccessException, SystemException, "Attempted to perform an unauthorized operation.")
MORVANE_EXCEPTION_KIND(JsonException, Exception, "The JSON value could not be read.")

#undef MORVANE_EXCEPTION_KIND

} // namespace Common
