#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "support/TempDirectory.h"
#include "support/Text.h"
#include "zud/osdep/HostInfo.h"
#include "zud/osdep/HostNames.h"
#include "zud/osdep/OSException.h"

namespace {

/// What names resolve to. No other name does, so that no test asks a name server.
std::map<std::string, std::string> hostTable;
int lookups = 0;

/// An interface whose name is as long as an interface name can be.
constexpr char kLongestInterface[] = "abcdefghijklmno";
constexpr unsigned kLongestInterfaceIndex = 4000000001;

/// How far the wall clock is set from the true time.
std::chrono::seconds wallClockShift{0};

}  // namespace

// The linker sends this program's calls here.
extern "C" {
int realClock(clockid_t clock, timespec* time) asm("__real_" CLOCK_SYMBOL);
int wrapClock(clockid_t clock, timespec* time) asm("__wrap_" CLOCK_SYMBOL);

int wrapClock(clockid_t clock, timespec* time) {
    const int result = realClock(clock, time);
    if (clock == CLOCK_REALTIME) time->tv_sec += wallClockShift.count();
    return result;
}

unsigned __real_if_nametoindex(const char*);

unsigned __wrap_if_nametoindex(const char* name) {
    if (std::strcmp(name, kLongestInterface) == 0) return kLongestInterfaceIndex;
    return __real_if_nametoindex(name);
}

int __real_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**);

int __wrap_getaddrinfo(const char* name, const char* service, const addrinfo* hints,
                       addrinfo** results) {
    ++lookups;
    const auto known = hostTable.find(name);
    if (known == hostTable.end()) return EAI_NONAME;
    return __real_getaddrinfo(known->second.c_str(), service, hints, results);
}
}

namespace ox::zud::osdep {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Family = IPAddress::Family;

IPAddress ip(const char* text) {
    IPAddress address;
    address.parseOrThrow(text);
    return address;
}

TEST(IPAddress, ParsesAndPrints) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},
        {L"10.0.255.1", L"10.0.255.1"},
        {L"::", L"::"},
        {L"2001:DB8:0:0:1:0:0:00A", L"2001:db8::1:0:0:a"},
        {L"::ffff:1.2.3.4", L"::ffff:102:304"},
        {L"::1.2.0.0", L"::102:0"},
        {L"fe80::1%4000000000", L"fe80::1%4000000000"},
        {L"fe80::1%abcdefghijklmno", L"fe80::1%4000000001"},
    };
    for (const auto& [text, printed] : cases) {
        IPAddress address = IPAddress::kIPv4Broadcast;
        ASSERT_TRUE(address.parse(text)) << text;
        EXPECT_EQ(address.toString().view(), printed);
        EXPECT_EQ(address.toStringWithScope().view(), printed);
    }
    const IPAddress scoped = ip("fe80::1%lo");
    EXPECT_EQ(scoped.scopeId(), interfaceNameToIndex(L"lo"));
    EXPECT_EQ(scoped.toStringWithScope().view(), L"fe80::1%lo");
}

TEST(IPAddress, RefusesOtherTextsAndStaysAsItWas) {
    const ANSIString texts[] = {"1.2.3",     "1.2.3.256",     "1.2.3.4.5",
                                "1.2.3.4%1", "host",          "1::2::3",
                                "::1%",      "::1%nosuch",    "::1%abcdefghijklmnop",
                                {200, ':'},  {"1.2.3.4\0", 8}};
    for (const ANSIString& text : texts) {
        IPAddress address = IPAddress::kIPv4Loopback;
        EXPECT_FALSE(address.parse(text)) << text.c_str();
        EXPECT_THROW(address.parseOrThrow(text), exception::InvalidArgument);
        EXPECT_EQ(address, IPAddress::kIPv4Loopback);
    }
}

TEST(IPAddress, ConvertsBetweenFamiliesAndClassifies) {
    const struct {
        const char* v4;
        const char* v6;
        bool any, loopback, broadcast;
    } cases[] = {
        {"0.0.0.0", "::", true, false, false},
        {"127.0.0.1", "::1", false, true, false},
        {"255.255.255.255", "ff02::1", false, false, true},
        {"1.2.3.4", "::ffff:1.2.3.4", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ip(c.v4).toIPv6(), ip(c.v6));
        EXPECT_EQ(ip(c.v6).toIPv4(), ip(c.v4));
        EXPECT_LT(ip(c.v4), ip(c.v6));
        for (const IPAddress& address : {ip(c.v4), ip(c.v6)}) {
            EXPECT_EQ(std::tuple(address.isAny(), address.isLoopback(), address.isBroadcast()),
                      std::tuple(c.any, c.loopback, c.broadcast));
        }
    }
    EXPECT_TRUE(ip("127.9.9.9").isLoopback());
    EXPECT_EQ(ip("fe80::1%1"), ip("fe80::1%2"));
    EXPECT_EQ(ip("1.2.3.4").toU32(), htonl(0x01020304));
    EXPECT_THROW(ip("::1").toU32(), exception::InvalidOperation);
    EXPECT_THROW(ip("fe80::1").toIPv4(), exception::InvalidOperation);
    EXPECT_THROW(IPAddress("abcd", 4, Family::IPv6), exception::InvalidArgument);
    EXPECT_THROW(IPAddress("", 0, Family::None), exception::InvalidArgument);
}

TEST(IPAddress, SurvivesASocketAddress) {
    sockaddr_storage storage;
    const auto* generic = reinterpret_cast<const sockaddr*>(&storage);
    for (const IPAddress& address : {ip(""), ip("1.2.3.4"), ip("fe80::1%7")}) {
        const socklen_t length = address.toSockaddr(storage);
        EXPECT_EQ(IPAddress::fromSockaddr(generic, length).toString(), address.toString());
        if (address.empty()) continue;
        EXPECT_THROW(IPAddress::fromSockaddr(generic, length - 1), exception::InvalidArgument);
    }
    storage.ss_family = AF_UNIX;
    EXPECT_THROW(IPAddress::fromSockaddr(generic, sizeof storage), exception::InvalidArgument);
}

TEST(IPAddress, HasAFixedByteForm) {
    using Bytes = std::vector<uint8_t>;
    const auto read = [](const Bytes& bytes) {
        const uint8_t* cursor = bytes.data();
        IPAddress address;
        address.deserialize(cursor, cursor + bytes.size());
        return address;
    };
    const std::pair<IPAddress, Bytes> cases[] = {
        {ip(""), {4, 0, 0, 0}},
        {ip("1.2.3.4"), {8, 0, 0, 1, 1, 2, 3, 4}},
        {ip("fe80::1%7"),
         {24, 0, 0, 2, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0}},
    };
    for (const auto& [address, form] : cases) {
        Bytes bytes(form.size());
        uint8_t* cursor = bytes.data();
        EXPECT_THROW(address.serialize(cursor, &bytes.back()), exception::BufferOverflow);
        address.serialize(cursor, cursor + bytes.size());
        EXPECT_EQ(bytes, form);
        EXPECT_EQ(read(form).toString(), address.toString());
        bytes.pop_back();
        EXPECT_THROW(read(bytes), exception::DeserializationError);
    }
    EXPECT_THROW(read({4, 0, 0, 3}), exception::DeserializationError);
    EXPECT_THROW(read({4, 0, 0, 1, 1, 2, 3, 4}), exception::DeserializationError);
}

TEST(HostLookup, GivesWhatTheFlagsAskFor) {
    hostTable = {{"four", "127.0.0.5"}, {"six", "::1"}};
    HostLookup four(L"four", HostLookup::kCanonicalName);
    EXPECT_THAT(four.collectAddresses(), ElementsAre(ip("127.0.0.5")));
    EXPECT_EQ(HostLookup::getCanonicalName(*four.begin()), L"127.0.0.5");

    const HostEntryPtr entry = copyHostEntry(four.getHostEntry());
    EXPECT_STREQ(entry->h_name, "127.0.0.5");
    EXPECT_EQ(entry->h_aliases[0], nullptr);
    EXPECT_EQ(IPAddress(entry->h_addr_list[0], entry->h_length, Family::IPv4), ip("127.0.0.5"));
    EXPECT_EQ(entry->h_addr_list[1], nullptr);

    HostLookup six("six", 0);
    EXPECT_EQ(six.getFirstAddress(), ip("::1"));
    EXPECT_EQ(HostLookup::getCanonicalName(*six.begin()), L"");
    EXPECT_EQ(six.getHostEntry().h_addr_list[0], nullptr);
    EXPECT_THROW(HostLookup("six", HostLookup::kIPv4Only), NotResolvedException);
    EXPECT_THROW(HostLookup("other", 0), NotResolvedException);
}

TEST(NetworkAdapters, AgreeWithTheKernelsOwnList) {
    const std::optional<Adapters> adapters = readAdapters();
    if (!adapters) GTEST_SKIP() << "the interfaces cannot be listed here";
    EXPECT_THAT(adapters->at("lo").addresses, testing::Contains(IPAddress::kIPv4Loopback));
    for (const auto& [name, adapter] : *adapters) {
        std::wstring mac;
        std::wifstream("/sys/class/net/" + name + "/address") >> mac;
        if (mac.size() != adapter.macAddress.size()) continue;
        EXPECT_EQ(adapter.macAddress.view(), mac);
    }
}

class HostInfoTest : public testing::Test {
protected:
    static constexpr wchar_t kWired[] = L"0a:00:00:00:00:01";
    static constexpr wchar_t kIdle[] = L"0a:00:00:00:00:02";

    HostInfoTest() {
        hostTable.clear();
        reads = 0;
        wallClockShift = {};
        adapters.emplace();
        (*adapters)["lo"].addresses.push_back(ip("127.0.0.1"));
        (*adapters)["tun0"].addresses.push_back(ip("10.9.9.9"));
        (*adapters)["wlan0"].macAddress = kIdle;
        AdapterRecord& wired = (*adapters)["eth0"];
        wired.macAddress = kWired;
        for (const char* text : {"fe80::1", "10.0.0.1", "10.0.0.2"}) {
            wired.addresses.push_back(ip(text));
        }
    }

    HostInfo makeHost(bool resolve = true) const {
        return {resolve, (directory / "config").c_str(), [] {
                    ++reads;
                    return adapters;
                }};
    }

    static inline std::optional<Adapters> adapters;
    static inline int reads = 0;
    test::TempDirectory directory;
};

TEST_F(HostInfoTest, AnswersFromOneReadingOfTheAdapters) {
    HostInfo host = makeHost();
    EXPECT_THAT(host.getMACAddresses(), ElementsAre(kWired, kIdle));
    EXPECT_THAT(host.getAllAddresses(), ElementsAre(ip("fe80::1"), ip("10.0.0.1"), ip("10.0.0.2"),
                                                    ip("127.0.0.1"), ip("::1")));
    EXPECT_EQ(host.getAllIPv4().size(), 3u);
    EXPECT_EQ(host.getFirstIPv4(), ip("10.0.0.1").toU32());
    EXPECT_EQ(host.getAddressForMAC(L"0A:00:00:00:00:01", Family::IPv6), ip("fe80::1"));
    EXPECT_THAT(host.getAddressesForMAC(kIdle), IsEmpty());
    EXPECT_EQ(host.getIPv4CountForMAC(kWired), 2u);
    EXPECT_EQ(host.getIPv4ForMAC(kWired, 1), ip("10.0.0.2").toU32());
    EXPECT_EQ(host.getIPv4ForMAC(kWired, 2), 0xFFFFFFFF);
    EXPECT_TRUE(host.isLocalAddress(ip("10.0.0.2").toU32()));
    EXPECT_TRUE(host.isLocalAddress(ip("127.1.1.1")));
    EXPECT_FALSE(host.isLocalAddress(ip("10.9.9.9")));
    EXPECT_FALSE(host.isLocalAddress(IPAddress()));
    EXPECT_EQ(reads, 1);

    adapters->erase("eth0");
    adapters->erase("wlan0");
    host.refresh();
    EXPECT_THAT(host.getMACAddresses(), IsEmpty());
}

TEST_F(HostInfoTest, ReadsAgainAfterTheConfiguredTimeAndKeepsItsListsOnFailure) {
    directory.write("config", "[Shared]\nLocalAdapterCacheTimeoutSeconds=0");
    HostInfo host = makeHost();
    host.getMACAddresses();
    adapters.reset();
    for (const AbsTime start = AbsTime::now(); AbsTime::now() == start;) continue;
    EXPECT_THAT(host.getMACAddresses(), ElementsAre(kWired, kIdle));
    EXPECT_EQ(reads, 2);
}

TEST_F(HostInfoTest, ReadsAgainWhenTheWallClockIsSetBackFurtherThanTheTimeOut) {
    const std::pair<std::chrono::seconds, int> cases[] = {{-std::chrono::hours(1), 2},
                                                          {-std::chrono::seconds(5), 1}};
    for (const auto& [shift, expectedReads] : cases) {
        wallClockShift = {};
        reads = 0;
        HostInfo host = makeHost();
        host.getMACAddresses();
        wallClockShift = shift;
        EXPECT_THAT(host.getMACAddresses(), ElementsAre(kWired, kIdle));
        EXPECT_EQ(reads, expectedReads) << shift.count();
    }
}

TEST_F(HostInfoTest, ItsOwnNameServesUntilTheAdaptersCanBeRead) {
    hostTable[ANSIString(getLocalHostName()).c_str()] = "10.5.5.5";
    const auto working = std::exchange(adapters, std::nullopt);
    HostInfo host = makeHost();
    for (const String& name : {String(L"10.5.5.5"), String(L"localhost"), getLocalHostName()}) {
        EXPECT_THAT(host.getLocalNames(), testing::Contains(name));
    }
    EXPECT_STREQ(host.getHostEntry()->h_name, "10.5.5.5");
    EXPECT_THAT(host.getAllAddresses(), ElementsAre(ip("10.5.5.5")));
    adapters = working;
    EXPECT_FALSE(host.isLocalAddress(ip("10.5.5.5")));
}

TEST_F(HostInfoTest, RemembersLocalNamesAndTheLastFiftyOthers) {
    hostTable = {{"alias", "10.0.0.2"}, {"far", "10.7.7.7"}};
    HostInfo host = makeHost();
    lookups = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(host.isLocalHostName(L"LocalHost"));
        EXPECT_TRUE(host.isLocalHostName(L"alias"));
        EXPECT_FALSE(host.isLocalHostName(L"far"));
    }
    EXPECT_EQ(lookups, 2);

    hostTable["far"] = "10.0.0.1";
    for (uint32_t length = 1; length < 50; ++length) host.isLocalHostName(String(length, L'_'));
    EXPECT_FALSE(host.isLocalHostName(L"far"));
    EXPECT_FALSE(host.isLocalHostName(L"one more"));
    EXPECT_TRUE(host.isLocalHostName(L"far"));
}

TEST_F(HostInfoTest, WithoutResolvingItAsksNobody) {
    lookups = 0;
    HostInfo host = makeHost(/*resolve=*/false);
    EXPECT_FALSE(host.isLocalHostName(L"localhost"));
    EXPECT_EQ(host.getFirstAddress(Family::IPv6), ip("::1"));
    EXPECT_EQ(IPAddress(host.getHostEntry()->h_addr_list[0], 4, Family::IPv4), ip("127.0.0.1"));

    const HostInfo* first = HostInfo::instance(false);
    EXPECT_EQ(HostInfo::instance(true), first);
    EXPECT_THAT(HostInfo::instance(true)->getAllAddresses(), IsEmpty());
    EXPECT_EQ(reads + lookups, 0);
}

}  // namespace
}  // namespace ox::zud::osdep
