#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "host_bridge/I_AppRef.h"
#include "host_bridge/RefPtr.h"
#include "service_model/Foundation.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/Mutex.h"

namespace ws::shared {
class VAVInfo;
}

namespace ws::runtime {

class VAVInstanceManager;

/// The engine context of one VAV service, and an instance manager for each of its VAVs, found by
/// name in any letter case. A name that has none gives kUnknownVAV.
///
/// VAVs are registered before the service can be reached and unregistered after it no longer can,
/// so everything else reads the map without a lock.
class VAVApplication : private ox::zud::Noncopyable {
public:
    /// With `useDevContext`, opens a context in the engine of the host process, or attaches to the
    /// one that a `contextId` other than 0 names. Otherwise loads exactly the engine of
    /// `kzVersion`, where null is the empty text. A new context is made only if there is a
    /// `contextName`; it runs unattended, and with the debug server if that is asked for.
    ///
    /// `name` must outlive the application. Fails with kCannotCreateContext.
    VAVApplication(const String* name, uint32_t wsHandle, const char* kzVersion, bool useDevContext,
                   bool debugServer, const char* contextName, uint32_t contextId,
                   StatusChain& status);
    ~VAVApplication();

    /// Of two VAVs with one name, both are checked and the first one's manager serves both.
    void RegisterVAV(shared::VAVInfo& vav, bool prepare, StatusChain& status);
    void UnregisterVAV(shared::VAVInfo& vav, StatusChain& status);

    // See VAVInstanceManager.
    void RunVAV(shared::VAVInfo& vav, uint32_t requestId, StatusChain& status);
    void RunAUXZEL(shared::VAVInfo& vav, StatusChain& status);
    void StopAUXZEL(shared::VAVInfo& vav, StatusChain& status);

    /// Aborts every run. On return the auxiliary ones are over; those of requests may not be.
    void HammerStop(StatusChain& status);

    /// Cuts a version text down to its major and minor number: "17.0.1f2" becomes "17.0".
    static void StripKZVersion(char* text, StatusChain& status);

    const String& name() const { return *name_; }
    bridge::I_AppRef* appRef() const { return pAppRef_.get(); }
    /// Whether the constructor asked for a run-time, with or without success.
    bool isRuntimeContextCreated() const { return runtimeContextCreated_; }

private:
    // Each leaves pAppRef_ null when it fails.
    void openDevContext(const char* contextName, const char* where);
    void attachToDevContext(uint32_t contextId, const char* where);
    void openRuntimeContext(const char* kzVersion, const char* contextName, const char* where);

    void configureContext(bool debugServer, const char* where);

    /// `format` is the error line for an unknown name, and takes that name.
    VAVInstanceManager* require(const shared::VAVInfo& vav, const char* where, const char* format,
                                StatusChain& status) const;

    const String* name_;
    const uint32_t wsHandle_;
    bridge::RefPtr<bridge::I_AppRef> pAppRef_;
    bool runtimeContextCreated_ = false;
    bool attachedToExistingContext_ = false;  // then the refnum is this object's to close
    std::map<String, std::unique_ptr<VAVInstanceManager>> instanceManagers_;
    ox::zud::osdep::NamedMutex mutex_;  // held while the map changes
};

}  // namespace ws::runtime
