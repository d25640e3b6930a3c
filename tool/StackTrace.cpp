// The platform-neutral half of StackTrace: which stack a failure reports.

#include "tool/StackTrace.h"

#include "Common/Exception.h"
#include "tool/StackTracePlatform.h"

#include <algorithm>

namespace DromViruv {

namespace {

thread_local StackTraceRaise lastRaise;

} // namespace

StackTraceRaise& StackTracePlatform::LastRaise() noexcept {
    return lastRaise;
}

StackTrace::Recorder::Recorder(bool enabled) : enabled_(enabled) {
    if (enabled_) {
        StackTracePlatform::LastRaise().failure = nullptr;
        previous_ = reinterpret_cast<void*>(Common::Exception::SetRaiseObserver(&StackTracePlatform::RecordRaise));
    }
}

StackTrace::Recorder::~Recorder() {
    if (enabled_) {
        Common::Exception::SetRaiseObserver(reinterpret_cast<Common::Exception::RaiseObserver>(previous_));
        StackTracePlatform::LastRaise().failure = nullptr;
    }
}

std::string StackTrace::ForFailure(const std::exception_ptr& failure) {
    const StackTraceRaise& raise = StackTracePlatform::LastRaise();
    try {
        std::rethrow_exception(failure);
    } catch (const Common::Exception& e) {
        if (raise.failure == &e && raise.count > 0) {
            // Frame 0 is the recording function, frame 1 the observer call in the failure's
            // constructor; the trace starts at the raise.
            int skip = std::min(raise.count, 1);
            return StackTracePlatform::Format(raise.frames + skip, raise.count - skip);
        }
    } catch (...) {
    }
    return Current();
}

} // namespace DromViruv
