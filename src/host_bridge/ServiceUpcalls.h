#pragma once

#include <cstdint>
#include <memory>

#include "service_model/Foundation.h"

namespace ws::shared {
class VAVInfo;
}

namespace ws::bridge {

class I_AppRef;

/// What marshalling needs of the service manager, which lies above it and defines these functions.
/// A service can be deleted at any time, so each call names it by its handle and keeps it alive
/// only for its own length. A handle without a service sets kUnknownService.
namespace upcalls {

/// The service's application reference with one count for the caller to release, or null.
I_AppRef* acquireAppRef(uint32_t serviceHandle, StatusChain& status);

/// A new copy of the service's VAV of that name, as WebServiceInfo::FindVAV gives it. Null only
/// with an error in the status.
std::unique_ptr<shared::VAVInfo> findVAV(uint32_t serviceHandle, const String& name,
                                         StatusChain& status);

/// Runs a VAV of the service on this thread, inside a run that is under way: that of the request,
/// or an auxiliary one when the request id is 0.
void runVAV(uint32_t serviceHandle, shared::VAVInfo& vav, uint32_t requestId, StatusChain& status);

}  // namespace upcalls
}  // namespace ws::bridge
