#pragma once

namespace Shader::StructuredIr {

class AstBlock;

// What an AstBlockVisitor hands to its handlers: the block entered or left.
struct BlockVisitationEventArgs {
    AstBlock* Block = nullptr;
};

} // namespace Shader::StructuredIr
