#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/Cancellation.h"
#include "support/TempDirectory.h"
#include "zud/osdep/AtomicInt.h"
#include "zud/osdep/Event.h"
#include "zud/osdep/Mutex.h"
#include "zud/osdep/ReadWriteLock.h"
#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/Sleep.h"
#include "zud/osdep/SpinLock.h"
#include "zud/osdep/Thread.h"

namespace ox::zud::osdep {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <class Work>
auto elsewhere(Work work) {
    return std::async(std::launch::async, work);
}

/// Whether the work is still blocked after a moment.
template <class T>
bool isBlocked(const std::future<T>& work) {
    return work.wait_for(50ms) == std::future_status::timeout;
}

TEST(Mutex, IsRecursiveAndIgnoresAStrangersUnlock) {
    NamedMutex mutex("name");
    const auto strangerGetsIt = [&] {
        return elsewhere([&] {
                   mutex.unlock();
                   const bool got = mutex.tryLock();
                   EXPECT_EQ(mutex.isOwnedByCurrentThread(), got);
                   mutex.unlock();
                   return got;
               })
            .get();
    };
    mutex.lock();
    { const ScopedLock again(mutex); }
    EXPECT_FALSE(strangerGetsIt());
    EXPECT_TRUE(mutex.isOwnedByCurrentThread());
    mutex.unlock();
    EXPECT_TRUE(strangerGetsIt());
    EXPECT_STREQ(mutex.getName(), "name");
    EXPECT_EQ(NamedMutex(nullptr).getName(), nullptr);
}

TEST(Locks, ExcludeEachOtherUnderContention) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    Mutex mutex;
    SpinLock spinLock;
    ReadWriteLock readWriteLock;
    int underMutex = 0;
    int underSpinLock = 0;
    int written[2] = {};
    {
        std::vector<std::jthread> threads(kThreads);
        for (auto& thread : threads) {
            thread = std::jthread([&] {
                for (int round = 0; round < kRounds; ++round) {
                    mutex.unlock();  // not ours
                    {
                        const ScopedLock lock(mutex);
                        ++underMutex;
                    }
                    {
                        const SpinLockHolder lock(spinLock);
                        ++underSpinLock;
                    }
                    {
                        const ScopedWriteLock lock(readWriteLock);
                        written[1] = ++written[0];
                    }
                    const ScopedReadLock lock(readWriteLock);
                    ASSERT_EQ(written[0], written[1]);
                }
            });
        }
    }
    EXPECT_EQ(underMutex, kThreads * kRounds);
    EXPECT_EQ(underSpinLock, kThreads * kRounds);
    EXPECT_EQ(written[1], kThreads * kRounds);
}

TEST(ReadWriteLock, AWaitingWriterHoldsNewReadersBack) {
    ReadWriteLock lock;
    lock.readLock();
    EXPECT_FALSE(lock.tryWriteLock());

    bool written = false;
    auto writer = elsewhere([&] {
        const ScopedWriteLock held(lock);
        written = lock.isWriteLockedByCurrentThread();
    });
    while (lock.tryReadLock()) {
        lock.readUnlock();
        std::this_thread::yield();
    }
    auto reader = elsewhere([&] {
        const ScopedReadLock held(lock);
        return written;
    });
    EXPECT_TRUE(isBlocked(writer) && isBlocked(reader));

    lock.readUnlock();
    EXPECT_TRUE(reader.get());
    writer.get();
    ASSERT_TRUE(lock.tryWriteLock());
    lock.writeUnlock();
}

TEST(Event, OnlyAnAutoResetEventIsUsedUp) {
    for (const bool manualReset : {false, true}) {
        Event event(manualReset, true);
        for (const uint32_t milliseconds : {0U, 60'000U, Event::kInfinite}) {
            EXPECT_TRUE(event.isSet());
            EXPECT_TRUE(event.wait(milliseconds));
            EXPECT_EQ(event.isSet(), manualReset);
            event.set();
        }
        event.consume();
        EXPECT_EQ(event.isSet(), manualReset);
        event.reset();
        EXPECT_FALSE(event.wait(0));
    }
}

TEST(Event, ReleasesOneWaiterOrAll) {
    for (const bool manualReset : {false, true}) {
        Event event(manualReset, false);
        Event someoneThrough(true, false);
        const auto wait = [&](uint32_t milliseconds) {
            EXPECT_TRUE(event.wait(milliseconds));
            someoneThrough.set();
        };
        auto first = elsewhere([&] { wait(Event::kInfinite); });
        auto second = elsewhere([&] { wait(Event::kInfinite - 1); });
        EXPECT_TRUE(isBlocked(first) && isBlocked(second));

        event.set();
        someoneThrough.waitInfinite();
        if (manualReset) continue;
        EXPECT_TRUE(isBlocked(first) || isBlocked(second));
        event.set();
    }
}

TEST(Waits, LastTheirWholeTimeUnderSignals) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);
    const std::jthread interrupter([target = pthread_self()](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pthread_kill(target, SIGUSR1);
            std::this_thread::sleep_for(20ms);
        }
    });

    auto start = Clock::now();
    sleepMilliseconds(200);
    EXPECT_GE(Clock::now() - start, 200ms);

    start = Clock::now();
    EXPECT_FALSE(Event(false, false).wait(1099));
    EXPECT_GE(Clock::now() - start, 1099ms);
}

/// Does its work a moment after it starts.
class Later : public Thread {
public:
    explicit Later(std::function<void()> work) : work_(std::move(work)) {}
    ~Later() override { join(); }

    uint32_t proc() override {
        sleepMilliseconds(100);
        work_();
        return 0;
    }

private:
    std::function<void()> work_;
};

/// From here on, the calling thread has a cancellation pending.
void cancelSelf() {
    pthread_cancel(pthread_self());
}

TEST(Waits, HoldACancellationBackUntilTheyEnd) {
    const struct {
        const char* name;
        std::function<void()> wait;
    } cases[] = {
        {"timed wait",
         [] {
             Event never(false, false);
             cancelSelf();
             never.wait(100);
         }},
        {"wait without limit",
         [] {
             Event release(true, false);
             Later later([&] { release.set(); });
             later.start(0);
             cancelSelf();
             release.waitInfinite();
         }},
        {"join",
         [] {
             Later later([] {});
             later.start(0);
             cancelSelf();
             later.join();
         }},
        {"sleep",
         [] {
             cancelSelf();
             sleepMilliseconds(100);
         }},
    };
    struct Run {
        const std::function<void()>* wait;
        bool waited = false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run run{&c.wait};
        const auto body = [](void* argument) -> void* {
            Run& own = *static_cast<Run*>(argument);
            (*own.wait)();
            own.waited = true;
            test::forgetStackMarks();
            pthread_testcancel();
            ADD_FAILURE() << "not cancelled";
            return nullptr;
        };
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, body, &run), 0);
        void* result = nullptr;
        pthread_join(thread, &result);
        EXPECT_EQ(result, PTHREAD_CANCELED);
        EXPECT_TRUE(run.waited);
    }
}

TEST(AtomicInt, CountingGivesTheNewValueAndExchangingTheOld) {
    AtomicInt value(0);
    EXPECT_EQ(value.increment(), 1);
    EXPECT_EQ(value.compareExchange(5, 9), 1);
    EXPECT_EQ(value.compareExchange(1, 9), 1);
    EXPECT_EQ(value.exchange(1), 9);
    EXPECT_EQ(value.decrement(), 0);
}

TEST(RealtimeKernel, OnlyALeadingOneSetsTheFlag) {
    const test::TempDirectory directory;
    EXPECT_TRUE(readFlagFile(directory.write("flag", "1\n").c_str()));
    EXPECT_FALSE(readFlagFile(directory.write("flag", "01").c_str()));
    EXPECT_FALSE(readFlagFile(directory.write("flag", "").c_str()));
    EXPECT_FALSE(readFlagFile((directory / "missing").c_str()));
}

// A pipe cannot be flushed, which shows whether that was tried.
TEST(RealtimeKernel, OnlyWritableDescriptorsAreFlushedAndAllAreClosed) {
    for (const bool flush : {false, true}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        EXPECT_EQ(closeFileDescriptor(ends[0], flush), 0);
        EXPECT_EQ(closeFileDescriptor(ends[1], flush), flush ? -1 : 0);
        EXPECT_EQ(fcntl(ends[0], F_GETFD), -1);
        EXPECT_EQ(fcntl(ends[1], F_GETFD), -1);
    }
    EXPECT_EQ(closeFileDescriptor(-1), -1);
}

int interruptedCloses = 0;
bool interruptCloses = false;

}  // namespace

// Stands between the library and close() (the linker's --wrap), which cannot be made to report
// EINTR otherwise.
extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
    const int result = __real_close(fd);
    if (!interruptCloses || ++interruptedCloses > 1) return result;
    errno = EINTR;
    return -1;
}

TEST(RealtimeKernel, AnInterruptedCloseCountsAndIsNotRepeated) {
    const int fd = open("/dev/null", O_RDONLY);
    interruptCloses = true;
    EXPECT_EQ(closeFileDescriptor(fd, false), 0);
    interruptCloses = false;
    EXPECT_EQ(interruptedCloses, 1);
}

}  // namespace ox::zud::osdep
