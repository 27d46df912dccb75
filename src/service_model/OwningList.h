#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "service_model/Foundation.h"

namespace ws::shared {

/// Objects in order, which the list owns and deletes from the last to the first, and a cursor for
/// one walk at a time. Looking at items() leaves the cursor alone.
template <class T>
class OwningList {
public:
    OwningList() = default;
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;
    ~OwningList() {
        while (!items_.empty()) removeLast();
    }

    int32_t count() const noexcept { return static_cast<int32_t>(items_.size()); }
    std::span<T* const> items() noexcept { return {items_.begin(), items_.size()}; }
    std::span<const T* const> items() const noexcept { return {items_.begin(), items_.size()}; }

    void reserve(int32_t count) { items_.reserve(count); }

    void append(std::unique_ptr<T> item) {
        items_.push_back(nullptr);
        items_.back() = item.release();
    }

    /// Null when the list is empty.
    std::unique_ptr<T> removeLast() noexcept {
        if (items_.empty()) return nullptr;
        std::unique_ptr<T> last(items_.back());
        items_.pop_back();
        return last;
    }

    // The walk. Both give null once it is past the end.
    T* first() noexcept {
        cursor_ = 0;
        return current();
    }
    T* next() noexcept {
        if (cursor_ < items_.size()) ++cursor_;
        return current();
    }

private:
    T* current() noexcept { return cursor_ < items_.size() ? items_[cursor_] : nullptr; }

    Vector<T*> items_;
    uint32_t cursor_ = 0;
};

}  // namespace ws::shared
