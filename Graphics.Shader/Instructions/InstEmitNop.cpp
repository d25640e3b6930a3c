#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

// Instructions the translator does not support: they leave no IR, only a warning in the log, and
// the translation goes on without them.

namespace Shader::Instructions {

using Decoders::InstName;

void InstEmit::B2r(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::B2r);
}

void InstEmit::Bpt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Bpt);
}

void InstEmit::Cctl(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctl);
}

void InstEmit::Cctll(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctll);
}

void InstEmit::Cctlt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cctlt);
}

void InstEmit::Cs2r(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Cs2r);
}

void InstEmit::FchkR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void InstEmit::FchkI(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void InstEmit::FchkC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Fchk);
}

void InstEmit::Getcrsptr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Getcrsptr);
}

void InstEmit::Getlmembase(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Getlmembase);
}

void InstEmit::Ide(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Ide);
}

void InstEmit::IdpR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Idp);
}

void InstEmit::IdpC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Idp);
}

void InstEmit::ImadspR(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void InstEmit::ImadspI(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void InstEmit::ImadspC(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void InstEmit::ImadspRc(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Imadsp);
}

void InstEmit::Jcal(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jcal);
}

void InstEmit::Jmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jmp);
}

void InstEmit::Jmx(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Jmx);
}

void InstEmit::Lepc(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Lepc);
}

void InstEmit::Longjmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Longjmp);
}

void InstEmit::Pexit(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Pexit);
}

void InstEmit::Plongjmp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Plongjmp);
}

void InstEmit::Pret(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Pret);
}

void InstEmit::R2b(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::R2b);
}

void InstEmit::Ram(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Ram);
}

void InstEmit::Rtt(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Rtt);
}

void InstEmit::Sam(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Sam);
}

void InstEmit::Setcrsptr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Setcrsptr);
}

void InstEmit::Setlmembase(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Setlmembase);
}

void InstEmit::Stp(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Stp);
}

void InstEmit::Txa(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Txa);
}

void InstEmit::Vabsdiff(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vabsdiff);
}

void InstEmit::Vabsdiff4(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vabsdiff4);
}

void InstEmit::Vadd(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vadd);
}

// VOTE.VTG has nothing the host could act on, so it is dropped without a warning.
void InstEmit::Votevtg(Translation::EmitterContext&) {}

void InstEmit::Vset(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vset);
}

void InstEmit::Vshl(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vshl);
}

void InstEmit::Vshr(Translation::EmitterContext& context) {
    LogUnsupported(context, InstName::Vshr);
}

void InstEmit::LogUnsupported(Translation::EmitterContext& context, Decoders::InstName name) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + " is not supported.");
}

void InstEmit::LogLeftOut(Translation::EmitterContext& context, const std::string& reason) {
    const Decoders::InstOp& op = context.CurrentOp();
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(op.Name) + " at 0x" +
                              Common::StringFormat::Hex(op.Address, 4) + " is left out: " + reason + ".");
}

} // namespace Shader::Instructions
