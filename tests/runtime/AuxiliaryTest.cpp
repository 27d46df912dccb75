#include <pthread.h>

#include "runtime/RuntimeTest.h"
#include "zud/ScopeExit.h"

namespace test {
namespace {

using testing::AllOf;
using testing::Not;

const Terminal kStop{"sTOP", "Bool"};

class Auxiliary : public RuntimeTest {
protected:
    /// Runs until it is stopped through its Stop input, if it has one, or aborted.
    VAV poller(std::vector<Terminal> terminals, std::string name = "Poller") {
        const bool hasStop = !terminals.empty() && terminals[0].name == kStop.name &&
                             terminals[0].type == kStop.type;
        return {name, "AUX", terminals, [=, this](Call& call) {
                    EXPECT_FALSE(hasStop && call.isTrue(kStop.name));
                    begun_.raise();
                    hasStop ? call.waitForStop(kStop.name) : void(call.waitForAbort(kPatience));
                    if (call.isAborted()) aborted_.raise();
                    ended_.raise();
                }};
    }

    ws::runtime::WebServiceInfo& start(std::vector<VAV> vavs) {
        return host_.start({"S", 1, "Y_REST", std::move(vavs)});
    }

    Counter begun_;
    Counter aborted_;
    Counter ended_;
    Barrier barrier_;
};

TEST_F(Auxiliary, RunsOncePerStartAndEndsAsItsInputsAllow) {
    const struct {
        const char* kind;
        std::vector<Terminal> terminals;
        int aborts;
    } cases[] = {{"a Stop input", {kStop}, 0},
                 {"a Stop input and a class", {kStop, kObjectInput}, 0},
                 {"no Stop input", {{"Stop", "Bool", true}}, 2},
                 {"a Stop input that takes no number", {{"Stop", "String"}}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int runs = begun_.value();
        const int aborts = aborted_.value();
        start({poller(c.terminals), objectMaker()});
        ASSERT_TRUE(begun_.reaches(runs + 1));
        host_.call(kPause, 1);
        ASSERT_TRUE(ended_.reaches(runs + 1));
        host_.call(kResume, 1);
        ASSERT_TRUE(begun_.reaches(runs + 2));
        host_.call(kShutdown, 1);

        EXPECT_EQ(ended_.value(), runs + 2);
        EXPECT_EQ(aborted_.value() - aborts, c.aborts);
        EXPECT_THAT(trace_.errors(), IsEmpty());
        host_.call(kDelete, 1);
    }
}

TEST_F(Auxiliary, GetsItsHandleButNoRequestIdOnAThreadNamedAfterIt) {
    start({{"Poller", "AUX", {{"OX_wsHandle", "U32"}, {"httpRequestID", "U32"}}, [&](Call& call) {
                EXPECT_EQ(call["OX_wsHandle"].get<uint32_t>(), 1);
                EXPECT_EQ(call["httpRequestID"].get<uint32_t>(), 0);
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                EXPECT_STREQ(name, "WSRunt...Poller");
                ended_.raise();
            }}});
    EXPECT_TRUE(ended_.reaches(1));
}

TEST_F(Auxiliary, MayPauseItsOwnServiceAndRunAgainOnResume) {
    auto& descriptor =
        host_.describe({"S", 1, "Y_REST", {{"Pauser", "AUX", {kStop}, [this](Call& call) {
                                                if (begun_.raise() == 1) host_.call(kPause, 1);
                                                call.waitForStop(kStop.name);
                                                ended_.raise();
                                            }}}});
    ASSERT_EQ(host_.load(descriptor), 0);
    // The pause may come before the start has returned, so the state tells only after the run.
    EXPECT_EQ(host_.call(kStart, 1), 0);
    ASSERT_TRUE(ended_.reaches(1));
    EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPING);
    host_.call(kResume, 1);
    ASSERT_TRUE(begun_.reaches(2));
    host_.call(kShutdown, 1);
    EXPECT_EQ(ended_.value(), 2);
    EXPECT_THAT(trace_.errors(), IsEmpty());
}

TEST_F(Auxiliary, MayPauseItsOwnServiceWhileAShutdownWaitsForIt) {
    // A stop leaves it running, so the shutdown waits for it.
    auto& descriptor = start({{"Pauser",
                               "AUX",
                               {kObjectInput},
                               [this](Call&) {
                                   barrier_.pass();
                                   host_.call(kPause, 1);
                                   ended_.raise();
                               }},
                              objectMaker()});
    ASSERT_TRUE(barrier_.arrived.reaches(1));
    auto shutdown = callInBackground(kShutdown, 1);
    ASSERT_TRUE(eventually([&] { return descriptor.getServiceState() == ServiceState::STOPPING; }));
    barrier_.open();
    // Well within the shutdown budget.
    ASSERT_EQ(shutdown.wait_for(kPatience / 3), std::future_status::ready);
    EXPECT_EQ(ended_.value(), 1);
    EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPED);
    EXPECT_EQ(kzengine::callsOf(entries::kInvokeVAVMethod), 0);
}

TEST_F(Auxiliary, WithAClassInputAndNoStopInputOnlyAHardStopEndsIt) {
    start({poller({kObjectInput}), objectMaker()});
    ASSERT_TRUE(begun_.reaches(1));
    host_.call(kPause, 1);
    EXPECT_EQ(kzengine::callsOf(entries::kInvokeVAVMethod), 0);
    EXPECT_EQ(ended_.value(), 0);
    host_.call(kHardStop, 1);
    EXPECT_EQ(aborted_.value(), 1);
}

TEST_F(Auxiliary, AStopInputOnAConnectorThatTheVAVLacksFailsTheStopWithoutAWrite) {
    const struct {
        const char* kind;
        std::vector<Terminal> described;  // the Stop input takes the last connector
        uint8_t stop;                     // where the ZEL has it
    } cases[] = {{"a connector without a terminal", {kStop}, 1},
                 {"a connector past the pane", {{"other", "I32"}, kStop}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const int runs = begun_.value();
        kzengine::define({.name = "Poller",
                          .terminals = {{kStop.name, c.stop, kzengine::Type::of<bool>()}},
                          .body = [this](Call& call) {
                              begun_.raise();
                              if (call.waitForAbort(kPatience)) aborted_.raise();
                              EXPECT_FALSE(call.isTrue(kStop.name));
                              ended_.raise();
                          }});
        start({{"Poller", "AUX", c.described}});
        ASSERT_TRUE(begun_.reaches(runs + 1));
        host_.call(kPause, 1);
        ASSERT_TRUE(ended_.reaches(runs + 1));
        EXPECT_EQ(aborted_.value(), runs + 1);
        host_.call(kDelete, 1);
    }
}

TEST_F(Auxiliary, AFailedRunDoesNotSpoilTheNext) {
    start({{"Flaky",
            "AUX",
            {kObjectInput},
            [this](Call& call) {
                begun_.raise();
                call.fail(7);
            }},
           objectMaker([this](Call& call) {
               if (ended_.raise() == 1) call.fail(7);
           })});
    const auto restartAfter = [this](const char* line) {
        ASSERT_TRUE(eventually([&] { return trace_.contains(line); }));
        host_.call(kShutdown, 1);
        host_.call(kStart, 1);
    };
    restartAfter("Error running instantiation VAV [Make]");
    restartAfter("CallVAV failed; vav=[Flaky]");
    EXPECT_TRUE(begun_.reaches(2));
    host_.call(kHardStop, 1);  // would wait for ever on a count that is out of step
}

TEST_F(Auxiliary, StopBeforeTheRunBeginsCancelsIt) {
    start({poller({kStop, kObjectInput}), objectMaker([this](Call&) { barrier_.pass(); })});
    ASSERT_TRUE(barrier_.arrived.reaches(1));
    host_.call(kPause, 1);   // of the run that is filling its inputs
    host_.call(kResume, 1);  // waits behind that run
    host_.call(kPause, 1);
    barrier_.open();
    host_.call(kShutdown, 1);
    host_.call(kDelete, 1);
    EXPECT_EQ(begun_.value(), 0);
    EXPECT_EQ(barrier_.arrived.value(), 1);
}

TEST_F(Auxiliary, StartWhileTheLastRunIsEndingRunsItAgain) {
    start({{"Lingering", "AUX", {kStop}, [this](Call& call) {
                begun_.raise();
                call.waitForStop(kStop.name);
                barrier_.pass();
            }}});
    ASSERT_TRUE(begun_.reaches(1));
    host_.call(kPause, 1);
    ASSERT_TRUE(barrier_.arrived.reaches(1));
    host_.call(kResume, 1);
    barrier_.open();
    EXPECT_TRUE(begun_.reaches(2));
}

TEST_F(Auxiliary, StartAfterAHardStopRunsItAgain) {
    start({poller({kObjectInput}), objectMaker()});
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(begun_.reaches(run));
        host_.call(kHardStop, 1);
        EXPECT_EQ(aborted_.value(), run);
        if (run < 3) host_.call(kStart, 1);
    }
    EXPECT_THAT(trace_.errors(), IsEmpty());
}

TEST_F(Auxiliary, AnAbortEndsTheLoopThroughItsShutdownFlag) {
    host_.release();
    trace_.enable("ridor", {17});  // the messages of the auxiliary thread
    ASSERT_EQ(host_.restart(), 0);
    start({poller({kObjectInput}), objectMaker()});
    ASSERT_TRUE(begun_.reaches(1));
    host_.call(kHardStop, 1);
    // A hard stop just after a start mostly finds the loop still waiting.
    for (int run = 0; run < 10; ++run) {
        host_.call(kStart, 1);
        host_.call(kHardStop, 1);
    }
    EXPECT_THAT(trace_.text(), AllOf(HasSubstr("shuttingDown_ now TRUE"),
                                     Not(HasSubstr("Received KSTATE_ABORTING"))));
}

TEST_F(Auxiliary, AnAbortJustAheadOfTheCallIsNotLost) {
    const struct {
        std::vector<Terminal> terminals;
        decltype(kStart) operation;
    } cases[] = {{{}, kPause}, {{kObjectInput}, kHardStop}, {{kStop}, kDelete}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const int abortedBefore = aborted_.value();
        const size_t aborts = kzengine::callsOf(entries::kInvokeVAVMethod);
        std::optional<kzengine::Hold> hold;
        const auto holdTheNextCall = [&](Call&) {
            hold.emplace(entries::kCallVAV);
            barrier_.arrived.raise();
        };
        const bool instantiates = c.operation == kHardStop;
        if (!instantiates) hold.emplace(entries::kCallVAV);
        start({poller(c.terminals), objectMaker(holdTheNextCall)});
        ASSERT_TRUE(!instantiates || barrier_.arrived.reaches(1));
        ASSERT_TRUE(hold->waitUntilReached());

        auto stop = callInBackground(c.operation, 1);
        // The second abort shows that the first has come and gone.
        EXPECT_TRUE(
            eventually([&] { return kzengine::callsOf(entries::kInvokeVAVMethod) > aborts + 1; }));
        hold->release();
        EXPECT_EQ(stop.get(), 0);
        // A mere stop gives up after ten aborts, which on a busy machine may all be too early.
        const bool gaveUp =
            c.operation == kPause && kzengine::callsOf(entries::kInvokeVAVMethod) == aborts + 10;
        EXPECT_TRUE(gaveUp || aborted_.reaches(abortedBefore + 1));
        host_.call(kDelete, 1);
    }
}

TEST_F(Auxiliary, DeletionAbortsARunInsideItsInstantiation) {
    // The auxiliary VAV comes first by name, and cannot end before the other has.
    start({poller({kObjectInput}, "Aux"), objectMaker([this](Call& call) {
               barrier_.arrived.raise();
               EXPECT_TRUE(call.waitForAbort(kPatience));
           })});
    ASSERT_TRUE(barrier_.arrived.reaches(1));
    EXPECT_EQ(host_.call(kDelete, 1), 0);
    EXPECT_EQ(begun_.value(), 0);
    EXPECT_EQ(engineLeftovers(), "");
}

TEST_F(Auxiliary, OneThatCannotBeOpenedFailsTheStartAndStopsTheOthers) {
    auto& descriptor = host_.describe({"S", 1, "Y_REST", {poller({kStop}, "A"), poller({}, "B")}});
    ASSERT_EQ(host_.load(descriptor), 0);
    kzengine::Hold openingA(entries::kOpenVAVRefByName);
    kzengine::Hold openingB(entries::kOpenVAVRefByName);
    auto starting = callInBackground(kStart, 1);
    ASSERT_TRUE(openingA.waitUntilReached());
    openingA.release();
    ASSERT_TRUE(openingB.waitUntilReached() && begun_.reaches(1));
    kzengine::fail(entries::kOpenVAVRefByName);
    openingB.release();

    EXPECT_EQ(starting.get(), 0);
    EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPING);
    EXPECT_TRUE(ended_.reaches(1));
    EXPECT_THAT(trace_.errors(), ElementsAre(HasSubstr("(Auxiliary VAV not started); vav=[B]"),
                                             HasSubstr("Error starting web service [S]")));
}

/// Makes thread creation fail while the action runs, by asking for stacks that cannot be had.
template <class Action>
void withoutNewThreads(Action action) {
    pthread_attr_t usual;
    pthread_attr_t impossible;
    pthread_getattr_default_np(&usual);
    pthread_attr_init(&impossible);
    pthread_attr_setstacksize(&impossible, SIZE_MAX / 32 * 31 / 65536 * 65536);
    pthread_setattr_default_np(&impossible);
    const ox::zud::ScopeExit restore([&] { pthread_setattr_default_np(&usual); });
    action();
}

TEST_F(Auxiliary, AThreadThatCannotBeCreatedIsAFailedStart) {
    auto& descriptor = host_.describe({"S", 1, "Y_REST", {poller({kObjectInput}), objectMaker()}});
    ASSERT_EQ(host_.load(descriptor), 0);
    // The first thread, and then the one that replaces it after a hard stop.
    for (int run = 1; run <= 2; ++run) {
        trace_.clear();
        withoutNewThreads([&] { EXPECT_EQ(host_.call(kStart, 1), 0); });
        EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPING);
        EXPECT_TRUE(trace_.contains("Error starting web service [S]"));

        host_.call(kStart, 1);
        ASSERT_TRUE(begun_.reaches(run));
        host_.call(kHardStop, 1);
    }
}

}  // namespace
}  // namespace test
