#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zud/String.h"

namespace ox::zud::kz {

/// The block of the engine's counted string: `length` bytes, without a terminator.
struct HostString {
    int32_t length;
    char bytes[1];
};

static_assert(offsetof(HostString, bytes) == 4);

/// The engine reaches its blocks through handles so that it can move them. A pointer into a block
/// is good only until the handle is next resized. A null handle reads as the empty text.
using HostStringHandle = HostString**;

/// The bytes, in place.
inline std::string_view viewOfHandle(HostStringHandle handle) noexcept {
    if (handle == nullptr || *handle == nullptr || (*handle)->length <= 0) return "";
    return {(*handle)->bytes, static_cast<size_t>((*handle)->length)};
}

ANSIString HandleToANSIString(HostStringHandle handle);

// These go through the host's memory manager and throw KZErrorException when it fails, leaving the
// variable as it was.

/// Resizes the handle in `variable`, or makes one when it holds null, and stores the bytes.
void StringToHandle(const char* bytes, uint32_t length, HostStringHandle* variable);
void StringToHandle(const ANSIString& text, HostStringHandle* variable);

/// The same without the bytes: the caller fills the `length` of them in.
void resizeStringHandle(uint32_t length, HostStringHandle* variable);

void makeEmptyStringHandle(HostStringHandle* variable);

/// Frees the handle, which may be null, and leaves null in the variable.
void disposeStringHandle(HostStringHandle* variable);

}  // namespace ox::zud::kz
