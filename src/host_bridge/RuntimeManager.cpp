#include "host_bridge/RuntimeManager.h"

#include <dlfcn.h>

#include <cstring>

#include "host_bridge/LibrarySearch.h"
#include "zud/Noncopyable.h"

namespace ws::bridge {
namespace {

/// Keeps the manager loaded for as long as it lives.
class Manager : private ox::zud::Noncopyable {
public:
    ~Manager() { UnloadRuntimeManager(handle_); }

    bool isLoaded() const { return handle_ != nullptr; }

    /// Null without the manager or the entry.
    template <class Function>
    Function* find(const char* name) const {
        return isLoaded() ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* handle_ = LoadRuntimeManager();
};

const char* loadEntryName(bool latest, bool dark) {
    if (latest) return dark ? "LoadLatestCompatibleRTEDark" : "LoadLatestCompatibleRTE";
    return dark ? "LoadExactRTEDark" : "LoadExactRTE";
}

}  // namespace

void* LoadRuntimeManager() {
    void* manager = nullptr;
    char path[kLongPathSize];
    FindAndLoadLibrary(&manager, path, "libOXKZRuntimeManager.so", enginePlaces(nullptr), nullptr,
                       /*quiet=*/false);
    return manager;
}

void UnloadRuntimeManager(void* manager) {
    if (manager != nullptr) dlclose(manager);
}

void* LoadRTEViaManager(const char* version, bool latest, bool dark, char* path) {
    const Manager manager;
    auto* load = manager.find<void*(const char*, char*)>(loadEntryName(latest, dark));
    return load != nullptr ? load(version, path) : nullptr;
}

void* LoadRTEThunk(const char* version, bool latest, const void* /*ignored*/, bool dark) {
    char path[kEnginePathSize] = {};
    return LoadRTEViaManager(version, latest, dark, path);
}

void* LoadRTEThunk(const char* version) {
    return LoadRTEThunk(version, /*latest=*/false, nullptr, /*dark=*/true);
}

int32_t SetBackwardCompatibleLoadEnabled(int32_t enabled) {
    const Manager manager;
    if (!manager.isLoaded()) return kManagerFailed;
    if (auto* set = manager.find<void(int32_t)>("SetBackwardCompatibleLoadEnabled")) set(enabled);
    return 0;
}

int32_t IsBackwardCompatibleLoadEnabled(bool* enabled) {
    if (enabled == nullptr) return kManagerFailed;
    const Manager manager;
    if (!manager.isLoaded()) return kManagerFailed;
    if (auto* ask = manager.find<int32_t()>("IsBackwardCompatibleLoadEnabled"))
        *enabled = ask() != 0;
    return 0;
}

int32_t GetKZVersion(uint32_t which, char* buffer, size_t size) {
    if (buffer == nullptr) return kManagerFailed;
    const Manager manager;
    if (!manager.isLoaded()) return kManagerFailed;
    auto* ask = manager.find<const char*(uint32_t)>("GetKZVersion");
    if (ask == nullptr) return 0;

    const char* text = ask(which);
    if (text == nullptr) return kManagerFailed;
    const size_t length = std::strlen(text);
    if (length >= size) return kManagerTextTooLong;
    std::memcpy(buffer, text, length + 1);
    return 0;
}

int32_t GetKZVersionThunk(uint32_t which, char* buffer, size_t size) {
    return GetKZVersion(which, buffer, size);
}

}  // namespace ws::bridge
