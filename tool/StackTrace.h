#pragma once

#include <string>

namespace DromViruv {

// Call-stack text for ZORV_STACK: one line per frame, "   at <function> (<module>+0x<offset>)",
// each ending in CR LF.
class StackTrace {
public:
    // The stack of the caller, without the frames of this class.
    static std::string Current();
};

} // namespace DromViruv
