/*
 * Gives each unsupported instruction an emitter of the common signature that hands its name to
 * LogUnsupported. These emitters decode no fields and write no destination, so a register or
 * predicate the instruction would have set keeps its earlier value for the code that follows. The
 * LogLeftOut overloads serve a different case: an emitter that handles an instruction in general
 * but has to drop one particular use of it, and therefore reports the address and a reason as
 * well.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

// Instructions the translator does not support: they leave no IR, only a warning in the log, and
// the translation goes on without them.

namespace Shader::Instructions {

using Decoders::InstName;

namespace {

// Passes the warning that an instruction is not supported to the accessor's log.
void LogUnsupported(Translation::EmitterContext& context, InstName name) {
    // The name comes from the caller and not from the current operation, which lets several
    // operand forms report one common name.
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + " is not supported.");
}

} // namespace

// The destination register is not written, not even with zero.
void B2r(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::B2r);
}

void Bpt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Bpt);
}

void Cctl(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctl);
}

void Cctll(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctll);
}

void Cctlt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctlt);
}

void Cs2r(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cs2r);
}

// The register, immediate and constant buffer forms of FCHK all report the one name Fchk, so the
// log does not tell which form was met.
void FchkR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void FchkI(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void FchkC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void Getcrsptr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Getcrsptr);
}

void Getlmembase(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Getlmembase);
}

void Ide(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Ide);
}

// Both IDP forms share the name Idp in the log.
void IdpR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Idp);
}

void IdpC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Idp);
}

// The four IMADSP forms, told apart here by the suffixes R, I, C and Rc, likewise log one name.
void ImadspR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void ImadspI(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void ImadspC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void ImadspRc(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

// No call or branch is emitted here; the same holds for the jumps below.
void Jcal(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jcal);
}

void Jmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jmp);
}

void Jmx(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jmx);
}

void Lepc(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Lepc);
}

void Longjmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Longjmp);
}

void Pexit(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Pexit);
}

void Plongjmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Plongjmp);
}

// As with the other emitters here, the operands are not even read, so no IR depends on them.
void R2b(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::R2b);
}

void Ram(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Ram);
}

void Rtt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Rtt);
}

void Sam(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Sam);
}

void Setcrsptr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Setcrsptr);
}

void Setlmembase(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Setlmembase);
}

void Stp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Stp);
}

void Txa(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Txa);
}

// Vabsdiff and Vabsdiff4 are separate instructions with separate names, unlike the operand forms
// above, so the log tells them apart.
void Vabsdiff(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vabsdiff);
}

void Vabsdiff4(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vabsdiff4);
}

void Vadd(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vadd);
}

// VOTE.VTG has nothing the host could act on, so it is dropped without a warning.
void Votevtg(Translation::EmitterContext&) {}

void Vset(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vset);
}

void Vshl(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vshl);
}

void Vshr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vshr);
}

// Takes the accessor and the operation from the context, so it describes whichever instruction is
// current at the moment of the call.
void InstEmit::LogLeftOut(Translation::EmitterContext& context, const std::string& reason) {
    LogLeftOut(context.GpuAccessor(), context.CurrentOp(), reason);
}

// Serves callers that hold an accessor and an operation but no emitter context. The reason is set
// between a colon and a closing full stop, so it should be a phrase without its own final
// punctuation.
void InstEmit::LogLeftOut(IGpuAccessor& gpuAccessor, const Decoders::InstOp& op, const std::string& reason) {
    gpuAccessor.Log("Shader instruction " + Decoders::ToString(op.Name) + " at 0x" +
                    Common::StringFormat::Hex(op.Address, 4) + " is left out: " + reason + ".");
}

} // namespace Shader::Instructions
