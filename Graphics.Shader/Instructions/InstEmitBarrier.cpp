#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmit.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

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

// Only compute and tessellation control threads form groups that can wait for each other or
// order memory among themselves.
bool HasThreadGroups(ShaderStage stage) {
    return stage == ShaderStage::Compute || stage == ShaderStage::TessellationControl;
}

} // namespace

void Bar(EmitterContext& context) {
    Decoders::InstBar op = context.GetOp<Decoders::InstBar>();

    // Only the plain wait of the whole thread group has a host equivalent; the barrier number and
    // thread count are not needed for it.
    if (op.BarOp() == Decoders::BarOp::Sync) {
        const ShaderStage stage = context.Definitions().Stage();
        if (!HasThreadGroups(stage)) {
            InstEmit::LogLeftOut(context, "threads of the " + ToString(stage) + " stage form no group to wait for");
            return;
        }
        AddBarrier(context, Instruction::Barrier);
        // The program's own wait orders the outputs of a patch as well as an added one would.
        context.SharedOutputs() = {false, false};
    } else {
        context.GpuAccessor().Log("Invalid barrier mode: " + Decoders::ToString(op.BarOp()) + ".");
    }
}

void Membar(EmitterContext& context) {
    Decoders::InstMembar op = context.GetOp<Decoders::InstMembar>();

    // A group-wide ordering where the host has none becomes the device-wide one, which also
    // orders everything the narrower one would. A tessellation control program's patch waits
    // as a group, but hosts order its memory only device-wide.
    const bool group = op.Level() == 0 && context.Definitions().Stage() == ShaderStage::Compute;
    AddBarrier(context, group ? Instruction::GroupMemoryBarrier : Instruction::MemoryBarrier);
}

void Depbar(EmitterContext&) {
    // A scoreboard wait: the host orders memory accesses itself.
}

} // namespace Shader::Instructions
