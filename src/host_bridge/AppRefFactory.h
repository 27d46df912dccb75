#pragma once

#include <cstdint>

#include "host_bridge/I_AppRef.h"
#include "host_bridge/LoadMode.h"
#include "host_bridge/OpenMode.h"

// The ways to an application reference. Each returns 0 with the reference and its only count in
// `out`, or 1 with null there. The engine code goes to `err`, which may be null, as may a context's
// name and path, the library file and the configuration path. None throws.

namespace ws::bridge {

/// For a refnum of the sibling's run-time. It stays the caller's to close.
int32_t CreateAppRefFromRefnum(I_AppRef** out, int32_t* err, I_AppRef* sibling, Refnum refnum);

/// The application on a machine, through the engine of the host process.
int32_t CreateRemoteAppRef(const char* machine, uint32_t port, int32_t timeout, I_AppRef** out,
                           int32_t* err);

/// The application on a machine, through the run-time of a version.
int32_t CreateAppRefForVersion(const char* version, const char* machine, uint32_t port,
                               int32_t timeout, I_AppRef** out, int32_t* err, LoadMode loadMode,
                               const char* libraryFile, Word a, Word b, const char* configPath);

/// A development context in the engine of the host process.
int32_t CreateDevContextAppRef(I_AppRef** out, int32_t* err, OpenMode openMode,
                               const char* contextName, const char* path, uint32_t flags);

/// A context on the run-time of a version or, with `latest`, on the latest compatible one.
int32_t CreateRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err, LoadMode loadMode,
                            OpenMode openMode, const char* contextName, const char* path,
                            uint32_t flags, const char* libraryFile, Word a, Word b,
                            const char* configPath, bool latest);

int32_t CreateLatestRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err,
                                  LoadMode loadMode, OpenMode openMode, const char* contextName,
                                  const char* path, uint32_t flags, const char* libraryFile, Word a,
                                  Word b, const char* configPath);

int32_t CreateExactRuntimeAppRef(const char* version, I_AppRef** out, int32_t* err,
                                 LoadMode loadMode, OpenMode openMode, const char* contextName,
                                 const char* path, uint32_t flags, const char* libraryFile, Word a,
                                 Word b, const char* configPath);

}  // namespace ws::bridge
