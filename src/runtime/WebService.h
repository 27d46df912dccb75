#pragma once

#include <cstdint>
#include <memory>

#include "runtime/descriptor/WebServiceInfo.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/Event.h"
#include "zud/osdep/Mutex.h"

namespace ws::oxws {
class SysAdminManager;
}

namespace ws::runtime {

class VAVApplicationServer;
class WebServiceDllContainer;

/// One loaded service: the library of a C service, or the registrations of a VAV service with the
/// application server. It moves the state that its descriptor keeps. Thread-safe.
///
/// The state operations take turns, and only trace what goes wrong: they read the caller's status
/// but never change it. Requests run beside them and beside each other.
class WebService : private ox::zud::Noncopyable {
public:
    /// Both arguments must outlive the service. With an error in the status it is fit only to be
    /// destroyed, which undoes exactly what was done; a VAV that failed has left the descriptor.
    WebService(WebServiceInfo* descriptor, VAVApplicationServer* server, StatusChain& status);

    /// No VAV may be running, and nobody else may still have the service.
    ~WebService();

    void SetSysAdminManager(oxws::SysAdminManager* manager, StatusChain& status);

    // To STARTED from any other state. One that fails goes on to stop or pause the service.
    void Start(StatusChain& status);
    void Resume(StatusChain& status);

    // From STARTED to STOPPING. Runs are asked to end, but not waited for.
    void StopRequest(StatusChain& status);
    void PauseRequest(StatusChain& status);

    /// A StopRequest that traces an exception from the library and goes on. Only the cancellation
    /// of the calling thread passes.
    void stopWithoutThrowing();

    /// For a VAV service, StopRequest and then abortRuns. It cuts a shutdown short, as an
    /// UrgentStop does.
    void HammerStop(StatusChain& status);

    /// StopRequest, up to `budget` milliseconds for the VAVs to end, a HammerStop if they have not,
    /// and STOPPED. No start or resume comes in between, so a STOPPED service has its library
    /// finalised or paused and none of its auxiliary VAVs running; one that waited starts afresh.
    void Shutdown(uint32_t budget, StatusChain& status);

    /// While one lives, a shutdown of the service, or of all services, does not wait for its VAVs
    /// but hard-stops them at once, also one that is already waiting. So a hard stop or a deletion,
    /// which is after the same end, never waits for the budget of a shutdown that keeps it out.
    class [[nodiscard]] UrgentStop : private ox::zud::Noncopyable {
    public:
        explicit UrgentStop(WebService& service) noexcept;
        ~UrgentStop();

    private:
        WebService& service_;
    };

    /// Aborts every VAV that is running and waits for them without limit. The state stays as it is.
    void abortRuns() noexcept;

    /// Does not look at the state: matching the request did.
    void RunRequest(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status);

    // The VAVs that are running, for requests and auxiliary. Calls into a library are not counted.
    void IncrementActiveThreadCnt() noexcept;
    void DecrementActiveThreadCnt() noexcept;
    /// False when some are still running once the time is up.
    bool WaitOnNoActiveThreads(uint32_t milliseconds) noexcept;
    /// WaitOnNoActiveThreads for a shutdown, which then hard-stops what still runs. It also ends
    /// once an UrgentStop lives.
    bool waitUnlessUrgent(uint32_t milliseconds) noexcept;
    /// Whether an UrgentStop lives.
    bool isStoppedUrgently() noexcept;

    WebServiceInfo& descriptor() const { return *descriptor_; }
    const String& getServiceName() const { return descriptor_->getServiceName(); }
    const String& getServicePath() const { return descriptor_->getServicePath(); }
    ServiceType getServiceType() const { return descriptor_->getServiceType(); }
    bool isCService() const { return getServiceType() == ServiceType::C_REST; }
    uint32_t getServiceHandle() const {
        return static_cast<uint32_t>(descriptor_->getServiceHandle());
    }
    WebServicesConfigurationType getWebServiceConfigurationType() const {
        return descriptor_->getWebServiceConfigurationType();
    }
    ServiceState getServiceState() const { return descriptor_->getServiceState(); }
    void setServiceState(ServiceState state) { descriptor_->setServiceState(state); }
    void getServiceAttribute(const ANSIString& name, ANSIString& value, StatusChain& status) const {
        descriptor_->getServiceAttribute(name, value, status);
    }
    bool MatchServiceAlias(const String& alias, StatusChain& status) const {
        return descriptor_->MatchServiceAlias(alias, status);
    }

private:
    using AuxiliaryStep = void (VAVApplicationServer::*)(uint32_t, shared::VAVInfo&, StatusChain&);

    WebService(WebServiceInfo* descriptor, VAVApplicationServer* server);

    void openLibrary(StatusChain& status);
    void registerApplication(StatusChain& status);
    void registerVAVs(const WebServiceInfo::VAVMap& vavs, StatusChain& status);

    bool isStarted() const { return getServiceState() == ServiceState::STARTED; }
    /// abortRuns of a VAV service, for a caller that holds the start mutex.
    void abortRunsWhileHeld() noexcept;
    /// Whether the step succeeded for all of them. A C service has none.
    bool forEachAuxiliaryVAV(AuxiliaryStep step);
    bool startLibrary(const char* where);
    /// Takes a start or a resume back through `stop`, which only acts on a started service.
    void backOut(void (WebService::*stop)(StatusChain&));

    // These do nothing without a library.
    void initDll(StatusChain& status);
    void pauseDll(StatusChain& status);
    void resumeDll(StatusChain& status);
    void finalizeDll(StatusChain& status);
    void runDll(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status);
    void setSysAdminManagerDll(const String& name, oxws::SysAdminManager* manager,
                               StatusChain& status);

    WebServiceInfo* const descriptor_;
    VAVApplicationServer* const server_;
    std::unique_ptr<WebServiceDllContainer> library_;
    bool hasApplication_ = false;                      // the one under its handle is its own
    oxws::SysAdminManager* pendingManager_ = nullptr;  // guarded by controlMutex_

    // Held for all of a start, a resume, a hard stop or a shutdown, so that a start never meets a
    // half-aborted VAV or a half-done shutdown. It comes before the control mutex, and no run takes
    // it, so that a pause from a service's own VAV passes a shutdown that is waiting for that VAV.
    ox::zud::osdep::Mutex startMutex_;
    // Held for all of a state operation, but not while a hard stop aborts and waits.
    ox::zud::osdep::NamedMutex controlMutex_{"WebService service control mutex"};

    int32_t runningCount_ = 0;      // guarded by countMutex_
    int32_t urgentStops_ = 0;       // the UrgentStops alive; guarded by countMutex_
    int32_t shutdownsWaiting_ = 0;  // in waitUnlessUrgent; guarded by countMutex_
    ox::zud::osdep::NamedMutex countMutex_{"WebService active thread count mutex"};
    /// Set exactly while runningCount_ is 0.
    ox::zud::osdep::Event idle_{/*manualReset=*/true, /*initiallySignalled=*/true};
    /// Set, while shutdowns wait, once runningCount_ is 0 or an UrgentStop lives.
    ox::zud::osdep::Event shutdownMayGoOn_{/*manualReset=*/true, /*initiallySignalled=*/false};
};

}  // namespace ws::runtime
