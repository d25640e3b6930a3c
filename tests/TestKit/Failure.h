#pragma once

#include <functional>
#include <string>

namespace TestKit {

// "Kind: message" of the failure the action raises, or "" when none.
std::string FailureOf(const std::function<void()>& action);

} // namespace TestKit
