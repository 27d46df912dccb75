#include "zud/osdep/IPAddress.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "zud/ByteForm.h"
#include "zud/Digits.h"
#include "zud/Exception.h"
#include "zud/osdep/HostNames.h"
#include "zud/osdep/NumberConversion.h"

namespace ox::zud::osdep {
namespace {

using exception::InvalidArgument;
using exception::InvalidOperation;
using Family = IPAddress::Family;

constexpr uint8_t kLoopbackNetwork = 127;
constexpr uint8_t kMappedPrefix[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
constexpr uint32_t kByteFormHeaderSize = 4;

constexpr std::pair<const IPAddress*, const IPAddress*> kCounterparts[] = {
    {&IPAddress::kIPv4Any, &IPAddress::kIPv6Any},
    {&IPAddress::kIPv4Loopback, &IPAddress::kIPv6Loopback},
    {&IPAddress::kIPv4Broadcast, &IPAddress::kIPv6AllNodes},
};

int socketFamily(Family family) {
    return family == Family::IPv4 ? AF_INET : AF_INET6;
}

template <class SocketAddress>
SocketAddress readSockaddr(const sockaddr* address, socklen_t length) {
    if (address == nullptr || length < sizeof(SocketAddress)) throwHere(InvalidArgument());
    SocketAddress result;
    std::memcpy(&result, address, sizeof result);
    return result;
}

template <class SocketAddress>
socklen_t writeSockaddr(const SocketAddress& address, sockaddr_storage& out) {
    std::memcpy(&out, &address, sizeof address);
    return sizeof address;
}

/// False when the text does not fit, or has a NUL that would hide its end from the C library.
template <size_t kSize>
bool copyTerminated(std::string_view text, char (&buffer)[kSize]) {
    if (text.size() >= kSize || text.find('\0') != std::string_view::npos) return false;
    buffer[text.copy(buffer, text.size())] = '\0';
    return true;
}

bool parseScope(std::string_view text, uint32_t& scopeId) {
    char name[IF_NAMESIZE];
    scopeId = copyTerminated(text, name) ? if_nametoindex(name) : 0;
    return scopeId != 0 || parseWhole(text, scopeId);
}

}  // namespace

constinit const IPAddress IPAddress::kIPv4Any(Family::IPv4, {});
constinit const IPAddress IPAddress::kIPv4Loopback(Family::IPv4, {kLoopbackNetwork, 0, 0, 1});
constinit const IPAddress IPAddress::kIPv4Broadcast(Family::IPv4, {255, 255, 255, 255});
constinit const IPAddress IPAddress::kIPv6Any(Family::IPv6, {});
constinit const IPAddress IPAddress::kIPv6Loopback(Family::IPv6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 1});
constinit const IPAddress IPAddress::kIPv6AllNodes(Family::IPv6, {0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 1});

IPAddress::IPAddress(const void* bytes, uint32_t length, Family family) : family_(family) {
    if (bytes == nullptr || length == 0 || length != this->length()) throwHere(InvalidArgument());
    std::memcpy(bytes_.data(), bytes, length);
}

IPAddress IPAddress::fromSockaddr(const sockaddr* address, socklen_t length) {
    switch (readSockaddr<sa_family_t>(address, length)) {
        case AF_UNSPEC: return {};
        case AF_INET: return fromU32(readSockaddr<sockaddr_in>(address, length).sin_addr.s_addr);
        case AF_INET6: break;
        default: throwHere(InvalidArgument());
    }
    const auto v6 = readSockaddr<sockaddr_in6>(address, length);
    IPAddress result(&v6.sin6_addr, sizeof v6.sin6_addr, Family::IPv6);
    result.scopeId_ = v6.sin6_scope_id;
    return result;
}

socklen_t IPAddress::toSockaddr(sockaddr_storage& out) const noexcept {
    out = {};
    if (family_ == Family::IPv4) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        std::memcpy(&v4.sin_addr, bytes(), sizeof v4.sin_addr);
        return writeSockaddr(v4, out);
    }
    if (family_ == Family::IPv6) {
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_scope_id = scopeId_;
        std::memcpy(&v6.sin6_addr, bytes(), sizeof v6.sin6_addr);
        return writeSockaddr(v6, out);
    }
    return sizeof(sockaddr);
}

uint32_t IPAddress::length() const noexcept {
    if (family_ == Family::IPv4) return sizeof(in_addr);
    return family_ == Family::IPv6 ? sizeof(in6_addr) : 0;
}

int IPAddress::compare(const IPAddress& other) const noexcept {
    if (family_ != other.family_) return family_ < other.family_ ? -1 : 1;
    return std::memcmp(bytes(), other.bytes(), length());
}

bool IPAddress::isLoopback() const noexcept {
    return family_ == Family::IPv4 ? bytes_[0] == kLoopbackNetwork : *this == kIPv6Loopback;
}

bool IPAddress::isAny() const noexcept {
    return bytes_ == Bytes{};
}

bool IPAddress::isBroadcast() const noexcept {
    return *this == kIPv4Broadcast || *this == kIPv6AllNodes;
}

uint32_t IPAddress::toU32() const {
    if (family_ != Family::IPv4) throwHere(InvalidOperation());
    uint32_t value = 0;
    std::memcpy(&value, bytes(), sizeof value);
    return value;
}

IPAddress IPAddress::toIPv4() const {
    if (family_ == Family::IPv4) return *this;
    for (const auto& [v4, v6] : kCounterparts) {
        if (*this == *v6) return *v4;
    }
    if (std::memcmp(bytes(), kMappedPrefix, sizeof kMappedPrefix) != 0) {
        throwHere(InvalidOperation());
    }
    return {bytes() + sizeof kMappedPrefix, sizeof(in_addr), Family::IPv4};
}

IPAddress IPAddress::toIPv6() const {
    if (family_ == Family::IPv6) return *this;
    if (empty()) throwHere(InvalidOperation());
    for (const auto& [v4, v6] : kCounterparts) {
        if (*this == *v4) return *v6;
    }
    Bytes mapped{};
    std::memcpy(mapped.data(), kMappedPrefix, sizeof kMappedPrefix);
    std::memcpy(mapped.data() + sizeof kMappedPrefix, bytes(), sizeof(in_addr));
    return {Family::IPv6, mapped};
}

bool IPAddress::parse(const ANSIString& text) {
    if (text.empty()) clear();
    return text.empty() || parseIPv6(text.view()) || parseIPv4(text.view());
}

void IPAddress::parseOrThrow(const ANSIString& text) {
    if (!parse(text)) throwHere(InvalidArgument());
}

bool IPAddress::parseIPv4(std::string_view text) noexcept {
    return parseAs(Family::IPv4, text);
}

bool IPAddress::parseIPv6(std::string_view text) noexcept {
    const size_t percent = text.find('%');
    IPAddress parsed;
    if (!parsed.parseAs(Family::IPv6, text.substr(0, percent))) return false;
    const bool scoped = percent != std::string_view::npos;
    if (scoped && !parseScope(text.substr(percent + 1), parsed.scopeId_)) return false;
    *this = parsed;
    return true;
}

bool IPAddress::parseAs(Family family, std::string_view text) noexcept {
    char terminated[INET6_ADDRSTRLEN];
    Bytes parsed{};
    if (!copyTerminated(text, terminated)) return false;
    if (inet_pton(socketFamily(family), terminated, parsed.data()) != 1) return false;
    *this = {family, parsed};
    return true;
}

String IPAddress::toStringWithoutScope() const {
    char text[INET6_ADDRSTRLEN] = "";
    if (!empty()) inet_ntop(socketFamily(family_), bytes(), text, sizeof text);

    // The C library dots the end of an IPv4-mapped address; ours is hexadecimal throughout.
    char* const tail = std::strrchr(text, ':');
    if (tail != nullptr && std::strchr(tail, '.') != nullptr) {
        std::snprintf(tail, std::end(text) - tail, ":%x:%x", bytes_[12] << 8 | bytes_[13],
                      bytes_[14] << 8 | bytes_[15]);
    }
    return String(text);
}

String IPAddress::toString() const {
    String text = toStringWithoutScope();
    if (scopeId_ != 0) text.append(L"%").append(IntegerToString(scopeId_, 10));
    return text;
}

String IPAddress::toStringWithScope() const {
    String name;
    if (scopeId_ == 0 || !interfaceIndexToName(scopeId_, name)) return toString();
    return toStringWithoutScope().append(L"%").append(name);
}

uint32_t IPAddress::serializedSize() const noexcept {
    return kByteFormHeaderSize + length() +
           (family_ == Family::IPv6 ? uint32_t{sizeof scopeId_} : 0);
}

void IPAddress::serialize(uint8_t*& cursor, const uint8_t* end) const {
    byteform::requireRoom(cursor, end, serializedSize());
    byteform::write(cursor, end, static_cast<uint16_t>(serializedSize()));
    byteform::write(cursor, end, uint8_t{0});
    byteform::write(cursor, end, static_cast<uint8_t>(family_));
    byteform::writeBytes(cursor, end, bytes(), length());
    if (family_ == Family::IPv6) byteform::write(cursor, end, scopeId_);
}

void IPAddress::deserialize(const uint8_t*& cursor, const uint8_t* end) {
    const auto size = byteform::read<uint16_t>(cursor, end);
    byteform::read<uint8_t>(cursor, end);
    IPAddress result(static_cast<Family>(byteform::read<uint8_t>(cursor, end)), {});
    if (result.family_ > Family::IPv6 || size != result.serializedSize()) {
        throw exception::DeserializationError();
    }
    std::copy_n(byteform::readBytes(cursor, end, result.length()), result.length(),
                result.bytes_.begin());
    if (result.family_ == Family::IPv6) result.scopeId_ = byteform::read<uint32_t>(cursor, end);
    *this = result;
}

}  // namespace ox::zud::osdep
