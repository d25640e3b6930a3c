#pragma once

#include "Common/LinkedNodeList.h"

namespace Shader::StructuredIr {

class IAstNode;
struct AstNodeListHooks;

// One cell of a block's node list.
using AstNodeCell = Common::LinkedNodeCell<IAstNode, AstNodeListHooks>;

} // namespace Shader::StructuredIr
