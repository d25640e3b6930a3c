#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

// Emitters whose families are not written yet: they emit nothing and say so in the log, so that
// a test accessor can refuse a translation that met one.

namespace Shader::Instructions {

void InstEmit::LogNotImplemented(Translation::EmitterContext& context) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(context.CurrentOp().Name) +
                              " is not implemented.");
}

void InstEmit::LogLeftOut(Translation::EmitterContext& context, const std::string& reason) {
    const Decoders::InstOp& op = context.CurrentOp();
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(op.Name) + " at 0x" +
                              Common::StringFormat::Hex(op.Address, 4) + " is left out: " + reason + ".");
}

} // namespace Shader::Instructions
