#include "runtime/vav/AUXZELThread.h"

#include "runtime/vav/AUXZELInstance.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "zud/osdep/OSException.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

namespace {

constexpr const auto& kCalls = tags::kAuxiliaryThreadCalls;
constexpr const auto& kMessages = tags::kAuxiliaryThread;

/// The longest that the loop sleeps without looking at its state.
constexpr uint32_t kWaitMilliseconds = 10000;

}  // namespace

AUXZELThread::AUXZELThread(AUXZELInstance* instance)
    : instance_(instance),
      mutex_(ANSIString("AUXZELInstance mutex: ").append(instance->getVAVName()).c_str()) {
    const FunctionTraceGuard trace(kCalls, "AUXZELThread::AUXZELThread");
}

AUXZELThread::~AUXZELThread() {
    const FunctionTraceGuard trace(kCalls, "AUXZELThread::~AUXZELThread");
    joinAndReset();
}

void AUXZELThread::startThread() {
    const FunctionTraceGuard trace(kCalls, "AUXZELThread::startThread");
    start(ANSIString("WSRuntime AUXZELThread: ").append(instance_->getVAVName()).c_str(), 0);
}

void AUXZELThread::stopThread() noexcept {
    const FunctionTraceGuard trace(kCalls, "AUXZELThread::stopThread");
    const ScopedLock lock(mutex_);
    shuttingDown_ = true;
    wakeEvent_.set();
}

bool AUXZELThread::isShuttingDown() const noexcept {
    const ScopedLock lock(mutex_);
    return shuttingDown_;
}

void AUXZELThread::requestStart() noexcept {
    setState(KSTATE_START_REQUESTED);
    wakeEvent_.set();
}

void AUXZELThread::requestStop() noexcept {
    const ScopedLock lock(mutex_);
    if (state_ == KSTATE_START_REQUESTED || state_ == KSTATE_RUNNING) {
        state_ = KSTATE_STOP_REQUESTED;
    }
}

void AUXZELThread::requestAbort() noexcept {
    const ScopedLock lock(mutex_);
    setState(KSTATE_ABORTING);
    stopThread();
}

AUXZELThread::State AUXZELThread::getState() const noexcept {
    const ScopedLock lock(mutex_);
    return state_;
}

void AUXZELThread::setState(State state) noexcept {
    const ScopedLock lock(mutex_);
    state_ = state;
}

bool AUXZELThread::beginCall() noexcept {
    const ScopedLock lock(mutex_);
    if (state_ != KSTATE_RUNNING) return false;
    noCallEvent_.reset();
    return true;
}

void AUXZELThread::finishRun() noexcept {
    const ScopedLock lock(mutex_);
    if (state_ != KSTATE_START_REQUESTED) state_ = KSTATE_FINISHED;
}

uint32_t AUXZELThread::proc() {
    const FunctionTraceGuard trace(kCalls, "AUXZELThread::proc");
    initCurrentThread();
    TRACE_MESSAGE(kMessages, trace.where(), "Started AUXZELThread");

    StatusChain status = StatusChain::cleared();
    while (waitForStart(trace.where(), status)) {
        status.clear();
        TRACE_MESSAGE(kMessages, trace.where(), "Calling pAUXZELInstance_->RunVAV()");
        instance_->RunVAV(status);
        TRACE_MESSAGE(kMessages, trace.where(), "Called pAUXZELInstance_->RunVAV()");
        finishRun();
    }

    TRACE_MESSAGE(kCalls, trace.where(), "Stopped AUXZELThread");
    stoppedEvent_.set();
    return 0;
}

void AUXZELThread::waitForWakeUp(const char* where, StatusChain& status) {
    try {
        wakeEvent_.wait(kWaitMilliseconds);
    } catch (const ox::zud::osdep::OSException&) {
        status.setCode(codes::kSystemError);
        TRACE_ERROR(runtimeTraceLogger, where, "wait: returned exception");
    } catch (const std::exception&) {
        status.setCode(codes::kSystemError);
        TRACE_ERROR(runtimeTraceLogger, where, "wait: Exception is not explicitly handled.");
    }
}

bool AUXZELThread::waitForStart(const char* where, StatusChain& status) {
    for (;;) {
        waitForWakeUp(where, status);
        const ScopedLock lock(mutex_);
        wakeEvent_.reset();
        // An abort sets the flag too, so the loop ends here before it looks at the state.
        if (shuttingDown_) {
            TRACE_MESSAGE(kMessages, where, "shuttingDown_ now TRUE");
            return false;
        }
        if (state_ == KSTATE_ABORTING) {
            TRACE_MESSAGE(kMessages, where, "Received KSTATE_ABORTING");
            return false;
        }
        if (state_ == KSTATE_START_REQUESTED) {
            state_ = KSTATE_RUNNING;
            return true;
        }
    }
}

}  // namespace ws::runtime
