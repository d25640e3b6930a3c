#pragma once

#include <exception>
#include <string>

namespace DromViruv {

// Call-stack text for ZORV_STACK: one line per frame, "   at <function> (<module>+0x<offset>)",
// each ending in CR LF.
class StackTrace {
public:
    // While it lives, every failure raised on this thread records the call stack at its raise
    // point, so that the trace shows where a job failed rather than where it was caught.
    class Recorder {
    public:
        explicit Recorder(bool enabled);
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;

    private:
        bool enabled_;
        void* previous_ = nullptr;
    };

    // The stack of the caller, without the frames of this class.
    static std::string Current();

    // The stack at the raise point of the failure when a recorder saw it raised, else the stack
    // of the caller.
    static std::string ForFailure(const std::exception_ptr& failure);
};

} // namespace DromViruv
