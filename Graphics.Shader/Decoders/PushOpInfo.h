#pragma once

#include "Common/InsertionOrderedMap.h"
#include "Graphics.Shader/Decoders/InstOp.h"

namespace Shader::IR {
class Operand;
} // namespace Shader::IR

namespace Shader::Decoders {

class Block;

// One SSY, PBK or PCNT of a block. Records are referenced from other blocks' sync-target maps,
// so they are arena-allocated and never move.
struct PushOpInfo {
    explicit PushOpInfo(const InstOp& op) : Op(op) {}
    PushOpInfo(const PushOpInfo&) = delete;
    PushOpInfo& operator=(const PushOpInfo&) = delete;

    InstOp Op;
    // Every block whose final pop consumes this push, with the local that carries the push's
    // identifier to that pop.
    Common::InsertionOrderedMap<Block*, IR::Operand*> Consumers;
};

} // namespace Shader::Decoders
