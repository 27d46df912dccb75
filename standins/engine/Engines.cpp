#include "engine/Engines.h"

#include <sys/mman.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "engine/Control.h"
#include "engine/Internals.h"

namespace kzengine {
namespace {

struct Slot {
    CInterfaceFunctionTable* table = nullptr;  // of the engine loaded here, if one is
    std::atomic<Engine*> engine = nullptr;     // the latest to load here; kept after its unload
    bool loaded = false;
    Refnum next = 0;
};

/// Hands out tables at addresses that never come back, so that no engine's table takes the place
/// of an unloaded one, whose entries answer every call as a misuse. The tables lie in pages of
/// their own, apart from the allocator, whose blocks a test may count.
class Tables {
public:
    /// Zeroed; null when there is no memory.
    CInterfaceFunctionTable* take() {
        if (left_ == 0) {
            void* pages = mmap(nullptr, kPagesSize, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED) return nullptr;
            next_ = static_cast<CInterfaceFunctionTable*>(pages);
            left_ = kPagesSize / sizeof(CInterfaceFunctionTable);
        }
        --left_;
        return next_++;
    }

private:
    static constexpr size_t kPagesSize = size_t{64} * 1024;

    CInterfaceFunctionTable* next_ = nullptr;
    size_t left_ = 0;
};

struct Engines {
    std::mutex mutex;  // guards all but the engines' own state
    std::list<Engine> all;
    std::array<Slot, kEngineSlots> slots;
    Tables tables;
    int32_t version = kLatestTableVersion;
};

/// The slot of the engine loaded in the table, or null.
Slot* slotOf(Engines& all, const CInterfaceFunctionTable* table) {
    for (Slot& slot : all.slots) {
        if (slot.loaded && slot.table == table) return &slot;
    }
    return nullptr;
}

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
    const Slot* slot = slotOf(all, table);
    return slot == nullptr ? nullptr : slot->engine.load();
}

const CInterfaceFunctionTable* loadEngine() {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    for (size_t i = 0; i < kEngineSlots; ++i) {
        Slot& slot = all.slots[i];
        if (slot.loaded) continue;
        CInterfaceFunctionTable* const fresh = all.tables.take();
        if (fresh == nullptr) return nullptr;
        CInterfaceFunctionTable& table = *fresh;
        fillTable(i, table);
        table.words[0] = static_cast<Word>(all.version);
        const Refnum first = static_cast<Refnum>(i + 1) * kSlotMark + slot.next;
        Engine* const previous = slot.engine.exchange(&all.all.emplace_back(table, first));
        slot.table = &table;
        slot.loaded = true;
        // Nothing calls the engine that was loaded here before, and only a leak keeps it.
        all.all.remove_if(
            [&](Engine& engine) { return &engine == previous && engine.registry.isEmpty(); });
        return &table;
    }
    reportMisuse("more engines were loaded than the stand-in has room for");
    return nullptr;
}

void unloadEngine(const CInterfaceFunctionTable* table) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    Slot* const slot = slotOf(all, table);
    if (slot == nullptr) return;
    killTable(*slot->table);
    slot->table = nullptr;
    slot->loaded = false;
    slot->next = slot->engine.load()->registry.unusedRefnum() % kSlotMark;
}

void setTableVersion(int32_t version) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    all.version = version;
    for (Slot& slot : all.slots) {
        if (slot.loaded) slot.table->words[0] = static_cast<Word>(version);
    }
}

void setTableVersion(const CInterfaceFunctionTable* engine, int32_t version) {
    auto& all = engines();
    const std::lock_guard lock(all.mutex);
    Slot* const slot = slotOf(all, engine);
    if (slot == nullptr) throw std::invalid_argument("no engine is loaded in that table");
    slot->table->words[0] = static_cast<Word>(version);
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
