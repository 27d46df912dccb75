#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/MemoryManager.h"
#include "zud/kz/HostMemory.h"

// Blocks and counted strings on top of the host's memory manager.

namespace kzengine {

using Handle = void**;
using ox::zud::kz::HostStringHandle;

/// Resizes the variable's block, or makes one for a null handle.
template <class Block>
int32_t resizeBlock(Block**& variable, uint64_t size) {
    if (size > std::numeric_limits<int32_t>::max()) return kMemoryFull;
    if (variable != nullptr) return DSSetHSzClr(variable, static_cast<uint32_t>(size));
    variable = reinterpret_cast<Block**>(DSNewHClr(static_cast<uint32_t>(size)));
    return variable == nullptr ? int32_t{kMemoryFull} : 0;
}

/// The text must not lie in the variable's own block.
inline int32_t storeText(HostStringHandle& variable, std::string_view text) {
    if (const int32_t error = resizeBlock(variable, uint64_t{sizeof(int32_t)} + text.size())) {
        return error;
    }
    const auto length = static_cast<int32_t>(text.size());
    auto* block = reinterpret_cast<char*>(*variable);
    std::memcpy(block, &length, sizeof length);
    text.copy(block + sizeof length, text.size());
    return 0;
}

}  // namespace kzengine
