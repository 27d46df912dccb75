#pragma once

#include <cstddef>
#include <cstdint>

#include "zud/kz/HostStringHandle.h"

namespace ox::zud::kz {

/// The block of the engine's array of strings. A null handle is an empty array.
/// The operations throw KZErrorException.
struct StringHandleArray {
    using Handle = StringHandleArray**;

    static int32_t size(Handle array) noexcept { return array != nullptr ? (*array)->count : 0; }

    /// Good until the array is next resized.
    static HostStringHandle& at(Handle array, int32_t index);

    /// Frees the elements that go and gives each new one an empty string. A null variable gets a
    /// new array. After a failure the count lies between the old and the new one, and covers
    /// exactly the elements that exist.
    static void resize(int32_t newSize, Handle* variable);

    int32_t count;
    HostStringHandle elements[1];
};

static_assert(offsetof(StringHandleArray, elements) == kWord);

}  // namespace ox::zud::kz
