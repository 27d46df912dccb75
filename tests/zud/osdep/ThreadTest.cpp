#include <sched.h>
#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "zud/osdep/Event.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/Thread.h"

namespace {

/// The signal mask of the thread last created, as it was before that thread ran any code.
sigset_t maskAtBirth;

struct Birth {
    void* (*entry)(void*);
    void* argument;
};

void* beBorn(void* birth) {
    const Birth taken = *static_cast<Birth*>(birth);
    delete static_cast<Birth*>(birth);
    pthread_sigmask(SIG_SETMASK, nullptr, &maskAtBirth);
    return taken.entry(taken.argument);
}

}  // namespace

// The linker sends this program's calls here.
extern "C" {
int __real_pthread_create(pthread_t* id, const pthread_attr_t* attributes, void* (*entry)(void*),
                          void* argument);

int __wrap_pthread_create(pthread_t* id, const pthread_attr_t* attributes, void* (*entry)(void*),
                          void* argument) {
    auto* birth = new Birth{entry, argument};
    const int result = __real_pthread_create(id, attributes, &beBorn, birth);
    if (result != 0) delete birth;
    return result;
}
}

namespace ox::zud::osdep {
namespace {

class Worker : public Thread {
public:
    explicit Worker(std::function<void()> body) : body_(std::move(body)) {}
    ~Worker() override { joinAndReset(); }

    uint32_t proc() override {
        body_();
        return 0;
    }

private:
    std::function<void()> body_;
};

TEST(Thread, HasANameThatFitsTheKernel) {
    const std::pair<const char*, const char*> cases[] = {
        {"worker 1", "worker_1"},
        {"exactly 15 long", "exactly_15_long"},
        {"0123456789abcdef", "012345...abcdef"},
        {"WSRuntime AUXZELThread: My Aux", "WSRunt...My_Aux"}};
    char shown[16] = {};
    Worker worker([&] { prctl(PR_GET_NAME, shown); });
    for (const auto& [name, expected] : cases) {
        worker.start(std::string(name).c_str(), 0);
        worker.join();
        EXPECT_STREQ(shown, expected);
    }
}

TEST(Thread, RunsWithSignalsBlockedOnTheStackAskedFor) {
    constexpr uint32_t kStack = 20 << 20;
    sigset_t blocked;
    size_t stack = 0;
    Worker worker([&] {
        pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    worker.start(kStack);
    worker.join();
    for (const int signal : {SIGINT, SIGTERM, SIGUSR1}) EXPECT_EQ(sigismember(&blocked, signal), 1);
    EXPECT_GE(stack, kStack);
}

TEST(Thread, HasEverySignalBlockedFromItsFirstInstructionWhileItsCreatorKeepsItsMask) {
    sigset_t creatorBefore;
    sigset_t creatorAfter;
    pthread_sigmask(SIG_SETMASK, nullptr, &creatorBefore);
    ASSERT_EQ(sigismember(&creatorBefore, SIGUSR1), 0);
    Worker worker([] {});
    worker.start(0);
    pthread_sigmask(SIG_SETMASK, nullptr, &creatorAfter);
    worker.join();
    for (const int signal : {SIGINT, SIGTERM, SIGUSR1, SIGALRM}) {
        EXPECT_EQ(sigismember(&maskAtBirth, signal), 1) << signal;
        EXPECT_EQ(sigismember(&creatorAfter, signal), sigismember(&creatorBefore, signal))
            << signal;
    }
}

TEST(Thread, AFailedStartLeavesNothingToJoinAndCanBeRepeated) {
    int runs = 0;
    Worker worker([&] { ++runs; });
    for (int round = 1; round <= 2; ++round) {
        EXPECT_THROW(worker.start("tiny stack", 1), PosixError);
        worker.join();
        std::jthread([&] { worker.start(0); }).join();
        worker.join();
        EXPECT_EQ(runs, round);
    }
}

TEST(Thread, EveryJoinerWaitsExceptTheThreadItself) {
    bool finished = false;
    Worker worker([&] {
        EXPECT_TRUE(worker.isCurrentThread());
        // Long enough for the others to be waiting in join() already.
        for (int i = 0; i < 1000; ++i) {
            Thread::yield();
            worker.join();
        }
        finished = true;
    });
    worker.start(0);
    EXPECT_FALSE(worker.isCurrentThread());
    const auto joinAndCheck = [&] {
        worker.join();
        EXPECT_TRUE(finished);
    };
    const std::jthread first(joinAndCheck), second(joinAndCheck);
    joinAndCheck();
}

TEST(Thread, IsNotMistakenForALaterOneWithItsId) {
    Worker worker([] {});
    worker.start(0);
    worker.join();
    std::jthread([&] { EXPECT_FALSE(worker.isCurrentThread()); }).join();
}

TEST(Thread, OrdinaryPrioritiesReadBackAsOneLevel) {
    Worker worker([&] {
        worker.setPriority(0);
        EXPECT_EQ(worker.getPriority(), 4U);
        EXPECT_THROW(worker.setPriority(9), exception::InvalidArgument);
        EXPECT_THROW(worker.setSchedParam(SCHED_FIFO << 16 | 1000), PosixError);
    });
    EXPECT_THROW(worker.getPriority(), PosixError);
    worker.start(0);
    worker.join();
}

TEST(Thread, RealTimePrioritiesMapToLevels) {
    Event done(/*manualReset=*/true, /*initiallySignalled=*/false);
    Worker worker([&] { done.waitInfinite(); });
    worker.start(0);
    try {
        worker.setPriority(8);
    } catch (const PosixError&) {
        done.set();
        GTEST_SKIP() << "needs the right to real-time scheduling";
    }
    EXPECT_EQ(worker.getSchedParam(), 0x00010063U);
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 5},  {10, 5}, {11, 6},
                                                   {50, 7}, {95, 7}, {96, 8}};
    for (const auto& [priority, level] : cases) {
        worker.setSchedParam(SCHED_FIFO << 16 | priority);
        EXPECT_EQ(worker.getPriority(), level) << priority;
    }
    done.set();
}

TEST(Thread, IdsAreWrittenInHexadecimal) {
    String text;
    threadIdToString(text, 0xB6F00ABC);
    EXPECT_EQ(text.view(), L"B6F00ABC");
}

}  // namespace
}  // namespace ox::zud::osdep
