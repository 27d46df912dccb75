#include "runtime/WebService.h"

#include "runtime/CatchAll.h"
#include "runtime/WebServiceDllContainer.h"
#include "runtime/vav/VAVApplicationServer.h"
#include "runtime/vav/VAVReferences.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "service_model/VAVInfo.h"
#include "zud/ScopeExit.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

namespace {

constexpr const auto& kCalls = tags::kWebServiceCalls;

/// The service through which the others are administered. It is never paused.
constexpr wchar_t kSysAdminServiceName[] = L"ROZUSysAdmin";

// In both, `format` takes the name of the service.

void traceStep(const WebService& service, const char* where, const char* format) {
    TRACE_MESSAGE(tags::kWebService, where, format, ANSIString(service.getServiceName()).c_str());
}

void traceFailure(const WebService& service, const char* where, const char* format) {
    TRACE_ERROR(runtimeTraceLogger, where, format, ANSIString(service.getServiceName()).c_str());
}

}  // namespace

WebService::WebService(WebServiceInfo* descriptor, VAVApplicationServer* server)
    : descriptor_(descriptor), server_(server) {}

// Delegates, so that the destructor also runs when a step throws.
WebService::WebService(WebServiceInfo* descriptor, VAVApplicationServer* server,
                       StatusChain& status)
    : WebService(descriptor, server) {
    const FunctionTraceGuard trace(kCalls, "WebService::WebService");
    if (status.isError()) return;
    if (isCService()) {
        openLibrary(status);
    } else {
        registerApplication(status);
        registerVAVs(descriptor_->webMethodVAVs(), status);
        registerVAVs(descriptor_->auxiliaryVAVs(), status);
    }
}

WebService::~WebService() {
    const FunctionTraceGuard trace(kCalls, "WebService::~WebService");
    library_.reset();
    if (!hasApplication_) return;

    StatusChain status = StatusChain::cleared();
    for (const auto* vavs : {&descriptor_->webMethodVAVs(), &descriptor_->auxiliaryVAVs()}) {
        for (const auto& [name, vav] : *vavs) {
            server_->UnregisterVAV(getServiceHandle(), *vav, status);
        }
    }
    status.clear();
    server_->UnregisterService(getServiceHandle(), status);
}

void WebService::openLibrary(StatusChain& status) {
    library_ = tryCreate<WebServiceDllContainer>(descriptor_->getServiceDllPath(), getServicePath(),
                                                 getServiceName(),
                                                 descriptor_->isProtectedService(), status);
    if (library_ == nullptr) status.setCode(codes::kOutOfMemory);
    if (status.isError()) library_.reset();
}

void WebService::registerApplication(StatusChain& status) {
    using Configuration = WebServicesConfigurationType;
    const char* version = descriptor_->getKzVersionString();
    const bool debug = descriptor_->getDebugOn();

    if (sharesBit(getWebServiceConfigurationType(),
                  Configuration::Development | Configuration::SecondaryDevelopment)) {
        server_->RegisterService(getServiceName(), getServiceHandle(), version,
                                 /*useDevContext=*/true, debug, status);
    } else {
        server_->RegisterServiceWithNewContext(getServiceName(), getServiceHandle(), version, debug,
                                               status);
    }
    hasApplication_ = status.isNotError();
}

void WebService::registerVAVs(const WebServiceInfo::VAVMap& vavs, StatusChain& status) {
    if (status.isError()) return;
    const bool prepare =
        getWebServiceConfigurationType() == WebServicesConfigurationType::Development;

    for (const auto& [name, vav] : vavs) {
        server_->RegisterVAV(getServiceHandle(), *vav, prepare, status);
        if (status.isError()) {
            descriptor_->removeVAV(vav.get());
            return;
        }
    }
}

// States

void WebService::SetSysAdminManager(oxws::SysAdminManager* manager, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::SetSysAdminManager");
    if (status.isError()) return;
    const ScopedLock lock(controlMutex_);
    if (isStarted() || !isCService()) {
        status.setCode(codes::kSysAdminManagerRefused);
    } else {
        pendingManager_ = manager;
    }
}

void WebService::Start(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::Start");
    if (status.isError()) return;
    const ScopedLock startLock(startMutex_);
    const ScopedLock lock(controlMutex_);
    if (isStarted()) return;

    traceStep(*this, trace.where(), "Starting web service [%s]");
    if (isCService() ? startLibrary(trace.where())
                     : forEachAuxiliaryVAV(&VAVApplicationServer::RunAUXZEL)) {
        setServiceState(ServiceState::STARTED);
    } else {
        traceFailure(*this, trace.where(), "Error starting web service [%s]");
        backOut(&WebService::StopRequest);
    }
}

bool WebService::startLibrary(const char* where) {
    StatusChain status = StatusChain::cleared();
    initDll(status);
    if (status.isError()) {
        traceFailure(*this, where, "Error when calling init in webservice [%s]");
        return false;
    }
    if (pendingManager_ != nullptr) {
        setSysAdminManagerDll(getServiceName(), pendingManager_, status);
        if (status.isError()) {
            traceFailure(*this, where, "Error when calling SetSysAdminManager in webservice [%s]");
        }
    }
    return true;
}

void WebService::Resume(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::Resume");
    if (status.isError()) return;
    const ScopedLock startLock(startMutex_);
    const ScopedLock lock(controlMutex_);
    if (isStarted()) return;

    traceStep(*this, trace.where(), "Resuming web service [%s]");
    StatusChain libraryStatus = StatusChain::cleared();
    resumeDll(libraryStatus);
    if (forEachAuxiliaryVAV(&VAVApplicationServer::RunAUXZEL) && libraryStatus.isNotError()) {
        setServiceState(ServiceState::STARTED);
    } else {
        traceFailure(*this, trace.where(), "Error resuming web service [%s]");
        backOut(&WebService::PauseRequest);
    }
}

void WebService::backOut(void (WebService::*stop)(StatusChain&)) {
    // Under the lock, no other thread sees the service as started.
    descriptor_->lockServiceState();
    const ox::zud::ScopeExit unlock([this] { descriptor_->unlockServiceState(); });
    setServiceState(ServiceState::STARTED);
    StatusChain status = StatusChain::cleared();
    (this->*stop)(status);
}

void WebService::StopRequest(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::StopRequest");
    if (status.isError()) return;
    const ScopedLock lock(controlMutex_);
    if (!isStarted()) return;

    traceStep(*this, trace.where(), "Stopping web service [%s]");
    StatusChain libraryStatus = StatusChain::cleared();
    finalizeDll(libraryStatus);
    if (libraryStatus.isError()) {
        traceFailure(*this, trace.where(), "Error when calling finalize on web service [%s]");
    }
    const bool stopped = forEachAuxiliaryVAV(&VAVApplicationServer::StopAUXZEL);
    setServiceState(ServiceState::STOPPING);
    if (!stopped) traceFailure(*this, trace.where(), "Error stopping web service [%s]");
}

void WebService::stopWithoutThrowing() {
    catchAllButCancellation(
        [this] {
            StatusChain status = StatusChain::cleared();
            StopRequest(status);
        },
        [this] {
            traceFailure(*this, "WebService::StopRequest",
                         "Error when calling finalize on web service [%s]");
            setServiceState(ServiceState::STOPPING);
        });
}

void WebService::PauseRequest(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::PauseRequest");
    if (status.isError()) return;
    const ScopedLock lock(controlMutex_);
    if (!isStarted() || getServiceName() == kSysAdminServiceName) return;

    traceStep(*this, trace.where(), "Pausing web service [%s]");
    const bool stopped = forEachAuxiliaryVAV(&VAVApplicationServer::StopAUXZEL);
    StatusChain libraryStatus = StatusChain::cleared();
    pauseDll(libraryStatus);
    setServiceState(ServiceState::STOPPING);
    if (!stopped || libraryStatus.isError()) {
        traceFailure(*this, trace.where(), "Error pausing web service [%s]");
    }
}

void WebService::HammerStop(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::HammerStop");
    if (status.isError() || isCService()) return;
    const UrgentStop urgent(*this);
    const ScopedLock lock(startMutex_);
    StopRequest(status);
    abortRunsWhileHeld();
}

void WebService::Shutdown(uint32_t budget, StatusChain& status) {
    if (status.isError()) return;
    const ScopedLock lock(startMutex_);
    StopRequest(status);
    if (!waitUnlessUrgent(budget) && !isCService()) {
        const FunctionTraceGuard trace(kCalls, "WebService::HammerStop");
        StopRequest(status);
        abortRunsWhileHeld();
    }
    setServiceState(ServiceState::STOPPED);
}

bool WebService::waitUnlessUrgent(uint32_t milliseconds) noexcept {
    const FunctionTraceGuard trace(kCalls, "WebService::WaitOnNoActiveThreads");
    {
        const ScopedLock lock(countMutex_);
        ++shutdownsWaiting_;
        // A reset takes from another waiter nothing that it waits for: VAVs run and none is urgent.
        if (runningCount_ == 0 || urgentStops_ > 0) {
            shutdownMayGoOn_.set();
        } else {
            shutdownMayGoOn_.reset();
        }
    }
    shutdownMayGoOn_.wait(milliseconds);
    const ScopedLock lock(countMutex_);
    --shutdownsWaiting_;
    return runningCount_ == 0;
}

bool WebService::isStoppedUrgently() noexcept {
    const ScopedLock lock(countMutex_);
    return urgentStops_ > 0;
}

WebService::UrgentStop::UrgentStop(WebService& service) noexcept : service_(service) {
    const ScopedLock lock(service_.countMutex_);
    ++service_.urgentStops_;
    if (service_.shutdownsWaiting_ > 0) service_.shutdownMayGoOn_.set();
}

WebService::UrgentStop::~UrgentStop() {
    const ScopedLock lock(service_.countMutex_);
    --service_.urgentStops_;
}

void WebService::abortRuns() noexcept {
    if (isCService()) return;
    const ScopedLock lock(startMutex_);
    abortRunsWhileHeld();
}

void WebService::abortRunsWhileHeld() noexcept {
    StatusChain status = StatusChain::cleared();
    do {
        server_->HammerStop(getServiceHandle(), status);
    } while (!WaitOnNoActiveThreads(kAbortRetryMilliseconds));
}

bool WebService::forEachAuxiliaryVAV(AuxiliaryStep step) {
    bool succeeded = true;
    for (const auto& [name, vav] : descriptor_->auxiliaryVAVs()) {
        StatusChain status = StatusChain::cleared();
        (server_->*step)(getServiceHandle(), *vav, status);
        if (status.isError()) succeeded = false;
    }
    return succeeded;
}

// Runs

void WebService::RunRequest(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebService::RunRequest");
    if (isCService()) {
        runDll(vav, requestId, status);
    } else {
        server_->RunVAV(getServiceHandle(), *vav, requestId, status);
    }
}

void WebService::IncrementActiveThreadCnt() noexcept {
    const FunctionTraceGuard trace(kCalls, "WebService::IncrementActiveThreadCnt");
    const ScopedLock lock(countMutex_);
    if (++runningCount_ == 1) idle_.reset();
}

void WebService::DecrementActiveThreadCnt() noexcept {
    const FunctionTraceGuard trace(kCalls, "WebService::DecrementActiveThreadCnt");
    const ScopedLock lock(countMutex_);
    if (--runningCount_ != 0) return;
    idle_.set();
    if (shutdownsWaiting_ > 0) shutdownMayGoOn_.set();
}

bool WebService::WaitOnNoActiveThreads(uint32_t milliseconds) noexcept {
    const FunctionTraceGuard trace(kCalls, "WebService::WaitOnNoActiveThreads");
    return idle_.wait(milliseconds);
}

// The library

void WebService::initDll(StatusChain& status) {
    if (library_ != nullptr) library_->Init(status);
}

void WebService::pauseDll(StatusChain& status) {
    if (library_ != nullptr) library_->Pause(status);
}

void WebService::resumeDll(StatusChain& status) {
    if (library_ != nullptr) library_->Resume(status);
}

void WebService::finalizeDll(StatusChain& status) {
    if (library_ != nullptr) library_->Finalize(status);
}

void WebService::runDll(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status) {
    if (library_ != nullptr) library_->Run(vav, requestId, status);
}

void WebService::setSysAdminManagerDll(const String& name, oxws::SysAdminManager* manager,
                                       StatusChain& status) {
    if (library_ != nullptr) library_->LoadSetSysAdminManagerFnPtr(name, manager, status);
}

}  // namespace ws::runtime
