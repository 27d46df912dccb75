#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "zud/Noncopyable.h"
#include "zud/String.h"
#include "zud/Vector.h"
#include "zud/osdep/AbsTime.h"
#include "zud/osdep/HostLookup.h"
#include "zud/osdep/NetworkAdapters.h"
#include "zud/osdep/SocketInit.h"

namespace ox::zud::osdep {

/// A cache of this host's names and of the addresses of its network adapters.
///
/// Thread-safe: one process-wide mutex guards every field, and is held while a name is resolved.
/// Queries about addresses read the adapters again when the cache has timed out. MAC texts and host
/// names are looked up ignoring letter case; IPv4 values are in network byte order.
class HostInfo : private Noncopyable {
public:
    using AdapterReader = std::optional<Adapters> (*)();

    static constexpr uint32_t kNoIPv4 = 0xFFFFFFFF;

    /// The process's own object, which lives until exit. Only the first call's flag counts.
    static HostInfo* instance(bool resolve);

    /// Without `resolve` it never resolves a name or reads the adapters. The configuration file may
    /// set the cache's time-out.
    HostInfo(bool resolve, const char* configPath, AdapterReader adapterReader);
    virtual ~HostInfo();

    /// Forgets everything and starts anew.
    void refresh();

    /// Each once, in the order of the adapters' names.
    Vector<String> getMACAddresses();
    Vector<String> getLocalNames() const;

    Vector<IPAddress> getAddressesForMAC(const String& mac);
    /// Empty when there is none.
    IPAddress getAddressForMAC(const String& mac, IPAddress::Family family);
    uint32_t getIPv4CountForMAC(const String& mac);
    /// The first is at 0. kNoIPv4 when there is none.
    uint32_t getIPv4ForMAC(const String& mac, uint32_t index);

    // Each address once, those of the loopback last.
    Vector<IPAddress> getAllAddresses();
    Vector<uint32_t> getAllIPv4();

    // These fall back on the loopback address.
    IPAddress getFirstAddress(IPAddress::Family family);
    uint32_t getFirstIPv4() { return getFirstAddress(IPAddress::Family::IPv4).toU32(); }

    bool isLocalAddress(const IPAddress& address);
    bool isLocalAddress(uint32_t ipv4) { return isLocalAddress(IPAddress::fromU32(ipv4)); }

    /// Resolves a name that it has not met lately, and remembers the answer.
    bool isLocalHostName(const String& name);

    /// What this host's name resolves to; failing that, its name and its first IPv4 address.
    HostEntryPtr getHostEntry();

private:
    /// An address, empty for an adapter that has none, and the adapter that carries it.
    struct Binding {
        IPAddress address;
        String mac;
    };

    static std::vector<Binding> bindingsOf(const Adapters& adapters);

    // The mutex is held for these.
    void resolveOwnHost(const String& name);
    void addStandardNames();
    void addUniqueName(const String& name);
    void refreshAdapters();
    bool isCacheFresh(const AbsTime& now) const;
    bool hasAddress(const IPAddress& address) const;
    bool resolvesToThisHost(const String& name);

    std::vector<Binding> bindings_;
    Vector<String> names_;
    std::deque<String> unresolved_;       // names found not to be local, the oldest first
    std::unique_ptr<HostLookup> lookup_;  // of this host's name; null when that does not resolve
    const bool resolve_;
    std::unique_ptr<SocketInit> socketInit_;
    AbsTime lastRefresh_;
    AbsTime cacheTimeout_;
    const ANSIString configPath_;
    const AdapterReader adapterReader_;
};

}  // namespace ox::zud::osdep
