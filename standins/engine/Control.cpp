#include "engine/Control.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "engine/Countdown.h"
#include "engine/Engines.h"
#include "engine/Internals.h"

namespace kzengine {

/// Guarded by the mutex of Traps.
struct Hold::State {
    Site site;
    bool reached = false;
    bool released = false;
};

namespace {

struct Traps {
    std::mutex mutex;
    std::condition_variable holdChanged;
    std::vector<std::pair<Site, int32_t>> failures;  // the latest first
    std::vector<std::shared_ptr<Hold::State>> holds;
};

// Until a test sets a trap, a call takes no lock here.
constinit std::atomic<bool> hasTraps = false;
constinit Countdown failingCall;
constinit std::atomic<int32_t> failingCallCode = 0;
constinit std::atomic<size_t> failingCallEntry = 0;
constinit std::array<std::atomic<size_t>, ws::bridge::CInterfaceFunctionTable::kWordCount> calls{};

// Only the first misuses are kept, so that reporting one needs no memory.
constinit std::array<std::atomic<const char*>, 16> misuseTexts{};
constinit std::atomic<size_t> misuseCount = 0;

int32_t springTraps(size_t entry, uint32_t id) {
    const auto matches = [&](const Site& site) {
        return site.entry == entry && site.id.value_or(id) == id;
    };
    auto& traps = immortal<Traps>();
    std::unique_lock lock(traps.mutex);
    const auto found = std::find_if(traps.holds.begin(), traps.holds.end(), [&](const auto& hold) {
        return !hold->reached && matches(hold->site);
    });
    if (found != traps.holds.end()) {
        const std::shared_ptr<Hold::State> hold = *found;
        hold->reached = true;
        traps.holdChanged.notify_all();
        traps.holdChanged.wait(lock, [&] { return hold->released; });
    }
    for (const auto& [site, code] : traps.failures) {
        if (matches(site)) return code;
    }
    return 0;
}

}  // namespace

int32_t admitCall(size_t entry, uint32_t propertyOrMethod) noexcept {
    calls[entry].fetch_add(1, std::memory_order_relaxed);
    const int32_t code = hasTraps ? springTraps(entry, propertyOrMethod) : 0;
    if (!failingCall.tick()) return code;
    failingCallEntry = entry;
    return failingCallCode;
}

size_t callsOf(size_t entry) {
    return calls.at(entry);
}

size_t totalCalls() {
    size_t total = 0;
    for (const auto& count : calls) total += count;
    return total;
}

void reportMisuse(const char* what) noexcept {
    if (const size_t index = misuseCount++; index < misuseTexts.size()) misuseTexts[index] = what;
}

std::vector<std::string> misuses() {
    std::vector<std::string> texts;
    for (const char* text : misuseTexts) {
        if (text != nullptr) texts.emplace_back(text);
    }
    return texts;
}

void fail(Site site, int32_t code) {
    auto& traps = immortal<Traps>();
    const std::lock_guard lock(traps.mutex);
    traps.failures.emplace(traps.failures.begin(), site, code);
    hasTraps = true;
}

void failNthCall(size_t n, int32_t code) {
    failingCallCode = code;
    failingCall.start(n);
}

bool failurePending() {
    return failingCall.isRunning();
}

size_t failedEntry() {
    return failingCallEntry;
}

void reset() {
    forgetZELs();
    forgetUnloadedEngines();
    setTableVersion(kLatestTableVersion);
    failNthCall(0);
    for (auto& count : calls) count = 0;
    for (auto& text : misuseTexts) text = nullptr;
    misuseCount = 0;

    auto& traps = immortal<Traps>();
    const std::lock_guard lock(traps.mutex);
    traps.failures.clear();
    hasTraps = !traps.holds.empty();
}

Hold::Hold(Site site) : state_(std::make_shared<State>(State{site})) {
    auto& traps = immortal<Traps>();
    const std::lock_guard lock(traps.mutex);
    traps.holds.push_back(state_);
    hasTraps = true;
}

bool Hold::waitUntilReached() const {
    auto& traps = immortal<Traps>();
    std::unique_lock lock(traps.mutex);
    return traps.holdChanged.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return state_->reached; });
}

void Hold::release() noexcept {
    auto& traps = immortal<Traps>();
    const std::lock_guard lock(traps.mutex);
    state_->released = true;
    std::erase(traps.holds, state_);
    traps.holdChanged.notify_all();
}

}  // namespace kzengine
