#pragma once

#include <cstdint>

/// The runtime's own status codes. Codes of the engine and of the web server's request handler are
/// passed on as they are.
namespace ws::codes {

inline constexpr int32_t kSuccess = 0;

/// The one warning: an argument was missing or empty, or a result did not fit its buffer.
inline constexpr int32_t kArgumentWarning = 67201;

// Services and their runs
inline constexpr int32_t kBadEngineData = -67000;
inline constexpr int32_t kUnknownService = -67001;
inline constexpr int32_t kCannotCreateContext = -67002;
inline constexpr int32_t kCannotOpenVAV = -67003;
inline constexpr int32_t kOutOfMemory = -67004;
inline constexpr int32_t kUnknownVAV = -67005;
inline constexpr int32_t kAlreadyRegistered = -67007;
inline constexpr int32_t kNoAuxiliaryThread = -67008;
inline constexpr int32_t kVAVCallFailed = -67009;
inline constexpr int32_t kUnsupportedType = -67010;
inline constexpr int32_t kValueRefused = -67011;
inline constexpr int32_t kBadDescriptor = -67012;
inline constexpr int32_t kSysAdminManagerRefused = -67015;
inline constexpr int32_t kChecksumMismatch = -67019;
inline constexpr int32_t kSystemError = -67023;
inline constexpr int32_t kNoRunEntry = -67024;
inline constexpr int32_t kNoInitEntry = -67025;
inline constexpr int32_t kNoPauseEntry = -67026;
inline constexpr int32_t kNoResumeEntry = -67027;
inline constexpr int32_t kNoFinalizeEntry = -67028;
inline constexpr int32_t kNoSysAdminEntry = -67029;
inline constexpr int32_t kCannotLoadLibrary = -67030;
inline constexpr int32_t kPlatformMismatch = -67031;
inline constexpr int32_t kInvalidServiceType = -67032;
inline constexpr int32_t kInvalidArgument = -67041;
inline constexpr int32_t kServiceCrashed = -67043;
inline constexpr int32_t kUnexpectedException = -67300;

// Request functions
inline constexpr int32_t kNoApplicationReference = -67159;
inline constexpr int32_t kNoCallInTable = -67160;
inline constexpr int32_t kOutputNotNull = -67161;
inline constexpr int32_t kTextCopyRefused = -67162;
inline constexpr int32_t kNoRequestHandler = -67301;
inline constexpr int32_t kUnknownAttribute = -67303;

// The service model
inline constexpr int32_t kModelUnavailable = -67500;
inline constexpr int32_t kSyntaxError = -67501;
inline constexpr int32_t kConversionFailed = -67502;
inline constexpr int32_t kClassHasNoText = -67505;

// Archives
inline constexpr int32_t kCannotCreateDirectory = -67506;
inline constexpr int32_t kArchiveError = -67507;
inline constexpr int32_t kArchiveAccessDenied = -67508;

}  // namespace ws::codes
