/*
 * Expands a format with at most one text argument into a fixed buffer, in a single pass and
 * without allocating. Text that does not fit is never left cut short: each failure after the
 * buffer check empties the buffer and returns -1.
 */
#include "launcher/Platform.h"

#include <climits>

namespace Launcher {

int Platform::FormatW(char16_t* buffer, std::size_t capacity, const char16_t* format, const char16_t* argument) {
    if (buffer == nullptr || capacity == 0) {
        return -1;
    }
    std::size_t length = 0;
    bool argumentUsed = false;
    auto fail = [&] {
        buffer[0] = u'\0';
        return -1;
    };
    // Appends one character, keeping room for the terminator.
    auto put = [&](char16_t c) {
        // With capacity 4, three characters are accepted and the fourth is refused, which leaves
        // index 3 for the terminator.
        if (length + 1 >= capacity) {
            return false;
        }
        buffer[length++] = c;
        return true;
    };
    if (format == nullptr) {
        return fail();
    }
    for (const char16_t* p = format; *p != u'\0'; ++p) {
        if (*p != u'%') {
            if (!put(*p)) {
                return fail();
            }
            continue;
        }
        // A lone percent sign at the end fails here: p[1] is then the terminator, and p[2] is not
        // read.
        if (p[1] == u'%') {
            if (!put(u'%')) {
                return fail();
            }
            ++p;
        } else if (p[1] == u'l' && p[2] == u's') {
            // Only one text is supplied; a second directive would have nothing to insert.
            if (argumentUsed || argument == nullptr) {
                return fail();
            }
            argumentUsed = true;
            for (const char16_t* a = argument; *a != u'\0'; ++a) {
                if (!put(*a)) {
                    return fail();
                }
            }
            // Moves to the "s"; the loop's own step then passes it.
            p += 2;
        } else {
            return fail();
        }
    }
    buffer[length] = u'\0';
    if (length > static_cast<std::size_t>(INT_MAX)) {
        return fail();
    }
    return static_cast<int>(length);
}

} // namespace Launcher
