#include <map>
#include <mutex>
#include <string>

#include "engine/Control.h"
#include "engine/Internals.h"

namespace kzengine {
namespace {

/// Objects never change, so each reference simply has a copy of the state. A handle is a serial
/// number, odd when it is lent, and is never given out again.
struct Objects {
    std::mutex mutex;
    std::map<ObjectHandle, std::string> states;
    ObjectHandle last = 0;
};

enum Holder : ObjectHandle { kData = 0, kRuntime = 1 };

ObjectHandle add(std::string_view state, Holder holder) {
    auto& objects = immortal<Objects>();
    const std::lock_guard lock(objects.mutex);
    objects.last += 2;
    objects.states.emplace(objects.last + holder, state);
    return objects.last + holder;
}

/// Reports a misuse for a handle that is not live or is not this holder's.
std::optional<std::string> find(ObjectHandle handle, Holder holder) {
    if (handle == 0) return "";
    auto& objects = immortal<Objects>();
    const std::lock_guard lock(objects.mutex);
    const auto found = objects.states.find(handle);
    if (found != objects.states.end() && found->first % 2 == holder) return found->second;
    reportMisuse("an object was used after its release, or without being adopted");
    return std::nullopt;
}

int32_t remove(ObjectHandle handle, Holder holder) {
    if (handle == 0) return 0;
    auto& objects = immortal<Objects>();
    const std::lock_guard lock(objects.mutex);
    if (handle % 2 == holder && objects.states.erase(handle) == 1) return 0;
    reportMisuse("an object was released twice");
    return kBadArgument;
}

int32_t copy(ObjectHandle source, Holder from, ObjectHandle& destination, Holder to) {
    const std::optional<std::string> state = find(source, from);
    if (!state) return kBadArgument;
    destination = source == 0 ? source : add(*state, to);
    return 0;
}

}  // namespace

ObjectHandle newObject(std::string_view state) {
    return add(state, kData);
}

std::string stateOfObject(ObjectHandle owned) {
    return find(owned, kData).value_or("");
}

void disposeObject(ObjectHandle handle) noexcept {
    if (handle % 2 == kData) remove(handle, kData);
}

int32_t lendObject(ObjectHandle owned, ObjectHandle& lent) {
    return copy(owned, kData, lent, kRuntime);
}

int32_t checkLentObject(ObjectHandle lent) {
    return find(lent, kRuntime) ? 0 : int32_t{kBadArgument};
}

int32_t adoptObject(ObjectHandle& lentThenOwned) {
    return copy(lentThenOwned, kRuntime, lentThenOwned, kData);
}

int32_t releaseLentObject(ObjectHandle lent) {
    return remove(lent, kRuntime);
}

size_t liveObjects() {
    auto& objects = immortal<Objects>();
    const std::lock_guard lock(objects.mutex);
    return objects.states.size();
}

void dropLentObjects() {
    auto& objects = immortal<Objects>();
    const std::lock_guard lock(objects.mutex);
    std::erase_if(objects.states, [](const auto& entry) { return entry.first % 2 == kRuntime; });
}

}  // namespace kzengine
