/*
 * Interprets a function's blocks one operation at a time on 32-bit patterns and leaves a text
 * trace of its stores and its return. Run starts at the first block, settles the phis from the
 * block it came from, hands the operations to Execute in order and then follows the block links to
 * a successor. Execute reads through Source and Value and writes through Assign, so the values of
 * locals live in one map that Run clears at the start. What cannot be evaluated throws an
 * EvaluationError, which Run turns into the last line of the trace.
 */
#include "IrEvaluator.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace OptimizerTest {

using Shader::IR::BasicBlock;
using Shader::IR::INode;
using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::StorageKind;
using Shader::Translation::Optimizations::ConstantFolding;

namespace {

// A type of its own lets Run catch just the evaluator's refusals; an exception of another type
// passes through to the test.
struct EvaluationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Hex(std::uint32_t value) {
    return "0x" + Common::StringFormat::Hex(value, 8);
}

float AsFloat(std::uint32_t value) {
    return std::bit_cast<float>(value);
}

std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// True is all ones, so BitwiseNot of a comparison gives its exact opposite, and the branches and
// ConditionalSelect can test for nonzero.
std::uint32_t Bool(bool value) {
    return value ? 0xFFFFFFFFu : 0u;
}

// Arithmetic shift built from a logical one: the vacated top bits are filled when the sign bit is
// set. For 0x80000000 and 4, the shift gives 0x08000000 and the fill 0xF0000000, together
// 0xF8000000. The count wraps at 32, so 33 shifts by 1.
std::uint32_t Sar(std::uint32_t value, std::uint32_t shift) {
    shift &= 31;
    std::uint32_t result = value >> shift;
    if (shift != 0 && (value & 0x80000000u) != 0) {
        result |= ~(0xFFFFFFFFu >> shift);
    }
    return result;
}

// Float to half by truncation of exactly representable values; tests only pack such values.
std::uint32_t FloatToHalfExact(std::uint32_t bits) {
    std::uint32_t sign = (bits >> 16) & 0x8000u;
    // Replaces the float bias of 127 with the half bias of 15. 1.0 is 0x3F800000 with exponent
    // field 127, which becomes 15 and packs as 0x3C00.
    std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7FFFFFu;
    // Zero has exponent field 0, which the range check below would refuse, so it returns early and
    // keeps its sign.
    if ((bits & 0x7FFFFFFFu) == 0) {
        return sign;
    }
    // Half subnormals, infinities and NaNs end here: an exponent field of 255, for example,
    // becomes 143.
    if (exponent <= 0 || exponent >= 31) {
        throw EvaluationError("PackHalf2x16 of a value outside the normal half range");
    }
    return sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
}

} // namespace

std::uint32_t IrEvaluator::Value(Operand* operand) {
    if (operand == nullptr) {
        throw EvaluationError("null operand");
    }
    switch (operand->Type()) {
    case OperandType::Constant:
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::ConstantBuffer: {
        // A word the test did not set reads as 0, the same as in the Load case of Execute.
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    // Locals are found by operand identity. Reading one before its assignment is an error instead
    // of 0, so a pass that drops a definition or moves a use above it shows up in the trace.
    case OperandType::LocalVariable: {
        auto it = values_.find(operand);
        if (it == values_.end()) {
            throw EvaluationError("read of an unassigned local");
        }
        return it->second;
    }
    case OperandType::Undefined:
        return 0;
    default:
        throw EvaluationError("operand kind " + Shader::IR::ToString(operand->Type()));
    }
}

std::uint32_t IrEvaluator::Source(Operation* operation, std::int32_t index) {
    if (index >= operation->SourcesCount()) {
        throw EvaluationError("missing source of " + Shader::IR::ToString(operation->Inst()));
    }
    return Value(operation->GetSource(index));
}

// An operation without a destination has still had its sources read by the time it gets here, so a
// bad source is reported even if the result is dropped.
void IrEvaluator::Assign(Operation* operation, std::uint32_t value) {
    Operand* dest = operation->Dest();
    if (dest != nullptr) {
        values_[dest] = value;
    }
}

bool IrEvaluator::Execute(Operation* operation) {
    constexpr Instruction F32 = Instruction::FP32;
    auto s = [&](std::int32_t index) { return Source(operation, index); };
    auto f = [&](std::int32_t index) { return AsFloat(Source(operation, index)); };
    auto si = [&](std::int32_t index) { return static_cast<std::int32_t>(Source(operation, index)); };

    Instruction inst = operation->Inst();
    // The operand type is or'ed into the instruction, so Add and Add | FP32 are separate cases.
    // The switch works on the integer because such a combination need not be a named enumerator. A
    // type without a case of its own ends in the throw at the bottom.
    switch (static_cast<std::int32_t>(inst)) {
    case static_cast<std::int32_t>(Instruction::Comment):
    case static_cast<std::int32_t>(Instruction::MarkLabel):
    case static_cast<std::int32_t>(Instruction::Branch):
    case static_cast<std::int32_t>(Instruction::BranchIfTrue):
    case static_cast<std::int32_t>(Instruction::BranchIfFalse):
        // Branches do nothing here: Run picks the successor once the block's operations are done.
        return true;
    case static_cast<std::int32_t>(Instruction::Return):
        lines_.push_back(operation->SourcesCount() == 0 ? "return" : "return " + Hex(s(0)));
        return false;
    case static_cast<std::int32_t>(Instruction::Copy):
        Assign(operation, s(0));
        return true;
    case static_cast<std::int32_t>(Instruction::Add):
        Assign(operation, s(0) + s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::Subtract):
        Assign(operation, s(0) - s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::Multiply):
        Assign(operation, s(0) * s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::Negate):
        Assign(operation, 0u - s(0));
        return true;
    case static_cast<std::int32_t>(Instruction::BitwiseAnd):
        Assign(operation, s(0) & s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::BitwiseOr):
        Assign(operation, s(0) | s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::BitwiseExclusiveOr):
        Assign(operation, s(0) ^ s(1));
        return true;
    case static_cast<std::int32_t>(Instruction::BitwiseNot):
        Assign(operation, ~s(0));
        return true;
    case static_cast<std::int32_t>(Instruction::ShiftLeft):
        // The count is masked because C++ leaves a shift of a 32-bit value by 32 or more
        // undefined; a count of 33 shifts by 1.
        Assign(operation, s(0) << (s(1) & 31));
        return true;
    case static_cast<std::int32_t>(Instruction::ShiftRightU32):
        Assign(operation, s(0) >> (s(1) & 31));
        return true;
    case static_cast<std::int32_t>(Instruction::ShiftRightS32):
        Assign(operation, Sar(s(0), s(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::BitfieldExtractU32):
        Assign(operation, ConstantFolding::BitfieldExtractU32(s(0), s(1), s(2)));
        return true;
    case static_cast<std::int32_t>(Instruction::BitfieldExtractS32):
        Assign(operation, ConstantFolding::BitfieldExtractS32(s(0), s(1), s(2)));
        return true;
    case static_cast<std::int32_t>(Instruction::CompareEqual):
        Assign(operation, Bool(s(0) == s(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::CompareNotEqual):
        Assign(operation, Bool(s(0) != s(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::CompareLess):
        Assign(operation, Bool(si(0) < si(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::CompareLessU32):
        Assign(operation, Bool(s(0) < s(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::CompareGreater):
        Assign(operation, Bool(si(0) > si(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Minimum):
        // Signed and unsigned forms differ once the top bit is set: for 0xFFFFFFFF and 1 this
        // gives 0xFFFFFFFF, while MinimumU32 gives 1.
        Assign(operation, static_cast<std::uint32_t>(std::min(si(0), si(1))));
        return true;
    case static_cast<std::int32_t>(Instruction::MinimumU32):
        Assign(operation, std::min(s(0), s(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Maximum):
        Assign(operation, static_cast<std::uint32_t>(std::max(si(0), si(1))));
        return true;
    case static_cast<std::int32_t>(Instruction::ConditionalSelect):
        // The source that is not chosen is not read, so an unassigned local there goes unreported.
        Assign(operation, s(0) != 0 ? s(1) : s(2));
        return true;
    case static_cast<std::int32_t>(Instruction::UnpackHalf2x16):
        Assign(operation, ConstantFolding::UnpackHalf2x16(s(0), operation->Index()));
        return true;
    case static_cast<std::int32_t>(Instruction::PackHalf2x16):
        Assign(operation, FloatToHalfExact(s(0)) | (FloatToHalfExact(s(1)) << 16));
        return true;
    case static_cast<std::int32_t>(Instruction::Add | F32):
        Assign(operation, Bits(f(0) + f(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Subtract | F32):
        Assign(operation, Bits(f(0) - f(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Multiply | F32):
        Assign(operation, Bits(f(0) * f(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Divide | F32):
        Assign(operation, Bits(f(0) / f(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Negate | F32):
        // Flipping the sign bit keeps the rest of the pattern, also for zeros and NaNs.
        Assign(operation, s(0) ^ 0x80000000u);
        return true;
    case static_cast<std::int32_t>(Instruction::CompareLess | F32):
        Assign(operation, Bool(f(0) < f(1)));
        return true;
    case static_cast<std::int32_t>(Instruction::Load):
        if (operation->StorageKind() == StorageKind::Input) {
            auto it = Inputs.find({si(0), si(1)});
            Assign(operation, it == Inputs.end() ? 0u : it->second);
            return true;
        }
        if (operation->StorageKind() == StorageKind::ConstantBuffer && operation->SourcesCount() == 4) {
            std::int32_t slot = BindingToSlot(si(0));
            // Sources 2 and 3 are a vector index and a component, flattened to a word index: 17
            // and 2 give word 70.
            std::int32_t word = static_cast<std::int32_t>(s(2) * 4 + s(3));
            auto it = ConstantBuffers.find({slot, word});
            Assign(operation, it == ConstantBuffers.end() ? 0u : it->second);
            return true;
        }
        // Loads from other storage, or constant-buffer loads with another number of sources, fall
        // through to the throw.
        break;
    case static_cast<std::int32_t>(Instruction::Store): {
        std::string line = "store<" + Shader::IR::ToString(operation->StorageKind()) + ">";
        // The address sources go into the line along with the value, so a pass that redirects a
        // store changes the trace as well.
        for (std::int32_t i = 0; i < operation->SourcesCount(); i++) {
            line += " " + Hex(s(i));
        }
        lines_.push_back(line);
        return true;
    }
    default:
        break;
    }
    throw EvaluationError("cannot evaluate " + Shader::IR::ToString(inst));
}

std::vector<std::string> IrEvaluator::Run(std::span<BasicBlock* const> blocks) {
    // Clearing both lets one evaluator run before and after a pass. The inputs, constant buffers
    // and step limit stay as the test set them.
    values_.clear();
    lines_.clear();
    if (blocks.empty()) {
        return lines_;
    }
    try {
        // The first block has no predecessor, so a phi there fails unless one of its sources names
        // a null block.
        BasicBlock* previous = nullptr;
        BasicBlock* block = blocks[0];
        std::int32_t steps = 0;
        while (block != nullptr) {
            // Phis read their sources as they were on entry, all at once.
            std::vector<std::pair<Operand*, std::uint32_t>> phiValues;
            for (INode* node : block->Operations()) {
                PhiNode* phi = node->AsPhi();
                if (phi == nullptr) {
                    continue;
                }
                bool found = false;
                for (const PhiNode::PhiSource& source : phi->Sources()) {
                    if (source.Block == previous) {
                        phiValues.emplace_back(phi->Dest(), Value(source.Operand));
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    throw EvaluationError("phi without a source for the predecessor");
                }
            }
            // Written after the last read so that phis may refer to each other. With a = 1 and b =
            // 2, the pair a = phi(b), b = phi(a) swaps to 2 and 1; writing at once would give 2
            // and 2.
            for (auto& [dest, value] : phiValues) {
                values_[dest] = value;
            }

            Operation* last = nullptr;
            for (INode* node : block->Operations()) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                // Counts operations over the whole run, so a loop that keeps executing them ends
                // in an error line instead of hanging the test.
                if (++steps > StepLimit) {
                    throw EvaluationError("step limit");
                }
                if (!Execute(operation)) {
                    return lines_;
                }
                last = operation;
            }

            // Falling through is the default, and a null successor ends the run without a return
            // line.
            BasicBlock* next = block->Next();
            if (last != nullptr) {
                if (last->Inst() == Instruction::Branch) {
                    next = block->Branch();
                } else if (last->Inst() == Instruction::BranchIfTrue && block->Branch() != nullptr) {
                    // The target comes from the block's links, not from the label operand. The
                    // condition is read again here, after the operations of the block have run.
                    next = Source(last, 0) != 0 ? block->Branch() : block->Next();
                } else if (last->Inst() == Instruction::BranchIfFalse && block->Branch() != nullptr) {
                    next = Source(last, 0) == 0 ? block->Branch() : block->Next();
                }
            }
            previous = block;
            block = next;
        }
    } catch (const EvaluationError& error) {
        // Lines recorded before the failure stay in front of the error line.
        lines_.push_back(std::string("error: ") + error.what());
    }
    return lines_;
}

} // namespace OptimizerTest
