/*
 * Creates operations in the IR arena and links them into the list that a given cell belongs to.
 * The overloads narrow down to two steps: New allocates the operation, and Before or After places
 * it. Code can thus be built by passing the local returned by one call as a source of the next.
 */
#include "Graphics.Shader/Translation/Transforms/NodeInserter.h"

#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Shader::Translation::Transforms {

using IR::IrArena;
using IR::NodeCell;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;

// The list is taken from the cell, so the cell must still be linked. Repeated calls with the same
// cell keep their order, since each node lands behind the earlier ones.
NodeCell* NodeInserter::Before(NodeCell* cell, IR::INode* node) {
    return cell->List()->AddBefore(cell, node);
}

// Repeated calls with the same cell would reverse the order; to append a sequence, pass the
// returned cell to the next call.
NodeCell* NodeInserter::After(NodeCell* cell, IR::INode* node) {
    return cell->List()->AddAfter(cell, node);
}

Operand* NodeInserter::Before(NodeCell* cell, IR::Instruction inst, std::initializer_list<Operand*> sources) {
    return Before(cell, inst, IR::StorageKind::None, sources);
}

Operand* NodeInserter::Before(NodeCell* cell, IR::Instruction inst, IR::StorageKind storageKind,
                              std::initializer_list<Operand*> sources) {
    // A fresh local for each call means the result cannot overwrite a value the surrounding code
    // still uses.
    Operand* dest = OperandHelper::Local();
    BeforeInto(cell, inst, storageKind, dest, sources);
    return dest;
}

NodeCell* NodeInserter::BeforeInto(NodeCell* cell, IR::Instruction inst, IR::StorageKind storageKind, Operand* dest,
                                   std::initializer_list<Operand*> sources) {
    return Before(cell, New(inst, storageKind, dest, sources));
}

Operation* NodeInserter::New(IR::Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
    return New(inst, IR::StorageKind::None, dest, sources);
}

// The destination may be null for an operation without a result, such as a store.
Operation* NodeInserter::New(IR::Instruction inst, IR::StorageKind storageKind, Operand* dest,
                             std::initializer_list<Operand*> sources) {
    return IrArena::New<Operation>(inst, storageKind, dest, sources);
}

Operand* NodeInserter::Const(std::int32_t value) {
    return OperandHelper::Constant(value);
}

} // namespace Shader::Translation::Transforms
