#pragma once

#include "Common/Arena.h"

#include <cstddef>
#include <utility>

namespace Shader::IR {

// The arena that IR objects of the running translation are allocated from. A translation opens
// a Scope over the arena it owns; factories such as OperandHelper::Local() then need no arena
// argument. The current arena is per thread, so translations on different threads never mix.
class IrArena {
public:
    class Scope {
    public:
        explicit Scope(Common::Arena& arena) noexcept : previous_(current_) { current_ = &arena; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Common::Arena* previous_;
    };

    // The current arena, or null outside any scope.
    static Common::Arena* Current() noexcept { return current_; }

    // The current arena; fails with InvalidOperationException outside any scope.
    static Common::Arena& Require();

    template <typename T, typename... Args> static T* New(Args&&... args) {
        return Require().New<T>(std::forward<Args>(args)...);
    }

    // Uninitialized storage for count trivially destructible elements (null for 0).
    template <typename T> static T* NewArray(std::size_t count) { return Require().NewArray<T>(count); }

private:
    static inline thread_local Common::Arena* current_ = nullptr;
};

} // namespace Shader::IR
