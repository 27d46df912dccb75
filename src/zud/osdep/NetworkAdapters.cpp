#include "zud/osdep/NetworkAdapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <cwchar>
#include <iterator>
#include <string_view>

#include "zud/ScopeExit.h"
#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/RetryOnInterrupt.h"

namespace ox::zud::osdep {
namespace {

void addHardwareAddress(Adapters& adapters, const char* name, int socketFd) {
    ifreq request{};
    std::string_view(name).copy(request.ifr_name, sizeof request.ifr_name - 1);
    if (retryOnInterrupt([&] { return ioctl(socketFd, SIOCGIFHWADDR, &request); }) != 0) return;

    const auto* mac = reinterpret_cast<const uint8_t*>(request.ifr_hwaddr.sa_data);
    wchar_t text[std::size(kNoMACAddress)];
    std::swprintf(text, std::size(text), L"%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    adapters[name].macAddress = text;
}

void addEntry(Adapters& adapters, const ifaddrs& entry, int socketFd) {
    if (entry.ifa_name == nullptr || entry.ifa_addr == nullptr) return;
    const sa_family_t family = entry.ifa_addr->sa_family;
    if (family == AF_PACKET) {
        addHardwareAddress(adapters, entry.ifa_name, socketFd);
    } else if (family == AF_INET || family == AF_INET6) {
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        adapters[entry.ifa_name].addresses.push_back(
            IPAddress::fromSockaddr(entry.ifa_addr, length));
    }
}

}  // namespace

std::optional<Adapters> readAdapters() {
    ifaddrs* entries = nullptr;
    if (retryOnInterrupt([&] { return getifaddrs(&entries); }) != 0) return std::nullopt;
    const ScopeExit freeEntries([&] { freeifaddrs(entries); });

    const int fd = retryOnInterrupt([] { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    if (fd < 0) return std::nullopt;
    const ScopeExit closeSocket([&] { closeFileDescriptor(fd, /*flushIfWritable=*/false); });

    Adapters adapters;
    for (const ifaddrs* entry = entries; entry != nullptr; entry = entry->ifa_next) {
        addEntry(adapters, *entry, fd);
    }
    return adapters;
}

}  // namespace ox::zud::osdep
