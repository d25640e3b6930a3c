#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstAl2p.h"
#include "Graphics.Shader/Decoders/InstAld.h"
#include "Graphics.Shader/Decoders/InstAst.h"
#include "Graphics.Shader/Decoders/InstIpa.h"
#include "Graphics.Shader/Decoders/InstIsberd.h"
#include "Graphics.Shader/Decoders/InstOutC.h"
#include "Graphics.Shader/Decoders/InstOutI.h"
#include "Graphics.Shader/Decoders/InstOutR.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/AttributeMap.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/SupportBuffer.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace Shader::Instructions {

using IR::Instruction;
using IR::IoVariable;
using IR::Operand;
using IR::OperandHelper;
using IR::RegisterType;
using IR::StorageKind;
using Translation::EmitterContext;
using Translation::ShaderDefinitions;
using Translation::TranslatorContext;
using Insts = Translation::EmitterContextInsts;

namespace {

constexpr int RegisterZero = 255;

constexpr std::int32_t AttributePrimitiveId = 0x060;
constexpr std::int32_t AttributePositionX = 0x070;
constexpr std::int32_t AttributePositionY = 0x074;
constexpr std::int32_t AttributeUserBase = 0x080;
constexpr std::int32_t AttributeUserEnd = 0x280; // exclusive
constexpr std::int32_t AttributeFrontColorBase = 0x280;
constexpr std::int32_t AttributeBackColorBase = 0x2A0;
constexpr std::int32_t AttributeColorEnd = 0x2C0; // exclusive
constexpr std::int32_t AttributeFogCoord = 0x2E8;
constexpr std::int32_t AttributeTessCoordX = 0x2F0;
constexpr std::int32_t AttributeTessCoordY = 0x2F4;
constexpr std::int32_t AttributeInstanceId = 0x2F8;
constexpr std::int32_t AttributeVertexId = 0x2FC;
constexpr std::int32_t AttributeTexCoordBase = 0x300;
constexpr std::int32_t AttributeTexCoordEnd = 0x3A0; // exclusive

// Fixed-function attributes take the user attributes left free, but only the first 16.
constexpr std::int32_t FixedFuncUserAttributeCount = 16;

Operand* Reg(int index) {
    return OperandHelper::Register(index, RegisterType::Gpr);
}

Operand* Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

TranslatorContext& RequireTranslatorContext(EmitterContext& context) {
    TranslatorContext* translatorContext = context.GetTranslatorContext();
    if (translatorContext == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no translation.");
    }
    return *translatorContext;
}

bool IsUserAttribute(std::int32_t attr) {
    return attr >= AttributeUserBase && attr < AttributeUserEnd;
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

void AddNoOperands(EmitterContext& context, Instruction inst) {
    context.Add(IR::IrArena::New<IR::Operation>(inst, nullptr, std::initializer_list<Operand*>{}));
}

void EmitOutForm(EmitterContext& context, Decoders::OutType type) {
    const auto bits = static_cast<std::int32_t>(type);
    InstEmit::EmitOut(context, (bits & 1) != 0, (bits & 2) != 0);
}

} // namespace

void InstEmit::Al2p(EmitterContext& context) {
    Decoders::InstAl2p op = context.GetOp<Decoders::InstAl2p>();
    Operand* address = Insts::IAdd(context, Reg(op.Ra()), Const(op.Imm11()));
    Insts::Copy(context, Reg(op.Rd()), address);
}

void InstEmit::Ald(EmitterContext& context) {
    Decoders::InstAld op = context.GetOp<Decoders::InstAld>();
    TranslatorContext& translatorContext = RequireTranslatorContext(context);
    const ShaderDefinitions& definitions = context.Definitions();
    const ShaderStage stage = definitions.Stage();
    if (stage == ShaderStage::Compute) {
        LogLeftOut(context, "compute programs have no attributes");
        return;
    }

    const std::int32_t attr = op.Offset();
    const bool perPatch = op.Patch();
    const bool outputFlag = op.O();
    const std::int32_t count = op.Size() + 1;
    const bool indexed = !perPatch && attr == 0 && op.Ra() != RegisterZero;

    Operand* primVertex = nullptr;
    if (AttributeMap::HasPrimitiveVertex(stage, outputFlag) && !perPatch && (indexed || HasPrimitiveVertex(attr))) {
        primVertex = Insts::Copy(context, Reg(op.Rc()));
    }

    if (indexed) {
        Operand* userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeUserBase));
        const StorageKind kind = outputFlag ? StorageKind::Output : StorageKind::Input;

        for (std::int32_t i = 0; i < count && op.Rd() + i != RegisterZero; i++) {
            std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, i);
            Operand* vertex = primVertex;
            if (outputFlag && stage == ShaderStage::TessellationControl) {
                // Control shader outputs are per vertex: an invocation reads back its own.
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

    for (std::int32_t i = 0; i < count && op.Rd() + i != RegisterZero; i++) {
        std::int32_t offset = attr + i * 4;
        // The per-patch space has no fixed-function attributes to move.
        if (!perPatch) {
            offset = FixedFuncToUserAttribute(translatorContext, offset, outputFlag);
        }
        const bool isOutput = outputFlag && offset != AttributeTessCoordX && offset != AttributeTessCoordY;

        Operand* value = nullptr;
        if (op.Rc() == RegisterZero || perPatch) {
            const bool isId = !perPatch && !isOutput && TryConvertIdToIndexForVulkan(context, offset, value);
            if (!isId) {
                value = AttributeMap::GenerateAttributeLoad(context, primVertex, offset, isOutput, perPatch);

                if (!isOutput && stage == ShaderStage::Vertex && IsUserAttribute(offset) && scaledFormatsEmulated) {
                    const AttributeType type =
                        definitions.GraphicsState()
                            .AttributeTypes[static_cast<std::size_t>((offset - AttributeUserBase) >> 4)];
                    if (type == AttributeType::Sscaled) {
                        value = Insts::IConvertS32ToFP32(context, value);
                    } else if (type == AttributeType::Uscaled) {
                        value = Insts::IConvertU32ToFP32(context, value);
                    }
                } else if (offset == AttributePrimitiveId && definitions.GraphicsState().HalvePrimitiveId) {
                    value = Insts::ShiftRightS32(context, value, Const(1));
                }
            }
        } else {
            value = AttributeMap::GenerateAttributeLoad(context, primVertex, offset, isOutput, false);
        }

        Insts::Copy(context, Reg(op.Rd() + i), value);
    }
}

void InstEmit::Ast(EmitterContext& context) {
    Decoders::InstAst op = context.GetOp<Decoders::InstAst>();
    TranslatorContext& translatorContext = RequireTranslatorContext(context);
    const ShaderStage stage = context.Definitions().Stage();
    if (stage == ShaderStage::Compute) {
        LogLeftOut(context, "compute programs have no attributes");
        return;
    }

    const std::int32_t attr = op.Offset();
    const bool perPatch = op.Patch();
    const std::int32_t count = op.Size() + 1;
    const bool indexed = !perPatch && attr == 0 && op.Ra() != RegisterZero;
    const Translation::AttributeUsage& attributeUsage = translatorContext.Program().AttributeUsage();

    Operand* userOffset = nullptr;
    if (indexed) {
        userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeUserBase));
    }

    // RZ itself stores 0; the registers end there.
    for (std::int32_t i = 0; i < count && op.Rb2() + i <= RegisterZero; i++) {
        if (!indexed) {
            const std::int32_t offset = attr + i * 4;
            // An output the next stage does not read is skipped; the other components still count.
            if (!attributeUsage.IsUsedOutputAttribute(offset)) {
                continue;
            }
            const std::int32_t target = perPatch ? offset : FixedFuncToUserAttribute(translatorContext, offset, true);
            AttributeMap::GenerateAttributeStore(context, target, perPatch, Reg(op.Rb2() + i));
        } else {
            std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, i);
            Operand* invocationId = nullptr;
            if (stage == ShaderStage::TessellationControl) {
                invocationId = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
            }
            Insts::Store(context, StorageKind::Output, IoVariable::UserDefined, invocationId, place[0], place[1],
                         Reg(op.Rb2() + i));
        }
    }
}

void InstEmit::Ipa(EmitterContext& context) {
    Decoders::InstIpa op = context.GetOp<Decoders::InstIpa>();
    const ShaderDefinitions& definitions = context.Definitions();
    // Interpolation happens between the vertices of what is rasterised: fragments only.
    if (definitions.Stage() != ShaderStage::Fragment) {
        LogLeftOut(context, "the " + ToString(definitions.Stage()) + " stage interpolates nothing");
        return;
    }
    const std::int32_t attr = op.Offset();

    Operand* result = nullptr;
    bool isFixedFunc = false;

    if (op.Idx()) {
        Operand* userOffset = Insts::ISubtract(context, Reg(op.Ra()), Const(AttributeUserBase));
        std::array<Operand*, 2> place = GetIndexedLocation(context, userOffset, 0);
        Operand* value = Insts::Load(context, StorageKind::Input, IoVariable::UserDefined, place[0], place[1]);
        Operand* w = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(3));
        result = Insts::FPMultiply(context, value, w, Instruction::FP32);
    } else {
        isFixedFunc = TryFixedFuncToUserAttributeIpa(context, attr, result);
    }

    if (attr == AttributePrimitiveId && definitions.GraphicsState().HalvePrimitiveId) {
        result = Insts::ShiftRightS32(context, result, Const(1));
    } else if (attr == AttributePositionX || attr == AttributePositionY) {
        // The host renders at its own scale; positions are reported at the game's.
        Operand* scale =
            Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(SupportBuffer::RenderScaleField), Const(0));
        result = Insts::FPDivide(context, result, scale, Instruction::FP32);

        if (attr == AttributePositionY && context.Options().TargetApi != Translation::TargetGraphicsApi::OpenGL &&
            definitions.GraphicsState().YNegateEnabled) {
            Operand* height =
                Insts::Load(context, StorageKind::ConstantBuffer, 0, Const(SupportBuffer::ViewportSizeField), Const(1));
            result = Insts::FPSubtract(context, height, result, Instruction::FP32);
        }
    } else if (IsUserAttribute(attr)) {
        const std::size_t location = static_cast<std::size_t>((attr - AttributeUserBase) >> 4);
        if (definitions.ImapTypes()[location].GetFirstUsedType() == Translation::PixelImap::Perspective) {
            Operand* w = Insts::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(3));
            result = Insts::FPMultiply(context, result, w, Instruction::FP32);
        }
    }

    // Mode 1 multiplies by the reciprocal of w that the program computed; fixed-function values
    // already come interpolated.
    if (op.IpaOp() == 1 && !isFixedFunc) {
        result = Insts::FPMultiply(context, result, Reg(op.Rb()), Instruction::FP32);
    }

    if (op.Sat()) {
        result = Insts::FPSaturate(context, result, Instruction::FP32);
    }

    Insts::Copy(context, Reg(op.Rd()), result);
}

void InstEmit::Isberd(EmitterContext& context) {
    Decoders::InstIsberd op = context.GetOp<Decoders::InstIsberd>();
    Insts::Copy(context, Reg(op.Rd()), Reg(op.Ra()));
}

void InstEmit::OutR(EmitterContext& context) {
    EmitOutForm(context, context.GetOp<Decoders::InstOutR>().OutType());
}

void InstEmit::OutI(EmitterContext& context) {
    EmitOutForm(context, context.GetOp<Decoders::InstOutI>().OutType());
}

void InstEmit::OutC(EmitterContext& context) {
    EmitOutForm(context, context.GetOp<Decoders::InstOutC>().OutType());
}

void InstEmit::EmitOut(EmitterContext& context, bool emit, bool cut) {
    // Vertices and primitives are emitted by geometry programs only; elsewhere the host has no
    // such operation.
    const ShaderStage stage = context.Definitions().Stage();
    if ((emit || cut) && stage != ShaderStage::Geometry) {
        LogLeftOut(context, "the " + ToString(stage) + " stage emits no vertices or primitives");
        return;
    }
    if (emit) {
        if (context.Definitions().StageBeforeFragment()) {
            std::array<Operand*, 3> saved{};
            context.PrepareForVertexReturn(saved[0], saved[1], saved[2]);
            AddNoOperands(context, Instruction::EmitVertex);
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
            AddNoOperands(context, Instruction::EmitVertex);
        }
    }

    if (cut) {
        AddNoOperands(context, Instruction::EndPrimitive);
    }
}

bool InstEmit::HasPrimitiveVertex(std::int32_t attr) {
    return attr != AttributePrimitiveId && attr != AttributeTessCoordX && attr != AttributeTessCoordY;
}

std::int32_t InstEmit::FixedFuncToUserAttribute(TranslatorContext& translatorContext, std::int32_t attr,
                                                bool isOutput) {
    if (attr == AttributeFogCoord) {
        return FixedFuncToUserAttribute(translatorContext, attr, AttributeFogCoord, 0, isOutput);
    }
    if (attr >= AttributeFrontColorBase && attr < AttributeColorEnd) {
        return FixedFuncToUserAttribute(translatorContext, attr, AttributeFrontColorBase, 1, isOutput);
    }
    if (attr >= AttributeTexCoordBase && attr < AttributeTexCoordEnd) {
        return FixedFuncToUserAttribute(translatorContext, attr, AttributeTexCoordBase, 5, isOutput);
    }
    return attr;
}

std::int32_t InstEmit::FixedFuncToUserAttribute(TranslatorContext& translatorContext, std::int32_t attr,
                                                std::int32_t baseAttr, std::int32_t baseIndex, bool isOutput) {
    const std::int32_t index = (attr - baseAttr) / 16 + baseIndex;
    const std::int32_t userAttr = translatorContext.Program().AttributeUsage().GetFreeUserAttribute(isOutput, index);

    if (userAttr >= 0 && userAttr < FixedFuncUserAttributeCount) {
        return AttributeUserBase + userAttr * 16 + (attr & 0xF);
    }

    translatorContext.GpuAccessor().Log("No enough user attributes for fixed attribute offset 0x" +
                                        Common::StringFormat::Hex(static_cast<std::uint32_t>(attr)) + ".");
    return attr;
}

bool InstEmit::TryFixedFuncToUserAttributeIpa(EmitterContext& context, std::int32_t attr, Operand*& selectedAttr) {
    if ((attr >= AttributeFrontColorBase && attr < AttributeBackColorBase) || attr == AttributeFogCoord ||
        (attr >= AttributeTexCoordBase && attr < AttributeTexCoordEnd)) {
        const std::int32_t userAttr = FixedFuncToUserAttribute(RequireTranslatorContext(context), attr, false);
        selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, userAttr, false, false);
        return true;
    }
    if (attr >= AttributeBackColorBase && attr < AttributeColorEnd) {
        // Back colours are not interpolated by the host: they read as opaque black.
        selectedAttr = OperandHelper::ConstantFloat(((attr >> 2) & 3) == 3 ? 1.0f : 0.0f);
        return true;
    }
    selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, attr, false, false);
    return false;
}

bool InstEmit::TryConvertIdToIndexForVulkan(EmitterContext& context, std::int32_t attr, Operand*& value) {
    // The ids exist only as vertex shader inputs; other stages get the attribute map's answer.
    if (context.Options().TargetApi != Translation::TargetGraphicsApi::Vulkan ||
        context.Definitions().Stage() != ShaderStage::Vertex) {
        return false;
    }
    if (attr == AttributeInstanceId) {
        Operand* instanceIndex = Insts::Load(context, StorageKind::Input, IoVariable::InstanceIndex);
        Operand* baseInstance = Insts::Load(context, StorageKind::Input, IoVariable::BaseInstance);
        value = Insts::ISubtract(context, instanceIndex, baseInstance);
        return true;
    }
    if (attr == AttributeVertexId) {
        value = Insts::Load(context, StorageKind::Input, IoVariable::VertexIndex);
        return true;
    }
    return false;
}

} // namespace Shader::Instructions
