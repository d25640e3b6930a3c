#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Common {

// Reusable objects for any number of threads. Allocate hands out an idle object (the one
// released last) or a new one from the factory; Release keeps the object unless the pool already
// holds as many idle objects as its limit (a negative limit keeps every object).
template <typename T> class ObjectPool {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit ObjectPool(Factory factory, std::int32_t sizeLimit = -1)
        : factory_(std::move(factory)), sizeLimit_(sizeLimit) {}

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    std::unique_ptr<T> Allocate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!store_.empty()) {
                std::unique_ptr<T> item = std::move(store_.back());
                store_.pop_back();
                return item;
            }
        }
        return factory_();
    }

    void Release(std::unique_ptr<T> item) {
        if (item == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (sizeLimit_ >= 0 && store_.size() >= static_cast<std::size_t>(sizeLimit_)) {
            return;
        }
        store_.push_back(std::move(item));
    }

    std::int32_t SizeLimit() const noexcept { return sizeLimit_; }

    // Number of idle objects.
    std::size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return store_.size();
    }

private:
    Factory factory_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<T>> store_;
    std::int32_t sizeLimit_;
};

} // namespace Common
