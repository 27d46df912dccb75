#include <netdb.h>

#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "support/Text.h"
#include "zud/Guid.h"
#include "zud/osdep/HostInfo.h"

namespace {

/// When set, it is called in place of the monotonic clock.
int (*fakeClock)(timespec&) = nullptr;

}  // namespace

// The linker sends this program's calls here.
extern "C" {
int realClock(clockid_t clock, timespec* time) asm("__real_" CLOCK_SYMBOL);
int wrapClock(clockid_t clock, timespec* time) asm("__wrap_" CLOCK_SYMBOL);

int wrapClock(clockid_t clock, timespec* time) {
    return clock == CLOCK_MONOTONIC && fakeClock ? fakeClock(*time) : realClock(clock, time);
}

int __wrap_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_NONAME;
}
}

namespace ox::zud {
namespace {

using testing::ElementsAre;

constexpr wchar_t kText[] = L"{0A1B2C3D-4E5F-1A2B-9C8D-7E6F50413223}";

uint64_t timeOf(const Guid& guid) {
    return uint64_t{guid.data3 & 0x0FFFu} << 48 | uint64_t{guid.data2} << 32 | guid.data1;
}

int sequenceOf(const Guid& guid) {
    return (guid.data4[0] & 0x3F) << 8 | guid.data4[1];
}

TEST(Guid, HasFixedTextAndByteForms) {
    const Guid guid = Guid::parse(L"{0a1b2c3d-4e5f-1a2b-9c8d-7e6f50413223}");
    EXPECT_EQ(guid.toString().view(), kText);

    uint8_t bytes[16];
    uint8_t* cursor = bytes;
    EXPECT_THROW(guid.serialize(cursor, bytes + 15), exception::BufferOverflow);
    guid.serialize(cursor, bytes + 16);
    EXPECT_THAT(bytes, ElementsAre(0x3D, 0x2C, 0x1B, 0x0A, 0x5F, 0x4E, 0x2B, 0x1A, 0x9C, 0x8D, 0x7E,
                                   0x6F, 0x50, 0x41, 0x32, 0x23));
    EXPECT_LT(Guid{0x100}, Guid{0x001});
}

TEST(Guid, RefusesEveryDamagedText) {
    const String good = kText;
    EXPECT_THROW(Guid::parse(good + L"}"), exception::BadGuidString);
    for (uint32_t i = 0; i < good.size(); ++i) {
        EXPECT_THROW(Guid::parse(good.substr(0, i)), exception::BadGuidString);
        for (const wchar_t wrong : {L'G', L':', L'\0', L'\u0141'}) {
            String text = good;
            text[i] = wrong;
            EXPECT_THROW(Guid::parse(text), exception::BadGuidString) << i;
        }
    }
}

TEST(Guid, CarriesVersionVariantTimeAndNode) {
    constexpr int64_t kSecondsFrom1582To1970 = 12'219'292'800;
    const time_t before = std::time(nullptr);
    const Guid guid = Guid::create();
    const int64_t seconds = timeOf(guid) / 10'000'000 - kSecondsFrom1582To1970;
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, std::time(nullptr) + 1);
    EXPECT_EQ(guid.data3 >> 12, 1);
    EXPECT_EQ(guid.data4[0] >> 6, 2);

    const Vector<String> macs = osdep::HostInfo::instance(true)->getMACAddresses();
    if (macs.empty()) return;
    EXPECT_THAT(Guid::nodeFrom(macs), testing::ElementsAreArray(guid.data4 + 2, 6));
}

TEST(Guid, TheNodeIsTheFirstRealMACAddressOrRandom) {
    const auto nodeFrom = [](std::initializer_list<const wchar_t*> texts) {
        Vector<String> macs;
        for (const wchar_t* text : texts) macs.push_back(text);
        return Guid::nodeFrom(macs);
    };
    const wchar_t* real = L"0a:1B:2c:3D:4e:5F";
    EXPECT_THAT(nodeFrom({L"00:00:00:00:00:00", real}), ElementsAre(10, 27, 44, 61, 78, 95));
    for (int round = 0; round < 20; ++round) {
        EXPECT_GE(nodeFrom({L"00:00:00:00:00:00"})[0], 0x80);
        EXPECT_GE(nodeFrom({L"0a-1b-2c-3d-4e-5f", real})[0], 0x80);
        EXPECT_GE(nodeFrom({L"0a:1b:2c:3d:4e:5f:"})[0], 0x80);
    }
    EXPECT_NE(nodeFrom({}), nodeFrom({}));
}

TEST(Guid, ConcurrentCallsNeverShareATime) {
    std::vector<Guid> guids(4000);
    {
        std::vector<std::jthread> threads;
        for (size_t first = 0; first < guids.size(); first += 1000) {
            threads.emplace_back(
                [&, first] { std::generate_n(&guids[first], 1000, Guid::create); });
        }
    }
    std::set<uint64_t> times;
    for (const Guid& guid : guids) times.insert(timeOf(guid));
    EXPECT_EQ(times.size(), guids.size());
}

TEST(Guid, StaysUniqueWhenTheClockIsCoarseGoesBackOrFails) {
    static int readings = 0;
    fakeClock = [](timespec& time) {
        time = {1000 + readings++ / 10, 0};
        return 0;
    };
    const Guid first = Guid::create();
    const Guid second = Guid::create();
    EXPECT_GT(timeOf(second), timeOf(first));
    EXPECT_EQ(sequenceOf(second), sequenceOf(first));

    readings = 0;
    EXPECT_EQ(sequenceOf(Guid::create()), (sequenceOf(first) + 1) & 0x3FFF);

    fakeClock = [](timespec&) { return -1; };
    EXPECT_NE(timeOf(Guid::create()), timeOf(Guid::create()));
    fakeClock = nullptr;
}

}  // namespace
}  // namespace ox::zud
