#pragma once

#include "Common/LinkedNodeList.h"

namespace Shader::IR {

class INode;
struct NodeListHooks;

// One cell of a block's node list.
using NodeCell = Common::LinkedNodeCell<INode, NodeListHooks>;

} // namespace Shader::IR
