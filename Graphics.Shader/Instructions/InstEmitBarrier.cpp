#include "Graphics.Shader/Instructions/InstEmit.h"

#include "Graphics.Shader/Decoders/InstBar.h"
#include "Graphics.Shader/Decoders/InstMembar.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"

#include <initializer_list>

namespace Shader::Instructions {

using IR::Instruction;
using IR::Operand;
using Translation::EmitterContext;

namespace {

// Barriers have no builder: one operation without destination or sources.
void AddBarrier(EmitterContext& context, Instruction inst) {
    context.Add(IR::IrArena::New<IR::Operation>(inst, nullptr, std::initializer_list<Operand*>{}));
}

} // namespace

void InstEmit::Bar(EmitterContext& context) {
    Decoders::InstBar op = context.GetOp<Decoders::InstBar>();

    // Only the plain wait of the whole thread group has a host equivalent; the barrier number and
    // thread count are not needed for it.
    if (op.BarOp() == Decoders::BarOp::Sync) {
        AddBarrier(context, Instruction::Barrier);
    } else {
        context.GpuAccessor().Log("Invalid barrier mode: " + Decoders::ToString(op.BarOp()) + ".");
    }
}

void InstEmit::Membar(EmitterContext& context) {
    Decoders::InstMembar op = context.GetOp<Decoders::InstMembar>();

    AddBarrier(context, op.Level() == 0 ? Instruction::GroupMemoryBarrier : Instruction::MemoryBarrier);
}

void InstEmit::Depbar(EmitterContext&) {
    // A scoreboard wait: the host orders memory accesses itself.
}

} // namespace Shader::Instructions
