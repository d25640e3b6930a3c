#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

// Emitters whose families are not written yet: they emit nothing and say so in the log, so that
// a test accessor can refuse a translation that met one.

namespace Shader::Instructions {

void InstEmit::Al2p(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Ald(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Ast(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Bar(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Depbar(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Fswzadd(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Ipa(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Isberd(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Membar(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::OutR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::OutI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::OutC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Shfl(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuatomB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Suatom(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuatomB2(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuatomCasB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuatomCas(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuldDB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuldD(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuldB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Suld(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SuredB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Sured(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SustDB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SustD(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::SustB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Sust(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tex(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TexB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Texs(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TexsF16(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tld(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TldB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tlds(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TldsF16(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tld4(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tld4B(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tld4s(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tld4sF16(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Tmml(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TmmlB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Txd(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TxdB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Txq(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::TxqB(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Vmad(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Vmnmx(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Vote(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Vsetp(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::LogNotImplemented(Translation::EmitterContext& context) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(context.CurrentOp().Name) +
                              " is not implemented.");
}

} // namespace Shader::Instructions
