#include "zud/AutoBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zud/ByteForm.h"
#include "zud/Memory.h"
#include "zud/SafeInteger.h"
#include "zud/osdep/AtomicInt.h"

namespace ox::zud {
namespace {

constexpr uint32_t kLeastGrowth = 128;

/// Calls `visit(position, done, length)` for the at most two stretches that `count` bytes take in a
/// ring, which must be long enough for them.
template <class Byte, class Visit>
void walkRing(Byte*& cursor, Byte* start, const uint8_t* end, size_t count, Visit visit) {
    for (size_t done = 0; done < count;) {
        const size_t length = std::min(count - done, byteform::remaining(cursor, end));
        visit(cursor, done, length);
        done += length;
        cursor += length;
        if (cursor >= end) cursor = start;
    }
}

}  // namespace

struct AutoBuffer::Impl {
    ~Impl() { freeMemory(data); }

    osdep::AtomicInt refcount{1};
    uint8_t* data = nullptr;  // owned
    uint32_t capacity = 0;
    uint8_t* end = nullptr;
};

// Delegating makes the destructor clean up after a failed allocation.
AutoBuffer::AutoBuffer(const void* bytes, uint32_t count) : AutoBuffer() {
    makeUnique();
    if (count == 0) return;
    reallocate(count);
    impl_->end = std::copy_n(static_cast<const uint8_t*>(bytes), count, impl_->end);
}

AutoBuffer::AutoBuffer(const AutoBuffer& other) noexcept : impl_(other.impl_) {
    if (impl_ != nullptr) impl_->refcount.increment();
}

AutoBuffer& AutoBuffer::operator=(const AutoBuffer& other) noexcept {
    AutoBuffer(other).swap(*this);
    return *this;
}

void AutoBuffer::swap(AutoBuffer& other) noexcept {
    std::swap(impl_, other.impl_);
}

void AutoBuffer::assign(const void* bytes, uint32_t count) {
    AutoBuffer(bytes, count).swap(*this);
}

const uint8_t* AutoBuffer::data() const noexcept {
    return impl_ != nullptr ? impl_->data : nullptr;
}

uint32_t AutoBuffer::size() const noexcept {
    return impl_ != nullptr ? static_cast<uint32_t>(impl_->end - impl_->data) : 0;
}

uint32_t AutoBuffer::capacity() const noexcept {
    return impl_ != nullptr ? impl_->capacity : 0;
}

void AutoBuffer::release() noexcept {
    Impl* impl = std::exchange(impl_, nullptr);
    if (impl != nullptr && impl->refcount.decrement() == 0) destroyObject(impl);
}

void AutoBuffer::clear() noexcept {
    if (impl_ == nullptr || impl_->refcount.isGreaterThan(1)) return release();
    impl_->end = impl_->data;
}

void AutoBuffer::makeUnique() {
    if (impl_ == nullptr) {
        impl_ = createObject<Impl>();
    } else if (impl_->refcount.isGreaterThan(1)) {
        assign(data(), size());
    }
}

/// The block must be unique, and `newCapacity` above 0 and at least the size.
void AutoBuffer::reallocate(uint32_t newCapacity) {
    const uint32_t keptSize = size();
    impl_->data = static_cast<uint8_t*>(reallocateMemory(impl_->data, newCapacity));
    impl_->capacity = newCapacity;
    impl_->end = impl_->data + keptSize;
}

void AutoBuffer::reserve(uint32_t count) {
    if (count <= capacity()) return;
    makeUnique();
    reallocate(count);
}

void AutoBuffer::makeRoom(uint32_t needed) {
    makeUnique();
    if (needed <= capacity()) return;
    const uint32_t extra = std::max(needed / 10, kLeastGrowth);
    reallocate(extra <= UINT32_MAX - needed ? needed + extra : needed);
}

/// Adds `count` bytes, with room to spare, and returns where they begin.
uint8_t* AutoBuffer::extend(uint32_t count) {
    makeRoom(SafeInteger::add(size(), count));
    return std::exchange(impl_->end, impl_->end + count);
}

void AutoBuffer::append(const void* bytes, uint32_t count) {
    if (count != 0) std::memcpy(extend(count), bytes, count);
}

void AutoBuffer::appendReversed(const void* bytes, uint32_t count) {
    if (count != 0) reverseBytes(count, extend(count), bytes);
}

void AutoBuffer::write(uint32_t offset, const void* bytes, uint32_t count) {
    makeRoom(SafeInteger::add(offset, count));
    std::copy_n(static_cast<const uint8_t*>(bytes), count, impl_->data + offset);
}

uint8_t* AutoBuffer::grow(uint32_t count) {
    makeUnique();
    reserve(SafeInteger::add(size(), count));
    return extend(count);
}

void AutoBuffer::shrink(uint32_t count) {
    if (count > size()) throwHere(exception::OutOfRange());
    makeUnique();
    impl_->end -= count;
}

int AutoBuffer::compare(const AutoBuffer& other) const noexcept {
    const auto order = std::lexicographical_compare_three_way(data(), data() + size(), other.data(),
                                                              other.data() + other.size());
    return std::is_lt(order) ? -1 : static_cast<int>(std::is_gt(order));
}

void AutoBuffer::serialize(uint8_t*& cursor, const uint8_t* end) const {
    byteform::writeCounted(cursor, end, data(), size());
}

void AutoBuffer::deserialize(const uint8_t*& cursor, const uint8_t* end) {
    const std::string_view bytes = byteform::readCounted(cursor, end);
    assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void AutoBuffer::serialize(uint8_t*& cursor, uint8_t* start, const uint8_t* end) const {
    const auto put = [&](const void* bytes, size_t count) {
        walkRing(cursor, start, end, count, [&](uint8_t* position, size_t done, size_t length) {
            std::memcpy(position, static_cast<const uint8_t*>(bytes) + done, length);
        });
    };
    const uint32_t count = size();
    byteform::requireRoom(start, end, uint64_t{byteform::kCountSize} + count);
    put(&count, sizeof count);
    put(data(), count);
}

void AutoBuffer::deserialize(const uint8_t*& cursor, const uint8_t* start, const uint8_t* end) {
    const auto take = [&](void* bytes, size_t count) {
        walkRing(cursor, start, end, count,
                 [&](const uint8_t* position, size_t done, size_t length) {
                     std::memcpy(static_cast<uint8_t*>(bytes) + done, position, length);
                 });
    };
    const size_t ringSize = byteform::remaining(start, end);
    if (ringSize < byteform::kCountSize) throw exception::DeserializationError();
    uint32_t count = 0;
    take(&count, sizeof count);
    if (count > ringSize - byteform::kCountSize) throw exception::DeserializationError();

    AutoBuffer result;
    take(result.grow(count), count);
    swap(result);
}

void reverseBytes(uint32_t count, void* out, const void* in) noexcept {
    const auto* first = static_cast<const uint8_t*>(in);
    std::reverse_copy(first, first + count, static_cast<uint8_t*>(out));
}

void readReversedBytes(uint32_t count, void* out, const uint8_t*& in) noexcept {
    reverseBytes(count, out, in);
    in += count;
}

}  // namespace ox::zud
