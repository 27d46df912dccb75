/*
 * Opens a registered VAV once to check it, then gives each request a VAVInstance of its own and
 * keeps a single AUXZELInstance for the auxiliary run. RunVAV creates the request's instance;
 * runInstance enters it in runningInstances_, raises the service's run count, runs it and undoes
 * both. HammerStop walks that list from another thread, and mutex_ keeps the entries alive
 * meanwhile. pAUXZELInstance_ has no lock here, so starting it must not overlap with StopAUXZEL or
 * HammerStop.
 */
#include "runtime/vav/VAVInstanceManager.h"

#include <algorithm>

#include "host_bridge/EngineIds.h"
#include "runtime/CatchAll.h"
#include "runtime/vav/AUXZELInstance.h"
#include "runtime/vav/RunCountUpcalls.h"
#include "runtime/vav/VAVInstance.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/ScopeExit.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;
using shared::VAVMode;

namespace {

constexpr const auto& kCalls = tags::kInstanceManagerCalls;
constexpr const auto& kMessages = tags::kInstanceManager;

}  // namespace

VAVInstanceManager::VAVInstanceManager(uint32_t wsHandle, bridge::I_AppRef* app,
                                       shared::VAVInfo* vav, bool prepare, StatusChain& status)
    : wsHandle_(wsHandle),
      app_(app),
      vav_(vav),
      mutex_(ANSIString("VAVInstanceManager mutex: ").append(vav->GetName()).c_str()) {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::VAVInstanceManager");
    if (status.isError()) return;
    const bool isInternal = vav->mode() == VAVMode::Internal;
    const bool isContent = vav->mode() == VAVMode::Content;

    int32_t error = bridge::errors::kNone;
    // Internal and content VAVs open with the internal option, and an internal one is prepared
    // whatever the caller asked. With prepare false, content gives kOpenInternalVAV and false,
    // while internal gives kOpenInternalVAV and true.
    pCacheVAVRef_ = openVAV(*app, *vav, isInternal || isContent ? bridge::kOpenInternalVAV : 0,
                            prepare || isInternal, error);
    if (!pCacheVAVRef_) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "CreateVAVRef%s failed for cached reference; vav=[%s], err=[%d]",
                    vav->path().empty() ? "ByName" : "", narrowName(*vav).c_str(), error);
        status.setCode(codes::kCannotOpenVAV);
    } else if (isContent) {
        TRACE_MESSAGE(kMessages, trace.where(), "Created content VAVRef; vav=[%s]",
                      narrowName(*vav).c_str());
    } else {
        validateChecksum(trace.where(), status);
        if (vav->autoLoad()) {
            TRACE_MESSAGE(kMessages, trace.where(), "Created pCacheVAVRef_; vav=[%s]",
                          narrowName(*vav).c_str());
        } else {
            // Without autoLoad the reference has done its work once the checksum is compared;
            // requests open their own in any case.
            pCacheVAVRef_.reset();
        }
    }
}

VAVInstanceManager::~VAVInstanceManager() {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::~VAVInstanceManager");
    if (pCacheVAVRef_) {
        pCacheVAVRef_.reset();
        TRACE_MESSAGE(kMessages, trace.where(), "Released pCacheVAVRef_; vav=[%s]",
                      narrowName(*vav_).c_str());
    }
    pAUXZELInstance_.reset();
}

// A checksum that cannot be read counts as 0.
void VAVInstanceManager::validateChecksum(const char* where, StatusChain& status) {
    int32_t checksum = 0;
    pCacheVAVRef_->GetProperty(bridge::kVAVChecksumAttr, &checksum, nullptr);
    const bool validated = checksum == vav_->checksum();
    TRACE_MESSAGE(tags::kInstance, where,
                  "VAV CPTM Checksum: vav=[%s], Calculated=[%d], Stored=[%d], Validated=[%s]",
                  narrowName(*vav_).c_str(), checksum, vav_->checksum(),
                  validated ? "true" : "false");
    if (validated) return;
    status.setCode(codes::kChecksumMismatch);
    TRACE_ERROR(runtimeTraceLogger, where, "Checksum validation failed; vav=[%s]",
                narrowName(*vav_).c_str());
}

void VAVInstanceManager::RunVAV(shared::VAVInfo& requestVav, uint32_t requestId,
                                StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::RunVAV");
    if (status.isError()) return;
    catchAllButCancellation(
        [&] {
            auto instance = tryCreate<VAVInstance>(wsHandle_, app_, &requestVav, requestId, status);
            if (instance == nullptr) {
                TRACE_ERROR(runtimeTraceLogger, trace.where(), "new\tfailed,\tpNewVAVInstance");
                status.setCode(codes::kOutOfMemory);
            }
            // The status covers both failures: no memory for the instance, and an instance whose
            // constructor could not open the VAV. Neither gets into the list, so HammerStop meets
            // no instance without a reference.
            if (status.isNotError()) runInstance(std::move(instance), status);
        },
        [&] {
            TRACE_ERROR(runtimeTraceLogger, trace.where(), "Exception caught during run; vav=[%s]",
                        narrowName(requestVav).c_str());
            status.setCode(codes::kUnexpectedException);
        });
}

void VAVInstanceManager::runInstance(std::unique_ptr<VAVInstance> instance, StatusChain& status) {
    bool counted = false;
    // Set up before the list is touched, so that the clean-up also runs when push_back or the run
    // itself throws.
    const ox::zud::ScopeExit finish([&] {
        {
            // The instance must leave the list before it is destroyed, because HammerStop calls
            // through these pointers while it holds the same mutex.
            const ScopedLock lock(mutex_);
            // The instance is missing here if push_back threw. Otherwise the last entry takes its
            // place: removing A from A, B, C leaves C, B.
            const auto found =
                std::find(runningInstances_.begin(), runningInstances_.end(), instance.get());
            if (found != runningInstances_.end()) {
                *found = runningInstances_.back();
                runningInstances_.pop_back();
            }
        }
        instance.reset();  // first, so that an idle service has no reference open
        if (counted) upcalls::lowerRunCount(wsHandle_);
    });
    {
        const ScopedLock lock(mutex_);
        runningInstances_.push_back(instance.get());
        upcalls::raiseRunCount(wsHandle_, status);
        // Only a raise that succeeded is lowered again. After a failed one the RunVAV below
        // returns at once, since the status is in error.
        counted = status.isNotError();
    }
    instance->RunVAV(status);
}

void VAVInstanceManager::RunAUXZEL(shared::VAVInfo& vav, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::RunAUXZEL");
    if (status.isError()) return;

    // The first start makes the instance and later ones reuse it. One whose constructor failed is
    // dropped, so that the next start tries afresh.
    if (pAUXZELInstance_ == nullptr) {
        // Other VAVs may have started already, so this must fail in a way that stops them again.
        try {
            pAUXZELInstance_ = std::make_unique<AUXZELInstance>(wsHandle_, app_, &vav, status);
        } catch (const std::bad_alloc&) {
            TRACE_ERROR(runtimeTraceLogger, trace.where(), "new\tfailed,\tpAUXZELInstance_");
            errno = ENOMEM;
            status.setCode(codes::kOutOfMemory);
        }
        if (status.isError()) return pAUXZELInstance_.reset();
    }
    pAUXZELInstance_->StartVAV(status);
}

void VAVInstanceManager::StopAUXZEL(shared::VAVInfo& /*vav*/, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::StopAUXZEL");
    if (pAUXZELInstance_ != nullptr) pAUXZELInstance_->StopVAV(status);
}

bool VAVInstanceManager::HammerStop(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "VAVInstanceManager::HammerStop");
    // True tells the caller not to call again, since with a status in error no request would be
    // aborted.
    if (status.isError()) return true;

    if (vav_->mode() == VAVMode::WS || vav_->mode() == VAVMode::Internal) {
        const ScopedLock lock(mutex_);
        for (VAVInstance* instance : runningInstances_) instance->AbortVAV(status);
    }
    // The answer concerns the auxiliary run alone; aborted requests may still be on their way out.
    return pAUXZELInstance_ == nullptr || pAUXZELInstance_->AbortVAV(status);
}

}  // namespace ws::runtime
