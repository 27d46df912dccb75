/*
 * Passes requests on to the C allocator; the throwing pair turns a null result into
 * std::bad_alloc, the NoThrow pair hands it to the caller.
 */
#include "zud/Memory.h"

#include <cstdlib>

namespace ox::zud {

void* allocateMemory(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* reallocateMemory(void* block, size_t size) {
    void* resized = std::realloc(block, size);
    // For size 0, realloc may free the block and return null, which is no failure.
    if (resized == nullptr && size != 0) throw std::bad_alloc();
    return resized;
}

void freeMemory(void* block) noexcept {
    std::free(block);
}

void* mallocNoThrow(size_t size) noexcept {
    return std::malloc(size);
}

void* reallocNoThrow(void* block, size_t size) noexcept {
    return std::realloc(block, size);
}

}  // namespace ox::zud
