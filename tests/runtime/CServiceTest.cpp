#include <dlfcn.h>
#include <pthread.h>

#include <stdexcept>

#include "runtime/RuntimeTest.h"
#include "support/Cancellation.h"

namespace test {
namespace {

using ws::runtime::InitWSRuntime;
using ws::runtime::ReleaseWSRuntime;

bool isMapped(const std::string& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

std::string libraryOf(ws::runtime::WebServiceInfo& descriptor) {
    return ws::ANSIString(descriptor.getServicePath()).c_str() + std::string("/libservice.so");
}

class CService : public RuntimeTest {
protected:
    CService() {
        host_.onServiceCall = [this](const ServiceCall& call) {
            if (call.entry == "Run") {
                lastRequestId_ = call.requestId;
            } else {
                calls_.push_back(std::string(call.service) + std::string(call.entry));
            }
            if (call.entry == throwingEntry_) throw std::runtime_error("from the service");
            if (call.entry == "Run" && call.vav->GetName() == L"Slow") slow_.pass();
            if (call.sysAdminManager != nullptr) receivedManager_ = call.sysAdminManager;
        };
    }

    std::vector<std::string> takeCalls() { return std::exchange(calls_, {}); }

    int32_t setSysAdminManager(const wchar_t* name) {
        StatusChain status = StatusChain::cleared();
        host_.manager().SetSysAdminManager(name, sysAdminManager_, status);
        return status.code();
    }

    int32_t lookUpHandler(uint32_t requestId) {
        StatusChain status = StatusChain::cleared();
        host_.manager().GetRequestAPIHandler(requestId, status);
        return status.code();
    }

    static Service withSlowMethod(const std::string& name, uint32_t handle) {
        Service service = cService(name, handle);
        service.vavs.push_back({"Slow"});
        return service;
    }

    std::vector<std::string> calls_;  // of all entries but Run
    std::atomic<uint32_t> lastRequestId_ = 0;
    std::string throwingEntry_;
    Barrier slow_;
    ws::oxws::SysAdminManager* const sysAdminManager_ =
        reinterpret_cast<ws::oxws::SysAdminManager*>(this);
    ws::oxws::SysAdminManager* receivedManager_ = nullptr;
};

TEST_F(CService, OnlyTheLastReleaseEndsTheRuntime) {
    const std::string library = libraryOf(host_.start(cService("Alpha", 1)));
    StatusChain status = StatusChain::cleared();
    EXPECT_EQ(InitWSRuntime(status), &host_.manager());
    StatusChain unset;
    EXPECT_EQ(InitWSRuntime(unset), nullptr);

    ReleaseWSRuntime();
    EXPECT_EQ(host_.request(1, "/Method").code, 0);
    host_.release();
    EXPECT_THAT(calls_, ElementsAre("AlphaInit", "AlphaFinalize"));
    EXPECT_FALSE(isMapped(library));

    ReleaseWSRuntime();  // one too many
    Host again;
    EXPECT_EQ(again.call(kStart, 1), codes::kUnknownService);
    again.start(cService("Alpha", 1));
}

TEST_F(CService, RunGetsTheRequestAndFindsItsHandlerOnlyWhileItLasts) {
    Service service = cService("Alpha", 1);
    service.vavs = {
        {.name = "Twice", .terminals = {{"x", "I32"}, {"y", "I32", true}}, .route = "/twice/:x"}};
    host_.start(service);
    RequestHandler handler(1);
    host_.onServiceCall = [&](const ServiceCall& call) {
        lastRequestId_ = call.requestId;
        StatusChain status = StatusChain::cleared();
        EXPECT_EQ(host_.manager().GetRequestAPIHandler(call.requestId, status), &handler);
        int32_t value = 0;
        call.vav->GetInputValue(L"x", &value);
        value *= 2;
        call.vav->SetOutputValue(L"y", &value);
    };

    EXPECT_EQ(host_.request(handler, "/twice/21").text("y"), "42");
    EXPECT_EQ(lookUpHandler(lastRequestId_), codes::kNoRequestHandler);
    host_.onServiceCall = nullptr;
}

TEST_F(CService, AnUnknownHandleIsReported) {
    host_.start(cService("Alpha", 1));
    for (const auto operation : {kStart, kPause, kResume, kHardStop, kShutdown, kDelete}) {
        EXPECT_EQ(host_.call(operation, 2), codes::kUnknownService);
    }
    EXPECT_EQ(setSysAdminManager(L"Beta"), codes::kUnknownService);
    RequestHandler stranger(2);
    EXPECT_EQ(host_.run(stranger, *host_.match(1, "/Method").vav), codes::kUnknownService);
    EXPECT_EQ(lookUpHandler(1), codes::kNoRequestHandler);
    EXPECT_THAT(calls_, ElementsAre("AlphaInit"));
}

TEST_F(CService, EachOperationCallsItsEntryOnlyFromTheRightState) {
    auto& descriptor = host_.describe(cService("Alpha", 1));
    ASSERT_EQ(host_.load(descriptor), 0);
    const struct {
        decltype(kStart) operation;
        std::vector<std::string> calls;
        ServiceState state;
    } steps[] = {
        {kPause, {}, ServiceState::INSTALLED},
        {kShutdown, {}, ServiceState::STOPPED},
        {kStart, {"AlphaInit"}, ServiceState::STARTED},
        {kStart, {}, ServiceState::STARTED},
        {kResume, {}, ServiceState::STARTED},
        {kHardStop, {}, ServiceState::STARTED},
        {kPause, {"AlphaPause"}, ServiceState::STOPPING},
        {kResume, {"AlphaResume"}, ServiceState::STARTED},
        {kShutdown, {"AlphaFinalize"}, ServiceState::STOPPED},
        {kStart, {"AlphaInit"}, ServiceState::STARTED},
        {kDelete, {}, ServiceState::STARTED},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        EXPECT_EQ(host_.call(step.operation, 1), 0);
        EXPECT_EQ(takeCalls(), step.calls);
        EXPECT_EQ(descriptor.getServiceState(), step.state);
    }
}

TEST_F(CService, OperationsOnAllGoByHandleAndNeverPauseTheAdministrator) {
    host_.load(cService("Alpha", 0xFFFFFFFF));
    host_.load(cService("ROZUSysAdmin", 5));
    host_.load(cService("Beta", 0));
    StatusChain unset;
    host_.manager().StartWebServices(unset);
    EXPECT_THAT(takeCalls(), IsEmpty());

    StatusChain status = StatusChain::cleared();
    host_.manager().StartWebServices(status);
    EXPECT_THAT(takeCalls(), ElementsAre("BetaInit", "ROZUSysAdminInit", "AlphaInit"));
    host_.manager().PauseRequestWebServices(status);
    host_.manager().ResumeWebServices(status);
    EXPECT_THAT(takeCalls(), ElementsAre("BetaPause", "AlphaPause", "BetaResume", "AlphaResume"));
    host_.manager().ShutdownWebServices(status);
    EXPECT_THAT(takeCalls(), ElementsAre("BetaFinalize", "ROZUSysAdminFinalize", "AlphaFinalize"));
    EXPECT_EQ(status.code(), 0);
}

TEST_F(CService, AFailedLoadLeavesNothingBehind) {
    host_.start(cService("Alpha", 1));
    const struct {
        const char* name;
        uint32_t handle;
        const char* keys;
        int32_t code;
    } cases[] = {
        {"Nothing", 2, "", codes::kNoRunEntry},
        {"beta", 2, "", codes::kNoRunEntry},
        {"NoInit", 2, "", codes::kNoInitEntry},
        {"NoPause", 2, "", codes::kNoPauseEntry},
        {"NoResume", 2, "", codes::kNoResumeEntry},
        {"NoFinalize", 2, "", codes::kNoFinalizeEntry},
        {"Beta", 2, "ServiceDllPath=libmissing.so", codes::kCannotLoadLibrary},
        {"Beta", 2, "ServiceDllPath=/libm.so.6", codes::kCannotLoadLibrary},
        {"Beta", 2, "ServiceDllPath=../1/libservice.so", codes::kCannotLoadLibrary},
        {"Beta", 2, "ServiceDllPath=lib/../../1/libservice.so", codes::kCannotLoadLibrary},
        {"Beta", 2, "ServiceDllPath=..", codes::kCannotLoadLibrary},
        // Found by its file name on the loader's path, and of course no service.
        {"Beta", 2, "ServiceDllPath=lib/libm.so.6", codes::kNoRunEntry},
        {"Beta", 1, "", codes::kAlreadyRegistered},
        {"ALPHA", 2, "", codes::kAlreadyRegistered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Service service = cService(c.name, c.handle);
        service.keys = c.keys;
        auto& descriptor = host_.describe(service);
        EXPECT_EQ(host_.load(descriptor), c.code);
        EXPECT_EQ(descriptor.getServiceState(), ServiceState::INVALID);
        EXPECT_FALSE(isMapped(libraryOf(descriptor)));
        EXPECT_EQ(host_.call(kStart, 2), codes::kUnknownService);
        EXPECT_EQ(host_.request(1, "/Method").code, 0);
    }
    EXPECT_THAT(
        trace_.errors(),
        Contains(HasSubstr("Absolute paths to web service library is not supported.")).Times(4));
}

TEST_F(CService, TheAdministrationManagerIsHandedOverAtEveryStart) {
    host_.load(cService("Alpha", 1));
    EXPECT_EQ(setSysAdminManager(L"aLPHA"), 0);
    for (const auto operation : {kStart, kPause, kResume, kShutdown, kStart}) {
        host_.call(operation, 1);
    }
    EXPECT_THAT(calls_,
                ElementsAre("AlphaInit", "AlphaSetSysAdminManager", "AlphaPause", "AlphaResume",
                            "AlphaFinalize", "AlphaInit", "AlphaSetSysAdminManager"));
    EXPECT_EQ(receivedManager_, sysAdminManager_);

    EXPECT_EQ(setSysAdminManager(L"Alpha"), codes::kSysAdminManagerRefused);
    host_.load({"Engine", 2});
    EXPECT_EQ(setSysAdminManager(L"Engine"), codes::kSysAdminManagerRefused);
}

TEST_F(CService, StartsWithAnErrorLineWhenItCannotTakeTheAdministrationManager) {
    host_.load(cService("Plain", 1));
    setSysAdminManager(L"Plain");
    host_.call(kStart, 1);
    EXPECT_EQ(host_.request(1, "/Method").code, 0);
    EXPECT_THAT(trace_.errors(),
                ElementsAre(HasSubstr("SetSysAdminManager in webservice [Plain]")));
}

TEST_F(CService, ProtectionTurnsExceptionsIntoErrorLines) {
    Service service = cService("Alpha", 1);
    service.isProtected = true;
    auto& descriptor = host_.start(service);
    throwingEntry_ = "Run";
    EXPECT_EQ(host_.request(1, "/Method").code, codes::kUnexpectedException);

    const struct {
        const char* entry;
        ServiceState before;
        decltype(kStart) operation;
        std::vector<std::string> calls;
        ServiceState after;
        const char* line;
    } cases[] = {
        {"Init",
         ServiceState::INSTALLED,
         kStart,
         {"AlphaInit", "AlphaFinalize"},
         ServiceState::STOPPING,
         "Error starting web service [Alpha]"},
        {"Resume",
         ServiceState::STOPPING,
         kResume,
         {"AlphaResume", "AlphaPause"},
         ServiceState::STOPPING,
         "Error resuming web service [Alpha]"},
        {"Pause",
         ServiceState::STARTED,
         kPause,
         {"AlphaPause"},
         ServiceState::STOPPING,
         "Error pausing web service [Alpha]"},
        {"Finalize",
         ServiceState::STARTED,
         kShutdown,
         {"AlphaFinalize"},
         ServiceState::STOPPED,
         "Error when calling finalize on web service [Alpha]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        takeCalls();
        trace_.clear();
        throwingEntry_ = c.entry;
        descriptor.setServiceState(c.before);
        EXPECT_EQ(host_.call(c.operation, 1), 0);
        EXPECT_EQ(calls_, c.calls);
        EXPECT_EQ(descriptor.getServiceState(), c.after);
        EXPECT_TRUE(trace_.contains(std::string("during protected operation [") + c.entry + ']'));
        EXPECT_TRUE(trace_.contains(c.line));
    }
}

TEST_F(CService, AnUnprotectedExceptionPassesAndLeavesNothingHeld) {
    host_.start(cService("Alpha", 1));
    throwingEntry_ = "Run";
    EXPECT_THROW(host_.request(1, "/Method"), std::runtime_error);
    EXPECT_EQ(lookUpHandler(lastRequestId_), codes::kNoRequestHandler);
    throwingEntry_ = "Pause";
    EXPECT_THROW(host_.call(kPause, 1), std::runtime_error);

    // On another thread, since the locks are recursive.
    EXPECT_EQ(callInBackground(kShutdown, 1).get(), 0);
    EXPECT_EQ(callInBackground(kDelete, 1).get(), 0);
}

TEST_F(CService, ACancelledRunEndsOnlyItsOwnThread) {
    for (const bool isProtected : {false, true}) {
        SCOPED_TRACE(isProtected ? "protected" : "unprotected");
        Service service = cService("Alpha", 1);
        service.isProtected = isProtected;
        const std::string library = libraryOf(host_.start(service));
        Counter waiting;
        Counter cancelled;
        host_.onServiceCall = [&](const ServiceCall& call) {
            lastRequestId_ = call.requestId;
            // Waits until the cancellation is pending, and then meets a cancellation point.
            int state = 0;
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
            waiting.raise();
            EXPECT_TRUE(cancelled.reaches(1));
            pthread_setcancelstate(state, nullptr);
            forgetStackMarks();
            pthread_testcancel();
            ADD_FAILURE() << "not cancelled";
        };
        const auto request = [](void* host) -> void* {
            static_cast<Host*>(host)->request(1, "/Method");
            return nullptr;
        };
        pthread_t thread{};
        ASSERT_EQ(pthread_create(&thread, nullptr, request, &host_), 0);
        ASSERT_TRUE(waiting.reaches(1));
        pthread_cancel(thread);
        cancelled.raise();
        void* result = nullptr;
        pthread_join(thread, &result);
        EXPECT_EQ(result, PTHREAD_CANCELED);

        host_.onServiceCall = nullptr;
        EXPECT_EQ(lookUpHandler(lastRequestId_), codes::kNoRequestHandler);
        EXPECT_EQ(host_.request(1, "/Method").code, 0);
        // Waits for the runs in flight, so the cancelled one must have been counted out.
        EXPECT_EQ(host_.call(kDelete, 1), 0);
        EXPECT_FALSE(isMapped(library));
    }
}

TEST_F(CService, TheLastReleaseOutlivesAThrowingFinalize) {
    const std::string library = libraryOf(host_.start(cService("Alpha", 1)));
    host_.start(cService("Beta", 2));
    takeCalls();
    throwingEntry_ = "Finalize";
    host_.release();
    EXPECT_THAT(calls_, ElementsAre("AlphaFinalize", "BetaFinalize"));
    EXPECT_FALSE(isMapped(library));
}

TEST_F(CService, DeletionWaitsForARunAndHoldsNobodyElseUp) {
    const std::string library = libraryOf(host_.start(withSlowMethod("Alpha", 1)));
    auto request = requestInBackground(1, "/Slow");
    ASSERT_TRUE(slow_.arrived.reaches(1));
    auto deletion = callInBackground(kDelete, 1);
    ASSERT_TRUE(refusesRequests(1, "/Method"));

    EXPECT_EQ(host_.call(kDelete, 1), codes::kUnknownService);
    EXPECT_EQ(host_.call(kStart, 1), codes::kUnknownService);
    EXPECT_EQ(host_.load(cService("Beta", 1)), codes::kAlreadyRegistered);
    host_.start(cService("Beta", 2));
    EXPECT_EQ(host_.call(kDelete, 2), 0);
    EXPECT_TRUE(isStillWaiting(deletion));
    EXPECT_TRUE(isMapped(library));

    slow_.open();
    EXPECT_EQ(request.get().code, 0);
    EXPECT_EQ(deletion.get(), 0);
    EXPECT_FALSE(isMapped(library));
    EXPECT_EQ(host_.load(cService("Alpha", 1)), 0);
}

TEST_F(CService, TheLastReleaseWaitsForADeletionUnderWay) {
    const std::string library = libraryOf(host_.start(withSlowMethod("Alpha", 1)));
    auto request = requestInBackground(1, "/Slow");
    ASSERT_TRUE(slow_.arrived.reaches(1));
    auto deletion = callInBackground(kDelete, 1);
    ASSERT_TRUE(refusesRequests(1, "/Method"));

    auto release = inBackground([&] { host_.release(); });
    EXPECT_TRUE(isStillWaiting(release));
    slow_.open();
    release.get();
    EXPECT_FALSE(isMapped(library));
    EXPECT_EQ(request.get().code, 0);
    EXPECT_EQ(deletion.get(), 0);
}

}  // namespace
}  // namespace test
