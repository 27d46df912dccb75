#pragma once

#include <cstddef>

namespace ox::zud {

/// The size of an address. Shared layouts are stated in words so that they hold on the 32-bit
/// target and on the 64-bit machines it is debugged on.
inline constexpr size_t kWord = sizeof(void*);

}  // namespace ox::zud

/// Pins a field of a type that crosses the binary interface. For a private field, use it inside a
/// member function.
// clang-format off
#define ZUD_ASSERT_OFFSET(Type, field, offset)                                  \
    _Pragma("GCC diagnostic push")                                              \
    _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
    static_assert(offsetof(Type, field) == (offset), "a shared layout moved");  \
    _Pragma("GCC diagnostic pop")                                               \
    static_assert(true)
// clang-format on
