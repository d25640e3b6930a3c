#pragma once

#include "Common/CountedNodeSet.h"
#include "Graphics.Shader/IntermediateRepresentation/UseSet.h"

namespace Shader::StructuredIr {

class IAstNode;

// The definitions or uses of a local variable, in the order the nodes started writing or reading
// it. A node that reads the variable through several sources is listed once but counted per
// read, so it stays a user until its last such source is replaced.
class AstNodeSet : public Common::CountedNodeSet<IAstNode*, IR::IrArenaStorage> {};

} // namespace Shader::StructuredIr
