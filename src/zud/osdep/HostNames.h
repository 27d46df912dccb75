#pragma once

#include <cstdint>

#include "zud/String.h"

namespace ox::zud::osdep {

inline constexpr wchar_t kLocalHost[] = L"localhost";

/// The kernel's name for this host, or kLocalHost when it gives none.
String getLocalHostName();

// These return false, and leave `name` alone, when there is no such name.
bool getHostNameNarrow(ANSIString& name);
/// There is none on this platform.
bool getDomainName(String& name) noexcept;
bool interfaceIndexToName(uint32_t index, ANSIString& name);
bool interfaceIndexToName(uint32_t index, String& name);

// 0 when there is no such interface.
uint32_t interfaceNameToIndex(const ANSIString& name) noexcept;
uint32_t interfaceNameToIndex(const String& name);

void toLowerInPlace(String& text) noexcept;

}  // namespace ox::zud::osdep
