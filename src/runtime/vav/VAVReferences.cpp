/*
 * Wraps the engine's calls for opening, running and aborting a VAV, and hands back the engine's
 * own error codes rather than setting a status.
 */
#include "runtime/vav/VAVReferences.h"

#include "host_bridge/EngineIds.h"
#include "host_bridge/KZCIntFunctions.h"
#include "service_model/LocaleText.h"

namespace ws::runtime {

VAVRefPtr openVAV(bridge::I_AppRef& app, const shared::VAVInfo& vav, uint32_t options, bool prepare,
                  int32_t& error) {
    VAVRefPtr reference;
    if (vav.path().empty()) {
        // The narrowed name is a temporary that lives until this call returns, so the pointer is
        // good for the length of the call.
        app.CreateVAVRefByName(narrowName(vav).c_str(), nullptr, options, prepare, reference.out(),
                               &error);
    } else {
        app.CreateVAVRef(shared::narrow(vav.path()).c_str(), nullptr, options, prepare,
                         reference.out(), &error);
    }
    return reference;
}

int32_t callVAV(bridge::I_VAVRef& reference) {
    int32_t error = bridge::errors::kNone;
    reference.CallVAV(&error, 0, 0, /*skipPreCall=*/false);
    return error;
}

// Goes past the reference, whose error buffer the running call is using.
void abortCall(bridge::I_VAVRef& reference) noexcept {
    bridge::Refnum refnum = 0;
    reference.GetRefnum(&refnum);
    // The refnum tells the function table which VAV is meant.
    bridge::KZCIntFunctions(reference.GetCIntFuncTable())
        .InvokeVAVMethod(refnum, bridge::kVAVAbortMethod, 0, nullptr, nullptr);
}

}  // namespace ws::runtime
