#pragma once

#include <cstddef>
#include <initializer_list>
#include <ranges>
#include <span>
#include <type_traits>

namespace Spv {

// A read-only view of the variable-length arguments of an emit operation: accepts a braced list
// (`{a, b}`), a vector, an array or a span, without copying. Only valid for the call it is
// passed to.
template <typename T> class Args {
public:
    constexpr Args() noexcept = default;
    // The braced list's array lives until the end of the full expression, so as long as the
    // emit operation it is passed to runs.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    constexpr Args(std::initializer_list<T> list) noexcept : data_(list.begin()), size_(list.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    template <typename R>
    requires(!std::is_same_v<std::remove_cvref_t<R>, Args> && std::ranges::contiguous_range<R> &&
             std::ranges::sized_range<R> &&
             std::is_same_v<std::remove_cv_t<std::ranges::range_value_t<R>>,
                            std::remove_cv_t<T>>) constexpr Args(R&& range) noexcept
        : data_(std::ranges::data(range)), size_(std::ranges::size(range)) {}

    constexpr const T* begin() const noexcept {
        return data_;
    }
    constexpr const T* end() const noexcept {
        return data_ + size_;
    }
    constexpr const T* data() const noexcept {
        return data_;
    }
    constexpr std::size_t size() const noexcept {
        return size_;
    }
    constexpr bool empty() const noexcept {
        return size_ == 0;
    }
    constexpr const T& operator[](std::size_t index) const noexcept {
        return data_[index];
    }
    constexpr std::span<const T> AsSpan() const noexcept {
        return {data_, size_};
    }

private:
    const T* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Spv
