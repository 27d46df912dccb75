#include "support/Allocations.h"

#include <dlfcn.h>
#include <iconv.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// The allocators to pass on to, which dlsym cannot be asked for since it allocates. Only a
// sanitizer defines the second four.
extern "C" {
decltype(malloc) __libc_malloc;
decltype(calloc) __libc_calloc;
decltype(realloc) __libc_realloc;
decltype(free) __libc_free;
[[gnu::weak]] decltype(malloc) __interceptor_malloc;
[[gnu::weak]] decltype(calloc) __interceptor_calloc;
[[gnu::weak]] decltype(realloc) __interceptor_realloc;
[[gnu::weak]] decltype(free) __interceptor_free;
}

#define NEXT(name) (__interceptor_##name != nullptr ? __interceptor_##name : __libc_##name)

namespace {

constinit std::atomic<size_t> allocations = 0;
constinit std::atomic<size_t> bytes = 0;
constinit std::atomic<size_t> conversions = 0;
constinit std::atomic<ptrdiff_t> blocks = 0;

constinit std::atomic<size_t> untilFailure = 0;
constinit std::atomic<bool> failureLasts = false;

[[gnu::tls_model("initial-exec")]] constinit thread_local bool isSpared = false;

/// Counts an allocation. False if it is to fail.
bool admit(size_t size) noexcept {
    if (isSpared) return true;
    ++allocations;
    bytes += size;
    size_t left = untilFailure;
    while (left != 0 && !untilFailure.compare_exchange_weak(left, left - 1)) continue;
    if (left != 1 && (left != 0 || !failureLasts)) return true;
    errno = ENOMEM;
    return false;
}

bool admitBlock(size_t size) noexcept {
    if (!admit(size)) return false;
    ++blocks;
    return true;
}

}  // namespace

namespace test {

Cost costSoFar() noexcept {
    return {allocations, bytes, conversions};
}

ptrdiff_t liveBlocks() noexcept {
    return blocks;
}

void failNthAllocation(size_t n) noexcept {
    failureLasts = false;
    untilFailure = n;
}

void failAllocationsFrom(size_t n) noexcept {
    failNthAllocation(n);
    failureLasts = n != 0;
}

bool allocationFailurePending() noexcept {
    return untilFailure != 0;
}

}  // namespace test

#pragma GCC visibility push(default)

extern "C" {

// These pass on with a tail call: the leak checker knows the dynamic loader's blocks by their
// caller.

void* malloc(size_t size) noexcept {
    return admitBlock(size) ? NEXT(malloc)(size) : nullptr;
}

void* calloc(size_t count, size_t size) noexcept {
    return admitBlock(count * size) ? NEXT(calloc)(count, size) : nullptr;
}

void* realloc(void* block, size_t size) noexcept {
    if (block == nullptr) return malloc(size);
    if (size != 0) return admit(size) ? NEXT(realloc)(block, size) : nullptr;
    free(block);
    return nullptr;
}

void free(void* block) noexcept {
    if (block != nullptr) --blocks;
    NEXT(free)(block);
}

iconv_t iconv_open(const char* to, const char* from) {
    static const auto next = reinterpret_cast<decltype(&iconv_open)>(dlsym(RTLD_NEXT, __func__));
    ++conversions;
    return next(to, from);
}

// A sanitizer calls this in every new thread, and ends the process if it fails.
int pthread_getattr_np(pthread_t thread, pthread_attr_t* attributes) noexcept {
    isSpared = true;
    const auto next = reinterpret_cast<decltype(&pthread_getattr_np)>(dlsym(RTLD_NEXT, __func__));
    const int result = next(thread, attributes);
    isSpared = false;
    return result;
}

}  // extern "C"

#pragma GCC visibility pop

// A sanitizer's own operators would go past malloc.

void* operator new(size_t size) {
    if (void* block = malloc(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size);
}

#define DELETE_OPERATORS(...)                      \
    void operator delete(__VA_ARGS__) noexcept {   \
        free(block);                               \
    }                                              \
    void operator delete[](__VA_ARGS__) noexcept { \
        free(block);                               \
    }

DELETE_OPERATORS(void* block)
DELETE_OPERATORS(void* block, size_t)
DELETE_OPERATORS(void* block, const std::nothrow_t&)
