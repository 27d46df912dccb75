#include "runtime/vav/AUXZELInstance.h"

#include <cerrno>

#include "host_bridge/EngineIds.h"
#include "host_bridge/KZUtils.h"
#include "runtime/CatchAll.h"
#include "runtime/vav/AUXZELThread.h"
#include "runtime/vav/RunCountUpcalls.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/OSException.h"

namespace ws::runtime {

using ox::zud::ScopeExit;

namespace {

constexpr const auto& kCalls = tags::kAuxiliaryInstanceCalls;
constexpr const auto& kMessages = tags::kInstance;

/// How often a stop repeats its abort. It cannot go on without limit as a hard stop does, since the
/// VAV may be waiting for the state lock that a failed start holds while it stops the service.
constexpr int kAbortsPerStop = 10;

}  // namespace

AUXZELInstance::AUXZELInstance(uint32_t wsHandle, bridge::I_AppRef* app, shared::VAVInfo* vav,
                               StatusChain& status)
    : wsHandle_(wsHandle), app_(app), vav_(vav) {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::AUXZELInstance");
    if (status.isError()) return;

    int32_t error = bridge::errors::kNone;
    pVAVRef_ = openVAV(*app, *vav, 0, /*prepare=*/true, error);
    if (!pVAVRef_) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Attempt\tto create pVAVRef_ failed (Auxiliary VAV not started); vav=[%s]",
                    narrowName(*vav).c_str());
        status.setCode(codes::kCannotOpenVAV);
        return;
    }
    TRACE_MESSAGE(kMessages, trace.where(), "Created pVAVRef_; vav=[%s]", narrowName(*vav).c_str());

    for (const shared::TerminalParam* terminal : vav->terminals()) {
        if (!terminal->isInput()) continue;
        if (terminal->parameter()->type() == shared::ParameterType::Class) {
            hasClassInput_ = true;
        } else if (terminal->name() == L"Stop") {
            stopTerminal_ = terminal;
        }
    }
    createThread(trace.where(), status);
}

AUXZELInstance::~AUXZELInstance() {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::~AUXZELInstance");
    StatusChain status = StatusChain::cleared();
    while (!AbortVAV(status)) continue;
    endThread(trace.where());

    if (!pVAVRef_) return;
    pVAVRef_.reset();
    TRACE_MESSAGE(kMessages, trace.where(), "Released pVAVRef_; vav=[%s]",
                  narrowName(*vav_).c_str());
}

void AUXZELInstance::createThread(const char* where, StatusChain& status) {
    try {
        auto thread = std::make_unique<AUXZELThread>(this);
        thread->startThread();
        thread_ = std::move(thread);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        status.setCode(codes::kOutOfMemory);
    } catch (const std::exception& exception) {
        TRACE_ERROR(runtimeTraceLogger, where, "Cannot create the thread; vav=[%s]: %s",
                    narrowName(*vav_).c_str(), exception.what());
        status.setCode(codes::kNoAuxiliaryThread);
    }
}

void AUXZELInstance::endThread(const char* where) noexcept {
    if (thread_ == nullptr) return;
    thread_->stopThread();
    try {
        thread_->join();  // first, since a run that is ending still reads thread_
        thread_.reset();
    } catch (const ox::zud::osdep::OSException& exception) {
        TRACE_ERROR(runtimeTraceLogger, where, "pThread_ destructor threw exception, code=%d",
                    exception.errorCode());
    } catch (const std::exception&) {
        TRACE_ERROR(runtimeTraceLogger, where, "delete: Exception is not explicitly handled.");
    }
}

void AUXZELInstance::StartVAV(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::StartVAV");
    if (status.isError()) return;
    if (thread_ != nullptr && thread_->isShuttingDown()) endThread(trace.where());
    if (thread_ == nullptr) createThread(trace.where(), status);
    if (thread_ != nullptr) thread_->requestStart();
}

void AUXZELInstance::StopVAV(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::StopVAV");
    if (status.isError() || thread_ == nullptr) return;
    thread_->requestStop();
    if (thread_->waitNoCall(0) || (stopTerminal_ == nullptr && hasClassInput_)) return;

    interrupted_ = true;
    if (!writeStopInput(true)) AbortVAVWhenStopFails(status);
}

bool AUXZELInstance::writeStopInput(bool stop) {
    return stopTerminal_ != nullptr &&
           pVAVRef_->SetTerminalFromDouble(stopTerminal_->connPaneNum(), stop ? 1.0 : 0.0,
                                           nullptr) == bridge::results::kOk;
}

void AUXZELInstance::AbortVAVWhenStopFails(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::AbortVAVWhenStopFails");
    if (status.isError()) return;
    for (int attempt = 0; attempt < kAbortsPerStop; ++attempt) {
        abortInEngine(trace.where());
        if (thread_->waitNoCall(kAbortRetryMilliseconds)) return;
    }
}

bool AUXZELInstance::AbortVAV(StatusChain& status) noexcept {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::AbortVAV");
    if (status.isError() || thread_ == nullptr) return true;
    if (thread_->getState() == AUXZELThread::KSTATE_FINISHED || thread_->waitStopped(0)) {
        return true;
    }

    thread_->requestAbort();
    interrupted_ = true;
    abortInEngine(trace.where());
    return thread_->waitStopped(kAbortRetryMilliseconds);
}

void AUXZELInstance::abortInEngine(const char* where) noexcept {
    TRACE_MESSAGE(kMessages, where, "Calling pVAVRef_->AbortVAV; vav=[%s]",
                  narrowName(*vav_).c_str());
    abortCall(*pVAVRef_);
    TRACE_MESSAGE(kMessages, where, "Called pVAVRef_->AbortVAV; vav=[%s]",
                  narrowName(*vav_).c_str());
}

void AUXZELInstance::RunVAV(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "AUXZELInstance::RunVAV");
    upcalls::raiseRunCount(wsHandle_, status);
    if (status.isError()) return;
    catchAllButCancellation(
        [&] {
            const ScopeExit finish([this] {
                vav_->releaseTerminalValues();
                upcalls::lowerRunCount(wsHandle_);
            });
            // Asked only now, so that a shutdown either stops this run or finds it counted.
            if (thread_->getState() == AUXZELThread::KSTATE_RUNNING) {
                fillAndCall(trace.where(), status);
            }
        },
        [&] {
            TRACE_ERROR(runtimeTraceLogger, trace.where(), "Exception caught during run; vav=[%s]",
                        narrowName(*vav_).c_str());
            status.setCode(codes::kUnexpectedException);
        });
}

// A stop touches the reference only between beginCall and endCall, so never during the filling.
void AUXZELInstance::fillAndCall(const char* where, StatusChain& status) {
    interrupted_ = false;
    writeStopInput(false);
    bridge::KZUtils::PopulateInputTerminals(*vav_, app_, pVAVRef_.get(), wsHandle_, status,
                                            /*requestId=*/0);
    if (status.isError() || !thread_->beginCall()) return;
    const ScopeExit endCall([this] { thread_->endCall(); });

    TRACE_MESSAGE(kMessages, where, "Calling pVAVRef_->CallVAV; vav=[%s]",
                  narrowName(*vav_).c_str());
    const int32_t error = callVAV(*pVAVRef_);
    TRACE_MESSAGE(kMessages, where, "Called pVAVRef_->CallVAV; vav=[%s]",
                  narrowName(*vav_).c_str());

    if (error != bridge::errors::kNone && !interrupted_) {
        TRACE_ERROR(runtimeTraceLogger, where, "CallVAV failed; vav=[%s]",
                    narrowName(*vav_).c_str());
        status.setCode(codes::kVAVCallFailed);
    }
}

}  // namespace ws::runtime
