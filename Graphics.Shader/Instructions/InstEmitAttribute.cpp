#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/AttributeOffsets.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/Translation/AttributeMap.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace Shader::Instructions {

using Decoders::AttributeOffsets;
using IR::Instruction;
using IR::IoVariable;
using IR::Operand;
using IR::OperandHelper;
using IR::StorageKind;
using Translation::AttributeMap;
using Translation::EmitterContext;
using Translation::ShaderDefinitions;
using Insts = Translation::EmitterContextInsts;

namespace {

// Workers of the attribute emitters.
// Moves a colour, fog or texture coordinate offset to a free user attribute; other offsets
// are returned unchanged.
std::int32_t FixedFuncToUserAttribute(Translation::EmitterContext& context, std::int32_t attr, bool isOutput);
std::int32_t FixedFuncToUserAttribute(Translation::EmitterContext& context, std::int32_t attr, std::int32_t baseAttr,
                                      std::int32_t baseIndex, bool isOutput);
// The input value for IPA; true when it came from a fixed-function attribute.
bool TryFixedFuncToUserAttributeIpa(Translation::EmitterContext& context, std::int32_t attr,
                                    IR::Operand*& selectedAttr);
// Instance and vertex ids as Vulkan numbers them; false for other offsets and hosts.
bool TryConvertIdToIndexForVulkan(Translation::EmitterContext& context, std::int32_t attr, IR::Operand*& value);
// stream: the vertex stream operand, a constant or a value known at run time.
void EmitOut(Translation::EmitterContext& context, bool emit, bool cut, IR::Operand* stream);

constexpr int RegisterZero = 255;

// Fixed-function attributes take the user attributes left free, but only the first 16.
constexpr std::int32_t FixedFuncUserAttributeCount = 16;

Decoders::DecodedProgram& RequireProgram(EmitterContext& context) {
    Decoders::DecodedProgram* program = context.Program();
    if (program == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no translation.");
    }
    return *program;
}

bool IsUserAttribute(std::int32_t attr) {
    return attr >= AttributeOffsets::UserBase && attr < AttributeOffsets::UserEnd;
}

// An indexed access: the register holds a user attribute byte offset, to which component i of a
// vector access adds 4 bytes. Returns the location and the component.
std::array<Operand*, 2> GetIndexedLocation(EmitterContext& context, Operand* userOffset, std::int32_t i) {
    Operand* offset = userOffset;
    if (i != 0) {
        offset = Insts::IAdd(context, userOffset, Const(i * 4));
    }
    Operand* location = Insts::ShiftRightU32(context, offset, Const(4));
    Operand* words = Insts::ShiftRightU32(context, offset, Const(2));
    Operand* component = Insts::BitwiseAnd(context, words, Const(3));
    return {location, component};
}

// Orders an access of the per-vertex outputs of a tessellation control program after the
// accesses before it that another invocation of the patch may see: a read of another invocation's
// outputs after the writes before it, a write after the reads of other invocations before it.
// The hardware runs the patch's invocations together and needs no barrier for that; the one added
// here is marked so that the code generators keep it only where every invocation reaches it.
void OrderSharedOutputAccess(EmitterContext& context, bool isWrite) {
    EmitterContext::SharedOutputAccess& access = context.SharedOutputs();
    if (isWrite ? access.OthersRead : access.Written) {
        auto* barrier =
            IR::IrArena::New<IR::Operation>(Instruction::Barrier, nullptr, std::initializer_list<Operand*>{});
        barrier->SetIndex(IR::InstructionExtensions::SharedOutputBarrierIndex);
        context.Add(barrier);
        access = {false, false};
    }
    (isWrite ? access.Written : access.OthersRead) = true;
}

// The invocation whose outputs a control program's output load reads: the vertex register holds
// that invocation's lane, and the patch's invocations take consecutive lanes from the lane of
// invocation 0 (this lane minus this invocation id), as the program read them.
Operand* ControlOutputVertex(EmitterContext& context, std::int32_t vertexRegister) {
    Operand* lane = InstEmit::LoadLaneId(context);
    Operand* invocation = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
    Operand* firstLane = Insts::ISubtract(context, lane, invocation);
    return Insts::ISubtract(context, Reg(vertexRegister), firstLane);
}

// Where IPA evaluates its attribute (bits 52-53).
enum class IpaSampleMode { Default = 0, Centroid = 1, Offset = 2 };

IpaSampleMode SampleModeOf(const Decoders::InstIpa& op) {
    return static_cast<IpaSampleMode>((op.RawOpCode >> 52) & 3);
}

// What PIXLD reads (bits 31-33).
enum class PixldMode { Count = 0, CovMask = 1, Covered = 2, Offset = 3, CentroidOffset = 4, MyIndex = 5 };

PixldMode PixldModeOf(const Decoders::InstPixld& op) {
    return static_cast<PixldMode>((op.RawOpCode >> 31) & 7);
}

// A pixel offset register holds x in its low and y in its high 16 bits, each signed fixed point
// with 12 fraction bits.
constexpr float OffsetFractionScale = 4096.0f;

std::array<Operand*, 2> DecodePixelOffset(EmitterContext& context, Operand* packed) {
    Operand* xFixed = Insts::BitfieldExtractS32(context, packed, Const(0), Const(16));
    Operand* yFixed = Insts::ShiftRightS32(context, packed, Const(16));
    Operand* xFloat = Insts::IConvertS32ToFP32(context, xFixed);
    Operand* yFloat = Insts::IConvertS32ToFP32(context, yFixed);
    Operand* scale = OperandHelper::ConstantFloat(1.0f / OffsetFractionScale);
    Operand* x = Insts::FPMultiply(context, xFloat, scale, Instruction::FP32);
    Operand* y = Insts::FPMultiply(context, yFloat, scale, Instruction::FP32);
    return {x, y};
}

Operand* EncodePixelOffsetComponent(EmitterContext& context, Operand* position) {
    Operand* centred = Insts::FPSubtract(context, position, OperandHelper::ConstantFloat(0.5f), Instruction::FP32);
    Operand* scaled =
        Insts::FPMultiply(context, centred, OperandHelper::ConstantFloat(OffsetFractionScale), Instruction::FP32);
    return Insts::FP32ConvertToS32(context, scaled);
}

// User attributes, and the fixed-function ones that fragment programs read from user attributes.
bool ReadsUserAttribute(std::int32_t attr) {
    return IsUserAttribute(attr) ||
           (attr >= AttributeOffsets::FrontColorBase && attr < AttributeOffsets::BackColorBase) ||
           attr == AttributeOffsets::FogCoord ||
           (attr >= AttributeOffsets::TexCoordBase && attr < AttributeOffsets::TexCoordEnd);
}

// The load of a user input at a constant location that produced value, or null.
IR::Operation* UserInputLoad(Operand* value, const ShaderDefinitions& definitions) {
    IR::Operation* load = value != nullptr && value->AsgOp() != nullptr ? value->AsgOp()->AsOperation() : nullptr;
    if (load == nullptr || load->Inst() != Instruction::Load || load->StorageKind() != StorageKind::Input ||
        load->SourcesCount() != 3 || load->GetSource(0)->Type() != IR::OperandType::Constant ||
        load->GetSource(0)->Value() != static_cast<std::int32_t>(IoVariable::UserDefined) ||
        load->GetSource(1)->Type() != IR::OperandType::Constant) {
        return nullptr;
    }
    const std::int32_t location = load->GetSource(1)->Value();
    if (location < 0 || static_cast<std::size_t>(location) >= definitions.ImapTypes().size()) {
        return nullptr;
    }
    return load;
}

Translation::PixelImap ImapOf(const IR::Operation& load, const ShaderDefinitions& definitions) {
    return definitions.ImapTypes()[static_cast<std::size_t>(load.GetSource(1)->Value())].GetFirstUsedType();
}

// Turns the load that produced value into a read at the centroid or at the offset, when it is a
// load of a user input that is interpolated at all. Returns false when it is not.
bool InterpolateLoad(Operand* value, IpaSampleMode mode, const std::array<Operand*, 2>& offset,
                     const ShaderDefinitions& definitions) {
    IR::Operation* load = UserInputLoad(value, definitions);
    if (load == nullptr) {
        return false;
    }
    // An input the header gives no interpolation is declared smooth, like a perspective one.
    if (ImapOf(*load, definitions) == Translation::PixelImap::Flat) {
        return false;
    }
    if (mode == IpaSampleMode::Centroid) {
        load->SetInst(Instruction::InterpolateAtCentroid);
    } else {
        load->SetInst(Instruction::InterpolateAtOffset);
        load->AppendSources(IR::Operation::Operands(offset.data(), offset.size()));
    }
    return true;
}

// The value of an attribute plane at an offset from the pixel centre, from its value at the centre
// and its slopes across the quad. A perspective attribute's plane is its value over w, and w's
// plane is 1 / w: both are linear in the screen, so this is exact where the hardware evaluates the
// plane at the offset. Hosts are not trusted to read a perspective input at an offset themselves:
// some divide by the w of the centre rather than of the offset.
Operand* PlaneAtOffset(EmitterContext& context, Operand* centre, const std::array<Operand*, 2>& offset) {
    Operand* slopeX = Insts::FPDdx(context, centre);
    Operand* slopeY = Insts::FPDdy(context, centre);
    Operand* stepX = Insts::FPMultiply(context, slopeX, offset[0], Instruction::FP32);
    Operand* stepY = Insts::FPMultiply(context, slopeY, offset[1], Instruction::FP32);
    Operand* alongX = Insts::FPAdd(context, centre, stepX, Instruction::FP32);
    return Insts::FPAdd(context, alongX, stepY, Instruction::FP32);
}

void EmitOutForm(EmitterContext& context, Decoders::OutType type, Operand* stream) {
    const auto bits = static_cast<std::int32_t>(type);
    EmitOut(context, (bits & 1) != 0, (bits & 2) != 0, stream);
}

// The 20-bit immediate of OUT's immediate form (bits 20-38, sign in bit 56), which names the stream.
std::int32_t OutImmediate(const Decoders::InstOutI& op) {
    return static_cast<std::int32_t>(((op.RawOpCode >> 20) & 0x7FFFF) | (((op.RawOpCode >> 56) & 1) << 19));
}

} // namespace

void Al2p(EmitterContext& context) {
    Decoders::InstAl2p op = context.GetOp<Decoders::InstAl2p>();
    Operand* address = Insts::IAdd(context, Reg(op.Ra()), Const(op.Imm11()));
    Insts::Copy(context, Reg(op.Rd()), address);
}

void Ald(EmitterContext& context) {
    Decoders::InstAld op = context.GetOp<Decoders::InstAld>();
    const ShaderDefinitions& definitions = context.Definitions();
    const ShaderStage stage = definitions.Stage();
    if (stage == ShaderStage::Compute) {
        InstEmit::LogLeftOut(context, "compute programs have no attributes");
        return;
    }

    const std::int32_t attr = op.Offset();
    const bool perPatch = op.Patch();
    const bool outputFlag = op.O();
    const std::int32_t count = op.Size() + 1;
    const bool indexed = !perPatch && attr == 0 && op.Ra() != RegisterZero;

    Operand* primVertex = nullptr;
    if (AttributeMap::HasPrimitiveVertex(stage, outputFlag) && !perPatch &&
        (indexed || InstEmit::HasPrimitiveVertex(attr))) {
        primVertex = Insts::Copy(context, Reg(op.Rc()));
    }

    // A control program may read the outputs of any invocation of its patch.
    if (outputFlag && !perPatch && stage == ShaderStage::TessellationControl && op.Rc() != RegisterZero) {
        OrderSharedOutputAccess(context, false);
        primVertex = ControlOutputVertex(context, op.Rc());
    }

    if (indexed && outputFlag && stage == ShaderStage::Fragment) {
        // A fragment program's outputs are its colour registers, not attributes to read back.
        InstEmit::LogLeftOut(context, "fragment programs have no output attributes; the registers get 0");
        for (std::int32_t i = 0; i < count && op.Rd() + i != RegisterZero; i++) {
            Insts::Copy(context, Reg(op.Rd() + i), Const(0));
        }
        return;
    }

    if (indexed) {
        Operand* userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeOffsets::UserBase));
        const StorageKind kind = outputFlag ? StorageKind::Output : StorageKind::Input;

        for (std::int32_t i = 0; i < count && op.Rd() + i != RegisterZero; i++) {
            std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, i);
            Operand* vertex = primVertex;
            if (outputFlag && stage == ShaderStage::TessellationControl && vertex == nullptr) {
                // Control shader outputs are per vertex: without a vertex register an invocation
                // reads back its own.
                vertex = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
            }
            Operand* value = vertex != nullptr
                                 ? Insts::Load(context, kind, IoVariable::UserDefined, vertex, place[0], place[1])
                                 : Insts::Load(context, kind, IoVariable::UserDefined, place[0], place[1]);
            Insts::Copy(context, Reg(op.Rd() + i), value);
        }
        return;
    }

    const bool scaledFormatsEmulated = !definitions.SupportsScaledVertexFormats() || context.VertexAsCompute();
    // A vertex program reads its own vertex's attributes, whatever vertex register the load
    // names: its ids take the host's numbering and its attributes their format as without one.
    const bool vertexRegister = op.Rc() != RegisterZero && stage != ShaderStage::Vertex;

    for (std::int32_t i = 0; i < count && op.Rd() + i != RegisterZero; i++) {
        std::int32_t offset = attr + i * 4;
        // A load of several registers may run onto an attribute that belongs to the primitive
        // rather than to one of its vertices, which no vertex index may select.
        Operand* elementVertex = InstEmit::HasPrimitiveVertex(offset) ? primVertex : nullptr;
        // The per-patch space has no fixed-function attributes to move.
        if (!perPatch) {
            offset = FixedFuncToUserAttribute(context, offset, outputFlag);
        }
        const bool isOutput =
            outputFlag && offset != AttributeOffsets::TessCoordX && offset != AttributeOffsets::TessCoordY;

        Operand* value = nullptr;
        if (!vertexRegister || perPatch) {
            const bool isId = !perPatch && !isOutput && TryConvertIdToIndexForVulkan(context, offset, value);
            if (!isId) {
                value = AttributeMap::GenerateAttributeLoad(context, elementVertex, offset, isOutput, perPatch);

                if (!isOutput && stage == ShaderStage::Vertex && IsUserAttribute(offset) && scaledFormatsEmulated) {
                    const AttributeType type =
                        definitions.GraphicsState()
                            .AttributeTypes[static_cast<std::size_t>((offset - AttributeOffsets::UserBase) >> 4)];
                    if (type == AttributeType::Sscaled) {
                        value = Insts::IConvertS32ToFP32(context, value);
                    } else if (type == AttributeType::Uscaled) {
                        value = Insts::IConvertU32ToFP32(context, value);
                    }
                } else if (offset == AttributeOffsets::PrimitiveId && definitions.GraphicsState().HalvePrimitiveId) {
                    value = Insts::ShiftRightS32(context, value, Const(1));
                }
            }
        } else {
            value = AttributeMap::GenerateAttributeLoad(context, elementVertex, offset, isOutput, false);
        }

        Insts::Copy(context, Reg(op.Rd() + i), value);
    }
}

void Ast(EmitterContext& context) {
    Decoders::InstAst op = context.GetOp<Decoders::InstAst>();
    const ShaderStage stage = context.Definitions().Stage();
    if (stage == ShaderStage::Compute) {
        InstEmit::LogLeftOut(context, "compute programs have no attributes");
        return;
    }

    const std::int32_t attr = op.Offset();
    const bool perPatch = op.Patch();
    const std::int32_t count = op.Size() + 1;
    const bool indexed = !perPatch && attr == 0 && op.Ra() != RegisterZero;
    const Translation::AttributeUsage& attributeUsage = RequireProgram(context).AttributeUsage();

    if (indexed && stage == ShaderStage::Fragment) {
        // A fragment program's outputs are its colour registers; an indexed store would declare
        // attributes on the locations the colours hold.
        InstEmit::LogLeftOut(context, "fragment programs have no output attributes");
        return;
    }

    Operand* userOffset = nullptr;
    if (indexed) {
        userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeOffsets::UserBase));
    }
    const bool sharesOutputs = stage == ShaderStage::TessellationControl && !perPatch;

    // RZ itself stores 0; the registers end there.
    for (std::int32_t i = 0; i < count && op.Rb2() + i <= RegisterZero; i++) {
        if (!indexed) {
            const std::int32_t offset = attr + i * 4;
            // An output the next stage does not read is skipped; the other components still count.
            if (!attributeUsage.IsUsedOutputAttribute(offset)) {
                continue;
            }
            const std::int32_t target = perPatch ? offset : FixedFuncToUserAttribute(context, offset, true);
            if (sharesOutputs) {
                OrderSharedOutputAccess(context, true);
            }
            AttributeMap::GenerateAttributeStore(context, target, perPatch, Reg(op.Rb2() + i));
        } else {
            std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, i);
            Operand* invocationId = nullptr;
            if (stage == ShaderStage::TessellationControl) {
                OrderSharedOutputAccess(context, true);
                invocationId = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
            }
            Insts::Store(context, StorageKind::Output, IoVariable::UserDefined, invocationId, place[0], place[1],
                         Reg(op.Rb2() + i));
        }
    }
}

void Ipa(EmitterContext& context) {
    Decoders::InstIpa op = context.GetOp<Decoders::InstIpa>();
    const ShaderDefinitions& definitions = context.Definitions();
    // Interpolation happens between the vertices of what is rasterised: fragments only.
    if (definitions.Stage() != ShaderStage::Fragment) {
        InstEmit::LogLeftOut(context, "the " + ToString(definitions.Stage()) + " stage interpolates nothing");
        return;
    }
    const std::int32_t attr = op.Offset();

    Operand* result = nullptr;
    bool isFixedFunc = false;

    IpaSampleMode sampleMode = SampleModeOf(op);
    if (sampleMode != IpaSampleMode::Default && sampleMode != IpaSampleMode::Centroid &&
        sampleMode != IpaSampleMode::Offset) {
        context.GpuAccessor().Log("IPA sample mode " + Common::StringFormat::Dec(static_cast<int>(sampleMode)) +
                                  " is not supported; the attribute is read at the pixel centre.");
        sampleMode = IpaSampleMode::Default;
    }
    // The offset is decoded before the load so that its values exist where the load reads them.
    std::array<Operand*, 2> offset = {nullptr, nullptr};
    if (sampleMode == IpaSampleMode::Offset && !op.Idx() &&
        (ReadsUserAttribute(attr) || attr == AttributeOffsets::PositionW)) {
        offset = DecodePixelOffset(context, Reg(op.Rc()));
    }
    // Position w and perspective user attributes are read at the centre and their planes moved
    // to the offset once they hold what the hardware interpolates.
    bool planeAtOffset = false;

    if (op.Idx()) {
        Operand* userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeOffsets::UserBase));
        std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, 0);
        Operand* value = Insts::Load(context, StorageKind::Input, IoVariable::UserDefined, place[0], place[1]);
        Operand* w = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(3));
        result = Insts::FPMultiply(context, value, w, Instruction::FP32);
    } else {
        isFixedFunc = TryFixedFuncToUserAttributeIpa(context, attr, result);
    }

    if (sampleMode != IpaSampleMode::Default) {
        const std::string where = sampleMode == IpaSampleMode::Centroid ? "centroid" : "offset";
        IR::Operation* userLoad = op.Idx() || isFixedFunc ? nullptr : UserInputLoad(result, definitions);
        if (op.Idx()) {
            context.GpuAccessor().Log("IPA at the " + where +
                                      " of an indexed attribute is not supported; it is read at the pixel centre.");
        } else if (sampleMode == IpaSampleMode::Offset &&
                   (attr == AttributeOffsets::PositionW ||
                    (userLoad != nullptr && ImapOf(*userLoad, definitions) == Translation::PixelImap::Perspective))) {
            planeAtOffset = true;
        } else if (!InterpolateLoad(result, sampleMode, offset, definitions)) {
            // Position w at the centroid is read at the centre: programs only use it to cancel the
            // w that perspective inputs are multiplied by, and a read at the centroid is taken
            // perspective-correct there and multiplied by the w of the centre. Constants and flat
            // inputs are the same everywhere.
            IR::Operation* load = UserInputLoad(result, definitions);
            const bool sameEverywhere = result->Type() == IR::OperandType::Constant ||
                                        (load != nullptr && ImapOf(*load, definitions) == Translation::PixelImap::Flat);
            if (attr != AttributeOffsets::PositionW && !sameEverywhere) {
                context.GpuAccessor().Log("IPA at the " + where + " of attribute offset 0x" +
                                          Common::StringFormat::Hex(attr) +
                                          " is not supported; it is read at the pixel centre.");
            }
        }
    }

    if (attr == AttributeOffsets::PrimitiveId && definitions.GraphicsState().HalvePrimitiveId) {
        result = Insts::ShiftRightS32(context, result, Const(1));
    } else if (attr == AttributeOffsets::PositionX || attr == AttributeOffsets::PositionY) {
        // The host renders at its own scale; positions are reported at the game's.
        Operand* scale =
            Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(SupportBuffer::RenderScaleField), Const(0));
        result = Insts::FPDivide(context, result, scale, Instruction::FP32);

        if (attr == AttributeOffsets::PositionY &&
            context.Options().TargetApi != Translation::TargetGraphicsApi::OpenGL &&
            definitions.GraphicsState().YNegateEnabled) {
            Operand* height =
                Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(SupportBuffer::ViewportSizeField), Const(1));
            result = Insts::FPSubtract(context, height, result, Instruction::FP32);
        }
    } else if (IsUserAttribute(attr)) {
        const std::size_t location = static_cast<std::size_t>((attr - AttributeOffsets::UserBase) >> 4);
        if (definitions.ImapTypes()[location].GetFirstUsedType() == Translation::PixelImap::Perspective) {
            Operand* w = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(3));
            result = Insts::FPMultiply(context, result, w, Instruction::FP32);
        }
    }
    if (planeAtOffset) {
        result = PlaneAtOffset(context, result, offset);
    }

    // Mode 1 multiplies by the reciprocal of w that the program computed; fixed-function values
    // already come interpolated.
    if (op.IpaOp() == 1 && !isFixedFunc) {
        result = Insts::FPMultiply(context, result, Reg(op.Rb()), Instruction::FP32);
    }

    if (op.Sat()) {
        result = InstEmitHelper::Saturate(context, result, Instruction::FP32);
    }

    Insts::Copy(context, Reg(op.Rd()), result);
}

void Pixld(EmitterContext& context) {
    Decoders::InstPixld op = context.GetOp<Decoders::InstPixld>();
    // Coverage, sample index and sample position belong to the fragment being shaded.
    const ShaderStage stage = context.Definitions().Stage();
    if (stage != ShaderStage::Fragment) {
        InstEmit::LogLeftOut(context, "the " + ToString(stage) + " stage shades no pixels");
        return;
    }
    const PixldMode mode = PixldModeOf(op);
    Operand* value = nullptr;
    switch (mode) {
    case PixldMode::CovMask:
        value = Insts::Load(context, StorageKind::Input, IoVariable::SampleMask, Const(0));
        break;
    case PixldMode::MyIndex:
        value = Insts::Load(context, StorageKind::Input, IoVariable::SampleId);
        break;
    case PixldMode::Offset: {
        // The current sample's offset from the pixel centre, in the format IPA takes.
        Operand* positionX = Insts::Load(context, StorageKind::Input, IoVariable::SamplePosition, Const(0));
        Operand* positionY = Insts::Load(context, StorageKind::Input, IoVariable::SamplePosition, Const(1));
        Operand* x = EncodePixelOffsetComponent(context, positionX);
        Operand* y = EncodePixelOffsetComponent(context, positionY);
        Operand* low = Insts::BitwiseAnd(context, x, Const(0xFFFF));
        Operand* high = Insts::ShiftLeft(context, y, Const(16));
        value = Insts::BitwiseOr(context, low, high);
        break;
    }
    default:
        context.GpuAccessor().Log("PIXLD mode " + Common::StringFormat::Dec(static_cast<int>(mode)) +
                                  " is not supported.");
        return;
    }
    if (op.Pd() != IR::Register::PredicateTrueIndex) {
        context.GpuAccessor().Log("PIXLD predicate destination P" + Common::StringFormat::Dec(op.Pd()) +
                                  " is not supported; it is left unchanged.");
    }
    Insts::Copy(context, Reg(op.Rd()), value);
}

void Isberd(EmitterContext& context) {
    Decoders::InstIsberd op = context.GetOp<Decoders::InstIsberd>();
    Insts::Copy(context, Reg(op.Rd()), Reg(op.Ra()));
}

void OutR(EmitterContext& context) {
    Decoders::InstOutR op = context.GetOp<Decoders::InstOutR>();
    EmitOutForm(context, op.OutType(), Reg(op.Rb()));
}

void OutI(EmitterContext& context) {
    Decoders::InstOutI op = context.GetOp<Decoders::InstOutI>();
    EmitOutForm(context, op.OutType(), Imm20(OutImmediate(op)));
}

void OutC(EmitterContext& context) {
    Decoders::InstOutC op = context.GetOp<Decoders::InstOutC>();
    EmitOutForm(context, op.OutType(), Cbuf(op.CbufSlot(), op.CbufOffset()));
}

namespace {

// The hardware's vertex streams; only stream 0 is rasterised.
constexpr std::int32_t VertexStreamCount = 4;

// Whether vertices may go to streams other than 0. A geometry program run as compute writes the
// vertices that are drawn, which are stream 0's.
bool HasVertexStreams(EmitterContext& context) {
    return !context.VertexAsCompute() && context.GpuAccessor().QueryHostSupportsGeometryStreams();
}

void AddToStream(EmitterContext& context, Instruction inst, std::int32_t stream) {
    auto* operation = IR::IrArena::New<IR::Operation>(inst, nullptr, std::initializer_list<Operand*>{});
    operation->SetIndex(stream);
    context.Add(operation);
}

void EmitToStream(EmitterContext& context, bool emit, bool cut, std::int32_t stream) {
    if (emit) {
        if (context.Definitions().StageBeforeFragment()) {
            std::array<Operand*, 3> saved{};
            context.PrepareForVertexReturn(saved[0], saved[1], saved[2]);
            AddToStream(context, Instruction::EmitVertex, stream);
            // Outputs are undefined after a vertex is emitted. Writing back the position as the
            // program left it lets a following vertex that keeps the position get the same
            // fix-up, instead of a second one on top of the first.
            for (std::int32_t i = 0; i < 3; i++) {
                if (saved[static_cast<std::size_t>(i)] != nullptr) {
                    Insts::Store(context, StorageKind::Output, IoVariable::Position, nullptr, Const(i),
                                 saved[static_cast<std::size_t>(i)]);
                }
            }
        } else {
            AddToStream(context, Instruction::EmitVertex, stream);
        }
    }

    if (cut) {
        AddToStream(context, Instruction::EndPrimitive, stream);
    }
}

void EmitOut(EmitterContext& context, bool emit, bool cut, Operand* stream) {
    // Vertices and primitives are emitted by geometry programs only; elsewhere the host has no
    // such operation.
    const ShaderStage stage = context.Definitions().Stage();
    if ((emit || cut) && stage != ShaderStage::Geometry) {
        InstEmit::LogLeftOut(context, "the " + ToString(stage) + " stage emits no vertices or primitives");
        return;
    }
    if (!emit && !cut) {
        return;
    }

    if (stream->Type() == IR::OperandType::Constant) {
        const std::int32_t number = stream->Value();
        if (number == 0) {
            EmitToStream(context, emit, cut, 0);
        } else if (number < 0 || number >= VertexStreamCount) {
            InstEmit::LogLeftOut(context, "it names vertex stream " + Common::StringFormat::Dec(number) +
                                              ", and streams run from 0 to 3");
        } else if (!HasVertexStreams(context)) {
            InstEmit::LogLeftOut(context, "it names vertex stream " + Common::StringFormat::Dec(number) +
                                              ", and only stream 0 is drawn: the host has no other stream");
        } else {
            EmitToStream(context, emit, cut, number);
        }
        return;
    }

    // The host names a stream by a constant: a stream chosen at run time takes a branch for each
    // stream there is.
    const bool streams = HasVertexStreams(context);
    if (!streams) {
        context.GpuAccessor().Log("Shader instruction Out at 0x" +
                                  Common::StringFormat::Hex(context.CurrentOp().Address, 4) +
                                  " emits to stream 0 only: its stream is chosen at run time, and only stream 0 is "
                                  "drawn: the host has no other stream.");
    }
    Operand* number = Insts::Copy(context, stream);
    for (std::int32_t i = 0; i < (streams ? VertexStreamCount : 1); i++) {
        Operand* skip = OperandHelper::Label();
        Operand* isStream = Insts::ICompareEqual(context, number, Const(i));
        Insts::BranchIfFalse(context, skip, isStream);
        EmitToStream(context, emit, cut, i);
        context.Add(IR::IrArena::New<IR::Operation>(Instruction::MarkLabel, skip, std::initializer_list<Operand*>{}));
    }
}

} // namespace

bool InstEmit::HasPrimitiveVertex(std::int32_t attr) {
    return attr != AttributeOffsets::PrimitiveId && attr != AttributeOffsets::TessCoordX &&
           attr != AttributeOffsets::TessCoordY;
}

namespace {

std::int32_t FixedFuncToUserAttribute(EmitterContext& context, std::int32_t attr, bool isOutput) {
    if (attr == AttributeOffsets::FogCoord) {
        return FixedFuncToUserAttribute(context, attr, AttributeOffsets::FogCoord, 0, isOutput);
    }
    if (attr >= AttributeOffsets::FrontColorBase && attr < AttributeOffsets::ColorEnd) {
        return FixedFuncToUserAttribute(context, attr, AttributeOffsets::FrontColorBase, 1, isOutput);
    }
    if (attr >= AttributeOffsets::TexCoordBase && attr < AttributeOffsets::TexCoordEnd) {
        return FixedFuncToUserAttribute(context, attr, AttributeOffsets::TexCoordBase, 5, isOutput);
    }
    return attr;
}

std::int32_t FixedFuncToUserAttribute(EmitterContext& context, std::int32_t attr, std::int32_t baseAttr,
                                      std::int32_t baseIndex, bool isOutput) {
    const std::int32_t index = (attr - baseAttr) / 16 + baseIndex;
    const std::int32_t userAttr = RequireProgram(context).AttributeUsage().GetFreeUserAttribute(isOutput, index);

    if (userAttr >= 0 && userAttr < FixedFuncUserAttributeCount) {
        return AttributeOffsets::UserBase + userAttr * 16 + (attr & 0xF);
    }

    context.GpuAccessor().Log("No enough user attributes for fixed attribute offset 0x" +
                              Common::StringFormat::Hex(static_cast<std::uint32_t>(attr)) + ".");
    return attr;
}

bool TryFixedFuncToUserAttributeIpa(EmitterContext& context, std::int32_t attr, Operand*& selectedAttr) {
    if ((attr >= AttributeOffsets::FrontColorBase && attr < AttributeOffsets::BackColorBase) ||
        attr == AttributeOffsets::FogCoord ||
        (attr >= AttributeOffsets::TexCoordBase && attr < AttributeOffsets::TexCoordEnd)) {
        const std::int32_t userAttr = FixedFuncToUserAttribute(context, attr, false);
        selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, userAttr, false, false);
        return true;
    }
    if (attr >= AttributeOffsets::BackColorBase && attr < AttributeOffsets::ColorEnd) {
        // Back colours are not interpolated by the host: they read as opaque black.
        selectedAttr = OperandHelper::ConstantFloat(((attr >> 2) & 3) == 3 ? 1.0f : 0.0f);
        return true;
    }
    selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, attr, false, false);
    return false;
}

bool TryConvertIdToIndexForVulkan(EmitterContext& context, std::int32_t attr, Operand*& value) {
    // The ids exist only as vertex shader inputs; other stages get the attribute map's answer.
    if (context.Options().TargetApi != Translation::TargetGraphicsApi::Vulkan ||
        context.Definitions().Stage() != ShaderStage::Vertex) {
        return false;
    }
    if (attr == AttributeOffsets::InstanceId) {
        Operand* instanceIndex = Insts::Load(context, StorageKind::Input, IoVariable::InstanceIndex);
        Operand* baseInstance = Insts::Load(context, StorageKind::Input, IoVariable::BaseInstance);
        value = Insts::ISubtract(context, instanceIndex, baseInstance);
        return true;
    }
    if (attr == AttributeOffsets::VertexId) {
        value = Insts::Load(context, StorageKind::Input, IoVariable::VertexIndex);
        return true;
    }
    return false;
}

} // namespace

} // namespace Shader::Instructions
