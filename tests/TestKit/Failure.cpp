/*
 * Runs an action and turns a thrown Common::Exception into text; other exception types pass
 * through.
 */
#include "TestKit/Failure.h"

#include "Common/Exception.h"

namespace TestKit {

std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Exception& e) {
        return e.Kind() + ": " + e.Message();
    }
    return "";
}

} // namespace TestKit
