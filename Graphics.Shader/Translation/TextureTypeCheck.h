#pragma once

#include <span>

namespace Shader {
class IGpuAccessor;
}

namespace Shader::IR {
class Function;
}

namespace Shader::Translation {

class ResourceManager;

// The hardware reads one descriptor through a handle, so a program that reaches one texture or
// image as two different types is inconsistent. The declaration keeps the type of the first exact
// access; once every pass has set its bindings and types, each access that cannot be carried out
// on its declaration is left out with a note, and the registers it would have written get 0, so
// that neither code generator sees a texture used as a type it is not declared as.
class TextureTypeCheck {
public:
    static void Run(std::span<IR::Function* const> functions, const ResourceManager& resourceManager,
                    IGpuAccessor& gpuAccessor);
};

} // namespace Shader::Translation
