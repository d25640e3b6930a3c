/*
 * Turns the guest's texture instructions into operations of the intermediate representation. Each
 * public emitter decodes the current instruction and hands its fields to a worker, which reads the
 * operands through one cursor per register field and lists them as sources. The registers' order
 * in the instruction differs from the order a TextureSample expects, so the sequence of cursor
 * reads and the sequence of additions are two separate rules, and both must hold. The sampling,
 * fetching and gathering workers end in EmitTextureSample, which checks the type and form, takes a
 * binding and emits the sample. The level-of-detail and size queries make their own type check and
 * emit their own operations.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/Instructions/RegisterCursor.h"
#include "Graphics.Shader/Instructions/TextureSources.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperandLayout.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Shader::Instructions {

using Decoders::Lod;
using Decoders::TexComp;
using Decoders::TexDim;
using Decoders::TexOffset;
using Decoders::TexQuery;
using Decoders::TexsTarget;
using Decoders::TldsTarget;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::TextureFlags;
using IR::TextureOperandLayout;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the texture emitters. Register arguments are register indices; a bindless form
// passes handle 0 and reads its handle from a register.
void EmitTex(Translation::EmitterContext& context, IR::TextureFlags flags, Decoders::TexDim dimensions,
             Decoders::Lod lodMode, int handle, int componentMask, int ra, int rb, int rd, bool isMultisample,
             bool hasDepthCompare, bool hasOffset);
void EmitTld4(Translation::EmitterContext& context, Decoders::TexDim dimensions, Decoders::TexComp component,
              int handle, int componentMask, int ra, int rb, int rd, Decoders::TexOffset offset, bool hasDepthCompare,
              bool isBindless);
void EmitTmml(Translation::EmitterContext& context, Decoders::TexDim dimensions, int handle, int componentMask, int ra,
              int rb, int rd, bool isBindless);
void EmitTxd(Translation::EmitterContext& context, Decoders::TexDim dimensions, int handle, int componentMask, int ra,
             int rb, int rd, bool hasOffset, bool isBindless);
void EmitTxq(Translation::EmitterContext& context, Decoders::TexQuery query, int handle, int componentMask, int ra,
             int rd, bool isBindless);
// The common end of every sampling form: the binding, then one TextureSample.
void EmitTextureSample(Translation::EmitterContext& context, SamplerType type, IR::TextureFlags flags, int handle,
                       int componentMask, std::span<IR::Operand* const> destinations,
                       std::span<IR::Operand* const> sources);
IR::TextureFlags ConvertTextureFlags(Decoders::TexsTarget target);
IR::TextureFlags ConvertTextureFlags(Decoders::TldsTarget target);

// As a destination this register discards what is written to it. The workers therefore return
// early when it is their destination, and the lists of consecutive registers stop in front of it.
constexpr int RZ = IR::Register::ZeroIndex;

// Throws instead of returning null, so callers can use the reference directly. TextureBinding gets
// here just for bound textures; a bindless form needs no resource manager for its binding.
Translation::ResourceManager& Resources(EmitterContext& context) {
    Translation::ResourceManager* resources = context.GetResourceManager();
    if (resources == nullptr) {
        throw Common::InvalidOperationException("Texture instructions need the translation's resource manager.");
    }
    return *resources;
}

// Strips Array, Shadow and Multisample, so that the result can be compared with a single base
// type. Texture2D with Array and Shadow gives plain Texture2D.
SamplerType Kind(SamplerType type) {
    return type & SamplerType::Mask;
}

// A one-dimensional texture is sampled as a two-dimensional one of height 1; the flags stay.
SamplerType WidenTo2D(SamplerType type) {
    // Keeps the flags, so a 1D array becomes a 2D array. The caller has to match the new type by
    // adding a zero y after x in the coordinates and in each set of offsets or derivatives;
    // otherwise the later sources move out of place.
    return (type & ~SamplerType::Mask) | SamplerType::Texture2D;
}

// No host has arrays of 3D textures, so neither generator can declare a binding of that type.
// Every texture path, samples and queries alike, asks this one question before it declares one.
bool HostHasTextureType(SamplerType type) {
    return Kind(type) != SamplerType::Texture3D || !Common::HasFlag(type, SamplerType::Array);
}

// An instruction on a texture type no host has is left out; the registers it would have written
// get 0, so nothing after it reads what was there before.
void LeaveOutForTextureType(EmitterContext& context, std::span<Operand* const> destinations) {
    // Callers pass the list of destinations they would have sampled into. Locals in that list are
    // cleared as well, which lets half-float results still be packed afterwards.
    InstEmit::LogLeftOut(context, "no host has arrays of 3D textures; the registers get 0");
    for (Operand* destination : destinations) {
        Insts::Copy(context, destination, Const(0));
    }
}

// Why a texture form cannot be carried out on its type, or nothing when it can: hosts gather
// only from 2D and cube textures, fetch from every type but cubes, filter only textures with
// one sample, keep several samples only in 2D textures, compare depth only in 1D, 2D and cube
// textures, and take no offsets on cubes.
std::optional<std::string> InvalidTextureForm(SamplerType type, TextureFlags flags) {
    // The rules are tried in order and the first one broken gives the text for the log. The type
    // has to be final here: 1D already widened, and Shadow and Multisample already set.
    const SamplerType kind = Kind(type);
    const bool multisample = Common::HasFlag(type, SamplerType::Multisample);
    const bool gather = Common::HasFlag(flags, TextureFlags::Gather);
    const bool fetch = Common::HasFlag(flags, TextureFlags::IntCoords);
    // A 1D gather passes this test because the gather worker has already widened it to 2D. 3D and
    // buffer types fail, and so does a 2D type with the Multisample flag.
    if (gather && ((kind != SamplerType::Texture2D && kind != SamplerType::TextureCube) || multisample)) {
        return "no host gathers from a texture of type " + ToString(type);
    }
    if (fetch && kind == SamplerType::TextureCube) {
        return "no host fetches texels of a cube texture";
    }
    // From here on a multisample type is known to be a fetch, so the next test has just its shape
    // left to check.
    if (!fetch && multisample) {
        return "no host filters a multisample texture";
    }
    if (multisample && kind != SamplerType::Texture2D) {
        return "no host has multisample textures of type " + ToString(kind);
    }
    // A buffer or 3D texture is refused here, and so is a multisample 2D texture, which passed the
    // shape test above.
    if (Common::HasFlag(type, SamplerType::Shadow) &&
        (kind == SamplerType::Texture3D || kind == SamplerType::TextureBuffer || multisample)) {
        return "no host compares depth in a texture of type " + ToString(type & ~SamplerType::Shadow);
    }
    // Both flags count: Offset stands for one set of offsets for the whole sample, Offsets for a
    // separate set for each gathered texel.
    if (kind == SamplerType::TextureCube &&
        (Common::HasFlag(flags, TextureFlags::Offset) || Common::HasFlag(flags, TextureFlags::Offsets))) {
        return "cube textures take no texel offsets";
    }
    return std::nullopt;
}

// Registers rd, rd + 1, ... for the set bits of the mask, stopping before the zero register.
void AddDestinations(TextureSources& destinations, int componentMask, int rd) {
    // Registers are handed out densely, without gaps for clear bits: mask 0b1010 with rd 4 puts y
    // in register 4 and w in register 5. With rd just below the zero register and two bits set,
    // the list gets one entry.
    for (int component = 0; component < 4; component++) {
        if ((componentMask & (1 << component)) == 0) {
            continue;
        }
        if (rd >= RZ) {
            break;
        }
        destinations.Add(Reg(rd++));
    }
}

// A bindless sample carries its handle as a source, so its binding is a plain 0, 0 that declares
// nothing. For a bound one the resource manager is asked with the final type and flags, so callers
// settle both, and check the host's types, before they call.
SetBindingPair TextureBinding(EmitterContext& context, Instruction inst, SamplerType type, TextureFlags flags,
                              int handle) {
    if (Common::HasFlag(flags, TextureFlags::Bindless)) {
        return SetBindingPair(0, 0);
    }
    return Resources(context).GetTextureOrImageBinding(inst, type, TextureFormat::Unknown, flags, -1, handle);
}

// Signed offsets of bitCount bits, one per coordinate, every stride bits of the packed register.
void AddTextureOffset(EmitterContext& context, TextureSources& sources, Operand* packed, int coordCount, int stride,
                      int bitCount) {
    // The extraction sign-extends. With a stride and width of 4, a packed value of 0x1F gives x =
    // -1 from bits 0 to 3 and y = 1 from bits 4 to 7. Four bits span -8 to 7, six bits span -32 to
    // 31.
    for (int index = 0; index < coordCount; index++) {
        Operand* offset = Insts::BitfieldExtractS32(context, packed, Const(index * stride), Const(bitCount));
        sources.Add(offset);
    }
}

std::string TexsTypeText(InstEmit::TexsType type) {
    switch (type) {
    case InstEmit::TexsType::Texs:
        return "Texs";
    case InstEmit::TexsType::Tlds:
        return "Tlds";
    case InstEmit::TexsType::Tld4s:
        return "Tld4s";
    }
    // Reached for a value outside the enumeration, which is the case EmitTexs reports in its
    // exception; the text is then the plain number.
    return Common::StringFormat::Dec(static_cast<std::int32_t>(type));
}

} // namespace

// The sampling forms.

void Tex(EmitterContext& context) {
    Decoders::InstTex op = context.GetOp<Decoders::InstTex>();
    // A bound form: the texture's handle is part of the instruction. The fixed false says that
    // this form does not read a sample index.
    EmitTex(context, TextureFlags::None, op.Dim(), op.Lod(), op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), false,
            op.Dc(), op.Aoffi());
}

void TexB(EmitterContext& context) {
    Decoders::InstTexB op = context.GetOp<Decoders::InstTexB>();
    // The Bindless flag makes EmitTex take the handle from the first register of Rb, which moves
    // the level, offsets and reference one register further on.
    EmitTex(context, TextureFlags::Bindless, op.Dim(), op.Lod(), 0, op.WMask(), op.Ra(), op.Rb(), op.Rd(), false,
            op.Dc(), op.Aoffib());
}

void Tld(EmitterContext& context) {
    Decoders::InstTld op = context.GetOp<Decoders::InstTld>();
    // A fetch has just two level modes: an explicit level from Rb, or level zero, which takes no
    // register. IntCoords is what marks the sample as a fetch with integer texel coordinates.
    const Lod lod = op.Lod() ? Lod::Ll : Lod::Lz;
    EmitTex(context, TextureFlags::IntCoords, op.Dim(), lod, op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Ms(),
            false, op.Toff());
}

void TldB(EmitterContext& context) {
    Decoders::InstTldB op = context.GetOp<Decoders::InstTldB>();
    // The same choice of level as in Tld. When the level is explicit, it is read from the register
    // after the handle.
    const Lod lod = op.Lod() ? Lod::Ll : Lod::Lz;
    EmitTex(context, TextureFlags::IntCoords | TextureFlags::Bindless, op.Dim(), lod, 0, op.WMask(), op.Ra(), op.Rb(),
            op.Rd(), op.Ms(), false, op.Toff());
}

void Texs(EmitterContext& context) {
    Decoders::InstTexs op = context.GetOp<Decoders::InstTexs>();
    // The target, which sets the type and operand order, is not passed on: EmitTexs decodes it
    // again from the raw instruction.
    InstEmit::EmitTexs(context, InstEmit::TexsType::Texs, op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Rd2(),
                       false);
}

void TexsF16(EmitterContext& context) {
    Decoders::InstTexsF16 op = context.GetOp<Decoders::InstTexsF16>();
    // The half-float form shares the path of Texs, including the target decoder of the plain form.
    // Both encodings must therefore keep the target in the same bits.
    InstEmit::EmitTexs(context, InstEmit::TexsType::Texs, op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Rd2(),
                       true);
}

void Tlds(EmitterContext& context) {
    Decoders::InstTlds op = context.GetOp<Decoders::InstTlds>();
    InstEmit::EmitTexs(context, InstEmit::TexsType::Tlds, op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Rd2(),
                       false);
}

void TldsF16(EmitterContext& context) {
    Decoders::InstTldsF16 op = context.GetOp<Decoders::InstTldsF16>();
    // The final true sends the components to locals, which are then packed in pairs into rd and
    // rd2.
    InstEmit::EmitTexs(context, InstEmit::TexsType::Tlds, op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Rd2(),
                       true);
}

void Tld4s(EmitterContext& context) {
    Decoders::InstTld4s op = context.GetOp<Decoders::InstTld4s>();
    // The constant 4 takes the place of a write mask from the instruction. EmitTexs uses it as the
    // column of TexsComponentMasks, so it is an index here and not a mask of components.
    InstEmit::EmitTexs(context, InstEmit::TexsType::Tld4s, op.TidB(), 4, op.Ra(), op.Rb(), op.Rd(), op.Rd2(), false);
}

void Tld4sF16(EmitterContext& context) {
    Decoders::InstTld4sF16 op = context.GetOp<Decoders::InstTld4sF16>();
    InstEmit::EmitTexs(context, InstEmit::TexsType::Tld4s, op.TidB(), 4, op.Ra(), op.Rb(), op.Rd(), op.Rd2(), true);
}

void Tld4(EmitterContext& context) {
    Decoders::InstTld4 op = context.GetOp<Decoders::InstTld4>();
    // TexComp picks the channel to gather, while WMask picks which of the four gathered texels are
    // kept.
    EmitTld4(context, op.Dim(), op.TexComp(), op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Offset(), op.Dc(),
             false);
}

void Tld4B(EmitterContext& context) {
    Decoders::InstTld4B op = context.GetOp<Decoders::InstTld4B>();
    EmitTld4(context, op.Dim(), op.TexComp(), 0, op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Offset(), op.Dc(), true);
}

void Tmml(EmitterContext& context) {
    Decoders::InstTmml op = context.GetOp<Decoders::InstTmml>();
    // Tmml computes the level of detail a sample would use and returns it, without sampling the
    // texture.
    EmitTmml(context, op.Dim(), op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), false);
}

void TmmlB(EmitterContext& context) {
    Decoders::InstTmmlB op = context.GetOp<Decoders::InstTmmlB>();
    EmitTmml(context, op.Dim(), 0, op.WMask(), op.Ra(), op.Rb(), op.Rd(), true);
}

void Txd(EmitterContext& context) {
    Decoders::InstTxd op = context.GetOp<Decoders::InstTxd>();
    // Here the handle comes from the instruction, so Ra begins with the coordinates; in TxdB it
    // begins with the texture handle.
    EmitTxd(context, op.Dim(), op.TidB(), op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Toff(), false);
}

void TxdB(EmitterContext& context) {
    Decoders::InstTxdB op = context.GetOp<Decoders::InstTxdB>();
    EmitTxd(context, op.Dim(), 0, op.WMask(), op.Ra(), op.Rb(), op.Rd(), op.Toff(), true);
}

void Txq(EmitterContext& context) {
    Decoders::InstTxq op = context.GetOp<Decoders::InstTxq>();
    // A query has no use for Rb; its operands, including a bindless handle, come from Ra.
    EmitTxq(context, op.TexQuery(), op.TidB(), op.WMask(), op.Ra(), op.Rd(), false);
}

void TxqB(EmitterContext& context) {
    Decoders::InstTxqB op = context.GetOp<Decoders::InstTxqB>();
    EmitTxq(context, op.TexQuery(), 0, op.WMask(), op.Ra(), op.Rd(), true);
}

// Workers.

namespace {

// The binding is requested after the checks, so a sample that is left out declares no texture. The
// order of the sources must already follow TextureOperandLayout for this type and these flags,
// because nothing here rearranges them.
void EmitTextureSample(EmitterContext& context, SamplerType type, TextureFlags flags, int handle, int componentMask,
                       std::span<Operand* const> destinations, std::span<Operand* const> sources) {
    // A sample that returns no component has nothing to do, and no code generator can narrow a
    // result to nothing.
    if ((componentMask & 0xF) == 0) {
        return;
    }
    if (!HostHasTextureType(type)) {
        // The destinations are cleared so that code after the sample reads 0 and not an earlier
        // value.
        LeaveOutForTextureType(context, destinations);
        return;
    }
    if (std::optional<std::string> invalid = InvalidTextureForm(type, flags)) {
        // In contrast to the case above, this path only logs: it writes nothing to the
        // destinations.
        InstEmit::LogLeftOut(context, *invalid);
        return;
    }
    // Type and flags go into the request as well as into the sample below, so both must see the
    // same values.
    const SetBindingPair binding = TextureBinding(context, Instruction::TextureSample, type, flags, handle);
    // Colour samples and gathers return separate components and go through unchanged. The test for
    // an empty list protects first(1) and destinations[0] below, which need at least one entry.
    if (!Common::HasFlag(type, SamplerType::Shadow) || Common::HasFlag(flags, TextureFlags::Gather) ||
        destinations.empty()) {
        Insts::TextureSample(context, type, flags, binding, componentMask, destinations, sources);
        return;
    }
    // A depth comparison that is not a gather yields a single value, which no code generator can
    // spread over several components: it is sampled once and each further register gets a copy.
    Insts::TextureSample(context, type, flags, binding, 1, destinations.first(1), sources);
    Operand* first = destinations[0];
    // Starts at 1 because the sample itself writes entry 0. For a depth compare with mask 0b0111
    // this makes one sample and two copies.
    for (std::size_t index = 1; index < destinations.size(); index++) {
        // When the first destination is a register, each copy reads it through a new operand for
        // the same register; a local is reused as it is.
        Operand* value =
            first->Type() == IR::OperandType::Register ? OperandHelper::Register(first->GetRegister()) : first;
        Insts::Copy(context, destinations[index], value);
    }
}

// Ra holds the array index, then the coordinates. Rb holds, as far as the form has them, the
// bindless handle, the level or bias, the sample index of a bound fetch, the packed offsets, the
// depth reference and, for a bindless fetch, the sample index. The sources run: handle,
// coordinates, array index, reference, level or sample index, offsets, bias.
void EmitTex(EmitterContext& context, TextureFlags flags, TexDim dimensions, Lod lodMode, int handle, int componentMask,
             int ra, int rb, int rd, bool isMultisample, bool hasDepthCompare, bool hasOffset) {
    if (rd == RZ) {
        return;
    }
    RegisterCursor raCursor(context, ra);
    RegisterCursor rbCursor(context, rb);
    // Level zero reads no register; every other level and bias comes from Rb.
    const bool readsLod = lodMode != Lod::None && lodMode != Lod::Lz;
    // Lz counts as having a level although it reads no register: the level is then the constant 0.
    // This keeps an explicit level zero apart from a sample that leaves the choice of level to the
    // host.
    const bool hasLevel = lodMode == Lod::Lz || lodMode == Lod::Ll || lodMode == Lod::Lla;
    const bool hasBias = lodMode == Lod::Lb || lodMode == Lod::Lba;
    const bool isBindless = Common::HasFlag(flags, TextureFlags::Bindless);

    SamplerType type = InstEmit::ConvertSamplerType(dimensions);
    // The array index has to be read before the coordinates because it comes first in Ra. It is
    // kept aside and added after them.
    Operand* arrayIndex = Common::HasFlag(type, SamplerType::Array) ? raCursor.Next() : nullptr;

    TextureSources sources;
    if (isBindless) {
        // The handle is first on both sides: the first register of Rb and the first source.
        sources.Add(rbCursor.Next());
    }

    // A fetch from a 1D texture may really be a fetch from a texture buffer.
    if (type == SamplerType::Texture1D && (flags & ~TextureFlags::Bindless) == TextureFlags::IntCoords &&
        !isMultisample && !hasOffset && !hasDepthCompare && (lodMode == Lod::None || lodMode == Lod::Lz)) {
        // A bound texture's real type can be asked for by its handle. A bindless handle is not
        // known during translation, so a fetch of this shape is taken to be from a buffer.
        if (isBindless || context.GpuAccessor().QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
            type = SamplerType::TextureBuffer;
        }
    }

    // Counted after the choice of a buffer but before the widening, so a 1D texture still reads
    // one coordinate register. The offsets below use the same count, since the instruction has no
    // y offset for it either.
    const int coordCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int index = 0; index < coordCount; index++) {
        sources.Add(raCursor.Next());
    }

    const bool widened = Kind(type) == SamplerType::Texture1D;
    if (widened) {
        // The zero y must follow x directly, before the array index, or the index would be taken
        // for y.
        sources.Add(Const(0));
        type = WidenTo2D(type);
    }
    if (arrayIndex != nullptr) {
        sources.Add(arrayIndex);
    }

    // Read even where it goes unused, as in a multisample fetch with an explicit level: the read
    // moves the cursor on, so that the registers after it are matched with the right operands.
    Operand* lodValue = readsLod ? rbCursor.Next() : Const(0);
    // A bound multisample fetch keeps its sample index in the register before the offsets.
    Operand* sampleIndex = isMultisample && !isBindless ? rbCursor.Next() : nullptr;
    // The offsets stand before the reference in Rb but after it in the sources, so this read just
    // holds them back.
    Operand* packedOffset = hasOffset ? rbCursor.Next() : nullptr;
    if (hasDepthCompare) {
        // Adding the reference and setting Shadow belong together, because the flag is what gives
        // the extra source its meaning.
        sources.Add(rbCursor.Next());
        type |= SamplerType::Shadow;
    }

    // Buffers and multisample textures have a single level, so they get neither the source nor the
    // flag, even when the instruction names a level.
    if (hasLevel && !isMultisample && Kind(type) != SamplerType::TextureBuffer) {
        sources.Add(lodValue);
        flags |= TextureFlags::LodLevel;
    }

    if (hasOffset) {
        // Offsets are 4 bits wide and lie side by side: x in bits 0 to 3, y in bits 4 to 7, z in
        // bits 8 to 11.
        AddTextureOffset(context, sources, packedOffset, coordCount, 4, 4);
        if (widened) {
            sources.Add(Const(0));
        }
        flags |= TextureFlags::Offset;
    }

    // The bias comes last, after the offsets, unlike a level, which goes before them. Both use
    // lodValue, and a mode has one or the other.
    if (hasBias) {
        sources.Add(lodValue);
        flags |= TextureFlags::LodBias;
    }

    if (isMultisample) {
        // Still null for a bindless fetch, whose sample index comes after the other registers
        // taken from Rb.
        if (sampleIndex == nullptr) {
            sampleIndex = rbCursor.Next();
        }
        // The sample index sits where a level of detail would, before the offsets.
        type |= SamplerType::Multisample;
        // The position depends on type, flags and whether a handle comes first, so it is worked
        // out after Multisample and Offset are set. A bound 2D fetch with offsets has x, y, offset
        // x, offset y; the index goes in at position 2 and the offsets move up by one.
        const TextureOperandLayout layout =
            TextureOperandLayout::Of(Instruction::TextureSample, type, flags, isBindless ? 1 : 0);
        sources.Insert(static_cast<std::size_t>(layout.LevelOrSample), sampleIndex);
    }

    TextureSources destinations;
    AddDestinations(destinations, componentMask, rd);
    // The handle counts just for a bound texture; a bindless one has its own among the sources.
    EmitTextureSample(context, type, flags, isBindless ? 0 : handle, componentMask, destinations.Items(),
                      sources.Items());
}

} // namespace

namespace {

// A TEXS, TLDS or TLD4S as its target and flags describe it: the type and flags of the sample and
// its sources.
struct ScalarSample {
    // Filled by one of the three functions below and read by EmitTexs. Type, flags and sources
    // have to agree, since the flags and type decide how each source is understood. There is no
    // place for a handle, as these forms are bound.
    SamplerType Type = SamplerType::None;
    TextureFlags Flags = TextureFlags::None;
    TextureSources Sources;
};

// An array TEXS: the layer comes first from Ra, before x; y from Rb, then the reference.
void AddTexsArraySources(RegisterCursor& raCursor, RegisterCursor& rbCursor, ScalarSample& sample) {
    TextureSources& sources = sample.Sources;
    // For a depth compare at level 0, Ra holds the layer and x, Rb holds y and the reference. The
    // sources become x, y, layer, reference, 0.
    Operand* arrayIndex = raCursor.Next();
    sources.Add(raCursor.Next());
    sources.Add(rbCursor.Next());
    sources.Add(arrayIndex);
    if (Common::HasFlag(sample.Type, SamplerType::Shadow)) {
        sources.Add(rbCursor.Next());
    }
    // The constant is right because the array targets that carry LodLevel are the two level-zero
    // ones. An array target with a level of its own would need a register read here.
    if (Common::HasFlag(sample.Flags, TextureFlags::LodLevel)) {
        sources.Add(Const(0));
    }
}

// The sources of a TEXS by its target; false, with a log line, for a target it does not have.
bool AddTexsSources(EmitterContext& context, RegisterCursor& raCursor, RegisterCursor& rbCursor, ScalarSample& sample) {
    // Decoded again from the raw instruction, for the half-float form too.
    const TexsTarget target = Decoders::InstTexs(context.CurrentOp().RawOpCode).Target();
    sample.Type = InstEmit::ConvertSamplerType(target);
    sample.Flags = ConvertTextureFlags(target);
    // An unknown target converts to None. Returning false makes EmitTexs stop before it emits
    // anything, so the destination registers keep their values.
    if (sample.Type == SamplerType::None) {
        context.GpuAccessor().Log("Invalid TEXS target: " + Common::StringFormat::Dec(static_cast<int>(target)) + ".");
        return false;
    }
    // Array targets end here, so the switch below deals with the others alone and its default case
    // does not have to allow for a layer.
    if (Common::HasFlag(sample.Type, SamplerType::Array)) {
        AddTexsArraySources(raCursor, rbCursor, sample);
        return true;
    }
    TextureSources& sources = sample.Sources;
    // Each read is its own statement because it moves a cursor. Where the registers' order matches
    // the sources, reads and additions are combined; where it does not, the operands are read into
    // variables first.
    switch (target) {
    case TexsTarget::Texture1DLodZero: // 1D at level 0.
        sources.Add(raCursor.Next());
        // The first zero is the y of the widened texture, the second the level.
        sources.Add(Const(0));
        sources.Add(Const(0));
        sample.Type = WidenTo2D(sample.Type);
        break;
    case TexsTarget::Texture2D: // 2D.
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        break;
    case TexsTarget::Texture2DLodZero: // 2D at level 0.
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        sources.Add(Const(0));
        break;
    case TexsTarget::Texture2DLodZeroDepthCompare: // 2D depth compare at level 0.
    case TexsTarget::Texture3DLodZero:             // 3D at level 0.
        // The two targets share a register pattern but not a meaning: the value from Rb is the
        // reference for the depth compare and z for the 3D texture. The zero after it is the
        // level.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        sources.Add(Const(0));
        break;
    case TexsTarget::Texture2DLodLevelDepthCompare: { // 2D depth compare at a level: Rb holds the level, then the
                                                      // reference.
        Operand* x = raCursor.Next();
        Operand* y = raCursor.Next();
        Operand* level = rbCursor.Next();
        Operand* reference = rbCursor.Next();
        sources.Add(x);
        sources.Add(y);
        // The reference goes before the level, the reverse of their order in Rb.
        sources.Add(reference);
        sources.Add(level);
        break;
    }
    case TexsTarget::TextureCubeLodLevel: // Cube at a level.
        // Ra gives x and y; Rb gives z and then the level.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        sources.Add(rbCursor.Next());
        break;
    default: // Texture2DLodLevel, Texture2DDepthCompare, Texture3D, TextureCube.
        // The value from Rb is a level, a depth reference or the third coordinate, depending on
        // the target. In each case it is the third source, so one sequence serves all four.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        break;
    }
    return true;
}

// The sources of a TLDS by its target; false, with a log line, for a target it does not have.
bool AddTldsSources(EmitterContext& context, int handle, RegisterCursor& raCursor, RegisterCursor& rbCursor,
                    ScalarSample& sample) {
    const TldsTarget target = Decoders::InstTlds(context.CurrentOp().RawOpCode).Target();
    sample.Type = InstEmit::ConvertSamplerType(target);
    // A TLDS is a fetch whatever its target, so IntCoords is added here and not in the conversion
    // table.
    sample.Flags = ConvertTextureFlags(target) | TextureFlags::IntCoords;
    if (sample.Type == SamplerType::None) {
        context.GpuAccessor().Log("Invalid TLDS target: " + Common::StringFormat::Dec(static_cast<int>(target)) + ".");
        return false;
    }
    // The target cannot tell a 1D texture from a texture buffer, so the real type is asked for by
    // handle. A buffer has no levels, hence LodLevel is removed along with the change of type.
    if (target == TldsTarget::Texture1DLodZero &&
        context.GpuAccessor().QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
        sample.Type = SamplerType::TextureBuffer;
        sample.Flags &= ~TextureFlags::LodLevel;
    }
    TextureSources& sources = sample.Sources;
    switch (target) {
    case TldsTarget::Texture1DLodZero: // 1D at level 0, or a texture buffer.
        sources.Add(raCursor.Next());
        // A buffer takes x alone. A real 1D texture also gets the zero y and level 0, and becomes
        // 2D.
        if (sample.Type != SamplerType::TextureBuffer) {
            sources.Add(Const(0));
            sources.Add(Const(0));
            sample.Type = WidenTo2D(sample.Type);
        }
        break;
    case TldsTarget::Texture1DLodLevel: // 1D at a level.
        sources.Add(raCursor.Next());
        // The zero y goes between x and the level.
        sources.Add(Const(0));
        sources.Add(rbCursor.Next());
        sample.Type = WidenTo2D(sample.Type);
        break;
    case TldsTarget::Texture2DLodZero: // 2D at level 0.
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        sources.Add(Const(0));
        break;
    case TldsTarget::Texture2DLodZeroOffset: // 2D at level 0 with offsets.
        // With offsets, y comes from Ra and not from Rb as in the case above, which leaves the
        // first register of Rb for the packed offsets read after the switch.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(Const(0));
        break;
    case TldsTarget::Texture3DLodZero: // 3D at level 0.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        sources.Add(Const(0));
        break;
    case TldsTarget::Texture2DArrayLodZero: { // 2D array at level 0: the coordinates come from Rb, the layer from Ra.
        // Both cursors are read out of their usual roles here: Rb supplies x and y. The layer
        // still follows the coordinates in the sources.
        Operand* x = rbCursor.Next();
        Operand* y = rbCursor.Next();
        Operand* arrayIndex = raCursor.Next();
        sources.Add(x);
        sources.Add(y);
        sources.Add(arrayIndex);
        sources.Add(Const(0));
        break;
    }
    default: // Texture2DLodLevel, Texture2DLodZeroMultisample, Texture2DLodLevelOffset.
        // The value from Rb is a level or, for the multisample target, the sample index; the two
        // take the same place among the sources.
        sources.Add(raCursor.Next());
        sources.Add(raCursor.Next());
        sources.Add(rbCursor.Next());
        break;
    }
    // Must run after the switch, because the offsets follow whatever Rb held before them: they are
    // in its first register for the level-zero target and in its second, after the level, for the
    // other.
    if (Common::HasFlag(sample.Flags, TextureFlags::Offset)) {
        Operand* packed = rbCursor.Next();
        AddTextureOffset(context, sources, packed, SamplerTypeExtensions::get_Dimensions(sample.Type), 4, 4);
    }
    return true;
}

// A TLD4S gathers from a 2D texture: x from Ra, y from Ra or Rb, then the packed offsets and the
// reference from Rb. The reference goes in its place before the offsets.
void AddTld4sSources(EmitterContext& context, RegisterCursor& raCursor, RegisterCursor& rbCursor,
                     ScalarSample& sample) {
    // Decoded again for the fields that EmitTexs does not pass on: depth compare, offsets and the
    // gathered component.
    const Decoders::InstTld4s op(context.CurrentOp().RawOpCode);
    sample.Type = SamplerType::Texture2D;
    sample.Flags = TextureFlags::Gather;
    TextureSources& sources = sample.Sources;
    sources.Add(raCursor.Next());
    // Without offsets or reference, Rb is free to hold y. With either of them, y moves to the
    // second register of Ra and Rb starts with the extra operands.
    sources.Add(op.Dc() || op.Aoffi() ? raCursor.Next() : rbCursor.Next());
    if (op.Aoffi()) {
        Operand* packed = rbCursor.Next();
        // Gather offsets are wider than those of TEX: 6 bits each, one per byte, with x in bits 0
        // to 5 and y in bits 8 to 13.
        AddTextureOffset(context, sources, packed, 2, 8, 6);
        sample.Flags |= TextureFlags::Offset;
    }
    if (op.Dc()) {
        sample.Type |= SamplerType::Shadow;
        // Worked out after Shadow and, where present, Offset are set, as both shape the layout.
        // With offsets, the sources x, y, offset x, offset y become x, y, reference, offset x,
        // offset y; without them the reference simply goes at the end.
        const TextureOperandLayout layout =
            TextureOperandLayout::Of(Instruction::TextureSample, sample.Type, sample.Flags, 0);
        sources.Insert(static_cast<std::size_t>(layout.DepthReference), rbCursor.Next());
    } else {
        // A plain gather names the channel to gather as its last source. A depth gather returns
        // comparison results and has no channel to choose.
        sources.Add(Const(static_cast<std::int32_t>(op.TexComp())));
    }
}

// Where the components of a scalar sample go: registers rd, rd + 1, then rd2, rd2 + 1. Half-float
// results go to locals instead, which PackHalfResults packs in pairs into rd and rd2; a component
// left without one reads as 0.
struct ScalarDestinations {
    // Items lists the destinations in component order for the sample. Halves gives the same locals
    // by output: the first index picks rd or rd2, the second the first or second value packed into
    // it.
    TextureSources Items;
    Operand* Halves[2][2];
};

void AddScalarDestinations(ScalarDestinations& destinations, int count, int rd, int rd2, bool isF16) {
    // The zeros stay wherever the sample has fewer than four components, so packing does not meet
    // an unset operand.
    destinations.Halves[0][0] = Const(0);
    destinations.Halves[0][1] = Const(0);
    destinations.Halves[1][0] = Const(0);
    destinations.Halves[1][1] = Const(0);
    // Component numbers here count the components that are returned, not x to w. Three of them
    // with full-width results go to rd, rd + 1 and rd2.
    for (int index = 0; index < count; index++) {
        const int high = index >> 1;
        const int low = index & 1;
        if (isF16) {
            // The same local is put in both lists: the sample writes it through Items, and the
            // packing reads it through Halves.
            Operand* local = OperandHelper::Local();
            destinations.Halves[high][low] = local;
            destinations.Items.Add(local);
            continue;
        }
        const int base = high != 0 ? rd2 : rd;
        // The zero register is kept as it is and not counted on from, so the second component of a
        // discarded pair is discarded too.
        const int reg = base == RZ ? RZ : base + low;
        // A component written to the zero register is dropped; it still needs a place to go.
        destinations.Items.Add(reg >= RZ ? OperandHelper::Local() : Reg(reg));
    }
}

// Has to run after the sample, which sets the locals read here. With one or two components the
// second pair is still the constant zeros, and rd2 receives two packed zeros.
void PackHalfResults(EmitterContext& context, const ScalarDestinations& destinations, int rd, int rd2) {
    Operand* first = Insts::PackHalf2x16(context, destinations.Halves[0][0], destinations.Halves[0][1]);
    Insts::Copy(context, Reg(rd), first);
    Operand* second = Insts::PackHalf2x16(context, destinations.Halves[1][0], destinations.Halves[1][1]);
    Insts::Copy(context, Reg(rd2), second);
}

} // namespace

// Shared by the scalar forms: one of three functions builds the sample from the target, then the
// destinations are laid out over rd and rd2 and the sample is emitted. The type, flags and source
// order are settled before the destinations are looked at.
void InstEmit::EmitTexs(EmitterContext& context, InstEmit::TexsType texsType, int handle, int writeMask, int ra, int rb,
                        int rd, int rd2, bool isF16) {
    // There is work to do as long as one of the two is a real register; a component bound for the
    // other goes to a local.
    if (rd == RZ && rd2 == RZ) {
        return;
    }
    RegisterCursor raCursor(context, ra);
    RegisterCursor rbCursor(context, rb);
    ScalarSample sample;
    switch (texsType) {
    case InstEmit::TexsType::Texs:
        if (!AddTexsSources(context, raCursor, rbCursor, sample)) {
            return;
        }
        break;
    case InstEmit::TexsType::Tlds:
        if (!AddTldsSources(context, handle, raCursor, rbCursor, sample)) {
            return;
        }
        break;
    case InstEmit::TexsType::Tld4s:
        AddTld4sSources(context, raCursor, rbCursor, sample);
        break;
    default:
        throw Common::ArgumentException("Invalid TEXS type \"" + TexsTypeText(texsType) + "\".");
    }

    // The table's row depends on whether there is a second destination, because the same write
    // mask selects different components with one register pair than with two.
    const int row = rd2 == RZ ? 0 : 1;
    const int componentMask =
        InstEmit::TexsComponentMasks[static_cast<std::size_t>(row)][static_cast<std::size_t>(writeMask & 7)];
    // One destination for each set bit, so the list handed to the sample matches its mask in
    // length.
    const int count = std::popcount(static_cast<std::uint32_t>(componentMask));

    ScalarDestinations destinations;
    AddScalarDestinations(destinations, count, rd, rd2, isF16);
    EmitTextureSample(context, sample.Type, sample.Flags, handle, componentMask, destinations.Items.Items(),
                      sample.Sources.Items());
    // Without half-floats the sample has written the registers itself and nothing is left to do.
    if (isF16) {
        PackHalfResults(context, destinations, rd, rd2);
    }
}

namespace {

// Ra holds the array index and the coordinates. Rb holds the bindless handle, one or two registers
// of offsets and the reference. In the sources the reference goes before the offsets, and the
// gathered component, if there is one, comes last.
void EmitTld4(EmitterContext& context, TexDim dimensions, TexComp component, int handle, int componentMask, int ra,
              int rb, int rd, TexOffset offset, bool hasDepthCompare, bool isBindless) {
    if (rd == RZ) {
        return;
    }
    RegisterCursor raCursor(context, ra);
    RegisterCursor rbCursor(context, rb);

    SamplerType type = InstEmit::ConvertSamplerType(dimensions);
    TextureFlags flags = TextureFlags::Gather;
    // Read first, because the layer precedes the coordinates in Ra, and added once they are
    // complete.
    Operand* arrayIndex = Common::HasFlag(type, SamplerType::Array) ? raCursor.Next() : nullptr;

    TextureSources sources;
    if (isBindless) {
        sources.Add(rbCursor.Next());
        flags |= TextureFlags::Bindless;
    }

    // Taken before the widening, so a 1D gather reads one coordinate and one offset per texel from
    // the registers.
    const int coordCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int index = 0; index < coordCount; index++) {
        sources.Add(raCursor.Next());
    }
    const bool widened = Kind(type) == SamplerType::Texture1D;
    if (widened) {
        sources.Add(Const(0));
        type = WidenTo2D(type);
    }
    if (arrayIndex != nullptr) {
        sources.Add(arrayIndex);
    }

    const bool hasOffsets = offset == TexOffset::Aoffi || offset == TexOffset::Ptp;
    Operand* offsetRegisters[2] = {nullptr, nullptr};
    if (hasOffsets) {
        // Both offset registers must be read before the reference, which follows them in Rb,
        // though their values are used after it.
        offsetRegisters[0] = rbCursor.Next();
        if (offset == TexOffset::Ptp) {
            // Four sets of offsets do not fit in the four bytes of one register, so this mode has
            // a second.
            offsetRegisters[1] = rbCursor.Next();
        }
    }

    if (hasDepthCompare) {
        sources.Add(rbCursor.Next());
        type |= SamplerType::Shadow;
    }

    if (hasOffsets) {
        // Signed 6-bit offsets, one per byte: bytes 0 to 3 of the first register, then of the
        // second. Each texel's offset of a widened 1D texture gets a zero y right after its x.
        const int texels = offset == TexOffset::Ptp ? 4 : 1;
        for (int texel = 0; texel < texels; texel++) {
            for (int coord = 0; coord < coordCount; coord++) {
                // Counts the offsets across all texels. For a 2D gather, y of texel 2 is k = 2 * 2
                // + 1 = 5: second register, byte 1, bits 8 to 13.
                const int k = texel * coordCount + coord;
                // The mask keeps the index at 0 or 1. With three coordinates and four texels k
                // reaches 11, and 11 >> 2 is 2, which would lie outside the array; such types are
                // then turned down in EmitTextureSample.
                Operand* source = offsetRegisters[(k >> 2) & 1];
                Operand* value = Insts::BitfieldExtractS32(context, source, Const((k & 3) * 8), Const(6));
                sources.Add(value);
            }
            if (widened) {
                sources.Add(Const(0));
            }
        }
        // Exactly one of the two flags is set, as it tells how many sets of offsets the sources
        // hold.
        flags |= offset == TexOffset::Ptp ? TextureFlags::Offsets : TextureFlags::Offset;
    }

    // A comparison has no channel to select, so the sources end with the reference or the offsets.
    if (!hasDepthCompare) {
        sources.Add(Const(static_cast<std::int32_t>(component)));
    }

    TextureSources destinations;
    AddDestinations(destinations, componentMask, rd);
    EmitTextureSample(context, type, flags, handle, componentMask, destinations.Items(), sources.Items());
}

// Emits one level-of-detail query for each requested x or y component. It does not go through
// EmitTextureSample, so it has its own checks on the stage and the texture type.
void EmitTmml(EmitterContext& context, TexDim dimensions, int handle, int componentMask, int ra, int rb, int rd,
              bool isBindless) {
    if (rd == RZ) {
        return;
    }
    // The level of detail comes from the derivatives between neighbouring fragments.
    const ShaderStage stage = context.Definitions().Stage();
    if (stage != ShaderStage::Fragment) {
        // Left out with a log line; the destination registers are not written.
        InstEmit::LogLeftOut(context,
                             "the " + ToString(stage) + " stage has no derivatives to take a level of detail from");
        return;
    }
    SamplerType type = InstEmit::ConvertSamplerType(dimensions);
    // Tested before the binding is taken, so an unsupported type is not declared. The registers of
    // the mask are worked out just to clear them.
    if (!HostHasTextureType(type)) {
        TextureSources destinations;
        AddDestinations(destinations, componentMask, rd);
        LeaveOutForTextureType(context, destinations.Items());
        return;
    }
    RegisterCursor raCursor(context, ra);
    RegisterCursor rbCursor(context, rb);

    TextureSources sources;
    TextureFlags flags = TextureFlags::None;
    if (isBindless) {
        sources.Add(rbCursor.Next());
        flags = TextureFlags::Bindless;
    }

    // Ra starts with the layer, as in the sampling forms; it is added after the coordinates and
    // the zero y.
    Operand* arrayIndex = Common::HasFlag(type, SamplerType::Array) ? raCursor.Next() : nullptr;
    const int coordCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int index = 0; index < coordCount; index++) {
        sources.Add(raCursor.Next());
    }
    if (Kind(type) == SamplerType::Texture1D) {
        sources.Add(Const(0));
        type = WidenTo2D(type);
    }
    if (arrayIndex != nullptr) {
        sources.Add(arrayIndex);
    }

    // Taken once, after the widening, and shared by the queries in the loop, which pass the same
    // type and flags.
    const SetBindingPair binding = TextureBinding(context, Instruction::Lod, type, flags, handle);

    // Moves on only for components in the mask: with mask 0b0010 the y result goes to rd itself.
    int destination = rd;
    for (int component = 0; component < 4; component++) {
        if ((componentMask & (1 << component)) == 0) {
            continue;
        }
        if (destination >= RZ) {
            break;
        }
        Operand* dest = Reg(destination++);
        if (component < 2) {
            // The query's components come in the other order; the register holds a fixed-point
            // value with 8 fraction bits.
            Operand* lod = Insts::Lod(context, type, flags, binding, component ^ 1, sources.Items());
            // 0x43800000 is the bit pattern of the float 256, which is 2 to the power 8. A level
            // of 2.5 becomes 640, or 0x280 as fixed point: 2 in the upper bits and 128/256 below.
            Operand* scaled = Insts::FPMultiply(context, lod, Const(0x43800000), Instruction::FP32);
            Operand* fixedPoint = Insts::FP32ConvertToS32(context, scaled);
            Insts::Copy(context, dest, fixedPoint);
        } else {
            // The query has two components, so z and w get 0, and a comment is left in the
            // generated code. Their registers are still used up, which keeps the numbering dense.
            context.Add(IR::IrArena::New<IR::CommentNode>("Unsupported component z or w found"));
            Insts::Copy(context, dest, Const(0));
        }
    }
}

// Samples with derivatives given by the shader. Ra holds the bindless handle, the coordinates and
// one packed register with layer and offsets; Rb holds nothing but derivatives. The sources run:
// handle, coordinates, layer, derivatives for x, derivatives for y, offsets.
void EmitTxd(EmitterContext& context, TexDim dimensions, int handle, int componentMask, int ra, int rb, int rd,
             bool hasOffset, bool isBindless) {
    if (rd == RZ) {
        return;
    }
    RegisterCursor raCursor(context, ra);
    RegisterCursor rbCursor(context, rb);

    TextureFlags flags = TextureFlags::Derivatives;
    TextureSources sources;
    if (isBindless) {
        // The handle comes from Ra in this form, not from Rb as in the other sampling workers, so
        // the coordinates start one register later.
        sources.Add(raCursor.Next());
        flags |= TextureFlags::Bindless;
    }

    SamplerType type = InstEmit::ConvertSamplerType(dimensions);
    const int coordCount = SamplerTypeExtensions::get_Dimensions(type);
    for (int index = 0; index < coordCount; index++) {
        sources.Add(raCursor.Next());
    }
    const bool widened = Kind(type) == SamplerType::Texture1D;
    if (widened) {
        sources.Add(Const(0));
        type = WidenTo2D(type);
    }

    // The array index in the low half, the offsets above it.
    Operand* packed = raCursor.Next();
    if (Common::HasFlag(type, SamplerType::Array)) {
        // The mask removes the offsets that share the register. A packed value of 0x00F10003 holds
        // layer 3, x offset 1 and y offset -1.
        Operand* arrayIndex = Insts::BitwiseAnd(context, packed, Const(0xFFFF));
        sources.Add(arrayIndex);
    }

    // The derivatives come interleaved, component by component: dx.u, dy.u, dx.v, dy.v, ...
    // The sources take every dx first, then every dy.
    Operand* derivatives[2][3] = {};
    // For a 2D texture, registers Rb to Rb + 3 are read in turn, and the sources receive Rb, Rb +
    // 2, Rb + 1, Rb + 3. The array has room for three coordinates, the largest count of a 3D or
    // cube texture.
    for (int index = 0; index < coordCount; index++) {
        derivatives[0][index] = rbCursor.Next();
        derivatives[1][index] = rbCursor.Next();
    }
    for (int axis = 0; axis < 2; axis++) {
        for (int index = 0; index < coordCount; index++) {
            sources.Add(derivatives[axis][index]);
        }
        // Added once per axis, inside the loop: a widened 1D texture needs dx, 0, dy, 0, so that
        // each derivative has as many parts as the coordinates.
        if (widened) {
            sources.Add(Const(0));
        }
    }

    if (hasOffset) {
        for (int index = 0; index < coordCount; index++) {
            // Offsets start above the 16 bits of the layer: x at bit 16, y at bit 20, z at bit 24,
            // each 4 bits and signed.
            Operand* offset = Insts::BitfieldExtractS32(context, packed, Const(16 + index * 4), Const(4));
            sources.Add(offset);
        }
        if (widened) {
            sources.Add(Const(0));
        }
        flags |= TextureFlags::Offset;
    }

    TextureSources destinations;
    AddDestinations(destinations, componentMask, rd);
    EmitTextureSample(context, type, flags, handle, componentMask, destinations.Items(), sources.Items());
}

// Answers two queries: the texture's size, and its sample count through the header's type. Others
// are logged and left out, with the destination registers unchanged.
void EmitTxq(EmitterContext& context, TexQuery query, int handle, int componentMask, int ra, int rd, bool isBindless) {
    if (rd == RZ) {
        return;
    }
    if (query != TexQuery::TexHeaderDimension && query != TexQuery::TexHeaderTextureType) {
        context.GpuAccessor().Log("Invalid or unsupported query type \"" + Decoders::ToString(query) + "\".");
        return;
    }
    RegisterCursor raCursor(context, ra);

    TextureSources sources;
    if (isBindless) {
        // The handle precedes the query's other operand, both in Ra and in the sources.
        sources.Add(raCursor.Next());
    }
    sources.Add(raCursor.Next());

    SamplerType type;
    TextureFlags flags;
    if (isBindless) {
        flags = TextureFlags::Bindless;
        // The type behind a bindless handle is unknown here, so it is derived from the question. A
        // sample count implies a multisample 2D texture; a size with z in the mask, such as mask
        // 7, implies 3D, and mask 3 gives 2D.
        if (query == TexQuery::TexHeaderTextureType) {
            type = SamplerType::Texture2D | SamplerType::Multisample;
        } else {
            type = (componentMask & 4) != 0 ? SamplerType::Texture3D : SamplerType::Texture2D;
        }
    } else {
        flags = TextureFlags::None;
        // A bound texture can be looked up by its handle. This is the path on which an array of 3D
        // textures can reach the next test, since the bindless types chosen above have no Array
        // flag.
        type = context.GpuAccessor().QuerySamplerType(handle, -1);
    }
    if (!HostHasTextureType(type)) {
        // Only the registers the query writes: every component of a size, z of a sample count.
        TextureSources destinations;
        if (query == TexQuery::TexHeaderDimension) {
            AddDestinations(destinations, componentMask, rd);
        } else if ((componentMask & 4) != 0) {
            // Skips the registers that x and y would take: mask 7 clears rd + 2, mask 4 clears rd.
            AddDestinations(destinations, 4, rd + std::popcount(static_cast<std::uint32_t>(componentMask & 3)));
        }
        LeaveOutForTextureType(context, destinations.Items());
        return;
    }

    if (query == TexQuery::TexHeaderDimension) {
        const SetBindingPair binding = TextureBinding(context, Instruction::TextureQuerySize, type, flags, handle);
        int destination = rd;
        // Each component is a query of its own, with the component as its index, and the results
        // go to consecutive registers.
        for (int component = 0; component < 4; component++) {
            if ((componentMask & (1 << component)) == 0) {
                continue;
            }
            if (destination >= RZ) {
                break;
            }
            Operand* size = Insts::TextureQuerySize(context, type, flags, binding, component, sources.Items());
            Insts::Copy(context, Reg(destination++), size);
        }
        return;
    }

    const SetBindingPair binding = TextureBinding(context, Instruction::TextureQuerySamples, type, flags, handle);
    if ((componentMask & 4) == 0) {
        return;
    }
    // The sample count is component z: x and y take their registers without being written.
    int destination = rd;
    // With mask 7 the count goes to rd + 2, with mask 5 to rd + 1 and with mask 4 to rd.
    if ((componentMask & 1) != 0) {
        destination++;
    }
    if ((componentMask & 2) != 0) {
        destination++;
    }
    // Stepping over x and y can reach the zero register, in which case the result would be
    // discarded and no query is emitted.
    if (destination < RZ) {
        Operand* samples = Insts::TextureQuerySamples(context, type, flags, binding, sources.Items());
        Insts::Copy(context, Reg(destination), samples);
    }
}

} // namespace

// Sampler types and flags.

SamplerType InstEmit::ConvertSamplerType(TexDim dimensions) {
    // Gives neither Shadow nor Multisample; the workers add those from other fields of the
    // instruction.
    switch (dimensions) {
    case TexDim::_1d:
        return SamplerType::Texture1D;
    case TexDim::Array1d:
        return SamplerType::Texture1D | SamplerType::Array;
    case TexDim::_2d:
        return SamplerType::Texture2D;
    case TexDim::Array2d:
        return SamplerType::Texture2D | SamplerType::Array;
    case TexDim::_3d:
        return SamplerType::Texture3D;
    case TexDim::Array3d:
        return SamplerType::Texture3D | SamplerType::Array;
    case TexDim::Cube:
        return SamplerType::TextureCube;
    case TexDim::ArrayCube:
        return SamplerType::TextureCube | SamplerType::Array;
    }
    // Throws, whereas the conversions from TEXS and TLDS targets return None and leave it to their
    // callers to log the target and skip the instruction.
    throw Common::ArgumentException("Invalid texture dimensions \"" + Decoders::ToString(dimensions) + "\".");
}

// Covers the texture's shape and depth compare. How the level is chosen comes from
// ConvertTextureFlags, and the registers from AddTexsSources, so a new target has to be entered in
// all three places.
SamplerType InstEmit::ConvertSamplerType(TexsTarget target) {
    switch (target) {
    case TexsTarget::Texture1DLodZero:
        return SamplerType::Texture1D;
    case TexsTarget::Texture2D:
    case TexsTarget::Texture2DLodZero:
    case TexsTarget::Texture2DLodLevel:
        return SamplerType::Texture2D;
    case TexsTarget::Texture2DDepthCompare:
    case TexsTarget::Texture2DLodLevelDepthCompare:
    case TexsTarget::Texture2DLodZeroDepthCompare:
        return SamplerType::Texture2D | SamplerType::Shadow;
    case TexsTarget::Texture2DArray:
    case TexsTarget::Texture2DArrayLodZero:
        return SamplerType::Texture2D | SamplerType::Array;
    case TexsTarget::Texture2DArrayLodZeroDepthCompare:
        return SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    case TexsTarget::Texture3D:
    case TexsTarget::Texture3DLodZero:
        return SamplerType::Texture3D;
    case TexsTarget::TextureCube:
    case TexsTarget::TextureCubeLodLevel:
        return SamplerType::TextureCube;
    // None is the sign for an invalid target that AddTexsSources tests for.
    default:
        return SamplerType::None;
    }
}

SamplerType InstEmit::ConvertSamplerType(TldsTarget target) {
    switch (target) {
    case TldsTarget::Texture1DLodZero:
    case TldsTarget::Texture1DLodLevel:
        // Stays 1D here. AddTldsSources must see the 1D type first, then widens it or replaces it
        // with a buffer.
        return SamplerType::Texture1D;
    case TldsTarget::Texture2DLodZero:
    case TldsTarget::Texture2DLodZeroOffset:
    case TldsTarget::Texture2DLodLevel:
    case TldsTarget::Texture2DLodLevelOffset:
        return SamplerType::Texture2D;
    case TldsTarget::Texture2DLodZeroMultisample:
        return SamplerType::Texture2D | SamplerType::Multisample;
    case TldsTarget::Texture3DLodZero:
        return SamplerType::Texture3D;
    case TldsTarget::Texture2DArrayLodZero:
        return SamplerType::Texture2D | SamplerType::Array;
    default:
        return SamplerType::None;
    }
}

namespace {

// LodLevel is set for level-zero targets as well as for explicit levels, because both hand the
// sample a level. Each target listed here must therefore have exactly one level among the sources
// that AddTexsSources builds, and the rest must have none.
TextureFlags ConvertTextureFlags(TexsTarget target) {
    switch (target) {
    case TexsTarget::Texture1DLodZero:
    case TexsTarget::Texture2DLodZero:
    case TexsTarget::Texture2DLodLevel:
    case TexsTarget::Texture2DLodLevelDepthCompare:
    case TexsTarget::Texture2DLodZeroDepthCompare:
    case TexsTarget::Texture2DArrayLodZero:
    case TexsTarget::Texture2DArrayLodZeroDepthCompare:
    case TexsTarget::Texture3DLodZero:
    case TexsTarget::TextureCubeLodLevel:
        return TextureFlags::LodLevel;
    default:
        return TextureFlags::None;
    }
}

// The valid targets here all carry LodLevel; AddTldsSources takes it away again when a 1D target
// turns out to be a texture buffer.
TextureFlags ConvertTextureFlags(TldsTarget target) {
    switch (target) {
    case TldsTarget::Texture1DLodZero:
    case TldsTarget::Texture1DLodLevel:
    case TldsTarget::Texture2DLodZero:
    case TldsTarget::Texture2DLodLevel:
    case TldsTarget::Texture2DLodZeroMultisample:
    case TldsTarget::Texture3DLodZero:
    case TldsTarget::Texture2DArrayLodZero:
        return TextureFlags::LodLevel;
    case TldsTarget::Texture2DLodZeroOffset:
    case TldsTarget::Texture2DLodLevelOffset:
        // Offset makes AddTldsSources read one more register from Rb and unpack it after the
        // level.
        return TextureFlags::LodLevel | TextureFlags::Offset;
    default:
        return TextureFlags::None;
    }
}

} // namespace

} // namespace Shader::Instructions
