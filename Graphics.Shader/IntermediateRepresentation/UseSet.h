#pragma once

#include "Common/CountedNodeSet.h"
#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"

#include <cstddef>
#include <cstdint>

namespace Shader::IR {

class INode;

// Memory for node sets that grow past their inline entries: the current IR arena, which the
// nodes holding the sets live in too. An array a set grows out of is reused by the arena it came
// from; the current arena may be another one (phi removal edits IR while the structured program's
// arena is current), and that arena leaves it alone.
struct IrArenaStorage {
    static void* Allocate(std::size_t bytes, std::size_t align) {
        return IrArena::Require().AllocateReusable(bytes, align);
    }
    static void Release(void* array, std::size_t bytes) { IrArena::Require().Recycle(array, bytes); }
    template <typename T> static T* New() { return IrArena::New<T>(); }
};

// The nodes that read an operand, in the order they started reading it. A node that reads the
// operand through several sources is listed once but counted per read, so it stays a user until
// its last such source is replaced.
class UseSet : public Common::CountedNodeSet<INode*, IrArenaStorage> {
public:
    // The user at a position in first-use order.
    INode* At(std::int32_t position) const {
        if (position < 0 || position >= Count()) {
            throw Common::ArgumentOutOfRangeException(
                "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter "
                "'index')");
        }
        return CountedNodeSet::At(position);
    }
};

} // namespace Shader::IR
