/*
 * Checks that the instruction builders append the right operations to an emitter context. A table
 * pairs each builder call with the text its operations should dump to and with the kind of result
 * it should return; one test runs every row in a fresh context and also checks the links between
 * operands and operations. The remaining tests cover what a row cannot show: the second result of
 * a shuffle, new locals for repeated calls, chained builders, and a null source. Operands are made
 * while the fixture's arena scope is active, which is why the table holds functions and not
 * ready-made operands.
 */
#include "Common/Arena.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "TestKit/IrDump.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::IR;
using Shader::Translation::EmitterContext;
using Insts = Shader::Translation::EmitterContextInsts;

// The operands a builder call is given: four locals and a label.
struct Args {
    Operand* a;
    Operand* b;
    Operand* c;
    Operand* d;
    // Only the branch rows use the label; it becomes the destination of the branch and prints on
    // the left, as in L0 = BranchIfFalse %0.
    Operand* label;
};

// Selects how the returned operand is checked. Dest means the first destination of the last
// appended operation, Label means the label that was passed in, and Null means that the row yields
// no operand.
enum class Returns { Dest, Null, Label };

// One row of the table. Rows are built during static initialisation, before a test has opened an
// arena scope, so a row may hold only text, a function pointer and an enum value. Operands such as
// the registers in the Copy rows are created inside the function, when the test calls it.
struct BuilderCase {
    // The source text of the call for macro rows, or a plain name for the two branch rows; it is
    // used only to label failures.
    const char* Call;
    // A plain function pointer, so the lambda in a row must not capture; everything it needs comes
    // in through the two parameters.
    Operand* (*Build)(EmitterContext& context, Args& args);
    // All operations the call appends; the arguments read as %0 to %3 and the label as L0.
    const char* Expected;
    // Must agree with the text above: a row that expects no operations cannot use Dest, because
    // that check needs a last operation to look at.
    Returns Result;
};

// clang-format off
#define VALUE(call, expected) \
    {#call, [](EmitterContext& ctx, [[maybe_unused]] Args& o) -> Operand* { return call; }, expected, Returns::Dest}
// Like VALUE, this stringifies the call for the trace and pastes it into a lambda, so a row must
// use the names ctx and o. Commas inside the call are harmless because they stand within its
// parentheses. NONE discards whatever the call gives and returns null itself, which suits builders
// that write to a destination chosen by the caller. VALUE marks o as possibly unused because the
// rows that pack a literal double take no operand from it.
#define NONE(call, expected) \
    {#call, [](EmitterContext& ctx, Args& o) -> Operand* { call; return nullptr; }, expected, Returns::Null}
// clang-format on

Operand* K(std::int32_t value) {
    return OperandHelper::Constant(value);
}

// Returns the pair by value; as a temporary in a builder call it lives until that call has ended.
std::array<Operand*, 2> Two(Args& o) {
    return {o.a, o.b};
}

// The two numbers differ so that swapping them would show in the dump, which must read set=0
// binding=7.
const SetBindingPair Binding{0, 7};

// clang-format off
const BuilderCase Cases[] = {
    VALUE(Insts::AtomicAdd(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicAdd<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicAnd(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicAnd<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicMaxS32(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicMaxS32<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicMaxU32(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicMaxU32<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicMinS32(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicMinS32<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicMinU32(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicMinU32<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicOr(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicOr<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicSwap(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicSwap<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicXor(ctx, StorageKind::GlobalMemory, o.a, o.b, o.c), "%4 = AtomicXor<GlobalMemory> %0, %1, %2"),
    VALUE(Insts::AtomicAdd(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicAdd<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicAnd(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicAnd<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicMaxS32(ctx, StorageKind::SharedMemory, 3, o.a, o.b, o.c), "%4 = AtomicMaxS32<SharedMemory> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicMaxU32(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicMaxU32<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicMinS32(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicMinS32<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicMinU32(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicMinU32<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicOr(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicOr<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicSwap(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicSwap<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicXor(ctx, StorageKind::StorageBuffer, 3, o.a, o.b, o.c), "%4 = AtomicXor<StorageBuffer> 0x3, %0, %1, %2"),
    VALUE(Insts::AtomicCompareAndSwap(ctx, StorageKind::SharedMemory, 2, o.a, o.b, o.c), "%4 = AtomicCompareAndSwap<SharedMemory> 0x2, %0, %1, %2"),
    VALUE(Insts::AtomicCompareAndSwap(ctx, StorageKind::StorageBuffer, 2, o.a, o.b, o.c, o.d), "%4 = AtomicCompareAndSwap<StorageBuffer> 0x2, %0, %1, %2, %3"),

    VALUE(Insts::Load(ctx, StorageKind::GlobalMemory, o.a, o.b), "%4 = Load<GlobalMemory> %0, %1"),
    VALUE(Insts::Load(ctx, StorageKind::LocalMemory, 1), "%4 = Load<LocalMemory> 0x1"),
    VALUE(Insts::Load(ctx, StorageKind::Input, IoVariable::InvocationId), "%4 = Load<Input> 0x12"),
    VALUE(Insts::Load(ctx, StorageKind::SharedMemory, 1, o.a), "%4 = Load<SharedMemory> 0x1, %0"),
    VALUE(Insts::Load(ctx, StorageKind::Input, IoVariable::GlobalId, o.a), "%4 = Load<Input> 0xF, %0"),
    VALUE(Insts::Load(ctx, StorageKind::ConstantBuffer, 5, o.a, o.b), "%4 = Load<ConstantBuffer> 0x5, %0, %1"),
    VALUE(Insts::Load(ctx, StorageKind::Input, 37, o.a, o.b, o.c), "%4 = Load<Input> 0x25, %0, %1, %2"),
    NONE(Insts::Store(ctx, StorageKind::LocalMemory, 1, o.a), "Store<LocalMemory> 0x1, %0"),
    NONE(Insts::Store(ctx, StorageKind::SharedMemory, 1, o.a, o.b), "Store<SharedMemory> 0x1, %0, %1"),
    NONE(Insts::Store(ctx, StorageKind::StorageBuffer, 4, o.a, o.b, o.c), "Store<StorageBuffer> 0x4, %0, %1, %2"),
    NONE(Insts::Store(ctx, StorageKind::Output, IoVariable::PointSize, nullptr, o.a), "Store<Output> 0x16, %0"),
    NONE(Insts::Store(ctx, StorageKind::Output, IoVariable::PointSize, o.b, o.a), "Store<Output> 0x16, %1, %0"),
    NONE(Insts::Store(ctx, StorageKind::Output, IoVariable::Position, nullptr, o.a, o.b), "Store<Output> 0x17, %0, %1"),
    NONE(Insts::Store(ctx, StorageKind::Output, IoVariable::Position, o.c, o.a, o.b), "Store<Output> 0x17, %2, %0, %1"),
    NONE(Insts::Store(ctx, StorageKind::OutputPerPatch, IoVariable::UserDefined, nullptr, o.a, o.b, o.c), "Store<OutputPerPatch> 0x25, %0, %1, %2"),
    NONE(Insts::Store(ctx, StorageKind::Output, IoVariable::UserDefined, o.d, o.a, o.b, o.c), "Store<Output> 0x25, %3, %0, %1, %2"),

    VALUE(Insts::BitCount(ctx, o.a), "%4 = BitCount %0"),
    VALUE(Insts::BitfieldReverse(ctx, o.a), "%4 = BitfieldReverse %0"),
    VALUE(Insts::BitwiseNot(ctx, o.a), "%4 = BitwiseNot %0"),
    VALUE(Insts::FindLSB(ctx, o.a), "%4 = FindLSB %0"),
    VALUE(Insts::FindMSBS32(ctx, o.a), "%4 = FindMSBS32 %0"),
    VALUE(Insts::FindMSBU32(ctx, o.a), "%4 = FindMSBU32 %0"),
    VALUE(Insts::VoteAll(ctx, o.a), "%4 = VoteAll %0"),
    VALUE(Insts::VoteAllEqual(ctx, o.a), "%4 = VoteAllEqual %0"),
    VALUE(Insts::VoteAny(ctx, o.a), "%4 = VoteAny %0"),
    VALUE(Insts::Copy(ctx, o.a), "%4 = Copy %0"),
    VALUE(Insts::IAbsolute(ctx, o.a), "%4 = Absolute %0"),
    VALUE(Insts::INegate(ctx, o.a), "%4 = Negate %0"),
    VALUE(Insts::FP32ConvertToFP64(ctx, o.a), "%4 = ConvertFP32ToFP64 %0"),
    VALUE(Insts::FP64ConvertToFP32(ctx, o.a), "%4 = ConvertFP64ToFP32 %0"),
    VALUE(Insts::FP32ConvertToS32(ctx, o.a), "%4 = ConvertFP32ToS32 %0"),
    VALUE(Insts::FP32ConvertToU32(ctx, o.a), "%4 = ConvertFP32ToU32 %0"),
    VALUE(Insts::FP64ConvertToS32(ctx, o.a), "%4 = ConvertFP64ToS32 %0"),
    VALUE(Insts::FP64ConvertToU32(ctx, o.a), "%4 = ConvertFP64ToU32 %0"),
    VALUE(Insts::IConvertS32ToFP32(ctx, o.a), "%4 = ConvertS32ToFP32 %0"),
    VALUE(Insts::IConvertS32ToFP64(ctx, o.a), "%4 = ConvertS32ToFP64 %0"),
    VALUE(Insts::IConvertU32ToFP32(ctx, o.a), "%4 = ConvertU32ToFP32 %0"),
    VALUE(Insts::IConvertU32ToFP64(ctx, o.a), "%4 = ConvertU32ToFP64 %0"),
    VALUE(Insts::FP32ConvertToS64(ctx, o.a, 0), "%4 = ConvertFP32ToS64 %0"),
    VALUE(Insts::FP32ConvertToU64(ctx, o.a, 1), "%4 = ConvertFP32ToU64 #1 %0"),
    VALUE(Insts::FP64ConvertToS64(ctx, o.a, 1), "%4 = ConvertFP64ToS64 #1 %0"),
    VALUE(Insts::FP64ConvertToU64(ctx, o.a, 0), "%4 = ConvertFP64ToU64 %0"),
    VALUE(Insts::IConvertS64ToFP32(ctx, o.a, o.b), "%4 = ConvertS64ToFP32 %0, %1"),
    VALUE(Insts::IConvertS64ToFP64(ctx, o.a, o.b), "%4 = ConvertS64ToFP64 %0, %1"),
    VALUE(Insts::IConvertU64ToFP32(ctx, o.a, o.b), "%4 = ConvertU64ToFP32 %0, %1"),
    VALUE(Insts::IConvertU64ToFP64(ctx, o.a, o.b), "%4 = ConvertU64ToFP64 %0, %1"),
    VALUE(Insts::FPCosine(ctx, o.a), "%4 = Cosine|FP32 %0"),
    VALUE(Insts::FPExponentB2(ctx, o.a), "%4 = ExponentB2|FP32 %0"),
    VALUE(Insts::FPLogarithmB2(ctx, o.a), "%4 = LogarithmB2|FP32 %0"),
    VALUE(Insts::FPSine(ctx, o.a), "%4 = Sine|FP32 %0"),
    VALUE(Insts::FPSquareRoot(ctx, o.a), "%4 = SquareRoot|FP32 %0"),
    VALUE(Insts::FPAbsolute(ctx, o.a, Instruction::FP64), "%4 = Absolute|FP64 %0"),
    VALUE(Insts::FPCeiling(ctx, o.a, Instruction::FP32), "%4 = Ceiling|FP32 %0"),
    VALUE(Insts::FPFloor(ctx, o.a, Instruction::FP64), "%4 = Floor|FP64 %0"),
    VALUE(Insts::FPNegate(ctx, o.a, Instruction::FP32), "%4 = Negate|FP32 %0"),
    VALUE(Insts::FPReciprocalSquareRoot(ctx, o.a, Instruction::FP64), "%4 = ReciprocalSquareRoot|FP64 %0"),
    VALUE(Insts::FPRound(ctx, o.a, Instruction::FP32), "%4 = Round|FP32 %0"),
    VALUE(Insts::FPTruncate(ctx, o.a, Instruction::FP64), "%4 = Truncate|FP64 %0"),
    VALUE(Insts::IsNan(ctx, o.a, Instruction::FP32), "%4 = IsNan|FP32 %0"),

    VALUE(Insts::BitwiseAnd(ctx, o.a, o.b), "%4 = BitwiseAnd %0, %1"),
    VALUE(Insts::BitwiseExclusiveOr(ctx, o.a, o.b), "%4 = BitwiseExclusiveOr %0, %1"),
    VALUE(Insts::BitwiseOr(ctx, o.a, o.b), "%4 = BitwiseOr %0, %1"),
    VALUE(Insts::MultiplyHighS32(ctx, o.a, o.b), "%4 = MultiplyHighS32 %0, %1"),
    VALUE(Insts::MultiplyHighU32(ctx, o.a, o.b), "%4 = MultiplyHighU32 %0, %1"),
    VALUE(Insts::PackHalf2x16(ctx, o.a, o.b), "%4 = PackHalf2x16 %0, %1"),
    VALUE(Insts::ShiftLeft(ctx, o.a, o.b), "%4 = ShiftLeft %0, %1"),
    VALUE(Insts::ShiftRightS32(ctx, o.a, o.b), "%4 = ShiftRightS32 %0, %1"),
    VALUE(Insts::ShiftRightU32(ctx, o.a, o.b), "%4 = ShiftRightU32 %0, %1"),
    VALUE(Insts::PackDouble2x32(ctx, o.a, o.b), "%4 = PackDouble2x32 %0, %1"),
    VALUE(Insts::PackDouble2x32(ctx, 1.0), "%4 = PackDouble2x32 0x0, 0x3FF00000"),
    VALUE(Insts::PackDouble2x32(ctx, -2.5), "%4 = PackDouble2x32 0x0, 0xC0040000"),
    VALUE(Insts::Shuffle(ctx, o.a, o.b), "%4 = Shuffle %0, %1"),
    VALUE(Insts::IAdd(ctx, o.a, o.b), "%4 = Add %0, %1"),
    VALUE(Insts::ISubtract(ctx, o.a, o.b), "%4 = Subtract %0, %1"),
    VALUE(Insts::IMultiply(ctx, o.a, o.b), "%4 = Multiply %0, %1"),
    VALUE(Insts::IMaximumS32(ctx, o.a, o.b), "%4 = Maximum %0, %1"),
    VALUE(Insts::IMaximumU32(ctx, o.a, o.b), "%4 = MaximumU32 %0, %1"),
    VALUE(Insts::IMinimumS32(ctx, o.a, o.b), "%4 = Minimum %0, %1"),
    VALUE(Insts::IMinimumU32(ctx, o.a, o.b), "%4 = MinimumU32 %0, %1"),
    VALUE(Insts::ICompareEqual(ctx, o.a, o.b), "%4 = CompareEqual %0, %1"),
    VALUE(Insts::ICompareGreater(ctx, o.a, o.b), "%4 = CompareGreater %0, %1"),
    VALUE(Insts::ICompareGreaterOrEqual(ctx, o.a, o.b), "%4 = CompareGreaterOrEqual %0, %1"),
    VALUE(Insts::ICompareGreaterOrEqualUnsigned(ctx, o.a, o.b), "%4 = CompareGreaterOrEqualU32 %0, %1"),
    VALUE(Insts::ICompareGreaterUnsigned(ctx, o.a, o.b), "%4 = CompareGreaterU32 %0, %1"),
    VALUE(Insts::ICompareLess(ctx, o.a, o.b), "%4 = CompareLess %0, %1"),
    VALUE(Insts::ICompareLessOrEqualUnsigned(ctx, o.a, o.b), "%4 = CompareLessOrEqualU32 %0, %1"),
    VALUE(Insts::ICompareLessUnsigned(ctx, o.a, o.b), "%4 = CompareLessU32 %0, %1"),
    VALUE(Insts::ICompareNotEqual(ctx, o.a, o.b), "%4 = CompareNotEqual %0, %1"),
    VALUE(Insts::FPAdd(ctx, o.a, o.b, Instruction::FP32), "%4 = Add|FP32 %0, %1"),
    VALUE(Insts::FPSubtract(ctx, o.a, o.b, Instruction::FP64), "%4 = Subtract|FP64 %0, %1"),
    VALUE(Insts::FPMultiply(ctx, o.a, o.b, Instruction::FP32), "%4 = Multiply|FP32 %0, %1"),
    VALUE(Insts::FPDivide(ctx, o.a, o.b, Instruction::FP64), "%4 = Divide|FP64 %0, %1"),
    VALUE(Insts::FPModulo(ctx, o.a, o.b, Instruction::FP32), "%4 = Modulo|FP32 %0, %1"),
    VALUE(Insts::FPMaximum(ctx, o.a, o.b, Instruction::FP64), "%4 = Maximum|FP64 %0, %1"),
    VALUE(Insts::FPMinimum(ctx, o.a, o.b, Instruction::FP32), "%4 = Minimum|FP32 %0, %1"),
    VALUE(Insts::FPCompareEqual(ctx, o.a, o.b, Instruction::FP32), "%4 = CompareEqual|FP32 %0, %1"),
    VALUE(Insts::FPCompareLess(ctx, o.a, o.b, Instruction::FP64), "%4 = CompareLess|FP64 %0, %1"),

    VALUE(Insts::BitfieldExtractS32(ctx, o.a, o.b, o.c), "%4 = BitfieldExtractS32 %0, %1, %2"),
    VALUE(Insts::BitfieldExtractU32(ctx, o.a, o.b, o.c), "%4 = BitfieldExtractU32 %0, %1, %2"),
    VALUE(Insts::ConditionalSelect(ctx, o.a, o.b, o.c), "%4 = ConditionalSelect %0, %1, %2"),
    VALUE(Insts::ConditionalSelect(ctx, o.a, o.b, o.c, Instruction::FP64), "%4 = ConditionalSelect|FP64 %0, %1, %2"),
    VALUE(Insts::IClampS32(ctx, o.a, o.b, o.c), "%4 = Clamp %0, %1, %2"),
    VALUE(Insts::IClampU32(ctx, o.a, o.b, o.c), "%4 = ClampU32 %0, %1, %2"),
    VALUE(Insts::FPFusedMultiplyAdd(ctx, o.a, o.b, o.c, Instruction::FP32), "%4 = FusedMultiplyAdd|FP32 %0, %1, %2"),
    VALUE(Insts::BitfieldInsert(ctx, o.a, o.b, o.c, o.d), "%4 = BitfieldInsert %0, %1, %2, %3"),
    VALUE(Insts::FPSwizzleAdd(ctx, o.a, o.b, 0x9C), "%4 = SwizzleAdd %0, %1, 0x9C"),
    VALUE(Insts::Ballot(ctx, o.a, 1), "%4 = Ballot #1 %0"),
    VALUE(Insts::UnpackDouble2x32(ctx, o.a, 1), "%4 = UnpackDouble2x32 #1 %0"),
    VALUE(Insts::UnpackHalf2x16(ctx, o.a, 1), "%4 = UnpackHalf2x16 #1 %0"),
    VALUE(Insts::FPSaturate(ctx, o.a, Instruction::FP32), "%4 = Clamp|FP32 %0, 0x0, 0x3F800000"),
    VALUE(Insts::FPSaturate(ctx, o.a, Instruction::FP64),
          "%4 = PackDouble2x32 0x0, 0x0\n%5 = PackDouble2x32 0x0, 0x3FF00000\n%6 = Clamp|FP64 %0, %4, %5"),

    {"BranchIfFalse", [](EmitterContext& ctx, Args& o) { return Insts::BranchIfFalse(ctx, o.label, o.a); },
     "L0 = BranchIfFalse %0", Returns::Label},
    {"BranchIfTrue", [](EmitterContext& ctx, Args& o) { return Insts::BranchIfTrue(ctx, o.label, o.a); },
     "L0 = BranchIfTrue %0", Returns::Label},
    NONE(Insts::Copy(ctx, o.b, o.a), "%1 = Copy %0"),
    NONE(Insts::Copy(ctx, OperandHelper::Register(5, RegisterType::Gpr), o.a), "r5 = Copy %0"),
    NONE(Insts::Copy(ctx, OperandHelper::Register(255, RegisterType::Gpr), o.a), ""),
    NONE(Insts::Copy(ctx, OperandHelper::Register(7, RegisterType::Predicate), o.a), ""),
    NONE(Insts::Return(ctx, o.a), "Return %0"),
    VALUE(Insts::Shuffle(ctx, o.a, o.b, o.c).first, "%4, %5 = Shuffle %0, %1, %2"),
    VALUE(Insts::ShuffleDown(ctx, o.a, o.b, o.c).first, "%4, %5 = ShuffleDown %0, %1, %2"),
    VALUE(Insts::ShuffleUp(ctx, o.a, o.b, o.c).first, "%4, %5 = ShuffleUp %0, %1, %2"),
    VALUE(Insts::ShuffleXor(ctx, o.a, o.b, o.c).first, "%4, %5 = ShuffleXor %0, %1, %2"),

    VALUE(Insts::ImageAtomic(ctx, SamplerType::Texture2D, TextureFormat::R32Uint, TextureFlags::CAS, Binding, Two(o)),
          "%4 = ImageAtomic{Texture2D fmt=R32Uint flags=CAS set=0 binding=7} %0, %1"),
    NONE(Insts::ImageLoad(ctx, SamplerType::Texture3D, TextureFormat::R8Unorm, TextureFlags::Coherent, Binding, 5,
                          std::array<Operand*, 2>{o.c, o.d}, Two(o)),
         "%2, %3 = ImageLoad{Texture3D fmt=R8Unorm flags=Coherent set=0 binding=7} #5 %0, %1"),
    NONE(Insts::ImageStore(ctx, SamplerType::Texture2D | SamplerType::Array, TextureFormat::Unknown, TextureFlags::None,
                           Binding, Two(o)),
         "ImageStore{Texture2D|Array fmt=Unknown flags=None set=0 binding=7} %0, %1"),
    VALUE(Insts::Lod(ctx, SamplerType::TextureCube, TextureFlags::Bindless, Binding, 1, Two(o)),
          "%4 = Lod{TextureCube fmt=Unknown flags=Bindless set=0 binding=7} #1 %0, %1"),
    VALUE(Insts::TextureQuerySamples(ctx, SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::None,
                                     Binding, Two(o)),
          "%4 = TextureQuerySamples{Texture2D|Multisample fmt=Unknown flags=None set=0 binding=7} %0, %1"),
    VALUE(Insts::TextureQuerySize(ctx, SamplerType::Texture1D, TextureFlags::None, Binding, 2, Two(o)),
          "%4 = TextureQuerySize{Texture1D fmt=Unknown flags=None set=0 binding=7} #2 %0, %1"),
    NONE(Insts::TextureSample(ctx, SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::LodLevel, Binding, 9,
                              std::array<Operand*, 2>{o.c, o.d}, Two(o)),
         "%2, %3 = TextureSample{Texture2D|Shadow fmt=Unknown flags=LodLevel set=0 binding=7} #9 %0, %1"),
};
// clang-format on

class EmitterContextInstsTest : public ::testing::Test {
protected:
    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // scope ends while the arena still exists.
    Common::Arena arena;
    // Active for the whole test body, so operands can be created directly in it. Each test gets a
    // new fixture and with it a new arena, but all rows of the table share one.
    IrArena::Scope scope{arena};
};

// How to read the expected text: the storage kind follows the instruction in angle brackets, a
// non-zero index prints as # and the number while index 0 is omitted, and constants print in
// hexadecimal. A literal double is split into low and high word, so 1.0, with the bits
// 0x3FF0000000000000, gives 0x0, 0x3FF00000. Integer and floating-point forms can share an
// instruction name and then differ only in the suffix, as in Add and Add|FP32.
TEST_F(EmitterContextInstsTest, EveryBuilderAppendsItsOperationWithInstructionKindIndexAndSourcesInOrder) {
    // A floor that catches rows being lost from the table; it does not show that every builder has
    // one.
    EXPECT_GE(std::size(Cases), 130u);

    for (const BuilderCase& test : Cases) {
        // All rows share the checks below, so without the trace a failure would not tell which
        // call it belongs to.
        SCOPED_TRACE(test.Call);
        // A new context for each row keeps the text and the last operation free of what earlier
        // rows appended.
        EmitterContext context;
        Args args{OperandHelper::Local(), OperandHelper::Local(), OperandHelper::Local(), OperandHelper::Local(),
                  OperandHelper::Label()};
        TestKit::IrDump dump;
        // Naming the arguments before the call fixes their numbers, whatever order the operations
        // mention them in. The first local a builder creates is therefore %4, and copying the
        // first argument into the second reads %1 = Copy %0. Without this, numbers would follow
        // first appearance and the expected texts would be harder to compare.
        dump.OperandText(args.a);
        dump.OperandText(args.b);
        dump.OperandText(args.c);
        dump.OperandText(args.d);
        dump.OperandText(args.label);

        Operand* result = test.Build(context, args);

        std::string text;
        for (Operation* operation : context.Operations()) {
            // The line break goes between operations and not after the last one, so a single
            // operation matches a plain string. A call that appends nothing gives an empty text,
            // which is what the Copy rows for general register 255 and predicate register 7
            // expect.
            text += (text.empty() ? "" : "\n") + dump.NodeText(operation);
        }
        EXPECT_EQ(text, test.Expected);

        switch (test.Result) {
        case Returns::Dest:
            // Guards the calls to back() below, which are undefined on an empty list. A failed
            // assertion leaves the whole test, so the rows after it are not run.
            ASSERT_FALSE(context.Operations().empty());
            // The last operation counts because a builder may need helpers first. Saturating an
            // FP64 value packs 0.0 into %4 and 1.0 into %5 and then clamps into %6, which is the
            // operand returned. The FP32 form needs no helpers, since its bounds 0x0 and
            // 0x3F800000 fit in single constants.
            EXPECT_EQ(result, context.Operations().back()->GetDest(0));
            EXPECT_EQ(result->Type(), OperandType::LocalVariable);
            // The link must also lead back from the local to the operation that assigns it.
            EXPECT_EQ(result->AsgOp(), context.Operations().back());
            break;
        case Returns::Label:
            // A branch creates no local; it hands back the same label it was given.
            EXPECT_EQ(result, args.label);
            break;
        case Returns::Null:
            // This null comes from the lambda in NONE, so what these rows really test is the text.
            EXPECT_EQ(result, nullptr);
            break;
        }

        for (Operation* operation : context.Operations()) {
            // The context was not asked for precise results, so no builder may set the flag on its
            // own.
            EXPECT_FALSE(operation->ForcePrecise());
            for (Operand* source : operation->Sources()) {
                // Constants are skipped; only locals are checked for a use list. Locals made by an
                // earlier operation of the same call count too, such as the packed bounds that the
                // FP64 clamp reads.
                if (source->Type() == OperandType::LocalVariable) {
                    EXPECT_TRUE(source->UseOps().Contains(operation));
                }
            }
            // The cast gives null for ordinary operations, so only texture and image rows are
            // checked here. The binding pair they pass fills the set and binding shown in the
            // dump, while the separate sampler pair must stay at -1.
            if (auto* texture = dynamic_cast<TextureOperation*>(operation)) {
                EXPECT_EQ(texture->SamplerSet(), -1);
                EXPECT_EQ(texture->SamplerBinding(), -1);
            }
        }
    }
}

// The shuffle rows in the table look only at the first member of the returned pair, so the second
// one and its position are checked here.
TEST_F(EmitterContextInstsTest, ThreeSourceShuffleReturnsValueThenValidityFlag) {
    EmitterContext context;
    Operand* value = OperandHelper::Local();
    auto [shuffled, valid] = Insts::ShuffleXor(context, value, K(1), K(0x1F));

    ASSERT_EQ(context.Operations().size(), 1u);
    Operation* operation = context.Operations()[0];
    // Both results come from one operation with two destinations, not from two operations.
    EXPECT_EQ(operation->DestsCount(), 2);
    EXPECT_EQ(operation->GetDest(0), shuffled);
    // The order is fixed: destination 0 is the shuffled value and destination 1 the flag. Swapping
    // them would still give two valid locals, so only a comparison by position finds it.
    EXPECT_EQ(operation->GetDest(1), valid);
    EXPECT_NE(shuffled, valid);
    // A second destination must be linked to its operation just as the first one is.
    EXPECT_EQ(valid->AsgOp(), operation);
}

TEST_F(EmitterContextInstsTest, EveryCallMakesANewLocalAndCopyIntoRegisterBecomesItsAssignment) {
    EmitterContext context;
    Operand* a = OperandHelper::Local();
    Operand* first = Insts::Copy(context, a);
    Operand* second = Insts::Copy(context, a);
    // Two identical copies are not merged: each call appends an operation and returns a local of
    // its own.
    EXPECT_NE(first, second);
    EXPECT_EQ(context.Operations().size(), 2u);
    // The use list of the source holds one entry for each of the two copies; this is checked
    // before the copy below adds a further use.
    EXPECT_EQ(a->UseOps().Count(), 2);

    Operand* reg = OperandHelper::Register(3, RegisterType::Gpr);
    Insts::Copy(context, reg, a);
    // With a destination chosen by the caller no local is made, and the register itself must point
    // to the copy as its assignment.
    EXPECT_EQ(reg->AsgOp(), context.Operations().back());
}

// Each result feeds the next call, so operations have to stand in the order of the calls: a value
// is assigned before it is read.
TEST_F(EmitterContextInstsTest, NestedBuildersAppendInnerOperationsFirst) {
    EmitterContext context;
    Operand* a = OperandHelper::Local();
    Operand* sum = Insts::IAdd(context, a, K(1));
    Operand* product = Insts::IMultiply(context, sum, K(2));
    Insts::Store(context, StorageKind::LocalMemory, 0, product);

    // No operand was named beforehand here, so numbers follow first appearance, and the
    // destination is printed before the sources. The sum becomes %0, the input %1 and the product
    // %2. Dump also ends every operation with a line break, unlike the text joined in the table
    // test.
    EXPECT_EQ(TestKit::IrDump::Dump(context.Operations()),
              "%0 = Add %1, 0x1\n%2 = Multiply %0, 0x2\nStore<LocalMemory> 0x0, %2\n");
}

// A required source must not be null. This differs from the optional operand in the Store rows for
// IoVariable, where null just leaves it out: PointSize prints 0x16, %0 without it and 0x16, %1, %0
// with it.
TEST_F(EmitterContextInstsTest, MissingSourceIsRejected) {
    EmitterContext context;
    EXPECT_THROW(Insts::IAdd(context, OperandHelper::Local(), nullptr), Common::ArgumentNullException);
    // The failure must come before anything is appended, so that the context is not left with a
    // half-built operation.
    EXPECT_TRUE(context.Operations().empty());
}

} // namespace
