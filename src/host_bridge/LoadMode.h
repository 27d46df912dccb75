#pragma once

#include <cstdint>

namespace ws::bridge {

/// How an engine is found. Any other value loads nothing.
enum class LoadMode : int32_t {
    kByVersion = 0,
    kByVersionApart = 1,  ///< loads as kByVersion does, but shares no run-time with it
    kByFile = 2,          ///< the library file given, or without one the host process itself
};

}  // namespace ws::bridge
