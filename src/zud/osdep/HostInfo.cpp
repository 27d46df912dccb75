#include "zud/osdep/HostInfo.h"

#include <algorithm>

#include "ini/IniConfigFile.h"
#include "zud/osdep/HostNames.h"
#include "zud/osdep/Mutex.h"
#include "zud/osdep/OSException.h"

namespace ox::zud::osdep {
namespace {

using Family = IPAddress::Family;

constexpr uint32_t kDefaultCacheTimeoutSeconds = 10;
constexpr size_t kMaxUnresolvedNames = 50;

Mutex& hostMutex() {
    static Mutex mutex;
    return mutex;
}

template <class Container, class Value>
bool contains(const Container& container, const Value& value) {
    return std::find(container.begin(), container.end(), value) != container.end();
}

template <class T>
void appendOnce(Vector<T>& values, const T& value) {
    if (!contains(values, value)) values.push_back(value);
}

IPAddress firstOf(const Vector<IPAddress>& addresses, Family family, const IPAddress& fallback) {
    for (const IPAddress& address : addresses) {
        if (address.family() == family) return address;
    }
    return fallback;
}

Vector<uint32_t> ipv4ValuesOf(const Vector<IPAddress>& addresses) {
    Vector<uint32_t> values;
    for (const IPAddress& address : addresses) {
        if (address.family() == Family::IPv4) values.push_back(address.toU32());
    }
    return values;
}

/// Null for a name that does not resolve.
std::unique_ptr<HostLookup> tryLookup(const String& name, uint32_t flags) {
    try {
        return std::make_unique<HostLookup>(name, flags);
    } catch (const NotResolvedException&) {
        return nullptr;
    }
}

AbsTime readCacheTimeout(const ANSIString& configPath) {
    const ini::IniConfigFile config(configPath, "Shared");
    uint32_t seconds = kDefaultCacheTimeoutSeconds;
    config.getUInt(config.defaultSection(), "LocalAdapterCacheTimeoutSeconds", seconds);
    return Int128(seconds);
}

}  // namespace

HostInfo* HostInfo::instance(bool resolve) {
    const ScopedLock lock(hostMutex());
    static HostInfo host(resolve, ini::kNetworkConfigPath, readAdapters);
    return &host;
}

HostInfo::HostInfo(bool resolve, const char* configPath, AdapterReader adapterReader)
    : resolve_(resolve), configPath_(configPath), adapterReader_(adapterReader) {
    refresh();
}

HostInfo::~HostInfo() = default;

void HostInfo::refresh() {
    const ScopedLock lock(hostMutex());
    bindings_.clear();
    names_.clear();
    unresolved_.clear();
    lastRefresh_ = AbsTime::min();
    cacheTimeout_ = readCacheTimeout(configPath_);
    if (!resolve_) return;

    socketInit_ = std::make_unique<SocketInit>();
    resolveOwnHost(getLocalHostName());
    addStandardNames();
}

void HostInfo::resolveOwnHost(const String& name) {
    lookup_ = tryLookup(name, HostLookup::kCanonicalName);
    if (!lookup_) return;
    for (const addrinfo& result : *lookup_) {
        const IPAddress address = HostLookup::getAddress(result);
        if (!address.isAny() && !address.isLoopback() && !hasAddress(address)) {
            bindings_.push_back({address, kNoMACAddress});
        }
        addUniqueName(HostLookup::getCanonicalName(result));
    }
}

void HostInfo::addStandardNames() {
    addUniqueName(kLocalHost);
    if (String domain; getDomainName(domain)) addUniqueName(domain);
    addUniqueName(getLocalHostName());
}

void HostInfo::addUniqueName(const String& name) {
    const auto isSame = [&](const String& known) { return known.compareExact(name) == 0; };
    if (!name.empty() && std::none_of(names_.begin(), names_.end(), isSame)) names_.push_back(name);
}

bool HostInfo::isCacheFresh(const AbsTime& now) const {
    if (lastRefresh_ == AbsTime::min()) return false;
    // The wall clock may have been set back.
    return std::max(now, lastRefresh_) - std::min(now, lastRefresh_) <= cacheTimeout_;
}

void HostInfo::refreshAdapters() {
    const AbsTime now = AbsTime::now();
    if (!resolve_ || isCacheFresh(now)) return;
    const std::optional<Adapters> adapters = adapterReader_();
    if (!adapters) return;
    bindings_ = bindingsOf(*adapters);
    lastRefresh_ = now;
}

std::vector<HostInfo::Binding> HostInfo::bindingsOf(const Adapters& adapters) {
    std::vector<Binding> bindings;
    for (const auto& [name, adapter] : adapters) {
        if (adapter.macAddress == kNoMACAddress) continue;
        if (adapter.addresses.empty()) bindings.push_back({IPAddress(), adapter.macAddress});
        for (const IPAddress& address : adapter.addresses) {
            bindings.push_back({address, adapter.macAddress});
        }
    }
    bindings.push_back({IPAddress::kIPv4Loopback, kNoMACAddress});
    bindings.push_back({IPAddress::kIPv6Loopback, kNoMACAddress});
    return bindings;
}

bool HostInfo::hasAddress(const IPAddress& address) const {
    const auto carriesIt = [&](const Binding& binding) { return binding.address == address; };
    return !address.empty() && std::any_of(bindings_.begin(), bindings_.end(), carriesIt);
}

Vector<String> HostInfo::getMACAddresses() {
    const ScopedLock lock(hostMutex());
    refreshAdapters();
    Vector<String> macs;
    for (const Binding& binding : bindings_) {
        if (binding.mac != kNoMACAddress) appendOnce(macs, binding.mac);
    }
    return macs;
}

Vector<String> HostInfo::getLocalNames() const {
    const ScopedLock lock(hostMutex());
    return names_;
}

Vector<IPAddress> HostInfo::getAddressesForMAC(const String& mac) {
    const ScopedLock lock(hostMutex());
    refreshAdapters();
    Vector<IPAddress> addresses;
    for (const Binding& binding : bindings_) {
        if (binding.mac == mac && !binding.address.empty()) addresses.push_back(binding.address);
    }
    return addresses;
}

IPAddress HostInfo::getAddressForMAC(const String& mac, Family family) {
    return firstOf(getAddressesForMAC(mac), family, IPAddress());
}

uint32_t HostInfo::getIPv4CountForMAC(const String& mac) {
    return ipv4ValuesOf(getAddressesForMAC(mac)).size();
}

uint32_t HostInfo::getIPv4ForMAC(const String& mac, uint32_t index) {
    const Vector<uint32_t> values = ipv4ValuesOf(getAddressesForMAC(mac));
    return index < values.size() ? values[index] : kNoIPv4;
}

Vector<IPAddress> HostInfo::getAllAddresses() {
    const ScopedLock lock(hostMutex());
    refreshAdapters();
    Vector<IPAddress> addresses;
    for (const Binding& binding : bindings_) {
        if (!binding.address.empty()) appendOnce(addresses, binding.address);
    }
    return addresses;
}

Vector<uint32_t> HostInfo::getAllIPv4() {
    return ipv4ValuesOf(getAllAddresses());
}

IPAddress HostInfo::getFirstAddress(Family family) {
    return firstOf(getAllAddresses(), family,
                   family == Family::IPv6 ? IPAddress::kIPv6Loopback : IPAddress::kIPv4Loopback);
}

bool HostInfo::isLocalAddress(const IPAddress& address) {
    if (address.isLoopback()) return true;
    const ScopedLock lock(hostMutex());
    refreshAdapters();
    return hasAddress(address);
}

bool HostInfo::isLocalHostName(const String& name) {
    const ScopedLock lock(hostMutex());
    if (contains(names_, name)) return true;
    if (contains(unresolved_, name)) return false;
    if (resolve_ && resolvesToThisHost(name)) {
        addUniqueName(name);
        return true;
    }
    if (unresolved_.size() == kMaxUnresolvedNames) unresolved_.pop_front();
    unresolved_.push_back(name);
    return false;
}

bool HostInfo::resolvesToThisHost(const String& name) {
    const auto lookup = tryLookup(name, 0);
    if (!lookup) return false;
    const Vector<IPAddress> addresses = lookup->collectAddresses();
    return std::any_of(addresses.begin(), addresses.end(),
                       [this](const IPAddress& address) { return isLocalAddress(address); });
}

HostEntryPtr HostInfo::getHostEntry() {
    const ScopedLock lock(hostMutex());
    if (lookup_) return copyHostEntry(lookup_->getHostEntry());
    return hostEntryFromIPv4(ANSIString(getLocalHostName()).c_str(), getFirstIPv4());
}

}  // namespace ox::zud::osdep
