/*
 * Builds texture operations and moves them from a bindless handle to a fixed set and binding.
 * TurnIntoArray leaves the sources alone, while SetBinding shortens them, so operand positions
 * must be worked out again after it.
 */
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Shader::IR {

TextureOperation::TextureOperation(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags,
                                   std::int32_t set, std::int32_t binding, std::int32_t index, Operands dests,
                                   Operands sources)
    : Operation(NodeKind::TextureOperation, inst, index, dests, sources), type_(type), format_(format), flags_(flags),
      set_(set), binding_(binding) {}

void TextureOperation::TurnIntoArray(SetBindingPair binding) noexcept {
    flags_ &= ~TextureFlags::Bindless;
    set_ = binding.SetIndex;
    binding_ = binding.Binding;
}

void TextureOperation::TurnIntoArray(SetBindingPair binding, SetBindingPair samplerBinding) noexcept {
    TurnIntoArray(binding);
    samplerSet_ = samplerBinding.SetIndex;
    samplerBinding_ = samplerBinding.Binding;
}

void TextureOperation::SetBinding(SetBindingPair binding) {
    // The flag decides whether source 0 is a handle. After the first call it is clear, so a
    // repeated call replaces the pair and removes no further source.
    if ((flags_ & TextureFlags::Bindless) != TextureFlags::None) {
        RemoveSource(0);
        flags_ &= ~TextureFlags::Bindless;
    }
    set_ = binding.SetIndex;
    binding_ = binding.Binding;
}

} // namespace Shader::IR
