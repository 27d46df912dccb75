#pragma once

#include <cstdint>

#include "service_model/Foundation.h"
#include "zud/osdep/Event.h"
#include "zud/osdep/Mutex.h"
#include "zud/osdep/Thread.h"

namespace ws::runtime {

class AUXZELInstance;

/// The thread of an auxiliary VAV, which runs it once for each start. Thread-safe.
///
/// The state is the latest word on what the thread is to do, and none is lost. A start waits in it
/// until the run before is over; a stop replaces a start that is still waiting; and a run goes on
/// to call the VAV only if the state has stayed KSTATE_RUNNING while its inputs were filled.
class AUXZELThread : public ox::zud::osdep::Thread {
public:
    enum State : int32_t {
        KSTATE_CREATED = 1,
        KSTATE_START_REQUESTED = 2,
        KSTATE_RUNNING = 3,
        KSTATE_FINISHED = 4,
        KSTATE_ABORTING = 5,
        KSTATE_STOP_REQUESTED = 6,
    };

    explicit AUXZELThread(AUXZELInstance* instance);
    /// Joins the thread, which must have been told to end.
    ~AUXZELThread() override;

    uint32_t proc() override;

    /// Throws as Thread::start does.
    void startThread();
    /// Has the thread end for good, once a run that is under way is over.
    void stopThread() noexcept;
    bool isShuttingDown() const noexcept;
    /// Waits for the thread's loop to end. False when the time is up.
    bool waitStopped(uint32_t milliseconds) noexcept { return stoppedEvent_.wait(milliseconds); }

    // After a stop or an abort no new call begins, but ending one that has begun is the caller's
    // job.
    void requestStart() noexcept;
    void requestStop() noexcept;
    /// Includes stopThread.
    void requestAbort() noexcept;

    State getState() const noexcept;

    /// For the run, once its inputs are filled. False when it has been called off; otherwise it
    /// owes an endCall.
    [[nodiscard]] bool beginCall() noexcept;
    void endCall() noexcept { noCallEvent_.set(); }

    /// False when the run is still between beginCall and endCall once the time is up.
    bool waitNoCall(uint32_t milliseconds) noexcept { return noCallEvent_.wait(milliseconds); }

private:
    /// Moves to KSTATE_RUNNING, or returns false when the thread is to end.
    bool waitForStart(const char* where, StatusChain& status);
    /// A wait that fails counts as one whose time is up.
    void waitForWakeUp(const char* where, StatusChain& status);
    void finishRun() noexcept;
    void setState(State state) noexcept;

    AUXZELInstance* const instance_;
    mutable ox::zud::osdep::NamedMutex mutex_;
    ox::zud::osdep::Event wakeEvent_{/*manualReset=*/true, /*initiallySignalled=*/false};
    ox::zud::osdep::Event stoppedEvent_{/*manualReset=*/true, /*initiallySignalled=*/false};
    ox::zud::osdep::Event noCallEvent_{/*manualReset=*/true, /*initiallySignalled=*/true};
    State state_ = KSTATE_CREATED;  // guarded by mutex_
    bool shuttingDown_ = false;     // guarded by mutex_
};

}  // namespace ws::runtime
