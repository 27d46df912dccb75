#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "runtime/UseGate.h"
#include "runtime/WebService.h"
#include "zud/osdep/Mutex.h"

namespace ws::runtime {

/// A service that will not be freed while this object lives, or nothing.
class [[nodiscard]] ServiceLease {
public:
    ServiceLease() = default;
    /// Empty when the gate is closed.
    ServiceLease(WebService& service, UseGate& gate) noexcept
        : service_(gate.tryEnter() ? &service : nullptr), gate_(&gate) {}
    ServiceLease(ServiceLease&& other) noexcept
        : service_(std::exchange(other.service_, nullptr)), gate_(other.gate_) {}
    ServiceLease& operator=(ServiceLease other) noexcept {
        std::swap(service_, other.service_);
        std::swap(gate_, other.gate_);
        return *this;
    }
    ~ServiceLease() {
        if (service_ != nullptr) gate_->leave();
    }

    explicit operator bool() const noexcept { return service_ != nullptr; }
    WebService* operator->() const noexcept { return service_; }
    WebService& operator*() const noexcept { return *service_; }

private:
    WebService* service_ = nullptr;
    UseGate* gate_ = nullptr;
};

/// Owns the loaded services and lends them out, by handle and by name. Thread-safe.
///
/// Whatever can begin a run, which is a request, a start or a resume, is *admitted* to its service.
/// All else only *finds* it. A run finds its own service again and again: to move the count of
/// runs, to reach the engine, to run an instantiation VAV. So a service goes in three steps:
///
///  1. close() ends admission, and the deleter waits for what was admitted. No run can begin after
///     that, except inside an auxiliary one.
///  2. The deleter ends the auxiliary runs. All this while the service can still be found, so its
///     runs finish as usual and a hard stop can hurry them.
///  3. remove() takes it out of the maps, waits for whoever had found it, and frees it.
class ServiceRegistry {
public:
    struct Entry {
        std::unique_ptr<WebService> service;
        UseGate admitted;
        UseGate found;
    };

    bool isTaken(uint32_t handle, const String& name) const;

    /// Its handle and its name must be free. An exception leaves the registry as it was.
    void add(std::unique_ptr<WebService> service);

    ServiceLease admit(uint32_t handle) const noexcept { return lease(handle, &Entry::admitted); }
    ServiceLease find(uint32_t handle) const noexcept { return lease(handle, &Entry::found); }
    ServiceLease find(const String& name) const;

    /// Gives the entry to exactly one caller, who must go on to remove it. Null for all others.
    Entry* close(uint32_t handle) noexcept;
    /// The caller must hold no lease on the service.
    void remove(Entry& entry) noexcept;

    /// Without limit, until no service is in the maps.
    void waitUntilEmpty() noexcept { empty_.waitInfinite(); }

    /// In ascending order, with no lock held during a visit. Services may come and go meanwhile.
    template <class Visitor>
    void forEachHandle(Visitor visit) const {
        for (auto handle = handleAfter({}); handle; handle = handleAfter(handle)) visit(*handle);
    }

    template <class Visitor>
    void forEachService(Visitor visit) const {
        forEachHandle([&](uint32_t handle) {
            if (const ServiceLease service = find(handle)) visit(*service);
        });
    }

private:
    ServiceLease lease(uint32_t handle, UseGate Entry::*gate) const noexcept;
    std::optional<uint32_t> handleAfter(std::optional<uint32_t> previous) const noexcept;

    // Guards both maps. It is never held across a wait, a run or a call into the engine.
    mutable ox::zud::osdep::Mutex mutex_;
    std::map<String, Entry*> byName_;
    std::map<uint32_t, std::unique_ptr<Entry>> byHandle_;
    /// Set exactly while the maps are empty.
    ox::zud::osdep::Event empty_{/*manualReset=*/true, /*initiallySignalled=*/true};
};

}  // namespace ws::runtime
