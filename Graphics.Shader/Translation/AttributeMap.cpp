/*
 * Turns byte offsets in the attribute space into IR loads and stores. Two tables, one for ordinary
 * and one for per-patch attributes, are expanded from short row lists into one slot per 4-byte
 * offset. A load or store finds its slot, passes the stage and host checks, and then gets its
 * storage kind and index operands from MakeAccess before the instruction is emitted. An access
 * that fails on the way is logged and becomes the constant 0 or no store, so translation carries
 * on. GetIoVariable answers from the same table without emitting or logging.
 */
#include "Graphics.Shader/Translation/AttributeMap.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <array>
#include <optional>
#include <string>

namespace Shader::Translation {

using IR::IoVariable;
using IR::Operand;
using IR::OperandHelper;
using IR::StorageKind;
using Insts = EmitterContextInsts;

namespace {

using StagesMask = AttributeMap::StagesMask;
using AttributeEntry = AttributeMap::AttributeEntry;

// Exclusive limit in bytes; at one slot per 4 bytes each map has 256 slots.
constexpr std::int32_t MapBound = 0x400;
// Cuts the per-patch user row short: 31 vectors from 0x018 would run to 0x208, so the last one, at
// 0x1F8, keeps only two components.
constexpr std::int32_t PerPatchUserBound = 0x200;

constexpr StagesMask Vs = StagesMask::Vertex;
constexpr StagesMask Tcs = StagesMask::TessellationControl;
constexpr StagesMask Tes = StagesMask::TessellationEvaluation;
constexpr StagesMask Gs = StagesMask::Geometry;
constexpr StagesMask Fs = StagesMask::Fragment;
constexpr StagesMask None = StagesMask::None;

constexpr AggregateType Vec2 = AggregateType::Vector2 | AggregateType::FP32;
constexpr AggregateType Vec4 = AggregateType::Vector4 | AggregateType::FP32;

// Keys are multiples of 4 below the bound of 0x400, so a map is an array by offset / 4.
using Map = std::array<std::optional<AttributeEntry>, MapBound / 4>;

// Describes a run of keys: Count items of Type starting at byte Offset, stopping before Bound. For
// an array type Count is the array length, so ClipDistance with 8 covers 0x2C0 to 0x2DC.
struct Row {
    std::int32_t Offset;
    AggregateType Type;
    IoVariable Variable;
    StagesMask Input;
    StagesMask Output;
    std::int32_t Count;
    std::int32_t Bound;
};

void AddRow(Map& map, const Row& row) {
    const AttributeEntry entry{row.Offset, row.Type, row.Variable, row.Input, row.Output};
    // Every component gets its own key but shares the row's entry. Position fills 0x070, 0x074,
    // 0x078 and 0x07C, all with base offset 0x070, which lets later code work out the component
    // from the distance to the base.
    const std::int32_t keys = row.Count * AttributeMap::GetElementCount(row.Type);
    for (std::int32_t k = 0; k < keys; k++) {
        const std::int32_t key = row.Offset + k * 4;
        if (key >= row.Bound) {
            break;
        }
        std::optional<AttributeEntry>& slot = map[static_cast<std::size_t>(key / 4)];
        // Rows must not overlap; a second claim on a key throws instead of replacing the first.
        if (slot.has_value()) {
            throw Common::ArgumentException("An item with the same key has already been added. Key: " +
                                            std::to_string(key));
        }
        slot = entry;
    }
}

const Map& Attributes() {
    // Initialization of a function-local static runs once even when threads race to it, and the
    // map lives until program exit, so entry pointers handed out stay valid.
    static const Map map = [] {
        Map m;
        // The two masks are the stages that may read the row and those that may write it, in that
        // order. Rows may touch but not cross: 32 user vectors from 0x080 end at 0x280, where the
        // front diffuse color begins.
        const Row rows[] = {
            {0x060, AggregateType::S32, IoVariable::PrimitiveId, Tcs | Tes | Gs | Fs, Gs, 1, MapBound},
            {0x064, AggregateType::S32, IoVariable::Layer, Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x068, AggregateType::S32, IoVariable::ViewportIndex, Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x06C, AggregateType::FP32, IoVariable::PointSize, None, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x070, Vec4, IoVariable::Position, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x080, Vec4, IoVariable::UserDefined, Vs | Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 32, MapBound},
            {0x280, Vec4, IoVariable::FrontColorDiffuse, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x290, Vec4, IoVariable::FrontColorSpecular, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x2A0, Vec4, IoVariable::BackColorDiffuse, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x2B0, Vec4, IoVariable::BackColorSpecular, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x2C0, AggregateType::Array | AggregateType::FP32, IoVariable::ClipDistance, Tcs | Tes | Gs | Fs,
             Vs | Tcs | Tes | Gs, 8, MapBound},
            {0x2E0, Vec2, IoVariable::PointCoord, Fs, None, 1, MapBound},
            {0x2E8, AggregateType::FP32, IoVariable::FogCoord, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x2F0, Vec2, IoVariable::TessellationCoord, Tes, None, 1, MapBound},
            {0x2F8, AggregateType::S32, IoVariable::InstanceId, Vs, None, 1, MapBound},
            {0x2FC, AggregateType::S32, IoVariable::VertexId, Vs, None, 1, MapBound},
            {0x300, Vec4, IoVariable::TextureCoord, Tcs | Tes | Gs | Fs, Vs | Tcs | Tes | Gs, 1, MapBound},
            {0x3A0, AggregateType::Array | AggregateType::S32, IoVariable::ViewportMask, Fs, Vs | Tcs | Tes | Gs, 1,
             MapBound},
            {0x3FC, AggregateType::Bool, IoVariable::FrontFacing, Fs, None, 1, MapBound},
        };
        for (const Row& row : rows) {
            AddRow(m, row);
        }
        return m;
    }();
    return map;
}

const Map& PerPatchAttributes() {
    static const Map map = [] {
        Map m;
        // This offset space is separate from the ordinary one. The user row starts straight after
        // the two-component inner level, 0x010 + 8 = 0x018, and user locations are counted from
        // there.
        const Row rows[] = {
            {0x000, Vec4, IoVariable::TessellationLevelOuter, Tes, Tcs, 1, MapBound},
            {0x010, Vec2, IoVariable::TessellationLevelInner, Tes, Tcs, 1, MapBound},
            {0x018, Vec4, IoVariable::UserDefined, Tes, Tcs, 31, PerPatchUserBound},
        };
        for (const Row& row : rows) {
            AddRow(m, row);
        }
        return m;
    }();
    return map;
}

const AttributeEntry* Find(const Map& map, std::int32_t offset) noexcept {
    // An unaligned offset such as 0x072 must fail here, since dividing by 4 would round it down to
    // the slot of 0x070.
    if (offset < 0 || offset >= MapBound || (offset & 3) != 0) {
        return nullptr;
    }
    const std::optional<AttributeEntry>& slot = map[static_cast<std::size_t>(offset / 4)];
    return slot.has_value() ? &*slot : nullptr;
}

bool HasStage(StagesMask mask, ShaderStage stage) noexcept {
    const auto value = static_cast<std::uint32_t>(stage);
    // The mask has eight bits, so larger stage values belong to no mask; testing the range first
    // also keeps the shift below the width of the integer. Stage value 4 tests bit 4, Geometry.
    return value < 8 && ((static_cast<std::uint32_t>(mask) >> value) & 1) != 0;
}

std::string OffsetText(std::int32_t offset) {
    return "Attribute offset 0x" + Common::StringFormat::Hex(static_cast<std::uint32_t>(offset));
}

// Checks that a load or store of the entry may be written in this stage; logs the reason when
// it may not.
bool IsAccessible(EmitterContext& context, const AttributeEntry& entry, std::int32_t offset, bool isOutput) {
    const ShaderStage stage = context.Definitions().Stage();
    IGpuAccessor& gpuAccessor = context.GpuAccessor();

    // The stage mask comes before the host check, so the host is asked only about accesses the
    // stage can have, and the log tells the two reasons apart.
    if (!HasStage(isOutput ? entry.OutputMask : entry.InputMask, stage)) {
        gpuAccessor.Log(OffsetText(offset) + " (" + IR::ToString(entry.IoVariable) + ") is not valid for stage " +
                        ToString(stage) + ".");
        return false;
    }
    if (!AttributeMap::IsSupportedByHost(gpuAccessor, stage, entry.IoVariable)) {
        gpuAccessor.Log(OffsetText(offset) + " (" + IR::ToString(entry.IoVariable) +
                        ") is not supported by the host for stage " + ToString(stage) + ".");
        return false;
    }
    return true;
}

struct Access {
    IoVariable Variable;
    StorageKind Kind;
    // The vertex (or invocation) operand and the constant indexes, in source order.
    std::array<Operand*, 3> Indexes{};
    // Number of leading Indexes in use; it selects the Load or Store overload.
    std::size_t Count = 0;
};

Access MakeAccess(const ShaderDefinitions& definitions, const AttributeEntry& entry, Operand* primVertex,
                  std::int32_t offset, bool isOutput, bool isPerPatch) {
    Access access;
    const bool isFragment = definitions.Stage() == ShaderStage::Fragment;
    // A fragment shader reads the position offset as its window coordinate, which is a different
    // variable from the position written by earlier stages.
    access.Variable =
        entry.IoVariable == IoVariable::Position && isFragment ? IoVariable::FragmentCoord : entry.IoVariable;

    // Locations are 16 bytes apart: user offset 0x094 gives (0x094 - 0x080) / 16 = 1.
    const std::int32_t location = (offset - entry.BaseOffset) / 16;
    AggregateType type = entry.Type;
    if (access.Variable == IoVariable::UserDefined) {
        // The table's Vec4 only lays out the keys. The definitions decide the real type of a user
        // attribute, and its component count shapes the indexes below.
        type = definitions.GetUserDefinedType(location, isOutput, isPerPatch);
    } else if (access.Variable == IoVariable::FragmentOutputColor) {
        type = definitions.GetFragmentOutputColorType(location);
    }

    const std::int32_t elementCount = AttributeMap::GetElementCount(type);
    const bool isArray = Common::HasFlag(type, AggregateType::Array);
    // True when an index is needed to pick a location or array element, apart from any index that
    // picks a vector component.
    const bool perLocation = isArray || definitions.HasPerLocationInputOrOutput(access.Variable, isOutput, isPerPatch);

    if (isPerPatch) {
        access.Kind = isOutput ? StorageKind::OutputPerPatch : StorageKind::InputPerPatch;
    } else {
        access.Kind = isOutput ? StorageKind::Output : StorageKind::Input;
    }

    // Counts 4-byte components from the start of the row, across all its locations.
    const std::int32_t index = (offset - entry.BaseOffset) / 4;
    auto push = [&](Operand* operand) { access.Indexes[access.Count++] = operand; };

    // Both a location and a component are needed. User offset 0x094 with a four-component type has
    // index 5, so location 5 / 4 = 1 and component 5 % 4 = 1.
    if (elementCount > 1 && perLocation) {
        Operand* locationOperand = OperandHelper::Constant(index / elementCount);
        Operand* elementOperand = OperandHelper::Constant(index % elementCount);
        // Operand order matters: location, vertex, component for per-location variables, but
        // vertex, array element, component for arrays.
        if (primVertex != nullptr && !isArray) {
            push(locationOperand);
            push(primVertex);
        } else {
            if (primVertex != nullptr) {
                push(primVertex);
            }
            push(locationOperand);
        }
        push(elementOperand);
    } else if ((elementCount > 1) != perLocation) {
        // Just one of the two applies, so the plain index serves as either. Position at 0x074
        // gives component 1; ClipDistance at 0x2C8 gives array element 2.
        Operand* indexOperand = OperandHelper::Constant(index);
        if (primVertex != nullptr && !isArray && perLocation) {
            push(indexOperand);
            push(primVertex);
        } else {
            if (primVertex != nullptr) {
                push(primVertex);
            }
            push(indexOperand);
        }
    } else if (primVertex != nullptr) {
        // A lone scalar such as PointSize needs no constant index, only the vertex when there is
        // one.
        push(primVertex);
    }

    return access;
}

} // namespace

std::int32_t AttributeMap::GetElementCount(AggregateType type) noexcept {
    // The mask drops the element type and array flag: Vec2 is 0x103, which leaves 0x100, Vector2.
    switch (type & AggregateType::ElementCountMask) {
    case AggregateType::Vector2:
        return 2;
    case AggregateType::Vector3:
        return 3;
    case AggregateType::Vector4:
        return 4;
    default:
        return 1;
    }
}

// The result points into the static table; callers must not free it.
const AttributeMap::AttributeEntry* AttributeMap::FindAttribute(std::int32_t offset) noexcept {
    return Find(Attributes(), offset);
}

const AttributeMap::AttributeEntry* AttributeMap::FindPerPatchAttribute(std::int32_t offset) noexcept {
    return Find(PerPatchAttributes(), offset);
}

Operand* AttributeMap::GenerateAttributeLoad(EmitterContext& context, Operand* primVertex, std::int32_t offset,
                                             bool isOutput, bool isPerPatch) {
    // The flag must match the kind of access, because the maps give the same offset different
    // meanings: 0x2A0 is a back color in one and no key in the other.
    const AttributeEntry* entry = isPerPatch ? FindPerPatchAttribute(offset) : FindAttribute(offset);
    if (entry == nullptr) {
        context.GpuAccessor().Log(OffsetText(offset) + " is not valid.");
        return OperandHelper::Constant(0);
    }
    if (!IsAccessible(context, *entry, offset, isOutput)) {
        return OperandHelper::Constant(0);
    }

    const ShaderDefinitions& definitions = context.Definitions();
    if (definitions.Stage() == ShaderStage::TessellationControl && isOutput && !isPerPatch && primVertex == nullptr) {
        // Without a vertex, control shader invocations read back the outputs of their own vertex.
        primVertex = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
    }

    const Access access = MakeAccess(definitions, *entry, primVertex, offset, isOutput, isPerPatch);
    const std::array<Operand*, 3>& x = access.Indexes;
    // MakeAccess pushes at most three indexes, so the default case is exactly three.
    switch (access.Count) {
    case 0:
        return Insts::Load(context, access.Kind, access.Variable);
    case 1:
        return Insts::Load(context, access.Kind, access.Variable, x[0]);
    case 2:
        return Insts::Load(context, access.Kind, access.Variable, x[0], x[1]);
    default:
        return Insts::Load(context, access.Kind, access.Variable, x[0], x[1], x[2]);
    }
}

void AttributeMap::GenerateAttributeStore(EmitterContext& context, std::int32_t offset, bool isPerPatch,
                                          Operand* value) {
    const AttributeEntry* entry = isPerPatch ? FindPerPatchAttribute(offset) : FindAttribute(offset);
    if (entry == nullptr) {
        context.GpuAccessor().Log(OffsetText(offset) + " is not valid.");
        return;
    }
    // Both checks run before anything is emitted, so a refused store leaves no stray InvocationId
    // load behind.
    if (!IsAccessible(context, *entry, offset, true)) {
        return;
    }

    const ShaderDefinitions& definitions = context.Definitions();
    Operand* invocationId = nullptr;
    // A control shader invocation may write only its own vertex of the per-vertex outputs, so its
    // id becomes the vertex index. Per-patch outputs have no vertex, and the other stages store
    // without one.
    if (definitions.Stage() == ShaderStage::TessellationControl && !isPerPatch) {
        invocationId = Insts::Load(context, StorageKind::Input, IoVariable::InvocationId);
    }

    const Access access = MakeAccess(definitions, *entry, invocationId, offset, true, isPerPatch);
    const std::array<Operand*, 3>& x = access.Indexes;
    switch (access.Count) {
    case 0:
        // With no index, null takes the index position ahead of the value.
        Insts::Store(context, access.Kind, access.Variable, nullptr, value);
        break;
    case 1:
        Insts::Store(context, access.Kind, access.Variable, x[0], value);
        break;
    case 2:
        Insts::Store(context, access.Kind, access.Variable, x[0], x[1], value);
        break;
    default:
        Insts::Store(context, access.Kind, access.Variable, x[0], x[1], x[2], value);
        break;
    }
}

bool AttributeMap::IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage, IoVariable ioVariable) {
    // A tessellation control program's outputs feed the evaluation program, not the rasterizer:
    // hosts give it no layer or viewport to write.
    const bool controlStage = stage == ShaderStage::TessellationControl;
    // Geometry and fragment programs pass without a query; for the other stages the answer depends
    // on a host capability.
    if (ioVariable == IoVariable::ViewportIndex && stage != ShaderStage::Geometry && stage != ShaderStage::Fragment) {
        const bool supported = gpuAccessor.QueryHostSupportsVertexViewportIndex();
        return supported && !controlStage;
    }
    if (ioVariable == IoVariable::Layer && controlStage) {
        return false;
    }
    if (ioVariable == IoVariable::ViewportMask) {
        // Hosts have the viewport mask as an output of the stages before rasterization only: no
        // fragment program can read it.
        const bool supported = gpuAccessor.QueryHostSupportsViewportMaskOutput();
        return supported && stage != ShaderStage::Fragment;
    }
    return true;
}

IoVariable AttributeMap::GetIoVariable(const ShaderDefinitions& definitions, std::int32_t offset,
                                       std::int32_t& location) {
    // Set before any return, so the caller gets a defined location even when the result is
    // Invalid.
    location = 0;
    const AttributeEntry* entry = FindAttribute(offset);
    // Only the output mask counts here: an offset the stage can merely read, such as InstanceId in
    // a vertex shader, gives Invalid.
    if (entry == nullptr || !HasStage(entry->OutputMask, definitions.Stage())) {
        return IoVariable::Invalid;
    }
    if (definitions.HasPerLocationInputOrOutput(entry->IoVariable, true)) {
        // Offset 0x0A8 lies 0x28 bytes into the user row, so its location is 40 / 16 = 2.
        location = (offset - entry->BaseOffset) / 16;
    }
    if (entry->IoVariable == IoVariable::Position && definitions.Stage() == ShaderStage::Fragment) {
        return IoVariable::FragmentCoord;
    }
    return entry->IoVariable;
}

bool AttributeMap::HasPrimitiveVertex(ShaderStage stage, bool isOutput) noexcept {
    // Control shader outputs are per vertex too, but the load and store code supplies the
    // invocation id for them, so no vertex is asked for here.
    if (isOutput) {
        return false;
    }
    // These stages see several input vertices at once; a vertex or fragment program has a single
    // set of inputs.
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

} // namespace Shader::Translation
