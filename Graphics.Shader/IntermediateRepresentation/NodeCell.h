#pragma once

namespace Shader::IR {

class INode;
class NodeList;

// One cell of a block's node list. Cells keep their identity while the list is edited around
// them; a removed cell is unlinked (no list, no neighbours).
class NodeCell {
public:
    INode* Value() const noexcept { return value_; }
    NodeCell* Next() const noexcept { return next_; }
    NodeCell* Previous() const noexcept { return previous_; }
    NodeList* List() const noexcept { return list_; }

    explicit NodeCell(INode* value) noexcept : value_(value) {}
    NodeCell(const NodeCell&) = delete;
    NodeCell& operator=(const NodeCell&) = delete;

private:
    friend class NodeList;

    INode* value_;
    NodeCell* next_ = nullptr;
    NodeCell* previous_ = nullptr;
    NodeList* list_ = nullptr;
};

} // namespace Shader::IR
