#include <gmock/gmock.h>

#include "engine/MemoryManager.h"
#include "support/Text.h"
#include "zud/kz/HandleConversions.h"
#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"
#include "zud/kz/StringHandleArray.h"

namespace ox::zud::kz {
namespace {

using namespace std::string_view_literals;
namespace memory = kzengine::memory;

auto throwsEngineError(int32_t code, const char* message) {
    return testing::Throws<KZErrorException>(
        testing::AllOf(testing::Property(&KZErrorException::errorCode, code),
                       testing::Property(&KZErrorException::what, testing::StrEq(message))));
}

class HostStrings : public testing::Test {
protected:
    ~HostStrings() override {
        disposeStringHandle(&text);
        if (array != nullptr) StringHandleArray::resize(0, &array);
        disposeHandle(array);
        EXPECT_EQ(memory::liveHandles(), 0U);
        EXPECT_EQ(memory::badHandleUses(), 0U);
    }

    HostStringHandle text = nullptr;
    StringHandleArray::Handle array = nullptr;
};

TEST_F(HostStrings, ErrorsCarryTheEnginesCodeAndText) {
    EXPECT_NO_THROW(ThrowIfKZError(0));
    EXPECT_THAT(
        [] { ThrowIfKZError(kzengine::kNotSupported); },
        throwsEngineError(kzengine::kNotSupported, "Error Code: 9005 (0000232d): Not supported."));
    EXPECT_THAT(
        [] { ThrowIfKZError(-1); },
        throwsEngineError(
            -1, "Error Code: -1 (ffffffff): Unknown error code or error text unavailable."));
    EXPECT_THAT([] { ThrowKZErrorMessage(nullptr); },
                throwsEngineError(1, "Error Code: 1 (00000001): "));
}

TEST_F(HostStrings, AHandleHoldsAnyBytesAndSurvivesAFailedResize) {
    EXPECT_EQ(HandleToANSIString(text).view(), "");
    StringToHandle(ANSIString("a\0b"sv), &text);
    memory::failNthAllocation(1);
    EXPECT_THROW(StringToHandle("longer", &text), KZErrorException);
    EXPECT_THROW(resizeStringHandle(UINT32_MAX, &text), KZErrorException);
    EXPECT_EQ(HandleToANSIString(text).view(), "a\0b"sv);

    const AutoBuffer copy = HandleToBuffer(text);
    BufferToHandle({}, &text);
    EXPECT_EQ(HandleToBuffer(text).data(), nullptr);
    BufferToHandle(copy, &text);
    EXPECT_EQ(viewOfHandle(text), "a\0b"sv);
}

TEST_F(HostStrings, DisposingFreesTheHandleAndLeavesNullInTheVariable) {
    StringToHandle("abc", &text);
    disposeStringHandle(&text);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(memory::liveHandles(), 0U);
    EXPECT_NO_THROW(disposeStringHandle(&text));
}

TEST_F(HostStrings, TheModeSelectsUtf8OrTheLocale) {
    constexpr int32_t kLocaleBytes = 2;
    for (const int32_t mode : {kModeOfLocale, kUtf8Mode, kLocaleBytes}) {
        const bool utf8 = mode == kUtf8Mode;  // the tests run in the "C" locale
        WideStringToHandle(L"é", &text, mode);
        EXPECT_EQ(viewOfHandle(text), utf8 ? "é" : "?");
        UTF8StringToHandle("ü", &text, mode);
        EXPECT_EQ(viewOfHandle(text), utf8 ? "ü" : "?");

        StringToHandle("é", &text);
        EXPECT_EQ(HandleToString(text, mode).view(), utf8 ? L"é" : L"??");
        EXPECT_EQ(HandleToUTF8String(text, mode).view(), utf8 ? "é" : "??");
    }
}

TEST_F(HostStrings, AnArrayKeepsItsLeadingElementsAndChecksItsBounds) {
    StringHandleArray::resize(0, &array);
    EXPECT_EQ(memory::blockSize(array), sizeof(void*));
    StringHandleArray::resize(5, &array);
    StringToHandle("kept", &StringHandleArray::at(array, 1));
    StringHandleArray::resize(2, &array);
    EXPECT_EQ(memory::liveHandles(), 3U);
    EXPECT_EQ(viewOfHandle(StringHandleArray::at(array, 1)), "kept");

    for (const int32_t index : {-1, 2}) {
        EXPECT_THAT([&] { StringHandleArray::at(array, index); },
                    throwsEngineError(1, "Error Code: 1 (00000001): Array index out of bounds."));
    }
    EXPECT_THAT([&] { StringHandleArray::resize(-1, &array); },
                throwsEngineError(1, "Error Code: 1 (00000001): Invalid new_size for array."));
    EXPECT_THAT([&] { StringHandleArray::resize(0x40000000, &array); },
                throwsEngineError(2, "Error Code: 2 (00000002): Memory is full."));
    EXPECT_EQ(StringHandleArray::size(array), 2);
}

TEST_F(HostStrings, AResizeThatFailsHalfWayLosesNoHandle) {
    const auto expectFailure = [&](int32_t newSize, int32_t countAfter) {
        EXPECT_THROW(StringHandleArray::resize(newSize, &array), KZErrorException);
        EXPECT_EQ(StringHandleArray::size(array), countAfter);
        EXPECT_EQ(memory::liveHandles(), countAfter + (array != nullptr ? 1U : 0U));
    };
    memory::failNthAllocation(1);
    expectFailure(9, 0);
    memory::failNthAllocation(7);
    expectFailure(9, 5);
    memory::failNthDisposal(2);
    expectFailure(1, 4);
    memory::failNthAllocation(1);
    expectFailure(1, 1);
}

}  // namespace
}  // namespace ox::zud::kz
