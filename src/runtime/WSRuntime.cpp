#include "runtime/WSRuntime.h"

#include "runtime/RuntimeState.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "service_model/WSShared.h"
#include "zud/ScopeExit.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

ServiceManager* runtimeServiceManager = nullptr;

namespace {

ox::zud::osdep::ReadWriteLock runtimeStateLock;
ox::zud::osdep::Mutex runtimeInitMutex;  // held for all of a start-up or a release

bool runtimeInitialized = false;  // written under both locks, read under either
int32_t runtimeUseCount = 0;      // guarded by runtimeInitMutex

void setInitialized(bool initialized) {
    const ox::zud::osdep::ScopedWriteLock lock(runtimeStateLock);
    runtimeInitialized = initialized;
}

/// Undoes as much of a start-up as has been done.
void tearDown() noexcept {
    delete runtimeServiceManager;
    runtimeServiceManager = nullptr;
    runtimeTraceLogger.reset();
    shared::ReleaseWSShared();
}

/// Builds everything or nothing. An allocation that fails may leave no code in the status.
bool startUp(StatusChain& status) {
    shared::InitWSShared(status);
    if (status.isError()) return false;
    ox::zud::ScopeExit undo(tearDown);

    const shared::Options* runtimeOptions = shared::GetOptions(status);
    runtimeTraceLogger.reset(tryCreate<ox::traceengine::MyTraceLogger>("ridor", false));
    runtimeServiceManager = tryCreate<ServiceManager>(status).release();
    if (runtimeServiceManager == nullptr) return false;
    runtimeServiceManager->Initialize(status);
    if (status.isError() || runtimeOptions == nullptr || !runtimeTraceLogger.hasLogger()) {
        return false;
    }

    undo.dismiss();
    return true;
}

}  // namespace

ServiceManager* InitWSRuntime(StatusChain& status) {
    if (status.isError()) return nullptr;
    const ScopedLock lock(runtimeInitMutex);

    if (!runtimeInitialized) {
        if (startUp(status)) {
            setInitialized(true);
        } else if (status.isNotError()) {
            status.setCode(codes::kOutOfMemory);
            return nullptr;
        }
    }
    ++runtimeUseCount;
    return runtimeServiceManager;
}

void ReleaseWSRuntime() {
    const ScopedLock lock(runtimeInitMutex);
    if (runtimeUseCount <= 0 || --runtimeUseCount > 0 || !runtimeInitialized) return;

    runtimeServiceManager->unloadAll();
    setInitialized(false);
    tearDown();
}

ManagerAccess::ManagerAccess() noexcept
    : lock_(runtimeStateLock), manager_(runtimeInitialized ? runtimeServiceManager : nullptr) {}

bool IsRuntimeInitialized() noexcept {
    return static_cast<bool>(ManagerAccess());
}

IRequestAPIHandler* GetRequestAPIHandlerChecked(unsigned long requestId, StatusChain& status) {
    if (status.isError()) return nullptr;
    const ManagerAccess manager;
    if (manager) return manager->GetRequestAPIHandler(requestId, status);
    status.setCode(codes::kNoRequestHandler);
    return nullptr;
}

}  // namespace ws::runtime
