#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <initializer_list>

namespace Shader::IR {
class INode;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation::Transforms {

// Builds new operations into a block's list next to a cell that is in the list. The transform
// passes write their replacement code this way, one operation at a time, so the order of the calls
// is the order of the code.
class NodeInserter {
public:
    // Links the node directly before (after) the cell; returns the node's new cell.
    static IR::NodeCell* Before(IR::NodeCell* cell, IR::INode* node);
    static IR::NodeCell* After(IR::NodeCell* cell, IR::INode* node);

    // dest = inst(sources) before the cell, into a new local; returns the local.
    static IR::Operand* Before(IR::NodeCell* cell, IR::Instruction inst, std::initializer_list<IR::Operand*> sources);
    // The same with a storage kind (loads).
    static IR::Operand* Before(IR::NodeCell* cell, IR::Instruction inst, IR::StorageKind storageKind,
                               std::initializer_list<IR::Operand*> sources);
    // dest = inst(sources) before the cell, into the given destination; returns the new cell.
    static IR::NodeCell* BeforeInto(IR::NodeCell* cell, IR::Instruction inst, IR::StorageKind storageKind,
                                    IR::Operand* dest, std::initializer_list<IR::Operand*> sources);

    // A new operation that is in no list yet.
    static IR::Operation* New(IR::Instruction inst, IR::Operand* dest, std::initializer_list<IR::Operand*> sources);
    static IR::Operation* New(IR::Instruction inst, IR::StorageKind storageKind, IR::Operand* dest,
                              std::initializer_list<IR::Operand*> sources);

    static IR::Operand* Const(std::int32_t value);
};

} // namespace Shader::Translation::Transforms
