#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "service_model/Foundation.h"
#include "service_model/StatusCodes.h"

// The rules that every copier follows, whatever it writes into.

namespace ws::request {

/// A copier accepts nothing once the status holds a code, be it only a warning.
inline bool isStopped(const StatusChain& status) noexcept {
    return status.code() != codes::kSuccess;
}

/// Records that the service gave an output which cannot take a result. An error stays.
inline void reportUnusableOutput(StatusChain& status) noexcept {
    if (status.isNotError()) status.setCode(codes::kArgumentWarning);
}

/// Records that the handler sent something for which it had announced no room.
inline void reportDropped(StatusChain& status) noexcept {
    status.setCode(codes::kInvalidArgument);
}

/// Whether a piece is to be taken. One that has content, but nowhere to go, is reported.
inline bool acceptsPiece(bool hasRoom, const void* source, uint32_t count,
                         StatusChain& status) noexcept {
    if (isStopped(status) || count == 0) return false;
    if (!hasRoom || source == nullptr) reportDropped(status);
    return hasRoom && source != nullptr;
}

/// Copies a piece into the `size` bytes at `storage`, which may be null when there are none.
inline void copyPiece(char* storage, uint32_t size, const char* source, uint32_t offset,
                      uint32_t count, StatusChain& status) noexcept {
    const bool fits = storage != nullptr && uint64_t{offset} + count <= size;
    if (acceptsPiece(fits, source, count, status)) std::memcpy(storage + offset, source, count);
}

/// A block for free(), or null. A size beyond 32 bits fails on every architecture; 0 does not.
inline void* allocateZeroed(uint64_t size) noexcept {
    if (size > UINT32_MAX) return nullptr;
    return std::calloc(size != 0 ? static_cast<size_t>(size) : 1, 1);
}

}  // namespace ws::request
