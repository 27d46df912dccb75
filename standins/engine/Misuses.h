#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Control.h"
#include "engine/MemoryManager.h"

// What a host program that links the stand-in engine and the host's memory manager (the targets
// kzengine and kzhost) reports when it stops.

namespace kzengine {

/// The exit status of a host that found a misuse when it stopped.
inline constexpr int kMisusedExitStatus = 3;

/// Prints, a line each after the program's name, what the stand-in engine was asked that a correct
/// caller never asks, how often a handle that was not live was resized or freed, and how many
/// handles are live. Call it when the runtime has been released for the last time, since nothing
/// may be live after that. The engine libraries that the runtime loads all keep their misuses in
/// the one engine library that the program links, so the report covers every engine that served.
/// Returns whether there was any.
inline bool reportMisuses(const char* program) {
    std::vector<std::string> found = misuses();
    if (const size_t uses = memory::badHandleUses(); uses != 0) {
        found.push_back("uses of handles that were not live: " + std::to_string(uses));
    }
    if (const size_t live = memory::liveHandles(); live != 0) {
        found.push_back("handles left live: " + std::to_string(live));
    }
    for (const std::string& misuse : found) {
        std::fprintf(stderr, "%s: the engine was misused: %s\n", program, misuse.c_str());
    }
    return !found.empty();
}

}  // namespace kzengine
