/*
 * Translates surface loads, stores, atomics and reductions into IR image operations. Each public
 * emitter decodes one encoding, describes it with a SurfaceForm and calls a shared worker, passing
 * filler for the arguments its form does not use. A worker gathers the sources in a fixed order
 * (bindless handle, coordinates, array layer, then values), settles the format and flags, asks
 * ImageBinding for the binding and emits the operation. Coordinates and values are drawn from
 * register cursors, so the order of the Next calls decides which register supplies which source.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/EnumFlags.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/Instructions/RegisterCursor.h"
#include "Graphics.Shader/Instructions/TextureSources.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Graphics.Shader/SamplerTypeExtensions.h"
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Graphics.Shader/TextureFormat.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"

#include <cstdint>

namespace Shader::Instructions {

using Decoders::CacheOpLd;
using Decoders::CacheOpSt;
using Decoders::RedOp;
using Decoders::SuatomOp;
using Decoders::SuatomSize;
using Decoders::SuDim;
using Decoders::SuRgba;
using Decoders::SuSize;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::TextureFlags;
using StructuredIr::ShaderProperties;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// The form of a surface instruction. The component forms name their components by an RGBA mask
// and take the format of the bound image; the others give an element size, and may address x in
// bytes. The bindless forms read the handle from Rc.
struct SurfaceForm {
    // When set, the component mask counts and the size is ignored; when clear, it is the other way
    // round.
    bool Components = false;
    // Looked at only for the forms with an element size, since the shift is derived from that
    // size.
    bool ByteAddress = false;
    // Puts the handle at the front of the sources, which moves x from index 0 to index 1.
    bool Bindless = false;
};

// What an image atomic does with the value it finds: SUATOM returns it, with an operation or a
// compare-and-swap; SURED drops it.
enum class AtomicKind {
    Operation,
    // The operation argument is ignored for this kind, and two values are read from the rb run
    // instead of one.
    CompareAndSwap,
    Reduction,
};

// Workers of the surface emitters; rb is the register holding the values (Rb of SUATOM, Rd of
// SURED and SUST), rc the handle register of the bindless forms.
void EmitSuatom(Translation::EmitterContext& context, Decoders::SuDim dimensions, Decoders::SuatomOp op,
                Decoders::SuatomSize size, int handle, int ra, int rb, int rc, int rd, SurfaceForm form,
                AtomicKind kind);
// A load into the zero register emits nothing. Callers pass a default for whichever of size and
// componentMask their form does not use.
void EmitSuld(Translation::EmitterContext& context, Decoders::CacheOpLd cacheOp, Decoders::SuDim dimensions,
              Decoders::SuSize size, int handle, Decoders::SuRgba componentMask, int ra, int rd, int rc,
              SurfaceForm form);
void EmitSured(Translation::EmitterContext& context, Decoders::SuDim dimensions, Decoders::RedOp op,
               Decoders::SuatomSize size, int handle, int ra, int rb, int rc, SurfaceForm form);
void EmitSust(Translation::EmitterContext& context, Decoders::CacheOpSt cacheOp, Decoders::SuDim dimensions,
              Decoders::SuSize size, int handle, Decoders::SuRgba componentMask, int ra, int rb, int rc,
              SurfaceForm form);
// None for the unnamed dimensions 6 and 7.
SamplerType ConvertSamplerType(Decoders::SuDim dimensions);
// The number of registers an element fills; sizes below 32 bits still take a whole one.
int GetComponents(Decoders::SuSize size);
// Measures the whole element and not one component: B64 gives 3, for 8 bytes, although it is moved
// as two 32-bit components.
int GetComponentSizeInBytesLog2(Decoders::SuSize size);
int GetComponentSizeInBytesLog2(Decoders::SuatomSize size);
TextureFormat GetTextureFormat(Decoders::SuSize size);
// Unknown for the sizes that take the format of the image (Sd32, Sd64).
TextureFormat GetTextureFormat(Decoders::SuatomSize size);
// The atomic kind in bits 16-19 of the flags; unknown operations add.
IR::TextureFlags GetAtomicOpFlags(Decoders::SuatomOp op);

// Besides naming the zero register, this index is the bound at which a run of destination
// registers stops.
constexpr int RZ = IR::Register::ZeroIndex;

// Bound images are looked up by handle. A bindless image gets the pair (0, 0), as its handle
// travels as the first source.
SetBindingPair ImageBinding(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                            TextureFlags flags, int handle) {
    // The flag decides here, not the form, so callers must have set Bindless in flags before they
    // ask for a binding.
    if (Common::HasFlag(flags, TextureFlags::Bindless)) {
        return SetBindingPair(0, 0);
    }
    Translation::ResourceManager* resources = context.GetResourceManager();
    if (resources == nullptr) {
        // Reached only by the bound forms; a bindless instruction has already returned and needs
        // no resource manager.
        throw Common::InvalidOperationException("Surface instructions need the translation's resource manager.");
    }
    return resources->GetTextureOrImageBinding(inst, type, format, flags, -1, handle);
}

// The handle (bindless forms), the coordinates and the array layer, common to every surface
// instruction. False, after logging, for a dimension without a sampler type: the instruction is
// then skipped.
bool AddSurfaceSources(EmitterContext& context, SuDim dimensions, bool isBindless, int rc, RegisterCursor& raCursor,
                       TextureSources& sources, SamplerType& type) {
    // The type is written through the reference before any check, so the caller's uninitialized
    // variable has a value even when this returns false.
    type = ConvertSamplerType(dimensions);
    if (type == SamplerType::None) {
        context.GpuAccessor().Log(
            "Invalid surface dimension: " + Common::StringFormat::Dec(static_cast<std::int32_t>(dimensions)) + ".");
        return false;
    }
    if (isBindless) {
        // The handle has to be added before the coordinates, because ApplyByteAddress expects x
        // right behind it.
        sources.Add(Insts::Copy(context, Reg(rc)));
    }
    const int coordCount = SamplerTypeExtensions::get_Dimensions(type);
    // The coordinates come first from the Ra run; the array layer, if there is one, is read after
    // them.
    for (int index = 0; index < coordCount; index++) {
        sources.Add(raCursor.Next());
    }
    // A one-dimensional surface is addressed as a two-dimensional one of height 1.
    if ((type & SamplerType::Mask) == SamplerType::Texture1D) {
        // The constant uses up no register, so for a 1D array the layer is still the next one
        // after x and the sources become x, 0, layer.
        sources.Add(Const(0));
        // Only the base type is replaced; the Array flag survives for the test below. The change
        // reaches the caller, so the binding and the image operation both use the two-dimensional
        // type that fits the added coordinate.
        type = (type & ~SamplerType::Mask) | SamplerType::Texture2D;
    }
    if (Common::HasFlag(type, SamplerType::Array)) {
        sources.Add(raCursor.Next());
    }
    return true;
}

// Turns the byte offset in x into an element index.
void ApplyByteAddress(EmitterContext& context, TextureSources& sources, bool isBindless, int sizeLog2) {
    // Holds because AddSurfaceSources adds nothing but the handle ahead of x, so it must have run
    // before this.
    const std::size_t xIndex = isBindless ? 1 : 0;
    // With 4-byte elements sizeLog2 is 2, so offset 12 becomes element 3, and offset 13 does too
    // because the low bits drop out. The signed shift keeps a negative offset negative: -4 becomes
    // -1 and not a large positive index.
    sources[xIndex] = Insts::ShiftRightS32(context, sources[xIndex], Const(sizeLog2));
}

// Hosts carry out image atomics on 32-bit integer formats only. An operation that works on the
// bits alone (exchange, compare-and-swap, and, or, xor) gives the same bits on the integer view
// of a 32-bit float format; arithmetic on floats and every 64-bit atomic have no such view and are
// left out. False, after logging, when the atomic is left out.
bool TakeAtomicFormat(EmitterContext& context, TextureFormat& format, TextureFlags flags) {
    // Unknown is a bindless handle's format, settled to an integer one once the handle is found.
    if (format == TextureFormat::R32Uint || format == TextureFormat::R32Sint || format == TextureFormat::Unknown) {
        return true;
    }
    // The operation kind is a field of several bits inside the flags, so it is cut out and
    // compared as a whole rather than tested bit by bit.
    const TextureFlags op = flags & TextureFlags::AtomicMask;
    const bool onBits = op == TextureFlags::CAS || op == TextureFlags::Swap || op == TextureFlags::BitwiseAnd ||
                        op == TextureFlags::BitwiseOr || op == TextureFlags::BitwiseXor;
    const bool float32 = format == TextureFormat::R32Float || format == TextureFormat::R16G16Float;
    // For example, Swap on R32Float goes on as Swap on R32Uint, whereas Add on R32Float falls
    // through and is left out.
    if (float32 && onBits) {
        context.GpuAccessor().Log("Image atomic at 0x" + Common::StringFormat::Hex(context.CurrentOp().Address, 4) +
                                  " on format " + ToString(format) + " works on the bits through the R32Uint view.");
        // The caller's format changes as well, so the binding it asks for next is for the integer
        // view.
        format = TextureFormat::R32Uint;
        return true;
    }
    // This also takes every operation on R32G32Uint, the format of the U64 and S64 sizes, even the
    // purely bitwise ones.
    InstEmit::LogLeftOut(context, "no host carries out this image atomic on format " + ToString(format));
    return false;
}

// Shared by SUATOM and SURED. If the dimension is invalid or the format is refused, no atomic is
// emitted and rd keeps its old value.
void EmitImageAtomic(EmitterContext& context, SuDim dimensions, SuatomOp op, SuatomSize size, int handle, int ra,
                     int rb, int rc, int rd, SurfaceForm form, AtomicKind kind) {
    const bool isBindless = form.Bindless;
    const bool compareAndSwap = kind == AtomicKind::CompareAndSwap;
    RegisterCursor raCursor(context, ra);
    TextureSources sources;
    SamplerType type;
    if (!AddSurfaceSources(context, dimensions, isBindless, rc, raCursor, sources, type)) {
        return;
    }
    if (form.ByteAddress) {
        ApplyByteAddress(context, sources, isBindless, GetComponentSizeInBytesLog2(size));
    }

    // For a compare-and-swap op is only a filler value, so the kind has to be checked first.
    TextureFlags flags = compareAndSwap ? TextureFlags::CAS : GetAtomicOpFlags(op);
    TextureFormat format = GetTextureFormat(size);
    // The 32-bit forms, whether they name their type (U32, S32) or not (Sd32, Sd64), take the
    // host's format.
    const bool word =
        size == SuatomSize::U32 || size == SuatomSize::S32 || size == SuatomSize::Sd32 || size == SuatomSize::Sd64;
    // The lookup goes by handle, which a bindless form does not have; there the format from the
    // table stands, Unknown for Sd32 and Sd64.
    if (word && !isBindless) {
        format = ShaderProperties::GetTextureFormatAtomic(context.GpuAccessor(), handle, -1, format, flags);
    }

    // Has to follow the lookup above, since that may change the format, and to precede
    // ImageBinding, so that no binding is requested for an atomic that is then dropped.
    if (!TakeAtomicFormat(context, format, flags)) {
        return;
    }

    RegisterCursor rbCursor(context, rb);
    // A compare-and-swap takes two values from the rb run, this one and the one that every kind
    // adds next.
    if (compareAndSwap) {
        sources.Add(rbCursor.Next());
    }
    sources.Add(rbCursor.Next());

    // Must come before ImageBinding, which would otherwise look up handle 0 as if it were a bound
    // image.
    if (isBindless) {
        flags |= TextureFlags::Bindless;
    }
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageAtomic, type, format, flags, handle);
    Operand* result = Insts::ImageAtomic(context, type, format, flags, binding, sources.Items());
    // A reduction has no destination register; EmitSured passes RZ, and no copy is made.
    if (kind != AtomicKind::Reduction) {
        Insts::Copy(context, Reg(rd), result);
    }
}

} // namespace

// Bound form: TidB is the handle, and the 0 given for rc is not read because Bindless is clear.
void Suatom(EmitterContext& context) {
    Decoders::InstSuatom op = context.GetOp<Decoders::InstSuatom>();
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), op.TidB(), op.Ra(), op.Rb(), 0, op.Rd(),
               SurfaceForm{.ByteAddress = op.BA()}, AtomicKind::Operation);
}

// Bindless form: the handle comes from Rc at run time, so the handle argument is 0 and goes
// unused.
void SuatomB(EmitterContext& context) {
    Decoders::InstSuatomB op = context.GetOp<Decoders::InstSuatomB>();
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), 0, op.Ra(), op.Rb(), op.Rc(), op.Rd(),
               SurfaceForm{.ByteAddress = op.BA(), .Bindless = true}, AtomicKind::Operation);
}

// Passes the same set of fields as SuatomB, decoded from a different encoding.
void SuatomB2(EmitterContext& context) {
    Decoders::InstSuatomB2 op = context.GetOp<Decoders::InstSuatomB2>();
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), 0, op.Ra(), op.Rb(), op.Rc(), op.Rd(),
               SurfaceForm{.ByteAddress = op.BA(), .Bindless = true}, AtomicKind::Operation);
}

// The encoding supplies no operation; SuatomOp{} only fills the parameter, and the kind selects
// the CAS flag.
void SuatomCas(EmitterContext& context) {
    Decoders::InstSuatomCas op = context.GetOp<Decoders::InstSuatomCas>();
    EmitSuatom(context, op.Dim(), SuatomOp{}, op.Size(), op.TidB(), op.Ra(), op.Rb(), 0, op.Rd(),
               SurfaceForm{.ByteAddress = op.BA()}, AtomicKind::CompareAndSwap);
}

void SuatomCasB(EmitterContext& context) {
    Decoders::InstSuatomCasB op = context.GetOp<Decoders::InstSuatomCasB>();
    EmitSuatom(context, op.Dim(), SuatomOp{}, op.Size(), 0, op.Ra(), op.Rb(), op.Rc(), op.Rd(),
               SurfaceForm{.ByteAddress = op.BA(), .Bindless = true}, AtomicKind::CompareAndSwap);
}

// Loads one element of a given size. The empty component mask is ignored because Components is
// clear.
void SuldD(EmitterContext& context) {
    Decoders::InstSuldD op = context.GetOp<Decoders::InstSuldD>();
    EmitSuld(context, op.CacheOp(), op.Dim(), op.Size(), op.TidB(), SuRgba{}, op.Ra(), op.Rd(), 0,
             SurfaceForm{.ByteAddress = op.BA()});
}

void SuldDB(EmitterContext& context) {
    Decoders::InstSuldDB op = context.GetOp<Decoders::InstSuldDB>();
    EmitSuld(context, op.CacheOp(), op.Dim(), op.Size(), 0, SuRgba{}, op.Ra(), op.Rd(), op.Rc(),
             SurfaceForm{.ByteAddress = op.BA(), .Bindless = true});
}

// Loads the components named by the mask in the format of the bound image; SuSize{} is a filler.
void Suld(EmitterContext& context) {
    Decoders::InstSuld op = context.GetOp<Decoders::InstSuld>();
    EmitSuld(context, op.CacheOp(), op.Dim(), SuSize{}, op.TidB(), op.Rgba(), op.Ra(), op.Rd(), 0,
             SurfaceForm{.Components = true});
}

// Here the format stays Unknown, since the image behind the handle is not known during
// translation.
void SuldB(EmitterContext& context) {
    Decoders::InstSuldB op = context.GetOp<Decoders::InstSuldB>();
    EmitSuld(context, op.CacheOp(), op.Dim(), SuSize{}, 0, op.Rgba(), op.Ra(), op.Rd(), op.Rc(),
             SurfaceForm{.Components = true, .Bindless = true});
}

// The field called Rd holds the operand of the reduction: it is read as rb and not written.
void Sured(EmitterContext& context) {
    Decoders::InstSured op = context.GetOp<Decoders::InstSured>();
    EmitSured(context, op.Dim(), op.RedOp(), op.Size(), op.TidB(), op.Ra(), op.Rd(), 0,
              SurfaceForm{.ByteAddress = op.BA()});
}

void SuredB(EmitterContext& context) {
    Decoders::InstSuredB op = context.GetOp<Decoders::InstSuredB>();
    EmitSured(context, op.Dim(), op.RedOp(), op.Size(), 0, op.Ra(), op.Rd(), op.Rc(),
              SurfaceForm{.ByteAddress = op.BA(), .Bindless = true});
}

// Rd is a source here as well, the first register of the element to store.
void SustD(EmitterContext& context) {
    Decoders::InstSustD op = context.GetOp<Decoders::InstSustD>();
    EmitSust(context, op.CacheOp(), op.Dim(), op.Size(), op.TidB(), SuRgba{}, op.Ra(), op.Rd(), 0,
             SurfaceForm{.ByteAddress = op.BA()});
}

void SustDB(EmitterContext& context) {
    Decoders::InstSustDB op = context.GetOp<Decoders::InstSustDB>();
    EmitSust(context, op.CacheOp(), op.Dim(), op.Size(), 0, SuRgba{}, op.Ra(), op.Rd(), op.Rc(),
             SurfaceForm{.ByteAddress = op.BA(), .Bindless = true});
}

// The mask selects which components are taken from the registers starting at Rd.
void Sust(EmitterContext& context) {
    Decoders::InstSust op = context.GetOp<Decoders::InstSust>();
    EmitSust(context, op.CacheOp(), op.Dim(), SuSize{}, op.TidB(), op.Rgba(), op.Ra(), op.Rd(), 0,
             SurfaceForm{.Components = true});
}

void SustB(EmitterContext& context) {
    Decoders::InstSustB op = context.GetOp<Decoders::InstSustB>();
    EmitSust(context, op.CacheOp(), op.Dim(), SuSize{}, 0, op.Rgba(), op.Ra(), op.Rd(), op.Rc(),
             SurfaceForm{.Components = true, .Bindless = true});
}

// Workers.

namespace {

void EmitSuatom(EmitterContext& context, SuDim dimensions, SuatomOp op, SuatomSize size, int handle, int ra, int rb,
                int rc, int rd, SurfaceForm form, AtomicKind kind) {
    EmitImageAtomic(context, dimensions, op, size, handle, ra, rb, rc, rd, form, kind);
}

void EmitSured(EmitterContext& context, SuDim dimensions, RedOp op, SuatomSize size, int handle, int ra, int rb, int rc,
               SurfaceForm form) {
    // The operations of SURED carry the numbers of those of SUATOM.
    EmitImageAtomic(context, dimensions, static_cast<SuatomOp>(static_cast<std::int32_t>(op)), size, handle, ra, rb, rc,
                    RZ, form, AtomicKind::Reduction);
}

// Splits into two paths after the sources are gathered: component loads return from their own
// block, and the code after it deals with sized loads only.
void EmitSuld(EmitterContext& context, CacheOpLd cacheOp, SuDim dimensions, SuSize size, int handle,
              SuRgba componentMask, int ra, int rd, int rc, SurfaceForm form) {
    // Nothing could observe the loaded value, so not even the sources are emitted.
    if (rd == RZ) {
        return;
    }
    const bool isBindless = form.Bindless;
    RegisterCursor raCursor(context, ra);
    TextureSources sources;
    SamplerType type;
    if (!AddSurfaceSources(context, dimensions, isBindless, rc, raCursor, sources, type)) {
        return;
    }

    TextureFlags flags = isBindless ? TextureFlags::Bindless : TextureFlags::None;
    // Any other cache operation leaves the flags as they are.
    if (cacheOp == CacheOpLd::Cg) {
        flags |= TextureFlags::Coherent;
    }

    TextureSources destinations;
    if (form.Components) {
        // A load of no component has nothing to do, and no code generator can narrow a result
        // to nothing.
        const int mask = static_cast<int>(componentMask) & 0xF;
        if (mask == 0) {
            return;
        }
        int destination = rd;
        // Destinations are packed: a mask of R and A (binary 1001) with rd 4 loads R into register
        // 4 and A into register 5. The run ends before RZ, so starting at RZ - 1 only the first
        // selected component gets a register.
        for (int component = 0; component < 4 && destination < RZ; component++) {
            if ((mask & (1 << component)) != 0) {
                destinations.Add(Reg(destination++));
            }
        }
        // A bound image supplies its own format here, as these forms give no element size to
        // derive one from.
        const TextureFormat format = isBindless
                                         ? TextureFormat::Unknown
                                         : ShaderProperties::GetTextureFormat(context.GpuAccessor(), handle, -1, flags);
        const SetBindingPair binding = ImageBinding(context, Instruction::ImageLoad, type, format, flags, handle);
        Insts::ImageLoad(context, type, format, flags, binding, mask, destinations.Items(), sources.Items());
        return;
    }

    if (form.ByteAddress) {
        ApplyByteAddress(context, sources, isBindless, GetComponentSizeInBytesLog2(size));
    }
    const int components = GetComponents(size);
    // Stops short of RZ as above, so a wide element near the end of the register file gets fewer
    // destinations than components.
    for (int index = 0; index < components && rd + index < RZ; index++) {
        destinations.Add(Reg(rd + index));
    }
    const TextureFormat format = GetTextureFormat(size);
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageLoad, type, format, flags, handle);
    // The mask covers the components from R upward: 1 gives binary 1, 2 gives 11 and 4 gives 1111.
    Insts::ImageLoad(context, type, format, flags, binding, (1 << components) - 1, destinations.Items(),
                     sources.Items());

    // Small elements arrive in the low bits; widen them as their signedness says.
    Operand* widened = nullptr;
    // Runs after the load because it reads rd back. A loaded byte 0xF0 becomes 0x000000F0 for U8
    // and 0xFFFFFFF0 for S8; elements of 32 bits and more already fill their registers and return.
    switch (size) {
    case SuSize::U8:
        widened = InstEmitHelper::ZeroExtendTo32(context, Reg(rd), 8);
        break;
    case SuSize::S8:
        widened = Insts::BitfieldExtractS32(context, Reg(rd), Const(0), Const(8));
        break;
    case SuSize::U16:
        widened = InstEmitHelper::ZeroExtendTo32(context, Reg(rd), 16);
        break;
    case SuSize::S16:
        widened = Insts::BitfieldExtractS32(context, Reg(rd), Const(0), Const(16));
        break;
    default:
        return;
    }
    Insts::Copy(context, Reg(rd), widened);
}

// The values to store go behind the coordinates and the layer in the same source list, so they can
// be added only after AddSurfaceSources.
void EmitSust(EmitterContext& context, CacheOpSt cacheOp, SuDim dimensions, SuSize size, int handle,
              SuRgba componentMask, int ra, int rb, int rc, SurfaceForm form) {
    const bool isBindless = form.Bindless;
    RegisterCursor raCursor(context, ra);
    TextureSources sources;
    SamplerType type;
    if (!AddSurfaceSources(context, dimensions, isBindless, rc, raCursor, sources, type)) {
        return;
    }
    TextureFlags flags = isBindless ? TextureFlags::Bindless : TextureFlags::None;

    RegisterCursor rbCursor(context, rb);
    TextureFormat format;
    if (form.Components) {
        // The values are packed: a mask of R and A stores rb as R and rb + 1 as A.
        const int mask = static_cast<int>(componentMask) & 0xF;
        // The cursor advances only for a selected component, which is what keeps the values
        // packed.
        for (int component = 0; component < 4; component++) {
            if ((mask & (1 << component)) != 0) {
                sources.Add(rbCursor.Next());
            }
        }
        format = isBindless ? TextureFormat::Unknown
                            : ShaderProperties::GetTextureFormat(context.GpuAccessor(), handle, -1, flags);
    } else {
        if (form.ByteAddress) {
            ApplyByteAddress(context, sources, isBindless, GetComponentSizeInBytesLog2(size));
        }
        // B64 reads two registers and the 128-bit sizes four; a byte or halfword still takes one
        // whole register.
        const int components = GetComponents(size);
        for (int index = 0; index < components; index++) {
            sources.Add(rbCursor.Next());
        }
        format = GetTextureFormat(size);
    }

    // The flag has to be in place before the binding and the store, which both receive the flags.
    if (cacheOp == CacheOpSt::Cg) {
        flags |= TextureFlags::Coherent;
    }
    const SetBindingPair binding = ImageBinding(context, Instruction::ImageStore, type, format, flags, handle);
    Insts::ImageStore(context, type, format, flags, binding, sources.Items());
}

} // namespace

// Tables.

namespace {

// The 1D types are returned as they are; AddSurfaceSources widens them to 2D after counting their
// coordinates. None makes it log the dimension and skip the instruction.
SamplerType ConvertSamplerType(SuDim dimensions) {
    switch (dimensions) {
    case SuDim::_1d:
        return SamplerType::Texture1D;
    case SuDim::Buffer1d:
        return SamplerType::TextureBuffer;
    case SuDim::Array1d:
        return SamplerType::Texture1D | SamplerType::Array;
    case SuDim::_2d:
        return SamplerType::Texture2D;
    case SuDim::Array2d:
        return SamplerType::Texture2D | SamplerType::Array;
    case SuDim::_3d:
        return SamplerType::Texture3D;
    default:
        return SamplerType::None;
    }
}

// The default covers the 8-bit and 16-bit sizes as well as B32.
int GetComponents(SuSize size) {
    switch (size) {
    case SuSize::B64:
        return 2;
    case SuSize::B128:
    case SuSize::UB128:
        return 4;
    default:
        return 1;
    }
}

// The default stands for the 128-bit sizes, B128 and UB128: 16 bytes, hence 4. A new smaller size
// would need its own case, or its byte offsets would be shifted too far.
int GetComponentSizeInBytesLog2(SuSize size) {
    switch (size) {
    case SuSize::U8:
    case SuSize::S8:
        return 0;
    case SuSize::U16:
    case SuSize::S16:
        return 1;
    case SuSize::B32:
        return 2;
    case SuSize::B64:
        return 3;
    default:
        return 4;
    }
}

// F16x2FtzRn falls under the default because its two 16-bit halves share one 4-byte word.
int GetComponentSizeInBytesLog2(SuatomSize size) {
    switch (size) {
    case SuatomSize::U64:
    case SuatomSize::S64:
    case SuatomSize::Sd64:
        return 3;
    default:
        return 2;
    }
}

// Sized accesses use integer formats throughout, so the bits move between image and registers
// without a float conversion.
TextureFormat GetTextureFormat(SuSize size) {
    switch (size) {
    case SuSize::U8:
        return TextureFormat::R8Uint;
    case SuSize::S8:
        return TextureFormat::R8Sint;
    case SuSize::U16:
        return TextureFormat::R16Uint;
    case SuSize::S16:
        return TextureFormat::R16Sint;
    case SuSize::B32:
        return TextureFormat::R32Uint;
    case SuSize::B64:
        return TextureFormat::R32G32Uint;
    default:
        return TextureFormat::R32G32B32A32Uint;
    }
}

TextureFormat GetTextureFormat(SuatomSize size) {
    switch (size) {
    case SuatomSize::U32:
        return TextureFormat::R32Uint;
    case SuatomSize::S32:
        return TextureFormat::R32Sint;
    // A 64-bit value is described as two 32-bit words, signed or not; TakeAtomicFormat then leaves
    // the atomic out.
    case SuatomSize::U64:
    case SuatomSize::S64:
        return TextureFormat::R32G32Uint;
    case SuatomSize::F32FtzRn:
        return TextureFormat::R32Float;
    case SuatomSize::F16x2FtzRn:
        return TextureFormat::R16G16Float;
    default:
        return TextureFormat::Unknown;
    }
}

// Returns the operation kind and nothing else, so the caller can add Bindless to it without
// disturbing the choice.
TextureFlags GetAtomicOpFlags(SuatomOp op) {
    switch (op) {
    case SuatomOp::Min:
        return TextureFlags::Minimum;
    case SuatomOp::Max:
        return TextureFlags::Maximum;
    case SuatomOp::Inc:
        return TextureFlags::Increment;
    case SuatomOp::Dec:
        return TextureFlags::Decrement;
    case SuatomOp::And:
        return TextureFlags::BitwiseAnd;
    case SuatomOp::Or:
        return TextureFlags::BitwiseOr;
    case SuatomOp::Xor:
        return TextureFlags::BitwiseXor;
    case SuatomOp::Exch:
        return TextureFlags::Swap;
    default:
        return TextureFlags::Add;
    }
}

} // namespace

} // namespace Shader::Instructions
