#include "zud/osdep/HostLookup.h"

#include <netinet/in.h>

#include "zud/osdep/OSException.h"

namespace ox::zud::osdep {

HostLookup::HostLookup(const ANSIString& name, uint32_t flags) {
    addrinfo hints{};
    hints.ai_flags = (flags & kCanonicalName) != 0 ? AI_CANONNAME : 0;
    hints.ai_family = (flags & kIPv4Only) != 0 ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;

    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0) {
        throwHere(NotResolvedException());
    }
    results_.reset(results);
}

IPAddress HostLookup::getAddress(const addrinfo& result) {
    if (result.ai_family != AF_INET && result.ai_family != AF_INET6) return {};
    return IPAddress::fromSockaddr(result.ai_addr, result.ai_addrlen);
}

String HostLookup::getCanonicalName(const addrinfo& result) {
    return result.ai_canonname != nullptr ? String(result.ai_canonname) : String();
}

IPAddress HostLookup::getFirstAddress() const {
    IPAddress first;
    for (const addrinfo& result : *this) {
        if (result.ai_family == AF_INET) return getAddress(result);
        if (first.empty()) first = getAddress(result);
    }
    return first;
}

Vector<IPAddress> HostLookup::collectAddresses() const {
    Vector<IPAddress> addresses;
    for (const addrinfo& result : *this) addresses.push_back(getAddress(result));
    return addresses;
}

const hostent& HostLookup::getHostEntry() {
    if (!hostEntry_) hostEntry_ = hostEntryFromAddrinfo(results_.get());
    return *hostEntry_;
}

}  // namespace ox::zud::osdep
