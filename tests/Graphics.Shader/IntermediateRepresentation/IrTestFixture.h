#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Every test allocates its IR from one arena, as a translation does.
class IrTest : public ::testing::Test {
protected:
    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
};

// Runs the action and returns "Kind: message" of the failure it raises, or "" when none.
inline std::string FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Common::Exception& e) {
        return e.Kind() + ": " + e.Message();
    }
    return "";
}
