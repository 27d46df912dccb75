#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/vav/VAVReferences.h"
#include "zud/Noncopyable.h"

namespace ws::runtime {

/// One run of a VAV for one request, through a reference of its own. It belongs to the request's
/// thread; only AbortVAV may come from another.
class VAVInstance : private ox::zud::Noncopyable {
public:
    /// `app` and `requestVav` must outlive the instance. Fails with kCannotOpenVAV.
    VAVInstance(uint32_t wsHandle, bridge::I_AppRef* app, shared::VAVInfo* requestVav,
                uint32_t requestId, StatusChain& status);
    ~VAVInstance();

    /// Checks the connector pane, fills the inputs, calls the VAV, and copies the outputs into the
    /// description. A call that fails or is aborted gives kVAVCallFailed.
    void RunVAV(StatusChain& status);

    /// Ends the call, or prevents it if the run has not got that far. Does not wait, and can miss a
    /// call that is just beginning: see abortCall.
    void AbortVAV(StatusChain& status) noexcept;

private:
    void validateChecksum(const char* where, StatusChain& status);
    void copyOutputs(const char* where, StatusChain& status);

    const uint32_t wsHandle_;
    bridge::I_AppRef* const app_;
    shared::VAVInfo* const vav_;
    const uint32_t requestId_;
    VAVRefPtr pVAVRef_;
    std::atomic<bool> aborted_ = false;
};

}  // namespace ws::runtime
