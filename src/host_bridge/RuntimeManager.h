#pragma once

#include <cstddef>
#include <cstdint>

// The optional run-time manager, a library that picks an engine for a version. Each function here
// loads it for the one call. Where it is not installed, each says so on standard error.

namespace ws::bridge {

/// The capacity for the path of an engine library.
inline constexpr size_t kEnginePathSize = 256;

inline constexpr int32_t kManagerFailed = -1;
inline constexpr int32_t kManagerTextTooLong = -2;

/// The manager's dlopen handle, or null.
void* LoadRuntimeManager();
void UnloadRuntimeManager(void* manager);

/// The dlopen handle of the engine that the manager chose, for the caller to close, or null. The
/// manager may write kEnginePathSize bytes to `path`.
void* LoadRTEViaManager(const char* version, bool latest, bool dark, char* path);

void* LoadRTEThunk(const char* version, bool latest, const void* ignored, bool dark);

/// Exact and dark.
void* LoadRTEThunk(const char* version);

// These return kManagerFailed without a manager. One that lacks the entry counts as a success, with
// nothing written.

int32_t SetBackwardCompatibleLoadEnabled(int32_t enabled);
int32_t IsBackwardCompatibleLoadEnabled(bool* enabled);

/// Writes nothing and returns kManagerTextTooLong when the text and its terminator do not fit,
/// and kManagerFailed for a null buffer.
int32_t GetKZVersion(uint32_t which, char* buffer, size_t size);
int32_t GetKZVersionThunk(uint32_t which, char* buffer, size_t size);

}  // namespace ws::bridge
