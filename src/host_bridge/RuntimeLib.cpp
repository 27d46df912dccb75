#include "host_bridge/RuntimeLib.h"

#include <dlfcn.h>

#include <cstdio>
#include <span>
#include <utility>

#include "host_bridge/LibrarySearch.h"
#include "host_bridge/RuntimeManager.h"

namespace ws::bridge {
namespace {

// What the engine expects of a program that embeds it, as arguments of the entries that open it.
constexpr int32_t kInstanceKind = 2;
constexpr int32_t kInstanceFlags = 0;

void* FindAndLoadFallbackRuntime(std::span<char> path) {
    void* library = nullptr;
    FindAndLoadLibrary(&library, path, "libkzrt.so.17.0", enginePlaces("kz170"), nullptr,
                       /*quiet=*/false);
    return library;
}

void* loadByVersion(const char* version, bool latest) {
    char path[kEnginePathSize] = {};
    void* library = LoadRTEViaManager(version, latest, /*dark=*/false, path);
    if (library != nullptr) return library;

    char fileName[kEnginePathSize] = {};
    std::snprintf(fileName, sizeof fileName, "libkzrt.so.%s", version);
    if (FindAndLoadLibrary(&library, path, fileName, enginePlaces("dudavu/rizad"), nullptr,
                           /*quiet=*/true)) {
        return library;
    }
    return FindAndLoadFallbackRuntime(path);
}

void* LoadRuntimeLibrary(const RuntimeLib& runtime, const char* file, bool latest) {
    switch (runtime.loadMode) {
        case LoadMode::kByVersion:
        case LoadMode::kByVersionApart: return loadByVersion(runtime.version, latest);
        case LoadMode::kByFile: return dlopen(file, RTLD_NOW);
    }
    return nullptr;
}

const CInterfaceFunctionTable* tableOf(void* library) {
    void* getter = lookupSymbol(library, kTableGetterName, /*quiet=*/false);
    if (getter == nullptr) getter = lookupSymbol(library, kOldTableGetterName, /*quiet=*/false);
    return getter != nullptr ? reinterpret_cast<TableGetter*>(getter)() : nullptr;
}

bool openInstance(const CInterfaceFunctionTable& table, const char* configPath,
                  EngineInstance* instance) {
    if (configPath == nullptr) {
        return table[entries::kOpenEngine](instance, kInstanceKind, kInstanceFlags) ==
               errors::kNone;
    }
    return table.version() >= versions::kConfiguredEngine &&
           table[entries::kOpenConfiguredEngine](instance, kInstanceKind, kInstanceFlags,
                                                 configPath) == errors::kNone;
}

void unload(RuntimeLib& runtime) {
    dlclose(std::exchange(runtime.dlHandle, nullptr));
    runtime.loaded = false;
    runtime.engineInstance = 0;
    runtime.table = nullptr;
}

}  // namespace

RuntimeLib::RuntimeLib(LoadMode mode, std::string_view versionText) : loadMode(mode) {
    versionText.copy(version, kMaxVersionLength);
}

void RuntimeLib::close() {
    if (!loaded) return;
    if (engineInstance != 0 && table != nullptr) (*table)[entries::kCloseEngine](engineInstance);
    unload(*this);
}

bool OpenRuntime(RuntimeLib& runtime, const char* file, const char* configPath, bool latest) {
    if (runtime.loaded) return true;
    runtime.dlHandle = LoadRuntimeLibrary(runtime, file, latest);
    if (runtime.dlHandle == nullptr) return false;

    runtime.table = tableOf(runtime.dlHandle);
    if (runtime.table == nullptr ||
        !openInstance(*runtime.table, configPath, &runtime.engineInstance)) {
        unload(runtime);
        return false;
    }
    (*runtime.table)[entries::kStartEngine](runtime.engineInstance);
    runtime.loaded = true;
    return true;
}

}  // namespace ws::bridge
