#pragma once

#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/RuntimeLib.h"

// The process's loaded run-times, shared and counted: one for each load mode and version, and one
// in all for LoadMode::kByFile. Any thread may call these, and none throws. What is still loaded at
// exit is closed then.

namespace ws::bridge {

/// Acquires a run-time, or returns null. A version that does not load is tried once more without
/// its patch level or build ("17.0.1" and "17.0f2" as "17.0"). The file, the configuration path and
/// `latest` matter only to the caller that loads it. Every pointer may be null, the version only
/// with LoadMode::kByFile.
const KZCIntFunctions* GetCIntFunctions(const char* version, LoadMode mode, const char* file,
                                        const char* configPath, void** dlHandle, bool latest);

/// Gives one acquisition back. The last one closes the engine instance and unloads its library.
void ReleaseCIntFunctions(const KZCIntFunctions* functions);

/// The run-time of an acquired wrapper, and null for any other.
const RuntimeLib* FindRuntimeLib(const KZCIntFunctions* functions);

}  // namespace ws::bridge
