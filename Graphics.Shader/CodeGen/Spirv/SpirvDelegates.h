/*
 * Gathers pointers to the module's emit functions in one table, so that shared generator code can
 * be told which SPIR-V instruction to emit without a switch of its own. The aliases group the
 * operations by operand count, which lets the compiler reject a binary operation handed to a unary
 * shape. Code takes the table from Instance, picks a member and applies it to a module. Signed,
 * unsigned and floating-point forms are separate members because SPIR-V has separate instructions
 * for them, so the caller must choose by operand type.
 */
#pragma once

#include "Spv.Generator/Module.h"

namespace Shader::CodeGen::Spirv {

// The emit operations that the generator shapes are handed, one member per operation. They are
// member pointers of the module, so one table serves every context and calling one costs no
// allocation: the shape applies it to the context it works on.
struct SpirvDelegates {
    // Result type, then one to four operands.
    using Unary = Spv::Instruction* (Spv::Module::*)(Spv::Instruction*, Spv::Instruction*);
    using Binary = Spv::Instruction* (Spv::Module::*)(Spv::Instruction*, Spv::Instruction*, Spv::Instruction*);
    using Ternary = Spv::Instruction* (Spv::Module::*)(Spv::Instruction*, Spv::Instruction*, Spv::Instruction*,
                                                       Spv::Instruction*);
    using Quaternary = Spv::Instruction* (Spv::Module::*)(Spv::Instruction*, Spv::Instruction*, Spv::Instruction*,
                                                          Spv::Instruction*, Spv::Instruction*);
    // Result type, pointer, memory scope, semantics, value.
    using Atomic = Quaternary;

    Unary GlslFAbs = &Spv::Module::GlslFAbs;
    Unary GlslSAbs = &Spv::Module::GlslSAbs;
    Unary GlslCeil = &Spv::Module::GlslCeil;
    Unary GlslCos = &Spv::Module::GlslCos;
    Unary GlslExp2 = &Spv::Module::GlslExp2;
    Unary GlslFloor = &Spv::Module::GlslFloor;
    Unary GlslLog2 = &Spv::Module::GlslLog2;
    Unary FNegate = &Spv::Module::FNegate;
    Unary SNegate = &Spv::Module::SNegate;
    Unary GlslInverseSqrt = &Spv::Module::GlslInverseSqrt;
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    Unary GlslRoundEven = &Spv::Module::GlslRoundEven;
    Unary GlslSin = &Spv::Module::GlslSin;
    Unary GlslSqrt = &Spv::Module::GlslSqrt;
    Unary GlslTrunc = &Spv::Module::GlslTrunc;
    // Works on booleans. Not, further down, flips the bits of an integer, and SPIR-V does not
    // allow one in place of the other.
    Unary LogicalNot = &Spv::Module::LogicalNot;
    Unary DPdxFine = &Spv::Module::DPdxFine;
    Unary DPdyFine = &Spv::Module::DPdyFine;
    Unary BitCount = &Spv::Module::BitCount;
    Unary BitReverse = &Spv::Module::BitReverse;
    Unary Not = &Spv::Module::Not;
    // The FOrd comparisons are ordered: they give false when either operand is NaN. That includes
    // FOrdNotEqual, so it differs from the C++ operator, for which NaN != NaN is true.
    Binary FOrdEqual = &Spv::Module::FOrdEqual;
    Binary IEqual = &Spv::Module::IEqual;
    Binary FOrdGreaterThan = &Spv::Module::FOrdGreaterThan;
    Binary SGreaterThan = &Spv::Module::SGreaterThan;
    Binary FOrdGreaterThanEqual = &Spv::Module::FOrdGreaterThanEqual;
    Binary SGreaterThanEqual = &Spv::Module::SGreaterThanEqual;
    Binary FOrdLessThan = &Spv::Module::FOrdLessThan;
    Binary SLessThan = &Spv::Module::SLessThan;
    Binary FOrdLessThanEqual = &Spv::Module::FOrdLessThanEqual;
    Binary SLessThanEqual = &Spv::Module::SLessThanEqual;
    Binary FOrdNotEqual = &Spv::Module::FOrdNotEqual;
    Binary INotEqual = &Spv::Module::INotEqual;
    // Signedness lies in the instruction, not in the operands. The bits 0xFFFFFFFF compared with 1
    // are greater here, but less under SGreaterThan, which reads them as -1.
    Binary UGreaterThanEqual = &Spv::Module::UGreaterThanEqual;
    Binary UGreaterThan = &Spv::Module::UGreaterThan;
    Binary ULessThanEqual = &Spv::Module::ULessThanEqual;
    Binary ULessThan = &Spv::Module::ULessThan;
    Binary FAdd = &Spv::Module::FAdd;
    Binary IAdd = &Spv::Module::IAdd;
    Binary FDiv = &Spv::Module::FDiv;
    Binary SDiv = &Spv::Module::SDiv;
    Binary GlslFMax = &Spv::Module::GlslFMax;
    Binary GlslSMax = &Spv::Module::GlslSMax;
    Binary GlslFMin = &Spv::Module::GlslFMin;
    Binary GlslSMin = &Spv::Module::GlslSMin;
    // With one NaN operand NMax and NMin return the other operand, whereas FMax and FMin leave
    // open which one comes back.
    Binary GlslNMax = &Spv::Module::GlslNMax;
    Binary GlslNMin = &Spv::Module::GlslNMin;
    // The result takes the sign of the second operand: -1 mod 3 gives 2, where the C function fmod
    // gives -1.
    Binary FMod = &Spv::Module::FMod;
    Binary FMul = &Spv::Module::FMul;
    Binary IMul = &Spv::Module::IMul;
    Binary FSub = &Spv::Module::FSub;
    Binary ISub = &Spv::Module::ISub;
    Binary LogicalAnd = &Spv::Module::LogicalAnd;
    // On booleans, inequality is the exclusive or; BitwiseXor accepts integers only.
    Binary LogicalNotEqual = &Spv::Module::LogicalNotEqual;
    Binary LogicalOr = &Spv::Module::LogicalOr;
    Binary BitwiseAnd = &Spv::Module::BitwiseAnd;
    Binary BitwiseXor = &Spv::Module::BitwiseXor;
    Binary BitwiseOr = &Spv::Module::BitwiseOr;
    Binary ShiftLeftLogical = &Spv::Module::ShiftLeftLogical;
    // Copies the sign bit into the vacated places, so -8 shifted by 1 is -4. The logical shift
    // fills with zeros and turns the same bits into 0x7FFFFFFC.
    Binary ShiftRightArithmetic = &Spv::Module::ShiftRightArithmetic;
    Binary ShiftRightLogical = &Spv::Module::ShiftRightLogical;
    Binary GlslUMax = &Spv::Module::GlslUMax;
    Binary GlslUMin = &Spv::Module::GlslUMin;
    // Each atomic yields the value that was in memory before the operation, not the updated one.
    Atomic AtomicIAdd = &Spv::Module::AtomicIAdd;
    Atomic AtomicAnd = &Spv::Module::AtomicAnd;
    Atomic AtomicSMin = &Spv::Module::AtomicSMin;
    Atomic AtomicUMin = &Spv::Module::AtomicUMin;
    Atomic AtomicSMax = &Spv::Module::AtomicSMax;
    Atomic AtomicUMax = &Spv::Module::AtomicUMax;
    Atomic AtomicOr = &Spv::Module::AtomicOr;
    Atomic AtomicExchange = &Spv::Module::AtomicExchange;
    Atomic AtomicXor = &Spv::Module::AtomicXor;
    Ternary GlslFClamp = &Spv::Module::GlslFClamp;
    Ternary GlslSClamp = &Spv::Module::GlslSClamp;
    Ternary GlslFma = &Spv::Module::GlslFma;
    // Operands are base, offset and bit count. Taking 4 bits at offset 4 from 0xF0 gives -1 here,
    // because the top extracted bit is extended, and 15 with the unsigned form.
    Ternary BitFieldSExtract = &Spv::Module::BitFieldSExtract;
    Ternary BitFieldUExtract = &Spv::Module::BitFieldUExtract;
    Ternary GlslUClamp = &Spv::Module::GlslUClamp;
    // Operands are base, insert, offset and count. Inserting 0xA into 0xFF00 at offset 4 with
    // count 4 gives 0xFFA0.
    Quaternary BitFieldInsert = &Spv::Module::BitFieldInsert;

    // The table is built on the first call, and C++ guarantees that this happens once even when
    // several threads arrive together. It is constant afterwards, so sharing the reference needs
    // no lock.
    static const SpirvDelegates& Instance() noexcept {
        static const SpirvDelegates delegates;
        return delegates;
    }
};

} // namespace Shader::CodeGen::Spirv
