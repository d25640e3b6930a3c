#pragma once

#include <cstdint>
#include <span>

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {
class AttributeUsage;
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Transforms {

// Placeholder until the motion-previous pass is written: it adds nothing and reports no attribute.
class MotionPrevious {
public:
    static std::int32_t Run(std::span<IR::BasicBlock* const> /*blocks*/, ResourceManager& /*resourceManager*/,
                            AttributeUsage& /*attributeUsage*/, std::int32_t& bankMask) {
        bankMask = 0;
        return -1;
    }
};

} // namespace Shader::Translation::Transforms
