#pragma once

#include <cstdint>

#include "zud/kz/HostStringHandle.h"

// What a host process must export for VAV services: the engine's memory manager and its error
// texts. A `handle` is a pointer to a pointer to a block; the results are 0 or an engine error.
#pragma GCC visibility push(default)
extern "C" {

/// A new zero-filled block; null when memory is exhausted.
void** DSNewHClr(uint32_t size);

/// Bytes added by growth are zero.
int32_t DSSetHSzClr(void* handle, uint32_t size);

/// A null handle is accepted.
int32_t DSDisposeHandle(void* handle);

/// Gives the handle in the variable, or a new one when that holds null, room for `count` elements
/// after its 32-bit dimension sizes.
int32_t NumericArrayResize(int32_t typeCode, int32_t dimensions, void* handleVariable,
                           uint32_t count);

/// Non-zero when it stored the code's text. The caller disposes of whatever it stored.
int32_t GGetOneErrorCode(int32_t code, ox::zud::kz::HostStringHandle* text);
}
#pragma GCC visibility pop

namespace ox::zud::kz {

// The engine's codes for failures that are found on this side.
inline constexpr int32_t kHostBadArgument = 1;
inline constexpr int32_t kHostOutOfMemory = 2;

/// NumericArrayResize's code for elements of one byte.
inline constexpr int32_t kByteTypeCode = 5;

// The library calls the host through these. A host that serves only C services need not export the
// functions above: without them there is no memory to be had and no error text.
void** newHandle(uint32_t size) noexcept;
int32_t setHandleSize(void* handle, uint32_t size) noexcept;
int32_t disposeHandle(void* handle) noexcept;
int32_t resizeByteArray(HostStringHandle* variable, uint32_t count) noexcept;
bool getErrorText(int32_t code, HostStringHandle* text) noexcept;

}  // namespace ox::zud::kz
