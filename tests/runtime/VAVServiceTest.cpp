/*
 * Loads services whose VAVs are C++ lambdas into a Host, sends them requests, and checks both the
 * answers and what the engine was asked to do, which kzengine counts and can make fail. Tests of
 * shutdown, hard stop and deletion put requests and calls on background threads. They use
 * running_, barrier_ and kzengine::Hold to pin a run at a known point before the operation under
 * test arrives, and release it afterwards so that both sides can finish.
 */
#include "runtime/RuntimeTest.h"

// A test that asks for a private context ends with the runtime's sleep of 7 seconds, so those are
// few and each covers much.

namespace test {
namespace {

using testing::Field;
using testing::SizeIs;
using testing::StartsWith;
using testing::UnorderedElementsAre;

constexpr auto kPrivate = Configuration::Debuggable;
// Naming the attribute as well narrows a failure or a hold to the checksum read, leaving other
// property reads alone.
const kzengine::Site kReadChecksum{entries::kGetVAVProperty, ws::bridge::kVAVChecksumAttr};

VAV idle(std::string name, std::string mode = "WS", std::string keys = "") {
    return {.name = std::move(name), .mode = std::move(mode), .body = [](Call&) {}, .keys = keys};
}

// The answer joins the text from the URL with a handle that the URL does not supply, so
// /echo/hello on service 7 gives "hello@7" and shows which service ran it.
VAV echo() {
    return {"Echo",
            "WS",
            {{"text", "String"}, {"OX_wsHandle", "U32"}, {"answer", "String", true}},
            [](Call& call) {
                call["answer"].set(call["text"].text() + '@' +
                                   std::to_string(call["OX_wsHandle"].get<uint32_t>()));
            },
            "/echo/:text"};
}

std::vector<std::string> namesOf(const ws::runtime::WebServiceInfo::VAVMap& vavs) {
    std::vector<std::string> names;
    for (const auto& [name, vav] : vavs) names.emplace_back(ws::ANSIString(name).view());
    return names;
}

class VAVService : public RuntimeTest {
protected:
    // The counter is raised before the wait, so a test that sees it rise knows that the body has
    // been entered. The body then expects an abort within kPatience. It uses the fixture through
    // `this`, so a run must end before the fixture does.
    VAV endless(std::string name = "Endless", std::string mode = "WS") {
        return {name, mode, {}, [this](Call& call) {
                    running_.raise();
                    EXPECT_TRUE(call.waitForAbort(kPatience));
                }};
    }

    Counter running_;
    // A body that passes the barrier reports its arrival and then stays there until the test opens
    // it.
    Barrier barrier_;
};

TEST_F(VAVService, AnswersInTheDevelopmentContextWithoutConfiguringIt) {
    host_.start({.name = "Dev", .handle = 7, .vavs = {echo()}, .keys = "Debug=True"});
    EXPECT_EQ(host_.request(7, "/echo/hello").text("answer"), "hello@7");
    // The development context is taken as it is: even with Debug=True among the keys, no context
    // is made and no property is set.
    EXPECT_THAT(kzengine::contexts(), IsEmpty());
    EXPECT_EQ(kzengine::callsOf(entries::kSetAppProperty), 0);
    EXPECT_THAT(kzengine::openVAVs(), IsEmpty());

    EXPECT_EQ(host_.call(kDelete, 7), 0);
    EXPECT_EQ(engineLeftovers(), "");
}

TEST_F(VAVService, GetsAPrivateContextOnAnEngineThatStaysLoadedToTheEnd) {
    host_.start({.name = "One",
                 .handle = 1,
                 .vavs = {echo()},
                 .configuration = kPrivate,
                 .keys = "Debug=True\nRizadVersion=17.0.1f2"});
    host_.start({.name = "Two", .handle = 2, .vavs = {echo()}, .configuration = kPrivate});
    EXPECT_EQ(host_.request(1, "/echo/a").text("answer"), "a@1");
    EXPECT_EQ(kzengine::configurationPath(), "/etc/dudavu/appweb.rizad.ini");
    const auto isContext = [](const char* prefix, bool debugServer) {
        using kzengine::Context;
        return testing::AllOf(Field(&Context::name, StartsWith(prefix)),
                              Field(&Context::flags, 0x240000), Field(&Context::unattended, true),
                              Field(&Context::debugServer, debugServer));
    };
    // Only One asks for Debug=True, so only its context has a debug server. The names are compared
    // up to the brace after the service name.
    EXPECT_THAT(kzengine::contexts(),
                UnorderedElementsAre(isContext("KZWebServices_One_{", true),
                                     isContext("KZWebServices_Two_{", false)));

    host_.call(kDelete, 1);
    host_.call(kDelete, 2);
    // Handle 0 is refused with the code for a taken handle, although both services have been
    // deleted by now.
    EXPECT_EQ(host_.load({.name = "Zero", .handle = 0}), codes::kAlreadyRegistered);
    EXPECT_THAT(kzengine::contexts(), IsEmpty());
    // Deleting the services closes their contexts, but one engine instance and one refnum stay
    // behind.
    EXPECT_EQ(kzengine::liveInstances(), 1);
    EXPECT_EQ(kzengine::liveRefnums(), 1);

    const auto start = std::chrono::steady_clock::now();
    host_.release();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(7));
}

TEST_F(VAVService, CopesWithOddVersionsAndRefusedProperties) {
    // "17.0." and 59 zeros make 64 characters, one more than the longest version accepted below.
    // The load gives up before it makes a single engine call.
    EXPECT_EQ(host_.load({.name = "Long",
                          .handle = 1,
                          .configuration = kPrivate,
                          .keys = "RizadVersion=17.0." + std::string(59, '0')}),
              codes::kCannotCreateContext);
    EXPECT_EQ(kzengine::totalCalls(), 0);

    host_.start({"Rpc", 2, "SOAPRPC", {echo()}, kPrivate});
    EXPECT_EQ(host_.request(2, "/echo/a").text("answer"), "a@2");

    kzengine::fail(entries::kSetAppProperty, 9);
    // With 58 zeros the version has 63 characters and gets through. Setting Debug and unattended
    // mode now meets error 9, which has to show up in the trace.
    host_.start({.name = "Longest",
                 .handle = 3,
                 .configuration = kPrivate,
                 .keys = "Debug=True\nRizadVersion=17.0." + std::string(58, '0')});
    EXPECT_TRUE(trace_.contains("Error turning on unattended mode, err=[9]"));
    EXPECT_TRUE(trace_.contains("failed, cleanErr=[9]"));
}

TEST_F(VAVService, KeepsOpenWhatItsModeAndConfigurationAskFor) {
    // B is the one that must not stay open: it is a plain WS VAV without AutoLoad. C does not ask
    // for AutoLoad either, yet its mode keeps it open.
    const std::vector<VAV> vavs = {idle("A", "WS", "AutoLoad=True\nPath=code/A.vav"), idle("B"),
                                   idle("C", "Content", "Checksum=5"),
                                   idle("D", "Internal", "AutoLoad=True")};
    const auto isOpen = [](const char* ending, uint32_t options, bool prepared) {
        using kzengine::OpenVAV;
        return testing::AllOf(Field(&OpenVAV::path, testing::EndsWith(ending)),
                              Field(&OpenVAV::options, options),
                              Field(&OpenVAV::prepared, prepared));
    };
    // Mask 9 contains the bit of mask 8 and still leaves A and C unprepared, so preparing them
    // depends on the whole mask, not on that bit. D is prepared under all three masks.
    for (const uint32_t mask : {8, 9, 16}) {
        SCOPED_TRACE(mask);
        ASSERT_EQ(host_.load({"S", 1, "Y_REST", vavs, Configuration{mask}}), 0);
        EXPECT_THAT(kzengine::openVAVs(),
                    ElementsAre(isOpen("/code/A.vav", 0, mask == 8),
                                isOpen("C", 0x40000, mask == 8), isOpen("D", 0x40000, true)));
        // Frees the handle and the name, which the next round loads again.
        host_.call(kDelete, 1);
    }
}

TEST_F(VAVService, AFailedLoadUndoesOnlyWhatItDid) {
    host_.start({"First", 1, "Y_REST", {echo()}});
    // Taken after First has started, so a failed load has to come back to exactly this count:
    // neither leaking its own refnums nor closing those of First.
    const size_t refnums = kzengine::liveRefnums();
    // Good asks for AutoLoad and stands ahead of the failing VAV in the first three cases, so
    // those loads can already have opened something that must be undone.
    const VAV good = idle("Good", "WS", "AutoLoad=True");
    const VAV aux = idle("Aux", "AUX");
    // A handle and a name must each be unique. S collides with First by handle 1 alone, and FIRST
    // with handle 2 by name alone, which also shows that names are compared without regard to
    // case.
    const struct {
        Service service;
        int32_t engineError;
        int32_t code;
        const char* line;
    } cases[] = {
        {{"S", 2, "Y_REST", {good, {"Missing"}, aux}},
         0,
         codes::kCannotOpenVAV,
         "CreateVAVRefByName failed for cached reference; vav=[Missing]"},
        {{"S", 2, "Y_REST", {good, {.name = "Missing", .keys = "Path=x.vav"}, aux}},
         0,
         codes::kCannotOpenVAV,
         "CreateVAVRef failed for cached reference; vav=[Missing]"},
        {{"S", 2, "Y_REST", {good, aux, idle("Stale", "AUX", "Checksum=1\nAutoLoad=True")}},
         0,
         codes::kChecksumMismatch,
         "Checksum validation failed; vav=[Stale]"},
        {{"S", 2, "Y_REST", {good, aux}},
         9,
         codes::kCannotCreateContext,
         "Attempt to create pAppRef_ failed; err=[9]"},
        {{"S", 1, "Y_REST", {good, aux}}, 0, codes::kAlreadyRegistered, "name=[S] handle=[1]"},
        {{"FIRST", 2, "Y_REST", {good, aux}}, 0, codes::kAlreadyRegistered, "name=[FIRST]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        trace_.clear();
        // An error of 0 takes back the failure, so opening the context fails only in the case that
        // carries a 9.
        kzengine::fail(entries::kOpenAppRef, c.engineError);
        auto& descriptor = host_.describe(c.service);
        EXPECT_EQ(host_.load(descriptor), c.code);
        EXPECT_THAT(trace_.errors(), ElementsAre(HasSubstr(c.line)));
        // The VAV that made the load fail is not in the descriptor's maps afterwards, while those
        // around it are.
        EXPECT_THAT(namesOf(descriptor.webMethodVAVs()), ElementsAre("Good"));
        EXPECT_THAT(namesOf(descriptor.auxiliaryVAVs()), ElementsAre("Aux"));
        EXPECT_EQ(kzengine::liveRefnums(), refnums);
        // First has to go on answering after each failed load.
        EXPECT_EQ(host_.request(1, "/echo/a").code, 0);
    }
}

TEST_F(VAVService, AFailedRunGivesItsCodeAndLeavesTheServiceIdle) {
    host_.start({"S", 1, "Y_REST", {echo()}});
    const struct {
        kzengine::Site site;
        int32_t code;
        const char* line;
        size_t calls;
    } cases[] = {
        {entries::kOpenVAVRefByName, codes::kCannotOpenVAV, "Attempt to create pVAVRef_ failed;",
         0},
        {kReadChecksum, codes::kChecksumMismatch, "Obtaining checksum from VAV failed", 0},
        {entries::kLStrFromPtr, codes::kValueRefused, "copy data to terminal failed", 0},
        {entries::kCallVAV, codes::kVAVCallFailed, "CallVAV failed; vav=[Echo]", 1},
    };
    // The sites follow the course of a run: opening the reference, reading the checksum, filling
    // the inputs, making the call. Each failure is withdrawn at the end of its round so that the
    // next case gets as far as its own site.
    for (const auto& c : cases) {
        kzengine::fail(c.site);
        EXPECT_EQ(host_.request(1, "/echo/a").code, c.code);
        // The trace is not cleared between rounds, hence Contains and not an exact list.
        EXPECT_THAT(trace_.errors(), Contains(HasSubstr(c.line)));
        // A running total is enough here, because only the last case gets as far as the call.
        EXPECT_EQ(kzengine::callsOf(entries::kCallVAV), c.calls);
        kzengine::fail(c.site, 0);
    }

    // From here on the engine reports another checksum for Echo than the service was loaded with.
    kzengine::define({.name = "Echo", .checksum = 99});
    EXPECT_EQ(host_.request(1, "/echo/a").code, codes::kChecksumMismatch);
    host_.start({"Other", 2, "Y_REST", {idle("Foreign")}});
    // The VAV is matched in service 2 but run by a handler made for service 1, which does not know
    // it.
    RequestHandler handler(1);
    EXPECT_EQ(host_.run(handler, *host_.match(2, "/Foreign").vav), codes::kUnknownVAV);

    EXPECT_THAT(kzengine::openVAVs(), IsEmpty());
    EXPECT_EQ(host_.call(kHardStop, 1), 0);  // would wait for ever on a count left raised
}

TEST_F(VAVService, AShutdownLetsRunsFinishWithinTheBudget) {
    auto& descriptor =
        host_.start({"S", 1, "Y_REST", {{"Slow", "WS", {}, [this](Call&) { barrier_.pass(); }}}});
    auto first = requestInBackground(1, "/Slow");
    auto second = requestInBackground(1, "/Slow");
    ASSERT_TRUE(barrier_.arrived.reaches(2));
    // Two simultaneous runs of one VAV hold a reference each.
    EXPECT_THAT(kzengine::openVAVs(), SizeIs(2));

    auto shutdown = callInBackground(kShutdown, 1);
    // The barrier may open only after the shutdown is seen to be under way and waiting. If it
    // opened sooner, the runs could be over before the shutdown began, and the test would prove
    // nothing.
    ASSERT_TRUE(eventually([&] { return descriptor.getServiceState() == ServiceState::STOPPING; }));
    EXPECT_TRUE(isStillWaiting(shutdown));
    barrier_.open();
    EXPECT_EQ(shutdown.get(), 0);
    EXPECT_THAT(kzengine::openVAVs(), IsEmpty());
    EXPECT_EQ(descriptor.getServiceState(), ServiceState::STOPPED);
    EXPECT_EQ(first.get().code, 0);
    EXPECT_EQ(second.get().code, 0);
}

TEST_F(VAVService, AHardStopEndsARunWhereverItHasGot) {
    // `held` is the engine entry at which the run is stopped when the hard stop comes; nullopt
    // lets it go on into the body. `calls` is how often the body must have been entered in the
    // end: a run caught at its checksum never gets there, the other two do so once.
    const struct {
        const char* stage;
        std::optional<kzengine::Site> held;
        int calls;
    } cases[] = {{"registered", kReadChecksum, 0},
                 {"about to call", entries::kCallVAV, 1},
                 {"in the call", std::nullopt, 1}};
    // Only loaded here, since each round starts the service itself after the hard stop of the
    // round before.
    host_.load({"S", 1, "Y_REST", {endless()}});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        host_.call(kStart, 1);
        const int callsBefore = running_.value();
        // Aborts add up over the rounds, so each round counts from its own baseline: from 3, the
        // total must reach 5 before the hold is let go.
        const size_t aborts = kzengine::callsOf(entries::kInvokeVAVMethod);
        std::optional<kzengine::Hold> hold;
        if (c.held) hold.emplace(*c.held);
        auto request = requestInBackground(1, "/Endless");
        // A held run has not entered the body yet, so running_ cannot announce it and the hold has
        // to.
        ASSERT_TRUE(hold ? hold->waitUntilReached() : running_.reaches(callsBefore + 1));

        auto stop = callInBackground(kHardStop, 1);
        // The second abort shows that the first has come and gone.
        EXPECT_TRUE(!hold || eventually([&] {
            return kzengine::callsOf(entries::kInvokeVAVMethod) > aborts + 1;
        }));
        // The run cannot end while it is held, and the stop waits for the run, so this must come
        // before stop.get().
        hold.reset();
        EXPECT_EQ(stop.get(), 0);
        EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
        EXPECT_EQ(running_.value() - callsBefore, c.calls);
    }
}

TEST_F(VAVService, AHardStopThatIsWaitingHoldsUpOnlyAStart) {
    // After the abort the body still waits at the barrier, so the run outlives its abort and the
    // hard stop stays waiting for as long as the test wants.
    const VAV stubborn{"Stubborn", "WS", {}, [this](Call& call) {
                           running_.raise();
                           EXPECT_TRUE(call.waitForAbort(kPatience));
                           barrier_.pass();
                       }};
    host_.start({"S", 1, "Y_REST", {stubborn}});
    auto& other = host_.start(cService("Alpha", 2));
    auto request = requestInBackground(1, "/Stubborn");
    ASSERT_TRUE(running_.reaches(1));
    auto stop = callInBackground(kHardStop, 1);
    ASSERT_TRUE(barrier_.arrived.reaches(1));

    StatusChain status = StatusChain::cleared();
    // This call has to return while the hard stop of service 1 is still waiting. It would hang if
    // that wait kept a lock that other services need.
    host_.manager().PauseRequestWebServices(status);
    EXPECT_EQ(other.getServiceState(), ServiceState::STOPPING);
    auto start = callInBackground(kStart, 1);
    EXPECT_TRUE(isStillWaiting(start));
    barrier_.open();
    EXPECT_EQ(start.get(), 0);
    EXPECT_NE(host_.match(1, "/Stubborn").vav, nullptr);
}

TEST_F(VAVService, DeletionLetsARunFinishEvenThroughAnInstantiation) {
    const VAV use{"Use", "WS", {kObjectInput, {"state", "String", true}}, [](Call& call) {
                      call["state"].set(call["object"].text());
                  }};
    host_.start({"S", 1, "Y_REST", {use, objectMaker(), echo()}});
    kzengine::Hold hold(kReadChecksum);
    auto request = requestInBackground(1, "/Use");
    ASSERT_TRUE(hold.waitUntilReached());

    // The request is held at a checksum read. The deletion must turn new requests away at once and
    // yet wait for this one, which still has its work ahead of it.
    auto deletion = callInBackground(kDelete, 1);
    EXPECT_TRUE(refusesRequests(1, "/echo/a"));
    EXPECT_TRUE(isStillWaiting(deletion));
    hold.release();
    EXPECT_EQ(deletion.get(), 0);

    // The web server still has the description, and the object in it, after the service has gone.
    const Response response = request.get();
    EXPECT_EQ(response.code, 0);
    EXPECT_EQ(response.text("state"), "made");
}

TEST_F(VAVService, AHardStopHurriesADeletion) {
    host_.start({"S", 1, "Y_REST", {endless(), echo()}});
    auto request = requestInBackground(1, "/Endless");
    ASSERT_TRUE(running_.reaches(1));
    auto deletion = callInBackground(kDelete, 1);
    // The refusal proves that the deletion has begun, so the hard stop below cannot get ahead of
    // it.
    EXPECT_TRUE(refusesRequests(1, "/echo/a"));

    // The deletion by itself would wait for Endless, which ends only by an abort; the hard stop
    // supplies that abort and so lets both finish.
    EXPECT_EQ(host_.call(kHardStop, 1), 0);
    EXPECT_EQ(request.get().code, codes::kVAVCallFailed);
    EXPECT_EQ(deletion.get(), 0);
}

TEST_F(VAVService, ServicesComeAndGoUnderRequests) {
    const VAV use{"Use", "WS", {kObjectInput}, [](Call&) {}};
    const VAV poll{
        "Poll", "AUX", {kObjectInput, {"Stop", "Bool"}}, [](Call& call) { call.waitForStop(); }};
    const Service churned{"Churned", 2, "Y_REST", {use, poll, objectMaker()}};
    host_.start({"Steady", 1, "Y_REST", {echo()}});
    host_.start(churned);
    host_.start(cService("Alpha", 3));

    std::atomic<bool> done = false;
    std::vector<std::future<void>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(inBackground([&] {
            while (!done) {
                EXPECT_EQ(host_.request(1, "/echo/a").text("answer"), "a@1");
                // A request can meet Churned at any point of its cycle, so success, no match, an
                // unknown service and an aborted run are all valid. Steady above has no such
                // latitude.
                EXPECT_THAT(host_.request(2, "/Use").code,
                            testing::AnyOf(0, Response::kNoMatch, codes::kUnknownService,
                                           codes::kVAVCallFailed));
                EXPECT_THAT(host_.request(3, "/Method").code,
                            testing::AnyOf(0, Response::kNoMatch, codes::kUnknownService));
                running_.raise();
            }
        }));
    }
    for (int round = 0; round < 20; ++round) {
        for (const auto operation : {kPause, kResume, kHardStop, kStart, kDelete}) {
            // Each operation waits for one more client pass. Otherwise the 20 rounds of 5
            // operations could rush by with hardly a request among them.
            EXPECT_TRUE(running_.reaches(running_.value() + 1));
            EXPECT_EQ(host_.call(operation, 2), 0);
            EXPECT_EQ(host_.call(operation, 3), 0);
        }
        host_.start(churned);
        host_.start(cService("Alpha", 3));
    }
    // The clients loop until this is set, so it must come before the get() calls, which wait for
    // them.
    done = true;
    for (auto& client : clients) client.get();
}

}  // namespace
}  // namespace test
