#pragma once

#include <cstdint>

namespace ws::bridge {

/// What a new application reference does about its context.
enum class OpenMode : int32_t {
    kNoContext = 0,
    kCreate = 1,
    kAttach = 2,
    kAttachOrCreate = 3,
};

/// The two flags of a new context that the engine knows under other bits. The context of a service
/// has both. All other flags reach the engine as they are.
inline constexpr uint32_t kContextFlagA = 0x8;
inline constexpr uint32_t kContextFlagB = 0x10;
inline constexpr uint32_t kServiceContextFlags = kContextFlagA | kContextFlagB;

}  // namespace ws::bridge
