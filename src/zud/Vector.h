#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "zud/ByteForm.h"
#include "zud/Layout.h"
#include "zud/Memory.h"
#include "zud/SafeInteger.h"

namespace ox::zud {

/// A growable array whose layout and allocator are shared between copies of this library.
///
/// Growth copies the elements, so an operation that throws leaves the vector as it was. Storage of
/// more than 32 bits' worth of bytes throws OutOfRange.
template <class T>
class Vector {
public:
    using value_type = T;
    using size_type = uint32_t;
    using iterator = T*;
    using const_iterator = const T*;

    Vector() = default;

    /// An empty vector with room for exactly `capacity` elements.
    explicit Vector(SafeInteger capacity) {
        if (capacity.value() == 0) return;
        const uint32_t bytes = SafeInteger::checkedMultiply(capacity.value(), kElementSize);
        begin_ = end_ = static_cast<T*>(allocateMemory(bytes));
        capacityEnd_ = begin_ + capacity.value();
    }

    Vector(const Vector& other) : Vector(other, other.size()) {}
    Vector(Vector&& other) noexcept { swap(other); }

    Vector& operator=(Vector other) noexcept {
        swap(other);
        return *this;
    }

    ~Vector() {
        static_assert(sizeof(Vector) == 3 * kWord);
        ZUD_ASSERT_OFFSET(Vector, begin_, 0);
        ZUD_ASSERT_OFFSET(Vector, end_, kWord);
        ZUD_ASSERT_OFFSET(Vector, capacityEnd_, 2 * kWord);
        clear();
        freeMemory(begin_);
    }

    size_type size() const noexcept { return static_cast<size_type>(end_ - begin_); }
    size_type capacity() const noexcept { return static_cast<size_type>(capacityEnd_ - begin_); }
    bool empty() const noexcept { return begin_ == end_; }
    iterator begin() noexcept { return begin_; }
    iterator end() noexcept { return end_; }
    const_iterator begin() const noexcept { return begin_; }
    const_iterator end() const noexcept { return end_; }
    T& operator[](size_type index) noexcept { return begin_[index]; }
    const T& operator[](size_type index) const noexcept { return begin_[index]; }
    T& back() noexcept { return end_[-1]; }
    const T& back() const noexcept { return end_[-1]; }

    void swap(Vector& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(capacityEnd_, other.capacityEnd_);
    }

    /// `value` may be one of this vector's own elements.
    void push_back(const T& value) {
        if (end_ != capacityEnd_) return constructAtEnd(value);
        Vector grown(*this, nextCapacity());
        grown.constructAtEnd(value);
        swap(grown);
    }

    void pop_back() noexcept { std::destroy_at(--end_); }

    /// Keeps the storage.
    void clear() noexcept {
        std::destroy(begin_, end_);
        end_ = begin_;
    }

    /// Grows to exactly `count` elements' room. Never shrinks.
    void reserve(size_type count) {
        if (count > capacity()) Vector(*this, count).swap(*this);
    }

    // The byte form (see ByteForm.h) is a 32-bit count and each element's own form.

    uint32_t serializedSize() const {
        uint32_t total = byteform::kCountSize;
        for (const T& element : *this) total = SafeInteger::add(total, Form::size(element));
        return total;
    }

    void serialize(uint8_t*& cursor, const uint8_t* end) const {
        byteform::requireRoom(cursor, end, serializedSize());
        byteform::write(cursor, end, size());
        for (const T& element : *this) Form::serialize(element, cursor, end);
    }

    void deserialize(const uint8_t*& cursor, const uint8_t* end) {
        const auto count = byteform::read<uint32_t>(cursor, end);
        if (count > byteform::remaining(cursor, end)) throw exception::DeserializationError();
        Vector result(count);
        while (result.size() < count) {
            result.constructAtEnd();
            Form::deserialize(result.back(), cursor, end);
        }
        swap(result);
    }

private:
    using Form = byteform::Element<T>;
    static constexpr uint32_t kElementSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

    Vector(const Vector& other, size_type capacity) : Vector(SafeInteger(capacity)) {
        for (const T& element : other) constructAtEnd(element);
    }

    size_type nextCapacity() const { return SafeInteger::add(SafeInteger::doubled(capacity()), 1); }

    template <class... Arguments>
    void constructAtEnd(const Arguments&... arguments) {
        std::construct_at(end_, arguments...);
        ++end_;
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* capacityEnd_ = nullptr;
};

}  // namespace ox::zud
