#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "zud/String.h"

namespace ox::zud::osdep {

/// An IPv4 or IPv6 address, or none. Wherever an IPv4 address is a 32-bit value, that value is in
/// network byte order, as in a socket address.
class IPAddress {
public:
    enum class Family : uint8_t { None = 0, IPv4 = 1, IPv6 = 2 };

    static const IPAddress kIPv4Any;
    static const IPAddress kIPv4Loopback;
    static const IPAddress kIPv4Broadcast;
    static const IPAddress kIPv6Any;
    static const IPAddress kIPv6Loopback;
    static const IPAddress kIPv6AllNodes;

    constexpr IPAddress() = default;

    /// Throws InvalidArgument unless this is 4 bytes of IPv4 or 16 of IPv6.
    IPAddress(const void* bytes, uint32_t length, Family family);

    static IPAddress fromU32(uint32_t value) { return {&value, sizeof value, Family::IPv4}; }

    /// AF_UNSPEC gives no address. Throws InvalidArgument for a foreign family or too few bytes.
    static IPAddress fromSockaddr(const sockaddr* address, socklen_t length);

    /// With port 0. Returns the length.
    socklen_t toSockaddr(sockaddr_storage& out) const noexcept;

    void clear() noexcept { *this = {}; }
    bool empty() const noexcept { return family_ == Family::None; }
    Family family() const noexcept { return family_; }
    const uint8_t* bytes() const noexcept { return bytes_.data(); }
    uint32_t length() const noexcept;

    /// The interface index of an IPv6 address, or 0.
    uint32_t scopeId() const noexcept { return scopeId_; }

    /// By family and then by bytes. The scope does not count.
    int compare(const IPAddress& other) const noexcept;
    bool operator==(const IPAddress& other) const noexcept { return compare(other) == 0; }
    bool operator<(const IPAddress& other) const noexcept { return compare(other) < 0; }

    bool isLoopback() const noexcept;
    bool isAny() const noexcept;
    bool isBroadcast() const noexcept;

    /// Throws InvalidOperation unless this is IPv4.
    uint32_t toU32() const;

    // The any, loopback and broadcast addresses become their counterparts; all others go to and
    // from "::ffff:a.b.c.d". These throw InvalidOperation where there is no such form.
    IPAddress toIPv4() const;
    IPAddress toIPv6() const;

    // These leave the address as it was when the text is none. An empty text clears it.
    bool parse(const ANSIString& text);
    bool parse(const String& text) { return parse(ANSIString(text)); }

    /// Throws InvalidArgument in place of returning false.
    void parseOrThrow(const ANSIString& text);
    void parseOrThrow(const String& text) { parseOrThrow(ANSIString(text)); }

    bool parseIPv4(std::string_view text) noexcept;
    /// The address may be followed by "%" and an interface name or index.
    bool parseIPv6(std::string_view text) noexcept;

    /// Gives a scope as its number.
    String toString() const;
    /// Gives a scope as its interface's name, where there is such an interface.
    String toStringWithScope() const;

    // The byte form (see ByteForm.h) is its own size in 16 bits, a zero byte, the family, the
    // address and, for IPv6, the scope.
    uint32_t serializedSize() const noexcept;
    void serialize(uint8_t*& cursor, const uint8_t* end) const;
    void deserialize(const uint8_t*& cursor, const uint8_t* end);

private:
    using Bytes = std::array<uint8_t, 16>;

    constexpr IPAddress(Family family, const Bytes& bytes) : bytes_(bytes), family_(family) {}

    bool parseAs(Family family, std::string_view text) noexcept;
    String toStringWithoutScope() const;

    Bytes bytes_{};  // in network order; zero beyond length()
    uint32_t scopeId_ = 0;
    Family family_ = Family::None;
};

}  // namespace ox::zud::osdep
