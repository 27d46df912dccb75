/*
 * Replaces the global operator new and delete by malloc and free, with a countdown that makes one
 * chosen allocation fail.
 */
#include "support/FailingNew.h"

#include <cstdlib>
#include <new>

int test::newsUntilFailure = 0;

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // From 2, the first call leaves 1 and allocates, and the second reaches 0 and gives null. At 0
    // nothing is counted.
    return test::newsUntilFailure > 0 && --test::newsUntilFailure == 0 ? nullptr
                                                                       : std::malloc(size);
}
void* operator new(size_t size) {
    if (void* block = operator new(size, std::nothrow)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
