#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerType.h"
#include "Graphics.Shader/SetBindingPair.h"
#include "Graphics.Shader/TextureFormat.h"

#include <cstdint>
#include <initializer_list>

namespace Shader::IR {

// A texture, image or texture-query operation. With Bindless the first source is the handle;
// otherwise the set and binding name the resource. A separate sampler's set and binding are -1
// when there is none.
class TextureOperation : public Operation {
public:
    TextureOperation(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, std::int32_t set,
                     std::int32_t binding, std::int32_t index, Operands dests, Operands sources);
    TextureOperation(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, std::int32_t set,
                     std::int32_t binding, std::int32_t index, std::initializer_list<Operand*> dests,
                     std::initializer_list<Operand*> sources)
        : TextureOperation(inst, type, format, flags, set, binding, index, Operands(dests.begin(), dests.size()),
                           Operands(sources.begin(), sources.size())) {}

    SamplerType Type() const noexcept { return type_; }
    void SetType(SamplerType type) noexcept { type_ = type; }

    TextureFormat Format() const noexcept { return format_; }
    void SetFormat(TextureFormat format) noexcept { format_ = format; }

    TextureFlags Flags() const noexcept { return flags_; }
    void SetFlags(TextureFlags flags) noexcept { flags_ = flags; }

    std::int32_t Set() const noexcept { return set_; }
    std::int32_t Binding() const noexcept { return binding_; }
    std::int32_t SamplerSet() const noexcept { return samplerSet_; }
    std::int32_t SamplerBinding() const noexcept { return samplerBinding_; }

    // Clears Bindless and takes the pair; the handle source stays and becomes the array index.
    void TurnIntoArray(SetBindingPair binding) noexcept;
    // As above, and takes the separate sampler's pair.
    void TurnIntoArray(SetBindingPair binding, SetBindingPair samplerBinding) noexcept;

    // A bindless operation drops its handle source and the flag; then the pair is taken.
    void SetBinding(SetBindingPair binding);

    // The program instruction this operation carries out, so that a note about it can name the
    // instruction after the passes, when the decoded program is gone: its address and the
    // decoder's number for its name, which the IR keeps without reading. NoOriginAddress and 0
    // for operations the translation adds on its own.
    static constexpr std::uint64_t NoOriginAddress = ~std::uint64_t{0};
    std::uint64_t OriginAddress() const noexcept { return originAddress_; }
    std::uint8_t OriginName() const noexcept { return originName_; }
    void SetOrigin(std::uint64_t address, std::uint8_t name) noexcept {
        originAddress_ = address;
        originName_ = name;
    }

private:
    SamplerType type_;
    TextureFormat format_;
    TextureFlags flags_;
    std::int32_t set_;
    std::int32_t binding_;
    std::int32_t samplerSet_ = -1;
    std::int32_t samplerBinding_ = -1;
    std::uint64_t originAddress_ = NoOriginAddress;
    std::uint8_t originName_ = 0;
};

} // namespace Shader::IR
