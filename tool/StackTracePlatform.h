#pragma once

#include <string>

namespace Common {
class Exception;
}

namespace DromViruv {

// The raise point of the last failure raised on this thread while a recorder lives.
struct StackTraceRaise {
    // Large enough for every platform's capture limit.
    static constexpr int Capacity = 96;

    const void* failure = nullptr;
    void* frames[Capacity];
    int count = 0;
};

// What StackTrace needs from the platform: capturing a stack and naming its frames. The
// platform files define the functions; the shared part keeps the record's lifetime.
class StackTracePlatform {
public:
    static constexpr int Capacity = StackTraceRaise::Capacity;

    // This thread's record. Behind a function: an inline thread-local member is defined twice
    // by some Windows toolchains.
    static StackTraceRaise& LastRaise() noexcept;

    // Captures the stack into lastRaise; frame 0 is this function itself.
    static void RecordRaise(const Common::Exception& failure) noexcept;

    // One line per frame, each ending in CR LF.
    static std::string Format(void* const* frames, int count);
};

} // namespace DromViruv
