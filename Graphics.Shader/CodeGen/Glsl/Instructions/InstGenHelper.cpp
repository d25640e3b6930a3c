#include "Graphics.Shader/CodeGen/Glsl/Instructions/InstGenHelper.h"

#include "Common/Exception.h"
#include "Graphics.Shader/StructuredIr/AstOperand.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"

#include <array>

namespace Shader::CodeGen::Glsl::Instructions {

using IR::Instruction;

namespace {

constexpr std::size_t TableSize = static_cast<std::size_t>(Instruction::Count);

std::array<InstInfo, TableSize> BuildTable() {
    std::array<InstInfo, TableSize> table{};
    auto add = [&table](Instruction inst, InstType form, const char* text = nullptr, std::int32_t precedence = 0) {
        table[static_cast<std::size_t>(inst)] = InstInfo{text, form, precedence};
    };
    using I = Instruction;
    using T = InstType;
    add(I::Absolute, T::CallUnary, "abs");
    add(I::Add, T::OpBinaryCom, "+", 2);
    add(I::AtomicAdd, T::AtomicBinary, "atomicAdd");
    add(I::AtomicAnd, T::AtomicBinary, "atomicAnd");
    add(I::AtomicCompareAndSwap, T::AtomicTernary, "atomicCompSwap");
    add(I::AtomicMinS32, T::AtomicBinary, "atomicMin");
    add(I::AtomicMinU32, T::AtomicBinary, "atomicMin");
    add(I::AtomicMaxS32, T::AtomicBinary, "atomicMax");
    add(I::AtomicMaxU32, T::AtomicBinary, "atomicMax");
    add(I::AtomicOr, T::AtomicBinary, "atomicOr");
    add(I::AtomicSwap, T::AtomicBinary, "atomicExchange");
    add(I::AtomicXor, T::AtomicBinary, "atomicXor");
    add(I::Ballot, T::Special);
    add(I::Barrier, T::CallNullary, "barrier");
    add(I::BitCount, T::CallUnary, "bitCount");
    add(I::BitfieldExtractS32, T::CallTernary, "bitfieldExtract");
    add(I::BitfieldExtractU32, T::CallTernary, "bitfieldExtract");
    add(I::BitfieldInsert, T::CallQuaternary, "bitfieldInsert");
    add(I::BitfieldReverse, T::CallUnary, "bitfieldReverse");
    add(I::BitwiseAnd, T::OpBinaryCom, "&", 6);
    add(I::BitwiseExclusiveOr, T::OpBinaryCom, "^", 7);
    add(I::BitwiseNot, T::OpUnary, "~");
    add(I::BitwiseOr, T::OpBinaryCom, "|", 8);
    add(I::Call, T::Special);
    add(I::Ceiling, T::CallUnary, "ceil");
    add(I::Clamp, T::CallTernary, "clamp");
    add(I::ClampU32, T::CallTernary, "clamp");
    add(I::CompareEqual, T::OpBinaryCom, "==", 5);
    add(I::CompareGreater, T::OpBinary, ">", 4);
    add(I::CompareGreaterOrEqual, T::OpBinary, ">=", 4);
    add(I::CompareGreaterOrEqualU32, T::OpBinary, ">=", 4);
    add(I::CompareGreaterU32, T::OpBinary, ">", 4);
    add(I::CompareLess, T::OpBinary, "<", 4);
    add(I::CompareLessOrEqual, T::OpBinary, "<=", 4);
    add(I::CompareLessOrEqualU32, T::OpBinary, "<=", 4);
    add(I::CompareLessU32, T::OpBinary, "<", 4);
    add(I::CompareNotEqual, T::OpBinaryCom, "!=", 5);
    add(I::ConditionalSelect, T::OpTernary, "?:", 12);
    add(I::ConvertFP32ToFP64, T::CallUnary, "double");
    add(I::ConvertFP64ToFP32, T::CallUnary, "float");
    add(I::ConvertFP32ToS32, T::CallUnary, "int");
    add(I::ConvertFP32ToU32, T::CallUnary, "uint");
    add(I::ConvertFP64ToS32, T::CallUnary, "int");
    add(I::ConvertFP64ToU32, T::CallUnary, "uint");
    add(I::ConvertS32ToFP32, T::CallUnary, "float");
    add(I::ConvertS32ToFP64, T::CallUnary, "double");
    add(I::ConvertU32ToFP32, T::CallUnary, "float");
    add(I::ConvertU32ToFP64, T::CallUnary, "double");
    add(I::Cosine, T::CallUnary, "cos");
    add(I::Ddx, T::CallUnary, "dFdx");
    add(I::Ddy, T::CallUnary, "dFdy");
    add(I::Discard, T::OpNullary, "discard");
    add(I::Divide, T::OpBinary, "/", 1);
    add(I::EmitVertex, T::CallNullary, "EmitVertex");
    add(I::EndPrimitive, T::CallNullary, "EndPrimitive");
    add(I::ExponentB2, T::CallUnary, "exp2");
    add(I::FSIBegin, T::Special);
    add(I::FSIEnd, T::Special);
    add(I::FindLSB, T::CallUnary, "findLSB");
    add(I::FindMSBS32, T::CallUnary, "findMSB");
    add(I::FindMSBU32, T::CallUnary, "findMSB");
    add(I::Floor, T::CallUnary, "floor");
    add(I::FusedMultiplyAdd, T::CallTernary, "fma");
    add(I::GroupMemoryBarrier, T::CallNullary, "groupMemoryBarrier");
    add(I::ImageLoad, T::Special);
    add(I::ImageStore, T::Special);
    add(I::ImageAtomic, T::Special);
    add(I::IsNan, T::CallUnary, "isnan");
    add(I::Load, T::Special);
    add(I::InterpolateAtCentroid, T::Special);
    add(I::InterpolateAtOffset, T::Special);
    add(I::Lod, T::Special);
    add(I::LogarithmB2, T::CallUnary, "log2");
    add(I::LogicalAnd, T::OpBinaryCom, "&&", 9);
    add(I::LogicalExclusiveOr, T::OpBinaryCom, "^^", 10);
    add(I::LogicalNot, T::OpUnary, "!");
    add(I::LogicalOr, T::OpBinaryCom, "||", 11);
    add(I::LoopBreak, T::OpNullary, "break");
    add(I::LoopContinue, T::OpNullary, "continue");
    add(I::Maximum, T::CallBinary, "max");
    add(I::MaximumU32, T::CallBinary, "max");
    add(I::MemoryBarrier, T::CallNullary, "memoryBarrier");
    add(I::Minimum, T::CallBinary, "min");
    add(I::MinimumU32, T::CallBinary, "min");
    add(I::Modulo, T::CallBinary, "mod");
    add(I::Multiply, T::OpBinaryCom, "*", 1);
    add(I::MultiplyHighS32, T::CallBinary, "Helper_MultiplyHighS32");
    add(I::MultiplyHighU32, T::CallBinary, "Helper_MultiplyHighU32");
    add(I::Negate, T::Special);
    add(I::PackDouble2x32, T::Special);
    add(I::PackHalf2x16, T::Special);
    add(I::ReciprocalSquareRoot, T::CallUnary, "inversesqrt");
    add(I::Return, T::OpNullary, "return");
    add(I::Round, T::CallUnary, "roundEven");
    add(I::ShiftLeft, T::OpBinary, "<<", 3);
    add(I::ShiftRightS32, T::OpBinary, ">>", 3);
    add(I::ShiftRightU32, T::OpBinary, ">>", 3);
    add(I::Shuffle, T::Special);
    add(I::ShuffleDown, T::CallBinary, "subgroupShuffleDown");
    add(I::ShuffleUp, T::CallBinary, "subgroupShuffleUp");
    add(I::ShuffleXor, T::CallBinary, "subgroupShuffleXor");
    add(I::Sine, T::CallUnary, "sin");
    add(I::SquareRoot, T::CallUnary, "sqrt");
    add(I::Store, T::Special);
    add(I::Subtract, T::OpBinary, "-", 2);
    add(I::SwizzleAdd, T::CallTernary, "Helper_SwizzleAdd");
    add(I::TextureSample, T::Special);
    add(I::TextureQuerySamples, T::Special);
    add(I::TextureQuerySize, T::Special);
    add(I::Truncate, T::CallUnary, "trunc");
    add(I::UnpackDouble2x32, T::Special);
    add(I::UnpackHalf2x16, T::Special);
    add(I::VectorExtract, T::Special);
    add(I::VoteAll, T::CallUnary, "allInvocationsARB");
    add(I::VoteAllEqual, T::CallUnary, "allInvocationsEqualARB");
    add(I::VoteAny, T::CallUnary, "anyInvocationARB");
    return table;
}

bool Has(InstType form, InstType flag) {
    return (form & flag) != static_cast<InstType>(0);
}

} // namespace

const InstInfo& InstGenHelper::GetInstructionInfo(Instruction inst) {
    static const std::array<InstInfo, TableSize> table = BuildTable();
    auto slot = static_cast<std::size_t>(static_cast<std::uint32_t>(inst & Instruction::Mask));
    if (slot >= table.size()) {
        throw Common::IndexOutOfRangeException();
    }
    return table[slot];
}

bool InstGenHelper::NeedsParenthesis(StructuredIr::IAstNode* node, Instruction parentInst, const InstInfo& parentInfo,
                                     bool isLhs) {
    StructuredIr::AstOperation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr) {
        return IsNegativeConst(node) && parentInfo.Form == InstType::OpUnary;
    }
    if (Has(parentInfo.Form, InstType::Call | InstType::Special)) {
        return false;
    }
    const InstInfo& info = GetInstructionInfo(operation->Inst());
    if (Has(info.Form, InstType::Call | InstType::Special)) {
        return false;
    }
    if (info.Precedence < parentInfo.Precedence) {
        return false;
    }
    if (info.Precedence == parentInfo.Precedence && isLhs) {
        return false;
    }
    if (operation->Inst() == parentInst && info.Form == InstType::OpBinaryCom) {
        return false;
    }
    return true;
}

bool InstGenHelper::IsNegativeConst(StructuredIr::IAstNode* node) {
    StructuredIr::AstOperand* operand = node != nullptr ? node->AsOperand() : nullptr;
    return operand != nullptr && operand->Type() == IR::OperandType::Constant && operand->Value() < 0;
}

} // namespace Shader::CodeGen::Glsl::Instructions
