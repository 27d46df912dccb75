#include "runtime/ServiceManager.h"

#include <algorithm>
#include <cstring>

#include "host_bridge/KZUtils.h"
#include "runtime/IRequestAPIHandler.h"
#include "runtime/ServiceRegistry.h"
#include "runtime/UseGate.h"
#include "runtime/vav/VAVApplicationServer.h"
#include "service_model/Loggers.h"
#include "service_model/Options.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/AbsTime.h"
#include "zud/osdep/Sleep.h"

namespace ws::runtime {

using ox::zud::ScopeExit;
using ox::zud::osdep::AbsTime;
using ox::zud::osdep::Event;
using ox::zud::osdep::ScopedLock;

namespace {

constexpr const auto& kCalls = tags::kServiceManagerCalls;

/// What an engine gets to wind down in after its last context has been closed.
constexpr uint32_t kEngineWindDownMilliseconds = 7000;

/// How often a release repeats the hard stop of a service whose requests outlast the budget.
constexpr uint32_t kHardStopRetryMilliseconds = 100;

/// Handles and request ids have 32 bits, whatever the width of the exported signatures.
uint32_t idOf(unsigned long id) {
    return static_cast<uint32_t>(id);
}

/// The first entry of a table sorted by id whose id is not below `id`.
template <class Table>
auto entryOf(Table& table, uint32_t id) {
    return std::lower_bound(table.begin(), table.end(), id, [](const auto& entry, uint32_t wanted) {
        return entry.first < wanted;
    });
}

ServiceLease require(ServiceLease service, StatusChain& status) {
    if (!service) status.setCode(codes::kUnknownService);
    return service;
}

/// The frame of an operation on one service.
template <class Action>
void withService(const char* where, ServiceLease service, StatusChain& status, Action action) {
    const FunctionTraceGuard trace(kCalls, where);
    if (status.isError()) return;
    if (const ServiceLease known = require(std::move(service), status)) action(*known);
}

/// Huge when the wall clock has been set back.
uint32_t millisecondsSince(const AbsTime& start) {
    const AbsTime elapsed = (AbsTime::now() - start) * AbsTime(1000);
    return static_cast<uint32_t>(elapsed.roundedSeconds());
}

/// Takes the name through wide text, so that a byte which is no character matches what the
/// descriptor's reader made of it.
ANSIString readAttribute(WebService& service, std::string_view name, StatusChain& status) {
    ANSIString value;
    service.getServiceAttribute(ANSIString(String(name)), value, status);
    return value;
}

}  // namespace

ServiceManager::ServiceManager(StatusChain& /*status*/)
    : services_(std::make_unique<ServiceRegistry>()),
      requestsUnderWay_(std::make_unique<UseGate>()) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::ServiceManager");
}

void ServiceManager::Initialize(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::Initialize");
    if (status.isError()) return;
    shutdownBudget_ = shared::optionTable[shared::kShutdownTimeoutOption].integerValue;

    applicationServer_ = tryCreate<VAVApplicationServer>(status);
    if (applicationServer_ == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), "Allocation of VAVApplicationServer failed");
        status.setCode(codes::kOutOfMemory);
    }
    if (status.isError()) applicationServer_.reset();
}

ServiceManager::~ServiceManager() {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::~ServiceManager");
    if (applicationServer_ == nullptr) return;
    unloadAll();

    const ScopedLock lock(handleMutex_);
    const bool engineWasLoaded = applicationServer_->isRuntimeContextCreated();
    applicationServer_.reset();
    if (engineWasLoaded) ox::zud::osdep::sleepMilliseconds(kEngineWindDownMilliseconds);
}

// Loading and deleting

void ServiceManager::LoadWebService(WebServiceInfo* info, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::LoadWebService");
    if (status.isError()) return;
    const ScopedLock lock(installMutex_);

    std::unique_ptr<WebService> service = createService(*info, trace.where(), status);
    if (service == nullptr) return;

    // The state comes first, since another thread may start the service once it can find it.
    const ScopedLock handleLock(handleMutex_);
    ScopeExit undo([info, before = info->getServiceState()] { info->setServiceState(before); });
    info->setServiceState(ServiceState::INSTALLED);
    services_->add(std::move(service));
    undo.dismiss();
}

std::unique_ptr<WebService> ServiceManager::createService(WebServiceInfo& info, const char* where,
                                                          StatusChain& status) {
    const uint32_t handle = idOf(info.getServiceHandle());
    if (const ScopedLock lock(handleMutex_); services_->isTaken(handle, info.getServiceName())) {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "Attempt to Register already Registered service; name=[%s] handle=[%d]",
                    ANSIString(info.getServiceName()).c_str(), handle);
        status.setCode(codes::kAlreadyRegistered);
        return nullptr;
    }

    TRACE_MESSAGE(tags::kServiceManager, where, "About to ctor WebService, status=%d\n",
                  status.code());
    auto service = tryCreate<WebService>(&info, applicationServer_.get(), status);
    TRACE_MESSAGE(tags::kServiceManager, where, "After WebService::ctor, status=%d wsHandle=%d\n",
                  status.code(), handle);

    if (service == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "Memory allocation of WebService object filed for service directory %s",
                    ANSIString(info.getServicePath()).c_str());
        status.setCode(codes::kOutOfMemory);
    } else if (status.isError()) {
        service.reset();
        TRACE_MESSAGE(tags::kServiceManager, where,
                      "[RiRuru warning] Service load failed for service directory [%s], possible "
                      "malformed ini file, skipping...",
                      ANSIString(info.getServicePath()).c_str());
    }
    return service;
}

void ServiceManager::DeleteWebService(unsigned long handle, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::DeleteWebService");
    if (status.isError()) return;
    if (!unload(idOf(handle), Event::kInfinite)) status.setCode(codes::kUnknownService);
}

// The steps are explained at ServiceRegistry.
bool ServiceManager::unload(uint32_t handle, uint32_t patience) {
    ServiceRegistry::Entry* entry = services_->close(handle);
    if (entry == nullptr) return false;

    {
        // A shutdown that keeps the runs going would keep the deletion waiting.
        const WebService::UrgentStop urgent(*entry->service);
        while (!entry->admitted.waitUntilEmpty(patience)) {
            entry->service->abortRuns();
            patience = kHardStopRetryMilliseconds;
        }
        entry->service->abortRuns();
    }

    const ScopedLock lock(handleMutex_);
    services_->remove(*entry);
    return true;
}

void ServiceManager::unloadAll() {
    requestsUnderWay_->close();
    // This cannot be left half done, so no library's Finalize may throw out of the shutdown. Only
    // the cancellation of the calling thread ends it early.
    services_->forEachService([](WebService& service) { service.stopWithoutThrowing(); });
    StatusChain status = StatusChain::cleared();
    ShutdownWebServices(status);

    // A request that had been admitted but was not yet running has escaped the shutdown.
    services_->forEachHandle([this](uint32_t handle) { unload(handle, shutdownBudget_); });

    // What is left, other threads are deleting. The destructor takes the handle mutex after them.
    services_->waitUntilEmpty();
    // Those that had come in but not yet reached their service now find none.
    requestsUnderWay_->waitUntilEmpty(Event::kInfinite);
}

// States

void ServiceManager::StartWebService(unsigned long handle, StatusChain& status) {
    withService("ServiceManager::StartWebService", services_->admit(idOf(handle)), status,
                [&](WebService& service) { service.Start(status); });
}

void ServiceManager::ResumeWebService(unsigned long handle, StatusChain& status) {
    withService("ServiceManager::ResumeWebService", services_->admit(idOf(handle)), status,
                [&](WebService& service) { service.Resume(status); });
}

void ServiceManager::PauseRequestWebService(unsigned long handle, StatusChain& status) {
    withService("ServiceManager::PauseRequestWebService", services_->find(idOf(handle)), status,
                [&](WebService& service) { service.PauseRequest(status); });
}

void ServiceManager::HammerStopWebService(unsigned long handle, StatusChain& status) {
    withService("ServiceManager::HammerStopWebService", services_->find(idOf(handle)), status,
                [&](WebService& service) { service.HammerStop(status); });
}

void ServiceManager::ShutdownWebService(unsigned long handle, StatusChain& status) {
    withService("ServiceManager::ShutdownWebService", services_->find(idOf(handle)), status,
                [&](WebService& service) { service.Shutdown(shutdownBudget_, status); });
}

void ServiceManager::SetSysAdminManager(const String& name, oxws::SysAdminManager* manager,
                                        StatusChain& status) {
    withService("ServiceManager::SetSysAdminManager", services_->find(name), status,
                [&](WebService& service) { service.SetSysAdminManager(manager, status); });
}

void ServiceManager::StartWebServices(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::StartWebServices");
    if (status.isError()) return;
    services_->forEachHandle([&](uint32_t handle) {
        if (const ServiceLease service = services_->admit(handle)) service->Start(status);
    });
}

void ServiceManager::ResumeWebServices(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::ResumeWebServices");
    if (status.isError()) return;
    services_->forEachHandle([&](uint32_t handle) {
        if (const ServiceLease service = services_->admit(handle)) service->Resume(status);
    });
}

void ServiceManager::PauseRequestWebServices(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::PauseRequestWebServices");
    if (status.isError()) return;
    services_->forEachService([&](WebService& service) { service.PauseRequest(status); });
}

void ServiceManager::ShutdownWebServices(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::ShutdownWebServices");
    if (status.isError()) return;

    services_->forEachService([&](WebService& service) { service.StopRequest(status); });
    if (waitForIdleServices(status)) return;
    services_->forEachService([&](WebService& service) {
        if (!service.WaitOnNoActiveThreads(0)) service.HammerStop(status);
    });
}

bool ServiceManager::waitForIdleServices(StatusChain& status) {
    const AbsTime start = AbsTime::now();
    uint32_t elapsed = 0;
    bool allIdle = true;
    services_->forEachService([&](WebService& service) {
        if (elapsed > shutdownBudget_) {
            allIdle = false;
            return;
        }
        if (!service.waitUnlessUrgent(shutdownBudget_ - elapsed)) {
            allIdle = false;
            // A hard stop or a deletion under way wants the runs ended now, not after the others.
            if (service.isStoppedUrgently()) service.HammerStop(status);
        }
        elapsed = millisecondsSince(start);
    });
    return allIdle;
}

// Requests

void ServiceManager::RunVAV(IRequestAPIHandler* handler, shared::VAVInfo* vav,
                            unsigned long requestId, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::RunVAV");
    if (status.isError()) return;
    if (!requestsUnderWay_->tryEnter()) {
        status.setCode(codes::kUnknownService);
        return;
    }
    // Goes last: once it has, the last release may free the manager itself.
    const ScopeExit leave([this] { requestsUnderWay_->leave(); });

    const uint32_t id = idOf(requestId);
    ServiceLease admission;
    {
        const ScopedLock lock(requestTableMutex_);
        const auto place = entryOf(requestHandlers_, id);
        if (place == requestHandlers_.end() || place->first != id) {
            requestHandlers_.emplace(place, id, handler);
        }
    }
    const ScopeExit forgetHandler([&] {
        const ScopedLock lock(requestTableMutex_);
        const auto found = entryOf(requestHandlers_, id);
        if (found != requestHandlers_.end() && found->first == id) requestHandlers_.erase(found);
    });

    const uint32_t handle = handler->GetWebServiceHandle();
    admission = require(services_->admit(handle), status);
    RunVAV(handle, vav, id, status);
}

void ServiceManager::RunVAV(uint32_t handle, shared::VAVInfo* vav, uint32_t requestId,
                            StatusChain& status) {
    withService("ServiceManager::RunVAV", services_->find(handle), status,
                [&](WebService& service) { service.RunRequest(vav, requestId, status); });
}

IRequestAPIHandler* ServiceManager::GetRequestAPIHandler(unsigned long requestId,
                                                         StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetRequestAPIHandler");
    if (status.isError()) {
        TRACE_MESSAGE(kCalls, trace.where(), "Error set on function entry.\n");
        return nullptr;
    }
    {
        const ScopedLock lock(requestTableMutex_);
        const uint32_t id = idOf(requestId);
        const auto found = entryOf(requestHandlers_, id);
        if (found != requestHandlers_.end() && found->first == id) return found->second;
    }
    TRACE_MESSAGE(kCalls, trace.where(), "Error: Invalid request ID passed in!\n");
    status.setCode(codes::kNoRequestHandler);
    return nullptr;
}

void ServiceManager::IncrementActiveThreadCnt(uint32_t handle, StatusChain& status) noexcept {
    withService("ServiceManager::IncrementActiveThreadCnt", services_->find(handle), status,
                [](WebService& service) { service.IncrementActiveThreadCnt(); });
}

void ServiceManager::DecrementActiveThreadCnt(uint32_t handle, StatusChain& status) noexcept {
    withService("ServiceManager::DecrementActiveThreadCnt", services_->find(handle), status,
                [](WebService& service) { service.DecrementActiveThreadCnt(); });
}

// Look-ups

ServiceLease ServiceManager::GetWebServiceByHandle(uint32_t handle, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServiceByHandle");
    return status.isError() ? ServiceLease() : services_->find(handle);
}

ServiceLease ServiceManager::GetWebServiceByName(const String& name, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServiceByName");
    return status.isError() ? ServiceLease() : services_->find(name);
}

ServiceLease ServiceManager::GetWebServiceByAlias(const String& alias, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServiceByAlias");
    ServiceLease firstByName;
    services_->forEachHandle([&](uint32_t handle) {
        ServiceLease service = services_->find(handle);
        if (!service || !service->MatchServiceAlias(alias, status)) return;
        if (!firstByName || service->getServiceName() < firstByName->getServiceName()) {
            firstByName = std::move(service);
        }
    });
    return firstByName;
}

uint32_t ServiceManager::GetWebServiceHandleByName(const String& name, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServiceHandleByName");
    const ServiceLease service = GetWebServiceByName(name, status);
    return service ? service->getServiceHandle() : 0;
}

void ServiceManager::GetWebServicePathByHandle(uint32_t handle, String& out, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServicePathByHandle");
    if (const auto service = GetWebServiceByHandle(handle, status)) out = service->getServicePath();
}

void ServiceManager::GetWebServiceNameByHandle(uint32_t handle, String& out, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "ServiceManager::GetWebServiceNameByHandle");
    if (const auto service = GetWebServiceByHandle(handle, status)) out = service->getServiceName();
}

bool ServiceManager::IsWebServiceStopping(uint32_t handle, StatusChain& status) {
    bool stopping = false;
    withService("ServiceManager::IsWebServiceStopping", services_->find(handle), status,
                [&](WebService& service) {
                    const ServiceState state = service.getServiceState();
                    stopping = state == ServiceState::STOPPING || state == ServiceState::STOPPED;
                });
    return stopping;
}

bridge::I_AppRef* ServiceManager::GetAppRef(uint32_t handle, StatusChain& status) {
    bridge::I_AppRef* app = nullptr;
    withService("ServiceManager::GetAppRef", services_->find(handle), status,
                [&](WebService& service) {
                    if (service.isCService()) {
                        status.setCode(codes::kUnknownService);
                    } else {
                        app = applicationServer_->GetAppRef(handle, status);
                    }
                });
    return app;
}

void ServiceManager::GetServiceAttribute(uint32_t handle, ox::zud::kz::HostStringHandle* name,
                                         ox::zud::kz::HostStringHandle* value,
                                         StatusChain& status) {
    const auto copyOut = [&](WebService& service) {
        const auto nameBytes = ox::zud::kz::viewOfHandle(name != nullptr ? *name : nullptr);
        const ANSIString text = readAttribute(service, nameBytes, status);
        bridge::KZUtils::CopyTextToStringHandle(handle, text.c_str(),
                                                static_cast<int32_t>(text.size()), value, status);
    };
    withService("ServiceManager::GetServiceAttribute", services_->find(handle), status, copyOut);
}

void ServiceManager::GetServiceAttribute(uint32_t handle, const char* name, char* buffer,
                                         uint32_t* size, StatusChain& status) {
    const auto copyOut = [&](WebService& service) {
        const ANSIString text = readAttribute(service, name != nullptr ? name : "", status);
        if (status.isError()) return;
        const uint32_t needed = text.size() + 1;
        if (size != nullptr && buffer != nullptr && *size >= needed) {
            std::memcpy(buffer, text.c_str(), needed);
        } else {
            status.setCode(codes::kArgumentWarning);
        }
        if (size != nullptr) *size = needed;
    };
    withService("ServiceManager::GetServiceAttribute", services_->find(handle), status, copyOut);
}

}  // namespace ws::runtime
