#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// The foundation library takes its memory from the C allocator, never from operator new. That is
// what lets one copy of the library grow or free what another copy made.

namespace ox::zud {

/// malloc; throws std::bad_alloc in place of returning null.
void* allocateMemory(size_t size);

/// realloc; throws std::bad_alloc, leaving the block alone, unless the size is 0.
void* reallocateMemory(void* block, size_t size);

/// free; null is ignored.
void freeMemory(void* block) noexcept;

/// malloc as it is, for blocks that a caller releases with free().
void* mallocNoThrow(size_t size) noexcept;

/// realloc as it is, for a change of size that has something to fall back on.
void* reallocNoThrow(void* block, size_t size) noexcept;

struct MemoryDeleter {
    void operator()(void* block) const noexcept { freeMemory(block); }
};

/// Owns a block of the C allocator. Runs no destructor.
template <class T>
using MemoryPtr = std::unique_ptr<T, MemoryDeleter>;

/// `new T(arguments...)` on the C allocator.
template <class T, class... Arguments>
T* createObject(Arguments&&... arguments) {
    MemoryPtr<void> block(allocateMemory(sizeof(T)));
    new (block.get()) T(std::forward<Arguments>(arguments)...);
    return static_cast<T*>(block.release());
}

/// Undoes createObject; null is ignored.
template <class T>
void destroyObject(T* object) noexcept {
    if (object == nullptr) return;
    object->~T();
    freeMemory(object);
}

}  // namespace ox::zud
