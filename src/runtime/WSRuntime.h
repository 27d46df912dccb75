#pragma once

#include "runtime/ServiceManager.h"
#include "service_model/Foundation.h"

// Where a web server begins and ends. Both functions are thread-safe, and a process may start and
// release the runtime any number of times.

namespace ws::runtime {

/// Starts the runtime if need be and returns the process's one service manager, or null with an
/// error in the status.
///
/// Each call that succeeds needs a ReleaseWSRuntime. A failed one holds on to nothing, but is
/// counted too and so needs its release, unless it threw, was given a status that already held an
/// error, or had no memory for the logger or the manager.
WSRUNTIME_API ServiceManager* InitWSRuntime(StatusChain& status);

/// The last release shuts every service down and deletes it, and then the manager. That can take
/// the whole shutdown budget, and 7 seconds more if a service ever had a private engine context.
///
/// Requests and deletions under way are waited for, and requests can use the request functions to
/// their end. A request that comes while the release is under way is turned away with
/// kUnknownService. No other call on the manager may be under way, and no new one be made, nor
/// any request once the release has returned. An exception from a C service's Finalize is only
/// traced. A release too many does nothing.
WSRUNTIME_API void ReleaseWSRuntime();

}  // namespace ws::runtime
