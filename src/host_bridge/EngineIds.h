#pragma once

#include <cstdint>

#include "host_bridge/EngineTypes.h"

// The engine's numbers for errors, properties, methods and options.

namespace ws::bridge {

/// The engine codes that the bridge gives itself. All others it only passes on.
namespace errors {

inline constexpr int32_t kNone = 0;
inline constexpr int32_t kBadArgument = 1;  // also a missing call-in table or refnum
inline constexpr int32_t kOutOfMemory = 2;
inline constexpr int32_t kEngineTooOld = 53;

}  // namespace errors

// Application properties, with the type of each value.
inline constexpr PropertyId kAppProbeAttr = 55;           // 32 bits; any live refnum has it
inline constexpr PropertyId kAppUnattendedAttr = 77;      // int32_t, 0 or 1
inline constexpr PropertyId kAppContextNameAttr = 122;    // a new HostStringHandle
inline constexpr PropertyId kAppDbgSrvrActiveAttr = 152;  // int32_t, 0 or 1

// VAV properties.
inline constexpr PropertyId kVAVPathAttr = 500;       // a new HostStringHandle
inline constexpr PropertyId kVAVOwningAppAttr = 623;  // a new Refnum, for the reader to close
inline constexpr PropertyId kVAVChecksumAttr = 639;   // int32_t, of the connector pane

// Methods. Their arguments are passed by address, the result first.

/// HostStringHandle version (new), EnginePath file, uint32_t 0.
inline constexpr MethodId kAppGetFileVersionMethod = 2041;

/// Refnum context (new), HostStringHandle name (may be null).
inline constexpr MethodId kAppAttachContextMethod = 2066;

/// Refnum context (new), HostStringHandle name, EnginePath path (both may be null), uint32_t flags,
/// uint8_t 1.
inline constexpr MethodId kAppCreateContextMethod = 2069;

/// No result (a null address), DataHandle of an array of ObjectHandle.
inline constexpr MethodId kAppReleaseObjectsMethod = 2390;

/// No arguments. Ends the running call of the VAV.
inline constexpr MethodId kVAVAbortMethod = 1004;

/// The open option of VAVs that no request reaches directly.
inline constexpr uint32_t kOpenInternalVAV = 0x40000;

}  // namespace ws::bridge
