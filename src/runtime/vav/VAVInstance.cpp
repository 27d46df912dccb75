/*
 * Runs one VAV for one request through a reference that the constructor opens and the destructor
 * releases. RunVAV compares the checksum, fills the input terminals, calls the engine and copies
 * the output terminals back, with the status carrying a failure from step to step. AbortVAV comes
 * from another thread and meets the run through the aborted_ flag and the engine reference.
 * Neither method tests the reference for null, so after a failed constructor they must not be
 * called with a clean status.
 */
#include "runtime/vav/VAVInstance.h"

#include "host_bridge/EngineIds.h"
#include "host_bridge/KZUtils.h"
#include "runtime/CatchAll.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"

namespace ws::runtime {

namespace KZUtils = bridge::KZUtils;

namespace {

constexpr const auto& kCalls = tags::kInstanceCalls;
constexpr const auto& kMessages = tags::kInstance;

}  // namespace

VAVInstance::VAVInstance(uint32_t wsHandle, bridge::I_AppRef* app, shared::VAVInfo* requestVav,
                         uint32_t requestId, StatusChain& status)
    : wsHandle_(wsHandle), app_(app), vav_(requestVav), requestId_(requestId) {
    const FunctionTraceGuard trace(kCalls, "VAVInstance::VAVInstance");
    if (status.isError()) return;

    const bool isInternal = vav_->mode() == shared::VAVMode::Internal;
    int32_t error = bridge::errors::kNone;
    // Requests always prepare the VAV, whereas the manager prepares its cached reference only when
    // asked to or when the VAV is internal.
    pVAVRef_ =
        openVAV(*app, *vav_, isInternal ? bridge::kOpenInternalVAV : 0, /*prepare=*/true, error);
    if (pVAVRef_) {
        TRACE_MESSAGE(kMessages, trace.where(), "Created pVAVRef_; vav=[%s]",
                      narrowName(*vav_).c_str());
    } else {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Attempt to create pVAVRef_ failed; vav=[%s] path=[%s] err=[%d]",
                    narrowName(*vav_).c_str(), ANSIString(vav_->path()).c_str(), error);
        status.setCode(codes::kCannotOpenVAV);
    }
}

VAVInstance::~VAVInstance() {
    const FunctionTraceGuard trace(kCalls, "VAVInstance::~VAVInstance");
    // A constructor that failed, or was given a status in error, leaves the reference null, and
    // then there is nothing to release.
    if (!pVAVRef_) return;
    pVAVRef_.reset();
    TRACE_MESSAGE(kMessages, trace.where(), "Released pVAVRef_; vav=[%s]",
                  narrowName(*vav_).c_str());
}

void VAVInstance::RunVAV(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVInstance::RunVAV");
    if (status.isError()) return;
    TRACE_MESSAGE(kMessages, trace.where(),
                  "===================== RunVAV::%s =====================\n",
                  narrowName(*vav_).c_str());
    TRACE_MESSAGE(kMessages, trace.where(),
                  "----------------- Input Terminals --------------------\n");

    validateChecksum(trace.where(), status);
    KZUtils::PopulateInputTerminals(*vav_, app_, pVAVRef_.get(), wsHandle_, status, requestId_);
    // One test serves both steps, so a wrong checksum or a bad input ends the run before the
    // engine is called.
    if (status.isError()) return;

    // An abort that came before this point skips the call altogether and is reported like a call
    // that failed.
    if (aborted_ || callVAV(*pVAVRef_) != bridge::errors::kNone) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(), "CallVAV failed; vav=[%s]",
                    narrowName(*vav_).c_str());
        status.setCode(codes::kVAVCallFailed);
        return;
    }
    TRACE_MESSAGE(kMessages, trace.where(), "CallVAV\tsucceeded; vav=[%s]",
                  narrowName(*vav_).c_str());
    copyOutputs(trace.where(), status);
}

// The VAV's file may have changed since the service was loaded.
void VAVInstance::validateChecksum(const char* where, StatusChain& status) {
    int32_t checksum = 0;
    if (pVAVRef_->GetProperty(bridge::kVAVChecksumAttr, &checksum, nullptr) !=
        bridge::results::kOk) {
        TRACE_ERROR(runtimeTraceLogger, where, "Obtaining checksum from VAV failed; vav=[%s]",
                    narrowName(*vav_).c_str());
        status.setCode(codes::kChecksumMismatch);
    } else if (checksum != vav_->checksum()) {
        TRACE_ERROR(runtimeTraceLogger, where, "Checksum validation failed; vav [%s]",
                    narrowName(*vav_).c_str());
        status.setCode(codes::kChecksumMismatch);
    } else {
        // The two values are equal on this branch, so the one variable serves for both.
        TRACE_MESSAGE(kMessages, where,
                      "VAV CPTM Checksum: Calculated=[%d], Stored=[%d],Validated=[%s]", checksum,
                      checksum, "true");
    }
}

void VAVInstance::copyOutputs(const char* where, StatusChain& status) {
    TRACE_MESSAGE(kMessages, where, "----------------- Output Terminals -------------------\n");
    // The values go into the terminals of the request's description. An exception on the way
    // becomes kUnexpectedException, while a cancellation of the thread passes through.
    catchAllButCancellation(
        [&] {
            for (shared::TerminalParam* terminal : vav_->terminals()) {
                if (!terminal->isOutput()) continue;
                KZUtils::CopyParamDataFromTerminal(terminal->parameter(), app_, pVAVRef_.get(),
                                                   terminal->connPaneNum(), /*skipClass=*/false,
                                                   status);
                KZUtils::TraceTerminalValue(terminal, status);
            }
        },
        [&] {
            TRACE_ERROR(runtimeTraceLogger, where,
                        "Error retrieving output terminal values; vav=[%s]",
                        narrowName(*vav_).c_str());
            status.setCode(codes::kUnexpectedException);
        });
}

void VAVInstance::AbortVAV(StatusChain& status) noexcept {
    const FunctionTraceGuard trace(kCalls, "VAVInstance::AbortVAV");
    if (status.isError()) return;
    // The flag goes up before the engine is told. The engine ignores an abort while no call is
    // running, so in the reverse order a run could lose the abort, still find the flag down and
    // start its call.
    aborted_ = true;
    abortCall(*pVAVRef_);
}

}  // namespace ws::runtime
