#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "service_model/Foundation.h"
#include "zud/Noncopyable.h"
#include "zud/kz/HostStringHandle.h"
#include "zud/osdep/Mutex.h"

namespace ws::bridge {
class I_AppRef;
}
namespace ws::oxws {
/// Belongs to the web server. The runtime only hands it on.
class SysAdminManager;
}  // namespace ws::oxws
namespace ws::shared {
class VAVInfo;
}

namespace ws::runtime {

class IRequestAPIHandler;
class ServiceLease;
class ServiceRegistry;
class UseGate;
class VAVApplicationServer;
class WebService;
class WebServiceInfo;

/// The loaded services of the process, and the object through which the web server drives them.
/// InitWSRuntime makes the only one.
///
/// Any operation may be called on any thread at any time, except that a service must not wait for
/// itself: its own code may pause it, but not change its state otherwise or delete it. An operation
/// does nothing when its status already holds an error, and sets kUnknownService for a handle or a
/// name that no service has. What goes wrong while a service changes its state is only traced; the
/// descriptor tells which state it reached.
///
/// An exception from a C service that is not protected passes to the caller, as does
/// std::bad_alloc, and leaves no lock or count behind.
class WSRUNTIME_API ServiceManager : private ox::zud::Noncopyable {
public:
    /// Makes the service INSTALLED, or changes nothing. The descriptor stays the caller's, and must
    /// live until the service has been deleted. A handle or a name, in any letter case, that is in
    /// use gives kAlreadyRegistered.
    void LoadWebService(WebServiceInfo* info, StatusChain& status);

    /// Refuses new requests and starts, waits without limit for the requests under way, aborts the
    /// auxiliary VAVs and frees the service. It does not stop the service first, and has a shutdown
    /// of it meanwhile abort the runs at once.
    void DeleteWebService(unsigned long handle, StatusChain& status);

    void StartWebService(unsigned long handle, StatusChain& status);
    void ResumeWebService(unsigned long handle, StatusChain& status);
    void PauseRequestWebService(unsigned long handle, StatusChain& status);

    /// Stops a VAV service, aborts all its runs and waits for them; a start or a resume of it
    /// meanwhile waits too, and a shutdown of it gives up its budget. Leaves a C service alone.
    void HammerStopWebService(unsigned long handle, StatusChain& status);

    /// Stops the service, gives its VAVs the shutdown budget to end, hard-stops it if they have
    /// not, and makes it STOPPED; a start or a resume of it meanwhile waits, and then starts it
    /// afresh. A hard stop or a deletion of the service ends the budget at once.
    void ShutdownWebService(unsigned long handle, StatusChain& status);

    // These go through the services in the order of their handles.
    void StartWebServices(StatusChain& status);
    void ResumeWebServices(StatusChain& status);
    void PauseRequestWebServices(StatusChain& status);

    /// Stops all services, gives them one shutdown budget between them, and hard-stops those that
    /// are still busy. A hard stop or a deletion of a service ends its share of the budget at once.
    void ShutdownWebServices(StatusChain& status);

    /// Has every later start of a C service hand `manager` to its library. A VAV service, or one
    /// that is started, gives kSysAdminManagerRefused.
    void SetSysAdminManager(const String& name, oxws::SysAdminManager* manager,
                            StatusChain& status);

    /// Runs a matched request on this thread, in the service that the handler names, and leaves the
    /// outputs in `vav`. `handler` must not be null. Requests that run at the same time need
    /// different ids. Once the last release has begun, it only sets kUnknownService.
    void RunVAV(IRequestAPIHandler* handler, shared::VAVInfo* vav, unsigned long requestId,
                StatusChain& status);

    /// The handler of a request that is running, or null with kNoRequestHandler.
    IRequestAPIHandler* GetRequestAPIHandler(unsigned long requestId, StatusChain& status);

    // The rest is for the library itself.

    WSRUNTIME_LOCAL explicit ServiceManager(StatusChain& status);
    WSRUNTIME_LOCAL void Initialize(StatusChain& status);
    WSRUNTIME_LOCAL virtual ~ServiceManager();

    /// The first half of destruction, during which services still need the manager: turns new
    /// requests away, shuts all services down and deletes them, and waits for every request that
    /// had come in.
    WSRUNTIME_LOCAL void unloadAll();

    // These set no code for an unknown service: they give an empty lease or 0, or leave `out`
    // alone.
    WSRUNTIME_LOCAL ServiceLease GetWebServiceByHandle(uint32_t handle, StatusChain& status);
    WSRUNTIME_LOCAL ServiceLease GetWebServiceByName(const String& name, StatusChain& status);
    WSRUNTIME_LOCAL ServiceLease GetWebServiceByAlias(const String& alias, StatusChain& status);
    WSRUNTIME_LOCAL uint32_t GetWebServiceHandleByName(const String& name, StatusChain& status);
    WSRUNTIME_LOCAL void GetWebServicePathByHandle(uint32_t handle, String& out,
                                                   StatusChain& status);
    WSRUNTIME_LOCAL void GetWebServiceNameByHandle(uint32_t handle, String& out,
                                                   StatusChain& status);

    /// Whether the service is STOPPING or STOPPED.
    WSRUNTIME_LOCAL bool IsWebServiceStopping(uint32_t handle, StatusChain& status);

    /// Into an engine string, which the service's own engine makes.
    WSRUNTIME_LOCAL void GetServiceAttribute(uint32_t handle, ox::zud::kz::HostStringHandle* name,
                                             ox::zud::kz::HostStringHandle* value,
                                             StatusChain& status);

    /// `*size` is the buffer's capacity on entry, and the value's length with its NUL on return. A
    /// null name is the empty one. A null size, or a buffer that is null or too small, gives
    /// kArgumentWarning.
    WSRUNTIME_LOCAL void GetServiceAttribute(uint32_t handle, const char* name, char* buffer,
                                             uint32_t* size, StatusChain& status);

    WSRUNTIME_LOCAL void IncrementActiveThreadCnt(uint32_t handle, StatusChain& status) noexcept;
    WSRUNTIME_LOCAL void DecrementActiveThreadCnt(uint32_t handle, StatusChain& status) noexcept;

    /// Lent for as long as the caller holds a lease on the service. A C service has none.
    WSRUNTIME_LOCAL bridge::I_AppRef* GetAppRef(uint32_t handle, StatusChain& status);

    /// For use inside a request or an auxiliary run of the service. It works while the service's
    /// deletion waits for that.
    WSRUNTIME_LOCAL void RunVAV(uint32_t handle, shared::VAVInfo* vav, uint32_t requestId,
                                StatusChain& status);

private:
    /// Null with an error in the status. `where` is for the trace.
    WSRUNTIME_LOCAL std::unique_ptr<WebService> createService(WebServiceInfo& info,
                                                              const char* where,
                                                              StatusChain& status);

    /// Deletes a service, and aborts its runs if its requests take longer than `patience`, which is
    /// in milliseconds. False when there is no such service, or another thread is deleting it.
    WSRUNTIME_LOCAL bool unload(uint32_t handle, uint32_t patience);

    /// Whether every service was seen idle within the shutdown budget. One that a hard stop or a
    /// deletion is after is hard-stopped at once.
    WSRUNTIME_LOCAL bool waitForIdleServices(StatusChain& status);

    std::unique_ptr<VAVApplicationServer> applicationServer_;
    std::unique_ptr<ServiceRegistry> services_;  // has a short lock of its own
    // Every request inside RunVAV, from its first step to its last, so that the last release can
    // wait for those that have not yet reached their service, or never will.
    std::unique_ptr<UseGate> requestsUnderWay_;
    // The handlers of the running requests, by id. Sorted by id, and it keeps its capacity, so
    // that a request enters and leaves it without an allocation once it has grown.
    using RequestTable = std::vector<std::pair<uint32_t, IRequestAPIHandler*>>;
    RequestTable requestHandlers_;     // guarded by requestTableMutex_
    uint32_t shutdownBudget_ = 15000;  // milliseconds

    // The install mutex makes loads take turns, and comes before the handle mutex. That one is held
    // while a service enters the registry, and from when it leaves until it is gone, so that a
    // handle which looks free is free in the application server too. No run or lookup takes either.
    ox::zud::osdep::NamedMutex handleMutex_{"ServiceManger handle mutex"};
    ox::zud::osdep::NamedMutex installMutex_{"ServiceManger install service mutex"};
    ox::zud::osdep::Mutex requestTableMutex_;  // taken alone
};

}  // namespace ws::runtime
