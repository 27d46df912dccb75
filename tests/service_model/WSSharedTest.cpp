/*
 * Checks how a settings file ends up in the global optionTable, and how starts and releases of the
 * shared layer pair up. The settings tests write a file, read it through ReadOptionsFile and look
 * at the table, which outlives a single read. The lifetime tests call InitWSShared and
 * ReleaseWSShared and ask isStarted what is left, the last of them while one chosen allocation
 * fails.
 */
#include <cstdlib>

#include <gmock/gmock.h>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/WSShared.h"
#include "support/FailingNew.h"
#include "support/NotAFile.h"
#include "support/TempDirectory.h"
#include "support/TraceCapture.h"

namespace ws::shared {
namespace {

// Positions in optionTable, so they have to follow the order of its entries.
constexpr size_t kHousekeeping = 4;
constexpr size_t kLoadDelay = 9;
constexpr size_t kCrashRecovery = 11;

/// Null stands for no file at all.
void loadSettings(const char* content) {
    const test::TempDirectory directory;
    if (content != nullptr) directory.write("settings.ini", content);
    auto status = StatusChain::cleared();
    ReadOptionsFile(String((directory / "settings.ini").c_str()), status);
    // A missing file, a foreign section or an unreadable number is no error to the caller.
    EXPECT_EQ(status.code(), 0);
}

// Also checks that options and logger come and go together. It takes a fresh status because
// GetOptions gives null for one that already holds an error.
bool isStarted() {
    auto status = StatusChain::cleared();
    const bool hasOptions = GetOptions(status) != nullptr;
    EXPECT_EQ(status.code(), hasOptions ? 0 : codes::kModelUnavailable);
    EXPECT_EQ(sharedTraceLogger.hasLogger(), hasOptions);
    return hasOptions;
}

TEST(Settings, AreReadLenientlyAndFallBackOnTheirDefaults) {
    // The order matters: the second case, without a file, shows housekeeping going back from TRUE
    // to its default. Names match in any letter case, "9000ms" reads as 9000, "abc" as 0 rather
    // than the default, and "1" does not count as true for a flag.
    const struct {
        const char* file;
        int32_t timeout;
        bool housekeeping, recovery;
    } cases[] = {
        {"[WebServices]\nShutdownTimeout=9000ms\nEnableSysAdminHousekeeping=TRUE\n", 9000, true,
         true},
        {nullptr, 15000, false, true},
        {"[webservices]\nshutdowntimeout=abc\nEnableCrashRecovery=1\n", 0, false, false},
        {"[Other]\nShutdownTimeout=1\nEnableCrashRecovery=false\n", 15000, false, true},
        {"[WebServices]\nShutdownTimeout = -2147483648\n", INT32_MIN, false, true},
        {"[WebServices]\n", 15000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.file));
        loadSettings(c.file);
        EXPECT_EQ(optionTable[kShutdownTimeoutOption].integerValue, c.timeout);
        EXPECT_EQ(optionTable[kHousekeeping].flagValue, c.housekeeping);
        EXPECT_EQ(optionTable[kCrashRecovery].flagValue, c.recovery);
    }
}

TEST(Settings, WhatIsNoRegularFileGivesTheDefaults) {
    const test::TempDirectory directory;
    for (const test::NotAFile kind : test::kNotFiles) {
        SCOPED_TRACE(test::nameOf(kind));
        // Puts 9000 in the table first, so that the 15000 below can come only from the second
        // read.
        loadSettings("[WebServices]\nShutdownTimeout=9000\n");
        test::place(kind, directory / "settings.ini");
        auto status = StatusChain::cleared();
        ReadOptionsFile(String((directory / "settings.ini").c_str()), status);
        EXPECT_EQ(status.code(), 0);
        EXPECT_EQ(optionTable[kShutdownTimeoutOption].integerValue, 15000);
    }
}

TEST(Settings, AnIntegerThatDoesNotFitTakesItsDefaultAndIsReported) {
    const test::TraceCapture trace;
    auto status = StatusChain::cleared();
    // The report needs a logger, which exists only while the layer is started.
    InitWSShared(status);

    // 2147483648 is one more than an int32_t holds. The valid key after it must still be read.
    loadSettings("[WebServices]\nShutdownTimeout=2147483648\nWebServiceLoadDelay=7\n");
    EXPECT_EQ(optionTable[kShutdownTimeoutOption].integerValue, 15000);
    EXPECT_EQ(optionTable[kShutdownTimeoutOption].valueText.view(), L"15000");
    EXPECT_EQ(optionTable[kLoadDelay].integerValue, 7);
    EXPECT_THAT(trace.errors(), testing::ElementsAre(testing::HasSubstr("[ShutdownTimeout]")));
    ReleaseWSShared();
}

TEST(WSShared, LastsUntilEveryStartIsReleased) {
    for (int round = 0; round < 2; ++round) {
        auto status = StatusChain::cleared();
        InitWSShared(status);
        InitWSShared(status);
        EXPECT_EQ(status.code(), 0);
        ReleaseWSShared();
        EXPECT_TRUE(isStarted());
        // Unlike cleared(), a default-constructed chain makes GetOptions give null even though the
        // layer is started.
        StatusChain failed;
        EXPECT_EQ(GetOptions(failed), nullptr);
        ReleaseWSShared();
        EXPECT_FALSE(isStarted());
        // One release too many. If it took the count to -1, the two starts of the next round would
        // reach only 1, and the first release there would already end the layer.
        ReleaseWSShared();
    }
}

TEST(WSShared, AStartWithoutMemoryLeavesNothingBehind) {
    int failedStarts = 0;
    // Fails the first allocation of a start, then the second, and so on. A start that makes 3
    // allocations leaves 1 of the countdown at n = 4, which ends the loop.
    for (int n = 1, unused = 0; unused == 0; ++n) {
        auto status = StatusChain::cleared();
        test::newsUntilFailure = n;
        InitWSShared(status);
        // Disarms the countdown before the checks, whose own allocations must not fail.
        unused = std::exchange(test::newsUntilFailure, 0);

        EXPECT_EQ(status.code(), isStarted() ? 0 : codes::kModelUnavailable);
        if (status.isError()) {
            ++failedStarts;
        } else {
            ReleaseWSShared();
        }
        ASSERT_FALSE(isStarted());
    }
    EXPECT_GE(failedStarts, 2);  // for the logger and for the settings
}

}  // namespace
}  // namespace ws::shared
