#include "zud/osdep/HostEntry.h"

#include <netinet/in.h>

#include <string>
#include <utility>
#include <vector>

#include "zud/Noncopyable.h"
#include "zud/osdep/IPAddress.h"

namespace ox::zud::osdep {
namespace {

using Texts = std::vector<std::string>;

/// A hostent together with all that it points to.
class OwnedHostEntry : public hostent, private Noncopyable {
public:
    /// The first of `names`, if any, is the host's; the others are aliases.
    OwnedHostEntry(Texts names, Texts addresses, int family, int addressLength)
        : hostent(), names_(std::move(names)), addresses_(std::move(addresses)) {
        if (names_.empty()) names_.emplace_back();
        namePointers_ = pointersTo(names_);
        addressPointers_ = pointersTo(addresses_);
        h_name = namePointers_.front();
        h_aliases = namePointers_.data() + 1;
        h_addrtype = family;
        h_length = addressLength;
        h_addr_list = addressPointers_.data();
    }

private:
    static std::vector<char*> pointersTo(Texts& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    Texts names_;
    Texts addresses_;  // raw bytes
    std::vector<char*> namePointers_;
    std::vector<char*> addressPointers_;
};

HostEntryPtr makeEntry(Texts names, Texts addresses, int family = AF_INET,
                       int addressLength = sizeof(in_addr)) {
    return HostEntryPtr(
        new OwnedHostEntry(std::move(names), std::move(addresses), family, addressLength));
}

std::string bytesOf(const IPAddress& address) {
    return {address.bytes(), address.bytes() + address.length()};
}

}  // namespace

void freeHostEntry(hostent* entry) noexcept {
    delete static_cast<OwnedHostEntry*>(entry);
}

HostEntryPtr copyHostEntry(const hostent& entry) {
    Texts names{entry.h_name != nullptr ? entry.h_name : ""};
    for (char** alias = entry.h_aliases; alias != nullptr && *alias != nullptr; ++alias) {
        names.emplace_back(*alias);
    }
    Texts addresses;
    for (char** address = entry.h_addr_list; address != nullptr && *address != nullptr; ++address) {
        addresses.emplace_back(*address, entry.h_length);
    }
    return makeEntry(std::move(names), std::move(addresses), entry.h_addrtype, entry.h_length);
}

HostEntryPtr hostEntryFromAddrinfo(const addrinfo* results) {
    Texts names;
    Texts addresses;
    for (const addrinfo* result = results; result != nullptr; result = result->ai_next) {
        if (result->ai_canonname != nullptr) names.emplace_back(result->ai_canonname);
        if (result->ai_family != AF_INET) continue;
        addresses.push_back(bytesOf(IPAddress::fromSockaddr(result->ai_addr, result->ai_addrlen)));
    }
    return makeEntry(std::move(names), std::move(addresses));
}

HostEntryPtr hostEntryFromIPv4(const char* name, uint32_t address) {
    return makeEntry({name}, {bytesOf(IPAddress::fromU32(address))});
}

}  // namespace ox::zud::osdep
