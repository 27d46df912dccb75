#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "runtime/vav/VAVReferences.h"
#include "zud/Noncopyable.h"

namespace ws::runtime {

class AUXZELThread;

/// An auxiliary VAV: a long-running piece of its service, with a reference and a thread of its own.
///
/// A stop and an abort may overlap each other, but not a start. What goes wrong in a run is only
/// traced, and has no bearing on the next one.
class AUXZELInstance : private ox::zud::Noncopyable {
public:
    /// Opens the VAV (kCannotOpenVAV) and makes the thread (kOutOfMemory, kNoAuxiliaryThread).
    /// `app` and `vav` must outlive the instance, and only its runs may touch the values in `vav`.
    AUXZELInstance(uint32_t wsHandle, bridge::I_AppRef* app, shared::VAVInfo* vav,
                   StatusChain& status);

    /// Aborts the run and waits for the thread without limit.
    virtual ~AUXZELInstance();

    /// Has the VAV run once more, after a run that is still under way. Replaces a thread that an
    /// abort has ended, and fails as the constructor does if it cannot.
    void StartVAV(StatusChain& status);

    /// Cancels a run whose call has not begun. A call that has is ended through its input "Stop",
    /// and without one by an abort, unless the VAV has a class input: then it is left running.
    void StopVAV(StatusChain& status);

    /// Aborts the run and ends the thread. False when the run is not over after a short wait: call
    /// again.
    [[nodiscard]] bool AbortVAV(StatusChain& status) noexcept;

    /// One run, for the thread to call. An exception becomes kUnexpectedException; only the
    /// thread's cancellation passes.
    void RunVAV(StatusChain& status);

    const String& getVAVName() const { return vav_->GetName(); }

private:
    void createThread(const char* where, StatusChain& status);
    void endThread(const char* where) noexcept;

    void fillAndCall(const char* where, StatusChain& status);
    /// False when there is no Stop input or the engine refuses.
    bool writeStopInput(bool stop);
    void AbortVAVWhenStopFails(StatusChain& status);
    void abortInEngine(const char* where) noexcept;

    const uint32_t wsHandle_;
    bridge::I_AppRef* const app_;
    shared::VAVInfo* const vav_;
    VAVRefPtr pVAVRef_;
    const shared::TerminalParam* stopTerminal_ = nullptr;
    bool hasClassInput_ = false;
    std::unique_ptr<AUXZELThread> thread_;  // changes only while it is not running

    /// The present call has been told to end, so its failure is no error.
    std::atomic<bool> interrupted_ = false;
};

}  // namespace ws::runtime
