#include "engine/Engines.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <utility>

#include "engine/Control.h"
#include "engine/Internals.h"

namespace kzengine {
namespace {

struct Slot {
    CInterfaceFunctionTable table{};
    std::atomic<Engine*> engine = nullptr;  // the latest to load here; kept after its unload
    bool loaded = false;
    Refnum next = 0;
};

struct Engines {
    std::mutex mutex;  // guards all but the engines' own state
    std::list<Engine> all;
    std::array<Slot, kEngineSlots> slots;
    int32_t version = kLatestTableVersion;
};

Engines& engines() {
    return immortal<Engines>();
}

thread_local Engine* current = nullptr;

}  // namespace

EngineScope::EngineScope(size_t slot)
    : engine_(engines().slots[slot].engine.load()), outer_(std::exchange(current, engine_)) {}

EngineScope::~EngineScope() {
    current = outer_;
}

Engine& currentEngine() {
    return *current;
}

void forEachEngine(const std::function<void(Engine&)>& visit) {
    auto& all = engines();
    std::unique_lock lock(all.mutex);
    for (Engine& engine : all.all) {
        lock.unlock();
        visit(engine);
        lock.lock();
    }
}

Engine* engineOf(const CInterfaceFunctionTable* table) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    for (Slot& slot : all.slots) {
        if (&slot.table == table && slot.loaded) return slot.engine;
    }
    return nullptr;
}

const CInterfaceFunctionTable* loadEngine() {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    for (size_t i = 0; i < kEngineSlots; ++i) {
        Slot& slot = all.slots[i];
        if (slot.loaded) continue;
        fillTable(i, slot.table);
        slot.table.words[0] = static_cast<Word>(all.version);
        const Refnum first = static_cast<Refnum>(i + 1) * kSlotMark + slot.next;
        Engine* const previous = slot.engine.exchange(&all.all.emplace_back(slot.table, first));
        slot.loaded = true;
        // Nothing calls the engine that was loaded here before, and only a leak keeps it.
        all.all.remove_if(
            [&](Engine& engine) { return &engine == previous && engine.registry.isEmpty(); });
        return &slot.table;
    }
    reportMisuse("more engines were loaded than the stand-in has room for");
    return nullptr;
}

void unloadEngine(const CInterfaceFunctionTable* table) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    for (Slot& slot : all.slots) {
        if (&slot.table != table || !slot.loaded) continue;
        slot.loaded = false;
        slot.next = slot.engine.load()->registry.unusedRefnum() % kSlotMark;
    }
}

void setTableVersion(int32_t version) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    all.version = version;
    for (Slot& slot : all.slots) slot.table.words[0] = static_cast<Word>(version);
}

void forgetUnloadedEngines() {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    all.all.remove_if([&](Engine& engine) {
        const bool inSlot = std::any_of(all.slots.begin(), all.slots.end(),
                                        [&](const Slot& slot) { return slot.engine == &engine; });
        return !inSlot && engine.registry.isEmpty();
    });
}

}  // namespace kzengine
