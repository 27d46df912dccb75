#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>

#include "support/Text.h"
#include "zud/Exception.h"
#include "zud/StatusChain.h"
#include "zud/osdep/OSException.h"

namespace ox::zud {
namespace {

using namespace exception;

StatusChain statusOf(int32_t code, const String& message) {
    StatusChain status;
    status.setCode(code);
    status.setMessage(&message);
    return status;
}

TEST(StatusChain, IsAnErrorUntilCleared) {
    StatusChain status;
    const auto kind = [&] { return std::pair(status.isError(), status.isSet()); };
    EXPECT_EQ(kind(), std::pair(true, false));
    status.clear();
    EXPECT_EQ(kind(), std::pair(false, false));
    status.setCode(67201);
    EXPECT_EQ(kind(), std::pair(false, true));
    status.setCode(-1);
    EXPECT_EQ(kind(), std::pair(true, true));
    resetStatus(status);
    EXPECT_EQ(static_cast<uint32_t>(status.code()), 0x80004005);
}

TEST(StatusChain, ANewCodeDropsTheMessageAndKeepsTheChain) {
    StatusChain status = statusOf(-1, L"first");
    status.pushToChain();
    status.setCode(-2);
    EXPECT_EQ(status.message(), nullptr);
    ASSERT_EQ(status.chain()->size(), 1U);
    EXPECT_EQ(status.chain()->back().message()->view(), L"first");
    status.clear();
    EXPECT_EQ(status.chain(), nullptr);
}

TEST(StatusChain, CopiesAreIndependent) {
    auto source = std::make_unique<StatusChain>(statusOf(-1, L"why"));
    source->pushToChain();
    StatusChain copy = statusOf(5, L"old");
    copy.copyFrom(*source);
    source->pushToChain();
    source.reset();
    copy.copyFrom(copy);
    EXPECT_EQ(copy.code(), -1);
    EXPECT_EQ(copy.message()->view(), L"why");
    EXPECT_EQ(copy.chain()->size(), 1U);

    copy = StatusChain::cleared();
    EXPECT_EQ(copy.message(), nullptr);
    EXPECT_EQ(copy.chain(), nullptr);
}

TEST(StatusChain, MergingKeepsTheGraverCode) {
    const struct {
        int32_t first, second;
        bool chainTakesSecond;
        int32_t mergedCode;
    } cases[] = {
        {StatusChain::kUnset, 0, true, StatusChain::kUnset},
        {-5, -7, true, -5},
        {-5, -5, false, -5},
        {-5, 3, false, -5},
        {-5, 0, false, -5},
        {0, 3, true, 3},
        {3, 4, true, 3},
        {3, 0, false, 3},
        {3, -2, true, -2},
    };
    for (const auto& [first, second, chainTakesSecond, mergedCode] : cases) {
        SCOPED_TRACE(testing::Message() << first << " with " << second);
        StatusChain status = statusOf(first, L"first");
        status.merge(statusOf(second, L"second"));
        EXPECT_EQ(status.code(), chainTakesSecond ? second : first);
        EXPECT_EQ(status.message()->view(), chainTakesSecond ? L"second" : L"first");
        EXPECT_EQ(mergeStatusCodes(first, second), mergedCode);
    }
}

TEST(Exceptions, KeepTheCodesAndTextsThatOtherBinariesSee) {
    const auto expect = [](const Exception& error, uint32_t code, const char* text) {
        EXPECT_EQ(static_cast<uint32_t>(error.errorCode()), code) << text;
        EXPECT_STREQ(error.what(), text);
    };
    expect(Exception(), 0xFFFFFFFF, "unspecified exception");
    expect(NotImplemented(), 0x80004001, "Not implemented");
    expect(OutOfRange2("x"), 0x8ABC7007, "Out of range: x");
    expect(BoundExceeded2("x"), 0x8ABC7007, "A request was made that would exceed the bounds: x");
    expect(InvalidArgument2("x"), 0x8ABC700F, "Invalid argument(s): x");
    expect(AccessDenied("x"), 0x8ABC7019, "Access denied: x");
    expect(osdep::OSException(), 42, "Unknown error");
    expect(osdep::PosixError("none", 0), 0, "none");
    expect(osdep::PosixError(ENOENT), 7, std::strerror(ENOENT));

    errno = EACCES;
    const osdep::PosixError fromErrno;
    expect(fromErrno, 42, std::strerror(EACCES));
    EXPECT_EQ(fromErrno.osErrorCode(), EACCES);
}

TEST(Exceptions, RecordTheirThrowSite) {
    const int line = __LINE__ + 2;
    try {
        throwHere(OutOfRange2("x"));
    } catch (const OutOfRange& error) {
        EXPECT_EQ(error.line(), line);
        EXPECT_THAT(error.file(), testing::EndsWith("StatusTest.cpp"));
        EXPECT_STREQ(error.what(), "Out of range: x");
    }
}

}  // namespace
}  // namespace ox::zud
