#pragma once

#include <netdb.h>

#include <cstdint>
#include <memory>

#include "zud/String.h"
#include "zud/Vector.h"
#include "zud/osdep/HostEntry.h"
#include "zud/osdep/IPAddress.h"

namespace ox::zud::osdep {

/// The results of resolving one host name. Used by one thread at a time.
class HostLookup {
public:
    static constexpr uint32_t kIPv4Only = 2;
    static constexpr uint32_t kCanonicalName = 4;

    /// Walks the results, for as long as their lookup lives.
    class Iterator {
    public:
        explicit Iterator(const addrinfo* result) noexcept : result_(result) {}
        const addrinfo& operator*() const noexcept { return *result_; }
        Iterator& operator++() noexcept {
            result_ = result_->ai_next;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept = default;

    private:
        const addrinfo* result_;
    };

    // These wait for the resolver, and throw NotResolvedException. Unknown flags are ignored.
    HostLookup(const ANSIString& name, uint32_t flags);
    HostLookup(const String& name, uint32_t flags) : HostLookup(ANSIString(name), flags) {}

    Iterator begin() const noexcept { return Iterator(results_.get()); }
    Iterator end() const noexcept { return Iterator(nullptr); }

    /// Empty for a result that is neither IPv4 nor IPv6.
    static IPAddress getAddress(const addrinfo& result);
    /// Empty for a result that carries none.
    static String getCanonicalName(const addrinfo& result);

    /// Prefers IPv4 to IPv6. Empty when there is neither.
    IPAddress getFirstAddress() const;
    Vector<IPAddress> collectAddresses() const;

    /// The IPv4 results, in a record that this lookup owns.
    const hostent& getHostEntry();

private:
    struct ResultsDeleter {
        void operator()(addrinfo* results) const noexcept { freeaddrinfo(results); }
    };

    HostEntryPtr hostEntry_;  // null until asked for
    std::unique_ptr<addrinfo, ResultsDeleter> results_;
};

}  // namespace ox::zud::osdep
