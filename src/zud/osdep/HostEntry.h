#pragma once

#include <netdb.h>

#include <cstdint>
#include <memory>

// Host-entry records that their holder owns, unlike those of the C library.

namespace ox::zud::osdep {

/// For a record made here; null is ignored.
void freeHostEntry(hostent* entry) noexcept;

struct HostEntryDeleter {
    void operator()(hostent* entry) const noexcept { freeHostEntry(entry); }
};
using HostEntryPtr = std::unique_ptr<hostent, HostEntryDeleter>;

HostEntryPtr copyHostEntry(const hostent& entry);

/// The IPv4 addresses of a resolver's results. The first canonical name among the results is the
/// record's name, and any others are its aliases.
HostEntryPtr hostEntryFromAddrinfo(const addrinfo* results);

/// `address` is in network byte order.
HostEntryPtr hostEntryFromIPv4(const char* name, uint32_t address);

}  // namespace ox::zud::osdep
