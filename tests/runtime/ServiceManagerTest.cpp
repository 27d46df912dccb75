/*
 * Runs the service manager in process against a simulated engine and checks what needs exact
 * timing or internal access: shutdown budgets, operations that overlap, the last release of the
 * runtime, look-ups, exceptions and failed allocations. The Manager fixture writes a short
 * ShutdownTimeout into the option table before the runtime starts. Background threads make the
 * blocking calls, while counters, barriers and trace text tell the test thread that a call has got
 * far enough for the next step. Callbacks often capture locals of a test by reference, so such a
 * test clears the callback or shuts the service down before those locals go.
 */
#include <barrier>
#include <stdexcept>

#include "runtime/RuntimeState.h"
#include "runtime/RuntimeTest.h"
#include "runtime/ServiceRegistry.h"
#include "runtime/vav/VAVApplication.h"
#include "runtime/vav/VAVApplicationServer.h"
#include "service_model/WSShared.h"
#include "support/FailingNew.h"

// What a web server cannot reach, or reaches only through the settings file.

namespace test {
namespace {

using namespace std::chrono_literals;
using namespace ws::runtime;
using std::chrono::steady_clock;

// The option takes a plain count of milliseconds, here 600. The same value is the lower bound of
// the measured shutdown times, and five times it, 3 s, is the upper bound for five services, so a
// smaller budget leaves a slow machine less room between the two.
constexpr auto kBudget = 600ms;
/// Far less than the budgets of the tests that use it, and more than a slow machine needs for the
/// aborts.
constexpr auto kQuickly = 5s;

/// Starts the service model ahead of the runtime, so as to change a setting that it has read.
struct SmallBudget {
    // The option has to be written after InitWSShared, which reads the settings, and before the
    // runtime starts.
    SmallBudget() {
        StatusChain status = StatusChain::cleared();
        ws::shared::InitWSShared(status);
        ws::shared::optionTable[ws::shared::kShutdownTimeoutOption].integerValue = kBudget.count();
    }
    // Runs after the RuntimeTest base is destroyed, so the service model outlives the runtime that
    // uses it.
    ~SmallBudget() { ws::shared::ReleaseWSShared(); }
};

// The order of the bases matters: they are constructed from left to right, so the budget is in
// place before RuntimeTest creates its host. With the two swapped, the host would come up first.
class Manager : private SmallBudget, public RuntimeTest {
protected:
    // The VAV ignores requests to stop and ends by being aborted, so a shutdown has to use up its
    // budget on it. It raises running_ before it waits, which lets a test know that the run is
    // inside the VAV. Without an abort it gives up after kPatience and fails the test.
    WebServiceInfo& startEndless(const std::string& name, uint32_t handle) {
        return host_.start({name, handle, "Y_REST", {{"Endless", "WS", {}, [this](Call& call) {
                                                          running_.raise();
                                                          EXPECT_TRUE(call.waitForAbort(kPatience));
                                                      }}}});
    }

    /// Starts the runtime afresh, with another ShutdownTimeout and the trace tags enabled so far.
    void restartWithBudget(int32_t milliseconds) {
        // The old runtime goes first, so that the new one is started with the changed value
        // already in the table.
        host_.release();
        ws::shared::optionTable[ws::shared::kShutdownTimeoutOption].integerValue = milliseconds;
        ASSERT_EQ(host_.restart(), 0);
    }

    // Bound once, when the fixture is constructed, and a reference cannot be rebound. After
    // restartWithBudget a test has to ask host_.manager() again.
    ServiceManager& manager_ = host_.manager();
    StatusChain status_ = StatusChain::cleared();
    // Counts runs begun and does not go down when they end, so tests that loop over cases note its
    // value first and wait for that value plus the new runs.
    Counter running_;
    Barrier barrier_;
};

// Five services whose runs must be aborted share one budget with a sixth whose auxiliary VAV stops
// when asked. One budget for the lot takes a little over 600 ms, whereas a budget for each of the
// five in turn would take at least 3000 ms.
TEST_F(Manager, AllServicesShareOneShutdownBudget) {
    constexpr int kEndless = 5;
    const VAV polite{"Polite", "AUX", {{"Stop", "Bool"}}, [this](Call& call) {
                         running_.raise();
                         call.waitForStop();
                         EXPECT_FALSE(call.isAborted());
                     }};
    host_.start({"Polite", 100, "Y_REST", {polite}});
    std::vector<std::future<Response>> requests;
    for (uint32_t handle = 1; handle <= kEndless; ++handle) {
        startEndless("S" + std::to_string(handle), handle);
        requests.push_back(requestInBackground(handle, "/Endless"));
    }
    // Five endless requests and the one auxiliary run make six. Shutting down earlier could miss a
    // run that has not begun.
    ASSERT_TRUE(running_.reaches(kEndless + 1));

    const auto start = steady_clock::now();
    manager_.ShutdownWebServices(status_);
    const auto elapsed = steady_clock::now() - start;
    EXPECT_GE(elapsed, kBudget);
    EXPECT_LT(elapsed, kEndless * kBudget);
    EXPECT_EQ(status_.code(), 0);
    // The VAV that ended by itself keeps its reference open after the shutdown, while those of the
    // aborted runs are gone.
    EXPECT_THAT(kzengine::openVAVs(),
                ElementsAre(testing::Field(&kzengine::OpenVAV::path, "Polite")));
    for (auto& request : requests) EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
}

TEST_F(Manager, OneServiceIsHardStoppedWhenItsBudgetIsSpent) {
    startEndless("S", 1);
    auto request = requestInBackground(1, "/Endless");
    ASSERT_TRUE(running_.reaches(1));
    EXPECT_FALSE(manager_.IsWebServiceStopping(1, status_));

    const auto start = steady_clock::now();
    EXPECT_EQ(host_.call(kShutdown, 1), 0);
    EXPECT_GE(steady_clock::now() - start, kBudget);
    EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
    // The service still counts as stopping after the shutdown has returned, not just while it
    // waits.
    EXPECT_TRUE(manager_.IsWebServiceStopping(1, status_));
}

/// Calls `first` and `second` on two threads at once, round after round, and `check` between the
/// rounds, while neither runs. Ends after `rounds` rounds or once `time` is up, and gives the
/// rounds done, so that a slow machine races less but never times out.
template <class First, class Second, class Check>
int race(int rounds, steady_clock::duration time, First first, Second second, Check check) {
    // The two threads meet at the barrier twice in a round: once to start together and once when
    // both calls are over. The deadline is looked at after a round, so at least one round is done
    // however slow the machine is.
    const auto deadline = steady_clock::now() + time;
    std::barrier<> together(2);
    std::atomic<bool> done = false;
    std::thread other([&] {
        do {
            together.arrive_and_wait();
            second();
            together.arrive_and_wait();
        } while (!done);
    });
    int round = 0;
    while (!done) {
        together.arrive_and_wait();
        first();
        // Set before the second meeting, because the other thread reads it just after that
        // meeting. Were it set later, the other thread could begin one more round and wait at the
        // barrier for a partner that has left, and the join would hang.
        done = ++round == rounds || steady_clock::now() > deadline;
        together.arrive_and_wait();
        // The other thread is now waiting at the barrier for the next round or has left its loop,
        // so the check may look at state that both calls change. It also runs after the last
        // round.
        check();
    }
    other.join();
    return round;
}

// Follows the entry calls of the service to know whether it is initialised, and compares that with
// the state the manager reports. Whichever call comes last in a round, the two must agree: STARTED
// with an Init that nothing has undone, or another state after a Pause or Finalize.
TEST_F(Manager, AShutdownAndAStartOfACServiceTakeTurns) {
    std::mutex mutex;
    bool initialised = false;  // guarded by mutex
    int initsInARow = 0;       // guarded by mutex
    host_.onServiceCall = [&](const ServiceCall& call) {
        const std::lock_guard lock(mutex);
        if (call.entry == "Init") {
            // The exchange gives the former value, so an Init that follows another with no Pause
            // or Finalize between them is counted. The start before the race makes the first Init
            // and counts nothing.
            if (std::exchange(initialised, true)) ++initsInARow;
        } else if (call.entry == "Pause" || call.entry == "Finalize") {
            initialised = false;
        }
    };
    auto& descriptor = host_.start(cService("Alpha", 1));

    int wrongStates = 0;
    // The time bounds it: rounds are quick, and only many of them meet the fault.
    const int rounds = race(
        1'000'000, 2s, [&] { host_.call(kShutdown, 1); }, [&] { host_.call(kStart, 1); },
        [&] {
            const std::lock_guard lock(mutex);
            const ServiceState state = descriptor.getServiceState();
            if (initialised != (state == ServiceState::STARTED)) ++wrongStates;
        });
    // The locals can be read without the mutex here, as race has joined its thread and the service
    // calls made by the race are over.
    EXPECT_EQ(wrongStates, 0) << "in " << rounds << " rounds";
    EXPECT_EQ(initsInARow, 0) << "in " << rounds << " rounds";
    host_.onServiceCall = nullptr;  // before the release calls Finalize
}

// Uses a VAV that runs for as long as its service is started, so each round can check that a
// shutdown has waited for the run to end and that a start has begun a new one. The atomics are
// shared with the thread of the VAV, while the plain counters are touched by the test thread
// alone.
TEST_F(Manager, AShutdownAndAStartOfAnAuxiliaryVAVTakeTurns) {
    WebServiceInfo* descriptor = nullptr;
    std::atomic<int> running = 0;
    std::atomic<bool> starting = false;
    std::atomic<int> beganWhileStopped = 0;
    std::atomic<int> aborted = 0;
    const VAV polite{
        "Polite", "AUX", {{"Stop", "Bool"}}, [&](Call& call) {
            ++running;
            // A start makes the service STARTED only once its VAVs have been started.
            const bool duringAStart = starting;
            // The flag has to be read before the state. If it is false, an earlier start has
            // already made the service STARTED, so STOPPED here means that a shutdown came after
            // it. Read the other way round, a start that finished between the two reads would be
            // counted as a fault.
            if (!duringAStart && descriptor->getServiceState() == ServiceState::STOPPED) {
                ++beganWhileStopped;
            }
            call.waitForStop();
            if (call.isAborted()) ++aborted;
            --running;
        }};
    // Described and loaded in two steps, because the VAV reads the descriptor pointer as soon as
    // it runs, and the pointer must be set before the first start.
    descriptor = &host_.describe({"S", 1, "Y_REST", {polite}});
    ASSERT_EQ(host_.load(*descriptor), 0);

    const auto start = [&] {
        starting = true;
        host_.call(kStart, 1);
        starting = false;
    };
    int runningWhileStopped = 0;
    int notRunningWhileStarted = 0;
    // Each round begins with the VAV running, so that the shutdown has to wait for it.
    const auto checkAndRestart = [&] {
        const ServiceState state = descriptor->getServiceState();
        // A shutdown that left the service STOPPED must have waited until the run was over, so a
        // count above 0 means that it returned too early.
        if (state == ServiceState::STOPPED && running > 0) ++runningWhileStopped;
        if (state != ServiceState::STARTED) start();
        // Waits for exactly 1: a count of 0 means that the start has begun no run, and 2 that an
        // old run goes on beside the new one.
        if (!eventually([&] { return running == 1; })) ++notRunningWhileStarted;
    };
    // The first round needs a running VAV as well, so the service is started here if the load has
    // not done so.
    checkAndRestart();
    const int rounds = race(
        2000, 10s, [&] { host_.call(kShutdown, 1); }, start, checkAndRestart);
    EXPECT_EQ(runningWhileStopped, 0) << "in " << rounds << " rounds";
    EXPECT_EQ(notRunningWhileStarted, 0) << "in " << rounds << " rounds";
    EXPECT_EQ(beganWhileStopped, 0) << "in " << rounds << " rounds";
    // A stop through its input is quick; only a shutdown that waited for a new run aborts it.
    EXPECT_EQ(aborted, 0) << "in " << rounds << " rounds";
    // Ends the VAV while the locals that its body refers to still exist.
    host_.call(kShutdown, 1);
}

// A shutdown is made to wait for an endless run, and a hard stop or a deletion then cuts that run
// short. Both calls must return within 5 s, far sooner than the 15000 ms budget, so the end cannot
// come from the budget running out.
TEST_F(Manager, AHardStopOrADeletionEndsTheRunsThatAShutdownWaitsFor) {
    trace_.enable("ridor", {11});  // the calls of services
    const struct {
        int32_t budget;
        decltype(kStart) operation;
        size_t hardStops;
    } cases[] = {{15000, kHardStop, 2}, {15000, kDelete, 1}, {-1, kHardStop, 2}, {-1, kDelete, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget << (c.operation == kDelete ? " delete" : ""));
        restartWithBudget(c.budget);
        WebServiceInfo& descriptor = startEndless("S", 1);
        // The counter carries over from case to case: in the third it already stands at 2, and the
        // test waits for 3.
        const int runs = running_.value();
        auto request = requestInBackground(1, "/Endless");
        ASSERT_TRUE(running_.reaches(runs + 1));
        // Removes the entries of earlier cases, which would otherwise satisfy the search for the
        // waiting shutdown at once and add to the hard stops counted below.
        trace_.clear();
        auto shutdown = callInBackground(kShutdown, 1);
        ASSERT_TRUE(
            eventually([&] { return trace_.contains("WebService::WaitOnNoActiveThreads | In"); }));

        auto cut = callInBackground(c.operation, 1);
        EXPECT_EQ(cut.wait_for(kQuickly), std::future_status::ready);
        EXPECT_EQ(shutdown.wait_for(kQuickly), std::future_status::ready);
        EXPECT_EQ(cut.get(), 0);
        EXPECT_EQ(shutdown.get(), 0);
        EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
        // The shutdown has made its own hard stop.
        const std::string trace = trace_.text();
        const std::string_view hardStop = "WebService::HammerStop | In";
        size_t hardStops = 0;
        for (auto at = trace.find(hardStop); at != trace.npos; at = trace.find(hardStop, at + 1)) {
            ++hardStops;
        }
        // A hard stop gives two entries, its own and that of the shutdown. A deletion gives the
        // one of the shutdown and adds none.
        EXPECT_EQ(hardStops, c.hardStops);
        if (c.operation == kHardStop) {
            EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPED);
        }
    }
}

// Shows that cutting one service short frees the shutdown from that service alone: after the
// deletion of the first it goes on to wait for the second, and the hard stop of the second lets it
// return.
TEST_F(Manager, AHardStopOrADeletionEndsTheRunsOfItsServiceThatAShutdownOfAllWaitsFor) {
    trace_.enable("ridor", {11});  // the calls of services
    for (const int32_t budget : {15000, -1}) {
        SCOPED_TRACE(budget);
        restartWithBudget(budget);
        startEndless("S", 1);
        startEndless("T", 2);
        const int runs = running_.value();
        auto first = requestInBackground(1, "/Endless");
        auto second = requestInBackground(2, "/Endless");
        ASSERT_TRUE(running_.reaches(runs + 2));
        trace_.clear();
        auto shutdown = inBackground([this] {
            StatusChain status = StatusChain::cleared();
            // Asks the host for the manager, since manager_ was bound before the restart. The
            // status is local because this runs on another thread.
            host_.manager().ShutdownWebServices(status);
        });
        ASSERT_TRUE(
            eventually([&] { return trace_.contains("WebService::WaitOnNoActiveThreads | In"); }));

        // The shutdown waits for the first service, and would then wait for the second.
        auto deletion = callInBackground(kDelete, 1);
        ASSERT_EQ(deletion.wait_for(kQuickly), std::future_status::ready);
        EXPECT_EQ(deletion.get(), 0);
        EXPECT_EQ(first.get().code, codes::kVAVCallFailed);
        EXPECT_TRUE(isStillWaiting(shutdown));

        auto hardStop = callInBackground(kHardStop, 2);
        EXPECT_EQ(hardStop.wait_for(kQuickly), std::future_status::ready);
        EXPECT_EQ(shutdown.wait_for(kQuickly), std::future_status::ready);
        EXPECT_EQ(hardStop.get(), 0);
        EXPECT_EQ(second.get().code, codes::kVAVCallFailed);
    }
}

/// Names its service only once the barrier is opened.
class SlowHandler : public RequestHandler {
public:
    SlowHandler(uint32_t handle, Barrier& barrier) : RequestHandler(handle), barrier_(barrier) {}
    uint32_t GetWebServiceHandle() override {
        // The barrier records the arrival before it blocks, so a test can wait until a run has
        // come this far and then act while it is held.
        barrier_.pass();
        return RequestHandler::GetWebServiceHandle();
    }

private:
    Barrier& barrier_;
};

// Holds one request before it has named its service and holds the release inside Finalize. That
// fixes the order: a late request is refused while the service is being finalized, the service
// then goes, and the release still waits for the held request, which is refused in its turn.
// Neither request reaches Run.
TEST_F(Manager, TheLastReleaseWaitsForEveryRequestAndTurnsLateOnesAway) {
    Barrier finalizing;
    std::atomic<int> runs = 0;
    host_.onServiceCall = [&](const ServiceCall& call) {
        if (call.entry == "Finalize") finalizing.pass();
        if (call.entry == "Run") ++runs;
    };
    host_.start(cService("Alpha", 1));
    // Matched beforehand, because the requests below are run directly on this VAV while the
    // release is under way.
    const Response matched = host_.match(1, "/Method");
    SlowHandler slow(1, barrier_);
    auto request = inBackground([&] { return host_.run(slow, *matched.vav); });
    ASSERT_TRUE(barrier_.arrived.reaches(1));

    auto release = inBackground([&] { host_.release(); });
    ASSERT_TRUE(finalizing.arrived.reaches(1));
    // The service is still there, but the release has begun.
    RequestHandler late(1);
    EXPECT_EQ(host_.run(late, *matched.vav), codes::kUnknownService);
    finalizing.open();

    EXPECT_TRUE(eventually([&] {
        const ManagerAccess manager;
        // Access without a manager also counts as gone, so the wait does not depend on how far the
        // release has got.
        return !manager || !manager->GetWebServiceByHandle(1, status_);
    }));
    EXPECT_TRUE(isStillWaiting(release));
    barrier_.open();
    release.get();
    // No waiting time is allowed: once the release has returned, the request it waited for must be
    // over.
    ASSERT_EQ(request.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(request.get(), codes::kUnknownService);
    EXPECT_EQ(runs, 0);
    host_.onServiceCall = nullptr;
}

// The request is held while it opens its VAV, before there is a run to abort. When it is let go,
// its run must still be aborted, or the endless VAV would keep the release waiting.
TEST_F(Manager, TheLastReleaseAbortsARequestThatTheShutdownMissed) {
    startEndless("S", 1);
    kzengine::Hold opening(entries::kOpenVAVRefByName);
    auto request = requestInBackground(1, "/Endless");
    ASSERT_TRUE(opening.waitUntilReached());
    // Needs no get, since the destructor of a future from std::async waits for its task.
    auto release = inBackground([&] { host_.release(); });
    EXPECT_TRUE(isStillWaiting(release));
    opening.release();
    EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
}

// Holds a ManagerAccess across the release. While it lives, the release cannot finish and look-ups
// still work, even after the service has gone. Once it is given up, the runtime goes down and a
// look-up of a request handler gives null and an error code.
TEST_F(Manager, DuringTheLastReleaseTheManagerIsLiveOrTheRuntimeDown) {
    host_.onServiceCall = [&](const ServiceCall& call) {
        if (call.entry != "Run") return;
        barrier_.pass();
        StatusChain status = StatusChain::cleared();
        EXPECT_NE(GetRequestAPIHandlerChecked(call.requestId, status), nullptr);
    };
    host_.start(cService("Alpha", 1));
    auto request = requestInBackground(1, "/Method");
    ASSERT_TRUE(barrier_.arrived.reaches(1));
    auto release = inBackground([&] { host_.release(); });
    EXPECT_TRUE(isStillWaiting(release));
    {
        const ManagerAccess manager;
        ASSERT_TRUE(manager);
        barrier_.open();
        EXPECT_TRUE(eventually([&] { return !manager->GetWebServiceByHandle(1, status_); }));
        EXPECT_TRUE(isStillWaiting(release));
        // The name is no longer known, and the live manager answers with 0 instead of failing.
        EXPECT_EQ(manager->GetWebServiceHandleByName(L"Alpha", status_), 0);
    }
    release.get();
    EXPECT_EQ(request.get().code, 0);
    EXPECT_FALSE(IsRuntimeInitialized());
    EXPECT_EQ(GetRequestAPIHandlerChecked(1, status_), nullptr);
    EXPECT_EQ(status_.code(), codes::kNoRequestHandler);
}

// A deletion takes the service out of the maps first and then waits for the leases on it. New
// look-ups therefore find nothing, while the holder of the older lease can go on using the object
// until the scope ends.
TEST_F(Manager, AServiceLeavesTheMapsButIsNotFreedUnderALookUp) {
    host_.start({"S", 1});
    std::future<int32_t> deletion;
    {
        const ServiceLease service = manager_.GetWebServiceByName(L"s", status_);
        deletion = callInBackground(kDelete, 1);
        EXPECT_TRUE(eventually([&] { return !manager_.GetWebServiceByName(L"s", status_); }));
        EXPECT_TRUE(isStillWaiting(deletion));
        EXPECT_EQ(service->getServiceHandle(), 1);
    }
    EXPECT_EQ(deletion.get(), 0);
}

TEST_F(Manager, FindsServicesByNameAliasAndHandle) {
    host_.load({.name = "Zebra", .handle = 1, .keys = "ServiceAliases=shared:own"});
    auto& ant = host_.start({.name = "Ant", .handle = 2, .keys = "ServiceAliases=shared"});
    // Both services carry this alias, and Ant gets it although Zebra was loaded first and has the
    // lower handle. The capitals show that case does not count.
    EXPECT_EQ(manager_.GetWebServiceByAlias(L"SHARED", status_)->getServiceHandle(), 2);
    EXPECT_EQ(manager_.GetWebServiceByAlias(L"own", status_)->getServiceHandle(), 1);
    EXPECT_FALSE(manager_.GetWebServiceByAlias(L"none", status_));
    EXPECT_EQ(manager_.GetWebServiceHandleByName(L"ant", status_), 2);

    ws::String text;
    manager_.GetWebServicePathByHandle(2, text, status_);
    EXPECT_TRUE(text == ant.getServicePath());
    manager_.GetWebServiceNameByHandle(1, text, status_);
    // Handle 3 is not loaded yet. The call leaves the text from the line before as it was and
    // reports no error, as the two checks below confirm.
    manager_.GetWebServiceNameByHandle(3, text, status_);
    EXPECT_TRUE(text == L"Zebra");
    EXPECT_EQ(status_.code(), 0);

    host_.load(cService("Alpha", 3));
    EXPECT_EQ(manager_.GetAppRef(3, status_), nullptr);
    EXPECT_EQ(status_.code(), codes::kUnknownService);
}

// The size goes in as the capacity of the buffer and comes out as the size needed, with the
// terminator. "green" needs 6: a capacity of 6 is enough, while 5 gives a warning, sets the size
// to 6 and writes nothing. When the attribute or the service is unknown, both size and buffer stay
// as they were.
TEST_F(Manager, CopiesAnAttributeOnlyWhereItFits) {
    host_.load({.name = "S", .handle = 1, .attributes = {{"Colour", "green"}}});
    const struct {
        uint32_t handle;
        const char* name;
        uint32_t capacity;
        int32_t code;
        uint32_t size;
        const char* text;
    } cases[] = {{1, "COLOUR", 6, 0, 6, "green"},
                 {1, "Colour", 5, codes::kArgumentWarning, 6, "untouched"},
                 {1, nullptr, 9, codes::kUnknownAttribute, 9, "untouched"},
                 {2, "Colour", 9, codes::kUnknownService, 9, "untouched"}};
    for (const auto& c : cases) {
        char buffer[] = "untouched";
        uint32_t size = c.capacity;
        status_.clear();
        manager_.GetServiceAttribute(c.handle, c.name, buffer, &size, status_);
        EXPECT_EQ(status_.code(), c.code);
        EXPECT_EQ(size, c.size);
        EXPECT_STREQ(buffer, c.text);
    }

    namespace kz = ox::zud::kz;
    kz::HostStringHandle text = nullptr;
    kz::StringToHandle("colour", &text);
    status_.clear();
    // The same handle is name and result, so the name has to be used before the value replaces it.
    // Afterwards it holds "green", which the next call passes as a name, but that call already
    // fails on the unknown service.
    manager_.GetServiceAttribute(1, &text, &text, status_);
    EXPECT_EQ(kz::viewOfHandle(text), "green");
    manager_.GetServiceAttribute(2, &text, &text, status_);
    EXPECT_EQ(status_.code(), codes::kUnknownService);
    kz::disposeStringHandle(&text);
}

/// An input that throws when it is about to be written.
class ThrowingParameter : public ws::shared::IKZParameter {
public:
    ThrowingParameter() : IKZParameter(ws::shared::ParameterType::I32) {}
    // A copy throws as well, so it makes no difference whether a run uses this object or a clone.
    IKZParameter* cloneYourself() const override { return new ThrowingParameter; }
    bool IsValueSet() const override { throw std::runtime_error("from a parameter"); }
    void GetStringValue(ws::String&, StatusChain&) const override {}
    void GetTerminalModeOutput(ws::shared::TerminalOutputType, bool, ws::String&,
                               StatusChain&) const override {}
};

// The throwing value is lent to an input of the auxiliary VAV and then to one of the web method.
// Both runs must fail before their bodies are entered, and once the loans have ended, the same
// service must start and answer normally.
TEST_F(Manager, AnExceptionInARunEndsOnlyThatRun) {
    const auto body = [this](Call&) { running_.raise(); };
    auto& descriptor = host_.describe(
        {"S",
         1,
         "Y_REST",
         {{"Web", "WS", {{"x", "I32"}}, body}, {"Aux", "AUX", {{"x", "I32"}}, body}}});
    ASSERT_EQ(host_.load(descriptor), 0);
    ThrowingParameter throwing;
    {
        // Made between the load and the start, because the auxiliary VAV is run by the start and
        // must meet the throwing input there.
        const ws::shared::TerminalLoan auxiliaryLoan(
            *descriptor.auxiliaryVAVs().at(L"Aux")->findTerminal(L"x"), throwing);
        host_.call(kStart, 1);
        ASSERT_TRUE(eventually([&] { return trace_.contains("Exception caught during run"); }));

        const Response matched = host_.match(1, "/Web");
        const ws::shared::TerminalLoan requestLoan(*matched.vav->findTerminal(L"x"), throwing);
        RequestHandler handler(1);
        EXPECT_EQ(host_.run(handler, *matched.vav), codes::kUnexpectedException);
        host_.call(kShutdown, 1);  // would wait for ever on a count left raised
    }
    EXPECT_EQ(running_.value(), 0);
    host_.call(kStart, 1);
    EXPECT_EQ(host_.request(1, "/Web").code, 0);
    // One run of the auxiliary VAV and one of the web method make 2, as the failed runs added
    // nothing.
    EXPECT_TRUE(running_.reaches(2));
}

/// Fails the first `new` of the attempt, then the second, and so on until the attempt needs no
/// more. After each failure `check` is called, with `new` working again.
template <class Attempt, class Check>
void failEachNew(Attempt attempt, Check check) {
    // For an attempt with two allocations, n = 1 and n = 2 each fail one and lead to a check. With
    // n = 3 a count of 1 is left over, so nothing has failed and the loop ends. That last attempt
    // is not checked or undone here, which leaves its result to the caller.
    for (int n = 1;; ++n) {
        newsUntilFailure = n;
        try {
            attempt();
        } catch (const std::bad_alloc&) {
        }
        // Also switches the failing off, so that the check can allocate.
        if (std::exchange(newsUntilFailure, 0) > 0) return;
        SCOPED_TRACE(n);
        check();
    }
}

TEST_F(Manager, ALoadWithoutMemoryIsWholeOrNothing) {
    const Service vavService{
        "S", 1, "Y_REST", {{"A", "WS", {}, [](Call&) {}, "", "AutoLoad=True"}}};
    for (const Service& service : {vavService, cService("Alpha", 1)}) {
        WebServiceInfo* descriptor = &host_.describe(service);
        failEachNew([&] { manager_.LoadWebService(descriptor, status_); },
                    [&] {
                        // The deletion doubles as the test of whether the load took effect: it
                        // succeeds for a service that was loaded whole and fails for one that was
                        // not loaded at all. The state of the descriptor must tell the same story.
                        const bool loaded = host_.call(kDelete, 1) == 0;
                        EXPECT_EQ(descriptor->getServiceState(),
                                  loaded ? ServiceState::INSTALLED : ServiceState::INVALID);
                        EXPECT_EQ(engineLeftovers(), "");
                        // Each attempt gets a fresh descriptor. The attempt reads this pointer
                        // through its reference capture, so it picks up the new one.
                        descriptor = &host_.describe(service);
                        status_.clear();
                    });
        EXPECT_EQ(status_.code(), 0);
        EXPECT_EQ(host_.call(kDelete, 1), 0);
    }
}

// Uses no fixture, as the runtime must be down before the first attempt. A failed allocation may
// or may not stop the start-up, so a runtime that came up is released before checking that neither
// the manager nor the options remain.
TEST(RuntimeEntry, AStartUpWithoutMemoryHoldsOnToNothing) {
    StatusChain status = StatusChain::cleared();
    failEachNew([&] { InitWSRuntime(status); },
                [&] {
                    if (IsRuntimeInitialized()) ReleaseWSRuntime();
                    EXPECT_EQ(runtimeServiceManager, nullptr);
                    status.clear();
                    EXPECT_EQ(ws::shared::GetOptions(status), nullptr);
                    // A release with no start to match it. The attempts that follow, and the
                    // successful one at the end, show that it does no lasting harm.
                    ReleaseWSRuntime();
                    status.clear();
                });
    EXPECT_TRUE(IsRuntimeInitialized());
    ReleaseWSRuntime();
    EXPECT_FALSE(IsRuntimeInitialized());
}

using ApplicationServer = EngineTest;

// The second service is given the context of the first instead of one of its own. Unregistering it
// closes one of the two live refnums and leaves the first service with its context.
TEST_F(ApplicationServer, AttachesToAnExistingContextAndClosesItsRefnum) {
    StatusChain status = StatusChain::cleared();
    const ws::String name(L"S");
    VAVApplicationServer server(status);
    server.RegisterService(name, 1, nullptr, true, false, status);
    ws::bridge::Refnum context = 0;
    server.GetAppRef(1, status)->GetRefnum(&context);

    server.RegisterService(name, 2, nullptr, true, false, nullptr, context, status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(kzengine::liveRefnums(), 2);
    server.UnregisterService(2, status);
    EXPECT_EQ(kzengine::liveRefnums(), 1);

    server.RegisterService(name, 2, nullptr, true, false, nullptr, context + 1000, status);
    EXPECT_EQ(status.code(), codes::kCannotCreateContext);
    status.clear();
    // The failed registration has left nothing under handle 2. A hard stop of an unknown handle
    // passes without an error, whereas unregistering it reports one.
    server.HammerStop(2, status);
    EXPECT_EQ(status.code(), 0);
    server.UnregisterService(2, status);
    EXPECT_EQ(status.code(), codes::kUnknownService);
    EXPECT_FALSE(server.isRuntimeContextCreated());
}

TEST_F(ApplicationServer, CutsAVersionToItsMajorAndMinorNumber) {
    const std::pair<std::string, const char*> cases[] = {{"17.0.0f0", "17.0"}, {"17.0f2", "17.0"},
                                                         {"2016", "2016"},     {"9.", "9."},
                                                         {"v1", ""},           {"", ""}};
    // Taken by value, because the function cuts the text in place.
    for (auto [text, expected] : cases) {
        StatusChain status = StatusChain::cleared();
        VAVApplication::StripKZVersion(text.data(), status);
        // Compares up to the terminator, as the std::string keeps its old length. "17.0.0f0" is
        // cut at the second dot and "17.0f2" at the letter; "9." keeps its dot, and "v1", which
        // does not begin with a digit, becomes empty.
        EXPECT_STREQ(text.c_str(), expected);
    }
}

}  // namespace
}  // namespace test
