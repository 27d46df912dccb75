#pragma once

#include <map>
#include <optional>
#include <string>

#include "zud/String.h"
#include "zud/Vector.h"
#include "zud/osdep/IPAddress.h"

namespace ox::zud::osdep {

/// Stands where there is no hardware address.
inline constexpr wchar_t kNoMACAddress[] = L"00:00:00:00:00:00";

struct AdapterRecord {
    Vector<IPAddress> addresses;
    String macAddress = kNoMACAddress;  // in lower case
};

/// By interface name.
using Adapters = std::map<std::string, AdapterRecord>;

/// The host's network interfaces as they are now, or nothing when the kernel cannot be asked.
std::optional<Adapters> readAdapters();

}  // namespace ox::zud::osdep
