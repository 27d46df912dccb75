#include "runtime/ServiceRegistry.h"

#include "zud/ScopeExit.h"

namespace ws::runtime {

using ox::zud::osdep::ScopedLock;

bool ServiceRegistry::isTaken(uint32_t handle, const String& name) const {
    const ScopedLock lock(mutex_);
    return byHandle_.contains(handle) || byName_.contains(name);
}

void ServiceRegistry::add(std::unique_ptr<WebService> service) {
    const uint32_t handle = service->getServiceHandle();
    const String& name = service->getServiceName();
    auto entry = std::make_unique<Entry>();
    entry->service = std::move(service);

    const ScopedLock lock(mutex_);
    const auto named = byName_.emplace(name, entry.get()).first;
    ox::zud::ScopeExit undo([&] { byName_.erase(named); });
    byHandle_[handle] = std::move(entry);
    undo.dismiss();
    empty_.reset();
}

ServiceLease ServiceRegistry::lease(uint32_t handle, UseGate Entry::*gate) const noexcept {
    const ScopedLock lock(mutex_);
    const auto found = byHandle_.find(handle);
    if (found == byHandle_.end()) return {};
    Entry& entry = *found->second;
    return {*entry.service, entry.*gate};
}

ServiceLease ServiceRegistry::find(const String& name) const {
    const ScopedLock lock(mutex_);
    const auto found = byName_.find(name);
    if (found == byName_.end()) return {};
    return {*found->second->service, found->second->found};
}

ServiceRegistry::Entry* ServiceRegistry::close(uint32_t handle) noexcept {
    const ScopedLock lock(mutex_);
    const auto found = byHandle_.find(handle);
    if (found == byHandle_.end() || !found->second->admitted.close()) return nullptr;
    return found->second.get();
}

void ServiceRegistry::remove(Entry& entry) noexcept {
    const uint32_t handle = entry.service->getServiceHandle();
    decltype(byHandle_)::node_type owner;
    {
        const ScopedLock lock(mutex_);
        // Not by its name: the order of names depends on the locale, which may have changed.
        std::erase_if(byName_, [&](const auto& named) { return named.second == &entry; });
        owner = byHandle_.extract(handle);
        if (byHandle_.empty()) empty_.set();
    }
    entry.found.close();
    entry.found.waitUntilEmpty(ox::zud::osdep::Event::kInfinite);
}

std::optional<uint32_t> ServiceRegistry::handleAfter(
    std::optional<uint32_t> previous) const noexcept {
    const ScopedLock lock(mutex_);
    const auto next = previous ? byHandle_.upper_bound(*previous) : byHandle_.begin();
    if (next == byHandle_.end()) return std::nullopt;
    return next->first;
}

}  // namespace ws::runtime
