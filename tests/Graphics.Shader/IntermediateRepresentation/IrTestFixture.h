#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "TestKit/Failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Every test allocates its IR from one arena, as a translation does.
class IrTest : public ::testing::Test {
protected:
    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
};

using TestKit::FailureOf;
