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

void InstEmit::DaddR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DaddI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DaddC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Depbar(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DfmaR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DfmaI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DfmaC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DfmaRc(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmnmxR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmnmxI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmnmxC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmulR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmulI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DmulC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetpR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetpI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::DsetpC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2fR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2fI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2fC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2iR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2iI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::F2iC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FaddR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FaddI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FaddC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Fadd32i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FcmpR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FcmpI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FcmpC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FcmpRc(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FfmaR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FfmaI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FfmaC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FfmaRc(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Ffma32i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmnmxR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmnmxI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmnmxC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmulR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmulI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FmulC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Fmul32i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetpR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetpI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::FsetpC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Fswzadd(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hadd2R(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hadd2I(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hadd2C(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hadd232i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hfma2R(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hfma2I(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hfma2C(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hfma2Rc(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hfma232i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hmul2R(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hmul2I(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hmul2C(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hmul232i(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hset2R(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hset2I(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hset2C(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hsetp2R(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hsetp2I(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Hsetp2C(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2fR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2fI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2fC(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2iR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2iI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::I2iC(Translation::EmitterContext& context) {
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

void InstEmit::Mufu(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::Nop(Translation::EmitterContext& context) {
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

void InstEmit::RroR(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::RroI(Translation::EmitterContext& context) {
    LogNotImplemented(context);
}

void InstEmit::RroC(Translation::EmitterContext& context) {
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
