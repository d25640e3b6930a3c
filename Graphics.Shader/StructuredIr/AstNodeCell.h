#pragma once

namespace Shader::StructuredIr {

class AstNodeList;
class IAstNode;

// One cell of a block's node list. A removed cell is unlinked (no list, no neighbours).
class AstNodeCell {
public:
    explicit AstNodeCell(IAstNode* value) noexcept : value_(value) {}
    AstNodeCell(const AstNodeCell&) = delete;
    AstNodeCell& operator=(const AstNodeCell&) = delete;

    IAstNode* Value() const noexcept { return value_; }
    AstNodeCell* Next() const noexcept { return next_; }
    AstNodeCell* Previous() const noexcept { return previous_; }
    AstNodeList* List() const noexcept { return list_; }

private:
    friend class AstNodeList;

    IAstNode* value_;
    AstNodeCell* next_ = nullptr;
    AstNodeCell* previous_ = nullptr;
    AstNodeList* list_ = nullptr;
};

} // namespace Shader::StructuredIr
