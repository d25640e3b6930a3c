// Generators that are not written yet. Each family's file takes its generators out of here.
#include "Graphics.Shader/CodeGen/Spirv/Instructions.h"

#include "Common/Exception.h"

namespace Shader::CodeGen::Spirv {} // namespace Shader::CodeGen::Spirv
