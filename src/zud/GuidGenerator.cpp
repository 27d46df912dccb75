#include <algorithm>
#include <cstdlib>

#include "zud/Digits.h"
#include "zud/Exception.h"
#include "zud/Guid.h"
#include "zud/osdep/AbsTime.h"
#include "zud/osdep/HostInfo.h"
#include "zud/osdep/MonotonicClock.h"
#include "zud/osdep/Mutex.h"
#include "zud/osdep/Thread.h"

namespace ox::zud {
namespace {

using osdep::MonotonicClock;

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1904 = 9'561'628'800;
constexpr int64_t kTicksFrom1582To1601 = int64_t{6653} * 24 * 60 * 60 * kTicksPerSecond;

constexpr uint16_t kSequenceMask = 0x3FFF;
constexpr uint16_t kTimeHighMask = 0x0FFF;
constexpr uint16_t kVersion1 = 0x1000;
constexpr uint8_t kVariant = 0x80;
constexpr uint8_t kRandomNodeMark = 0x80;

uint64_t monotonicTicks() {
    return MonotonicClock::now() / (MonotonicClock::kTicksPerSecond / kTicksPerSecond);
}

/// Since 1601.
uint64_t wallTicks() {
    const Int128 seconds = osdep::AbsTime::now() + Int128(kSecondsFrom1601To1904);
    return (seconds * Int128(kTicksPerSecond)).integerPart();
}

uint8_t randomByte() {
    return static_cast<uint8_t>(std::rand());
}

/// Hands out pairs of time and clock sequence, each only once. Its time starts at the wall clock's
/// and then follows the monotonic clock, so that it never jumps. Thread-safe.
class StampSource {
public:
    struct Stamp {
        uint64_t time;  // in ticks since 1582-10-15
        uint16_t sequence;
    };

    Stamp next() {
        const osdep::ScopedLock lock(mutex_);
        const uint64_t now = awaitNewTime();
        if (now < last_) ++sequence_;
        last_ = now;
        return {now + kTicksFrom1582To1601, static_cast<uint16_t>(sequence_ & kSequenceMask)};
    }

private:
    uint64_t awaitNewTime() const {
        for (;; osdep::Thread::yield()) {
            const uint64_t ticks = monotonicTicks();
            if (ticks == 0) return last_ + 1;  // an unreadable clock would never move on
            if (anchor_ + ticks != last_) return anchor_ + ticks;
        }
    }

    const uint64_t anchor_ = wallTicks() - monotonicTicks();
    osdep::Mutex mutex_;
    uint64_t last_ = anchor_ + monotonicTicks() - 1;        // guarded by mutex_
    uint32_t sequence_ = randomByte() << 8 | randomByte();  // guarded by mutex_
};

bool parseNode(String::View text, Guid::Node& node) {
    for (size_t i = 0; i < node.size(); ++i) {
        if ((i != 0 && !takeCharacter(text, ':')) || !takeHex(text, node[i])) return false;
    }
    return text.empty();
}

Guid::Node hostNode() {
    try {
        return Guid::nodeFrom(osdep::HostInfo::instance(/*resolve=*/true)->getMACAddresses());
    } catch (const exception::Exception&) {
        return Guid::randomNode();
    }
}

}  // namespace

Guid Guid::generateTimeBased() {
    static StampSource stamps;
    const auto [time, sequence] = stamps.next();

    Guid guid;
    guid.data1 = static_cast<uint32_t>(time);
    guid.data2 = static_cast<uint16_t>(time >> 32);
    guid.data3 = static_cast<uint16_t>((time >> 48 & kTimeHighMask) | kVersion1);
    guid.data4[0] = static_cast<uint8_t>(sequence >> 8 | kVariant);
    guid.data4[1] = static_cast<uint8_t>(sequence);
    const Node node = hostNode();
    std::copy(node.begin(), node.end(), guid.data4 + 2);
    return guid;
}

Guid::Node Guid::nodeFrom(const Vector<String>& macAddresses) {
    const auto isReal = [](const String& mac) { return mac != osdep::kNoMACAddress; };
    const String* mac = std::find_if(macAddresses.begin(), macAddresses.end(), isReal);
    Node node{};
    return mac != macAddresses.end() && parseNode(mac->view(), node) ? node : randomNode();
}

Guid::Node Guid::randomNode() {
    Node node{};
    std::generate(node.begin(), node.end(), randomByte);
    node[0] |= kRandomNodeMark;
    return node;
}

}  // namespace ox::zud
