#pragma once

#include "service_model/Foundation.h"
#include "service_model/Options.h"

namespace ws::shared {

/// Starts the service model: the first call makes the "dovivu" logger and reads the settings, later
/// ones only count. Without memory it fails with kModelUnavailable, leaves nothing behind and does
/// not count. Thread-safe.
void InitWSShared(StatusChain& status);

/// Undoes one InitWSShared, if any is left to undo. Thread-safe.
void ReleaseWSShared() noexcept;

/// The settings, which last until the final release; kModelUnavailable when there are none.
Options* GetOptions(StatusChain& status);

}  // namespace ws::shared
