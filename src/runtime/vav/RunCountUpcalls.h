#pragma once

#include <cstdint>

#include "service_model/Foundation.h"

/// What a run needs of the service manager, which lies above it and defines these functions: to be
/// counted among the running VAVs of its service, so that a shutdown waits for it.
namespace ws::runtime::upcalls {

/// Unless the status then holds an error, the caller owes a lowerRunCount.
void raiseRunCount(uint32_t serviceHandle, StatusChain& status) noexcept;

void lowerRunCount(uint32_t serviceHandle) noexcept;

}  // namespace ws::runtime::upcalls
