#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "zud/String.h"
#include "zud/Vector.h"

namespace ox::zud {

/// A 16-byte globally unique identifier. The numeric fields are in host byte order.
struct Guid {
    /// The last six bytes of a time-based GUID.
    using Node = std::array<uint8_t, 6>;

    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    /// A new GUID. Thread-safe; throws nothing but std::bad_alloc.
    static Guid create() { return generateTimeBased(); }

    /// A version-1 GUID (RFC 4122) from the clock and the host's MAC address. No two calls in a
    /// process give the same one. The first call resolves the host's name, which may take a while.
    static Guid generateTimeBased();

    /// The first of these MAC texts that is not all zero; a random node when there is none or it
    /// does not parse.
    static Node nodeFrom(const Vector<String>& macAddresses);
    static Node randomNode();

    /// The inverse of toString, in either letter case. Throws BadGuidString.
    static Guid parse(const String& text);

    /// "{0A1B2C3D-4E5F-1A2B-9C8D-7E6F50413223}"
    String toString() const;

    /// Writes the 16 bytes as they are stored (see ByteForm.h).
    void serialize(uint8_t*& cursor, const uint8_t* end) const;

    /// The nil GUID, which the generator never gives.
    static const Guid& fixedValue() noexcept;
    bool isFixedValue() const noexcept { return *this == fixedValue(); }

    void swap(Guid& other) noexcept { std::swap(*this, other); }

    bool operator==(const Guid& other) const noexcept = default;

    /// Orders by the stored bytes, which is not the order of the texts.
    bool operator<(const Guid& other) const noexcept {
        return std::memcmp(this, &other, sizeof(Guid)) < 0;
    }
};

static_assert(sizeof(Guid) == 16);

}  // namespace ox::zud
