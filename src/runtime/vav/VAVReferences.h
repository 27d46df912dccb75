#pragma once

#include <cstdint>

#include "host_bridge/I_AppRef.h"
#include "host_bridge/I_VAVRef.h"
#include "host_bridge/RefPtr.h"
#include "service_model/LocaleText.h"
#include "service_model/VAVInfo.h"

// What instance managers, request runs and auxiliary runs all do with a VAV reference.

namespace ws::runtime {

using VAVRefPtr = bridge::RefPtr<bridge::I_VAVRef>;

/// By its path, or by its name when it has none. Null with the engine's code in `error`.
VAVRefPtr openVAV(bridge::I_AppRef& app, const shared::VAVInfo& vav, uint32_t options, bool prepare,
                  int32_t& error);

/// Returns when the VAV has finished or was aborted, with the engine's code.
int32_t callVAV(bridge::I_VAVRef& reference);

/// Has the engine end the call that is running through this reference on another thread.
///
/// The engine ignores an abort when no call is running, and nothing tells when a call has really
/// begun. Whoever depends on the abort repeats it until the run is over.
void abortCall(bridge::I_VAVRef& reference) noexcept;

inline constexpr uint32_t kAbortRetryMilliseconds = 50;

inline ANSIString narrowName(const shared::VAVInfo& vav) {
    return shared::narrow(vav.GetName());
}

}  // namespace ws::runtime
