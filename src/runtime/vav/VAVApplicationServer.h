#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "service_model/Foundation.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/Mutex.h"

namespace ws::bridge {
class I_AppRef;
}
namespace ws::shared {
class VAVInfo;
}

namespace ws::runtime {

class VAVApplication;

/// The engine contexts of the VAV services, by service handle. A handle that has none gives
/// kUnknownService.
///
/// Services may be registered and unregistered while others run. For any one service, though, the
/// owner must see to it that registering and unregistering overlap with nothing else.
class VAVApplicationServer : private ox::zud::Noncopyable {
public:
    explicit VAVApplicationServer(StatusChain& status);
    ~VAVApplicationServer();

    /// Opens a context as the constructor of VAVApplication describes. `name` must outlive the
    /// registration. An error or an exception leaves the service unregistered.
    ///
    /// The first service with a context on a run-time also brings a placeholder under handle 0,
    /// which keeps that engine loaded for as long as the server lives.
    void RegisterService(const String& name, uint32_t wsHandle, const char* kzVersion,
                         bool useDevContext, bool debugServer, const char* contextName,
                         uint32_t contextId, StatusChain& status);
    void RegisterService(const String& name, uint32_t wsHandle, const char* kzVersion,
                         bool useDevContext, bool debugServer, StatusChain& status);

    /// In a context that no other service, and no other load of this one, shares.
    void RegisterServiceWithNewContext(const String& name, uint32_t wsHandle, const char* kzVersion,
                                       bool debugServer, StatusChain& status);
    void UnregisterService(uint32_t wsHandle, StatusChain& status);

    /// `vav` must outlive the registration.
    void RegisterVAV(uint32_t wsHandle, shared::VAVInfo& vav, bool prepare, StatusChain& status);
    /// Does nothing for a description that was never registered.
    void UnregisterVAV(uint32_t wsHandle, shared::VAVInfo& vav, StatusChain& status);

    // See VAVApplication.
    void RunVAV(uint32_t wsHandle, shared::VAVInfo& vav, uint32_t requestId, StatusChain& status);
    void RunAUXZEL(uint32_t wsHandle, shared::VAVInfo& vav, StatusChain& status);
    void StopAUXZEL(uint32_t wsHandle, shared::VAVInfo& vav, StatusChain& status);
    /// Never changes the status, not even for an unknown handle.
    void HammerStop(uint32_t wsHandle, StatusChain& status);

    /// Lent until the service is unregistered.
    bridge::I_AppRef* GetAppRef(uint32_t wsHandle, StatusChain& status);

    /// Whether a context on a run-time was ever asked for, with or without success.
    bool isRuntimeContextCreated() const;

private:
    VAVApplication* find(uint32_t wsHandle) const;
    /// `format` is the error line for an unknown handle, and takes the VAV's path and the handle.
    VAVApplication* require(uint32_t wsHandle, const shared::VAVInfo& vav, const char* where,
                            const char* format, StatusChain& status) const;
    void registerPlaceholder(const char* kzVersion) noexcept;

    // Changed under both mutexes, and read under either.
    std::map<uint32_t, std::unique_ptr<VAVApplication>> applications_;

    /// Held for all of a registration or unregistration, engine calls included. Runs never take it.
    mutable ox::zud::osdep::NamedMutex mutex_{"VAVApplicationServer mutex"};
    bool runtimeContextCreated_ = false;  // guarded by mutex_

    /// Held for one operation on the map, and nothing else.
    mutable ox::zud::osdep::Mutex lookupMutex_;
};

}  // namespace ws::runtime
