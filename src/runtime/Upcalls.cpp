#include "host_bridge/I_AppRef.h"
#include "host_bridge/ServiceUpcalls.h"
#include "runtime/RuntimeState.h"
#include "runtime/ServiceRegistry.h"
#include "runtime/vav/RunCountUpcalls.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"

// The calls that lower layers make into the service manager. They come from inside a run or from
// under a ManagerAccess, either of which keeps the manager alive.

namespace ws {
namespace {

using runtime::runtimeServiceManager;
using runtime::ServiceLease;

ServiceLease requireService(uint32_t handle, StatusChain& status) {
    if (status.isError()) return {};
    ServiceLease service;
    if (runtimeServiceManager != nullptr) {
        service = runtimeServiceManager->GetWebServiceByHandle(handle, status);
    }
    if (!service) status.setCode(codes::kUnknownService);
    return service;
}

}  // namespace

bridge::I_AppRef* bridge::upcalls::acquireAppRef(uint32_t serviceHandle, StatusChain& status) {
    const ServiceLease service = requireService(serviceHandle, status);
    I_AppRef* app = service ? runtimeServiceManager->GetAppRef(serviceHandle, status) : nullptr;
    if (app != nullptr) app->AddRef();
    return app;
}

std::unique_ptr<shared::VAVInfo> bridge::upcalls::findVAV(uint32_t serviceHandle,
                                                          const String& name, StatusChain& status) {
    const ServiceLease service = requireService(serviceHandle, status);
    if (!service) return nullptr;
    return std::unique_ptr<shared::VAVInfo>(service->descriptor().FindVAV(name, status));
}

void bridge::upcalls::runVAV(uint32_t serviceHandle, shared::VAVInfo& vav, uint32_t requestId,
                             StatusChain& status) {
    runtimeServiceManager->RunVAV(serviceHandle, &vav, requestId, status);
}

void runtime::upcalls::raiseRunCount(uint32_t serviceHandle, StatusChain& status) noexcept {
    runtimeServiceManager->IncrementActiveThreadCnt(serviceHandle, status);
}

void runtime::upcalls::lowerRunCount(uint32_t serviceHandle) noexcept {
    StatusChain status = StatusChain::cleared();
    runtimeServiceManager->DecrementActiveThreadCnt(serviceHandle, status);
}

}  // namespace ws
