/*
 * Extends an operation with a description of the texture it works on and of where texture and
 * sampler are bound. That description is fixed at construction, while the sources and the index
 * can still be changed through the base class. A node kind of its own lets a walk tell it from a
 * plain operation.
 */
#pragma once

#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstdint>

namespace Shader::StructuredIr {

// A texture, image or texture-query operation; every source is read. The sampler set and
// binding are -1 when there is no separate sampler.
class AstTextureOperation : public AstOperation {
public:
    // Storage kind and precision cannot be chosen here: the base class receives None and false.
    AstTextureOperation(IR::Instruction inst, SamplerType type, TextureFormat format, IR::TextureFlags flags,
                        std::int32_t set, std::int32_t binding, std::int32_t samplerSet, std::int32_t samplerBinding,
                        std::int32_t index, Sources sources);

    SamplerType Type() const noexcept { return type_; }
    TextureFormat Format() const noexcept { return format_; }
    IR::TextureFlags Flags() const noexcept { return flags_; }
    std::int32_t Set() const noexcept { return set_; }
    std::int32_t Binding() const noexcept { return binding_; }
    std::int32_t SamplerSet() const noexcept { return samplerSet_; }
    std::int32_t SamplerBinding() const noexcept { return samplerBinding_; }

    SetBindingPair GetTextureSetAndBinding() const noexcept { return SetBindingPair(set_, binding_); }
    // Gives the pair (-1, -1) when there is no separate sampler, so callers must rule that out
    // before using it as a binding.
    SetBindingPair GetSamplerSetAndBinding() const noexcept { return SetBindingPair(samplerSet_, samplerBinding_); }

private:
    SamplerType type_;
    TextureFormat format_;
    IR::TextureFlags flags_;
    std::int32_t set_;
    std::int32_t binding_;
    std::int32_t samplerSet_;
    std::int32_t samplerBinding_;
};

} // namespace Shader::StructuredIr
