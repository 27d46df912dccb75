#pragma once

#include <cstddef>

// A program that links test_allocations stands between everything in its process and the allocator:
// libwsruntime.so, the stand-ins, the C and C++ libraries and the dynamic loader. It sees malloc,
// calloc, realloc and operator new, and also iconv_open. The blocks still come from the C library
// or from the sanitizer, so this works alike in every preset. It cannot be linked together with
// test_failing_new.
//
// Everything here is thread-safe and counts all threads together, in counters that they share: do
// not time several threads in such a program.

namespace test {

struct Cost {
    size_t allocations = 0;
    size_t bytes = 0;        // that those asked for
    size_t conversions = 0;  // calls of iconv_open

    bool operator==(const Cost&) const = default;
};

/// Since the process began.
Cost costSoFar() noexcept;

template <class Action>
Cost costOf(Action action) {
    const Cost before = costSoFar();
    action();
    const Cost after = costSoFar();
    return {after.allocations - before.allocations, after.bytes - before.bytes,
            after.conversions - before.conversions};
}

/// Blocks allocated less blocks freed. Only the difference between two readings has a meaning, and
/// only while the real allocator refuses nothing.
ptrdiff_t liveBlocks() noexcept;

/// Whether the action leaves blocks behind, for which it may be run several times: what the C
/// library keeps for later use is no leak, and does not grow with each run.
template <class Action>
bool leaks(Action action) {
    for (int run = 0; run < 3; ++run) {
        const ptrdiff_t before = liveBlocks();
        action();
        if (liveBlocks() <= before) return false;
    }
    return true;
}

/// Makes the n-th allocation from now fail with ENOMEM, 1 being the next and 0 none.
void failNthAllocation(size_t n) noexcept;

/// The same, and all allocations after it, until either function is called again.
void failAllocationsFrom(size_t n) noexcept;

/// Whether the first allocation to fail is still to come.
bool allocationFailurePending() noexcept;

}  // namespace test
