#pragma once

#include "runtime/ServiceManager.h"
#include "zud/osdep/ReadWriteLock.h"

// How the rest of the library reaches the process's service manager.
//
// The last release first turns new requests away, ends every run, deletes every service and waits
// for every request still inside the manager, with the runtime still initialised. Then it takes the
// state lock for writing to mark the runtime as down, and only after that deletes the manager. So
// code inside a run needs no guard, and all other code, which a service may call from any thread at
// any time, needs a ManagerAccess.

namespace ws::runtime {

/// For code inside a run of a service, or under a ManagerAccess. Owned by InitWSRuntime and
/// ReleaseWSRuntime.
extern ServiceManager* runtimeServiceManager;

/// The service manager, kept alive for as long as this object lives, or nothing when the runtime is
/// down:
///
///     const ManagerAccess manager;
///     if (!manager) return codes::kUnknownService;
///     manager->GetServiceAttribute(handle, name, buffer, size, status);
///
/// It holds the state lock for reading, so a thread must not have two at once, nor call the two
/// functions below, a service or a request handler while it has one.
class [[nodiscard]] ManagerAccess {
public:
    ManagerAccess() noexcept;

    explicit operator bool() const noexcept { return manager_ != nullptr; }
    ServiceManager* operator->() const noexcept { return manager_; }

private:
    ox::zud::osdep::ScopedReadLock lock_;
    ServiceManager* manager_;
};

/// The answer may be stale at once: to use the manager, test a ManagerAccess instead.
bool IsRuntimeInitialized() noexcept;

/// The handler of a request that is running. Null with kNoRequestHandler when there is none or the
/// runtime is down. No lock is held on return.
IRequestAPIHandler* GetRequestAPIHandlerChecked(unsigned long requestId, StatusChain& status);

}  // namespace ws::runtime
