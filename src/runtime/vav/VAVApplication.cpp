#include "runtime/vav/VAVApplication.h"

#include <cstring>

#include "host_bridge/AppRefFactory.h"
#include "host_bridge/EngineIds.h"
#include "host_bridge/KZCIntFunctions.h"
#include "runtime/vav/VAVInstanceManager.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

namespace {

constexpr const auto& kCalls = tags::kApplicationCalls;
constexpr const auto& kMessages = tags::kApplication;

constexpr char kEngineConfigurationPath[] = "/etc/dudavu/appweb.rizad.ini";
constexpr size_t kVersionBufferSize = 64;

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

bridge::OpenMode openModeFor(const char* contextName) {
    return contextName != nullptr ? bridge::OpenMode::kCreate : bridge::OpenMode::kNoContext;
}

/// Returns the engine's code.
int32_t switchOn(bridge::I_AppRef& app, bridge::PropertyId property) {
    const int32_t on = 1;
    int32_t error = bridge::errors::kNone;
    app.SetProperty_FromKZData(property, &on, &error);
    return error;
}

}  // namespace

VAVApplication::VAVApplication(const String* name, uint32_t wsHandle, const char* kzVersion,
                               bool useDevContext, bool debugServer, const char* contextName,
                               uint32_t contextId, StatusChain& status)
    : name_(name),
      wsHandle_(wsHandle),
      mutex_(ANSIString("VAVApplication map mutex: ").append(*name).c_str()) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::VAVApplication");
    if (status.isError()) return;

    if (!useDevContext) {
        openRuntimeContext(orEmpty(kzVersion), contextName, trace.where());
    } else if (contextId == 0) {
        openDevContext(contextName, trace.where());
    } else {
        attachToDevContext(contextId, trace.where());
    }

    if (!pAppRef_) {
        status.setCode(codes::kCannotCreateContext);
    } else if (contextId == 0 && contextName != nullptr) {
        configureContext(debugServer, trace.where());
    }
}

VAVApplication::~VAVApplication() {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::~VAVApplication");
    const ScopedLock lock(mutex_);
    instanceManagers_.clear();
    if (!pAppRef_) return;

    if (attachedToExistingContext_) {
        bridge::Refnum refnum = 0;
        pAppRef_->GetRefnum(&refnum);
        bridge::KZCIntFunctions(pAppRef_.get()).CloseAppRef(&refnum);
    }
    pAppRef_.reset();
    TRACE_MESSAGE(kMessages, trace.where(), "Released pAppRef_; name_=[%s] wsHandle=[%d]",
                  ANSIString(*name_).c_str(), wsHandle_);
}

void VAVApplication::openDevContext(const char* contextName, const char* where) {
    int32_t error = bridge::errors::kNone;
    bridge::CreateDevContextAppRef(pAppRef_.out(), &error, openModeFor(contextName), contextName,
                                   nullptr, bridge::kServiceContextFlags);
    if (pAppRef_) {
        TRACE_MESSAGE(kMessages, where,
                      "(CreateLocalAppRefDev) Created pAppRef_; contextName_=[%s] name_=[%s] "
                      "wsHandle=[%d]",
                      orEmpty(contextName), ANSIString(*name_).c_str(), wsHandle_);
    } else {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "(CreateLocalAppRefDev) Attempt to create pAppRef_ failed; err=[%d] "
                    "context=[%s] wsHandle=[%d]",
                    error, orEmpty(contextName), wsHandle_);
    }
}

void VAVApplication::attachToDevContext(uint32_t contextId, const char* where) {
    int32_t error = bridge::errors::kNone;
    bridge::RefPtr<bridge::I_AppRef> host;
    bridge::CreateDevContextAppRef(host.out(), &error, bridge::OpenMode::kNoContext, nullptr,
                                   nullptr, 0);
    if (host) {
        const bridge::KZCIntFunctions engine(host.get());
        bridge::Refnum context = 0;
        bridge::HostStringHandle noName = nullptr;
        void* arguments[] = {&context, &noName};
        error = engine.InvokeAppMethod(contextId, bridge::kAppAttachContextMethod, 2, arguments,
                                       host->GetErrorBuffer());
        if (error == bridge::errors::kNone) {
            bridge::CreateAppRefFromRefnum(pAppRef_.out(), &error, host.get(), context);
            if (!pAppRef_) engine.CloseAppRef(&context);
        }
    }

    attachedToExistingContext_ = static_cast<bool>(pAppRef_);
    if (!pAppRef_) {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "(CreateLocalAppRefDev) Attempt to create pAppRef_ failed while expecting an "
                    "existing context; err=[%d] context=[%d] wsHandle=[%d]",
                    error, contextId, wsHandle_);
    }
}

void VAVApplication::openRuntimeContext(const char* kzVersion, const char* contextName,
                                        const char* where) {
    runtimeContextCreated_ = true;
    int32_t error = bridge::errors::kBadArgument;
    char version[kVersionBufferSize] = {};
    if (const size_t length = std::strlen(kzVersion); length < sizeof version) {
        std::memcpy(version, kzVersion, length + 1);
        StatusChain status = StatusChain::cleared();
        StripKZVersion(version, status);
        kzVersion = version;
        bridge::CreateExactRuntimeAppRef(version, pAppRef_.out(), &error,
                                         bridge::LoadMode::kByVersion, openModeFor(contextName),
                                         contextName, nullptr, bridge::kServiceContextFlags,
                                         nullptr, 0, 0, kEngineConfigurationPath);
    }

    if (pAppRef_) {
        TRACE_MESSAGE(
            kMessages, where,
            "Created pAppRef_; contextName_=[%s] name_=[%s] wsHandle=[%d] kzVersionString=[%s]",
            orEmpty(contextName), ANSIString(*name_).c_str(), wsHandle_, kzVersion);
    } else {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "Attempt to create pAppRef_ failed; err=[%d] context=[%s] wsHandle=[%d] "
                    "kzVersionString=[%s]",
                    error, orEmpty(contextName), wsHandle_, kzVersion);
    }
}

void VAVApplication::configureContext(bool debugServer, const char* where) {
    if (const int32_t error = switchOn(*pAppRef_, bridge::kAppUnattendedAttr)) {
        TRACE_ERROR(runtimeTraceLogger, where, "Error turning on unattended mode, err=[%d]", error);
    }
    if (!debugServer) return;

    if (pAppRef_->GetCIntFuncTable() == nullptr) {
        TRACE_MESSAGE(kMessages, where, "pAppRef_->GetCIntFuncTable() returned NULL");
    }
    if (const int32_t error = switchOn(*pAppRef_, bridge::kAppDbgSrvrActiveAttr)) {
        TRACE_ERROR(runtimeTraceLogger, where,
                    "pAppRef_->SetProperty_FromKZData(kAppDbgSrvrActiveAttr, &turnOnDebugServer, "
                    "&cleanErr); failed, cleanErr=[%d]",
                    error);
    } else {
        TRACE_MESSAGE(kMessages, where,
                      "pAppRef_->SetProperty_FromKZData(kAppDbgSrvrActiveAttr, &turnOnDebugServer, "
                      "&cleanErr); succeeded. Debug server turned on.");
    }
}

void VAVApplication::StripKZVersion(char* text, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kWebServiceCalls, "VAVApplication::StripKZVersion");
    if (status.isError()) return;
    constexpr char kDigits[] = "0123456789";
    char* end = text + std::strspn(text, kDigits);
    if (*end == '.') end += 1 + std::strspn(end + 1, kDigits);
    *end = '\0';
}

VAVInstanceManager* VAVApplication::require(const shared::VAVInfo& vav, const char* where,
                                            const char* format, StatusChain& status) const {
    if (status.isError()) return nullptr;
    const auto found = instanceManagers_.find(vav.GetName());
    if (found != instanceManagers_.end()) return found->second.get();
    TRACE_ERROR(runtimeTraceLogger, where, format, narrowName(vav).c_str());
    status.setCode(codes::kUnknownVAV);
    return nullptr;
}

void VAVApplication::RegisterVAV(shared::VAVInfo& vav, bool prepare, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::RegisterVAV");
    if (status.isError()) return;
    const ScopedLock lock(mutex_);

    auto manager = tryCreate<VAVInstanceManager>(wsHandle_, pAppRef_.get(), &vav, prepare, status);
    if (manager == nullptr) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), "new\tfailed,\tpNewVAVInstanceManager");
        status.setCode(codes::kOutOfMemory);
    }
    if (status.isError()) return;
    instanceManagers_.try_emplace(vav.GetName(), std::move(manager));
    TRACE_MESSAGE(kMessages, trace.where(), "Registered VAV; vav=[%s]", narrowName(vav).c_str());
}

void VAVApplication::UnregisterVAV(shared::VAVInfo& vav, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::UnregisterVAV");
    const ScopedLock lock(mutex_);
    if (require(vav, trace.where(), "Attempt\tto Unregister unknown VAV, vavName=[%s]", status)) {
        instanceManagers_.erase(vav.GetName());
        TRACE_MESSAGE(kMessages, trace.where(), "Unregistered VAV; vav=[%s]",
                      narrowName(vav).c_str());
    }
}

void VAVApplication::RunVAV(shared::VAVInfo& vav, uint32_t requestId, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::RunVAV");
    VAVInstanceManager* manager =
        require(vav, trace.where(), "Attempt\tto Run VAV=[%s] with\tunknown\tzelName", status);
    if (manager != nullptr) manager->RunVAV(vav, requestId, status);
}

void VAVApplication::RunAUXZEL(shared::VAVInfo& vav, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::RunAUXZEL");
    VAVInstanceManager* manager =
        require(vav, trace.where(), "Attempt\tto Run AUX VAV=[%s] with\tunknown\tzelName", status);
    if (manager != nullptr) manager->RunAUXZEL(vav, status);
}

void VAVApplication::StopAUXZEL(shared::VAVInfo& vav, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::StopAUXZEL");
    VAVInstanceManager* manager =
        require(vav, trace.where(), "Attempt to Stop AUX VAV=[%s] with unknown vavName", status);
    if (manager != nullptr) manager->StopAUXZEL(vav, status);
}

// Goes round instead of waiting for each in turn, since an auxiliary run may be inside an
// instantiation VAV, which only that VAV's manager can abort.
void VAVApplication::HammerStop(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVApplication::HammerStop");
    for (bool ended = status.isError(); !ended;) {
        ended = true;
        for (const auto& [name, manager] : instanceManagers_) ended &= manager->HammerStop(status);
    }
}

}  // namespace ws::runtime
