#pragma once

#include <cstdint>

#include "zud/AutoBuffer.h"
#include "zud/String.h"
#include "zud/kz/HostStringHandle.h"

// Between the engine's strings and the other text types. `mode` says how the handle's bytes are
// encoded: kUtf8Mode, kModeOfLocale, or any other value for the locale's character set.

namespace ox::zud::kz {

/// UTF-8 where the locale's character set is UTF-8.
inline constexpr int32_t kModeOfLocale = 0;
inline constexpr int32_t kUtf8Mode = 1;

/// Asked once for each process.
bool isUtf8Locale();

/// Resolves kModeOfLocale to kUtf8Mode in a UTF-8 locale.
int32_t encodingMode(int32_t mode);

AutoBuffer HandleToBuffer(HostStringHandle handle);
UTF8String HandleToUTF8String(HostStringHandle handle, int32_t mode);
String HandleToString(HostStringHandle handle, int32_t mode = kModeOfLocale);

void BufferToHandle(const AutoBuffer& buffer, HostStringHandle* variable);
void UTF8StringToHandle(const UTF8String& text, HostStringHandle* variable, int32_t mode);
void WideStringToHandle(const String& text, HostStringHandle* variable,
                        int32_t mode = kModeOfLocale);

}  // namespace ox::zud::kz
