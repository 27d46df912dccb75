#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/MemoryManager.h"

// The host's five functions as the stand-in sees them, and counted strings on top of them.

namespace kzengine {

using Handle = void**;

extern "C" {
KZENGINE_API Handle DSNewHClr(uint32_t size);
KZENGINE_API int32_t DSSetHSzClr(Handle handle, uint32_t size);
KZENGINE_API int32_t DSDisposeHandle(Handle handle);
KZENGINE_API int32_t NumericArrayResize(int32_t typeCode, int32_t dimensions, Handle* variable,
                                        uint32_t count);
KZENGINE_API int32_t GGetOneErrorCode(int32_t code, Handle* variable);
}

/// Resizes the variable's block, or makes one for a null handle.
inline int32_t resizeBlock(Handle& variable, uint64_t size) {
    if (size > std::numeric_limits<int32_t>::max()) return kMemoryFull;
    if (variable != nullptr) return DSSetHSzClr(variable, static_cast<uint32_t>(size));
    variable = DSNewHClr(static_cast<uint32_t>(size));
    return variable == nullptr ? int32_t{kMemoryFull} : 0;
}

/// The text must not lie in the variable's own block.
inline int32_t storeText(Handle& variable, std::string_view text) {
    if (const int32_t error = resizeBlock(variable, uint64_t{sizeof(int32_t)} + text.size())) {
        return error;
    }
    auto* length = static_cast<int32_t*>(*variable);
    *length = static_cast<int32_t>(text.size());
    text.copy(reinterpret_cast<char*>(length + 1), text.size());
    return 0;
}

inline std::string_view textOf(Handle handle) {
    if (handle == nullptr) return {};
    const auto* length = static_cast<const int32_t*>(*handle);
    return {reinterpret_cast<const char*>(length + 1), static_cast<size_t>(*length)};
}

}  // namespace kzengine
