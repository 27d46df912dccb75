#include "runtime/vav/VAVApplicationServer.h"

#include "runtime/vav/VAVApplication.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "service_model/VAVInfo.h"
#include "zud/Guid.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

namespace {

constexpr const auto& kCalls = tags::kApplicationServerCalls;
constexpr const auto& kMessages = tags::kApplicationServer;

const String kPlaceholderName(L"{dummy}");
constexpr uint32_t kPlaceholderHandle = 0;

}  // namespace

VAVApplicationServer::VAVApplicationServer(StatusChain& /*status*/) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::VAVApplicationServer");
}

VAVApplicationServer::~VAVApplicationServer() {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::~VAVApplicationServer");
    const ScopedLock lock(mutex_);
    for (auto& entry : applications_) {
        TRACE_MESSAGE(kMessages, trace.where(), "Freed service; name=[%s]",
                      ANSIString(entry.second->name()).c_str());
        entry.second.reset();
    }
}

VAVApplication* VAVApplicationServer::find(uint32_t wsHandle) const {
    const ScopedLock lock(lookupMutex_);
    const auto found = applications_.find(wsHandle);
    return found != applications_.end() ? found->second.get() : nullptr;
}

VAVApplication* VAVApplicationServer::require(uint32_t wsHandle, const shared::VAVInfo& vav,
                                              const char* where, const char* format,
                                              StatusChain& status) const {
    if (status.isError()) return nullptr;
    VAVApplication* application = find(wsHandle);
    if (application == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, where, format, ANSIString(vav.path()).c_str(), wsHandle);
        status.setCode(codes::kUnknownService);
    }
    return application;
}

void VAVApplicationServer::RegisterService(const String& name, uint32_t wsHandle,
                                           const char* kzVersion, bool useDevContext,
                                           bool debugServer, const char* contextName,
                                           uint32_t contextId, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::RegisterService");
    if (status.isError()) return;
    const ScopedLock lock(mutex_);
    const auto fail = [&](const char* format, int32_t code) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), format, ANSIString(name).c_str(), wsHandle);
        status.setCode(code);
    };

    if (applications_.contains(wsHandle)) {
        return fail("Attempt to Register already Registered service; name=[%s] handle=[%d]",
                    codes::kAlreadyRegistered);
    }
    auto application = tryCreate<VAVApplication>(&name, wsHandle, kzVersion, useDevContext,
                                                 debugServer, contextName, contextId, status);
    if (application == nullptr) {
        return fail("new failed for pNewVAVApplication; name=[%s] handle=[%d]",
                    codes::kOutOfMemory);
    }
    runtimeContextCreated_ |= application->isRuntimeContextCreated();
    if (status.isError()) return;
    {
        const ScopedLock lookupLock(lookupMutex_);
        applications_[wsHandle] = std::move(application);
    }
    TRACE_MESSAGE(kMessages, trace.where(), "Registered Service; name=[%s]",
                  ANSIString(name).c_str());
    if (applications_.size() == 1 && !useDevContext) registerPlaceholder(kzVersion);
}

void VAVApplicationServer::RegisterService(const String& name, uint32_t wsHandle,
                                           const char* kzVersion, bool useDevContext,
                                           bool debugServer, StatusChain& status) {
    RegisterService(name, wsHandle, kzVersion, useDevContext, debugServer, nullptr, 0, status);
}

void VAVApplicationServer::registerPlaceholder(const char* kzVersion) noexcept {
    try {
        StatusChain ignored = StatusChain::cleared();
        RegisterService(kPlaceholderName, kPlaceholderHandle, kzVersion, /*useDevContext=*/false,
                        /*debugServer=*/false, ignored);
    } catch (const std::exception&) {
        // The service works without it.
    }
}

void VAVApplicationServer::RegisterServiceWithNewContext(const String& name, uint32_t wsHandle,
                                                         const char* kzVersion, bool debugServer,
                                                         StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::RegisterServiceWithNewContext");
    if (status.isError()) return;
    String contextName(L"KZWebServices_");
    contextName.append(name).append(L"_").append(ox::zud::Guid::create().toString());
    RegisterService(name, wsHandle, kzVersion, /*useDevContext=*/false, debugServer,
                    ANSIString(contextName).c_str(), 0, status);
}

void VAVApplicationServer::UnregisterService(uint32_t wsHandle, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::UnregisterService");
    if (status.isError()) return;
    const ScopedLock lock(mutex_);
    const auto removed = [&] {
        const ScopedLock lookupLock(lookupMutex_);
        return applications_.extract(wsHandle);
    }();

    if (removed) {
        TRACE_MESSAGE(kMessages, trace.where(), "Unregistered Service; name=[%s] handle=[%d]",
                      ANSIString(removed.mapped()->name()).c_str(), wsHandle);
    } else {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Attempt\tto Unregister unknown service; handle=[%d]", wsHandle);
        status.setCode(codes::kUnknownService);
    }
}

void VAVApplicationServer::RegisterVAV(uint32_t wsHandle, shared::VAVInfo& vav, bool prepare,
                                       StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::RegisterVAV");
    const ScopedLock lock(mutex_);
    VAVApplication* application = require(
        wsHandle, vav, trace.where(),
        "Attempt to Register VAV with unknown service handle; vav=[%s] handle=[%d]", status);
    if (application == nullptr) return;
    application->RegisterVAV(vav, prepare, status);
    if (status.isNotError()) vav.setRegistered(true);
}

void VAVApplicationServer::UnregisterVAV(uint32_t wsHandle, shared::VAVInfo& vav,
                                         StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::UnregisterVAV");
    const ScopedLock lock(mutex_);
    VAVApplication* application = require(
        wsHandle, vav, trace.where(),
        "Attempt to Unregister VAV with unknown service handle; vav=[%s] handle=[%d]", status);
    if (application != nullptr && vav.registered()) application->UnregisterVAV(vav, status);
}

void VAVApplicationServer::RunVAV(uint32_t wsHandle, shared::VAVInfo& vav, uint32_t requestId,
                                  StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::RunVAV");
    VAVApplication* application =
        require(wsHandle, vav, trace.where(),
                "Attempt\tto Run VAV with unknown service handle; vav=[%s] handle=[%d]", status);
    if (application != nullptr) application->RunVAV(vav, requestId, status);
}

void VAVApplicationServer::RunAUXZEL(uint32_t wsHandle, shared::VAVInfo& vav, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::RunAUXZEL");
    VAVApplication* application = require(
        wsHandle, vav, trace.where(),
        "Attempt\tto Run AUX VAV with unknown service handle; vav=[%s] handle=[%d]", status);
    if (application != nullptr) application->RunAUXZEL(vav, status);
}

void VAVApplicationServer::StopAUXZEL(uint32_t wsHandle, shared::VAVInfo& vav,
                                      StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::StopAUXZEL");
    VAVApplication* application = require(
        wsHandle, vav, trace.where(),
        "Attempt\tto Stop AUX VAV with unknown service handle; vav=[%s] handle=[%d]", status);
    if (application != nullptr) application->StopAUXZEL(vav, status);
}

void VAVApplicationServer::HammerStop(uint32_t wsHandle, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::HammerStop");
    if (status.isError()) return;
    StatusChain ownStatus = StatusChain::cleared();
    if (VAVApplication* application = find(wsHandle)) application->HammerStop(ownStatus);
}

bridge::I_AppRef* VAVApplicationServer::GetAppRef(uint32_t wsHandle, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::GetAppRef");
    if (status.isError()) return nullptr;
    if (VAVApplication* application = find(wsHandle)) return application->appRef();
    TRACE_ERROR(runtimeTraceLogger, trace.where(),
                "Attempt\tto GetAppRef with unknown service handle; handle=[%d]", wsHandle);
    status.setCode(codes::kUnknownService);
    return nullptr;
}

bool VAVApplicationServer::isRuntimeContextCreated() const {
    const FunctionTraceGuard trace(kCalls, "VAVApplicationServer::isRuntimeContextCreated");
    const ScopedLock lock(mutex_);
    return runtimeContextCreated_;
}

}  // namespace ws::runtime
