#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/vav/VAVReferences.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/Mutex.h"

namespace ws::runtime {

class AUXZELInstance;
class VAVInstance;

/// The runs of one registered VAV.
///
/// Any number of threads may be in RunVAV. RunAUXZEL, StopAUXZEL and HammerStop may run beside
/// them, one of each at a time, but RunAUXZEL not beside the other two. The service sees to that.
class VAVInstanceManager : private ox::zud::Noncopyable {
public:
    /// Opens the VAV once, to see that it is there (kCannotOpenVAV) and has the connector pane of
    /// its description (kChecksumMismatch). `app` and `vav` must outlive the manager.
    VAVInstanceManager(uint32_t wsHandle, bridge::I_AppRef* app, shared::VAVInfo* vav, bool prepare,
                       StatusChain& status);

    /// Aborts the auxiliary run and waits for it. No request may be running.
    ~VAVInstanceManager();

    /// Runs the request's own copy of the description on this thread, through a reference of its
    /// own. An exception becomes kUnexpectedException; only the thread's cancellation passes.
    void RunVAV(shared::VAVInfo& requestVav, uint32_t requestId, StatusChain& status);

    // See AUXZELInstance, of which the first start makes one.
    void RunAUXZEL(shared::VAVInfo& vav, StatusChain& status);
    void StopAUXZEL(shared::VAVInfo& vav, StatusChain& status);

    /// Aborts the requests, unless the VAV is content, and the auxiliary run. False when the latter
    /// is not over after a short wait: call again.
    [[nodiscard]] bool HammerStop(StatusChain& status);

private:
    void validateChecksum(const char* where, StatusChain& status);
    void runInstance(std::unique_ptr<VAVInstance> instance, StatusChain& status);

    const uint32_t wsHandle_;
    bridge::I_AppRef* const app_;
    const shared::VAVInfo* const vav_;
    VAVRefPtr pCacheVAVRef_;  // only keeps the VAV in the engine's memory

    ox::zud::osdep::NamedMutex mutex_;  // comes before the service's count mutex
    // Guarded by mutex_; each belongs to its RunVAV. In no order, and it keeps its capacity, so
    // that a run enters and leaves it without an allocation once it has grown.
    std::vector<VAVInstance*> runningInstances_;
    std::unique_ptr<AUXZELInstance> pAUXZELInstance_;
};

}  // namespace ws::runtime
